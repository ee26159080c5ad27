// How the game's tables refer to one another beyond the columns: which map kinds take a material,
// which table an effect or a shader of a given kind is looked up in, and how the "#"-terminated
// lists of a map row are read. The runtime and kvtables share them.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// True for the map kinds whose CodMaterial names a row of the material table (-1: none).
bool KindUsesMaterial(std::string_view tipo);
// The table component the effects of a kind ("Fire", "Ray", "Audio"; exact case) are named in, or
// nullptr.
const char* EffectTableOfKind(std::string_view kind);
// The table component the shaders of a material's ShaderType are named in, or nullptr.
const char* ShaderTableOfType(std::string_view shaderType);

// The entries of a "#"-terminated list (ChildList, EfectList); text after the last "#" is no entry.
std::vector<std::string> ListEntries(std::string_view list);

// One entry of an effect list: "Name&Kind".
struct TEffectEntry {
  std::string Name;
  std::string Kind;  // empty when the entry has no "&"
  bool HasKind = false;
};
// Splits at the last "&".
TEffectEntry ParseEffectEntry(std::string_view entry);

}  // namespace kv
