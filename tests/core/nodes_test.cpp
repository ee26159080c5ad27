// Coordinates' stored forms, nodes with their change signals and tessellated drawing, and the
// manager registry.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "core/persist/binary_archive.h"
#include "core/persist/coordinates.h"
#include "core/gl/gl_recording.h"
#include "core/persist/manager_registry.h"
#include "core/scene/nodes.h"
#include "core/gl/tex_coord_routing.h"
#include "platform/streams.h"

namespace kv {
namespace {

// Little-endian 32-bit singles: 1.0 is 00 00 80 3F, 2.0 is 00 00 00 40, 3.0 is 00 00 40 40, then
// 1.0 again for w. The explicit length of 16 is needed because the literal starts with a zero
// byte, where a plain C string would end.
const std::string kCoordinateBytes("\x00\x00\x80\x3F\x00\x00\x00\x40\x00\x00\x40\x40\x00\x00\x80\x3F", 16);

TEST(CoordinatesStream, BinaryPropertyIsTheFourSingles) {
  TGLCoordinates c(nullptr, {1, 2, 3, 1}, csPoint);
  TMemoryStream stream;
  c.WriteBinaryData(stream);
  EXPECT_EQ(stream.Bytes(), kCoordinateBytes);
  TGLCoordinates read(nullptr);
  stream.SetPosition(0);
  read.ReadBinaryData(stream);
  EXPECT_TRUE(read.Equals({1, 2, 3, 1}));
  // Ten bytes hold two singles and half of the third, so the read must raise rather than accept
  // part of a value.
  TMemoryStream shortStream(std::string(10, '\0'));
  EXPECT_THROW(read.ReadBinaryData(shortStream), EReadError);
}

TEST(CoordinatesStream, SettersKeepTheStyle) {
  TGLCoordinates point(nullptr, {0, 0, 0, 1}, csPoint);
  // The point style forces w to 1, so the 7 passed in is dropped; the same style makes the vector
  // setter below fail its assertion.
  point.SetPointFromVector4({1, 2, 3, 7});
  EXPECT_TRUE(point.Equals({1, 2, 3, 1}));
  EXPECT_THROW(point.SetVectorFromAffine({1, 2, 3}), EAssertionFailed);
  TGLCoordinates4 free(nullptr, {0, 0, 0, 0}, csUnknown);
  // With csUnknown there is no style to enforce, and w keeps the 4 it was given.
  free.SetVectorFromVector4({1, 2, 3, 4});
  EXPECT_TRUE(free.Equals({1, 2, 3, 4}));
}

TEST(CoordinatesStream, ArchiveFormCarriesVersionAndFlag) {
  TGLCoordinates c(nullptr, {1, 2, 3, 1}, csPoint);
  TMemoryStream stream;
  TBinaryWriter writer(stream);
  c.SaveToWriter(writer);
  // Integer 0 (int8 type), boolean true, then the raw value.
  EXPECT_EQ(stream.Bytes(), std::string("\x02\x00\x09", 3) + kCoordinateBytes);
  stream.SetPosition(0);
  TBinaryReader reader(stream);
  TGLCoordinates read(nullptr);
  read.LoadFromReader(reader);
  EXPECT_TRUE(read.Equals({1, 2, 3, 1}));
  // A false flag keeps the value.
  TMemoryStream kept(std::string("\x02\x00\x08", 3));
  TBinaryReader keptReader(kept);
  read.LoadFromReader(keptReader);
  EXPECT_TRUE(read.Equals({1, 2, 3, 1}));
}

class TCountingComponent : public TGLUpdateAbleComponent {
public:
  // Counting replaces the inherited reaction to a change, so the test sees exactly how many
  // signals reach the owner.
  void SignalChange(TObject*) override { ++changes; }
  int changes = 0;
};

TEST(Nodes, SignalTheOwnerAndStoreOnlyNonZeroCoordinates) {
  TCountingComponent owner;
  TGLNodes nodes(&owner);
  TGLNode* node = nodes.AddNode(0, 2, 3);
  EXPECT_EQ(owner.changes, 1);
  node->SetX(1.5f);
  EXPECT_EQ(owner.changes, 2);
  // The two setters inside the update block are folded into one signal sent by EndUpdate, which
  // takes the count from 2 to 3 rather than to 4.
  nodes.BeginUpdate();
  node->SetY(0);
  node->SetZ(0);
  nodes.EndUpdate();
  EXPECT_EQ(owner.changes, 3);
  EXPECT_EQ(node->GetDisplayName(), "1.5000; 0.0000; 0.0000");
  // Index 0 is X, now 1.5, which has to be stored; index 1 is Y, which was just set to 0 and can
  // be left out.
  EXPECT_TRUE(node->IsStored(0));
  EXPECT_FALSE(node->IsStored(1));
  // One node spans no plane, so the normal comes back as the zero vector.
  EXPECT_EQ(nodes.PlaneNormal(), TAffineVector3f{});
}

// The distinct vertex positions drawn, from the recorded calls.
std::set<std::string> DrawnVertices(const std::vector<std::string>& calls) {
  // The recorded text of the call is the key, so a position shared by several triangles counts
  // once.
  std::set<std::string> vertices;
  for (const std::string& call : calls)
    if (call.rfind("glVertex3fv", 0) == 0) vertices.insert(call);
  return vertices;
}

TEST(Nodes, TessellateAndDrawPassesSplineVertices) {
  TGLCallRecorder gl;
  TGLNodes nodes(nullptr);
  nodes.AddNode(0, 0, 0);
  nodes.AddNode(1, 0, 0);
  nodes.TessellateAndDraw(false, nullptr, false, 4);
  EXPECT_TRUE(gl.Calls().empty());  // two nodes draw nothing
  nodes.AddNode(0, 1, 0);
  const TAffineVector3f up{0, 0, 1};
  nodes.TessellateAndDraw(false, &up, false, 4);
  EXPECT_EQ(gl.Calls().front(), "glNormal3fv([0 0 1])");
  // Three nodes make two spans of four steps each, and the end point adds one: 2 * 4 + 1 = 9.
  EXPECT_EQ(DrawnVertices(gl.Calls()).size(), 9u);  // k / 4 for k = 0 .. 8
}

TEST(Nodes, SelfIntersectingOutlineGetsAllItsCombinedVertices) {
  TGLCallRecorder gl;
  GLCaps.ARB_multitexture = true;
  RouteTexCoordsToMainUnit();
  // A seven-pointed star drawn in one stroke crosses itself more often than it has nodes.
  TGLNodes star(nullptr);
  for (int i = 0; i < 7; ++i) {
    // Stepping by 3 modulo 7 visits the corners in the order 0, 3, 6, 2, 5, 1, 4, which gives 14
    // crossings for 7 nodes.
    double angle = 2 * 3.14159265358979 * ((i * 3) % 7) / 7;
    star.AddNode(float(std::cos(angle)), float(std::sin(angle)), 0);
  }
  star.TessellateAndDraw(true, nullptr, false, 1);
  // The nodes account for seven positions, so a larger count shows that vertices were made at the
  // crossings.
  EXPECT_GT(DrawnVertices(gl.Calls()).size(), 7u);
  int texCoords = 0;
  for (const std::string& call : gl.Calls()) texCoords += call.rfind("glTexCoord3fv", 0) == 0;
  EXPECT_GT(texCoords, 0);
  RouteTexCoordsToNull();
}

TEST(ManagerRegistry, FindsByClassAndExactName) {
  TGLCadenceAbleComponent manager;
  manager.SetName("Sound");
  AddManagerToRegistry(&manager);
  // The second add must not leave a second entry: the single removal further down is enough to
  // make the lookup return null.
  AddManagerToRegistry(&manager);
  EXPECT_EQ(FindRegisteredManager(TComponent::StaticClass(), "Sound"), &manager);
  // The class passed in filters the result even when the name matches, and the next lookup shows
  // that names are compared with their case.
  EXPECT_EQ(FindRegisteredManager(TGLUpdateAbleComponent::StaticClass(), "Sound"), nullptr);
  EXPECT_EQ(FindRegisteredManager(TComponent::StaticClass(), "sound"), nullptr);
  RemoveManagerFromRegistry(&manager);
  EXPECT_EQ(FindRegisteredManager(TComponent::StaticClass(), "Sound"), nullptr);
}

}  // namespace
}  // namespace kv
