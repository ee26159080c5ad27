// Writing XML datapackets: UTF-8, one FIELD per column, one ROW per row with its non-null values.
#include <charconv>
#include <cmath>

#include "platform/atomic_file.h"
#include "platform/base64.h"
#include "platform/datapacket.h"
#include "platform/date_time.h"
#include "platform/text_encoding.h"

namespace kv {

namespace {

// Takes zero-based indexes, while the message counts rows from one, so row 0 is reported as row 1.
// It throws in every case, so callers need no return after it.
[[noreturn]] void Refuse(const TTableData& table, size_t column, size_t row, const std::string& what) {
  throw EDatabaseError("Cannot write the table: row " + std::to_string(row + 1) + ", field '" +
                       table.Fields()[column].Name + "' " + what);
}

// Appends Windows-1252 text as UTF-8 with the escapes an attribute value needs. Line breaks and
// tabs become character references so that they survive attribute-value normalisation.
void AppendEscaped(std::string& out, std::string_view text) {
  // The loop variable is unsigned so that bytes from 0x80 up reach the last branch; as negative
  // values they would pass the test for control characters below 0x20.
  for (unsigned char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // A tab (9) becomes &#9; and a line feed (10) becomes &#10;. AppendValue has already
        // refused NUL.
        if (c < 0x20) {
          out += "&#";
          out += std::to_string(c);
          out += ';';
        } else if (c < 0x80) {
          out += char(c);
        } else {
          // Windows-1252 uses one byte per character, so each byte can be converted on its own:
          // 0xE9 becomes the two bytes C3 A9.
          out += Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(&c), 1));
        }
    }
  }
}

// Without a precision, to_chars gives the shortest text that reads back as the same double,
// whatever the locale: 0.1 stays 0.1. With `integer` set, the fraction is dropped and the value
// must fit in 32 bits.
void AppendNumber(std::string& out, double value, bool integer) {
  char text[32];
  auto result = integer ? std::to_chars(text, text + sizeof text, int32_t(value))
                        : std::to_chars(text, text + sizeof text, value);
  // to_chars writes no terminating NUL, so the end comes from result.ptr.
  out.append(text, result.ptr);
}

// Each case leaves its last attribute value open and the final append closes it: a string of size
// 20 ends as fieldtype="string" WIDTH="20"/>. The name goes in unescaped, so WriteDataPacket
// checks it first.
void AppendFieldDef(std::string& out, const TFieldDef& def) {
  out += "      <FIELD attrname=\"" + def.Name + "\" fieldtype=\"";
  switch (def.DataType) {
    case TFieldType::ftString: out += "string\" WIDTH=\"" + std::to_string(def.Size); break;
    case TFieldType::ftInteger: out += "i4"; break;
    case TFieldType::ftFloat: out += "r8"; break;
    case TFieldType::ftBoolean: out += "boolean"; break;
    case TFieldType::ftDateTime: out += "dateTime"; break;
    case TFieldType::ftMemo: out += "bin.hex\" SUBTYPE=\"Text"; break;
    case TFieldType::ftBlob: out += "bin.hex\" SUBTYPE=\"Binary"; break;
  }
  out += "\"/>\n";
}

// The caller skips nulls and writes the quotes around the value.
void AppendValue(std::string& out, const TTableData& table, size_t column, size_t row) {
  const TFieldDef& def = table.Fields()[column];
  switch (def.DataType) {
    case TFieldType::ftString: {
      std::string_view text = table.Text(column, row);
      // Width is counted in Windows-1252 bytes before escaping, so '&' counts as one although it
      // is written as five. A text of exactly Size characters passes.
      if (text.size() > size_t(def.Size))
        Refuse(table, column, row, "is wider than " + std::to_string(def.Size) + " characters");
      if (text.find('\0') != std::string::npos)
        Refuse(table, column, row, "holds a NUL character, which XML cannot carry");
      AppendEscaped(out, text);
      break;
    }
    case TFieldType::ftInteger: AppendNumber(out, table.Number(column, row), true); break;
    case TFieldType::ftFloat: AppendNumber(out, table.Number(column, row), false); break;
    case TFieldType::ftBoolean: out += table.Number(column, row) != 0 ? "TRUE" : "FALSE"; break;
    case TFieldType::ftDateTime: out += DateTimeToIso(table.Number(column, row)); break;
    // Base64 can carry every byte, NUL included, and its alphabet needs no escaping, so the string
    // checks do not apply here.
    case TFieldType::ftMemo:
    case TFieldType::ftBlob: out += Base64Encode(table.Text(column, row)); break;
  }
}

}  // namespace

std::string WriteDataPacket(const TTableData& table) {
  const std::vector<TFieldDef>& fields = table.Fields();
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<DATAPACKET Version=\"2.0\">\n  <METADATA>\n    <FIELDS>\n";
  for (const TFieldDef& def : fields) {
    if (!IsValidFieldName(def.Name))
      throw EDatabaseError("Cannot write the table: '" + def.Name + "' is not a valid field name");
    AppendFieldDef(out, def);
  }
  out += "    </FIELDS>\n    <PARAMS/>\n  </METADATA>\n  <ROWDATA>\n";
  for (size_t row = 0; row < table.RowCount(); ++row) {
    out += "    <ROW";
    for (size_t column = 0; column < fields.size(); ++column) {
      // A null is shown by the missing attribute, which keeps it distinct from a non-null empty
      // string, written as "".
      if (table.IsNull(column, row)) continue;
      out += ' ';
      out += fields[column].Name;
      out += "=\"";
      AppendValue(out, table, column, row);
      out += '"';
    }
    out += "/>\n";
  }
  out += "  </ROWDATA>\n</DATAPACKET>\n";
  return out;
}

void SaveDataPacketFile(const TTableData& table, const std::string& path) {
  // The whole text is built before the write starts, so a refused value throws while the file at
  // `path` is still untouched.
  WriteFileAtomically(path, WriteDataPacket(table));
}

}  // namespace kv
