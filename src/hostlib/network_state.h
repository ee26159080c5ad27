// Whether the computer has a network connection: a default route (IPv4 or IPv6) through an
// interface other than the loopback, as the kernel's routing tables list it.
#pragma once
#include <string_view>

namespace kv {

// From the texts of /proc/net/route and /proc/net/ipv6_route.
bool HasDefaultRoute(std::string_view ipv4Routes, std::string_view ipv6Routes);
// From the running system's tables.
bool NetworkConnected();

}  // namespace kv
