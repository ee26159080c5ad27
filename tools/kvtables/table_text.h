// The text form of a data table (docs/kvtables.md): a header of columns (or the name of a table
// preset), then one block per row of `Column = value` lines, with `@file:` and `@base64:` values and
// `<<TAG` blocks for memos. Parsing it builds a table; dumping a table writes it so that building the
// dump gives the same table again.
#pragma once
#include <memory>
#include <string>

#include "platform/table_data.h"

namespace kv {

// Builds a table from its text form. `sourceName` names the text in errors ("name:line: ...");
// `@file:` paths are relative to `baseDir`. Raises EDatabaseError for any fault.
std::shared_ptr<TTableData> ParseTableText(const std::string& text, const std::string& sourceName,
                                           const std::string& baseDir);

// How a dump writes blobs: inline as base64, or into files of a folder.
struct TDumpOptions {
  std::string BlobDir;     // when set, blobs go to files here, written as `@file:` values
  std::string BlobPrefix;  // how the `@file:` values name BlobDir (relative to the text file)
};

// The whole table as text: its columns, then every row.
std::string FormatTableText(const TTableData& table, const TDumpOptions& options = {});
// One row as a text block ("[row]" and its non-null values).
std::string FormatRowText(const TTableData& table, size_t row, const TDumpOptions& options = {});
// The text form's name of a field type with its width: "string 30", "integer", "memo", ...
std::string FieldTypeText(const TFieldDef& def);

}  // namespace kv
