// TPictureStore: the pictures decoded from texture files, shared by the file they came from, and
// the budget on the pixels they hold together. A model whose materials name one picture, and a map
// whose objects load one model each, decode it once: every image that asks while another still
// holds it gets the same pixels, and the textures that upload them alike draw one GL texture.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/image/graphics.h"
#include "core/material/shared_texture.h"

namespace kv {

// The decoded bytes the pictures of one store may hold together unless changed: 1 GiB, as many
// pixels as four 8192 x 8192 pictures at four bytes a pixel.
constexpr size_t kDefaultDecodedPictureBudget = size_t(1) << 30;

class TPictureStore {
public:
  // The picture of the file at `path` (a file-system path an image located): the one decoded
  // already while anything still holds it and the file is unchanged, else decoded now. Other
  // spellings of the same file ("." and ".." parts, links) find the same picture; the resolver
  // gives every letter case of a name the one file on disk. Raises the reader's error naming the
  // file, and ETexture "Picture <path>: decoded it takes <size>, and the pictures held already take
  // <size> of their budget of <size>" when it would pass the budget.
  std::shared_ptr<const TGraphic> Load(const std::string& path);

  // Bytes of the pictures held now (four a pixel, what an upload takes of each).
  size_t HeldBytes();
  size_t Budget() const { return budget_; }
  // The GL textures uploaded from its pictures.
  TSharedTextures& Textures() { return textures_; }
  void SetBudget(size_t bytes) { budget_ = bytes; }

private:
  struct TEntry {
    std::weak_ptr<const TGraphic> Picture;
    int64_t Stamp = 0, Size = -1;  // the file's write time and size when decoded
    size_t Bytes = 0;
  };
  // Forgets the entries nobody holds any more.
  void Prune();

  std::unordered_map<std::string, TEntry> entries_;
  size_t budget_ = kDefaultDecodedPictureBudget;
  TSharedTextures textures_;
};

// The bytes a decoded picture counts for: four a pixel.
size_t DecodedPictureBytes(const TGraphic& graphic);

}  // namespace kv
