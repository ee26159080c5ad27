// TSharedTextures: GL textures of shared pictures, one for each picture and way of uploading it.
#include "core/material/shared_texture.h"

#include <algorithm>

namespace kv {

namespace {

bool Gone(const auto& entry) { return entry.Texture.expired() || entry.Picture.expired(); }

}  // namespace

void TSharedTextures::Prune() {
  entryCount_ = 0;
  for (auto bucket = entries_.begin(); bucket != entries_.end();) {
    std::erase_if(bucket->second, [](const TEntry& entry) { return Gone(entry); });
    entryCount_ += bucket->second.size();
    bucket = bucket->second.empty() ? entries_.erase(bucket) : std::next(bucket);
  }
  sweepAt_ = std::max<size_t>(64, entryCount_ * 2);
}

std::shared_ptr<TSharedTexture> TSharedTextures::Acquire(const std::shared_ptr<const TGraphic>& picture,
                                                         const TTextureUpload& upload) {
  std::vector<TEntry>& bucket = entries_[picture.get()];
  // An entry whose picture is gone names another picture that came to the same address.
  entryCount_ -= std::erase_if(bucket, [](const TEntry& entry) { return Gone(entry); });
  for (const TEntry& entry : bucket)
    if (entry.Upload == upload)
      if (std::shared_ptr<TSharedTexture> held = entry.Texture.lock()) return held;
  auto made = std::make_shared<TSharedTexture>();
  bucket.push_back({picture, upload, made});
  if (++entryCount_ >= sweepAt_) Prune();
  return made;
}

int TSharedTextures::Count() {
  Prune();
  return int(entryCount_);
}

}  // namespace kv
