// Font files through fontconfig and FreeType.
#include "platform/font_files.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <tuple>

#include "platform/text_encoding.h"
#include "platform/text_utils.h"

namespace kv {

namespace {

// The library is initialised at the first call and shared afterwards. If that throws, the static
// stays unset and the next call tries again.
FT_Library FreeTypeLibrary() {
  static FT_Library library = [] {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) throw EFontError("FreeType cannot be initialised");
    return lib;
  }();
  return library;
}

}  // namespace

// Results are kept by name, bold and italic alone, since height, colour and the other properties
// play no part in the match. Failures are not kept, so they are looked up again.
TFontFile ResolveFontFile(const TFont& font) {
  static std::map<std::tuple<std::string, bool, bool>, TFontFile> resolved;
  const auto key = std::make_tuple(font.Name(), font.Bold(), font.Italic());
  if (auto found = resolved.find(key); found != resolved.end()) return found->second;

  FcPattern* pattern = FcPatternCreate();
  const std::string family = Cp1252ToUtf8(font.Name());
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, font.Bold() ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, font.Italic() ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Both substitutions must come before FcFontMatch, which expects a pattern already completed by
  // the configuration and the defaults.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  TFontFile file;
  FcChar8* path = nullptr;
  if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
    // `path` belongs to `match`, so it is copied before the pattern is destroyed.
    file.path = reinterpret_cast<const char*>(path);
    FcPatternGetInteger(match, FC_INDEX, 0, &file.index);
    // A face may carry several family names (its own and localised ones): any of them is the font.
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
      const std::string matched = reinterpret_cast<const char*>(name);
      // The first name is the fallback; a later one replaces it only when it equals the requested
      // family.
      if (i == 0 || SameText(matched, family)) file.family = matched;
      if (SameText(matched, family)) break;
    }
    // When the requested family was found, the name is returned as the font spells it; otherwise
    // it is the substitute's name, turned into Windows-1252.
    file.family = SameText(file.family, family) ? font.Name() : Utf8ToCp1252(file.family);
  }
  if (match) FcPatternDestroy(match);
  if (file.path.empty()) throw EFontError(Format("No font file found for \"%s\"", font.Name().c_str()));
  resolved[key] = file;
  return file;
}

std::string DrawnFontFamily(const TFont& font) { return ResolveFontFile(font).family; }

// Each call opens a new face, which the caller owns and must release with FT_Done_Face.
FT_FaceRec_* OpenFontFace(const TFont& font) {
  const TFontFile file = ResolveFontFile(font);
  FT_Face face = nullptr;
  if (FT_New_Face(FreeTypeLibrary(), file.path.c_str(), file.index, &face) != 0)
    throw EFontError(Format("Font file \"%s\" for \"%s\" cannot be opened", file.path.c_str(), font.Name().c_str()));
  return face;
}

}  // namespace kv
