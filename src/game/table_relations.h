// How the game's tables refer to one another beyond the columns: which map kinds take a material,
// which table an effect or a shader of a given kind is looked up in, and how the "#"-terminated
// lists of a map row are read. The runtime and kvtables share them.
#pragma once
#include <cstdint>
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

// What a map row gets whose CodObjeto selects no row of its kind's detail table (`keyColumn` of
// `detailFile`): "row \"Lamp\": Light: no row with Cod = 5 in Data\Light.zrd; its settings read as
// 0, empty or false".
std::string NoDetailRowText(const std::string& name, std::string_view tipo, std::string_view keyColumn, int64_t code,
                            std::string_view detailFile);

// What an effect-list entry gets whose name is in no row of its kind's table (`effectFile`): "the
// Fire effect 'Torch' is not in Data\FireEfects.zrd".
std::string MissingEffectText(std::string_view kind, std::string_view name, std::string_view effectFile);

// Why the object of a map row that says Visible = false is drawn all the same, and how to hide it:
// the map loader reads Visible for tree rows only, and the every-frame handler (attached for an
// every-frame script, or to every object when the project clips) shows the object again at each
// tick. Empty for kinds whose row Visible holds or that are not drawn as the row says (trees,
// lights, cameras, event areas, GUI rows, sky boxes).
std::string VisibleFalseIgnoredText(std::string_view tipo, const std::string& name, bool hasLoopScript,
                                    bool projectClipping);

}  // namespace kv
