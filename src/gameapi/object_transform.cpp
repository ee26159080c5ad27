// Object transform, lookup, hierarchy, visibility, material and texture-offset functions.
#include <string>
#include "core/material/lib_material.h"
#include "core/math/vector_geometry.h"
#include "core/scene/scene_object_kinds.h"
#include "gameapi/basic_classes.h"
#include "gameapi/game_access.h"
#include "gameapi/object_pointing.h"
#include "gameapi/solid_move.h"
#include "platform/exceptions.h"
#include "world/dummy_cube.h"

namespace kv {

namespace {
using TObjectStep = void (*)(TGLBaseSceneObject& object, TProgramInfo& info);
using TObjectValue = TVariant (*)(TGLBaseSceneObject& object);

// A handler that looks ObjectName up and runs `step` on the object found.
TFuncEvalEvent OnObject(TObjectStep step) {
  // Only the function pointer is captured, so a step must be a plain function or a lambda without
  // captures. The object is looked up again on each run, so no pointer to it is kept between
  // script calls. A step gets a reference and needs no null check of its own.
  return [step](TProgramInfo& info) {
    if (TGLBaseSceneObject* object = FindObjectParam(info, "ObjectName")) step(*object, info);
  };
}

// A getter of a value of the object ObjectName names; nothing is written when it is missing.
TFuncEvalEvent ObjectGetter(TObjectValue value) {
  // `value` builds the TVariant itself, so the kind of result is chosen by each getter and must
  // agree with the type in its declaration.
  return [value](TProgramInfo& info) {
    if (TGLBaseSceneObject* object = FindObjectParam(info, "ObjectName")) info.WriteResult(value(*object));
  };
}

TVariant FloatResult(float value) { return TVariant(double(value)); }

// The two objects of a two-object function, checked in order; false after a not-found box.
bool FindPair(TProgramInfo& info, const char* first, const char* second, TGLBaseSceneObject*& a,
              TGLBaseSceneObject*& b) {
  // The second name is looked up only once the first is found, so a call with two bad names shows
  // one box and not two. Both pointers are assigned on every path, which lets callers pass them
  // uninitialised; after false at least `b` is null, so neither may be used.
  a = FindObjectParam(info, first);
  b = a ? FindObjectParam(info, second) : nullptr;
  return a && b;
}

// `axis` is the coordinate index, 0 to 2 for X to Z. It is captured by value because the handler
// runs long after the declaring loop has ended.
TFuncEvalEvent SetTextureOffset(int axis) {
  return [axis](TProgramInfo& info) {
    if (TGLLibMaterial* material = LibMaterialParam(info))
      material->TextureOffset()->SetCoordinate(axis, SingleParam(info, "Offset"));
  };
}

// Reads the same coordinate that SetTextureOffset writes for this axis. An unknown material writes
// no result.
TFuncEvalEvent GetTextureOffset(int axis) {
  return [axis](TProgramInfo& info) {
    if (TGLLibMaterial* material = LibMaterialParam(info))
      info.WriteResult(FloatResult(material->TextureOffset()->AsVector()[axis]));
  };
}

void SetMaterial(TGLBaseSceneObject& object, TProgramInfo& info) {
  // Only objects derived from TGLCustomSceneObject have a material here. Any other kind gives null
  // from the cast and ends in the exception below, not in a message box.
  auto* withMaterial = dynamic_cast<TGLCustomSceneObject*>(&object);
  if (!withMaterial) throw EConvertError("Invalid class typecast");
  // The library goes in before the name, as in LoadMainActorFromRow: a material name has a meaning
  // only within a library.
  withMaterial->Material()->SetMaterialLibrary(GameSession(info).Parts().MaterialLibrary);
  withMaterial->Material()->SetLibMaterialName(StringParam(info, "MaterialName"));
}
}  // namespace

// Each handler takes its session from `info` when it runs, so the declarations made here are not
// tied to one game.
void DeclareTransformFunctions(TScrUnit& unit) {
  DeclareGameFunction(unit, "SetObjectRotation", "const ObjectName: String; const X, Y, Z: Float", "",
                      OnObject([](TGLBaseSceneObject& o, TProgramInfo& info) {
                        // X is the turn, Y the pitch and Z the roll, applied in the order X, Z, Y.
                        // Rotations about different axes do not commute in general, so reordering
                        // these calls can change the resulting orientation.
                        o.SetTurnAngle(SingleParam(info, "X"));
                        o.SetRollAngle(SingleParam(info, "Z"));
                        o.SetPitchAngle(SingleParam(info, "Y"));
                      }));
  DeclareGameFunction(
      unit, "SetObjectTurnAngle", "const ObjectName: String; const Angle: Float", "",
      OnObject([](TGLBaseSceneObject& o, TProgramInfo& info) { o.SetTurnAngle(SingleParam(info, "Angle")); }));
  DeclareGameFunction(
      unit, "SetObjectRollAngle", "const ObjectName: String; const Angle: Float", "",
      OnObject([](TGLBaseSceneObject& o, TProgramInfo& info) { o.SetRollAngle(SingleParam(info, "Angle")); }));
  DeclareGameFunction(
      unit, "SetObjectPitchAngle", "const ObjectName: String; const Angle: Float", "",
      OnObject([](TGLBaseSceneObject& o, TProgramInfo& info) { o.SetPitchAngle(SingleParam(info, "Angle")); }));
  DeclareGameFunction(unit, "TranslateObject", "const ObjectName: String; const X, Y, Z: Float", "",
                      OnObject([](TGLBaseSceneObject& o, TProgramInfo& info) {
                        o.TranslateXYZ(SingleParam(info, "X"), SingleParam(info, "Y"), SingleParam(info, "Z"));
                        // Runs after the translation, so that the check sees where the object has
                        // arrived.
                        PushPlayerOutOfSolid(o, GameSession(info).Parts().Player);
                      }));
  DeclareGameFunction(unit, "SetObjectPosition", "const ObjectName: String; const X, Y, Z: Float", "",
                      OnObject([](TGLBaseSceneObject& o, TProgramInfo& info) {
                        // The coordinates are written one by one, so on the way from (0, 0, 0) to
                        // (5, 0, 5) the object briefly stands at (5, 0, 0). The push therefore
                        // waits until all three are set.
                        o.Position()->SetX(SingleParam(info, "X"));
                        o.Position()->SetY(SingleParam(info, "Y"));
                        o.Position()->SetZ(SingleParam(info, "Z"));
                        PushPlayerOutOfSolid(o, GameSession(info).Parts().Player);
                      }));
  DeclareGameFunction(unit, "MoveObject", "const ObjectName: String; const Move: Float", "",
                      OnObject([](TGLBaseSceneObject& o, TProgramInfo& info) {
                        o.Move(SingleParam(info, "Move"));
                        PushPlayerOutOfSolid(o, GameSession(info).Parts().Player);
                      }));
  DeclareGameFunction(unit, "SetObjectScale", "const ObjectName: String; const X, Y, Z: Float", "",
                      OnObject([](TGLBaseSceneObject& o, TProgramInfo& info) {
                        o.Scale()->SetX(SingleParam(info, "X"));
                        o.Scale()->SetY(SingleParam(info, "Y"));
                        o.Scale()->SetZ(SingleParam(info, "Z"));
                      }));
  // The single-axis setters leave the other two scales as they are.
  DeclareGameFunction(
      unit, "SetObjectScaleX", "const ObjectName: String; const Scale: Float", "",
      OnObject([](TGLBaseSceneObject& o, TProgramInfo& info) { o.Scale()->SetX(SingleParam(info, "Scale")); }));
  DeclareGameFunction(
      unit, "SetObjectScaleY", "const ObjectName: String; const Scale: Float", "",
      OnObject([](TGLBaseSceneObject& o, TProgramInfo& info) { o.Scale()->SetY(SingleParam(info, "Scale")); }));
  DeclareGameFunction(
      unit, "SetObjectScaleZ", "const ObjectName: String; const Scale: Float", "",
      OnObject([](TGLBaseSceneObject& o, TProgramInfo& info) { o.Scale()->SetZ(SingleParam(info, "Scale")); }));
  // These read Position, the values SetObjectPosition writes, and not the AbsolutePosition that
  // PointObjectTo aims at.
  DeclareGameFunction(unit, "GetObjectPositionX", "const ObjectName: String", "Float",
                      ObjectGetter([](TGLBaseSceneObject& o) { return FloatResult(o.Position()->X()); }));
  DeclareGameFunction(unit, "GetObjectPositionY", "const ObjectName: String", "Float",
                      ObjectGetter([](TGLBaseSceneObject& o) { return FloatResult(o.Position()->Y()); }));
  DeclareGameFunction(unit, "GetObjectPositionZ", "const ObjectName: String", "Float",
                      ObjectGetter([](TGLBaseSceneObject& o) { return FloatResult(o.Position()->Z()); }));
  DeclareGameFunction(unit, "GetObjectScaleX", "const ObjectName: String", "Float",
                      ObjectGetter([](TGLBaseSceneObject& o) { return FloatResult(o.Scale()->X()); }));
  DeclareGameFunction(unit, "GetObjectScaleY", "const ObjectName: String", "Float",
                      ObjectGetter([](TGLBaseSceneObject& o) { return FloatResult(o.Scale()->Y()); }));
  DeclareGameFunction(unit, "GetObjectScaleZ", "const ObjectName: String", "Float",
                      ObjectGetter([](TGLBaseSceneObject& o) { return FloatResult(o.Scale()->Z()); }));
  DeclareGameFunction(unit, "GetObjectRollAngle", "const ObjectName: String", "Float",
                      ObjectGetter([](TGLBaseSceneObject& o) { return FloatResult(o.RollAngle()); }));
  DeclareGameFunction(unit, "GetObjectTurnAngle", "const ObjectName: String", "Float",
                      ObjectGetter([](TGLBaseSceneObject& o) { return FloatResult(o.TurnAngle()); }));
  DeclareGameFunction(unit, "GetObjectPitchAngle", "const ObjectName: String", "Float",
                      ObjectGetter([](TGLBaseSceneObject& o) { return FloatResult(o.PitchAngle()); }));
  // Uses LookupObjectParam, not FindObjectParam, because a missing object is a normal answer here
  // and must not raise a box. The result is written in both cases.
  DeclareGameFunction(unit, "ObjectExists", "const ObjectName: String", "Boolean",
                      [](TProgramInfo& info) { info.WriteResult(LookupObjectParam(info, "ObjectName") != nullptr); });
  DeclareGameFunction(unit, "GetObjectDistance", "const ObjectName1, ObjectName2: String", "Float",
                      [](TProgramInfo& info) {
                        TGLBaseSceneObject *a, *b;
                        if (FindPair(info, "ObjectName1", "ObjectName2", a, b))
                          info.WriteResult(FloatResult(a->DistanceToObject(b)));
                      });
  // Changes the visible flag only; the object stays where it is in the tree, and ShowObject brings
  // it back.
  DeclareGameFunction(unit, "HideObject", "const ObjectName: String", "",
                      OnObject([](TGLBaseSceneObject& o, TProgramInfo&) { o.SetVisible(false); }));
  DeclareGameFunction(unit, "ShowObject", "const ObjectName: String", "",
                      OnObject([](TGLBaseSceneObject& o, TProgramInfo&) { o.SetVisible(true); }));
  DeclareGameFunction(unit, "DestroyObject", "const ObjectName: String", "",
                      OnObject([](TGLBaseSceneObject&, TProgramInfo& info) {
                        // Queues the name and leaves the object in place, so the running script
                        // does not lose an object it is still working on. OnObject has already
                        // found the object, so an unknown name is never queued; two calls before
                        // the queue is served queue the name twice.
                        GameSession(info).State().PendingDestroyNames.push_back(StringParam(info, "ObjectName"));
                      }));
  DeclareGameFunction(
      unit, "SetObjectHierarchicalParent", "ObjectName, ObjectParentName: String", "", [](TProgramInfo& info) {
        TGLBaseSceneObject *object, *parent;
        if (!FindPair(info, "ObjectName", "ObjectParentName", object, parent)) return;
        // Under itself or under one of its own children the object would leave the tree a loop.
        const std::string refused = "Object \"" + StringParam(info, "ObjectName") + "\" cannot go under \"" +
                                    StringParam(info, "ObjectParentName") + "\", ";
        // Tested before any change, so a refused call leaves the tree as it was. If A holds B,
        // putting A under B stops here.
        if (object->HoldsInSubtree(parent)) return ShowScriptError(info, refused + "which it holds.");
        // Asks about the object with all it holds, since the whole branch moves along. The limit
        // in the message comes from the constant and follows it when it changes.
        if (!parent->CanHold(object))
          return ShowScriptError(info, refused + "where its objects would lie more than " +
                                           std::to_string(TGLBaseSceneObject::kMaxTreeDepth) + " levels deep.");
        object->MoveUnder(parent);
      });
  DeclareGameFunction(unit, "SetObjectMaterial", "const ObjectName, MaterialName: String", "", OnObject(&SetMaterial));
  DeclareGameFunction(unit, "PointObjectTo", "const ObjectName1, ObjectName2: String", "", [](TProgramInfo& info) {
    TGLBaseSceneObject *object, *target;
    // Turns the first object once, towards where the second stands now; it does not go on
    // following it. Naming the same object twice gives a distance of 0, which PointObjectAt
    // answers by leaving the orientation alone.
    if (FindPair(info, "ObjectName1", "ObjectName2", object, target))
      PointObjectAt(*object, target->AbsolutePosition());
  });
  // The position in both arrays is the axis index: entry 1 pairs SetTextureOffsetY and
  // GetTextureOffsetY with coordinate 1. Keep the two in the same X, Y, Z order.
  const char* setOffsets[] = {"SetTextureOffsetX", "SetTextureOffsetY", "SetTextureOffsetZ"};
  const char* getOffsets[] = {"GetTextureOffsetX", "GetTextureOffsetY", "GetTextureOffsetZ"};
  for (int axis = 0; axis < 3; ++axis) {
    DeclareGameFunction(unit, setOffsets[axis], "const MaterialName: String; const Offset: Float", "",
                        SetTextureOffset(axis));
    DeclareGameFunction(unit, getOffsets[axis], "const MaterialName: String", "Float", GetTextureOffset(axis));
  }
}

}  // namespace kv
