// The routing tables, read line by line.
#include "hostlib/network_state.h"

#include <fstream>
#include <sstream>
#include <string>

namespace kv {

namespace {

constexpr unsigned long kRouteUp = 0x1;  // RTF_UP

bool UpDefault(const std::string& device, const std::string& flags) {
  return device != "lo" && (std::stoul(flags, nullptr, 16) & kRouteUp);
}

// "Iface Destination Gateway Flags ..." after a header line; the default route goes to 00000000.
bool HasIPv4Default(std::string_view table) {
  std::istringstream lines{std::string(table)};
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string device, destination, gateway, flags;
    if ((fields >> device >> destination >> gateway >> flags) && destination == "00000000" && UpDefault(device, flags))
      return true;
  }
  return false;
}

// "destination prefix source prefix next-hop metric refs use flags device", no header.
bool HasIPv6Default(std::string_view table) {
  std::istringstream lines{std::string(table)};
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string destination, prefix, source, sourcePrefix, hop, metric, refs, use, flags, device;
    if ((fields >> destination >> prefix >> source >> sourcePrefix >> hop >> metric >> refs >> use >> flags >> device) &&
        destination == std::string(32, '0') && prefix == "00" && UpDefault(device, flags))
      return true;
  }
  return false;
}

std::string FileText(const char* path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

bool HasDefaultRoute(std::string_view ipv4Routes, std::string_view ipv6Routes) {
  try {
    return HasIPv4Default(ipv4Routes) || HasIPv6Default(ipv6Routes);
  } catch (const std::exception&) {  // a flags field that is not hexadecimal: no such route
    return false;
  }
}

bool NetworkConnected() { return HasDefaultRoute(FileText("/proc/net/route"), FileText("/proc/net/ipv6_route")); }

}  // namespace kv
