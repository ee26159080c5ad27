// Conversion between the runtime's ANSI text (Windows-1252) and the OEM code page (CP850), as
// file descriptions and MFString's ANSI2OEM and OEM2ANSI store and read them.
#pragma once
#include <string>
#include <string_view>

namespace kv {

std::string AnsiToOem(std::string_view text);
std::string OemToAnsi(std::string_view text);

}  // namespace kv
