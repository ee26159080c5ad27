// Reading XML datapackets: container checks, the declared encoding, field definitions, then rows.
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <pugixml.hpp>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

#include "platform/base64.h"
#include "platform/datapacket.h"
#include "platform/large_buffer.h"
#include "platform/date_time.h"
#include "platform/text_encoding.h"
#include "platform/text_utils.h"
#include "platform/xml_arena.h"

namespace kv {

namespace {

// Raises the error of a malformed file.
[[noreturn]] void Fail(const std::string& fileName, const std::string& what) {
  throw EDatabaseError(fileName + ": " + what);
}

// A value quoted for a message, cut short when long.
std::string Quoted(std::string_view value) {
  constexpr size_t kShown = 40;
  if (value.size() > kShown) return "'" + std::string(value.substr(0, kShown)) + "...'";
  return "'" + std::string(value) + "'";
}

bool IsAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

enum class TEncoding { Utf8, Cp1252 };

// Checks what the bytes are and returns the encoding the XML declaration names. Only UTF-8 and
// Windows-1252 (with its usual aliases) are read. A UTF-8 byte-order mark is dropped from `bytes`.
TEncoding DetectContainer(std::string_view& bytes, const std::string& fileName) {
  if (bytes.size() >= 2 && ((uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) ||
                            (uint8_t(bytes[0]) == 0xFE && uint8_t(bytes[1]) == 0xFF)))
    Fail(fileName, "UTF-16 table files are not supported; save it as UTF-8 or Windows-1252");
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  size_t start = bytes.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) Fail(fileName, "the file is empty");
  if (bytes[start] != '<')
    Fail(fileName,
         "not an XML datapacket (a binary datapacket or another format, which is not read; "
         "convert it to an XML datapacket)");
  if (bytes.compare(start, 5, "<?xml") != 0) return TEncoding::Utf8;
  size_t end = bytes.find("?>", start);
  if (end == std::string_view::npos) Fail(fileName, "the XML declaration is not closed");
  std::string_view decl(bytes.data() + start, end - start);
  size_t at = decl.find("encoding");
  if (at == std::string_view::npos) return TEncoding::Utf8;
  size_t open = decl.find_first_of("\"'", at);
  size_t close = open == std::string_view::npos ? open : decl.find(decl[open], open + 1);
  if (close == std::string_view::npos) Fail(fileName, "the XML declaration's encoding is not quoted");
  std::string_view name = decl.substr(open + 1, close - open - 1);
  for (const char* utf8 : {"UTF-8", "UTF8", "US-ASCII", "ASCII"})
    if (SameText(name, utf8)) return TEncoding::Utf8;
  for (const char* cp1252 : {"windows-1252", "cp1252", "ISO-8859-1", "latin1", "ISO_8859-1"})
    if (SameText(name, cp1252)) return TEncoding::Cp1252;
  Fail(fileName, "unsupported encoding " + Quoted(name) + " (UTF-8 or windows-1252 are read)");
}

TFieldDef ReadFieldDef(const pugi::xml_node& node, const std::string& fileName) {
  TFieldDef def;
  def.Name = node.attribute("attrname").value();
  if (!IsValidFieldName(def.Name))
    Fail(fileName, "field name " + Quoted(def.Name) + " is not a valid column name");
  std::string_view type = node.attribute("fieldtype").value();
  std::string_view subtype = node.attribute("SUBTYPE").value();
  if (type == "string") {
    def.DataType = TFieldType::ftString;
    std::string_view width = node.attribute("WIDTH").value();
    auto [end, ec] = std::from_chars(width.data(), width.data() + width.size(), def.Size);
    if (ec != std::errc() || end != width.data() + width.size() || def.Size < 1 ||
        def.Size > kMaxStringWidth)
      Fail(fileName, "field " + Quoted(def.Name) + " has the width " + Quoted(width) +
                         " (a string field needs a WIDTH from 1 to " +
                         std::to_string(kMaxStringWidth) + ")");
  } else if (type == "i4") {
    def.DataType = TFieldType::ftInteger;
  } else if (type == "r8") {
    def.DataType = TFieldType::ftFloat;
  } else if (type == "boolean") {
    def.DataType = TFieldType::ftBoolean;
  } else if (type == "dateTime") {
    def.DataType = TFieldType::ftDateTime;
  } else if (type == "bin.hex" && subtype == "Text") {
    def.DataType = TFieldType::ftMemo;
  } else if (type == "bin.hex" && subtype == "Binary") {
    def.DataType = TFieldType::ftBlob;
  } else {
    Fail(fileName, "field " + Quoted(def.Name) + " has the unknown field type " + Quoted(type) +
                       (type == "bin.hex" ? " with SUBTYPE " + Quoted(subtype) : ""));
  }
  return def;
}

// Stores one attribute's value in the row; returns a description of the fault, or nothing. `scratch`
// is room for decoding, kept from value to value.
const char* StoreValue(TTableData& table, size_t column, size_t row, std::string_view text,
                       std::string& scratch) {
  const TFieldDef& def = table.Fields()[column];
  // An empty attribute of a number, boolean or date is a null, as if it were left out.
  if (text.empty() && !IsTextType(def.DataType)) return nullptr;
  switch (def.DataType) {
    case TFieldType::ftString: {
      // pugixml hands out UTF-8 (a Windows-1252 file was converted before parsing).
      std::string converted;
      std::string_view value = text;
      if (!IsAscii(text)) value = converted = Utf8ToCp1252(text);
      if (value.size() > size_t(def.Size)) return "is wider than the field";
      table.SetText(column, row, value);
      return nullptr;
    }
    case TFieldType::ftInteger: {
      int32_t v;
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
      if (ec != std::errc() || end != text.data() + text.size()) return "is not a 32-bit integer";
      table.SetNumber(column, row, v);
      return nullptr;
    }
    case TFieldType::ftFloat: {
      double v;
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
      if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v))
        return "is not a number";
      table.SetNumber(column, row, v);
      return nullptr;
    }
    case TFieldType::ftBoolean:
      if (SameText(text, "TRUE")) {
        table.SetNumber(column, row, 1);
      } else if (SameText(text, "FALSE")) {
        table.SetNumber(column, row, 0);
      } else {
        return "is not TRUE or FALSE";
      }
      return nullptr;
    case TFieldType::ftDateTime: {
      auto v = IsoToDateTime(text);
      if (!v) return "is not a date-time of the form YYYY-MM-DDTHH:MM:SS.mmm";
      table.SetNumber(column, row, *v);
      return nullptr;
    }
    case TFieldType::ftMemo:
    case TFieldType::ftBlob: {
      if (!Base64Decode(text, scratch)) return "is not valid base64";
      table.SetText(column, row, scratch);
      return nullptr;
    }
  }
  return "has an unknown type";
}

// Refuses a character reference to NUL (&#0;, &#x00;...): the parser would cut the text there.
void RefuseNulReferences(std::string_view bytes, const std::string& fileName) {
  for (size_t at = bytes.find("&#"); at != std::string_view::npos; at = bytes.find("&#", at + 2)) {
    size_t digits = at + 2;
    const bool hex = digits < bytes.size() && (bytes[digits] == 'x' || bytes[digits] == 'X');
    digits += hex;
    size_t end = bytes.find_first_not_of('0', digits);
    if (end != std::string_view::npos && end > digits && bytes[end] == ';')
      Fail(fileName, "a character reference to NUL at byte " + std::to_string(at) +
                         " (a text cannot hold it)");
  }
}

// The one child element of `parent` named `name`; a second one is an error (its rows or fields
// would be dropped), none gives an empty node.
pugi::xml_node OnlyChild(const pugi::xml_node& parent, const char* name, const std::string& fileName) {
  pugi::xml_node first = parent.child(name);
  if (first && first.next_sibling(name))
    Fail(fileName, std::string("more than one ") + name + " element in " + parent.name());
  return first;
}

// Parses the datapacket in `data`, which the XML parser changes in place.
std::shared_ptr<TTableData> ParseDataPacket(char* data, size_t size, const std::string& fileName) {
  if (int64_t(size) > kMaxDataPacketBytes)
    Fail(fileName, "the file is larger than " + std::to_string(kMaxDataPacketBytes) + " bytes");
  std::string_view bytes(data, size);
  TEncoding encoding = DetectContainer(bytes, fileName);
  std::string converted;
  if (encoding == TEncoding::Cp1252 && !IsAscii(bytes)) {
    converted = Cp1252ToUtf8(bytes);
    bytes = converted;
  }

  RefuseNulReferences(bytes, fileName);

  TXmlArenaScope arena;  // first, so that the document is gone before its memory
  pugi::xml_document doc;
  pugi::xml_parse_result parsed =
      doc.load_buffer_inplace(const_cast<char*>(bytes.data()), bytes.size(), pugi::parse_escapes,
                              pugi::encoding_utf8);
  if (!parsed)
    Fail(fileName, std::string("bad XML at byte ") + std::to_string(parsed.offset) + ": " +
                       parsed.description());
  pugi::xml_node root = doc.document_element();
  if (std::strcmp(root.name(), "DATAPACKET") != 0)
    Fail(fileName, "the root element is " + Quoted(root.name()) + ", not DATAPACKET");
  pugi::xml_node fieldsNode = OnlyChild(OnlyChild(root, "METADATA", fileName), "FIELDS", fileName);
  if (!fieldsNode) Fail(fileName, "METADATA/FIELDS is missing");
  pugi::xml_node rowData = OnlyChild(root, "ROWDATA", fileName);
  if (!rowData) Fail(fileName, "ROWDATA is missing");

  std::vector<TFieldDef> defs;
  std::unordered_map<std::string_view, size_t> byName;
  for (pugi::xml_node node : fieldsNode.children()) {
    if (node.type() != pugi::node_element) continue;
    if (std::strcmp(node.name(), "FIELD") != 0)
      Fail(fileName, "unexpected element " + Quoted(node.name()) + " in FIELDS");
    if (defs.size() == kMaxFieldCount)
      Fail(fileName, "more than " + std::to_string(kMaxFieldCount) + " fields");
    defs.push_back(ReadFieldDef(node, fileName));
    for (const TFieldDef& other : defs)
      if (&other != &defs.back() && SameText(other.Name, defs.back().Name))
        Fail(fileName, "field " + Quoted(defs.back().Name) + " is defined twice");
  }
  if (defs.empty()) Fail(fileName, "the table has no fields");

  auto table = std::make_shared<TTableData>(std::move(defs));
  const std::vector<TFieldDef>& fields = table->Fields();
  for (size_t i = 0; i < fields.size(); ++i) byName.emplace(fields[i].Name, i);
  // Every row is made at once (columns get slots with their first value); a stray element among
  // them fails the file before it is used.
  size_t rowCount = 0;
  for (pugi::xml_node node = rowData.first_child(); node; node = node.next_sibling())
    rowCount += node.type() == pugi::node_element;
  table->AddRows(rowCount);
  const size_t memoryBudget = kTableMemoryPerFileByte * size + kTableMemorySlack;
  size_t slotBytes = 0;

  size_t row = 0;
  std::string scratch;
  for (pugi::xml_node node = rowData.first_child(); node; node = node.next_sibling()) {
    if (node.type() != pugi::node_element) continue;
    if (std::strcmp(node.name(), "ROW") != 0)
      Fail(fileName, "unexpected element " + Quoted(node.name()) + " in ROWDATA");
    if (pugi::xml_node inner = node.find_child([](const pugi::xml_node& n) { return n.type() == pugi::node_element; }))
      Fail(fileName, "row " + std::to_string(row + 1) + " holds the element " + Quoted(inner.name()) +
                         " (rows hold attributes only)");
    size_t expected = 0;  // writers give the columns in field order: try the next one first
    for (pugi::xml_attribute attr : node.attributes()) {
      std::string_view name = attr.name();
      size_t column;
      if (expected < fields.size() && fields[expected].Name == name) {
        column = expected;
      } else if (auto it = byName.find(name); it != byName.end()) {
        column = it->second;
      } else if (name == "RowState") {
        continue;  // the change-log state of a row; rows here are always plain
      } else {
        Fail(fileName, "row " + std::to_string(row + 1) + " has the unknown column " + Quoted(name));
      }
      expected = column + 1;
      if (!table->IsNull(column, row))
        Fail(fileName, "row " + std::to_string(row + 1) + " gives column " + Quoted(name) + " twice");
      std::string_view value = attr.value();
      const bool hadSlots = table->HasSlots(column);
      if (const char* fault = StoreValue(*table, column, row, value, scratch))
        Fail(fileName, "row " + std::to_string(row + 1) + ", column " + Quoted(name) + ": " +
                           Quoted(value) + " " + fault);
      if (!hadSlots && table->HasSlots(column)) {
        slotBytes += rowCount * TTableData::SlotBytes(fields[column].DataType);
        if (slotBytes > memoryBudget)
          Fail(fileName, "the rows would take more than " + std::to_string(memoryBudget >> 20) +
                             " MiB in memory (" + std::to_string(rowCount) + " rows of " +
                             std::to_string(fields.size()) + " columns, mostly empty)");
      }
    }
    ++row;
  }
  return table;
}

// ParseDataPacket with an allocation failure reported as an error naming the file.
std::shared_ptr<TTableData> ParseNamingFile(char* data, size_t size, const std::string& fileName) {
  try {
    return ParseDataPacket(data, size, fileName);
  } catch (const std::bad_alloc&) {
    Fail(fileName, "not enough memory to read the table");
  }
}

}  // namespace

std::shared_ptr<TTableData> ReadDataPacket(std::string bytes, const std::string& fileName) {
  return ParseNamingFile(bytes.data(), bytes.size(), fileName);
}

std::shared_ptr<TTableData> LoadDataPacketFile(const std::string& path) {
  // Not blocking: opening a FIFO would wait for a writer. Only regular files are read.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw EFOpenError("Cannot open file \"" + path + "\". " + std::strerror(errno));
  auto readError = [&](int error) {
    ::close(fd);
    return EReadError("Cannot read file \"" + path + "\". " + std::strerror(error));
  };
  struct stat info;
  if (::fstat(fd, &info) != 0) throw readError(errno);
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    throw EFOpenError("Cannot open file \"" + path + "\". Not a regular file");
  }
  if (info.st_size > kMaxDataPacketBytes) {
    ::close(fd);
    Fail(path, "the file is larger than " + std::to_string(kMaxDataPacketBytes) + " bytes");
  }
  size_t size = size_t(info.st_size), done = 0;
  // A big table is read into huge pages. The buffer is not zeroed: the parser sees only what was
  // read.
  TLargeBuffer buffer(size + 1);
  if (!buffer.Data()) throw readError(ENOMEM);
  while (done < size) {
    ssize_t n = ::read(fd, buffer.Data() + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw readError(errno);
    if (n == 0) break;  // the file shrank; what was read is parsed (and refused if cut short)
    done += size_t(n);
  }
  ::close(fd);
  return ParseNamingFile(buffer.Data(), done, path);
}

}  // namespace kv
