// The demo's hero: blocks (boxes narrowing towards one end) for pelvis, limbs, chest, hands and
// feet, and a round head, placed along joint chains whose angles each animation frame sets.
#include "character.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <stdexcept>

#include "md3_writer.h"
#include "pictures.h"

namespace kv::demo {

namespace {

using TVec = std::array<float, 3>;

TVec Add(TVec a, TVec b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
TVec Sub(TVec a, TVec b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
TVec Scale(TVec a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
float Dot(TVec a, TVec b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
TVec Cross(TVec a, TVec b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }
TVec Normalized(TVec a) {
  const float length = std::sqrt(Dot(a, a));
  return length > 0 ? Scale(a, 1 / length) : TVec{0, 0, 1};
}

float Radians(float degrees) { return degrees * std::numbers::pi_v<float> / 180; }

// Where a part's own space lies: its point p at Origin + p.x Axis[0] + p.y Axis[1] + p.z Axis[2].
struct TPlace {
  TVec Origin{0, 0, 0};
  std::array<TVec, 3> Axis{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

  TVec Direction(TVec d) const { return Add(Add(Scale(Axis[0], d[0]), Scale(Axis[1], d[1])), Scale(Axis[2], d[2])); }
  TVec Point(TVec p) const { return Add(Origin, Direction(p)); }
  // `local`, given in this place's space, in the space this place is given in.
  TPlace Then(const TPlace& local) const {
    return {Point(local.Origin), {Direction(local.Axis[0]), Direction(local.Axis[1]), Direction(local.Axis[2])}};
  }
};

TPlace At(TVec origin) { return {origin, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}}; }
// Turned about y: a limb hanging down swings forward (+x) by a positive angle.
TPlace Swing(float degrees) {
  const float s = std::sin(Radians(degrees)), c = std::cos(Radians(degrees));
  return {{0, 0, 0}, {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}}};
}
// Turned about x: a limb hanging down moves out to the left (+y) by a positive angle.
TPlace Spread(float degrees) {
  const float s = std::sin(Radians(degrees)), c = std::cos(Radians(degrees));
  return {{0, 0, 0}, {{{1, 0, 0}, {0, c, -s}, {0, s, c}}}};
}
// Turned about z: the front turns to the left by a positive angle.
TPlace Twist(float degrees) {
  const float s = std::sin(Radians(degrees)), c = std::cos(Radians(degrees));
  return {{0, 0, 0}, {{{c, s, 0}, {-s, c, 0}, {0, 0, 1}}}};
}

// A region of the suit picture, in texture coordinates (t = 0 at the top).
struct TRegion {
  float S0, T0, S1, T1;
};
// The picture's quarters (hero.jpg, 256 pixels square), two pixels in from their edges.
constexpr float kInset = 2.0f / 256;
constexpr TRegion kShirt{kInset, kInset, 0.5f - kInset, 0.5f - kInset};
constexpr TRegion kTrousers{0.5f + kInset, kInset, 1 - kInset, 0.5f - kInset};
constexpr TRegion kFace{kInset, 0.5f + kInset, 0.5f - kInset, 1 - kInset};
constexpr TRegion kBoots{0.5f + kInset, 0.5f + kInset, 0.75f - kInset, 1 - kInset};
constexpr TRegion kSkin{0.75f + kInset, 0.5f + kInset, 1 - kInset, 1 - kInset};

// One frame of a surface: the vertices in the order the shapes add them, and the triangles and
// texture coordinates, which are the same in every frame.
struct TSurfaceFrame {
  std::vector<TMD3Vertex> Vertices;
  std::vector<std::array<int, 3>> Triangles;
  std::vector<std::array<float, 2>> TexCoords;

  int Vertex(TVec position, TVec normal, float s, float t) {
    Vertices.push_back({position, normal});
    TexCoords.push_back({s, t});
    return int(Vertices.size()) - 1;
  }
  // Two triangles over four vertices counter-clockwise seen from outside; the file keeps them
  // clockwise, as MD3 readers expect.
  void Quad(int a, int b, int c, int d) {
    Triangles.push_back({a, c, b});
    Triangles.push_back({a, d, c});
  }
  // A flat face with the region's top left at `a`, top right at `b`: `inside` is a point behind
  // it, which decides the winding.
  void Face(TVec a, TVec b, TVec c, TVec d, TVec inside, const TRegion& r) {
    TVec normal = Normalized(Cross(Sub(b, a), Sub(d, a)));
    const bool outward = Dot(normal, Sub(a, inside)) >= 0;
    if (!outward) normal = Scale(normal, -1);
    const int ia = Vertex(a, normal, r.S0, r.T0), ib = Vertex(b, normal, r.S1, r.T0);
    const int ic = Vertex(c, normal, r.S1, r.T1), id = Vertex(d, normal, r.S0, r.T1);
    if (outward)
      Quad(ia, ib, ic, id);
    else
      Quad(ia, id, ic, ib);
  }
  // A box from `low` to `high` in the space of `at`, its bottom (low z) narrowed by `taper` about
  // its middle; every face shows the whole region, its top edge up.
  void Block(const TPlace& at, TVec low, TVec high, float taper, const TRegion& r) {
    const float cx = (low[0] + high[0]) / 2, cy = (low[1] + high[1]) / 2;
    auto corner = [&](int x, int y, int z) {
      const float f = z ? 1 : taper;
      return at.Point({cx + ((x ? high[0] : low[0]) - cx) * f, cy + ((y ? high[1] : low[1]) - cy) * f, z ? high[2] : low[2]});
    };
    const TVec inside = at.Point({cx, cy, (low[2] + high[2]) / 2});
    static constexpr int kFaces[6][4][3] = {
        {{1, 0, 1}, {1, 1, 1}, {1, 1, 0}, {1, 0, 0}}, {{0, 1, 1}, {0, 0, 1}, {0, 0, 0}, {0, 1, 0}},
        {{1, 1, 1}, {0, 1, 1}, {0, 1, 0}, {1, 1, 0}}, {{0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {0, 0, 0}},
        {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}};
    for (const auto& f : kFaces) {
      auto p = [&](int i) { return corner(f[i][0], f[i][1], f[i][2]); };
      Face(p(0), p(1), p(2), p(3), inside, r);
    }
  }
  // An ellipsoid around `centre` with smooth normals; the region wraps around it with its middle
  // column facing forward (+x) and its top row at the top.
  void Ellipsoid(const TPlace& at, TVec centre, TVec radii, const TRegion& r) {
    constexpr int kRings = 8, kSegments = 12;
    const int first = int(Vertices.size());
    for (int i = 0; i <= kRings; ++i)
      for (int j = 0; j <= kSegments; ++j) {
        const float theta = std::numbers::pi_v<float> * float(i) / kRings;
        const float phi = 2 * std::numbers::pi_v<float> * float(j) / kSegments - std::numbers::pi_v<float>;
        const TVec d{std::cos(phi) * std::sin(theta), std::sin(phi) * std::sin(theta), std::cos(theta)};
        const TVec normal = Normalized({d[0] / radii[0], d[1] / radii[1], d[2] / radii[2]});
        Vertex(at.Point(Add(centre, {d[0] * radii[0], d[1] * radii[1], d[2] * radii[2]})), at.Direction(normal),
               r.S0 + (r.S1 - r.S0) * float(j) / kSegments, r.T0 + (r.T1 - r.T0) * float(i) / kRings);
      }
    // Seen from outside, j runs to the right and i downwards.
    auto index = [&](int i, int j) { return first + i * (kSegments + 1) + j; };
    for (int i = 0; i < kRings; ++i)
      for (int j = 0; j < kSegments; ++j) Quad(index(i, j), index(i + 1, j), index(i + 1, j + 1), index(i, j + 1));
  }
};

// ---- Poses

struct TLegPose {
  float Thigh = 0;  // forward swing at the hip, degrees
  float Knee = 0;   // the shin's bend backwards
};

struct TLowerPose {
  TLegPose Left, Right;
  float Spread = 0;      // both legs out sideways
  bool Grounded = true;  // the lower foot rests at z = -1 (else the pelvis stays where it is)
};

struct TArmPose {
  float Swing = 0;  // forward at the shoulder
  float Elbow = 0;  // the forearm's bend forwards
};

struct TUpperPose {
  TArmPose Left, Right;
  float Spread = 0;  // both arms out sideways
  float Lean = 0;    // the chest tips forward at the waist
  float Twist = 0;   // the chest turns left (the head keeps looking ahead)
  float Breath = 0;  // the chest rises
};

constexpr float kHipZ = -0.13f, kThigh = 0.4f, kShin = 0.4f, kFloorZ = -1;

TPlace Hip(const TPlace& root, const TLowerPose& pose, int side, const TLegPose& leg) {
  return root.Then(At({0, 0.1f * float(side), kHipZ})).Then(Spread(pose.Spread * float(side))).Then(Swing(leg.Thigh));
}
TPlace Knee(const TPlace& hip, const TLegPose& leg) { return hip.Then(At({0, 0, -kThigh})).Then(Swing(-leg.Knee)); }
// The ankle, turned back level with the ground.
TPlace Ankle(const TPlace& knee, const TLowerPose& pose, int side, const TLegPose& leg) {
  return knee.Then(At({0, 0, -kShin})).Then(Swing(leg.Knee - leg.Thigh)).Then(Spread(-pose.Spread * float(side)));
}
constexpr TVec kFootLow{-0.07f, -0.065f, -0.07f}, kFootHigh{0.17f, 0.065f, 0};

// How far the legs must move down for the lower foot's sole to touch the floor.
float GroundOffset(const TLowerPose& pose) {
  float lowest = 0;
  for (const auto& [side, leg] : {std::pair{1, pose.Left}, {-1, pose.Right}}) {
    const TPlace ankle = Ankle(Knee(Hip({}, pose, side, leg), leg), pose, side, leg);
    for (float x : {kFootLow[0], kFootHigh[0]}) lowest = std::min(lowest, ankle.Point({x, 0, kFootLow[2]})[2]);
  }
  return pose.Grounded ? kFloorZ - lowest : 0;
}

// The legs' frame: the surface's vertices and tag_torso's placement.
TPlace BuildLower(TSurfaceFrame& out, const TLowerPose& pose) {
  const TPlace root = At({0, 0, GroundOffset(pose)});
  out.Block(root, {-0.11f, -0.19f, -0.2f}, {0.11f, 0.19f, 0}, 0.9f, kTrousers);
  for (const auto& [side, leg] : {std::pair{1, pose.Left}, {-1, pose.Right}}) {
    const TPlace hip = Hip(root, pose, side, leg), knee = Knee(hip, leg);
    out.Block(hip, {-0.08f, -0.08f, -kThigh}, {0.08f, 0.08f, 0.03f}, 0.75f, kTrousers);
    out.Block(knee, {-0.065f, -0.065f, -kShin}, {0.065f, 0.065f, 0.03f}, 0.8f, kTrousers);
    out.Block(Ankle(knee, pose, side, leg), kFootLow, kFootHigh, 1, kBoots);
  }
  return root;
}

struct TUpperPlaces {
  TPlace Head, Weapon;
};

// The torso's frame: the surface's vertices, tag_head's and tag_weapon's placements.
TUpperPlaces BuildUpper(TSurfaceFrame& out, const TUpperPose& pose) {
  const TPlace chest = Swing(pose.Lean).Then(Twist(pose.Twist)).Then(At({0, 0, pose.Breath}));
  out.Block(chest, {-0.12f, -0.22f, 0}, {0.12f, 0.22f, 0.5f}, 0.8f, kShirt);
  out.Block(chest, {-0.05f, -0.05f, 0.48f}, {0.05f, 0.05f, 0.56f}, 1, kSkin);
  TPlace rightHand;
  for (const auto& [side, arm] : {std::pair{1, pose.Left}, {-1, pose.Right}}) {
    const TPlace shoulder =
        chest.Then(At({0, 0.28f * float(side), 0.44f})).Then(Spread(pose.Spread * float(side))).Then(Swing(arm.Swing));
    const TPlace elbow = shoulder.Then(At({0, 0, -0.29f})).Then(Swing(arm.Elbow));
    const TPlace hand = elbow.Then(At({0, 0, -0.26f}));
    out.Block(shoulder, {-0.06f, -0.06f, -0.3f}, {0.06f, 0.06f, 0.04f}, 0.85f, kShirt);
    out.Block(elbow, {-0.05f, -0.05f, -0.26f}, {0.05f, 0.05f, 0.02f}, 0.85f, kShirt);
    out.Block(hand, {-0.045f, -0.04f, -0.1f}, {0.045f, 0.04f, 0}, 0.8f, kSkin);
    if (side < 0) rightHand = hand.Then(At({0, 0, -0.05f}));
  }
  return {chest.Then(At({0, 0, 0.55f})).Then(Twist(-pose.Twist)), rightHand};
}

// ---- Animations: `t` runs from 0 to 1 over the frames (a looping one stops a frame short of 1).

float Wave(float t, float offset = 0) { return std::sin(2 * std::numbers::pi_v<float> * (t + offset)); }
float Beat(float t, float offset = 0) { return std::cos(2 * std::numbers::pi_v<float> * (t + offset)); }

TLegPose Stride(float t, float offset, float swing, float bend) {
  return {swing * Wave(t, offset), 5 + bend * std::max(0.0f, Beat(t, offset))};
}

TLowerPose Slump(float t) { return {{70 * t, 120 * t}, {70 * t, 120 * t}, 4, true}; }
TLowerPose Idle(float t) { return {{3 + 2 * Wave(t), 6 + 4 * Wave(t)}, {3 + 2 * Wave(t), 6 + 4 * Wave(t)}, 3, true}; }
TLowerPose Walk(float t) { return {Stride(t, 0, 28, 45), Stride(t, 0.5f, 28, 45), 0, true}; }
TLowerPose Run(float t) { return {Stride(t, 0, 42, 75), Stride(t, 0.5f, 42, 75), 0, true}; }
TLowerPose Tuck(float t) { return {{45 * t, 80 * t}, {25 * t, 50 * t}, 4, false}; }
TLowerPose Turn(float t) { return {Stride(t, 0, 12, 15), Stride(t, 0.5f, 12, 15), 2, true}; }

TUpperPose SlumpUpper(float t) { return {{20 * t, 30 * t}, {20 * t, 30 * t}, 8, 35 * t, 0, 0}; }
TUpperPose Stand(float t) {
  return {{3 * Wave(t), 8}, {-3 * Wave(t), 8}, 6, 0, 0, 0.01f * (1 + Wave(t))};
}
// The arms swing against the legs: the left arm forward with the right leg.
TUpperPose Swinging(float t) {
  return {{-28 * Wave(t), 25}, {28 * Wave(t), 25}, 5, 4, 6 * Wave(t), 0};
}
TUpperPose Raised(float t) { return {{140 * t, 10}, {140 * t, 10}, 15 * t, -5 * t, 0, 0.02f * t}; }

enum class TPart { Both, Torso, Legs };

struct TAnimation {
  const char* Name;
  TPart Part;
  int Frames;
  bool Loops;
  int FramesPerSecond;
  TLowerPose (*Lower)(float t);  // the legs' poses (shared and legs animations)
  TUpperPose (*Upper)(float t);  // the torso's (shared and torso animations)
};

// In animation.cfg's order: the shared frames, the torso's, the legs'.
constexpr TAnimation kAnimations[] = {
    {"BOTH_DEATH1", TPart::Both, 6, false, 10, Slump, SlumpUpper},
    {"TORSO_STAND", TPart::Torso, 8, true, 7, nullptr, Stand},
    {"TORSO_WALK", TPart::Torso, 8, true, 10, nullptr, Swinging},
    {"TORSO_JUMP", TPart::Torso, 4, false, 12, nullptr, Raised},
    {"LEGS_IDLE", TPart::Legs, 8, true, 7, Idle, nullptr},
    {"LEGS_WALK", TPart::Legs, 8, true, 10, Walk, nullptr},
    {"LEGS_RUN", TPart::Legs, 8, true, 14, Run, nullptr},
    {"LEGS_JUMP", TPart::Legs, 4, false, 12, Tuck, nullptr},
    {"LEGS_TURN", TPart::Legs, 4, true, 10, Turn, nullptr},
};

float Progress(const TAnimation& a, int frame) {
  return a.Loops ? float(frame) / float(a.Frames) : float(frame) / float(std::max(1, a.Frames - 1));
}

TMD3TagPlacement Tag(const char* name, const TPlace& place) {
  TMD3TagPlacement tag{name, place.Origin, {}};
  for (int k = 0; k < 3; ++k) tag.Axis[size_t(k)] = place.Axis[size_t(k)];
  return tag;
}

// A one-surface model from frames that `build` adds, each returning the frame's tags.
template <typename TBuild>
TMD3Model Model(const std::string& name, const std::string& surface, int frames, TBuild build) {
  TMD3Model model{name, {}, {{surface, "models/players/hero/hero.jpg", {}, {}, {}}}};
  TMD3Surface& s = model.Surfaces[0];
  for (int f = 0; f < frames; ++f) {
    TSurfaceFrame frame;
    std::vector<TMD3TagPlacement> tags = build(frame, f);
    if (!tags.empty()) model.Tags.push_back(std::move(tags));
    if (f == 0) s.Triangles = frame.Triangles, s.TexCoords = frame.TexCoords;
    s.Frames.push_back(std::move(frame.Vertices));
  }
  return model;
}

// The frames of one model in order: (animation, frame within it) for the animations `uses` takes.
std::vector<std::pair<const TAnimation*, int>> FramesOf(bool (*uses)(const TAnimation&)) {
  std::vector<std::pair<const TAnimation*, int>> frames;
  for (const TAnimation& a : kAnimations)
    if (uses(a))
      for (int f = 0; f < a.Frames; ++f) frames.emplace_back(&a, f);
  return frames;
}

std::string AnimationConfig() {
  std::string text =
      "// The demo hero's animations: first frame, frames, looping frames, frames per second.\r\n"
      "// upper.md3 holds the BOTH and TORSO frames, lower.md3 the BOTH and LEGS frames.\r\n"
      "sex m\r\n\r\n";
  int first = 0;
  for (const TAnimation& a : kAnimations) {
    text += std::to_string(first) + " " + std::to_string(a.Frames) + " " + std::to_string(a.Loops ? a.Frames : 0) +
            " " + std::to_string(a.FramesPerSecond) + " // " + a.Name + "\r\n";
    first += a.Frames;
  }
  return text;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  if (!out.flush()) throw std::runtime_error(path + ": cannot be written");
}

}  // namespace

void WriteDemoCharacter(const std::string& folder) {
  const auto lowerFrames = FramesOf([](const TAnimation& a) { return a.Lower != nullptr; });
  const auto upperFrames = FramesOf([](const TAnimation& a) { return a.Upper != nullptr; });
  const TMD3Model lower = Model("lower", "l_legs", int(lowerFrames.size()), [&](TSurfaceFrame& frame, int f) {
    const auto [animation, n] = lowerFrames[size_t(f)];
    return std::vector{Tag("tag_torso", BuildLower(frame, animation->Lower(Progress(*animation, n))))};
  });
  const TMD3Model upper = Model("upper", "u_torso", int(upperFrames.size()), [&](TSurfaceFrame& frame, int f) {
    const auto [animation, n] = upperFrames[size_t(f)];
    const TUpperPlaces places = BuildUpper(frame, animation->Upper(Progress(*animation, n)));
    return std::vector{Tag("tag_head", places.Head), Tag("tag_weapon", places.Weapon)};
  });
  const TMD3Model head = Model("head", "h_head", 1, [](TSurfaceFrame& frame, int) {
    frame.Ellipsoid({}, {0.01f, 0, 0.17f}, {0.15f, 0.135f, 0.18f}, kFace);
    return std::vector<TMD3TagPlacement>{};
  });
  WriteFile(folder + "/lower.md3", MD3FileBytes(lower));
  WriteFile(folder + "/upper.md3", MD3FileBytes(upper));
  WriteFile(folder + "/head.md3", MD3FileBytes(head));
  WriteFile(folder + "/animation.cfg", AnimationConfig());
  for (const auto& [file, surface] : {std::pair{"Lower_default.skin", "l_legs"}, {"Upper_default.skin", "u_torso"},
                                      {"Head_default.skin", "h_head"}})
    WriteFile(folder + "/" + file, std::string(surface) + ",models/players/hero/hero.jpg\r\n");
  WriteHeroSkin(folder + "/hero.jpg");
}

}  // namespace kv::demo
