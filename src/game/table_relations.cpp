// The relations between the game's tables.
#include "game/table_relations.h"

#include <algorithm>
#include <iterator>

namespace kv {

namespace {

struct TKindTable {
  std::string_view Kind;
  const char* Table;
};

constexpr std::string_view kMaterialKinds[] = {"Cube",       "Plane",     "Sphere", "Cone",  "Disk",
                                               "Cylinder",   "Trapezio",  "Dodecaedro", "Icosaedro",
                                               "Anel",       "Seta",      "Sprite", "Toro"};
constexpr TKindTable kEffectTables[] = {
    {"Fire", "CDSFireEfect"}, {"Ray", "CDSRayEfect"}, {"Audio", "CDSAudio"}};
constexpr TKindTable kShaderTables[] = {{"Diffuse Specular Shader", "CDSDiffuseSpecularShader"},
                                        {"Cel Shader", "CDSCelShader"},
                                        {"BumpMapping Shader", "CDSBumpMappingShader"}};

template <size_t N>
const char* TableOf(const TKindTable (&tables)[N], std::string_view kind) {
  auto it = std::find_if(std::begin(tables), std::end(tables), [&](const TKindTable& t) { return t.Kind == kind; });
  return it == std::end(tables) ? nullptr : it->Table;
}

}  // namespace

bool KindUsesMaterial(std::string_view tipo) {
  return std::find(std::begin(kMaterialKinds), std::end(kMaterialKinds), tipo) != std::end(kMaterialKinds);
}

const char* EffectTableOfKind(std::string_view kind) { return TableOf(kEffectTables, kind); }

const char* ShaderTableOfType(std::string_view shaderType) { return TableOf(kShaderTables, shaderType); }

std::vector<std::string> ListEntries(std::string_view list) {
  std::vector<std::string> entries;
  size_t start = 0, end;
  while ((end = list.find('#', start)) != std::string_view::npos) {
    entries.emplace_back(list.substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

TEffectEntry ParseEffectEntry(std::string_view entry) {
  size_t amp = entry.rfind('&');
  if (amp == std::string_view::npos) return {std::string(entry), {}, false};
  return {std::string(entry.substr(0, amp)), std::string(entry.substr(amp + 1)), true};
}

}  // namespace kv
