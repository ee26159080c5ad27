// TStreamBytes: the bytes from a stream's position to its end, and the position a reader leaves.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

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
TEST(StreamBytes, FileStreamFromAnyPosition) {
  const fs::path file = fs::temp_directory_path() / ("kv_stream_bytes_" + std::to_string(::getpid()) + ".bin");
  SaveStringToFile(file.string(), "headBODYtail");
  struct TCase {
    const char* how;
    int64_t position;
    std::string_view rest;
  };
  for (const TCase& c : {TCase{"start", 0, "headBODYtail"}, TCase{"seek", 4, "BODYtail"},
                         TCase{"read", 4, "BODYtail"}, TCase{"end", 12, ""}}) {
    SCOPED_TRACE(c.how);
    std::unique_ptr<TFileStream> stream = TFileStream::OpenRegularFile(file.string(), fmOpenRead);
    ASSERT_TRUE(stream);
    if (std::string_view(c.how) == "read") {
      char head[4];
      stream->ReadBuffer(head, 4);
    } else {
      stream->SetPosition(c.position);
    }
    TStreamBytes bytes(*stream);
    EXPECT_EQ(View(bytes), c.rest);
    bytes.Finish(std::min<size_t>(2, bytes.Size()));
    EXPECT_EQ(stream->Position(), c.position + std::min<int64_t>(2, int64_t(c.rest.size())));
  }
  fs::remove(file);
}

}  // namespace
}  // namespace kv
