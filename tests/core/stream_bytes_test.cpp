// TStreamBytes: the bytes from a stream's position to its end, and the position a reader leaves.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "core/persist/byte_reader.h"
#include "core/persist/utilities.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

std::string_view View(const TStreamBytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.Data()), bytes.Size()};
}

// A file stream gives the rest of the file whether the position was set by a seek, by a read that
// left bytes in the stream's buffer, or is the start; Finish leaves it after the bytes consumed.
// Both a short file and one longer than the stream's buffer.
TEST(StreamBytes, FileStreamFromAnyPosition) {
  const fs::path file = fs::temp_directory_path() / ("kv_stream_bytes_" + std::to_string(::getpid()) + ".bin");
  for (const std::string& content : {std::string("headBODYtail"), "head" + std::string(40000, 'x') + "tail"}) {
    SaveStringToFile(file.string(), content);
    const int64_t size = int64_t(content.size());
    for (const auto& [how, position] : {std::pair{"start", int64_t(0)}, std::pair{"seek", int64_t(4)},
                                        std::pair{"read", int64_t(4)}, std::pair{"end", size}}) {
      SCOPED_TRACE(std::string(how) + " of " + std::to_string(size));
      std::unique_ptr<TFileStream> stream = TFileStream::OpenRegularFile(file.string(), fmOpenRead);
      ASSERT_TRUE(stream);
      if (std::string_view(how) == "read") {
        char head[4];
        stream->ReadBuffer(head, 4);
      } else {
        stream->SetPosition(position);
      }
      TStreamBytes bytes(*stream);
      EXPECT_EQ(View(bytes), std::string_view(content).substr(size_t(position)));
      const size_t consumed = std::min<size_t>(2, bytes.Size());
      bytes.Finish(consumed);
      EXPECT_EQ(stream->Position(), position + int64_t(consumed));
    }
  }
  fs::remove(file);
}

}  // namespace
}  // namespace kv
