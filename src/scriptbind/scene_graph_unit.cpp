// "SceneGraph": TGLCoordinates and TGLBaseSceneObject over the engine's scene graph. The
// coordinates a script gets from a scene object are the object's own, not copies: writing through
// them moves the object at once, and they stay valid only while the object lives.
#include "core/scene/base_scene_object.h"
#include "scriptbind/binding_helpers.h"
#include "scriptbind/binding_units.h"
#include "scriptbind/engine_object_link.h"

namespace kv {

namespace {

using TCoords = TGLCoordinates;
using TNode = TGLBaseSceneObject;

// Widening keeps the single's exact value, so a script that stores 0.1 reads back about
// 0.1000000015 and should not compare it for equality with 0.1.
void ResultFloat(TProgramInfo& info, float value) { info.WriteResult(static_cast<double>(value)); }
// The value of a parameter read through its view, as a single.
float ValueArg(TProgramInfo& info) { return static_cast<float>(info.Vars("Value")->Value().AsFloat()); }

// The coordinates passed as Value; raises rather than reading from a missing object.
const TCoords& CoordsArg(TProgramInfo& info) {
  // An object that is not a TGLCoordinates gives null just as nil does, so both raise the same
  // message. The reference returned is to the engine's own coordinates, which may belong to the
  // very node being changed.
  auto* coords = EngineObjectAs<TCoords>(info.ReadVarExternalObject("Value"));
  if (!coords) throw Exception("Value parameter is unassigned.");
  return *coords;
}

// One of the node's own coordinates, as a script TGLCoordinates.
void WriteCoords(TProgramInfo& info, TNode& node, TCoords* coords) {
  // Coordinates are not components and cannot announce their own end, so the link is tied to the
  // node. When the node is freed, the links to its position, direction, up and scale go with it.
  info.WriteResult(info.WrapExternalObject(TEngineObjectLink::For(coords, &node), false, true));
}

// One method to declare. An empty Result marks a procedure, and DeclareMembers tells the two kinds
// apart by that alone. The names are held as plain pointers, so they must be literals or other
// storage that lasts until the declaration.
struct TMember {
  const char* Name;
  TScrParams Params;
  const char* Result;
  TMethodEvalEvent Run;
};

std::vector<TMember> CoordinatesMethods() {
  std::vector<TMember> methods;
  // The position in these arrays is the axis number given to the engine: "SetZ" is entry 2 and
  // calls SetCoordinate(2, value), and "GetZ" reads element 2 of AsVector. Reordering one array
  // would make a name act on another axis.
  static const char* setters[] = {"SetX", "SetY", "SetZ", "SetW"};
  static const char* getters[] = {"GetX", "GetY", "GetZ", "GetW"};
  for (int axis = 0; axis < 4; ++axis)
    methods.push_back({setters[axis], {Param("Value", "Float")}, "", OnHost<TCoords>([axis](TProgramInfo& i, TCoords& c) {
                         c.SetCoordinate(axis, FloatArg(i, "Value"));
                       })});
  for (int axis = 0; axis < 4; ++axis)
    methods.push_back({getters[axis], {}, "Float", OnHost<TCoords>([axis](TProgramInfo& i, TCoords& c) {
                         ResultFloat(i, c.AsVector()[axis]);
                       })});
  // The handlers look these parameters up by name, so "x", "y", "z" and "w" must match the
  // FloatArg calls of SetVector and SetPoint.
  const TScrParams xyz = {Param("x", "Float"), Param("y", "Float"), Param("z", "Float")};
  TScrParams xyzw = xyz;
  xyzw.push_back(Param("w", "Float"));
  auto more = std::vector<TMember>{
      {"SetVector", xyzw, "", OnHost<TCoords>([](TProgramInfo& i, TCoords& c) {
         c.SetVector(FloatArg(i, "x"), FloatArg(i, "y"), FloatArg(i, "z"), FloatArg(i, "w"));
       })},
      {"SetPoint", xyz, "", OnHost<TCoords>([](TProgramInfo& i, TCoords& c) {
         c.SetPoint(FloatArg(i, "x"), FloatArg(i, "y"), FloatArg(i, "z"));
       })},
      {"SetToZero", {}, "", OnHost<TCoords>([](TProgramInfo&, TCoords& c) { c.SetToZero(); })},
      {"SetAsVector", {Param("Value", "TVector")}, "",
       OnHost<TCoords>([](TProgramInfo& i, TCoords& c) { c.SetAsVector(VectorArg(i, "Value")); })},
      {"GetAsVector", {}, "TVector", OnHost<TCoords>([](TProgramInfo& i, TCoords& c) { WriteVectorResult(i, c.AsVector()); })},
      {"GetAsString", {}, "String", OnHost<TCoords>([](TProgramInfo& i, TCoords& c) { i.WriteResult(c.GetAsString()); })},
      {"Translate", {Param("translationVector", "TVector")}, "",
       OnHost<TCoords>([](TProgramInfo& i, TCoords& c) { c.Translate(VectorArg(i, "translationVector")); })},
      {"AddScaledVector", {Param("factor", "Float"), Param("translationVector", "TVector")}, "",
       OnHost<TCoords>([](TProgramInfo& i, TCoords& c) {
         // The script passes the factor first and the engine takes it second. Reading by name
         // makes the swap harmless.
         c.AddScaledVector(VectorArg(i, "translationVector"), FloatArg(i, "factor"));
       })},
      {"Rotate", {Param("anAxis", "TVector"), Param("anAngle", "Float")}, "",
       OnHost<TCoords>([](TProgramInfo& i, TCoords& c) { c.Rotate(VectorArg(i, "anAxis"), FloatArg(i, "anAngle")); })},
      {"Normalize", {}, "", OnHost<TCoords>([](TProgramInfo&, TCoords& c) { c.Normalize(); })},
      {"Invert", {}, "", OnHost<TCoords>([](TProgramInfo&, TCoords& c) { c.Invert(); })},
      {"Scale", {Param("factor", "Float")}, "",
       OnHost<TCoords>([](TProgramInfo& i, TCoords& c) { c.Scale(FloatArg(i, "factor")); })},
      {"Equals", {Param("aVector", "TVector")}, "Boolean",
       OnHost<TCoords>([](TProgramInfo& i, TCoords& c) { i.WriteResult(c.Equals(VectorArg(i, "aVector"))); })},
  };
  methods.insert(methods.end(), more.begin(), more.end());
  return methods;
}

// A Float property of the node: its setter (reading Value through its view) and its getter.
template <class Set, class Get>
void AddAngle(std::vector<TMember>& methods, const char* setName, const char* getName, Set set, Get get) {
  // The accessors are member function pointers whose types are deduced, so an overloaded engine
  // method could not be passed without a cast. They are captured by value because the handler runs
  // long after this function has returned.
  methods.push_back({setName, {Param("Value", "Float")}, "",
                     OnHost<TNode>([set](TProgramInfo& i, TNode& n) { (n.*set)(ValueArg(i)); })});
  methods.push_back({getName, {}, "Float", OnHost<TNode>([get](TProgramInfo& i, TNode& n) { ResultFloat(i, (n.*get)()); })});
}

// A vector property of the node in world space.
template <class Set, class Get>
void AddAbsolute(std::vector<TMember>& methods, const char* setName, const char* getName, Set set, Get get) {
  // VectorArg builds a new engine vector from the script's array, so the node never sees the
  // script's own storage.
  methods.push_back({setName, {Param("Value", "TVector")}, "",
                     OnHost<TNode>([set](TProgramInfo& i, TNode& n) { (n.*set)(VectorArg(i, "Value")); })});
  methods.push_back({getName, {}, "TVector", OnHost<TNode>([get](TProgramInfo& i, TNode& n) { WriteVectorResult(i, (n.*get)()); })});
}

// One of the node's coordinates: the setter hands the passed coordinates to `assign`.
template <class Assign>
void AddCoords(std::vector<TMember>& methods, const char* setName, const char* getName, Assign assign,
               TCoords* (TNode::*get)() const) {
  // The setter is a callable rather than a member pointer because the properties differ in what
  // they take over: position uses three components, direction and up the whole vector, and scale
  // an Assign.
  methods.push_back({setName, {Param("Value", "TGLCoordinates")}, "", OnHost<TNode>(assign)});
  // The getter gives out the live coordinates. Writing X on the result therefore runs SetX on the
  // coordinates themselves and does not pass through SetPosition.
  methods.push_back({getName, {}, "TGLCoordinates",
                     OnHost<TNode>([get](TProgramInfo& i, TNode& n) { WriteCoords(i, n, (n.*get)()); })});
}

// Builds the list in memory only. Nothing reaches the symbol table until DeclareMembers walks it.
std::vector<TMember> SceneObjectMethods() {
  std::vector<TMember> m = {
      {"SetVisible", {Param("Value", "Boolean")}, "",
       OnHost<TNode>([](TProgramInfo& i, TNode& n) { n.SetVisible(i.Vars("Value")->Value().AsBoolean()); })},
      {"GetVisible", {}, "Boolean", OnHost<TNode>([](TProgramInfo& i, TNode& n) { i.WriteResult(n.Visible()); })},
      {"SetMatrix", {Param("Value", "TMatrix")}, "",
       OnHost<TNode>([](TProgramInfo& i, TNode& n) { n.SetMatrix(MatrixArg(i, "Value")); })},
      {"GetMatrix", {}, "TMatrix", OnHost<TNode>([](TProgramInfo& i, TNode& n) { WriteMatrixResult(i, n.Matrix()); })},
      {"AbsoluteMatrix", {}, "TMatrix", OnHost<TNode>([](TProgramInfo& i, TNode& n) { WriteMatrixResult(i, n.AbsoluteMatrix()); })},
      {"InvAbsoluteMatrix", {}, "TMatrix",
       OnHost<TNode>([](TProgramInfo& i, TNode& n) { WriteMatrixResult(i, n.InvAbsoluteMatrix()); })},
  };
  AddAbsolute(m, "SetAbsolutePosition", "GetAbsolutePosition", &TNode::SetAbsolutePosition, &TNode::AbsolutePosition);
  AddAbsolute(m, "SetAbsoluteUp", "GetAbsoluteUp", &TNode::SetAbsoluteUp, &TNode::AbsoluteUp);
  AddAbsolute(m, "SetAbsoluteDirection", "GetAbsoluteDirection", &TNode::SetAbsoluteDirection,
              &TNode::AbsoluteDirection);
  AddCoords(m, "SetPosition", "GetPosition", [](TProgramInfo& i, TNode& n) {
    const TCoords& c = CoordsArg(i);
    // Only x, y and z are handed over, so passing (1, 2, 3, 0) sets the position from 1, 2 and 3
    // and ignores the fourth component.
    n.SetPositionXYZ(c.X(), c.Y(), c.Z());
  }, &TNode::Position);
  // Direction and up receive all four components, unlike the position.
  AddCoords(m, "SetDirection", "GetDirection", [](TProgramInfo& i, TNode& n) { n.SetDirection(CoordsArg(i).AsVector()); },
            &TNode::Direction);
  AddCoords(m, "SetUp", "GetUp", [](TProgramInfo& i, TNode& n) { n.SetUp(CoordsArg(i).AsVector()); }, &TNode::Up);
  // Scale copies the coordinates; without any the platform's assignment error for a nil source.
  AddCoords(m, "SetScale", "GetScale", [](TProgramInfo& i, TNode& n) {
    n.Scale()->Assign(EngineObjectAs<TCoords>(i.ReadVarExternalObject("Value")));
  }, &TNode::Scale);
  AddAngle(m, "SetPitchAngle", "GetPitchAngle", &TNode::SetPitchAngle, &TNode::PitchAngle);
  AddAngle(m, "SetTurnAngle", "GetTurnAngle", &TNode::SetTurnAngle, &TNode::TurnAngle);
  AddAngle(m, "SetRollAngle", "GetRollAngle", &TNode::SetRollAngle, &TNode::RollAngle);
  // The outer lambda may capture by reference because it is used only inside this function. The
  // handler it stores must copy the member pointer and the parameter name, and that name must be a
  // literal, since it is looked up again at each call.
  auto step = [&](const char* name, const char* param, void (TNode::*act)(float)) {
    m.push_back({name, {Param(param, "Float")}, "",
                 OnHost<TNode>([act, param](TProgramInfo& i, TNode& n) { (n.*act)(FloatArg(i, param)); })});
  };
  step("Pitch", "angle", &TNode::Pitch);
  step("Turn", "angle", &TNode::Turn);
  step("Roll", "angle", &TNode::Roll);
  step("Move", "ADistance", &TNode::Move);
  m.push_back({"AddChild", {Param("AChild", "TGLBaseSceneObject")}, "", OnHost<TNode>([](TProgramInfo& i, TNode& n) {
                 TExternalObject* child = i.ReadVarExternalObject("AChild");
                 // Nil is caught apart from a wrong class, because EngineObjectAs would return
                 // null for both.
                 if (!child) throw Exception("AChild parameter is unassigned.");
                 auto* node = EngineObjectAs<TNode>(child);
                 // This is reached by other engine objects too, such as a plain TComponent or a
                 // TGLCoordinates, since those have links but are not scene objects.
                 if (!node) throw Exception("AChild parameter is not inheriting from TGLBaseSceneObject.");
                 n.AddChild(node);
               })});
  return m;
}

// The list is taken by value so that the handlers can be moved out of it. The first character of
// Result decides the kind: "" gives a procedure, "Float" a function. Attributes are 0, so none of
// these methods is virtual for scripts.
void DeclareMembers(TSymbolTable& table, TClassSymbol& cls, std::vector<TMember> methods) {
  for (TMember& m : methods)
    DeclareClassMethod(table, cls, *m.Result ? TMethodKind::mkFunction : TMethodKind::mkProcedure, 0, m.Name,
                       m.Params, m.Result, std::move(m.Run));
}

// Properties read through Get<Name> and written through Set<Name> (read-only without a setter).
void DeclareProperties(TSymbolTable& table, TClassSymbol& cls,
                       std::initializer_list<std::pair<const char*, const char*>> properties, bool readOnlyLast) {
  size_t k = 0;
  for (auto [name, type] : properties) {
    // The counter advances only when readOnlyLast is set, because && stops early otherwise. For
    // the five coordinate properties k reaches 5 at AsString, which alone gets no setter.
    bool readOnly = readOnlyLast && ++k == properties.size();
    // Accessor names are composed, so "X" needs methods called GetX and SetX. They must be
    // declared already, since an unknown accessor just leaves that access out.
    DeclareClassProperty(name, type, std::string("Get") + name, readOnly ? "" : std::string("Set") + name, "", false,
                         cls, table);
  }
}

}  // namespace

// Both class names are made visible before any member is declared, and the coordinates are
// completed first because the scene object's methods take and return them. In each class the
// methods precede the properties that name them. The ancestors TPersistent and TComponent come
// from the Classes unit, TVector and TMatrix from VectorGeometry.
void TScrSceneGraphUnit::DeclareSymbols(TSymbolTable& table) {
  DeclareForwardClass("TGLCoordinates", table);
  DeclareForwardClass("TGLBaseSceneObject", table);
  TClassSymbol& coords = *DeclareClassSymbol(table, "TGLCoordinates", "TPersistent");
  DeclareMembers(table, coords, CoordinatesMethods());
  // AsString must stay last, as the true at the end makes the last entry read-only. The W
  // component has no property here and is reached through GetW and SetW.
  DeclareProperties(table, coords, {{"X", "Float"}, {"Y", "Float"}, {"Z", "Float"}, {"AsVector", "TVector"},
                                    {"AsString", "String"}}, true);
  TClassSymbol& node = *DeclareClassSymbol(table, "TGLBaseSceneObject", "TComponent");
  DeclareMembers(table, node, SceneObjectMethods());
  // With false every entry gets a setter. AbsoluteMatrix and InvAbsoluteMatrix have none and are
  // therefore left as plain functions.
  DeclareProperties(table, node, {{"Visible", "Boolean"}, {"Matrix", "TMatrix"}, {"AbsolutePosition", "TVector"},
                                  {"AbsoluteUp", "TVector"}, {"AbsoluteDirection", "TVector"},
                                  {"Position", "TGLCoordinates"}, {"Direction", "TGLCoordinates"},
                                  {"Up", "TGLCoordinates"}, {"Scale", "TGLCoordinates"}, {"PitchAngle", "Float"},
                                  {"TurnAngle", "Float"}, {"RollAngle", "Float"}}, false);
}

}  // namespace kv
