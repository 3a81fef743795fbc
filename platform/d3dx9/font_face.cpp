// Choosing installed faces for the Windows face names the game asks for.
// The Windows faces (MS Gothic, the game's own "あくあフォント") are not on a
// Linux machine; like GDI's font substitution we take the nearest installed
// face, and for Japanese names a face that has the Japanese characters.
#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <cstring>

#include "d3dx9/font.h"

#include "common/text.h"

namespace platform::d3dx9 {
namespace {

bool FontconfigReady() {
  static const bool ready = FcInit() == FcTrue;
  return ready;
}

// Decodes one UTF-8 sequence at `s[i]`, advancing `i`; bad bytes are
// taken one at a time as themselves.
char32_t NextUtf8(const std::string& s, std::size_t& i) {
  const auto b = static_cast<unsigned char>(s[i++]);
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  char32_t c = extra == 3 ? b & 0x07 : extra == 2 ? b & 0x0F : extra == 1 ? b & 0x1F : b;
  while (extra-- > 0 && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) {
    c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  return c;
}

// A face name as compared: full-width ASCII folded to ASCII, spaces
// dropped, letters in lower case ("ＭＳ Ｐゴシック" -> "mspゴシック").
std::string Normalise(const std::string& name) {
  std::string out;
  for (std::size_t i = 0; i < name.size();) {
    char32_t c = NextUtf8(name, i);
    if (c >= 0xFF01 && c <= 0xFF5E) c -= 0xFEE0;
    if (c == 0x3000 || c == ' ' || c == '\t') continue;
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    AppendUtf8(out, c);
  }
  return out;
}

bool IsAscii(const std::string& s) {
  for (const char ch : s) {
    if (static_cast<unsigned char>(ch) >= 0x80) return false;
  }
  return true;
}

// The Windows Japanese faces and the installed faces that replace them.
struct Substitute {
  const char* windowsName;  // normalised
  const char* family;
};
constexpr Substitute kSubstitutes[] = {
    {"mspゴシック", "IPAPGothic"}, {"mspgothic", "IPAPGothic"}, {"msuigothic", "IPAPGothic"},
    {"msゴシック", "IPAGothic"},   {"msgothic", "IPAGothic"},   {"msp明朝", "IPAPMincho"},
    {"mspmincho", "IPAPMincho"},   {"ms明朝", "IPAMincho"},     {"msmincho", "IPAMincho"},
    {"メイリオ", "IPAPGothic"},    {"meiryo", "IPAPGothic"},    {"meiryoui", "IPAPGothic"},
    {"游ゴシック", "IPAPGothic"},  {"yugothic", "IPAPGothic"},  {"yugothicui", "IPAPGothic"},
    {"游明朝", "IPAPMincho"},      {"yumincho", "IPAPMincho"},
};

// True when one of the family names of `match` is `family`.
bool HasFamily(FcPattern* match, const std::string& family) {
  const std::string wanted = Normalise(family);
  FcChar8* name = nullptr;
  for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    if (Normalise(reinterpret_cast<const char*>(name)) == wanted) return true;
  }
  return false;
}

// fontconfig's best face for `family`; with `exact`, only a face of that
// family (an empty choice otherwise).
FaceChoice Match(const std::string& family, bool japanese, bool bold, bool italic, bool exact) {
  FaceChoice choice;
  if (!FontconfigReady()) return choice;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return choice;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  if (japanese) {
    if (FcLangSet* langs = FcLangSetCreate()) {
      FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>("ja"));
      FcPatternAddLangSet(pattern, FC_LANG, langs);
      FcLangSetDestroy(langs);
    }
  }
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return choice;
  FcChar8* file = nullptr;
  if ((!exact || HasFamily(match, family)) && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    choice.file = reinterpret_cast<const char*>(file);
    int index = 0;
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) choice.index = index;
    FcChar8* name = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch) {
      choice.family = reinterpret_cast<const char*>(name);
    }
    int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(match, FC_SLANT, 0, &slant);
    choice.bold = weight >= FC_WEIGHT_DEMIBOLD;
    choice.italic = slant != FC_SLANT_ROMAN;
  }
  FcPatternDestroy(match);
  return choice;
}

}  // namespace

FaceChoice JapaneseFace(bool bold, bool italic) {
  FaceChoice choice = Match("IPAPGothic", true, bold, italic, true);
  if (choice.file.empty()) choice = Match("sans-serif", true, bold, italic, false);
  return choice;
}

FaceChoice ChooseFace(const std::string& faceName, bool bold, bool italic) {
  if (!faceName.empty()) {
    FaceChoice installed = Match(faceName, false, bold, italic, true);
    if (!installed.file.empty()) return installed;
    const std::string key = Normalise(faceName);
    for (const Substitute& s : kSubstitutes) {
      if (key == s.windowsName) {
        FaceChoice substitute = Match(s.family, true, bold, italic, true);
        if (!substitute.file.empty()) return substitute;
        break;
      }
    }
    // A name in ASCII is most likely a Western face: fontconfig's aliases
    // know its metric twins, and its default is a sans face.
    if (IsAscii(faceName)) {
      FaceChoice similar = Match(faceName, false, bold, italic, false);
      if (!similar.file.empty()) return similar;
    }
  }
  return JapaneseFace(bold, italic);
}

}  // namespace platform::d3dx9
