// The conversation scripts before each fight, in code page 932. Every
// command of the format appears: C and R slide the portraits in, A moves
// on at once, P and E are the two sides' speeches (a name in parentheses,
// the text in double quotes, "\n" for a line break), W waits for a key and
// closes the window, an S code follows it where nothing reads it, Q ends.
// The texts mix Japanese and ASCII lines, and names and texts use
// characters whose second byte is 0x5C (ソ, 表, 能, 十, 予).
#pragma once

#include <string>

namespace datatree {

// "Avg_00.txt" .. "Avg_13.txt": `number` is the file's two digits (0, 1, 2,
// 3, 11, 12, 13). An empty string when the text cannot be put in CP932.
std::string ConversationScript(int number);

}  // namespace datatree
