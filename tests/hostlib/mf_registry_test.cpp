// MFRegistry over the registry store in a scratch XDG_CONFIG_HOME: keys, typed values, defaults,
// and hive files that survive odd names and refuse to be overwritten when they cannot be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host_fixture.h"
#include "platform/registry_store.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Every test works on an empty store in a scratch folder, so the user's own settings are neither
// read nor changed, and hives written by one test do not reach the next.
class MFRegistryTest : public ::testing::Test {
protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // An unset variable is kept apart from an empty one, so that TearDown can restore either
    // state. The value is copied because setenv may invalidate the pointer.
    saved_ = old ? std::optional<std::string>(old) : std::nullopt;
    config_ = fs::temp_directory_path() / ("kv_registry_" + std::to_string(getpid()));
    fs::remove_all(config_);
    setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
  }
  void TearDown() override {
    if (saved_)
      setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(config_);
  }
  // Gives the raw bytes of a hive file, or an empty string if there is none.
  std::string HiveText(const char* name) {
    std::ifstream in(config_ / "korvanta" / "registry" / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path config_;
  std::optional<std::string> saved_;
};

TEST_F(MFRegistryTest, ValuesNeedAnExistingKeyAndReadBackByType) {
  // Only RegCreateKey makes keys, including the parents on the way, so the first write has no
  // effect. Key and value names ignore case, backslashes around a path are ignored, and the empty
  // name is the key's default value.
  std::string out = testing::RunWithHostUnits(R"(
    const HKCU = $80000001;
    var size: Integer;
    MFRegistry.RegWriteInteger(HKCU, 'Software\Maker\Game', 'Level', 7);
    PrintLn(MFRegistry.RegKeyExists(HKCU, 'Software\Maker\Game'));
    MFRegistry.RegCreateKey(HKCU, 'Software\Maker\Game');
    PrintLn(MFRegistry.RegKeyExists(HKCU, 'software\MAKER'));
    MFRegistry.RegWriteInteger(HKCU, 'Software\Maker\Game', 'Level', -2);
    MFRegistry.RegWriteString(HKCU, '\Software\Maker\Game\', 'Name', 'Hero');
    MFRegistry.RegWriteString(HKCU, 'Software\Maker\Game', 'Long', 'Longer');
    MFRegistry.RegWriteString(HKCU, 'Software\Maker\Game', '', 'default');
    PrintLn(IntToStr(MFRegistry.RegReadInteger(HKCU, 'Software\Maker\Game', 'LEVEL', 99)));
    PrintLn(MFRegistry.RegReadString(HKCU, 'Software\Maker\Game', 'name', '?') + '|' +
            MFRegistry.RegReadString(HKCU, 'Software\Maker\Game', '', '?') + '|' +
            MFRegistry.RegReadString(HKCU, 'Software\Maker\Game', 'Nope', 'def'));
    // A string of at most four bytes reads as a number; a longer one gives the default.
    PrintLn(IntToStr(MFRegistry.RegReadInteger(HKCU, 'Software\Maker\Game', 'Name', 5)) + ' ' +
            IntToStr(MFRegistry.RegReadInteger(HKCU, 'Software\Maker\Game', 'Long', 5)));
    size := 123;
    PrintLn(IntToStr(MFRegistry.RegGetType(HKCU, 'Software\Maker\Game', 'Name', size)) + ' ' + IntToStr(size));
    PrintLn(IntToStr(MFRegistry.RegGetType(HKCU, 'Software\Maker\Game', 'Level', size)) + ' ' + IntToStr(size));
    PrintLn(IntToStr(MFRegistry.RegGetType(HKCU, 'Software\Maker\Game', 'Missing', size)) + ' ' + IntToStr(size));
    MFRegistry.RegDeleteValue(HKCU, 'Software\Maker\Game', 'Name');
    Print(MFRegistry.RegValueExists(HKCU, 'Software\Maker\Game', 'Name'));
    PrintLn(MFRegistry.RegValueExists(HKCU, 'Software\Maker\Game', 'Level'));
    // A key with sub-keys stays; once they are gone it can be deleted.
    MFRegistry.RegDeleteKey(HKCU, 'Software\Maker');
    Print(MFRegistry.RegKeyExists(HKCU, 'Software\Maker'));
    MFRegistry.RegDeleteKey(HKCU, 'Software\Maker\Game');
    MFRegistry.RegDeleteKey(HKCU, 'Software\Maker');
    Print(MFRegistry.RegKeyExists(HKCU, 'Software\Maker'));
    PrintLn(MFRegistry.RegKeyExists(HKCU, 'Software'));
    // Other roots are other hives; an unknown root handle is no key.
    MFRegistry.RegCreateKey($80000002, 'Software\Maker');
    Print(MFRegistry.RegKeyExists($80000002, 'Software\Maker'));
    Print(MFRegistry.RegKeyExists(HKCU, 'Software\Maker'));
    MFRegistry.RegCreateKey(12345, 'X');
    PrintLn(MFRegistry.RegKeyExists(12345, ''));)");
  // 'Hero' is read as four bytes with the lowest first: 48 65 72 6F in hex become 6F726548, which
  // is 1869768008. 'Longer' has six bytes and gives the default 5. The size of 'Hero' is 4,
  // without a terminator. For the missing value the type is 0 and size still shows 4.
  EXPECT_EQ(out,
            "False\r\nTrue\r\n-2\r\nHero|default|def\r\n1869768008 5\r\n1 4\r\n4 4\r\n0 4\r\n"
            "FalseTrue\r\nTrueFalseTrue\r\nTrueFalseFalse\r\n");
}

TEST_F(MFRegistryTest, OddNamesAndBytesSurviveTheHiveFile) {
  // The name holds the characters that have a meaning in the hive file: the quote, the equals
  // sign, brackets, the percent sign, the backslash and line ends.
  const std::string name = "a\"b=c[d]%e\\f\r\ng";
  // The length is given because the bytes contain a NUL, at which a plain literal would stop.
  const std::string bytes("x\0y\xff\n", 5);
  ASSERT_TRUE(registry::CreateKey(HKEY_CURRENT_USER, "Key [1]\\Sub=2"));
  ASSERT_TRUE(registry::WriteValue(HKEY_CURRENT_USER, "Key [1]\\Sub=2", name, {REG_BINARY, bytes}));
  // The key is looked up in lower case, while the file below keeps the spelling it was created
  // with.
  auto value = registry::ReadValue(HKEY_CURRENT_USER, "key [1]\\sub=2", name);
  ASSERT_TRUE(value);
  EXPECT_EQ(value->Type, REG_BINARY);
  EXPECT_EQ(value->Data, bytes);
  // Special characters become % and two hex digits. A backslash in a key path stays as the
  // separator, but in a value name it turns into %5C. The parent key gets a line of its own, and
  // the data is written as hex bytes after its type, 3.
  EXPECT_EQ(HiveText("HKEY_CURRENT_USER.reg"),
            "[Key %5B1%5D]\n[Key %5B1%5D\\Sub%3D2]\n\"a%22b%3Dc%5Bd%5D%25e%5Cf%0D%0Ag\"=hex(3):78,00,79,ff,0a\n");
}

TEST_F(MFRegistryTest, AnUnreadableHiveIsNamedAndLeftAlone) {
  fs::create_directories(config_ / "korvanta" / "registry");
  const std::string broken = "[Software]\n\"Level\"=dword:7\n";
  std::ofstream(config_ / "korvanta" / "registry" / "HKEY_CURRENT_USER.reg") << broken;
  try {
    registry::KeyExists(HKEY_CURRENT_USER, "Software");
    // FAIL leaves the test at once, so the script part runs only after the error was really
    // thrown.
    FAIL() << "a broken hive was read";
  } catch (const ERegistryHiveError& e) {
    EXPECT_NE(e.Message().find("HKEY_CURRENT_USER.reg, line 2: value data is not hex(type):bytes"), std::string::npos)
        << e.Message();
  }
  ::testing::internal::CaptureStderr();
  // For scripts the same error is no exception: the write is dropped, the read gives its default
  // of 42, and the explanation goes to the error stream.
  std::string out = testing::RunWithHostUnits(R"(
    MFRegistry.RegWriteString($80000001, 'Software', 'Level', 'x');
    PrintLn(IntToStr(MFRegistry.RegReadInteger($80000001, 'Software', 'Level', 42)));)");
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "42\r\n");
  EXPECT_NE(err.find("HKEY_CURRENT_USER.reg, line 2"), std::string::npos) << err;
  // The failed write must leave the file byte for byte as it was, so that its owner can still
  // repair it.
  EXPECT_EQ(HiveText("HKEY_CURRENT_USER.reg"), broken);
}

}  // namespace
}  // namespace kv
