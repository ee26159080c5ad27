// Object transform, lookup, hierarchy, visibility, material and texture-offset functions.
#include "core/material/lib_material.h"
#include "core/math/vector_geometry.h"
#include "core/scene/scene_object_kinds.h"
#include "gameapi/basic_classes.h"
#include "gameapi/game_access.h"
#include "gameapi/object_pointing.h"
#include "platform/exceptions.h"

namespace kv {

namespace {
using TObjectStep = void (*)(TGLBaseSceneObject& object, TProgramInfo& info);
using TObjectValue = TVariant (*)(TGLBaseSceneObject& object);

// A handler that looks ObjectName up and runs `step` on the object found.
TFuncEvalEvent OnObject(TObjectStep step) {
  return [step](TProgramInfo& info) {
    if (TGLBaseSceneObject* object = FindObjectParam(info, "ObjectName")) step(*object, info);
  };
}

// A getter of a value of the object ObjectName names; nothing is written when it is missing.
TFuncEvalEvent ObjectGetter(TObjectValue value) {
  return [value](TProgramInfo& info) {
    if (TGLBaseSceneObject* object = FindObjectParam(info, "ObjectName")) info.WriteResult(value(*object));
  };
}

TVariant FloatResult(float value) { return TVariant(double(value)); }

// The two objects of a two-object function, checked in order; false after a not-found box.
bool FindPair(TProgramInfo& info, const char* first, const char* second, TGLBaseSceneObject*& a,
              TGLBaseSceneObject*& b) {
  a = FindObjectParam(info, first);
  b = a ? FindObjectParam(info, second) : nullptr;
  return a && b;
}

TFuncEvalEvent SetTextureOffset(int axis) {
  return [axis](TProgramInfo& info) {
    if (TGLLibMaterial* material = LibMaterialParam(info))
      material->TextureOffset()->SetCoordinate(axis, SingleParam(info, "Offset"));
  };
}

TFuncEvalEvent GetTextureOffset(int axis) {
  return [axis](TProgramInfo& info) {
    if (TGLLibMaterial* material = LibMaterialParam(info))
      info.WriteResult(FloatResult(material->TextureOffset()->AsVector()[axis]));
  };
}

void SetMaterial(TGLBaseSceneObject& object, TProgramInfo& info) {
  auto* withMaterial = dynamic_cast<TGLCustomSceneObject*>(&object);
  if (!withMaterial) throw EConvertError("Invalid class typecast");
  withMaterial->Material()->SetMaterialLibrary(GameSession(info).Parts().MaterialLibrary);
  withMaterial->Material()->SetLibMaterialName(StringParam(info, "MaterialName"));
}
}  // namespace

void AddTransformHandlers(TBasicClassesHandlers& h) {
  h.emplace_back("SetObjectRotation", OnObject([](TGLBaseSceneObject& o, TProgramInfo& info) {
                   o.SetTurnAngle(SingleParam(info, "X"));
                   o.SetRollAngle(SingleParam(info, "Z"));
                   o.SetPitchAngle(SingleParam(info, "Y"));
                 }));
  h.emplace_back("SetObjectTurnAngle", OnObject([](TGLBaseSceneObject& o, TProgramInfo& info) {
                   o.SetTurnAngle(SingleParam(info, "Angle"));
                 }));
  h.emplace_back("SetObjectRollAngle", OnObject([](TGLBaseSceneObject& o, TProgramInfo& info) {
                   o.SetRollAngle(SingleParam(info, "Angle"));
                 }));
  h.emplace_back("SetObjectPitchAngle", OnObject([](TGLBaseSceneObject& o, TProgramInfo& info) {
                   o.SetPitchAngle(SingleParam(info, "Angle"));
                 }));
  h.emplace_back("TranslateObject", OnObject([](TGLBaseSceneObject& o, TProgramInfo& info) {
                   o.TranslateXYZ(SingleParam(info, "X"), SingleParam(info, "Y"), SingleParam(info, "Z"));
                 }));
  h.emplace_back("SetObjectPosition", OnObject([](TGLBaseSceneObject& o, TProgramInfo& info) {
                   o.Position()->SetX(SingleParam(info, "X"));
                   o.Position()->SetY(SingleParam(info, "Y"));
                   o.Position()->SetZ(SingleParam(info, "Z"));
                 }));
  h.emplace_back("MoveObject", OnObject([](TGLBaseSceneObject& o, TProgramInfo& info) {
                   o.Move(SingleParam(info, "Move"));
                 }));
  h.emplace_back("SetObjectScale", OnObject([](TGLBaseSceneObject& o, TProgramInfo& info) {
                   o.Scale()->SetX(SingleParam(info, "X"));
                   o.Scale()->SetY(SingleParam(info, "Y"));
                   o.Scale()->SetZ(SingleParam(info, "Z"));
                 }));
  h.emplace_back("SetObjectScaleX", OnObject([](TGLBaseSceneObject& o, TProgramInfo& info) {
                   o.Scale()->SetX(SingleParam(info, "Scale"));
                 }));
  h.emplace_back("SetObjectScaleY", OnObject([](TGLBaseSceneObject& o, TProgramInfo& info) {
                   o.Scale()->SetY(SingleParam(info, "Scale"));
                 }));
  h.emplace_back("SetObjectScaleZ", OnObject([](TGLBaseSceneObject& o, TProgramInfo& info) {
                   o.Scale()->SetZ(SingleParam(info, "Scale"));
                 }));
  h.emplace_back("GetObjectPositionX", ObjectGetter([](TGLBaseSceneObject& o) { return FloatResult(o.Position()->X()); }));
  h.emplace_back("GetObjectPositionY", ObjectGetter([](TGLBaseSceneObject& o) { return FloatResult(o.Position()->Y()); }));
  h.emplace_back("GetObjectPositionZ", ObjectGetter([](TGLBaseSceneObject& o) { return FloatResult(o.Position()->Z()); }));
  h.emplace_back("GetObjectScaleX", ObjectGetter([](TGLBaseSceneObject& o) { return FloatResult(o.Scale()->X()); }));
  h.emplace_back("GetObjectScaleY", ObjectGetter([](TGLBaseSceneObject& o) { return FloatResult(o.Scale()->Y()); }));
  h.emplace_back("GetObjectScaleZ", ObjectGetter([](TGLBaseSceneObject& o) { return FloatResult(o.Scale()->Z()); }));
  h.emplace_back("GetObjectRollAngle", ObjectGetter([](TGLBaseSceneObject& o) { return FloatResult(o.RollAngle()); }));
  h.emplace_back("GetObjectTurnAngle", ObjectGetter([](TGLBaseSceneObject& o) { return FloatResult(o.TurnAngle()); }));
  h.emplace_back("GetObjectPitchAngle", ObjectGetter([](TGLBaseSceneObject& o) { return FloatResult(o.PitchAngle()); }));
  h.emplace_back("ObjectExists", [](TProgramInfo& info) {
    info.WriteResult(LookupObjectParam(info, "ObjectName") != nullptr);
  });
  h.emplace_back("GetObjectDistance", [](TProgramInfo& info) {
    TGLBaseSceneObject *a, *b;
    if (FindPair(info, "ObjectName1", "ObjectName2", a, b)) info.WriteResult(FloatResult(a->DistanceToObject(b)));
  });
  h.emplace_back("HideObject", OnObject([](TGLBaseSceneObject& o, TProgramInfo&) { o.SetVisible(false); }));
  h.emplace_back("ShowObject", OnObject([](TGLBaseSceneObject& o, TProgramInfo&) { o.SetVisible(true); }));
  h.emplace_back("DestroyObject", OnObject([](TGLBaseSceneObject&, TProgramInfo& info) {
                   GameSession(info).State().PendingDestroyNames.push_back(StringParam(info, "ObjectName"));
                 }));
  h.emplace_back("SetObjectHierarchicalParent", [](TProgramInfo& info) {
    TGLBaseSceneObject *object, *parent;
    if (!FindPair(info, "ObjectName", "ObjectParentName", object, parent)) return;
    // Under itself or under one of its own children the object would leave the tree a loop.
    if (object->HoldsInSubtree(parent))
      return TFormEventos::ShowScriptError("Object \"" + StringParam(info, "ObjectName") + "\" cannot go under \"" +
                                           StringParam(info, "ObjectParentName") + "\", which it holds.");
    object->MoveUnder(parent);
  });
  h.emplace_back("SetObjectMaterial", OnObject(&SetMaterial));
  h.emplace_back("PointObjectTo", [](TProgramInfo& info) {
    TGLBaseSceneObject *object, *target;
    if (FindPair(info, "ObjectName1", "ObjectName2", object, target)) PointObjectAt(*object, target->AbsolutePosition());
  });
  const char* setOffsets[] = {"SetTextureOffsetX", "SetTextureOffsetY", "SetTextureOffsetZ"};
  const char* getOffsets[] = {"GetTextureOffsetX", "GetTextureOffsetY", "GetTextureOffsetZ"};
  for (int axis = 0; axis < 3; ++axis) {
    h.emplace_back(setOffsets[axis], SetTextureOffset(axis));
    h.emplace_back(getOffsets[axis], GetTextureOffset(axis));
  }
}

}  // namespace kv
