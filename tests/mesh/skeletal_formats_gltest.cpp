// Skeletal models read from MD5 and MS3D files animate when drawn: a red square carried by a bone
// that the file's frames move from the left to the right, read back at both frames.
#include <gtest/gtest.h>

#include <string>

#include "mesh/actor.h"
#include "platform/streams.h"
#include "support/ms3d_test_writer.h"
#include "support/offscreen_scene.h"
#include "support/rgb_colours.h"

namespace kv {
namespace {

constexpr int kSkeletalFormatsSize = 128;

// A square of side 0.4 around the "carrier" joint, which stands at x = -0.5 and moves to 0.5 in
// the second animation frame. Both windings are drawn.
const char* kSquareMesh = R"(MD5Version 10
numJoints 2
numMeshes 1
joints {
	"base" -1 ( 0 0 0 ) ( 0 0 0 )
	"carrier" 0 ( -0.5 0 0 ) ( 0 0 0 )
}
mesh {
	numverts 4
	vert 0 ( 0 0 ) 0 1
	vert 1 ( 0 0 ) 1 1
	vert 2 ( 0 0 ) 2 1
	vert 3 ( 0 0 ) 3 1
	numtris 4
	tri 0 0 1 2
	tri 1 0 2 3
	tri 2 2 1 0
	tri 3 3 2 0
	numweights 4
	weight 0 1 1 ( -0.2 0 -0.2 )
	weight 1 1 1 ( 0.2 0 -0.2 )
	weight 2 1 1 ( 0.2 0 0.2 )
	weight 3 1 1 ( -0.2 0 0.2 )
}
)";

const char* kSquareSlide = R"(MD5Version 10
numFrames 2
numJoints 2
hierarchy {
	"base" -1 0 0
	"carrier" 0 1 0
}
baseframe {
	( 0 0 0 ) ( 0 0 0 )
	( -0.5 0 0 ) ( 0 0 0 )
}
frame 0 {
	-0.5
}
frame 1 {
	0.5
}
)";

std::string SquareMS3D() {
  test::TMS3DTestModel m;
  for (auto [x, y] : {std::pair{-0.7f, -0.2f}, {-0.3f, -0.2f}, {-0.3f, 0.2f}, {-0.7f, 0.2f}})
    m.Vertices.push_back({{x, y, 0}, 1});
  m.Triangles = {{{0, 1, 2}, {}, {}, {}}, {{0, 2, 3}, {}, {}, {}}, {{2, 1, 0}, {}, {}, {}}, {{3, 2, 0}, {}, {}, {}}};
  m.Groups = {{"square", {0, 1, 2, 3}, -1}};
  m.Joints = {{"base", "", {}, {}, {{0, 0, 0}, {0, 0, 0}}, {{0, 0, 0}, {0, 0, 0}}},
              {"carrier", "base", {}, {-0.5f, 0, 0}, {{0, 0, 0}, {0, 0, 0}}, {{0, 0, 0}, {1, 0, 0}}}};
  return test::WriteMS3D(m);
}

class SkeletalFormatDrawing : public OffscreenScene {
protected:
  SkeletalFormatDrawing() : OffscreenScene(kSkeletalFormatsSize) {}
  void SetUp() override {
    OffscreenScene::SetUp();
    scene->Objects()->AddChild(actor);
    actor->Material()->FrontProperties()->Diffuse()->SetColorVector({1, 0, 0, 1});
  }

  // Whether the left and the right place show the square at that frame.
  std::array<bool, 2> ShownAt(int frame) {
    actor->SetCurrentFrame(frame);
    actor->SetCurrentFrameDelta(0);
    actor->StructureChanged();
    viewer->Render();
    const int offset = int(kSkeletalFormatsSize / 2 * 0.5f / 0.85f);  // half a unit from the centre at this view's width
    return {Rgb(kSkeletalFormatsSize / 2 - offset, kSkeletalFormatsSize / 2) != kBlue, Rgb(kSkeletalFormatsSize / 2 + offset, kSkeletalFormatsSize / 2) != kBlue};
  }

  TGLActor* actor = new TGLActor(&owner);
};

TEST_F(SkeletalFormatDrawing, TheFilesFramesMoveTheSquare) {
  for (const char* format : {"md5", "ms3d"}) {
    SCOPED_TRACE(format);
    if (std::string(format) == "md5") {
      TStringStream mesh(kSquareMesh), slide(kSquareSlide);
      actor->LoadModelStream("square.md5mesh", mesh);
      actor->AppendModelStream("slide.md5anim", slide);
    } else {
      TStringStream bytes(SquareMS3D());
      actor->LoadModelStream("square.ms3d", bytes);
    }
    ASSERT_EQ(actor->FrameCount(), 3);
    actor->SetFrameInterpolation(afpNone);
    EXPECT_EQ(ShownAt(1), (std::array<bool, 2>{true, false}));
    EXPECT_EQ(ShownAt(2), (std::array<bool, 2>{false, true}));
  }
}

}  // namespace
}  // namespace kv
