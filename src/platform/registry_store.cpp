// The registry store: hives read whole, changed in memory and written back atomically.
#include "platform/registry_store.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "platform/atomic_file.h"
#include "platform/text_utils.h"

namespace kv::registry {

namespace {

struct TNamedValue {
  std::string Name;
  TRegistryValue Value;
};

// Path holds no empty parts: keys are made only from paths that went through NormalPath, and
// comparisons with a looked-up path rely on it.
struct TKey {
  std::string Path;  // parts joined by backslashes, as first written
  std::vector<TNamedValue> Values;
};

// A hive in file order; parents come before their sub-keys.
struct THive {
  std::string File;
  std::vector<TKey> Keys;
};

// The sub-key path without empty parts: "\Software\\X\" is "Software\X".
std::string NormalPath(std::string_view subKey) {
  std::string path;
  size_t start = 0;
  while (start <= subKey.size()) {
    size_t end = subKey.find('\\', start);
    if (end == std::string_view::npos) end = subKey.size();
    // Leading, doubled and trailing backslashes give end == start, so they add neither a part nor
    // a separator.
    if (end > start) {
      if (!path.empty()) path += '\\';
      path += subKey.substr(start, end - start);
    }
    start = end + 1;
  }
  return path;
}

// These bytes would be mistaken for the file's own marks or line ends. % is among them because it
// opens an escape: the name "50%" is written "50%25" and reads back unchanged.
bool NeedsEscape(unsigned char c) {
  return c < 0x20 || c == 0x7F || c == '%' || c == '"' || c == '[' || c == ']' || c == '=';
}

// Escapes a name; `keepBackslash` for key paths, whose backslashes separate parts.
std::string Escape(std::string_view name, bool keepBackslash) {
  std::string out;
  for (unsigned char c : name) {
    // In a value name "a\b" becomes "a%5Cb"; in a key path the backslash stays.
    if (NeedsEscape(c) || (c == '\\' && !keepBackslash))
      out += Format("%%%02X", c);
    else
      out += static_cast<char>(c);
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reverses Escape; nothing for a % without two hex digits after it. Digits of either case are
// taken.
std::optional<std::string> Unescape(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

// "hex(T):aa,bb" into a value.
std::optional<TRegistryValue> ParseData(std::string_view text) {
  if (!text.starts_with("hex(")) return std::nullopt;
  size_t close = text.find("):");
  if (close == std::string_view::npos) return std::nullopt;
  TRegistryValue value;
  std::string type(text.substr(4, close - 4));
  char* end = nullptr;
  unsigned long code = std::strtoul(type.c_str(), &end, 10);
  // strtoul stops quietly at the first character it cannot use, so the end pointer is what reveals
  // trailing text after the number.
  if (type.empty() || *end != '\0' || code > 0xFFFFFFFFul) return std::nullopt;
  value.Type = static_cast<uint32_t>(code);
  std::string_view bytes = text.substr(close + 2);
  // Each byte takes three characters, two digits and a comma, and the last comma may be absent. In
  // "2a,00" i = 0 finds the comma at 2, i = 3 ends exactly at the size, 5, and i = 6 stops the
  // loop. Empty text gives empty data.
  for (size_t i = 0; i < bytes.size(); i += 3) {
    if (i + 2 > bytes.size() || (i + 2 < bytes.size() && bytes[i + 2] != ',')) return std::nullopt;
    int hi = HexDigit(bytes[i]), lo = HexDigit(bytes[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    value.Data += static_cast<char>(hi * 16 + lo);
  }
  return value;
}

std::string DataText(const TRegistryValue& value) {
  std::string out = Format("hex(%u):", value.Type);
  for (size_t i = 0; i < value.Data.size(); ++i)
    out += Format(i ? ",%02x" : "%02x", static_cast<unsigned char>(value.Data[i]));
  return out;
}

// One value line: `"name"=data` or `@=data`.
void ParseValueLine(std::string_view line, TKey& key, const std::function<void(const char*)>& fail) {
  // fail must not return: name and value are dereferenced below without another check. In both
  // forms eq ends at the equals sign, so the data starts one past it.
  size_t eq;
  std::optional<std::string> name;
  if (line.starts_with("@=")) {
    name = "";
    eq = 1;
  } else {
    // The first quote after the opening one closes the name, since Escape writes a quote inside a
    // name as %22.
    size_t close = line.find('"', 1);
    if (close == std::string_view::npos || close + 1 >= line.size() || line[close + 1] != '=')
      fail("a value line is not \"name\"=data");
    name = Unescape(line.substr(1, close - 1));
    if (!name) fail("a bad %-escape in a value name");
    eq = close + 1;
  }
  std::optional<TRegistryValue> value = ParseData(line.substr(eq + 1));
  if (!value) fail("value data is not hex(type):bytes");
  key.Values.push_back({*name, *value});
}

// The root must be a known one, because HiveFile's answer is dereferenced unchecked; Look tests
// that first. Comment lines are skipped and not kept, so the next save drops them.
THive LoadHive(uint32_t root) {
  THive hive;
  hive.File = *HiveFile(root);
  std::ifstream in(hive.File, std::ios::binary);
  if (!in) return hive;  // no file yet: an empty hive
  std::string line;
  int number = 0;
  const auto fail = [&](const char* what) {
    throw ERegistryHiveError(Format("Registry file %s, line %d: %s", hive.File.c_str(), number, what));
  };
  while (std::getline(in, line)) {
    // Counted before blank and comment lines are skipped, so that messages give the line number an
    // editor shows.
    ++number;
    // getline removes only the \n; with Windows line ends the \r left here would break the test
    // for a closing bracket.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      if (line.back() != ']') fail("a key line does not end with ]");
      std::optional<std::string> path = Unescape(std::string_view(line).substr(1, line.size() - 2));
      if (!path) fail("a bad %-escape in a key name");
      hive.Keys.push_back({NormalPath(*path), {}});
    } else if (line[0] == '"' || line[0] == '@') {
      if (hive.Keys.empty()) fail("a value before the first key");
      ParseValueLine(line, hive.Keys.back(), fail);
    } else {
      fail("a line that is neither a key nor a value");
    }
  }
  return hive;
}

void SaveHive(const THive& hive) {
  std::string text;
  for (const TKey& key : hive.Keys) {
    if (key.Path.empty() && key.Values.empty()) continue;  // the root needs no line of its own
    text += "[" + Escape(key.Path, true) + "]\n";
    for (const TNamedValue& v : key.Values)
      text += (v.Name.empty() ? std::string("@") : "\"" + Escape(v.Name, false) + "\"") + "=" + DataText(v.Value) + "\n";
  }
  std::error_code ec;
  // The error code keeps this call from throwing; a folder that cannot be made shows up in the
  // write below.
  std::filesystem::create_directories(std::filesystem::path(hive.File).parent_path(), ec);
  WriteFileAtomically(hive.File, text);
}

// The first match, or nullptr. The pointer leads into hive.Keys, so adding or removing keys
// invalidates it.
TKey* FindKey(THive& hive, const std::string& path) {
  for (TKey& key : hive.Keys)
    if (SameText(key.Path, path)) return &key;
  return nullptr;
}

TNamedValue* FindValue(TKey& key, std::string_view name) {
  for (TNamedValue& v : key.Values)
    if (SameText(v.Name, name)) return &v;
  return nullptr;
}

// The hive and the key of a path; Key() is nullptr when the key does not exist. The root (an
// empty path) always exists: it gets a line in the file once it holds a value.
struct TLookup {
  THive Hive;
  std::string Path;
  TKey* Key() { return FindKey(Hive, Path); }
};

// The first step of each public call on keys and values: checks the root, loads the hive from disk
// and normalises the path. The result is a private copy, and changes reach the file only through
// SaveHive.
std::optional<TLookup> Look(uint32_t root, std::string_view subKey) {
  if (!HiveFile(root)) return std::nullopt;
  TLookup look{LoadHive(root), NormalPath(subKey)};
  // Gives the root an entry even when the file has none, at the front to keep parents first. If it
  // gains no values, SaveHive leaves it out.
  if (look.Path.empty() && !look.Key()) look.Hive.Keys.insert(look.Hive.Keys.begin(), TKey{"", {}});
  return look;
}

}  // namespace

std::string HiveFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  if (config && config[0] == '/') {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home ? home : "") + "/.config";
  }
  return base + "/korvanta/registry";
}

std::optional<std::string> HiveFile(uint32_t root) {
  static constexpr std::pair<uint32_t, const char*> kHives[] = {
      {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"}, {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
      {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"}, {HKEY_USERS, "HKEY_USERS"},
      {HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG"}};
  for (auto [handle, name] : kHives)
    if (handle == root) return HiveFolder() + "/" + name + ".reg";
  return std::nullopt;
}

bool CreateKey(uint32_t root, std::string_view subKey) {
  auto look = Look(root, subKey);
  if (!look) return false;
  if (look->Key()) return true;
  // The missing parents first, then the key.
  for (size_t end = 0; end != std::string::npos;) {
    // Each round takes the path up to the next backslash: for "A\B\C" end is 1, 3, then npos,
    // giving "A", "A\B" and the whole path, so the last round adds the key itself.
    end = look->Path.find('\\', end + 1);
    std::string path = look->Path.substr(0, end);
    if (!FindKey(look->Hive, path)) look->Hive.Keys.push_back({path, {}});
  }
  SaveHive(look->Hive);
  return true;
}

bool DeleteKey(uint32_t root, std::string_view subKey) {
  auto look = Look(root, subKey);
  if (!look || !look->Key() || look->Path.empty()) return false;
  // The trailing backslash keeps siblings apart: deleting "Soft" is blocked by "Soft\X" but not by
  // "Software".
  std::string prefix = look->Path + "\\";
  for (const TKey& key : look->Hive.Keys)
    if (key.Path.size() > prefix.size() && SameText(std::string_view(key.Path).substr(0, prefix.size()), prefix))
      return false;
  std::erase_if(look->Hive.Keys, [&](const TKey& key) { return SameText(key.Path, look->Path); });
  SaveHive(look->Hive);
  return true;
}

bool KeyExists(uint32_t root, std::string_view subKey) {
  auto look = Look(root, subKey);
  return look && look->Key();
}

std::optional<TRegistryValue> ReadValue(uint32_t root, std::string_view subKey, std::string_view name) {
  auto look = Look(root, subKey);
  TKey* key = look ? look->Key() : nullptr;
  TNamedValue* v = key ? FindValue(*key, name) : nullptr;
  return v ? std::optional<TRegistryValue>(v->Value) : std::nullopt;
}

bool WriteValue(uint32_t root, std::string_view subKey, std::string_view name, const TRegistryValue& value) {
  auto look = Look(root, subKey);
  TKey* key = look ? look->Key() : nullptr;
  if (!key) return false;
  // An existing value keeps its name as first spelled: writing "LEVEL" over "Level" changes type
  // and data only.
  if (TNamedValue* v = FindValue(*key, name))
    v->Value = value;
  else
    key->Values.push_back({std::string(name), value});
  SaveHive(look->Hive);
  return true;
}

bool DeleteValue(uint32_t root, std::string_view subKey, std::string_view name) {
  auto look = Look(root, subKey);
  TKey* key = look ? look->Key() : nullptr;
  // erase_if gives the number removed; zero means no such value, and the file is left alone.
  if (!key || !std::erase_if(key->Values, [&](const TNamedValue& v) { return SameText(v.Name, name); })) return false;
  SaveHive(look->Hive);
  return true;
}

}  // namespace kv::registry
