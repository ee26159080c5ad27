// Docs pages: read, built, played and compared.
#include "doc_page.h"

#include <gtest/gtest.h>

#include <stb/stb_image_write.h>

#include <cstdlib>
#include <regex>
#include <sstream>

#include "../run_command.h"

namespace kv::test {

namespace fs = std::filesystem;

namespace {

// The leading VAR=value words of an indented command line that starts with a KV_ variable.
std::map<std::string, std::string> HookVariables(const std::string& line) {
  std::map<std::string, std::string> env;
  // Exactly four blanks must come before KV_, so a command set deeper or not at all gives an empty
  // map, which ReadDocPage takes as no command.
  if (line.rfind("    KV_", 0) != 0) return env;
  const std::regex assignment(R"(^(KV_[A-Z]+)=(\S+)$)");
  std::istringstream words(line);
  for (std::string word; words >> word;) {
    std::smatch match;
    // The first word of another form ends the list: `    KV_FRAMES=60 ./game KV_DUMP=d` yields
    // KV_FRAMES alone. A digit in a name or an empty value ends it too.
    if (!std::regex_match(word, match, assignment)) break;
    env[match[1]] = match[2];
  }
  return env;
}

// The file names and ticks of a KV_SHOT value (`a.png@10,b.png@50`).
std::vector<std::pair<std::string, std::string>> ShotItems(const std::string& value) {
  std::vector<std::pair<std::string, std::string>> items;
  std::istringstream in(value);
  for (std::string item; std::getline(in, item, ',');) {
    const size_t at = item.rfind('@');
    // The tick keeps its '@', so name + tick gives the item back: `a.png@10` splits into `a.png`
    // and `@10`. Without an '@' the whole item is the name and the tick is empty.
    items.emplace_back(item.substr(0, at), at == std::string::npos ? "" : item.substr(at));
  }
  return items;
}

std::string WithoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

// Runs of blanks and tabs made one blank, none at the ends.
std::string Words(const std::string& line) {
  std::istringstream in(line);
  std::string out;
  for (std::string word; in >> word;) out += (out.empty() ? "" : " ") + word;
  return out;
}

}  // namespace

TDocPage ReadDocPage(const fs::path& file) {
  TDocPage page;
  page.File = file;
  page.Text = ReadBytes(file);
  EXPECT_FALSE(page.Text.empty()) << file;
  std::istringstream in(page.Text);
  // A blank must stand between the fence's language and the mark, and nothing may follow the path.
  // Blocks with other opening lines are not tracked: their lines are read like the page's text, so
  // an indented hook command in one still counts.
  const std::regex opening(R"(^```\S*\s+(file|append|output)=(\S+)\s*$)");
  std::string line, kind, name, body;
  bool inBlock = false;
  for (std::smatch match; std::getline(in, line);) {
    // Only a bare fence closes a block; any other line, even one that opens with a fence and a
    // language, goes into the body.
    if (inBlock && line == "```") {
      inBlock = false;
      if (kind == "file") page.Files.emplace_back(name, body);
      if (kind == "append") page.Appends.emplace_back(name, body);
      if (kind == "output") {
        EXPECT_FALSE(page.Commands.empty()) << file << ": the output block of " << name << " follows no command";
        // The block belongs to the last command read so far. EXPECT_FALSE does not stop the
        // function, so the test for emptiness keeps back() off an empty vector.
        if (!page.Commands.empty()) page.Commands.back().Outputs[name] = body;
      }
    } else if (inBlock) {
      body += line + "\n";
    } else if (std::regex_match(line, match, opening)) {
      kind = match[1];
      name = match[2];
      body.clear();
      inBlock = true;
    } else if (auto env = HookVariables(line); env.contains("KV_FRAMES")) {
      // A hook line without KV_FRAMES adds no command, so an output block after it still goes to
      // the command before.
      page.Commands.push_back({std::move(env), {}});
    }
  }
  EXPECT_FALSE(inBlock) << file << ": the block of " << name << " is not closed";
  return page;
}

int BuildPageGame(const fs::path& root, const std::vector<const TDocPage*>& pages, const std::string& folder,
                  std::string& output) {
  for (const TDocPage* page : pages) {
    for (const auto& [name, body] : page->Files) {
      EXPECT_EQ(name.find(".."), std::string::npos) << name;
      fs::create_directories((root / name).parent_path());
      WriteBytes(root / name, body);
    }
    // A page's appends come after all its files, wherever they stand on the page, so it may add to
    // a file of its own as well as to an earlier page's.
    for (const auto& [name, body] : page->Appends) {
      EXPECT_TRUE(fs::exists(root / name)) << page->File << " adds to " << name << ", which no page wrote";
      // The added newline parts the texts even when the file does not end in one; when it does, a
      // blank line stands between them.
      WriteBytes(root / name, ReadBytes(root / name) + "\n" + body);
    }
  }
  const fs::path bin = KV_BINARY_DIR;
  return RunCommand("cd '" + (root / folder).string() + "' && PATH='" + (bin / "tools" / "kvtables").string() +
                        ":" + (bin / "tools" / "kvdemogen").string() + "':\"$PATH\" sh build.sh 2>&1",
                    output);
}

TPagePlay PlayPageCommand(const fs::path& game, const TPageCommand& command) {
  const fs::path logs = FreshFolder("logs");
  std::map<std::string, std::string> env = command.Env;
  // Only this copy of the variables gets full paths; command.Env keeps the page's short names,
  // which ExpectPageOutputs compares with the names of the output blocks.
  for (const char* variable : {"KV_DUMP", "KV_PRINTLOG"})
    if (env.contains(variable)) env[variable] = (logs / env[variable]).string();
  std::vector<std::pair<std::string, std::string>> shots;
  if (env.contains("KV_SHOT")) {
    shots = ShotItems(env["KV_SHOT"]);
    std::string value;
    for (const auto& [name, tick] : shots) value += (value.empty() ? "" : ",") + (logs / name).string() + tick;
    env["KV_SHOT"] = value;
  }
  TPagePlay play;
  play.Run = RunProgram(KorvantaProgram(), {"korvanta", game.string()}, env);
  if (env.contains("KV_PRINTLOG")) play.PrintLog = ReadBytes(env["KV_PRINTLOG"]);
  if (env.contains("KV_DUMP")) play.Run.Dump = ReadBytes(env["KV_DUMP"]);
  // The pictures are read once the program has ended. Shots is keyed by name alone, so a name
  // given at two ticks has one entry.
  for (const auto& [name, tick] : shots) play.Shots[name] = ReadShot(logs / name);
  return play;
}

void ExpectPageOutputs(const TDocPage& page, const TPageCommand& command, const TPagePlay& play) {
  for (const auto& [name, block] : command.Outputs) {
    if (command.Env.contains("KV_PRINTLOG") && command.Env.at("KV_PRINTLOG") == name) {
      EXPECT_EQ(WithoutCarriageReturns(play.PrintLog), block) << page.File;
    } else if (command.Env.contains("KV_DUMP") && command.Env.at("KV_DUMP") == name) {
      std::vector<std::string> dump;
      for (const std::string& line : DumpLines(play.Run.Dump, "")) dump.push_back(Words(line));
      std::istringstream in(block);
      // Neither order nor count is compared: two equal lines of the block may both be met by one
      // line of the dump.
      for (std::string line; std::getline(in, line);)
        EXPECT_NE(std::find(dump.begin(), dump.end(), Words(line)), dump.end())
            << page.File << ": the dump has no line\n" << line << "\n" << play.Run.Dump;
    } else {
      ADD_FAILURE() << page.File << ": the command before the output block of " << name << " writes no such file";
    }
  }
}

fs::path DocImagesFolder() {
  const char* write = std::getenv("KV_WRITE_DOC_IMAGES");
  if (write && std::string_view(write) == "1") return fs::path(KV_SOURCE_DIR) / "docs" / "images";
  const fs::path folder = fs::path(KV_BINARY_DIR) / "doc-images";
  fs::create_directories(folder);
  return folder;
}

void WritePageShots(const TDocPage& page, const TPagePlay& play, int width) {
  for (const auto& [name, shot] : play.Shots) {
    // The closing bracket in the search ties the name to the end of a Markdown image link, so a
    // longer file name that starts alike does not count.
    EXPECT_NE(page.Text.find("images/" + name + ")"), std::string::npos) << page.File << " does not show " << name;
    // The width divides below, so a zero must end the function here; the shots after it are then
    // not written either.
    ASSERT_GT(shot.Width, 0) << name << " was not written\n" << play.Run.Stderr;
    // Each pixel of the small picture is the mean of the shot's pixels it covers.
    const int height = std::max(1, shot.Height * width / shot.Width);
    std::vector<uint8_t> small(size_t(width) * size_t(height) * 3);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // Neighbouring boxes meet without gap or overlap: 792 pixels made 320 give columns 0-1,
        // 2-3, 4-6 and so on. When the shot is narrower than the picture, max keeps each box one
        // pixel wide, so pixels repeat and the mean never divides by zero.
        const int x0 = x * shot.Width / width, x1 = std::max(x0 + 1, (x + 1) * shot.Width / width);
        const int y0 = y * shot.Height / height, y1 = std::max(y0 + 1, (y + 1) * shot.Height / height);
        for (int c = 0; c < 3; ++c) {
          int sum = 0;
          for (int sy = y0; sy < y1; ++sy)
            for (int sx = x0; sx < x1; ++sx) sum += shot.At(sx, sy)[c];
          small[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(c)] = uint8_t(sum / ((x1 - x0) * (y1 - y0)));
        }
      }
    const fs::path file = DocImagesFolder() / name;
    // The last argument is the length of a row in bytes; rows are packed without padding, as the
    // index into `small` lays them out. A result of 0 means the write failed.
    EXPECT_NE(stbi_write_png(file.c_str(), width, height, 3, small.data(), width * 3), 0) << file;
  }
}

}  // namespace kv::test
