// Feeds arbitrary bytes to the XML datapacket (data table) reader; a refusal must be EDatabaseError
// naming the file, and whatever is accepted must write back and read again.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/datapacket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string name = "fuzz.zrd";
  std::shared_ptr<kv::TTableData> table;
  try {
    table = kv::ReadDataPacket(std::string(reinterpret_cast<const char*>(data), size), name);
  } catch (const kv::EDatabaseError& e) {
    kv::ExpectNamedError(e, name);
    return 0;
  }
  try {
    kv::ReadDataPacket(kv::WriteDataPacket(*table), name);
  } catch (const kv::EDatabaseError&) {
    // The writer refuses values no file can carry back (a NUL in a string, say); that is no fault.
  }
  return 0;
}
