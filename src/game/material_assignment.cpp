// Material assignment of a map's objects.
#include "game/material_assignment.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/material/material_library.h"
#include "core/scene/scene_object_kinds.h"
#include "game/data_module.h"
#include "game/game_object.h"
#include "game/material_loading.h"
#include "game/start_faults.h"
#include "game/table_presets.h"
#include "platform/text_utils.h"
#include "world/tree.h"

namespace kv {

namespace {

// The objects below a root by name, any letter case, each name giving the object that
// root.FindChildNamed gives: a match deeper in an earlier child wins over a later child, and any
// deeper match wins over a direct child. One walk of the tree serves a whole map's lookups.
class TChildNameIndex {
public:
  explicit TChildNameIndex(const TGLBaseSceneObject& root) { Collect(root); }
  TGLBaseSceneObject* Find(std::string_view name) const {
    auto found = objects_.find(UpperCase(name));
    return found == objects_.end() ? nullptr : found->second;
  }

private:
  void Collect(const TGLBaseSceneObject& node) {
    for (int i = 0; i < node.ChildCount(); ++i) Collect(*node.ChildAt(i));
    for (int i = 0; i < node.ChildCount(); ++i) objects_.try_emplace(UpperCase(node.ChildAt(i)->Name()), node.ChildAt(i));
  }
  std::unordered_map<std::string, TGLBaseSceneObject*> objects_;
};

// Where a detail link reads its material name.
struct TDetailLink {
  TClientDataSet TDataModule1::*Table;
  const char* KeyColumn;
  bool EmptyLinks;   // an empty Material links too
  bool NullIsNone;   // the text "NULL" stands for no material
};

const TDetailLink& DetailOf(TMaterialLink link) {
  static const std::map<TMaterialLink, TDetailLink> kDetails = {
      {TMaterialLink::WaterPlane, {&TDataModule1::CDSWaterPlane, "Codigo", false, false}},
      {TMaterialLink::HeightMap, {&TDataModule1::CDSHeightMaps, "Cod", true, false}},
      {TMaterialLink::FreeForm, {&TDataModule1::CDSObjeto, "Cod", false, true}},
      {TMaterialLink::AnimObject, {&TDataModule1::CDSAnimObject, "Cod", false, true}}};
  return kDetails.at(link);
}

const TMaterialLinkClass* LinkClassOf(const TMaterialLinkTable& classes, const TGLBaseSceneObject& object) {
  for (const TMaterialLinkClass& entry : classes)
    if (object.InheritsFrom(entry.Class)) return &entry;
  return nullptr;
}

// What one map row does: nothing, link to a name, or end the walk (a table is missing).
struct TLinkStep {
  bool Stop = false;
  std::optional<std::string> Name;
};

// The walk's lookups, each table row read once per walk.
class TMapMaterialLookups {
public:
  TMapMaterialLookups(TDataModule1& tables, const TGLMaterialLibrary& library) : tables_(tables), library_(library) {}

  TLinkStep MaterialOfCode(int32_t code) {
    auto known = materialNames_.find(code);
    if (known == materialNames_.end()) known = materialNames_.emplace(code, FindMaterialNameByCode(tables_, code)).first;
    return known->second ? TLinkStep{false, known->second} : TLinkStep{true, {}};
  }

  // The leaf, leaf back and branch material names of the tree row; nullopt when the table is missing.
  using TTreeNames = std::array<std::string, 3>;
  std::optional<TTreeNames> TreeNames(int32_t code) {
    auto known = trees_.find(code);
    if (known == trees_.end()) known = trees_.emplace(code, ReadTreeNames(code)).first;
    return known->second;
  }

  TLinkStep MaterialOfDetail(TMaterialLink link, int32_t code) {
    auto key = std::pair{link, code};
    auto known = details_.find(key);
    if (known == details_.end()) known = details_.emplace(key, ReadDetail(DetailOf(link), code)).first;
    return known->second;
  }

private:
  TLinkStep ReadDetail(const TDetailLink& detail, int32_t code) {
    TClientDataSet& table = tables_.*detail.Table;
    std::string material;
    if (!ReadTable(table, FindTablePreset(table.Name())->FileName, CodeFilter(detail.KeyColumn, code),
                   [&](TClientDataSet& row) {
                     material = row.FieldByName("Material").AsString();
                     if (!row.IsEmpty() && !(detail.NullIsNone && material == "NULL")) SayMissingMaterial(row, material);
                   }))
      return {true, {}};
    if (!detail.EmptyLinks && material.empty()) return {};
    if (detail.NullIsNone && material == "NULL") return {};
    return {false, material};
  }

  // A name the library does not hold leaves the object without a material: said once per row.
  void SayMissingMaterial(TClientDataSet& row, const std::string& material) {
    if (material.empty() || library_.FindMaterial(material)) return;
    SayOnce(CurrentCellText(row, "Material") + ": " + MissingMaterialNameText(material));
  }

  std::optional<TTreeNames> ReadTreeNames(int32_t code) {
    TTreeNames names;
    if (!ReadTable(tables_.CDSTrees, FindTablePreset(tables_.CDSTrees.Name())->FileName, CodeFilter("Codigo", code),
                   [&](TClientDataSet& row) {
                     names = {row.FieldByName("MaterialLeafFront").AsString(),
                              row.FieldByName("MaterialLeafBack").AsString(),
                              row.FieldByName("MaterialBranch").AsString()};
                   }))
      return std::nullopt;
    return names;
  }

  TDataModule1& tables_;
  const TGLMaterialLibrary& library_;
  std::unordered_map<int32_t, std::optional<TTreeNames>> trees_;
  std::unordered_map<int32_t, std::optional<std::string>> materialNames_;
  std::map<std::pair<TMaterialLink, int32_t>, TLinkStep> details_;
};

}  // namespace

void ApplyMapMaterials(TDataModule1& tables, TGLMaterialLibrary& library, const TMaterialLinkTable& classes,
                       std::string_view mapFile, TGLBaseSceneObject& scene) {
  const TChildNameIndex objects(scene);
  TMapMaterialLookups lookups(tables, library);
  ReadTable(tables.CDSMapa, mapFile, "", [&](TClientDataSet& map) {
    TField &name = map.FieldByName("Nome"), &codObjeto = map.FieldByName("CodObjeto"),
           &codMaterial = map.FieldByName("CodMaterial");
    for (; !map.Eof(); map.Next()) {
      TGLBaseSceneObject* object = objects.Find(name.AsString());
      const TMaterialLinkClass* entry = object ? LinkClassOf(classes, *object) : nullptr;
      auto* target = dynamic_cast<TGLCustomSceneObject*>(object);
      if (!entry || !target) continue;
      if (entry->Link == TMaterialLink::Tree) {
        auto* tree = dynamic_cast<TGLTree*>(object);
        if (!tree) continue;
        target->Material()->SetMaterialLibrary(&library);
        const auto names = lookups.TreeNames(codObjeto.AsInteger());
        if (!names) return;
        tree->SetLeafMaterialName((*names)[0]);
        tree->SetLeafBackMaterialName((*names)[1]);
        tree->SetBranchMaterialName((*names)[2]);
        tree->RequestRebuild();
        continue;
      }
      TLinkStep step;
      if (entry->Link == TMaterialLink::Primitive) {
        const TGameObjectBlock* block = entry->Block ? entry->Block(*object) : nullptr;
        if (block && block->CodMaterial != -1) step = lookups.MaterialOfCode(codMaterial.AsInteger());
      } else {
        step = lookups.MaterialOfDetail(entry->Link, codObjeto.AsInteger());
      }
      if (step.Stop) return;
      if (!step.Name) continue;
      target->Material()->SetMaterialLibrary(&library);
      target->Material()->SetLibMaterialName(*step.Name);
    }
  });
}

}  // namespace kv
