// Stand-in for the procedural tree: it keeps the shape settings and materials the loaders write
// (the real class regrows its mesh on a change) and draws nothing.
#pragma once
#include <cstdint>
#include <string>

#include "game/stand_ins/stand_ins.h"

namespace kv {

class TGLMaterialLibrary;

// Plain storage for tree settings: each setter only assigns its field, with no range check, no
// change signal and no dependence on the order of calls.
class TStandInTree : public TStandIn<TGLImmaterialSceneObject, "TStandInTree", "TGLTree"> {
public:
  using TStandIn::TStandIn;

  TGLMaterialLibrary* MaterialLibrary() const { return materialLibrary_; }
  // The library is neither owned nor watched through free notification, so whoever sets it must
  // keep it alive or pass null before it goes.
  void SetMaterialLibrary(TGLMaterialLibrary* library) { materialLibrary_ = library; }
  const std::string& LeafMaterialName() const { return leafMaterialName_; }
  // Kept as text and not looked up in the library here, so the name may be set before the library,
  // and an unknown or empty name raises nothing.
  void SetLeafMaterialName(const std::string& name) { leafMaterialName_ = name; }
  const std::string& LeafBackMaterialName() const { return leafBackMaterialName_; }
  void SetLeafBackMaterialName(const std::string& name) { leafBackMaterialName_ = name; }
  const std::string& BranchMaterialName() const { return branchMaterialName_; }
  void SetBranchMaterialName(const std::string& name) { branchMaterialName_ = name; }

  int32_t Depth() const { return depth_; }
  void SetDepth(int32_t depth) { depth_ = depth; }
  int32_t BranchFacets() const { return branchFacets_; }
  void SetBranchFacets(int32_t facets) { branchFacets_ = facets; }
  int32_t Seed() const { return seed_; }
  void SetSeed(int32_t seed) { seed_ = seed; }
  float LeafSize() const { return leafSize_; }
  void SetLeafSize(float size) { leafSize_ = size; }
  float BranchSize() const { return branchSize_; }
  void SetBranchSize(float size) { branchSize_ = size; }
  float BranchNoise() const { return branchNoise_; }
  void SetBranchNoise(float noise) { branchNoise_ = noise; }
  float BranchAngleBias() const { return branchAngleBias_; }
  void SetBranchAngleBias(float bias) { branchAngleBias_ = bias; }
  float BranchAngle() const { return branchAngle_; }
  void SetBranchAngle(float angle) { branchAngle_ = angle; }
  float BranchTwist() const { return branchTwist_; }  // degrees
  void SetBranchTwist(float twist) { branchTwist_ = twist; }
  float BranchRadius() const { return branchRadius_; }
  void SetBranchRadius(float radius) { branchRadius_ = radius; }
  float LeafThreshold() const { return leafThreshold_; }
  void SetLeafThreshold(float threshold) { leafThreshold_ = threshold; }
  bool CentralLeader() const { return centralLeader_; }
  void SetCentralLeader(bool leader) { centralLeader_ = leader; }
  float CentralLeaderBias() const { return centralLeaderBias_; }
  void SetCentralLeaderBias(float bias) { centralLeaderBias_ = bias; }

private:
  TGLMaterialLibrary* materialLibrary_ = nullptr;
  std::string leafMaterialName_, leafBackMaterialName_, branchMaterialName_;
  // These initial values are what a getter returns until a loader writes the setting, so a changed
  // number shows up in each tree whose loader leaves it out.
  int32_t depth_ = 7, branchFacets_ = 6, seed_ = 0;
  float leafSize_ = 0.1f, branchSize_ = 1, branchNoise_ = 0.7f, branchAngleBias_ = 0.6f, branchAngle_ = 0.4f,
        branchTwist_ = 45, branchRadius_ = 0.12f, leafThreshold_ = 0.02f, centralLeaderBias_ = 0;
  bool centralLeader_ = false;
};

}  // namespace kv
