// The functions the game runtime serves: object scripts, map change, quitting, the collision and
// click queries; and the few fixed answers of the unit (the weapon boxes, the run-back that does
// nothing).
#include "game/object_scripts.h"
#include "gameapi/basic_classes.h"
#include "gameapi/game_access.h"
#include "gameapi/object_pointing.h"

namespace kv {

namespace {
// Binds script function names to handlers that find their game through `info` when the script
// calls them. No handler captures anything, so no state is kept here between calls. Object scripts
// and the collision and click queries go through RunningGame, map loading and closing through
// GameSession, and the remaining object functions start from a lookup by name.
void ShowNoWeapon(TProgramInfo& info) {
  RunningGame(info);
  ShowScriptError(info, "Object \"Weapon\" not found! This command not are available in this type of project!");
}
}  // namespace

void DeclareRuntimeFunctions(TScrUnit& unit) {
  DeclareGameFunction(unit, "SetObjectScript", "ObjectName, ScriptType, NewScript: String", "", [](TProgramInfo& info) {
    TFormEventos& host = RunningGame(info);
    // The quoted text replaces the parameter's own value and is also what SetObjectScript
    // receives, so both hold the same string. NewScript has to be read before it is overwritten.
    const std::string script = SingleQuoted(StringParam(info, "NewScript"));
    info.WriteVarValue("NewScript", script);
    // ShadowVolume is dereferenced without a test, so the session must already have one when a
    // script makes this call.
    SetObjectScript(host, *host.Session().Parts().ShadowVolume, StringParam(info, "ObjectName"),
                    StringParam(info, "ScriptType"), script);
  });
  DeclareGameFunction(unit, "LoadMap", "MapName: String; IniPlayerX, IniPlayerY, IniPlayerZ: Float; WaitTimer: Integer",
                      "", [](TProgramInfo& info) {
                        GameSession(info).MapSwitch().LoadMap(
                            StringParam(info, "MapName"), SingleParam(info, "IniPlayerX"),
                            SingleParam(info, "IniPlayerY"), SingleParam(info, "IniPlayerZ"),
                            int32_t(info.ReadVarValue("WaitTimer").AsInteger()));
                      });
  DeclareGameFunction(unit, "Close", "", "", [](TProgramInfo& info) { GameSession(info).View().Close(); });
  // This query and the next two ask the running game afresh at each call and pass its answer on
  // unchanged.
  DeclareGameFunction(unit, "GetCollidedObject1", "", "String",
                      [](TProgramInfo& info) { info.WriteResult(RunningGame(info).GetCollidedObject1()); });
  DeclareGameFunction(unit, "GetCollidedObject2", "", "String",
                      [](TProgramInfo& info) { info.WriteResult(RunningGame(info).GetCollidedObject2()); });
  DeclareGameFunction(unit, "GetClickedObjectName", "", "String",
                      [](TProgramInfo& info) { info.WriteResult(RunningGame(info).GetClickedObjectName()); });
  DeclareGameFunction(unit, "PointObjectToPoint", "ObjectName: String; PositionX, PositionY, PositionZ: Float", "",
                      [](TProgramInfo& info) {
                        // The coordinates are read only once the object is found. The fourth
                        // component is 1 because the target is a position, not a direction.
                        if (TGLBaseSceneObject* object = FindObjectParam(info, "ObjectName"))
                          PointObjectAt(*object, {SingleParam(info, "PositionX"), SingleParam(info, "PositionY"),
                                                  SingleParam(info, "PositionZ"), 1});
                      });
  DeclareGameFunction(unit, "GetObjectVisible", "ObjectName: String", "Boolean", [](TProgramInfo& info) {
    // Without an object no result is written, so the script gets whatever the result held before
    // the call, not an answer about visibility.
    if (TGLBaseSceneObject* object = FindObjectParam(info, "ObjectName")) info.WriteResult(object->Visible());
  });
  DeclareGameFunction(unit, "MainWeaponShoot", "", "", &ShowNoWeapon);
  // Shares the handler of MainWeaponShoot, which never reads WeaponName: any name leads to the
  // same message.
  DeclareGameFunction(unit, "LoadMainActorWeapon", "WeaponName: String", "", &ShowNoWeapon);
  // Declared without a handler: does nothing, and says nothing.
  DeclareGameFunction(unit, "AutoMainActorRunBack", "", "", [](TProgramInfo&) {});
}

}  // namespace kv
