// The functions the game runtime serves: object scripts, map change, quitting, the collision and
// click queries; and the few fixed answers of the unit (the weapon boxes, the run-back that does
// nothing).
#include "game/object_scripts.h"
#include "gameapi/basic_classes.h"
#include "gameapi/game_access.h"
#include "gameapi/object_pointing.h"

namespace kv {

namespace {
void ShowNoWeapon(TProgramInfo& info) {
  RunningGame(info);
  TFormEventos::ShowScriptError(
      "Object \"Weapon\" not found! This command not are available in this type of project!");
}
}  // namespace

void AddRuntimeHandlers(TBasicClassesHandlers& h) {
  h.emplace_back("SetObjectScript", [](TProgramInfo& info) {
    TFormEventos& host = RunningGame(info);
    const std::string script = SingleQuoted(StringParam(info, "NewScript"));
    info.WriteVarValue("NewScript", script);
    SetObjectScript(host, *host.Session().Parts().ShadowVolume, StringParam(info, "ObjectName"),
                    StringParam(info, "ScriptType"), script);
  });
  h.emplace_back("LoadMap", [](TProgramInfo& info) {
    GameSession(info).MapSwitch().LoadMap(StringParam(info, "MapName"), SingleParam(info, "IniPlayerX"),
                                          SingleParam(info, "IniPlayerY"), SingleParam(info, "IniPlayerZ"),
                                          int32_t(info.ReadVarValue("WaitTimer").AsInteger()));
  });
  h.emplace_back("Close", [](TProgramInfo& info) { GameSession(info).View().Close(); });
  h.emplace_back("GetCollidedObject1", [](TProgramInfo& info) {
    info.WriteResult(RunningGame(info).GetCollidedObject1());
  });
  h.emplace_back("GetCollidedObject2", [](TProgramInfo& info) {
    info.WriteResult(RunningGame(info).GetCollidedObject2());
  });
  h.emplace_back("GetClickedObjectName", [](TProgramInfo& info) {
    info.WriteResult(RunningGame(info).GetClickedObjectName());
  });
  h.emplace_back("PointObjectToPoint", [](TProgramInfo& info) {
    if (TGLBaseSceneObject* object = FindObjectParam(info, "ObjectName"))
      PointObjectAt(*object, {SingleParam(info, "PositionX"), SingleParam(info, "PositionY"),
                              SingleParam(info, "PositionZ"), 1});
  });
  h.emplace_back("GetObjectVisible", [](TProgramInfo& info) {
    if (TGLBaseSceneObject* object = FindObjectParam(info, "ObjectName")) info.WriteResult(object->Visible());
  });
  h.emplace_back("MainWeaponShoot", &ShowNoWeapon);
  h.emplace_back("LoadMainActorWeapon", &ShowNoWeapon);
  // Declared without a handler: does nothing, and says nothing.
  h.emplace_back("AutoMainActorRunBack", [](TProgramInfo&) {});
}

}  // namespace kv
