// TFontManager: the process-wide cache of solid 3D glyph display lists. One TFontEntry holds the
// lists of one font, style, character range, deviation and extrusion, shared by every text that
// asks for the same; the lists are built once and deleted when the last text lets go.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/gl/gl_context_handles.h"
#include "platform/font.h"
#include "platform/window_messages.h"
#include "world/glyph_outline.h"

namespace kv {

// The number of the window message "Scene FontManagerMessage", registered at start-up: the font
// manager sends it to a text whose entry goes away.
unsigned FontManagerMessage();

// A text that uses entries: receives the font manager's message when its entry goes away, so that
// it forgets it.
class TFontManagerClient {
public:
  virtual ~TFontManagerClient() = default;
  // Handles a message sent to the client; others than the font manager's are ignored.
  virtual void DefaultHandler(TMessage& message) = 0;
};

struct TFontEntry {
  std::string Name;
  TFontStyles Style = 0;
  float Extrusion = 0, AllowedDeviation = 0;
  int FirstChar = 0, LastChar = 0;
  int RefCount = 0;
  // The display lists, FirstChar's first; each draws its glyph and moves the pen by its advance.
  std::unique_ptr<TGLVirtualHandle> Lists;
  // Measures of the characters FirstChar .. LastChar, in ems.
  TGlyphMetricsFloat GlyphMetrics[256];
  std::vector<TFontManagerClient*> Clients;

  // The metrics of `code`; nullptr outside the entry's range.
  const TGlyphMetricsFloat* MetricsOf(unsigned char code) const {
    return code >= FirstChar && code <= LastChar ? &GlyphMetrics[code - FirstChar] : nullptr;
  }
};

class TFontManager {
public:
  TFontManager() = default;
  // Frees every entry's lists and tells their clients.
  ~TFontManager();
  TFontManager(const TFontManager&) = delete;
  TFontManager& operator=(const TFontManager&) = delete;

  // The entry for these settings with a reference for `client`, its lists built (in the current
  // GL context) when they have no name. Raises Exception "FontManager: no more display lists
  // available" when GL has no list names left and "FontManager: font creation failed" when the
  // font cannot be opened or its outlines not tessellated. Codes are clamped to 0 .. 255.
  TFontEntry* GetFontBase(const TFont& font, TFontManagerClient* client, int lastChar, int firstChar,
                          float allowedDeviation, float extrusion);
  // The entry with these settings (the name compared case-insensitively); nullptr when none.
  TFontEntry* FindFont(const std::string& name, TFontStyles style, int lastChar, int firstChar,
                       float allowedDeviation, float extrusion) const;
  // Drops one reference (nothing for nullptr): the client leaves the entry and is sent the font
  // manager's message; the last reference deletes the lists, sends the message to the other clients
  // and frees the entry.
  void Release(TFontEntry* entry, TFontManagerClient* client);
  int EntryCount() const { return int(entries_.size()); }

private:
  // Builds the entry's display lists from the font's outlines.
  void BuildLists(TFontEntry& entry, const TFont& font);

  std::vector<std::unique_ptr<TFontEntry>> entries_;
  GLuint lastListBase_ = 0;
};

// The process's font manager, made at first use and kept to the end (GL names cannot be deleted
// once the contexts are gone).
TFontManager& FontManager();

}  // namespace kv
