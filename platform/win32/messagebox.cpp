// MessageBoxA over SDL_ShowMessageBox. MB_TOPMOST has no SDL counterpart:
// the box is a plain dialog (and modal to nothing else of the layer, since
// everything waits for it on the one thread).
#include "win32/messagebox.h"

#include <SDL.h>
#include <langinfo.h>
#include <locale.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/switches.h"
#include "common/text.h"
#include "win32/window.h"

namespace platform {
namespace {

struct Button {
  int id;
  const char* label;
};

// The buttons of a box type, in Windows' order. The labels are those of
// Japanese Windows, since the game's own texts name them.
std::vector<Button> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {{IDOK, "OK"}, {IDCANCEL, "キャンセル"}};
    case MB_ABORTRETRYIGNORE:
      return {{IDABORT, "中止"}, {IDRETRY, "再試行"}, {IDIGNORE, "無視"}};
    case MB_YESNOCANCEL:
      return {{IDYES, "はい"}, {IDNO, "いいえ"}, {IDCANCEL, "キャンセル"}};
    case MB_YESNO:
      return {{IDYES, "はい"}, {IDNO, "いいえ"}};
    case MB_RETRYCANCEL:
      return {{IDRETRY, "再試行"}, {IDCANCEL, "キャンセル"}};
    case MB_CANCELTRYCONTINUE:
      return {{IDCANCEL, "キャンセル"}, {IDTRYAGAIN, "再実行"}, {IDCONTINUE, "続行"}};
    default:
      return {{IDOK, "OK"}};
  }
}

// MB_DEFBUTTONn picks the default; one past the buttons falls back to the first.
int DefaultButton(UINT type, const std::vector<Button>& buttons) {
  const std::size_t index = (type & MB_DEFMASK) >> 8;
  return buttons[index < buttons.size() ? index : 0].id;
}

// What Escape and the close box answer: Cancel where there is one, OK in a
// box with OK alone; other boxes have no such answer on Windows.
int EscapeButton(const std::vector<Button>& buttons) {
  for (const Button& b : buttons) {
    if (b.id == IDCANCEL) return IDCANCEL;
  }
  return buttons.size() == 1 ? buttons[0].id : 0;
}

int AnswerWithoutBox(UINT type, const std::vector<Button>& buttons, StartAnswer answer) {
  if ((type & MB_TYPEMASK) == MB_YESNOCANCEL) {
    switch (answer) {
      case StartAnswer::Fullscreen:
        return IDYES;
      case StartAnswer::Window:
        return IDNO;
      case StartAnswer::Cancel:
        return IDCANCEL;
      case StartAnswer::Ask:
        break;
    }
  }
  return DefaultButton(type, buttons);
}

void WriteToStderr(const std::string& caption, const std::string& text) {
  std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
  std::fflush(stderr);
}

// SDL's X11 box sets the whole locale from the environment while it is up
// (setlocale(LC_ALL, "")), and Xlib draws the text through a font set of
// that locale: only a UTF-8 locale covers Japanese. Where the environment
// names none, the box gets C.UTF-8 through LC_ALL for its duration.
class Utf8Environment {
 public:
  Utf8Environment() {
    if (EnvironmentIsUtf8()) return;
    if (const char* all = std::getenv("LC_ALL")) {
      hadAll_ = true;
      savedAll_ = all;
    }
    setenv("LC_ALL", "C.UTF-8", 1);
    active_ = true;
  }
  ~Utf8Environment() {
    if (!active_) return;
    if (hadAll_) {
      setenv("LC_ALL", savedAll_.c_str(), 1);
    } else {
      unsetenv("LC_ALL");
    }
  }
  Utf8Environment(const Utf8Environment&) = delete;
  Utf8Environment& operator=(const Utf8Environment&) = delete;

 private:
  static bool EnvironmentIsUtf8() {
    const char* current = setlocale(LC_ALL, nullptr);
    const std::string saved = current != nullptr ? current : "C";
    const bool utf8 = setlocale(LC_CTYPE, "") != nullptr && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    setlocale(LC_ALL, saved.c_str());
    return utf8;
  }

  bool active_ = false;
  bool hadAll_ = false;
  std::string savedAll_;
};

bool Wide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
         (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// Decodes one UTF-8 sequence at `i` (text from Cp932ToUtf8 is well formed).
char32_t Next(const std::string& s, std::size_t* i) {
  const unsigned char c = static_cast<unsigned char>(s[*i]);
  int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
  char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
  ++*i;
  while (extra-- > 0 && *i < s.size()) cp = (cp << 6) | (static_cast<unsigned char>(s[(*i)++]) & 0x3F);
  return cp;
}

// Tab stops every 12 cells: the start question puts a two-tab label of 8 or
// 10 cells and a one-tab label of 14 cells in front of its second column,
// which lines up when the first stop falls between 10 and 14 cells, as it
// does with the fonts of Windows' own box.
constexpr int kTabCells = 12;

// CP932 maps a few JIS characters to other code points than JIS does;
// Xlib's JIS fonts know them only by the JIS ones.
std::string ForXFonts(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t start = i;
    switch (Next(utf8, &i)) {
      case 0xFF5E:  // FULLWIDTH TILDE -> WAVE DASH
        out += "\u301C";
        break;
      case 0x2225:  // PARALLEL TO -> DOUBLE VERTICAL LINE
        out += "\u2016";
        break;
      case 0xFF0D:  // FULLWIDTH HYPHEN-MINUS -> MINUS SIGN
        out += "\u2212";
        break;
      case 0xFFE0:
        out += "\u00A2";
        break;
      case 0xFFE1:
        out += "\u00A3";
        break;
      case 0xFFE2:
        out += "\u00AC";
        break;
      default:
        out.append(utf8, start, i - start);
        break;
    }
  }
  return out;
}

}  // namespace

int CellWidth(const std::string& utf8) {
  int cells = 0;
  for (std::size_t i = 0; i < utf8.size();) cells += Wide(Next(utf8, &i)) ? 2 : 1;
  return cells;
}

std::string LayOutBoxText(const char* cp932) {
  const std::string text = Cp932ToUtf8(cp932);
  std::string out;
  int column = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const char32_t c = Next(text, &i);
    if (c == U'\t') {
      // Ideographic spaces where they fit: they come from the same font as
      // the Japanese text in front of them, so the columns line up exactly.
      const int stop = (column / kTabCells + 1) * kTabCells;
      int cells = stop - column;
      if (cells % 2 != 0) out += ' ';
      for (cells /= 2; cells > 0; --cells) out += "\u3000";
      column = stop;
    } else if (c == U'\n') {
      out += '\n';
      column = 0;
    } else if (c != U'\r') {
      out.append(text, start, i - start);
      column += Wide(c) ? 2 : 1;
    }
  }
  return out;
}

}  // namespace platform

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
  const std::vector<platform::Button> buttons = platform::ButtonsOf(uType);
  const std::string caption = lpCaption == nullptr ? std::string("エラー") : platform::Cp932ToUtf8(lpCaption);
  const std::string text = platform::LayOutBoxText(lpText);

  const platform::StartAnswer answer = platform::GetSwitches().answer;
  if (answer != platform::StartAnswer::Ask) {
    platform::WriteToStderr(caption, text);
    return platform::AnswerWithoutBox(uType, buttons, answer);
  }

  // A box needs a display; without one the program says so and stops.
  platform::EnsureSdlVideo();

  std::vector<SDL_MessageBoxButtonData> data;
  const int defaultId = platform::DefaultButton(uType, buttons);
  const int escapeId = platform::EscapeButton(buttons);
  for (const platform::Button& b : buttons) {
    Uint32 flags = 0;
    if (b.id == defaultId) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    if (b.id == escapeId) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    data.push_back({flags, b.id, b.label});
  }

  SDL_MessageBoxData box;
  std::memset(&box, 0, sizeof box);
  switch (uType & MB_ICONMASK) {
    case MB_ICONHAND:
      box.flags = SDL_MESSAGEBOX_ERROR;
      break;
    case MB_ICONEXCLAMATION:
      box.flags = SDL_MESSAGEBOX_WARNING;
      break;
    case MB_ICONQUESTION:  // SDL has no question icon
    case MB_ICONASTERISK:
      box.flags = SDL_MESSAGEBOX_INFORMATION;
      break;
    default:
      break;
  }
  box.flags |= SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  box.window = platform::SdlWindowOf(hWnd);
  const std::string shownCaption = platform::ForXFonts(caption);
  const std::string shownText = platform::ForXFonts(text);
  box.title = shownCaption.c_str();
  box.message = shownText.c_str();
  box.numbuttons = static_cast<int>(data.size());
  box.buttons = data.data();

  int pressed = -1;
  int result;
  {
    platform::Utf8Environment locale;
    result = SDL_ShowMessageBox(&box, &pressed);
  }
  if (result != 0) {
    // No display: the text still reaches whoever runs the program.
    platform::WriteToStderr(caption, text);
    return 0;
  }
  // Closed without a button: what Escape gives, else the default.
  if (pressed < 0) return escapeId != 0 ? escapeId : defaultId;
  return pressed;
}
