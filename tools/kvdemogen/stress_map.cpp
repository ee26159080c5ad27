// The stress map: primitives of eight kinds in turn on a grid 4 units apart around the centre,
// every tenth one solid; materials in turn; scripted objects spread evenly.
#include "stress_map.h"

#include <cmath>
#include <cstdio>

#include "platform/datapacket.h"
#include "table_text.h"

namespace kv::demo {

namespace {

constexpr const char* kKinds[] = {"Cube", "Sphere", "Cylinder", "Cone", "Plane", "Toro", "Dodecaedro", "Icosaedro"};

// Every line ends in a newline, the last one included, so that the END that Row puts after the
// script starts a line of its own.
constexpr const char* kLoopScript = "var n: Integer = 1;\nn := n * 3 + 1;\nif n > 1000 then n := 0;\n";

// Builds one row of the table from its index alone. Materials must be at least 1, because the
// material code is index % Materials + 1.
std::string Row(int index, int side, const TStressMapSize& size) {
  // The division rounds down, so the test below also caps the count: 5000 objects with 300 scripts
  // give a step of 16, and rows after 4784 stay plain.
  const int scriptEvery = size.ScriptedObjects > 0 ? size.Objects / size.ScriptedObjects : 0;
  const bool scripted = scriptEvery > 0 && index % scriptEvery == 0 && index / scriptEvery < size.ScriptedObjects;
  const bool solid = index % 10 == 5;
  const double x = (index % side - side / 2) * 4.0, z = (index / side - side / 2) * 4.0;
  // A default row takes about 460 characters. snprintf cuts off a row longer than 639, so added
  // fields must still fit; the script is appended to the string afterwards.
  char text[640];
  std::snprintf(text, sizeof text,
                "[row]\nCod = %d\nNome = Stress%d\nTipo = %s\nCodObjeto = 0\nCodMaterial = %d\n"
                "PositionX = %g\nPositionY = 1\nPositionZ = %g\nScaleX = 1\nScaleY = 1\nScaleZ = 1\n"
                "PitchAngle = 0\nRollAngle = 0\nTurnAngle = 0\nVisible = true\nSolid = %s\n"
                "CollisionType = Static\nBounceFactor = 0\nFriction = 1\nSlideOrBounce = Slide\n"
                "CollisionScaleX = 1\nCollisionScaleY = 1\nCollisionScaleZ = 1\nRotationOrderRoll = 0\n"
                "RotationOrderTurn = 0\nRotationOrderPitch = 0\nEnableClipping = false\n",
                index + 1, index + 1, kKinds[index % 8], index % size.Materials + 1, x, z, solid ? "true" : "false");
  std::string row = text;
  if (scripted) row += std::string("ScriptOnLoop = <<END\n") + kLoopScript + "END\n";
  return row + "\n";
}

}  // namespace

std::string StressMapText(const TStressMapSize& size) {
  // The smallest square that holds all objects: 5000 gives a side of 71, so x and z run from -140
  // to 140.
  const int side = int(std::ceil(std::sqrt(double(size.Objects))));
  std::string text = "table CDSMapa\n\n";
  for (int i = 0; i < size.Objects; ++i) text += Row(i, side, size);
  return text;
}

void WriteStressMap(const std::string& path, const TStressMapSize& size) {
  SaveDataPacketFile(*ParseTableText(StressMapText(size), "stress map", "."), path);
}

}  // namespace kv::demo
