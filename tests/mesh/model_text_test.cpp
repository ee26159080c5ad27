// Numbers scanned within a line, and line breaks, of the text model formats.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/material/material_library.h"
#include "mesh/actor.h"
#include "mesh/formats/md3_animation_config.h"
#include "mesh/formats/model_text.h"
#include "platform/content_path.h"
#include "platform/scope_exit.h"
#include "platform/streams.h"

namespace kv::model_text {
namespace {

TEST(ModelText, NumbersScannedWithinALine) {
  std::string_view line = "v: -1.5e2,+3 x7 - 1e-400 1e400";
  std::vector<double> numbers;
  double value;
  while (ScanNumber(line, value)) numbers.push_back(value);
  EXPECT_EQ(numbers, (std::vector<double>{-150, 3, 7, 0, 0, INFINITY}));  // a lone sign reads as 0
  std::string_view integers = "4 -2 99999999999999999999";
  int64_t n;
  std::vector<int64_t> read;
  while (ScanInteger(integers, n)) read.push_back(n);
  EXPECT_EQ(read, (std::vector<int64_t>{4, -2, INT64_MAX}));
}

TEST(ModelText, LinesBreakAtCrLfCrOrLf) {
  TTextLines lines("a\r\nb\rc\n\nd");
  EXPECT_EQ(lines.CountLeft(), 5u);
  std::vector<std::string> got;
  std::string_view line;
  while (lines.Next(line)) got.emplace_back(line);
  EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "c", "", "d"}));
  EXPECT_EQ(lines.Number(), 5);
}

TEST(ModelText, FieldsWithinAFloatsRangeAndBeyondIt) {
  struct TCase {
    const char* field;
    bool inRange;
    float value;  // 7 where the value is left untouched
  };
  for (const TCase& c : {TCase{"0", true, 0}, {"-0.0000", true, 0}, {"1.25", true, 1.25f}, {"1,5", true, 1.5f},
                         {"2e3", true, 2000}, {"3.4e38", true, 3.4e38f}, {"x", true, 0}, {"1e39", false, 7},
                         {"-4e38", false, 7}}) {
    float value = 7;
    EXPECT_EQ(FieldFloatInRange(c.field, value), c.inRange) << c.field;
    EXPECT_EQ(value, c.value) << c.field;
  }
}

// The fields, points and end of a line as its masks give them, against the line cut by hand:
// separators of either kind and length, a field across the two halves of the window, a point in
// the last field, breaks of each kind; and no line end within the window.
TEST(ModelText, LineFieldsAndPointsComeFromTheMasks) {
  const std::string across = std::string(60, ' ') + "12.5678";  // from byte 60 to 67
  for (const std::string& line : {std::string("0  4.642112 -0.000006\t0.1 7\r\nnext 1.5 line"), std::string("\t\t-3 .5 x. \n"),
                                 across + " 1\r", std::string("single\n"), std::string("\n"),
                                 std::string(100, 'y') + " 2.5\n"}) {
    std::string window = line + std::string(TLineFields::kWindow, 'z');
    TLineFields fields;
    ASSERT_TRUE(fields.Scan(window.data())) << line;
    const size_t end = line.find_first_of("\r\n");
    EXPECT_EQ(fields.LineEnd(), int(end)) << line;
    std::vector<std::string> expected, got;
    std::vector<int> expectedPoints, points;
    for (size_t at = 0; at < end;) {
      const size_t start = line.find_first_not_of(" \t", at);
      if (start >= end) break;
      const size_t stop = std::min(end, line.find_first_of(" \t\r\n", start));
      expected.push_back(line.substr(start, stop - start));
      at = stop;
    }
    for (size_t at = 0; at < end; ++at)
      if (line[at] == '.') expectedPoints.push_back(int(at));
    for (int i = 0; i < fields.Count(); ++i) got.push_back(window.substr(size_t(fields.Start(i)), size_t(fields.End(i) - fields.Start(i))));
    for (int i = 0; i < fields.Points(); ++i) points.push_back(fields.Point(i));
    EXPECT_EQ(got, expected) << line;
    EXPECT_EQ(points, expectedPoints) << line;
  }
  const std::string endless(TLineFields::kWindow, '1');
  TLineFields fields;
  EXPECT_FALSE(fields.Scan(endless.data()));
}

// One object splits line after line, so a long line's fields (beyond those kept in the object)
// must not leak into the next, shorter line's.
TEST(ModelText, CommaFieldsOfSuccessiveLines) {
  std::string longLine, quoted = "\"a \"\"b\"\"\"";
  std::vector<std::string> longFields;
  for (int i = 0; i < 20; ++i) {
    longLine += (i == 17 ? quoted : std::to_string(i)) + (i % 2 ? ", " : " ");
    longFields.push_back(i == 17 ? "a \"b\"" : std::to_string(i));
  }
  struct TCase {
    std::string line;
    std::vector<std::string> fields;
  };
  const TCase cases[] = {
      {longLine, longFields},
      {"  x ,\"y z\",  w,", {"x", "y z", "w", ""}},
      {std::string("p q\0r s", 7), {"p", "q"}},
      {"", {}},
      {longLine, longFields},
      {"1 2", {"1", "2"}},
  };
  TCommaFields fields;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.line);
    fields.Split(c.line);
    std::vector<std::string> got;
    for (size_t i = 0; i < fields.size(); ++i) got.emplace_back(fields[i]);
    EXPECT_EQ(got, c.fields);
    EXPECT_EQ(SplitCommaText(c.line), c.fields);
  }
}

// Reads `wide` as the companion file `extension` names ("mtl": the material file of an OBJ model,
// "cfg": an MD3 model's animation.cfg) from a folder of its own.
void ReadCompanionFile(const std::string& extension, const std::string& wide) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("kv_wide_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const TScopeExit removal([&] { std::filesystem::remove_all(folder); });
  const std::string path = (folder / ("wide." + extension)).string();
  std::ofstream(path, std::ios::binary) << wide;
  if (extension == "cfg") {
    TActorAnimations animations(nullptr);
    ReadQ3AnimationConfig(animations, path, "LEGS");
    return;
  }
  SetGameFolder(folder.string());
  const TScopeExit folderBack([] { SetGameFolder("."); });
  TGLMaterialLibrary library;
  TGLFreeForm form;
  form.SetMaterialLibrary(&library);
  TStringStream model("mtllib wide.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl Wood\nf 1 2 3\n");
  form.LoadModelStream("model.obj", model);
}

// Every text model format, and the text files models name beside them, refuse UTF-16 text as
// such, with or without a byte-order mark, rather than reading its zero bytes as text (an ASE file
// with a mark is narrowed and read instead).
TEST(ModelText, EveryTextFormatRefusesUtf16Text) {
  const std::pair<const char*, const char*> firstLines[] = {
      {"obj", "v 0 0 0"},         {"objf", "v 0 0 0"},     {"ply", "ply"},
      {"tin", "0 0 0 1 0 0 0 1 0"}, {"gts", "3 3 1"},       {"ase", "*3DSMAX_ASCIIEXPORT 200"},
      {"smd", "version 1"},       {"md5mesh", "MD5Version 10"}, {"md5anim", "MD5Version 10"},
      {"wrl", "#VRML V1.0 ascii"}, {"nurbs", "surface"},   {"stl", "solid wide"},
      {"mtl", "newmtl Wood"},     {"cfg", "0 10 0 20 LEGS_WALK"},
  };
  for (const auto& [extension, line] : firstLines)
    for (const std::string order : {"little-endian", "big-endian", "marked"}) {
      if (order == "marked" && std::string(extension) == "ase") continue;
      const bool little = order != "big-endian";
      std::string wide = order == "marked" ? "\xFF\xFE" : "";
      for (char c : std::string(line) + "\r\n") wide += little ? std::string{c, '\0'} : std::string{'\0', c};
      const std::string name = std::string("wide.") + extension;
      const bool companion = name == "wide.mtl" || name == "wide.cfg";
      SCOPED_TRACE(name + " " + order);
      try {
        if (companion) {
          ReadCompanionFile(extension, wide);
        } else {
          TGLActor actor;
          TStringStream stream(wide);
          actor.LoadModelStream(name, stream);
        }
        ADD_FAILURE() << "read";
      } catch (const EReadError& e) {
        const std::string message = e.what();
        const std::string refusal =
            std::string("the file is UTF-16 text (") + (little ? "little" : "big") + "-endian); model files are 8-bit text (file \"";
        if (companion) {
          // Named by its path, the OBJ model's name after it.
          EXPECT_TRUE(message.starts_with(refusal)) << message;
          EXPECT_NE(message.find(name + "\")"), std::string::npos) << message;
        } else {
          EXPECT_EQ(message, refusal + name + "\")");
        }
      }
    }
}

}  // namespace
}  // namespace kv::model_text
