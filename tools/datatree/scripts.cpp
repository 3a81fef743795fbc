#include "scripts.h"

#include <iconv.h>

#include <cerrno>

namespace datatree {
namespace {

// The scripts as written here (UTF-8). The player speaks with P from the
// left, the opponent with E from the right; type 0 plays ソラ, type 1 ノア.
const char* ScriptText(int number) {
  switch (number) {
    case 0:
      return R"script(CRA
P(ソラ)"Here we go!"
E(ノア)"いつでもどうぞ。\n十秒で終わらせてあげる。"
W
S0000
Q
)script";
    case 1:
      return R"script(CRA
P(ソラ)"ふう……今日の空は、ずいぶん静か。"
E(ノア)"静かなのは今だけよ。\n表の門から来たのね、ソラ。"
P(ソラ)"Noa? Not you again..."
E(ノア)"能書きはいいわ。\n少しだけ遊んであげる。"
W
S0001
Q
)script";
    case 2:
      return R"script(CRA
P(ソラ)"この先が十字の塔……。\n通してもらうわ。"
E(ノア)"予定より早いわね。\nでも、ここで終わり。"
P(ソラ)"We will see about that."
W
S0002
Q
)script";
    case 3:
      return R"script(C
R
P(ソラ)"ノア、本気で来なさい。"
E(ノア)"Fine. No more holding back."
A
E(ノア)"紅い空に、あなたの翼を\n落としてあげる。"
P(ソラ)"表に出る覚悟なら、\nとっくにできてる！"
W
S0003
Q
)script";
    case 11:
      return R"script(CRA
P(ノア)"ソラ、そこをどいて。"
E(ソラ)"どかないわ。\nこの空は私の庭だもの。"
P(ノア)"Then I have no choice."
W
S0011
Q
)script";
    case 12:
      return R"script(CRA
P(ノア)"十字の塔まで、あと少し……。"
E(ソラ)"Stop right there, Noa!"
P(ノア)"あなたの能力は知っている。\nもう通用しない。"
E(ソラ)"言ってくれるじゃない。"
W
S0012
Q
)script";
    case 13:
      return R"script(C
R
A
P(ノア)"This ends here, Sora."
E(ソラ)"予告どおりね。\n表も裏も、全部見せてあげる！"
P(ノア)"……来なさい。"
W
S0013
Q
)script";
    default:
      return nullptr;
  }
}

std::string ToCp932(const std::string& utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string out(utf8.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  char* to = out.data();
  std::size_t outLeft = out.size();
  const std::size_t r = iconv(cd, &in, &inLeft, &to, &outLeft);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1) || inLeft != 0) return {};
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace

std::string ConversationScript(int number) {
  const char* text = ScriptText(number);
  if (!text) return {};
  // Line ends as Windows writes them; the parser steps over both bytes.
  std::string crlf;
  for (const char* p = text; *p; ++p) {
    if (*p == '\n') crlf += '\r';
    crlf += *p;
  }
  return ToCp932(crlf);
}

}  // namespace datatree
