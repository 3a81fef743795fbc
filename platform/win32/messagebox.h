// How a message box's text is prepared for SDL's box.
#pragma once

#include <string>

namespace platform {

// The CP932 text in UTF-8 with its tabs expanded to spaces: SDL's box
// draws a tab as nothing, and the game aligns columns with them.
std::string LayOutBoxText(const char* cp932);

// The width of a UTF-8 line in cells: East Asian wide and full-width
// characters take two, the others one.
int CellWidth(const std::string& utf8);

}  // namespace platform
