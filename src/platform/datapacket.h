// XML datapackets: the container of the game's data tables (docs/formats/tables.md describes it).
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/table_data.h"

namespace kv {

// Largest table file that is read; anything bigger is refused before it is loaded.
constexpr int64_t kMaxDataPacketBytes = int64_t(1) << 30;
// A table's rows may take at most this many times the file's size, plus kTableMemorySlack, in
// memory: a file of many columns left empty in most rows is refused rather than blown up.
constexpr size_t kTableMemoryPerFileByte = 32;
constexpr size_t kTableMemorySlack = size_t(16) << 20;

// Parses the bytes of an XML datapacket. Every fault (another container, bad XML, an unknown field
// type, a bad width, a value of the wrong form, bad base64, text wider than its field) raises
// EDatabaseError whose message begins with `fileName`.
std::shared_ptr<TTableData> ReadDataPacket(std::string bytes, const std::string& fileName);
// The UTF-8 XML datapacket of a table. Raises EDatabaseError for a value no file could carry back
// (text wider than its field, a NUL character in a string field, a field name that is no XML name).
std::string WriteDataPacket(const TTableData& table);

// Reads and parses a table file; a missing or unreadable file raises EFOpenError naming it.
std::shared_ptr<TTableData> LoadDataPacketFile(const std::string& path);
// Writes a table file atomically: readers see the old file or the new one, never a part.
void SaveDataPacketFile(const TTableData& table, const std::string& path);

}  // namespace kv
