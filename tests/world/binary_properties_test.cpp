// Binary properties of component streams: what the engine's nodes, colours and coordinates write
// and read back.
#include <gtest/gtest.h>

#include <cstring>

#include "core/material/gl_color.h"
#include "core/persist/coordinates.h"
#include "core/scene/base_scene_object.h"
#include "core/scene/behaviours.h"
#include "platform/binary_properties.h"
#include "platform/exceptions.h"

namespace kv {

class TStreamedBehaviour : public TGLBehaviour {
  KV_XCOLLECTION_ITEM(TStreamedBehaviour)
};
// Registration ties the class to its name. The stream names the behaviour's class, and the read
// into `copy` below has to create a TStreamedBehaviour from it.
KV_REGISTER_XCOLLECTION_ITEM(TStreamedBehaviour, TGLBehaviour)

namespace {

// The length is given explicitly because the bytes of a vector contain zeros, at which a plain C
// string would end. Four singles of 4 bytes make the 16, in the machine's own byte order.
std::string BytesOf(const TVector4f& v) { return std::string(reinterpret_cast<const char*>(&v), 16); }

TEST(BinaryProperties, ColoursAndCoordinatesAlwaysWriteTheirFourSingles) {
  TGLColor color(nullptr, {0.25f, 0.5f, 0.75f, 1});
  TGLCoordinates coordinates(nullptr, {1, 2, 3, 1}, csPoint);
  EXPECT_EQ(WriteBinaryProperties(color), (TBinaryProperties{{"Color", BytesOf({0.25f, 0.5f, 0.75f, 1})}}));
  EXPECT_EQ(WriteBinaryProperties(coordinates),
            (TBinaryProperties{{"Coordinates", BytesOf({1, 2, 3, 1})}}));

  TGLColor copy(nullptr);
  ReadBinaryProperties(copy, WriteBinaryProperties(color));
  EXPECT_EQ(copy.Color(), color.Color());
  // Ten bytes hold two and a half singles, so the read has to throw before it stores a part of
  // them.
  EXPECT_THROW(ReadBinaryProperties(copy, {{"Color", std::string(10, '\0')}}), EReadError);
  EXPECT_EQ(copy.Color(), color.Color());  // a short block changes nothing
  TGLCoordinates moved(nullptr);
  ReadBinaryProperties(moved, WriteBinaryProperties(coordinates));
  EXPECT_EQ(moved.AsVector(), (TVector4f{1, 2, 3, 1}));
}

TEST(BinaryProperties, NodesWriteBehavioursOnlyWhileThereAreSome) {
  TGLBaseSceneObject node;
  node.Behaviours();  // read, still empty
  EXPECT_TRUE(WriteBinaryProperties(node).empty());
  // Passing the collection to Create is what puts the behaviour into the node; the returned
  // pointer is not needed.
  XCollectionItemClassOf<TStreamedBehaviour>()->Create(&node.Behaviours());
  const TBinaryProperties stored = WriteBinaryProperties(node);
  ASSERT_EQ(stored.count("BehavioursData"), 1u);
  // The node has no effects, so their block stays out although the behaviours' block is written.
  EXPECT_EQ(stored.count("EffectsData"), 0u);

  TGLBaseSceneObject copy;
  ReadBinaryProperties(copy, stored);
  ASSERT_EQ(copy.Behaviours().Count(), 1);
  EXPECT_STREQ(copy.Behaviours().ItemAt(0)->ClassName(), "TStreamedBehaviour");
}

}  // namespace
}  // namespace kv
