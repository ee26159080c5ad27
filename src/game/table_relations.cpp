// The relations between the game's tables.
#include "game/table_relations.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace kv {

namespace {

// Answers how the game's tables refer to one another and words the messages for rows whose
// references fail. Small fixed arrays map an exact kind or shader type to a table component, and a
// shared search turns a miss into nullptr. List text is handled in two steps: ListEntries cuts it
// at each "#", and ParseEffectEntry then splits one entry into name and kind. The functions keep
// no state, so they can be called in any order.
struct TKindTable {
  std::string_view Kind;
  const char* Table;
};

// Compared whole and in exact case by KindUsesMaterial: "cube" or "PointerCube" does not match
// "Cube".
constexpr std::string_view kMaterialKinds[] = {"Cube",       "Plane",     "Sphere", "Cone",  "Disk",
                                               "Cylinder",   "Trapezio",  "Dodecaedro", "Icosaedro",
                                               "Anel",       "Seta",      "Sprite", "Toro"};
constexpr TKindTable kEffectTables[] = {
    {"Fire", "CDSFireEfect"}, {"Ray", "CDSRayEfect"}, {"Audio", "CDSAudio"}};
constexpr TKindTable kShaderTables[] = {{"Diffuse Specular Shader", "CDSDiffuseSpecularShader"},
                                        {"Cel Shader", "CDSCelShader"},
                                        {"BumpMapping Shader", "CDSBumpMappingShader"}};

// N is deduced from the array passed, so a table can gain rows without a count to update.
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

// Only a "#" closes an entry: "a#b#c" gives "a" and "b", and "a##" gives "a" and an empty entry.
// An empty list gives no entries.
std::vector<std::string> ListEntries(std::string_view list) {
  std::vector<std::string> entries;
  size_t start = 0, end;
  while ((end = list.find('#', start)) != std::string_view::npos) {
    entries.emplace_back(list.substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

// Splitting at the last "&" lets a name contain one: "A&B&Ray" gives Name "A&B" and Kind "Ray".
// "Torch&" also has an empty Kind, but HasKind is true, which tells it from plain "Torch".
TEffectEntry ParseEffectEntry(std::string_view entry) {
  size_t amp = entry.rfind('&');
  if (amp == std::string_view::npos) return {std::string(entry), {}, false};
  return {std::string(entry.substr(0, amp)), std::string(entry.substr(amp + 1)), true};
}

std::string NoDetailRowText(const std::string& name, std::string_view tipo, std::string_view keyColumn, int64_t code,
                            std::string_view detailFile) {
  return "row \"" + name + "\": " + std::string(tipo) + ": no row with " + std::string(keyColumn) + " = " +
         std::to_string(code) + " in " + std::string(detailFile) + "; its settings read as 0, empty or false";
}

std::string MissingEffectText(std::string_view kind, std::string_view name, std::string_view effectFile) {
  return "the " + std::string(kind) + " effect '" + std::string(name) + "' is not in " + std::string(effectFile);
}

std::string VisibleFalseIgnoredText(std::string_view tipo, const std::string& name, bool hasLoopScript,
                                    bool projectClipping) {
  // Drops the seven letters of "Pointer", so "PointerLight" is judged as "Light"; the message
  // still shows the full `tipo`.
  const std::string kind(tipo.starts_with("Pointer") ? tipo.substr(7) : tipo);
  constexpr std::string_view kUnseen[] = {"Light", "Camera", "Tree", "Event Cube Area", "Event Sphere Area",
                                          "Event Cylinder Area", "SkyBox"};
  if (std::find(std::begin(kUnseen), std::end(kUnseen), kind) != std::end(kUnseen) || tipo.starts_with("GUI"))
    return {};
  std::string text = "row \"" + name + "\": Visible = false is not read for a " + std::string(tipo) +
                     " row (only Tree rows read it): the object is drawn";
  // A height map's every-frame handler runs its script only; every other kind's sets the visibility.
  const bool shownEachTick = kind != "HeightMap" && (hasLoopScript || projectClipping);
  // Without a handler that shows the object again, hiding it once at map creation is enough;
  // otherwise HideObject has to run in the main loop.
  if (!shownEachTick) return text + "; HideObject('" + name + "') in the map's ScriptOnCreate hides it";
  return text + ", and shown again at every tick for " +
         (hasLoopScript ? "its ScriptOnLoop" : "the project's EnableClipping") + "; HideObject('" + name +
         "') in the map's ScriptMainLoop keeps it hidden";
}

}  // namespace kv
