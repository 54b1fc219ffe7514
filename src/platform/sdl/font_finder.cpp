/*
 * Picks a font path by testing candidates one after another and returning the first that names a
 * regular file. FindFontFile runs the chain, Readable is the test for each source, and
 * MatchJapaneseSans supplies the fontconfig candidate where that library is built in. A rejected
 * source leaves a clause in `why`, so `why` can be non-empty even when a path is returned.
 */
#include "platform/sdl/font_finder.hpp"

#include <cstdlib>
#include <filesystem>

#ifdef ZOKI_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace zoki::sdl {

namespace {

// The error_code overload keeps a missing path or a failing lookup from throwing; both come out as
// false. Symlinks are followed.
bool Readable(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

#ifdef ZOKI_HAVE_FONTCONFIG
// fontconfig's match for "sans:lang=ja", taken only when it really has kana and Latin letters:
// on a machine without a Japanese font fontconfig still answers, with a Latin-only face.
std::string MatchJapaneseSans() {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return {};
  std::string found;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans:lang=ja"));
  if (pattern) {
    // Both substitutions have to be done before FcFontMatch, which expects a completed pattern.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
      FcChar8* file = nullptr;
      FcCharSet* chars = nullptr;
      if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
          FcPatternGetCharSet(match, FC_CHARSET, 0, &chars) == FcResultMatch && FcCharSetHasChar(chars, 0x3042) &&
          FcCharSetHasChar(chars, 'A')) {
        // The path belongs to `match`, so it is copied before that pattern is destroyed.
        found = reinterpret_cast<const char*>(file);
      }
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
  }
  FcConfigDestroy(config);
  return found;
}
#endif

}  // namespace

std::string FindFontFile(const std::string& setting, std::string& why) {
  why.clear();
  if (!setting.empty()) {
    if (Readable(setting)) return setting;
    why += "the font setting " + setting + " is not a readable file; ";
  }
  // A variable set to nothing counts as unset and adds nothing to `why`.
  if (const char* env = std::getenv("ZOKI_FONT"); env && *env) {
    if (Readable(env)) return env;
    why += std::string("ZOKI_FONT=") + env + " is not a readable file; ";
  }
#ifdef ZOKI_HAVE_FONTCONFIG
  if (std::string match = MatchJapaneseSans(); Readable(match)) return match;
  why += "fontconfig knows no Japanese sans-serif font; ";
#endif
  static const char* const kKnown[] = {
      "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf",
      "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
      "/usr/share/fonts/truetype/takao-gothic/TakaoPGothic.ttf",
      "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf",
  };
  for (const char* path : kKnown) {
    if (Readable(path)) return path;
  }
  why += "none of the usual font files exists (install fonts-vlgothic, or set ZOKI_FONT)";
  return {};
}

}  // namespace zoki::sdl
