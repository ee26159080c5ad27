// FFmpeg's libraries loaded on first use: the table from the libraries the headers describe, and
// a clear error naming the library (and the media file) when one is missing or broken.
#include "platform/av_library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "platform/sound_track.h"
#include "platform/video_file.h"
#include "run_command.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Each caller passes its own name, so wiping the folder removes what an earlier run left and never
// another test's files.
fs::path FreshFolder(const std::string& name) {
  const fs::path folder = fs::path(KV_BINARY_DIR) / "av_library_test" / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

TEST(AvLibrary, LoadsTheLibrariesOfTheVersionsTheHeadersDescribe) {
  std::string reason;
  const TAvLibrary* av = AvLibrary(reason);
  ASSERT_NE(av, nullptr) << reason;
// The macro is applied to each entry of KV_AV_FUNCTIONS. It drops the library and uses the name
// twice, as the member to check and as the text that says which pointer was null.
#define KV_AV_CHECK(file, name) EXPECT_NE(av->name, nullptr) << #name;
  KV_AV_FUNCTIONS(KV_AV_CHECK)
#undef KV_AV_CHECK
  // Each library's own version, as it reports it, has the major version the headers were written for.
  const struct {
    TAvLibraryFile file;
    const char* versionFunction;
    unsigned headerMajor;
  } libraries[] = {{alUtil, "avutil_version", LIBAVUTIL_VERSION_MAJOR},
                   {alCodec, "avcodec_version", LIBAVCODEC_VERSION_MAJOR},
                   {alFormat, "avformat_version", LIBAVFORMAT_VERSION_MAJOR},
                   {alScale, "swscale_version", LIBSWSCALE_VERSION_MAJOR},
                   {alResample, "swresample_version", LIBSWRESAMPLE_VERSION_MAJOR}};
  for (const auto& library : libraries) {
    const std::string& name = AvLibraryNames()[library.file];
    // RTLD_NOLOAD yields a handle only for a library already in the process, so a null one means
    // the load above did not bring in this name.
    void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr) << name << " is not loaded";
    auto version = reinterpret_cast<unsigned (*)()>(dlsym(handle, library.versionFunction));
    ASSERT_NE(version, nullptr) << name;
    // FFmpeg packs a version as major << 16 | minor << 8 | micro, so 59.37.100 shifted right by 16
    // leaves 59.
    EXPECT_EQ(version() >> 16, library.headerMajor) << name;
    // A dlopen with RTLD_NOLOAD still raises the library's reference count, and this gives it
    // back.
    dlclose(handle);
  }
}

TEST(AvLibrary, AMissingOrUnfitLibraryIsNamedWithWhatTheLoaderSaid) {
  const fs::path folder = FreshFolder("unfit");
  const fs::path notALibrary = folder / "libavcodec.so.59";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // loader reads the file.
  std::ofstream(notALibrary) << "not a shared library";
  // Three ways to fail: a file that does not exist, a file that is no library, and a real library
  // that loads but lacks the first function looked up in it.
  const struct {
    TAvLibraryFile file;
    std::string name;
    std::string expected;
  } cases[] = {
      {alFormat, "libavformat.so.0", "the library libavformat.so.0 does not load: libavformat.so.0: cannot open"},
      {alCodec, notALibrary.string(), "the library " + notALibrary.string() + " does not load: "},
      {alUtil, "libc.so.6", "the library libc.so.6 has no function av_strerror"},
  };
  for (const auto& c : cases) {
    // Only one name differs from the working set, so the error must come from that library.
    TAvLibraryNames names = AvLibraryNames();
    names[c.file] = c.name;
    TAvLibrary table;
    std::string reason;
    EXPECT_FALSE(LoadAvLibrary(names, table, reason)) << c.name;
    // Only the start is compared, because what follows is the system loader's own wording.
    EXPECT_EQ(reason.substr(0, c.expected.size()), c.expected) << reason;
    EXPECT_EQ(table.avformat_open_input, nullptr) << "nothing of a failed load is kept";
  }
}

// Run by the next test in a program of its own, whose FFmpeg libraries cannot load.
TEST(AvLibrary, DISABLED_MediaFilesCannotBeOpenedWithoutTheLibraries) {
  // The file need not exist, since the libraries are asked for before it is opened and their error
  // is the one reported.
  const std::string file = "/nowhere/intro.avi";
  const std::string library = AvLibraryNames()[alCodec];
  try {
    TVideoFile video(file);
    ADD_FAILURE() << "the video opened";
  } catch (const EMCIDeviceError& error) {
    const std::string message = error.what();
    // rfind with position 0 can match only at the start, so a result of 0 means the message begins
    // with this text.
    EXPECT_EQ(message.rfind("Cannot play \"" + file + "\": the library " + library + " does not load: ", 0), 0u)
        << message;
  }
  // Unlike the video, the sound track does not throw: it returns false and writes the reason to
  // stderr, which is captured here.
  testing::internal::CaptureStderr();
  std::atomic<bool> cancel = false;
  TSoundTrack track;
  EXPECT_FALSE(DecodeSoundTrack(file, cancel, track));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.rfind("\"" + file + "\": its sound track is not played: the library " + library, 0), 0u) << said;
}

TEST(AvLibrary, AProgramWhoseLibrariesAreBrokenStartsAndNamesThemWhenAMediaFileOpens) {
  const fs::path folder = FreshFolder("broken");
  // The fake codec library bears the real one's name, so the loader meets it first through
  // LD_LIBRARY_PATH.
  std::ofstream(folder / AvLibraryNames()[alCodec]) << "not a shared library";
  char self[4096] = {};
  // readlink writes no terminator. The zeroed buffer and the one byte held back supply it.
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  std::string out;
  // A new process is needed because the loader reads LD_LIBRARY_PATH at startup and this one may
  // already hold the working libraries.
  const int status = RunCommand("LD_LIBRARY_PATH='" + folder.string() + "' '" + self +
                                    "' --gtest_also_run_disabled_tests"
                                    " --gtest_filter=AvLibrary.DISABLED_MediaFilesCannotBeOpenedWithoutTheLibraries 2>&1",
                                out);
  EXPECT_EQ(status, 0) << out;
  // A filter that matches no test also exits with 0, so the summary must show that one test really
  // ran.
  EXPECT_NE(out.find("[  PASSED  ] 1 test."), std::string::npos) << out;
}

}  // namespace
}  // namespace kv
