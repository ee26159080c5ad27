// XML datapackets: reading every field type, the declared encoding, writing back, and refusing every
// kind of malformed file with a message that names the file.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <random>
#include <thread>

#include "platform/base64.h"
#include "platform/datapacket.h"
#include "platform/date_time.h"

namespace kv {
namespace {

std::string Packet(const std::string& fields, const std::string& rows,
                   const std::string& decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>") {
  return decl + "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" + fields +
         "</FIELDS><PARAMS/></METADATA><ROWDATA>" + rows + "</ROWDATA></DATAPACKET>";
}

const std::string kAllFields =
    "<FIELD attrname=\"Cod\" fieldtype=\"i4\"/>"
    "<FIELD attrname=\"Nome\" fieldtype=\"string\" WIDTH=\"10\"/>"
    "<FIELD attrname=\"Peso\" fieldtype=\"r8\"/>"
    "<FIELD attrname=\"Ativo\" fieldtype=\"boolean\"/>"
    "<FIELD attrname=\"Data\" fieldtype=\"dateTime\"/>"
    "<FIELD attrname=\"Script\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>"
    "<FIELD attrname=\"Modelo\" fieldtype=\"bin.hex\" SUBTYPE=\"Binary\"/>";

// One column of each type.
std::vector<TFieldDef> AllTypes() {
  return {{"Cod", TFieldType::ftInteger},  {"Nome", TFieldType::ftString, 20},
          {"Peso", TFieldType::ftFloat},   {"Ativo", TFieldType::ftBoolean},
          {"Data", TFieldType::ftDateTime}, {"Script", TFieldType::ftMemo},
          {"Modelo", TFieldType::ftBlob}};
}

TEST(DataPacket, ReadsEveryFieldTypeAndNulls) {
  std::string rows =
      "<ROW RowState=\"4\" Cod=\"-7\" Nome=\"a&amp;b&#10;c\" Peso=\"2.5\" Ativo=\"TRUE\" "
      "Data=\"2026-01-31T13:45:00.250\" Script=\"" + Base64Encode("x := 1;\r\n") +
      "\" Modelo=\"" + Base64Encode(std::string("\0\xFF\x01", 3)) + "\"/>"
      "<ROW Nome=\"\" Cod=\"\"/>";
  auto t = ReadDataPacket(Packet(kAllFields, rows), "t.zrd");
  ASSERT_EQ(t->RowCount(), 2u);
  ASSERT_EQ(t->Fields().size(), 7u);
  EXPECT_EQ(t->Fields()[1].DataType, TFieldType::ftString);
  EXPECT_EQ(t->Fields()[1].Size, 10);
  EXPECT_EQ(t->Fields()[5].DataType, TFieldType::ftMemo);
  EXPECT_EQ(t->Fields()[6].DataType, TFieldType::ftBlob);
  EXPECT_EQ(t->Number(0, 0), -7);
  EXPECT_EQ(t->Text(1, 0), "a&b\nc");
  EXPECT_EQ(t->Number(2, 0), 2.5);
  EXPECT_EQ(t->Number(3, 0), 1);
  EXPECT_DOUBLE_EQ(t->Number(4, 0), EncodeDateTime(2026, 1, 31, 13, 45, 0, 250));
  EXPECT_EQ(t->Text(5, 0), "x := 1;\r\n");
  EXPECT_EQ(t->Text(6, 0), std::string("\0\xFF\x01", 3));
  // Second row: columns given in another order; an empty number is a null, an empty text is not.
  EXPECT_TRUE(t->IsNull(0, 1));
  EXPECT_FALSE(t->IsNull(1, 1));
  EXPECT_TRUE(t->IsNull(6, 1));
}

TEST(DataPacket, TextIsWindows1252WhateverTheFileEncoding) {
  const std::string fields = "<FIELD attrname=\"Nome\" fieldtype=\"string\" WIDTH=\"4\"/>";
  // "Ação€" is five characters of Windows-1252: too wide for 4, so use "ção€".
  auto utf8 = ReadDataPacket(Packet(fields, "<ROW Nome=\"\xC3\xA7\xC3\xA3o\xE2\x82\xAC\"/>"), "u.zrd");
  EXPECT_EQ(utf8->Text(0, 0), "\xE7\xE3o\x80");
  auto cp1252 = ReadDataPacket(
      Packet(fields, "<ROW Nome=\"\xE7\xE3o\x80\"/>",
             "<?xml version=\"1.0\" encoding=\"windows-1252\"?>"),
      "w.zrd");
  EXPECT_EQ(cp1252->Text(0, 0), "\xE7\xE3o\x80");
  // A character reference is a Unicode code point, whatever the encoding.
  auto ref = ReadDataPacket(Packet(fields, "<ROW Nome=\"&#8364;\"/>",
                                   "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"),
                            "r.zrd");
  EXPECT_EQ(ref->Text(0, 0), "\x80");
}

TEST(DataPacket, WriteThenReadGivesTheSameTableAndTheSameBytes) {
  TTableData table(AllTypes());
  table.AddRow();
  table.SetNumber(0, 0, 2147483647);
  table.SetText(1, 0, "<O'Neil \"&\">\t\x80");
  table.SetNumber(2, 0, 0.1);
  table.SetNumber(3, 0, 0);
  table.SetNumber(4, 0, EncodeDateTime(1850, 6, 1, 12));  // before the epoch day
  table.SetText(5, 0, "begin\r\n  Print('\xE9');\r\nend;");
  std::string blob(1 << 20, '\0');
  std::mt19937 random(7);
  for (char& c : blob) c = char(random());
  table.SetText(6, 0, blob);
  table.AddRow();  // all null

  std::string bytes = WriteDataPacket(table);
  auto back = ReadDataPacket(bytes, "rt.zrd");
  ASSERT_EQ(back->RowCount(), 2u);
  for (size_t c = 0; c < 7; ++c) {
    EXPECT_FALSE(back->IsNull(c, 0)) << c;
    EXPECT_TRUE(back->IsNull(c, 1)) << c;
  }
  EXPECT_EQ(back->Number(0, 0), 2147483647);
  EXPECT_EQ(back->Text(1, 0), "<O'Neil \"&\">\t\x80");
  EXPECT_EQ(back->Number(2, 0), 0.1);
  EXPECT_DOUBLE_EQ(back->Number(4, 0), table.Number(4, 0));
  EXPECT_EQ(back->Text(5, 0), table.Text(5, 0));
  EXPECT_EQ(back->Text(6, 0), blob);
  EXPECT_EQ(WriteDataPacket(*back), bytes);
}

TEST(DataPacket, WriterRefusesWhatNoFileCouldCarryBack) {
  TTableData table({{"Nome", TFieldType::ftString, 3}});
  table.AddRow();
  table.SetText(0, 0, "abcd");
  EXPECT_THROW(WriteDataPacket(table), EDatabaseError);
  table.SetText(0, 0, std::string("a\0b", 3));
  EXPECT_THROW(WriteDataPacket(table), EDatabaseError);
  TTableData badName({{"Two words", TFieldType::ftInteger}});
  EXPECT_THROW(WriteDataPacket(badName), EDatabaseError);
}

TEST(DataPacket, Base64RejectsEveryMalformedForm) {
  std::string out;
  // Whole clean groups first, then the odd group: the decoder must pick up where the clean run ends.
  for (const char* good : {"", "QQ==", "QUI=", "QUJD", "QU JD\r\n", "QUJDQUJDQQ==", "QUJDQU\nJD"}) {
    EXPECT_TRUE(Base64Decode(good, out)) << good;
    EXPECT_EQ(out.find_first_not_of("ABC"), std::string::npos) << good;
  }
  for (const char* bad : {"Q", "QQ=", "QQ=A", "Q===", "QUJD=", "QQ==QQ==", "QU*D", "=QUJ",
                          "QUJDQU*D", "QUJDQUJDQ", "QUJDQQ==QUJD"})
    EXPECT_FALSE(Base64Decode(bad, out)) << bad;
  for (size_t n = 0; n < 8; ++n) {
    std::string bytes = std::string("\x01\xFE\x7F\x80z\0q", 7).substr(0, n);
    ASSERT_TRUE(Base64Decode(Base64Encode(bytes), out));
    EXPECT_EQ(out, bytes);
  }
}

// Each malformed file is refused with EDatabaseError whose message names the file and the fault.
TEST(DataPacket, RefusesMalformedFilesNamingFileAndFault) {
  const std::string intField = "<FIELD attrname=\"Cod\" fieldtype=\"i4\"/>";
  const std::string good = Packet(intField, "<ROW Cod=\"1\"/>");
  struct Case {
    std::string bytes;
    const char* fault;
  } cases[] = {
      {"", "empty"},
      {good.substr(0, good.size() / 2), "bad XML"},
      {"\x96\x19\xE0\xBD\x01\x00\x00\x00", "not an XML datapacket"},
      {"\xFF\xFE<\0D\0", "UTF-16"},
      {Packet(intField, "", "<?xml version=\"1.0\" encoding=\"KOI8-R\"?>"), "unsupported encoding"},
      {"<?xml version=\"1.0\"?><TABLE/>", "not DATAPACKET"},
      {"<DATAPACKET><ROWDATA/></DATAPACKET>", "METADATA/FIELDS is missing"},
      {"<DATAPACKET><METADATA><FIELDS>" + intField + "</FIELDS></METADATA></DATAPACKET>",
       "ROWDATA is missing"},
      {Packet("", ""), "no fields"},
      {Packet("<FIELD attrname=\"X\" fieldtype=\"i8\"/>", ""), "unknown field type 'i8'"},
      {Packet("<FIELD attrname=\"X\" fieldtype=\"bin.hex\" SUBTYPE=\"Graphics\"/>", ""),
       "unknown field type"},
      {Packet("<FIELD attrname=\"X\" fieldtype=\"string\"/>", ""), "width"},
      {Packet("<FIELD attrname=\"X\" fieldtype=\"string\" WIDTH=\"99999999999\"/>", ""), "width"},
      {Packet("<FIELD attrname=\"X\" fieldtype=\"string\" WIDTH=\"0\"/>", ""), "width"},
      {Packet("<FIELD attrname=\"\" fieldtype=\"i4\"/>", ""), "not a valid column name"},
      {Packet(intField + intField, ""), "defined twice"},
      {Packet(intField, "<ROW Cod=\"12x\"/>"), "not a 32-bit integer"},
      {Packet(intField, "<ROW Cod=\"4294967296\"/>"), "not a 32-bit integer"},
      {Packet(intField, "<ROW Other=\"1\"/>"), "unknown column 'Other'"},
      {Packet(intField, "<ROW Cod=\"1\" Cod=\"2\"/>"), "twice"},
      {Packet(intField, "<ROW Cod=\"1\"/><COL/>"), "unexpected element"},
      {Packet("<FIELD attrname=\"S\" fieldtype=\"string\" WIDTH=\"2\"/>", "<ROW S=\"abc\"/>"),
       "wider than the field"},
      {Packet("<FIELD attrname=\"F\" fieldtype=\"r8\"/>", "<ROW F=\"1,5\"/>"), "not a number"},
      // Floats are decimal: no NaN or infinity.
      {Packet("<FIELD attrname=\"F\" fieldtype=\"r8\"/>", "<ROW F=\"nan\"/>"), "not a number"},
      {Packet("<FIELD attrname=\"F\" fieldtype=\"r8\"/>", "<ROW F=\"-inf\"/>"), "not a number"},
      {Packet("<FIELD attrname=\"F\" fieldtype=\"r8\"/>", "<ROW F=\"infinity\"/>"), "not a number"},
      // What only the first of two elements, an element inside a row or a NUL would silently drop.
      {Packet(intField, "<ROW Cod=\"1\"/></ROWDATA><ROWDATA><ROW Cod=\"2\"/>"), "more than one ROWDATA"},
      {"<DATAPACKET><METADATA><FIELDS>" + intField + "</FIELDS></METADATA><METADATA><FIELDS>" +
           intField + "</FIELDS></METADATA><ROWDATA/></DATAPACKET>",
       "more than one METADATA"},
      {"<DATAPACKET><METADATA><FIELDS>" + intField + "</FIELDS><FIELDS/></METADATA><ROWDATA/></DATAPACKET>",
       "more than one FIELDS"},
      {Packet(intField, "<ROW Cod=\"1\"><ROW Cod=\"2\"/></ROW>"), "row 1 holds the element 'ROW'"},
      {Packet("<FIELD attrname=\"S\" fieldtype=\"string\" WIDTH=\"9\"/>", "<ROW S=\"ab&#0;cd\"/>"),
       "reference to NUL"},
      {Packet("<FIELD attrname=\"S\" fieldtype=\"string\" WIDTH=\"9\"/>", "<ROW S=\"ab&#x000;\"/>"),
       "reference to NUL"},
      {Packet("<FIELD attrname=\"B\" fieldtype=\"boolean\"/>", "<ROW B=\"yes\"/>"), "TRUE or FALSE"},
      {Packet("<FIELD attrname=\"D\" fieldtype=\"dateTime\"/>", "<ROW D=\"2026-02-30\"/>"),
       "date-time"},
      {Packet("<FIELD attrname=\"M\" fieldtype=\"bin.hex\" SUBTYPE=\"Binary\"/>", "<ROW M=\"QQ=\"/>"),
       "not valid base64"},
  };
  for (const Case& c : cases) {
    try {
      ReadDataPacket(c.bytes, "/games/x/Data/Bad.zrd");
      ADD_FAILURE() << "accepted: " << c.fault;
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(e.Message().rfind("/games/x/Data/Bad.zrd: ", 0), 0u) << e.Message();
      EXPECT_NE(e.Message().find(c.fault), std::string::npos) << e.Message();
    }
  }
}

// Documents take their memory from a per-thread arena: tables parsed on several threads at once,
// some of them refused half-way, must neither mix nor lose values.
TEST(DataPacket, ParsesOnSeveralThreadsAtOnce) {
  TTableData table({{"Cod", TFieldType::ftInteger}, {"Modelo", TFieldType::ftBlob}});
  for (int r = 0; r < 2000; ++r) {
    table.AddRow();
    table.SetNumber(0, size_t(r), r);
    table.SetText(1, size_t(r), std::string(size_t(r % 300), char(r)));
  }
  const std::string good = WriteDataPacket(table);
  const std::string bad = good.substr(0, good.size() / 2);
  std::vector<std::thread> threads;
  std::atomic<int> faults = 0;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 10; ++i) {
        EXPECT_THROW(ReadDataPacket(bad, "bad.zrd"), EDatabaseError);
        auto back = ReadDataPacket(good, "good.zrd");
        for (size_t r = 0; r < table.RowCount(); ++r)
          if (back->Number(0, r) != table.Number(0, r) || back->Text(1, r) != table.Text(1, r)) ++faults;
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(faults, 0);
}

// Columns that rows leave empty cost no memory, however many rows and columns; rows that would still
// take far more memory than their file (each filling another column) are refused, naming the file.
TEST(DataPacket, MemoryStaysASmallMultipleOfTheFile) {
  std::string fields;
  for (int i = 0; i < 1024; ++i)
    fields += "<FIELD attrname=\"B" + std::to_string(i) + "\" fieldtype=\"bin.hex\" SUBTYPE=\"Binary\"/>";
  std::string emptyRows;
  for (int i = 0; i < 100000; ++i) emptyRows += "<ROW/>";
  emptyRows += "<ROW B7=\"QUJD\"/>";
  const std::string empty = Packet(fields, emptyRows);
  auto table = ReadDataPacket(empty, "empty.zrd");
  ASSERT_EQ(table->RowCount(), 100001u);
  EXPECT_TRUE(table->IsNull(7, 0));
  EXPECT_EQ(table->Text(7, 100000), "ABC");
  EXPECT_TRUE(table->IsNull(8, 100000));
  EXPECT_LT(table->MemoryUsage(), 4 * empty.size());

  // Row i fills column i % 1024: every column needs a slot in every row.
  std::string spreadRows;
  for (int i = 0; i < 60000; ++i) spreadRows += "<ROW B" + std::to_string(i % 1024) + "=\"\"/>";
  try {
    ReadDataPacket(Packet(fields, spreadRows), "spread.zrd");
    ADD_FAILURE() << "a table of mostly empty columns was blown up in memory";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message().rfind("spread.zrd: the rows would take more than", 0), 0u) << e.Message();
  }
}

TEST(DataPacket, MissingFileNamesIt) {
  try {
    LoadDataPacketFile("/nonexistent/Data/Light.zrd");
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_NE(e.Message().find("/nonexistent/Data/Light.zrd"), std::string::npos);
  }
}

// Thousands of corruptions of a valid table (fixed seed): each file is either read or refused with
// EDatabaseError naming it; nothing crashes, hangs or allocates without bound (run under the
// sanitizers).
TEST(DataPacket, SurvivesThousandsOfCorruptedFiles) {
  TTableData table(AllTypes());
  for (int r = 0; r < 6; ++r) {
    table.AddRow();
    table.SetNumber(0, size_t(r), r * 10);
    table.SetText(1, size_t(r), "Obj\xE9" + std::to_string(r));
    table.SetNumber(2, size_t(r), r / 3.0);
    table.SetNumber(3, size_t(r), r % 2);
    table.SetNumber(4, size_t(r), EncodeDateTime(2000 + r, 2, 28));
    table.SetText(5, size_t(r), "x := " + std::to_string(r) + ";\n");
    table.SetText(6, size_t(r), std::string(size_t(r * 7), char(r)));
  }
  const std::string valid = WriteDataPacket(table);
  const std::string tokens[] = {"<", ">", "\"", "=", "&", "&#0;", "&#xFFFFFFFF;", "=\"", "/>",
                                "<ROW", "</FIELDS>", "WIDTH=\"9999999\"", "fieldtype=\"x\"", "\xFF",
                                "\0", "]]>", "<!--", "<?xml", "SUBTYPE=\"Text\""};
  const std::string name = std::string(KV_BINARY_DIR) + "/Corrupt.zrd";
  std::mt19937 random(20260101);
  int refused = 0;
  const int kFiles = 4000;
  for (int i = 0; i < kFiles; ++i) {
    std::string bytes = valid;
    int edits = 1 + int(random() % 4);
    for (int e = 0; e < edits; ++e) {
      size_t at = random() % bytes.size();
      switch (random() % 5) {
        case 0: bytes.resize(at); break;                                      // truncate
        case 1: bytes[at] = char(random()); break;                            // flip a byte
        case 2: bytes.erase(at, 1 + random() % 16); break;                    // cut a piece
        case 3: bytes.insert(at, tokens[random() % std::size(tokens)]); break;  // insert a token
        case 4: bytes.insert(at, bytes.substr(random() % bytes.size(), 1 + random() % 40)); break;
      }
      if (bytes.empty()) bytes = "<";
    }
    // Every corruption is a real file, read as the game reads tables.
    // (Removed first: rewriting a file in place makes some file systems flush it, which is slow.)
    std::remove(name.c_str());
    { std::ofstream(name, std::ios::binary) << bytes; }
    try {
      auto t = LoadDataPacketFile(name);
      EXPECT_LE(t->Fields().size(), table.Fields().size() + 1);
    } catch (const EDatabaseError& e) {
      ++refused;
      EXPECT_EQ(e.Message().rfind(name + ": ", 0), 0u) << e.Message();
    }
  }
  EXPECT_GT(refused, kFiles / 2);
}

}  // namespace
}  // namespace kv
