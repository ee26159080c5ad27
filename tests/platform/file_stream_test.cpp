// File streams: reads, writes and seeks across the buffer's edges, non-seekable files, write failures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>

#include "platform/exceptions.h"
#include "platform/streams.h"

namespace kv {
namespace {

std::string TempPath(const char* name) { return ::testing::TempDir() + name + std::to_string(getpid()); }

// The rest of a stream through ReadRest, as text; the block ends with a zero past the rest, which
// text readers look at as at a string's terminator.
std::string ReadRestText(TStream& stream) {
  std::unique_ptr<uint8_t[]> block;
  const size_t n = stream.ReadRest(block);
  EXPECT_EQ(block[n], 0) << "no zero past the rest";
  return std::string(reinterpret_cast<const char*>(block.get()), n);
}

// Random reads, writes and seeks of sizes around and beyond the buffer give what a memory stream
// gives, and the file holds the memory stream's bytes at the end.
TEST(FileStream, MixedReadsWritesAndSeeksMatchAMemoryStream) {
  const std::string path = TempPath("kv_file_stream_mixed");
  TMemoryStream expected;
  std::mt19937 random(7);
  auto below = [&](int n) { return int(random() % unsigned(n)); };
  std::string bytes(70000, '\0');
  {
    TFileStream file(path, fmCreate);
    for (int step = 0; step < 3000; ++step) {
      const int kind = below(10);
      const int count = below(4) == 0 ? below(40000) : below(64);
      if (kind < 4) {
        for (int i = 0; i < count; ++i) bytes[size_t(i)] = char(random());
        ASSERT_EQ(file.Write(bytes.data(), count), expected.Write(bytes.data(), count)) << step;
      } else if (kind < 8) {
        std::string got(size_t(count), '\0'), want(size_t(count), '\0');
        ASSERT_EQ(file.Read(got.data(), count), expected.Read(want.data(), count)) << step;
        ASSERT_EQ(got, want) << step;
      } else if (kind == 8) {
        const int64_t to = below(int(expected.Size()) + 100);
        ASSERT_EQ(file.Seek(to, TSeekOrigin::soBeginning), expected.Seek(to, TSeekOrigin::soBeginning)) << step;
      } else {
        const int64_t back = below(int(expected.Size()) + 1);
        ASSERT_EQ(file.Seek(-back, TSeekOrigin::soEnd), expected.Seek(-back, TSeekOrigin::soEnd)) << step;
      }
      ASSERT_EQ(file.Position(), expected.Position()) << step;
      ASSERT_EQ(file.Size(), expected.Size()) << step;
    }
    file.Flush();
  }
  TMemoryStream written;
  written.LoadFromFile(path);
  EXPECT_EQ(written.Bytes(), expected.Bytes());
  unlink(path.c_str());
}

TEST(FileStream, SeeksBeforeTheStartFailAndSetSizeCutsBytesReadAhead) {
  const std::string path = TempPath("kv_file_stream_seek");
  TFileStream file(path, fmCreate);
  file.WriteBuffer("abcdef", 6);
  EXPECT_EQ(file.Seek(-1, TSeekOrigin::soBeginning), -1);
  EXPECT_EQ(file.Position(), 6);
  EXPECT_EQ(file.Seek(-7, TSeekOrigin::soEnd), -1);
  file.SetPosition(0);
  char c = 0;
  file.ReadBuffer(&c, 1);  // the rest is now read ahead
  file.SetSize(3);
  EXPECT_EQ(file.Size(), 3);
  EXPECT_EQ(file.Position(), 1);
  char rest[8] = {};
  EXPECT_EQ(file.Read(rest, 8), 2);
  EXPECT_EQ(std::string(rest, 2), "bc");
  unlink(path.c_str());
}

// A pipe cannot seek: it reads on in order, waiting for what the writer has not sent yet.
TEST(FileStream, PipesReadInOrder) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  std::string sent;
  for (int i = 0; i < 50000; ++i) sent += char('a' + i % 26);
  std::thread writer([&] {
    for (size_t at = 0; at < sent.size(); at += 1000) (void)!write(ends[1], sent.data() + at, 1000);
    close(ends[1]);
  });
  TFileStream pipe("/dev/fd/" + std::to_string(ends[0]), fmOpenRead);
  std::string got(sent.size(), '\0');
  int64_t at = 0;
  for (int64_t count : {10, 20000, 3000, 16374, 10616}) {
    pipe.ReadBuffer(got.data() + at, count);
    at += count;
  }
  writer.join();
  close(ends[0]);
  EXPECT_EQ(got, sent);
  EXPECT_EQ(pipe.Read(got.data(), 1), 0);
  EXPECT_EQ(pipe.Size(), -1);
}

TEST(FileStream, AFullDiskShowsInFlushAndInLongWrites) {
  TFileStream full("/dev/full", fmOpenWrite);
  full.WriteBuffer("abc", 3);  // only buffered yet
  try {
    full.Flush();
    FAIL() << "no error";
  } catch (const EWriteError& e) {
    EXPECT_EQ(e.Message(), "Cannot write file \"/dev/full\". No space left on device");
  }
  const std::string big(20000, 'x');
  EXPECT_THROW(full.WriteBuffer(big.data(), int64_t(big.size())), EWriteError);
}

// ReadAll (and ReadRest) take the rest from wherever the stream stands: at the start, inside what
// a small read buffered, past the buffer, and after unwritten bytes.
TEST(FileStream, ReadAllTakesTheRestFromAnyPosition) {
  const std::string file = TempPath("rest");
  std::string text;
  for (int i = 0; i < 20000; ++i) text += char('a' + i % 26);
  TMemoryStream(text).SaveToFile(file);
  EXPECT_EQ(TFileStream(file, fmOpenRead).ReadAll(), text);
  TFileStream stream(file, fmOpenReadWrite);
  char head[10];
  stream.ReadBuffer(head, 10);
  EXPECT_EQ(stream.ReadAll(), text.substr(10));
  EXPECT_EQ(stream.ReadAll(), "");
  stream.Seek(17000, TSeekOrigin::soBeginning);
  EXPECT_EQ(stream.ReadAll(), text.substr(17000));
  stream.Seek(0, TSeekOrigin::soBeginning);
  stream.WriteBuffer("XY", 2);
  EXPECT_EQ(stream.ReadAll(), text.substr(2));
  stream.Seek(0, TSeekOrigin::soBeginning);
  EXPECT_EQ(stream.ReadAll(), "XY" + text.substr(2));
  // ReadRest from inside what a small read buffered, and after unwritten bytes.
  stream.Seek(3, TSeekOrigin::soBeginning);
  stream.ReadBuffer(head, 2);
  EXPECT_EQ(ReadRestText(stream), text.substr(5));
  stream.Seek(0, TSeekOrigin::soBeginning);
  stream.WriteBuffer("Z", 1);
  EXPECT_EQ(ReadRestText(stream), "Y" + text.substr(2));
  TStringStream memory("abcdef");
  memory.Seek(2, TSeekOrigin::soBeginning);
  EXPECT_EQ(ReadRestText(memory), "cdef");
}

// Opens a file holding `before` as a regular file, then gives the file `after`'s bytes.
std::unique_ptr<TFileStream> OpenThenReplace(const std::string& file, const std::string& before, const std::string& after) {
  TMemoryStream(before).SaveToFile(file);
  std::unique_ptr<TFileStream> stream = TFileStream::OpenRegularFile(file, fmOpenRead);
  TMemoryStream(after).SaveToFile(file);
  return stream;
}

// A file opened as a regular file is read to its end (ReadAll and ReadRest) as it is when read, not
// as it was when opened: grown by one byte (the edge of the size seen at opening), grown by more than
// a buffer, cut short, and from a position past the size seen at opening.
TEST(FileStream, ReadAllOfAnOpenedFileFollowsItsSizeSinceOpening) {
  const std::string file = TempPath("kv_file_stream_changed");
  const std::string start = "0123456789";
  struct TCase {
    const char* Name;
    std::string Now;  // the file's bytes after it was opened
    int64_t From;     // where ReadAll starts
  };
  const TCase cases[] = {{"unchanged", start, 0},
                         {"one byte more", start + "a", 0},
                         {"much more", start + std::string(40000, 'b'), 3},
                         {"shorter", "0123", 0},
                         {"more, read from past the old end", start + "cdef", 12}};
  for (const TCase& c : cases)
    for (const bool rest : {false, true}) {
      std::unique_ptr<TFileStream> stream = OpenThenReplace(file, start, c.Now);
      ASSERT_NE(stream, nullptr);
      auto readToEnd = [&] { return rest ? ReadRestText(*stream) : stream->ReadAll(); };
      stream->Seek(c.From, TSeekOrigin::soBeginning);
      EXPECT_EQ(readToEnd(), c.Now.substr(size_t(c.From))) << c.Name << rest;
      EXPECT_EQ(stream->Position(), int64_t(c.Now.size())) << c.Name << rest;
      EXPECT_EQ(readToEnd(), "") << c.Name << rest;
    }
  unlink(file.c_str());
}

// A read of the rest of a file as it was when opened goes straight to the caller; what the file
// holds by then is what the reads give, whether it grew or shrank, and after a buffered first read.
TEST(FileStream, ReadsOfTheRestGiveTheFileAsItIsNow) {
  const std::string file = TempPath("kv_file_stream_rest");
  const std::string start = "0123456789";
  struct TCase {
    const char* Name;
    std::string Now;  // the file's bytes after it was opened
    int64_t First;    // a first, buffered read of this many bytes (0: none)
  };
  const TCase cases[] = {{"unchanged", start, 0},       {"unchanged, after a peek", start, 3},
                         {"grown", start + "abc", 0},   {"grown, after a peek", start + "abc", 4},
                         {"shorter", "0123", 0},        {"shorter, after a peek", "0123", 2}};
  for (const TCase& c : cases) {
    std::unique_ptr<TFileStream> stream = OpenThenReplace(file, start, c.Now);
    ASSERT_NE(stream, nullptr);
    std::string got(64, '\0');
    int64_t n = c.First ? stream->Read(got.data(), c.First) : 0;
    n += stream->Read(got.data() + n, int64_t(start.size()) - n);
    n += stream->Read(got.data() + n, int64_t(got.size()) - n);
    EXPECT_EQ(got.substr(0, size_t(n)), c.Now) << c.Name;
    EXPECT_EQ(stream->Position(), int64_t(c.Now.size())) << c.Name;
  }
  unlink(file.c_str());
}

// A small file's read buffer fits the file as opened: short reads still give all of a file grown
// well past it since, and buffered writes after a short read reach the file whole.
TEST(FileStream, ShortReadsAndWritesOfASmallFileOutgrowItsSize) {
  const std::string file = TempPath("kv_file_stream_small");
  const std::string start = "0123456789";
  std::string grown = start;
  while (grown.size() < 5000) grown += char('a' + grown.size() % 26);
  std::unique_ptr<TFileStream> stream = OpenThenReplace(file, start, grown);
  ASSERT_NE(stream, nullptr);
  std::string got;
  char piece[100];
  for (int64_t n; (n = stream->Read(piece, 3 + int64_t(got.size() % 97))) > 0;) got.append(piece, size_t(n));
  EXPECT_EQ(got, grown);

  TMemoryStream(start).SaveToFile(file);
  stream = TFileStream::OpenRegularFile(file, fmOpenReadWrite);
  ASSERT_NE(stream, nullptr);
  char first[2];
  stream->ReadBuffer(first, 2);
  std::string written;
  for (int i = 0; written.size() < 3000; ++i) written += "<" + std::to_string(i) + ">";
  for (size_t at = 0; at < written.size(); at += 10)
    stream->WriteBuffer(written.data() + at, int64_t(std::min<size_t>(10, written.size() - at)));
  stream->Flush();
  stream.reset();
  TMemoryStream result;
  result.LoadFromFile(file);
  EXPECT_EQ(result.Bytes(), "01" + written);
  unlink(file.c_str());
}

// The size seen at opening is kept for readers of a file nobody writes; a file opened by name alone,
// or seen to have grown since, has none.
TEST(FileStream, TheSizeWhenOpenedIsThatOfOpeningAndUnknownOnceTheFileGrew) {
  const std::string file = TempPath("kv_file_stream_opened_size");
  TMemoryStream("abcdef").SaveToFile(file);
  EXPECT_EQ(TFileStream(file, fmOpenRead).SizeWhenOpened(), -1);
  std::unique_ptr<TFileStream> stream = TFileStream::OpenRegularFile(file, fmOpenRead);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->SizeWhenOpened(), 6);
  TMemoryStream("abcdefgh").SaveToFile(file);
  EXPECT_EQ(stream->ReadAll(), "abcdefgh");
  EXPECT_EQ(stream->SizeWhenOpened(), -1);
  unlink(file.c_str());
}

// Only a regular file is opened; a name that leads elsewhere gives no stream, and a FIFO without a
// writer does not hold the caller up.
TEST(FileStream, OnlyRegularFilesOpenAsExistingFiles) {
  const std::string file = TempPath("regular"), fifo = TempPath("fifo"), link = TempPath("link");
  TMemoryStream("abcdef").SaveToFile(file);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
  for (const std::string& name : {file, link}) {
    for (unsigned mode : {unsigned(fmOpenRead), unsigned(fmOpenReadWrite) | fmShareDenyWrite}) {
      std::unique_ptr<TFileStream> stream = TFileStream::OpenRegularFile(name, mode);
      ASSERT_NE(stream, nullptr) << name;
      EXPECT_EQ(stream->ReadAll(), "abcdef");
      EXPECT_EQ(stream->FileName(), name);
    }
  }
  auto written = TFileStream::OpenRegularFile(file, fmOpenWrite);
  written->WriteBuffer("X", 1);
  written->Flush();
  EXPECT_EQ(TFileStream::OpenRegularFile(file, fmOpenRead)->ReadAll(), "Xbcdef");
  for (const std::string& name : {TempPath("missing"), ::testing::TempDir(), fifo, std::string("/dev/null"),
                                  file + "/below"})
    for (unsigned mode : {unsigned(fmOpenRead), unsigned(fmOpenWrite)})
      EXPECT_EQ(TFileStream::OpenRegularFile(name, mode), nullptr) << name << " " << mode;
  unlink(link.c_str());
  unlink(fifo.c_str());
  unlink(file.c_str());
}

}  // namespace
}  // namespace kv
