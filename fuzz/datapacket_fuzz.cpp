// Feeds arbitrary bytes to the XML datapacket (data table) reader; a refusal must be EDatabaseError
// naming the file, and whatever is accepted must write back and read again to the same table, so that
// a value lost or changed on the way is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "platform/datapacket.h"

namespace {

// Aborts at the first cell (or definition) in which the two tables differ.
void ExpectSameTable(const kv::TTableData& a, const kv::TTableData& b) {
  auto differ = [](const char* what, size_t column, size_t row) {
    std::fprintf(stderr, "read-back differs: %s, column %zu, row %zu\n", what, column, row);
    std::abort();
  };
  if (a.Fields().size() != b.Fields().size()) differ("field count", 0, 0);
  if (a.RowCount() != b.RowCount()) differ("row count", 0, 0);
  for (size_t c = 0; c < a.Fields().size(); ++c) {
    const kv::TFieldDef &fa = a.Fields()[c], &fb = b.Fields()[c];
    if (fa.Name != fb.Name || fa.DataType != fb.DataType || fa.Size != fb.Size) differ("definition", c, 0);
    for (size_t r = 0; r < a.RowCount(); ++r) {
      if (a.IsNull(c, r) != b.IsNull(c, r)) differ("null", c, r);
      if (kv::IsTextType(fa.DataType) ? a.Text(c, r) != b.Text(c, r) : a.Number(c, r) != b.Number(c, r))
        differ("value", c, r);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string name = "fuzz.zrd";
  std::shared_ptr<kv::TTableData> table;
  try {
    table = kv::ReadDataPacket(std::string(reinterpret_cast<const char*>(data), size), name);
  } catch (const kv::EDatabaseError& e) {
    kv::ExpectErrorNaming(e, name, kv::TNamedAt::Start);
    return 0;
  }
  std::string written;
  try {
    written = kv::WriteDataPacket(*table);
  } catch (const kv::EDatabaseError&) {
    return 0;  // the writer refuses values no file can carry back (a NUL in a string, say)
  }
  ExpectSameTable(*table, *kv::ReadDataPacket(written, name));
  return 0;
}
