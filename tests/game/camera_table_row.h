// A row of the camera table (Data\MainCamera.zrd) that sets every value of the main camera and its
// follow away from the engine's, and a game folder that holds it.
#pragma once
#include <filesystem>
#include <map>
#include <string>

#include "game_fixture.h"

namespace kv::test {

inline const std::map<std::string, std::string> kFullCameraRow = {
    {"Cod", "1"}, {"Nome", "Main"}, {"CameraStyle", "Orthogonal"}, {"DepthOfView", "500"}, {"FocalLenght", "90"},
    {"NearPlane", "2"}, {"SceneScale", "3"}, {"DistanceToActor", "10"}, {"AdjustDistanceSpeed", "0.9"},
    {"Height", "4"}, {"AdjustHeightSpeed", "0.25"}, {"MouseMove", "true"}, {"IniPositionX", "1"},
    {"IniPositionY", "2"}, {"IniPositionZ", "-7"}};

// A fresh game folder `name` whose camera table holds kFullCameraRow.
inline std::filesystem::path GameWithCameraRow(const char* name) {
  const std::filesystem::path game = FreshFolder(name);
  WriteTable(game / "Data" / "MainCamera.zrd", "CDSMainCamera", {kFullCameraRow});
  return game;
}

}  // namespace kv::test
