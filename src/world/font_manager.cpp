// The font manager.
#include "world/font_manager.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <utility>

#include "platform/font_files.h"
#include "platform/scope_exit.h"
#include "platform/text_encoding.h"
#include "platform/text_utils.h"

namespace kv {

namespace {

// Caches the display lists of extruded font glyphs and shares them by reference count. A request
// finds the entry with the same settings or makes one, then builds the lists if the entry's handle
// has no GL name yet. The list names are generated first and reach the handle through
// lastListBase_, which its allocation callback reads. The last release deletes the lists, messages
// the clients still registered and frees the entry.
const unsigned vFontManagerMsg = RegisterWindowMessage("Scene FontManagerMessage");

// Tells a client that its entry goes away.
void SendFontManagerMessage(TFontManagerClient* client) {
  TMessage message{.Msg = vFontManagerMsg};
  client->DefaultHandler(message);
}

}  // namespace

unsigned FontManagerMessage() { return vFontManagerMsg; }

TFontManager& FontManager() {
  static TFontManager* manager = new TFontManager;
  return *manager;
}

TFontManager::~TFontManager() {
  for (auto& entry : entries_) {
    entry->Lists.reset();
    for (TFontManagerClient* client : std::exchange(entry->Clients, {})) SendFontManagerMessage(client);
  }
}

TFontEntry* TFontManager::FindFont(const std::string& name, TFontStyles style, int lastChar, int firstChar,
                                   float allowedDeviation, float extrusion) const {
  // The range is compared as given, while GetFontBase stores it clamped: a search for 0 .. 300
  // misses the entry kept as 0 .. 255. Both floats must match exactly.
  for (const auto& entry : entries_)
    if (SameText(entry->Name, name) && entry->Style == style && entry->Extrusion == extrusion &&
        entry->AllowedDeviation == allowedDeviation && entry->FirstChar == firstChar && entry->LastChar == lastChar)
      return entry.get();
  return nullptr;
}

TFontEntry* TFontManager::GetFontBase(const TFont& font, TFontManagerClient* client, int lastChar, int firstChar,
                                      float allowedDeviation, float extrusion) {
  firstChar = std::clamp(firstChar, 0, 255);
  // Clamping against the already clamped firstChar leaves at least one code and keeps the range
  // within GlyphMetrics: firstChar 300 with lastChar 10 becomes 255 .. 255.
  lastChar = std::clamp(lastChar, firstChar, 255);
  TFontEntry* entry = FindFont(font.Name(), font.Style(), lastChar, firstChar, allowedDeviation, extrusion);
  if (entry) {
    ++entry->RefCount;
    if (client && std::find(entry->Clients.begin(), entry->Clients.end(), client) == entry->Clients.end())
      entry->Clients.push_back(client);
    if (entry->Lists->Handle() != 0) return entry;
  } else {
    auto made = std::make_unique<TFontEntry>();
    made->Name = font.Name();
    made->Style = font.Style();
    made->Extrusion = extrusion;
    made->AllowedDeviation = allowedDeviation;
    made->FirstChar = firstChar;
    made->LastChar = lastChar;
    made->RefCount = 1;
    made->Lists = std::make_unique<TGLVirtualHandle>();
    const GLsizei count = lastChar - firstChar + 1;
    // The handle generates no names itself; it takes the block that BuildLists has just reserved.
    // OnDestroy captures the count by value, so it deletes the whole block without needing the
    // entry.
    made->Lists->OnAllocate = [this](TGLVirtualHandle*, GLuint& name) { name = lastListBase_; };
    made->Lists->OnDestroy = [count](TGLVirtualHandle*, GLuint& name) { GL->glDeleteLists(name, count); };
    if (client) made->Clients.push_back(client);
    entry = made.get();
    entries_.push_back(std::move(made));
  }
  // On failure an entry that others still reference stays without lists, and the next request for
  // it builds them again.
  try {
    BuildLists(*entry, font);
  } catch (...) {
    Release(entry, client);  // no lists: the reference just taken goes back
    throw;
  }
  return entry;
}

void TFontManager::BuildLists(TFontEntry& entry, const TFont& font) {
  FT_Face face = nullptr;
  try {
    face = OpenFontFace(font);
  } catch (const EFontError&) {
    throw Exception("FontManager: font creation failed");
  }
  TScopeExit closeFace([face] { FT_Done_Face(face); });
  const GLsizei count = entry.LastChar - entry.FirstChar + 1;
  // One consecutive block, indexed by code - FirstChar: for 32 .. 126 it has 95 lists, and code 65
  // is at base + 33.
  const GLuint base = GL->glGenLists(count);
  if (base == 0) throw Exception("FontManager: no more display lists available");
  // Must be set before ObtainHandle, whose callback reads it.
  lastListBase_ = base;
  entry.Lists->ObtainHandle();
  try {
    for (int code = entry.FirstChar; code <= entry.LastChar; ++code) {
      TGlyphMetricsFloat& metrics = entry.GlyphMetrics[code - entry.FirstChar];
      const TGlyphContours glyph =
          ReadGlyphContours(face, Cp1252ToCodePoint(static_cast<unsigned char>(code)), entry.AllowedDeviation, metrics);
      GL->glNewList(base + GLuint(code - entry.FirstChar), GL_COMPILE);
      // Closes the list even when EmitGlyph throws; with a list still open, the next glNewList
      // would fail.
      TScopeExit endList([] { GL->glEndList(); });
      EmitGlyph(glyph, metrics, entry.Extrusion);
    }
  } catch (const Exception&) {
    entry.Lists->ReleaseHandle();
    throw Exception("FontManager: font creation failed");
  }
}

void TFontManager::Release(TFontEntry* entry, TFontManagerClient* client) {
  if (!entry) return;
  --entry->RefCount;
  // A client leaves the list before it is told, so that it can tell this message from one that
  // reaches it while it still holds its reference.
  if (client) {
    std::erase(entry->Clients, client);
    SendFontManagerMessage(client);
  }
  if (entry->RefCount > 0) return;
  entry->Lists.reset();
  // The entry stays alive while the clients handle the message, and Clients is already empty, so a
  // handler cannot disturb this loop. The erase below invalidates the pointer.
  for (TFontManagerClient* other : std::exchange(entry->Clients, {})) SendFontManagerMessage(other);
  std::erase_if(entries_, [entry](const auto& held) { return held.get() == entry; });
}

}  // namespace kv
