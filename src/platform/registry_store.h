// The registry as Windows programs see it: keys under predefined roots, each holding named values
// of a type code and raw bytes. Stored as one text file per root ("hive") in
// $XDG_CONFIG_HOME/korvanta/registry/ ($HOME/.config when XDG_CONFIG_HOME is unset or relative),
// e.g. HKEY_CURRENT_USER.reg. Every call reads the hive afresh and every change replaces the file
// atomically, so a crash never leaves half a hive. Key and value names compare ignoring case.
//
// Hive file, one line each:
//   [Software\Maker\Game]          a key (every key is listed, its parents before it)
//   "Level"=hex(4):2a,00,00,00     a value: type code in decimal, data bytes in hexadecimal
//   @=hex(1):41,42                 the key's default (unnamed) value
// Names are Windows-1252; the bytes % \ " [ ] = and control characters are written as %XX.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exceptions.h"

namespace kv {

// A hive file that cannot be read back: the message names the file, the line and what is wrong.
// Nothing is written to such a hive, so its contents stay for a person to mend.
KV_EXCEPTION(ERegistryHiveError, Exception);

// Predefined root keys, as Windows numbers them.
inline constexpr uint32_t HKEY_CLASSES_ROOT = 0x80000000u, HKEY_CURRENT_USER = 0x80000001u,
                          HKEY_LOCAL_MACHINE = 0x80000002u, HKEY_USERS = 0x80000003u,
                          HKEY_CURRENT_CONFIG = 0x80000005u;
// Value types.
inline constexpr uint32_t REG_NONE = 0, REG_SZ = 1, REG_EXPAND_SZ = 2, REG_BINARY = 3, REG_DWORD = 4;

struct TRegistryValue {
  uint32_t Type = REG_NONE;
  std::string Data;  // the raw bytes
};

namespace registry {

// The folder of the hive files.
std::string HiveFolder();
// The hive file of a root key; nothing for a handle that is not a predefined root.
std::optional<std::string> HiveFile(uint32_t root);

// Each call below answers false or nothing for an unknown root. Sub-key paths are separated by
// backslashes; empty parts are skipped, so "" is the root itself, which always exists.
// Reading a hive that cannot be parsed raises ERegistryHiveError; a failed write raises the
// atomic writer's error.

// Creates the key and its missing parents; true when it exists afterwards.
bool CreateKey(uint32_t root, std::string_view subKey);
// Deletes a key that has no sub-keys (as Windows does), with its values; false for the root, a
// missing key or one with sub-keys.
bool DeleteKey(uint32_t root, std::string_view subKey);
bool KeyExists(uint32_t root, std::string_view subKey);
// The value `name` of the key ("" is the default value); nothing when key or value is missing.
std::optional<TRegistryValue> ReadValue(uint32_t root, std::string_view subKey, std::string_view name);
// Sets a value of an existing key; false when the key does not exist.
bool WriteValue(uint32_t root, std::string_view subKey, std::string_view name, const TRegistryValue& value);
// Removes a value; false when key or value is missing.
bool DeleteValue(uint32_t root, std::string_view subKey, std::string_view name);

}  // namespace registry
}  // namespace kv
