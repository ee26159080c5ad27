// kvtables: build a data table from its text form, dump it back, find rows, validate tables and game
// folders (docs/kvtables.md).
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "mesh/formats/built_in_formats.h"
#include "platform/client_dataset.h"
#include "platform/datapacket.h"
#include "platform/filter_expression.h"
#include "platform/text_encoding.h"
#include "name_suggestion.h"
#include "table_check.h"
#include "table_text.h"

namespace fs = std::filesystem;
using namespace kv;

namespace {

// Runs one command on data tables: main takes the first argument as the command, and the function
// for it returns the exit status. That is 0 for success, 1 for a fault, a failed search or a
// validation error, and 2 for wrong usage or an unknown preset. Faults thrown while reading or
// writing are caught in main alone. Find turns its value into code page 1252 before comparing, and
// Validate turns its findings into UTF-8 before printing.
constexpr const char* kUsage =
    "usage: kvtables build TEXT OUTPUT          build a table file from its text form\n"
    "       kvtables dump TABLE [-o TEXT] [--blobs DIR]\n"
    "                                           write the table's text form (to stdout by default;\n"
    "                                           blobs inline as base64, or as files in DIR)\n"
    "       kvtables find TABLE COLUMN VALUE    print the rows whose COLUMN equals VALUE\n"
    "       kvtables validate [--preset NAME] PATH...\n"
    "                                           check table files, or whole game folders\n"
    "       kvtables presets [NAME]             list the table presets, or one preset's columns\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

std::string ReadFile(const std::string& path) {
  std::error_code ec;
  // Refuses folders, devices and pipes, as opening a folder for reading can succeed and only the
  // read then fail. A path that does not exist passes this test and is left to TFileStream to
  // report.
  if (fs::exists(path, ec) && !fs::is_regular_file(path, ec))
    throw EFOpenError("Cannot open file \"" + path + "\". Not a regular file");
  TFileStream file(path, fmOpenRead);
  return file.ReadAll();
}

int Build(const std::string& textPath, const std::string& output) {
  // The parser gets the text's folder as its base: "data/t.txt" gives "data", while a bare "t.txt"
  // gives an empty path, replaced by ".".
  std::string base = fs::path(textPath).parent_path().string();
  auto table = ParseTableText(ReadFile(textPath), textPath, base.empty() ? "." : base);
  // Reached only when the whole text has been parsed, so a fault in it leaves an existing output
  // file as it was.
  SaveDataPacketFile(*table, output);
  return 0;
}

int Dump(const std::vector<std::string>& args) {
  std::string table, output;
  TDumpOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    // An option without a value after it falls through to the usage, as does a second table name.
    if (args[i] == "-o" && i + 1 < args.size()) {
      output = args[++i];
    } else if (args[i] == "--blobs" && i + 1 < args.size()) {
      options.BlobDir = args[++i];
    } else if (table.empty() && !args[i].starts_with("-")) {
      table = args[i];
    } else {
      return Usage();
    }
  }
  if (table.empty()) return Usage();
  auto data = LoadDataPacketFile(table);  // before anything is made on disk
  if (!options.BlobDir.empty()) {
    fs::create_directories(options.BlobDir);
    // Blob paths are written relative to the text's folder, so that both can be moved together:
    // "-o out/t.txt --blobs out/b" gives the prefix "b". For stdout the current folder is the
    // base.
    fs::path textDir = output.empty() ? fs::current_path() : fs::absolute(output).parent_path();
    options.BlobPrefix = fs::relative(fs::absolute(options.BlobDir), textDir).generic_string();
  }
  std::string text = FormatTableText(*data, options);
  if (output.empty()) {
    std::fwrite(text.data(), 1, text.size(), stdout);
  } else {
    TFileStream(output, fmCreate).WriteBuffer(text.data(), int64_t(text.size()));
  }
  return 0;
}

// Goes through the dataset's own protocol: open, filter, walk the rows, close.
int Find(const std::string& path, const std::string& column, const std::string& value) {
  TClientDataSet dataSet;
  dataSet.SetContentPaths(nullptr);
  dataSet.SetFileName(path);
  dataSet.Open();
  // Tested before FieldByName, so that an unknown column gets a message with the nearest names.
  if (dataSet.Data().FieldIndex(column) < 0) {
    std::fprintf(stderr, "kvtables: %s has no column named '%s'%s\n", path.c_str(), column.c_str(),
                 DidYouMean(column, ColumnNames(dataSet.Data())).c_str());
    return 1;
  }
  TField& field = dataSet.FieldByName(column);
  // The command line is taken as UTF-8, where an accented letter such as é has two bytes; in code
  // page 1252 it has one.
  std::string text = Utf8ToCp1252(value);
  // A text value becomes a quoted literal with its inner quotes doubled: it's turns into 'it''s'.
  // Other values enter the filter as typed.
  dataSet.SetFilter(field.FieldName() + " = " + (IsTextType(field.DataType()) ? QuotedStr(text) : text));
  dataSet.SetFiltered(true);
  for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
    // While Eof is false there is a current row, so the index can be dereferenced.
    std::string row = FormatRowText(dataSet.Data(), *dataSet.CurrentRowIndex());
    std::fwrite(row.data(), 1, row.size(), stdout);
  }
  // The filter is still on, so this means that no row matched, not that the table has no rows.
  if (dataSet.IsEmpty()) {
    std::fprintf(stderr, "kvtables: no row of %s has %s = %s\n", path.c_str(), column.c_str(), value.c_str());
    return 1;
  }
  return 0;
}

int Validate(const std::vector<std::string>& args) {
  const TTablePreset* preset = nullptr;
  std::vector<std::string> paths;
  for (size_t i = 0; i < args.size(); ++i) {
    // Paths are checked only after this loop, so the preset applies wherever the option stands;
    // given twice, the last one counts.
    if (args[i] == "--preset" && i + 1 < args.size()) {
      preset = FindTablePreset(args[++i]);
      if (!preset) {
        std::fprintf(stderr, "kvtables: no table preset named '%s'\n", args[i].c_str());
        return 2;
      }
    } else {
      paths.push_back(args[i]);
    }
  }
  if (paths.empty()) return Usage();
  RegisterBuiltInModelFormats();  // models are read as the game reads them
  TTableChecker checker;
  for (const std::string& path : paths) {
    // The preset is for single files; a folder is checked without it.
    if (fs::is_directory(path))
      checker.CheckGameFolder(path);
    else
      checker.CheckFile(path, preset);
  }
  for (const TFinding& f : ErrorsFirst(checker.Findings()))
    std::printf("%s: %s: %s\n", f.IsError ? "error" : "warning", f.File.c_str(), Cp1252ToUtf8(f.Text).c_str());
  int errors = checker.ErrorCount();
  std::printf("%d error(s), %d warning(s)\n", errors, int(checker.Findings().size()) - errors);
  // Warnings alone leave the status at 0.
  return errors ? 1 : 0;
}

int Presets(const std::vector<std::string>& args) {
  if (args.empty()) {
    for (const TTablePreset& p : TablePresets())
      std::printf("%-26s %s\n", p.Component, *p.FileName ? p.FileName : "(project or map file)");
    return 0;
  }
  const TTablePreset* preset = FindTablePreset(args[0]);
  if (!preset) {
    std::fprintf(stderr, "kvtables: no table preset named '%s'\n", args[0].c_str());
    return 2;
  }
  for (const TColumnPreset& c : preset->Columns)
    std::printf("column %s %s\n", c.Name, FieldTypeText({c.Name, c.Type, c.Size}).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage();
  std::string command = args[0];
  args.erase(args.begin());
  try {
    // With the wrong number of arguments, build and find match no line here and end in the usage
    // below; dump and validate test their own.
    if (command == "build" && args.size() == 2) return Build(args[0], args[1]);
    if (command == "dump") return Dump(args);
    if (command == "find" && args.size() == 3) return Find(args[0], args[1], args[2]);
    if (command == "validate") return Validate(args);
    if (command == "presets") return Presets(args);
  } catch (const Exception& e) {
    std::fprintf(stderr, "kvtables: %s\n", e.Message().c_str());
    return 1;
  } catch (const std::exception& e) {
    // Also takes what the file system library throws, for example when the blob folder cannot be
    // made.
    std::fprintf(stderr, "kvtables: %s\n", e.what());
    return 1;
  }
  return Usage();
}
