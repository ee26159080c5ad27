// System font files: fontconfig resolves a font's family and style to a scalable font file (the
// closest installed family, DejaVu on our systems, when the named one is missing), and FreeType
// opens it. Main thread only.
#pragma once
#include <string>

#include "platform/exceptions.h"
#include "platform/font.h"

struct FT_FaceRec_;

namespace kv {

// A font that cannot be found or opened.
KV_EXCEPTION(EFontError, Exception);

struct TFontFile {
  std::string path;
  int index = 0;       // face index inside the file
  std::string family;  // the font's name when a font of that family is installed, else the family found
};

// The file for the font's name, bold and italic; answers are kept, since matching is slow.
// Raises EFontError naming the font when fontconfig finds nothing.
TFontFile ResolveFontFile(const TFont& font);
// The family drawn for the font's name: the name itself when a font of that family is installed
// (letter case aside), else the family fontconfig puts in its place. Raises as ResolveFontFile.
std::string DrawnFontFamily(const TFont& font);
// The font's file opened as a FreeType face (FT_Face) that the caller closes with FT_Done_Face;
// raises EFontError naming the file and the font when it cannot be opened.
FT_FaceRec_* OpenFontFace(const TFont& font);

}  // namespace kv
