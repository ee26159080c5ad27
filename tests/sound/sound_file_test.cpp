// Sound files: the WAV chunk walk, the MP3 check, the format registry, and the decoding the sound
// output plays from.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/exceptions.h"
#include "platform/sound_decoding.h"
#include "platform/streams.h"
#include "sound/sound_file.h"
#include "sound_fixtures.h"

namespace kv {
namespace {

using namespace kv::test;

// Loads WAV and MP3 bytes built in memory into the file classes, and passes similar bytes straight
// to DecodeSound. The two paths report errors differently: loading throws an Exception, which
// ExpectRefused catches and compares by message, while DecodeSound returns the reason as text,
// empty on success. ReadWav lets an exception through, so a file that should load but doesn't
// fails its test. The loaded file keeps its own bytes, which is why the stream may end with the
// helper.
std::unique_ptr<TGLWAVFile> ReadWav(const std::string& bytes) {
  auto file = std::make_unique<TGLWAVFile>(nullptr);
  TStringStream stream(bytes);
  file->LoadDataFromStream(stream);
  return file;
}

// Expects loading to fail with a message that contains `what`.
template <class File>
void ExpectRefused(File& file, const std::string& bytes, const std::string& what) {
  TStringStream stream(bytes);
  try {
    file.LoadDataFromStream(stream);
    // Reached when loading did not throw. ADD_FAILURE records the failure without leaving the
    // test, so the remaining cases still run.
    ADD_FAILURE() << "accepted; expected: " << what;
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find(what), std::string::npos) << e.Message();
  }
}

TEST(WavFile, TakesSamplingFromFmtAndFindsDataPastOtherChunks) {
  const std::string data(400, '\x11');
  const std::string bytes = Riff(Chunk("fmt ", FmtContent(2, 44100, 16)) + Chunk("LIST", "INFOabcd") + Chunk("data", data));
  const auto wav = ReadWav(bytes);
  EXPECT_EQ(wav->Sampling().Frequency, 44100);
  EXPECT_EQ(wav->Sampling().NbChannels, 2);
  EXPECT_EQ(wav->Sampling().BitsPerSample, 16);
  // RIFF header 12, fmt chunk 8 + 16, LIST chunk 8 + 8 and the data chunk's own header 8: the
  // samples start at byte 60.
  EXPECT_EQ(wav->DataOffset(), 12u + 24 + 16 + 8);
  EXPECT_EQ(wav->SoundDataSize(), int64_t(bytes.size()));  // RIFF size + 8: the whole file
  EXPECT_EQ(wav->PCMData(), wav->SoundData() + wav->DataOffset());
  // Counts the content of the data chunk alone, unlike SoundDataSize(), which covers headers too.
  EXPECT_EQ(wav->LengthInBytes(), 400);
}

TEST(WavFile, ReadsEighteenBytesOfALongFmtAndOnlyTheFirstFmt) {
  const std::string bytes = Riff(Chunk("fmt ", FmtContent(1, 8000, 8, 40)) + Chunk("fmt ", FmtContent(2, 48000, 16)) +
                                 Chunk("data", "abcd"));
  const auto wav = ReadWav(bytes);
  EXPECT_EQ(wav->Sampling().Frequency, 8000);
  EXPECT_EQ(wav->Sampling().NbChannels, 1);
  // The 40-byte fmt content takes 48 bytes with its header, so the walk must step by the declared
  // size and not by the bytes it read: 12 + 48 + 24 + 8 = 92.
  EXPECT_EQ(wav->DataOffset(), 12u + 48 + 24 + 8);
}

TEST(WavFile, ReportsLengthInSecondsAndSamples) {
  // 132300 frames of 4 bytes are 529200 bytes; at 44100 * 4 bytes a second that is 3 seconds. A
  // stereo frame counts as one sample.
  const auto wav = ReadWav(PcmWav(2, 44100, 16, 3 * 44100));
  EXPECT_FLOAT_EQ(wav->LengthInSec(), 3.0f);
  EXPECT_EQ(wav->LengthInSamples(), 3 * 44100);
}

// The junk chunk's content starts at byte 44, and 44 + 0x7FFFFFF0 exceeds the largest signed
// 32-bit number, so the case also covers a position that would overflow there.
TEST(WavFile, WithoutDataChunkKeepsOffsetZeroAndEndsAtTheEndOfTheBytes) {
  // A chunk claiming far more than the file holds must end the walk, not run past the bytes.
  for (const std::string& chunks : {Chunk("fmt ", FmtContent(1, 8000, 8)), Chunk("fmt ", FmtContent(1, 8000, 8)) +
                                                                                Chunk("junk", "xy", 0x7FFFFFF0)}) {
    const auto wav = ReadWav(Riff(chunks));
    EXPECT_EQ(wav->DataOffset(), 0u);
    EXPECT_EQ(wav->PCMData(), wav->SoundData());
  }
}

TEST(WavFile, StopsTheWalkAtPosition2048) {
  // fmt ends at 36, a filler chunk ends exactly at 2048: the data chunk after it is not looked at.
  const std::string filler(2048 - 36 - 8, '\0');
  // The filler is 2004 bytes, so 36 + 8 + 2004 puts the data chunk's header exactly at 2048. An
  // offset of 0 shows that the limit itself is already outside the walk.
  const auto wav = ReadWav(Riff(Chunk("fmt ", FmtContent(1, 8000, 8)) + Chunk("fill", filler) + Chunk("data", "ab")));
  EXPECT_EQ(wav->DataOffset(), 0u);
}

TEST(WavFile, RefusesBrokenFilesAndKeepsWhatItHeld) {
  const std::string good = PcmWav(1, 11025, 8, 100);
  struct Case {
    std::string bytes, what;
  };
  // The good file has 44 header bytes and 100 sample bytes, hence 144; cutting 10 leaves the 134
  // named in the message.
  const Case cases[] = {
      {"RIFX" + good.substr(4), "RIFF required"},
      {Riff(Chunk("fmt ", FmtContent(1, 8000, 8)), "AVI "), "RIFF-WAVE required"},
      {good.substr(0, good.size() - 10), "RIFF header declares 144 bytes, 134 are there"},
      {"RIF", "WAV data truncated"},
      {"RIFF\x04\0\0\0", "WAV data truncated"},
      {"", "WAV data truncated"},
  };
  // One object goes through the whole table. It holds the good file first, so a load that changed
  // the bytes or the sampling before failing would show up in the checks below.
  TGLWAVFile file(nullptr);
  TStringStream stream(good);
  file.LoadDataFromStream(stream);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectRefused(file, c.bytes, c.what);
    EXPECT_EQ(file.SoundDataSize(), int64_t(good.size()));
    EXPECT_EQ(file.Sampling().Frequency, 11025);
  }
}

TEST(WavFile, ErrorOfAFileNamesTheFile) {
  const std::string path = (std::filesystem::temp_directory_path() / ("kv_sound_" + std::to_string(::getpid()) + ".wav")).string();
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // file is loaded.
  std::ofstream(path, std::ios::binary) << "not a wave file";
  TGLWAVFile file(nullptr);
  try {
    file.LoadDataFromFile(path);
    ADD_FAILURE() << "accepted";
  } catch (const Exception& e) {
    // The message must carry both the cause found in the bytes and the path added for files.
    EXPECT_NE(e.Message().find("RIFF required"), std::string::npos) << e.Message();
    EXPECT_NE(e.Message().find(path), std::string::npos) << e.Message();
  }
  std::filesystem::remove(path);
}

TEST(WavFile, SavesTheHeldBytesAsTheyAre) {
  const std::string bytes = PcmWav(2, 22050, 8, 50);
  const auto wav = ReadWav(bytes);
  TStringStream out;
  wav->SaveDataToStream(out);
  // Headers are part of the held bytes, so the saved stream equals the loaded one.
  EXPECT_EQ(out.DataString(), bytes);
}

TEST(Mp3File, HoldsMpegAudioAsItIsAndRefusesOtherBytes) {
  const std::string bytes = SilentMp3(8);
  TGLMP3File file(nullptr);
  TStringStream stream(bytes);
  file.LoadDataFromStream(stream);
  EXPECT_EQ(file.SoundDataSize(), int64_t(bytes.size()));
  // MP3 bytes are held undecoded: there are no PCM samples to point at and the length is 0. The
  // sampling is not read from the frames either, which are 44100 Hz here.
  EXPECT_EQ(file.PCMData(), nullptr);
  EXPECT_EQ(file.LengthInBytes(), 0);
  EXPECT_EQ(file.Sampling().Frequency, 22050);  // the defaults stay

  ExpectRefused(file, std::string(3000, 'x'), "MP3 data: no MPEG audio frame found");
  ExpectRefused(file, "", "MP3 data: no MPEG audio frame found");
  EXPECT_EQ(file.SoundDataSize(), int64_t(bytes.size()));
}

TEST(SoundFileFormats, FindTheClassByExtensionInAnyCase) {
  // One leading dot is dropped and case is ignored; with two dots a dot remains and nothing
  // matches.
  const struct {
    const char* extension;
    const TClassInfo* format;
  } cases[] = {{"wav", TGLWAVFile::StaticClass()},  {".wav", TGLWAVFile::StaticClass()},
               {"WAV", TGLWAVFile::StaticClass()},  {".Mp3", TGLMP3File::StaticClass()},
               {"ogg", nullptr},                     {"", nullptr},
               {"..wav", nullptr}};
  for (const auto& c : cases) EXPECT_EQ(FindSoundFileFormat(c.extension), c.format) << c.extension;
  EXPECT_EQ(GetClass("TGLWAVFile"), TGLWAVFile::StaticClass());  // registered by name for streaming
}

// A list of its own keeps the test entries out of the shared registry. Both entries stay in the
// list, with the extension stored in lower case, and the search prefers the later one.
TEST(SoundFileFormats, TheLastRegistrationOfAnExtensionWins) {
  TGLSoundFileFormatsList list;
  list.Add("snd", "first", 0, TGLWAVFile::StaticClass());
  list.Add("SND", "second", 0, TGLMP3File::StaticClass());
  EXPECT_EQ(list.FindExt(".snd"), TGLMP3File::StaticClass());
  EXPECT_EQ(list.Formats()[1].Extension, "snd");
}

TEST(SoundDecoding, DecodesPcmWavWholeFramesOnly) {
  for (const char* tag : {"\x01\x00", "\xFE\xFF"}) {  // PCM, and extensible with 16 bits
    TPcmSound pcm;
    // A data chunk claiming 1001 bytes of 16-bit stereo holds 1000 bytes: 250 whole frames.
    const std::string fmt = std::string(tag, 2) + FmtContent(2, 22050, 16, 40).substr(2);
    const std::string bytes = Riff(Chunk("fmt ", fmt) + Chunk("data", std::string(1001, '\1'), 1001));
    // Passing one byte less leaves 1000 of the declared 1001, at 4 bytes a frame. The RIFF size is
    // then one too large as well, which loading a TGLWAVFile would refuse but decoding accepts.
    ASSERT_EQ(DecodeSound(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size() - 1, pcm), "");
    EXPECT_EQ(pcm.Frequency, 22050);
    EXPECT_EQ(pcm.FrameCount(), 250u);
  }
}

TEST(SoundDecoding, DecodesMp3FramesToSixteenBitSamples) {
  TPcmSound pcm;
  const std::string bytes = SilentMp3(10, false);
  ASSERT_EQ(DecodeSound(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), pcm), "");
  EXPECT_EQ(pcm.Frequency, 44100);
  EXPECT_EQ(pcm.Channels, 1);
  EXPECT_EQ(pcm.BitsPerSample, 16);
  // Ten frames carry 11520 samples; asking for 9216 leaves room for a decoder that yields nothing
  // for up to two of them.
  EXPECT_GE(pcm.FrameCount(), 8u * 1152);
}

TEST(SoundDecoding, AnMp3StreamIsDecodedForTenMinutesAtMost) {
  TPcmSound pcm;
  const std::string shortStream = SilentMp3(10, false);
  ASSERT_EQ(DecodeSound(reinterpret_cast<const uint8_t*>(shortStream.data()), shortStream.size(), pcm), "");
  EXPECT_FALSE(pcm.Cut);
  // 610 seconds of frames: 9.8 MB that would decode to 54 MB and more.
  const std::string longStream = SilentMp3(int(610 * 44100 / 1152), false);
  ASSERT_EQ(DecodeSound(reinterpret_cast<const uint8_t*>(longStream.data()), longStream.size(), pcm), "");
  EXPECT_TRUE(pcm.Cut);
  // The stream is cut at an exact sample count. Ten minutes at 44100 Hz are 26460000 samples,
  // while the 23351 frames hold 26900352.
  EXPECT_EQ(pcm.FrameCount(), size_t(kMaxDecodedSeconds * 44100));
}

TEST(SoundDecoding, SaysWhyItCannotPlay) {
  // The last case has no RIFF header, so its answer comes from the MP3 check.
  const struct {
    std::string bytes, what;
  } cases[] = {
      {Riff(Chunk("fmt ", FmtContent(1, 8000, 24)) + Chunk("data", "abc")), "24 bits per sample"},
      {Riff(Chunk("fmt ", FmtContent(6, 8000, 16)) + Chunk("data", "ab")), "6 channels"},
      {Riff(Chunk("fmt ", FmtContent(1, 8000, 16))), "no \"data\" chunk"},
      {Riff(Chunk("fmt ", std::string("\x02\0", 2) + FmtContent(1, 8000, 16).substr(2)) + Chunk("data", "ab")), "not PCM"},
      {std::string(500, '\0'), "no MPEG audio frame found"},
  };
  for (const auto& c : cases) {
    TPcmSound pcm;
    EXPECT_NE(DecodeSound(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), pcm).find(c.what),
              std::string::npos)
        << c.what;
  }
}

}  // namespace
}  // namespace kv
