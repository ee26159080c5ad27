// Tree rows: procedural trees shaped by their row of Data\Tree.zrd, and pointer trees showing a
// tree of the map in another place. Built after the map's other rows and its GUI rows.
#include "collision/dce_colliders.h"
#include "game/data_module.h"
#include "game/game_classes.h"
#include "game/map_loader.h"
#include "game/map_row.h"
#include "platform/client_dataset.h"
#include "platform/scope_exit.h"

namespace kv {

void TMapLoader::LoadTrees(TLoad& load, TClientDataSet& map) {
  const TMapColumns columns(map);
  // However the loader ends, the readers after it see every row of the map table.
  TScopeExit unfilter([&map] {
    map.SetFiltered(false);
    map.SetFilter("");
  });
  map.SetFilter(TextFilter("Tipo", GameKindInfo(TGameKind::Tree).Tipo));
  map.SetFiltered(true);
  for (map.First(); !map.Eof(); map.Next())
    if (!FindSceneObject(load, columns.Name()) && !BuildTree(load, columns.Read(), TBuildAs::Row))
      return;  // no tree table: no pointer trees either
  map.SetFilter(TextFilter("Tipo", GameKindInfo(TGameKind::TreePointer).Tipo));
  for (map.First(); !map.Eof(); map.Next())
    if (!FindSceneObject(load, columns.Name())) BuildTreePointer(load, columns.Read());
}

bool TMapLoader::BuildTree(TLoad& load, const TMapRow& row, TBuildAs as) {
  return ReadDetailRow(world_.Data->CDSTrees, row, [&](TClientDataSet& detail) {
    const TDetailRow d{detail};
    auto& tree = *static_cast<TGameTree*>(NewNamedObject(load, TGameTree::StaticClass(), row.Nome));
    TGameObjectBlock& block = tree.Game();
    block.CodObjeto = row.CodObjeto;
    tree.SetPosition(row.Position);
    tree.SetScale(row.Scale);
    if (as == TBuildAs::Row) tree.SetVisible(row.Visible);  // a master keeps its own visibility
    ApplyRowAngles(tree, row);
    tree.SetMaterialLibrary(world_.Materials);
    tree.SetLeafMaterialName(d.Text("MaterialLeafFront"));
    tree.SetLeafBackMaterialName(d.Text("MaterialLeafBack"));
    tree.SetBranchMaterialName(d.Text("MaterialBranch"));
    tree.SetDepth(d.Integer("Depth"));
    tree.SetBranchTwist(d.Number("BranchTwist"));
    tree.SetBranchAngle(d.Number("BranchAngle"));
    tree.SetBranchAngleBias(d.Number("BranchAngleBias"));
    tree.SetBranchSize(d.Number("BranchSize"));
    tree.SetBranchRadius(d.Number("BranchRadius"));
    tree.SetBranchNoise(d.Number("BranchNoise"));
    tree.SetLeafSize(d.Number("LeafSize"));
    tree.SetLeafThreshold(d.Number("LeafThreshold"));
    tree.SetBranchFacets(d.Integer("BranchFacets"));
    tree.SetSeed(d.Integer("Seed"));
    tree.SetCentralLeader(d.Flag("CentralLeader"));
    tree.SetCentralLeaderBias(d.Number("CentralLeaderBias"));
    ApplyScripts(block, row);
    block.EnableClipping = row.EnableClipping;
    SetProgressHandler(tree, block, load);
    if (row.Solid) AddCollider(tree, row, csBox);  // trees cast no shadow
  });
}

void TMapLoader::BuildTreePointer(TLoad& load, const TMapRow& row) {
  TGLProxyObject& proxy = NewPointer(load, row, TGameKind::TreePointer);
  proxy.SetVisible(row.Visible);
  TGameObjectBlock& block = AsGameObject(&proxy)->Game();
  block.EnableClipping = row.EnableClipping;
  SetProgressHandler(proxy, block, load);
  CopyMasterBehaviours(load, proxy, row);
}

}  // namespace kv
