// Word wrap of the game dialog's text: lines no wider than a pixel width, broken at blanks.
#pragma once
#include <functional>
#include <string>

namespace kv {

// `text` broken into lines no wider than `width` as measured by `pixelWidth`: each line is the
// longest run of whole words, trimmed, that fits; a CR goes after it and one blank after the CR is
// dropped, and the next line starts there. A word wider than `width` stays whole on its line, and
// a last single character stays on the line before it. `pixelWidth` measures as a bitmap font
// does: a text is its characters' widths plus one fixed gap between each two, so the wrap needs
// each character's width once and is linear in the text.
std::string WrapDialogText(const std::string& text, int width,
                           const std::function<int(const std::string&)>& pixelWidth);

}  // namespace kv
