// TPictureStore: decoded texture pictures shared by their file, within a budget.
#include "core/material/picture_store.h"

#include <filesystem>
#include <system_error>

#include "core/material/texture_image.h"
#include "platform/text_utils.h"

namespace kv {

namespace {

// A size for a message: megabytes with a decimal, or below one, kilobytes rounded up.
std::string SizeText(size_t bytes) {
  constexpr size_t kKilobyte = 1024, kMegabyte = kKilobyte * 1024;
  if (bytes >= kMegabyte) return Format("%.1f MB", double(bytes) / double(kMegabyte));
  return Format("%zu KB", (bytes + kKilobyte - 1) / kKilobyte);
}

// What names the file whatever the spelling of its path: the canonical path, else (a file the
// system cannot stat) the path made absolute and normal.
std::string FileKey(const std::string& path, std::error_code& error) {
  std::filesystem::path canonical = std::filesystem::canonical(path, error);
  if (error) return std::filesystem::absolute(path).lexically_normal().string();
  return canonical.string();
}

}  // namespace

size_t DecodedPictureBytes(const TGraphic& graphic) { return size_t(graphic.Width()) * size_t(graphic.Height()) * 4; }

void TPictureStore::Prune() {
  std::erase_if(entries_, [](const auto& entry) { return entry.second.Picture.expired(); });
}

size_t TPictureStore::HeldBytes() {
  Prune();
  size_t held = 0;
  for (const auto& [key, entry] : entries_) held += entry.Bytes;
  return held;
}

std::shared_ptr<const TGraphic> TPictureStore::Load(const std::string& path) {
  std::error_code error;
  const std::string key = FileKey(path, error);
  int64_t stamp = 0, size = -1;
  if (!error) {
    const auto written = std::filesystem::last_write_time(key, error);
    const auto bytes = std::filesystem::file_size(key, error);
    if (!error) stamp = int64_t(written.time_since_epoch().count()), size = int64_t(bytes);
  }
  if (auto found = entries_.find(key); found != entries_.end() && found->second.Stamp == stamp && found->second.Size == size)
    if (std::shared_ptr<const TGraphic> held = found->second.Picture.lock()) return held;
  std::shared_ptr<const TGraphic> picture = LoadGraphicFromFile(path);
  if (!picture) throw ETexture(Format("Could not open file: %s", path.c_str()));
  const size_t bytes = DecodedPictureBytes(*picture);
  // The entry of an older version of the file stays out of the count: it goes when its holders
  // let it go, and the new version takes its place now.
  entries_.erase(key);
  if (const size_t held = HeldBytes(); held + bytes > budget_)
    throw ETexture(Format("Picture %s: decoded it takes %s, and the pictures held already take %s of their budget of %s",
                          path.c_str(), SizeText(bytes).c_str(), SizeText(held).c_str(), SizeText(budget_).c_str()));
  entries_[key] = {picture, stamp, size, bytes};
  return picture;
}

}  // namespace kv
