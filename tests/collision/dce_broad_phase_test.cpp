// The collision engine's broad phase: a scripted scene run with it and with the all-pairs gathering
// gives the same contacts, handler calls and positions, in the same order, frame after frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "collision/dce_broad_phase.h"
#include "collision/dce_colliders.h"
#include "collision/dce_gathering.h"
#include "collision/dce_manager.h"
#include "core/scene/base_scene_object.h"
#include "mesh/base_mesh.h"
#include "mesh/mesh_object.h"

namespace kv {
namespace {

std::string HexFloats(const TAffineVector3f& v) {
  char text[96];
  std::snprintf(text, sizeof text, "(%a %a %a)", double(v.x), double(v.y), double(v.z));
  return text;
}

std::string Describe(const TDCECollision& info) {
  char distance[32];
  std::snprintf(distance, sizeof distance, "%a", double(info.ContactDistance));
  return HexFloats(info.ContactPoint) + HexFloats(info.ContactNormal) + HexFloats(info.BounceDirection) + (info.IsNearest ? " near" : "") +
         (info.IsFirstOfCollider ? " first" : "") + " d=" + distance;
}

// A world of bodies, boxes (turned, scaled, mirrored, carried by a moving platform), spheres and a
// hill mesh, whose handlers log every call and now and then move, resize, free or add colliders.
// Everything it does depends only on its seed and on what the engine reports.
class TScriptedWorld {
public:
  TScriptedWorld(bool broadPhase, unsigned seed) : random_(seed) {
    manager_.SetUseBroadPhase(broadPhase);
    manager_.SetGravity(-30);
    manager_.OnCollision = [this](TObject*, TGLBaseSceneObject* mover, TGLBaseSceneObject* other, const TDCECollision& info) {
      log_.push_back("manager " + mover->Name() + " " + other->Name() + " " + Describe(info));
      React(mover, other);
    };
    Box("Floor", {20, -0.5f, 20}, {44, 1, 44});
    for (int i = 0; i < 30; ++i) {
      TGLDCEStatic* box = Box("Box" + std::to_string(i), Anywhere(0.5f), {Uniform(0.5f, 3), Uniform(0.5f, 3), Uniform(0.5f, 3)});
      TGLBaseSceneObject* node = box->OwnerObject();
      if (i % 3 == 0) node->SetTurnAngle(Uniform(0, 90));
      if (i % 5 == 0) node->SetScale({Uniform(0.5f, 2), Uniform(0.5f, 2), Uniform(0.5f, 2), 0});
      if (i == 7) node->SetScale({-1, -1, -1, 0});
      if (i == 8) box->SetSolid(false);
      if (i == 9) box->SetLayer(1);
      if (i == 10) box->SetActive(false);
    }
    for (int i = 0; i < 20; ++i) Sphere("Sphere" + std::to_string(i), Anywhere(0.5f), Uniform(0.3f, 1.5f));
    AddHill();
    platform_ = Node("Platform", {10, 0.5f, 10});
    TGLDCEStatic* carried = FindOrAddDCEStatic(Node("Carried", {0, 0, 0}, platform_)->Behaviours());
    carried->SetShape(csBox);
    carried->SetSize({3, 0.4f, 3, 0});
    carried->SetManager(&manager_);
    for (int i = 0; i < 120; ++i) AddBody("Body" + std::to_string(i));
  }

  // One frame of the script, then the frame's progress (every body's step), then every position.
  void Frame(int frame) {
    Script(frame);
    platform_->SetPositionXYZ(10 + 6 * std::sin(float(frame) * 0.1f), 0.5f, 10);
    root_->AdvanceTime(1.0 / 30, double(frame) / 30);
    for (int j = 0; j < manager_.DynamicCount(); ++j) {
      TGLDCEDynamic* body = manager_.DynamicAt(j);
      log_.push_back(body->OwnerObject()->Name() + " at " + HexFloats(VectorToAffine(body->OwnerObject()->AbsolutePosition())) +
                     (body->OnGround() ? " ground" : ""));
    }
  }
  const std::vector<std::string>& Log() const { return log_; }

private:
  float Uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(random_); }
  TAffineVector3f Anywhere(float y) { return {Uniform(0, 40), y, Uniform(0, 40)}; }
  TGLBaseSceneObject* Node(const std::string& name, TAffineVector3f at, TGLBaseSceneObject* parent = nullptr) {
    auto* node = TGLBaseSceneObject::CreateAsChild<TGLBaseSceneObject>(parent ? parent : root_.get());
    node->SetName(name);
    node->SetPositionXYZ(at.x, at.y, at.z);
    return node;
  }
  TGLDCEStatic* Static(const std::string& name, TAffineVector3f at, TDCEShape shape, TAffineVector3f size) {
    TGLDCEStatic* item = FindOrAddDCEStatic(Node(name, at)->Behaviours());
    item->SetShape(shape);
    item->SetSize({size.x, size.y, size.z, 0});
    item->SetManager(&manager_);
    item->OnCollision = [this, name](TObject*, TGLBaseSceneObject* mover, const TDCECollision& info) {
      log_.push_back("static " + name + " " + mover->Name() + " " + Describe(info));
    };
    return item;
  }
  TGLDCEStatic* Box(const std::string& name, TAffineVector3f at, TAffineVector3f size) {
    return Static(name, at, csBox, size);
  }
  TGLDCEStatic* Sphere(const std::string& name, TAffineVector3f at, float radius) {
    return Static(name, at, csEllipsoid, {radius, radius, radius});
  }
  void AddHill() {
    auto* form = TGLBaseSceneObject::CreateAsChild<TGLFreeForm>(root_.get());
    form->SetName("Hill");
    form->SetPositionXYZ(28, 0, 28);
    auto* mesh = new TMeshObject(&form->MeshObjects());
    auto v = [](float x, float z) { return TAffineVector3f{x, std::sin(x) * std::cos(z) + 1, z}; };
    for (int i = 0; i < 8; ++i)
      for (int j = 0; j < 8; ++j) {
        const float x = float(i), z = float(j);
        for (const TAffineVector3f& p : {v(x, z), v(x, z + 1), v(x + 1, z), v(x + 1, z + 1), v(x + 1, z), v(x, z + 1)})
          mesh->Vertices().AppendVector(p);
      }
    form->StructureChanged();
    form->PrepareOctree(2);
    TGLDCEStatic* item = FindOrAddDCEStatic(form->Behaviours());
    item->SetShape(csFreeform);
    item->SetManager(&manager_);
  }
  TGLDCEDynamic* AddBody(const std::string& name) {
    TGLDCEDynamic* body = FindOrAddDCEDynamicOfObject(Node(name, {Uniform(0, 40), Uniform(1, 5), Uniform(0, 40)}));
    const float r = Uniform(0.3f, 0.8f);
    body->SetSize({r, Uniform(0.3f, 1), r, 0});
    if (random_() % 4 == 0) body->SetSlideOrBounce(csbBounce);
    if (random_() % 7 == 0) body->SetLayer(1);
    body->SetManager(&manager_);
    body->OnCollision = [this, name](TObject*, TGLBaseSceneObject* other, const TDCECollision& info) {
      log_.push_back("body " + name + " " + other->Name() + " " + Describe(info));
    };
    return body;
  }
  TGLDCEDynamic* SomeBody() { return manager_.DynamicAt(int(random_() % unsigned(manager_.DynamicCount()))); }
  TGLDCEStatic* SomeStatic() { return manager_.StaticAt(1 + int(random_() % unsigned(manager_.StaticCount() - 1))); }

  // What the game's collision scripts might do from the handler: move the thing hit, send the
  // mover elsewhere, free the thing hit.
  void React(TGLBaseSceneObject* mover, TGLBaseSceneObject* other) {
    ++events_;
    if (events_ % 97 == 0) other->SetPositionXYZ(other->Position()->X() + 1, other->Position()->Y(), other->Position()->Z());
    if (events_ % 131 == 0) mover->SetPositionXYZ(Uniform(0, 40), 4, Uniform(0, 40));
    if (events_ % 389 == 0 && other->Name().rfind("Sphere", 0) == 0) delete other;
  }

  void Script(int frame) {
    if (frame % 10 == 0)
      for (int j = 0; j < manager_.DynamicCount(); ++j) manager_.DynamicAt(j)->PushAbsolute({Uniform(-40, 40), 0, Uniform(-40, 40), 0});
    switch (frame) {
      case 15: {  // grown through the setters and through the coordinates, reshaped, rescaled
        std::vector<TGLDCEStatic*> spheres, boxes;
        for (int i = 1; i < manager_.StaticCount(); ++i)
          (manager_.StaticAt(i)->Shape() == csEllipsoid ? spheres : boxes).push_back(manager_.StaticAt(i));
        for (int k = 0; k < 3; ++k) {
          TGLCoordinates* size = spheres[size_t(k)]->Size();
          size->SetX(5);
          size->SetY(5);
          size->SetZ(5);
          boxes[size_t(k)]->SetSize({8, 2, 8, 0});
          boxes[size_t(k + 3)]->OwnerObject()->SetScale({4, 1, 4, 0});
        }
        spheres[3]->OwnerObject()->SetScale({8, 8, 8, 0});  // a sphere ignores it, a box does not
        for (int k = 0; k < 4; ++k) {
          TGLCoordinates* size = SomeBody()->Size();
          size->SetX(2.5f);
          size->SetZ(2.5f);
        }
        break;
      }
      case 20:
        for (int i = 1; i < manager_.StaticCount(); ++i)
          if (manager_.StaticAt(i)->OwnerObject()->Scale()->X() == 8) manager_.StaticAt(i)->SetShape(csBox);
        break;
      case 25:  // freed bodies and statics, then new ones
        for (int k = 0; k < 6; ++k) delete SomeBody()->OwnerObject();
        for (int k = 0; k < 4; ++k) delete SomeStatic()->OwnerObject();
        for (int k = 0; k < 8; ++k) AddBody("Late" + std::to_string(k));
        Box("LateBox", Anywhere(1), {2, 2, 2});
        break;
      case 30:  // switched off, made passable, moved to another layer: all while registered
        for (int i = 1; i < manager_.StaticCount(); ++i) {
          if (i % 3 == 0) manager_.StaticAt(i)->SetActive(false);
          if (i % 4 == 0) manager_.StaticAt(i)->SetSolid(false);
        }
        for (int k = 0; k < 3; ++k) {
          SomeBody()->SetLayer(1);
          SomeBody()->SetSolid(false);
        }
        break;
      case 40:  // and back, while others drop out
        for (int i = 1; i < manager_.StaticCount(); ++i) {
          manager_.StaticAt(i)->SetActive(true);
          manager_.StaticAt(i)->SetSolid(true);
          if (i % 2 == 0) manager_.StaticAt(i)->SetLayer(2);
        }
        for (int k = 0; k < 3; ++k) {
          SomeBody()->SetActive(false);
          SomeBody()->SetLayer(0);
        }
        break;
      case 35: {  // one body far beyond the grid, one flung hard, one moved only by its parent
        SomeBody()->OwnerObject()->SetPositionXYZ(3e9f, 0, -3e9f);
        SomeBody()->SetWorldSpeed({1e7f, 0, 0});
        TGLBaseSceneObject* moved = SomeStatic()->OwnerObject();
        if (moved->Parent() == root_.get()) moved->MoveUnder(platform_);
        break;
      }
      case 45:  // a collider that leaves the manager and comes back last
        if (TGLDCEStatic* item = SomeStatic()) {
          item->SetManager(nullptr);
          item->OwnerObject()->SetPositionXYZ(20, 0.5f, 20);
          item->SetManager(&manager_);
        }
        break;
      default:
        break;
    }
  }

  TGLDCEManager manager_;
  std::unique_ptr<TGLBaseSceneObject> root_ = std::make_unique<TGLBaseSceneObject>();
  TGLBaseSceneObject* platform_ = nullptr;
  std::mt19937 random_;
  int events_ = 0;
  std::vector<std::string> log_;
};

TEST(DCEBroadPhase, GathersWhatEveryPairWouldInTheSameOrder) {
  for (const unsigned seed : {1u, 2u}) {
    SCOPED_TRACE(seed);
    TScriptedWorld allPairs(false, seed), broad(true, seed);
    for (int frame = 0; frame < 60; ++frame) {
      allPairs.Frame(frame);
      broad.Frame(frame);
    }
    const std::vector<std::string>&expected = allPairs.Log(), &actual = broad.Log();
    size_t handlerCalls = 0;
    for (const std::string& line : expected) handlerCalls += line.find(" at (") == std::string::npos;
    EXPECT_GT(handlerCalls, 1000u);  // the scene is busy enough to mean something
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(actual[i], expected[i]) << "line " << i;
  }
}

// Spheres centred on, just beside and anywhere between the borders of the grid's cells (whatever
// their edge, a power of two, the borders lie on multiples of 8 or of finer powers of two), met by
// queries whose reach ends exactly at a sphere's surface: every collider the distance test would
// admit is named, however the grid rounds where a collider or the query lies. One large body
// makes the cells coarse, and so any rounding within them.
TEST(DCEBroadPhase, NamesEveryColliderWithinReachAtTheCellBorders) {
  std::mt19937 random(3);
  auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
  const float nudges[] = {0, 1e-6f, -1e-6f, 1e-3f, -1e-3f, 0.25f, -0.5f};
  auto nearBorder = [&] {
    const size_t nudge = random() % (std::size(nudges) + 2);
    return 8 * float(int(uniform(-12, 12))) + (nudge < std::size(nudges) ? nudges[nudge] : uniform(-4, 4));
  };
  std::unique_ptr<TGLBaseSceneObject> root = std::make_unique<TGLBaseSceneObject>();
  std::vector<TDCEBroadEntry> entries(300);
  TDCEBroadEntry bodyEntry;
  TDCEBroadPhase broad;
  TGLDCEDynamic* body = FindOrAddDCEDynamic(TGLBaseSceneObject::CreateAsChild<TGLBaseSceneObject>(root.get())->Behaviours());
  body->SetSize({8, 8, 8, 0});
  broad.Add(body, bodyEntry, true, 0);
  std::vector<TAffineVector3f> centres;
  std::vector<float> extents;
  for (size_t i = 0; i < entries.size(); ++i) {
    auto* node = TGLBaseSceneObject::CreateAsChild<TGLBaseSceneObject>(root.get());
    centres.push_back({nearBorder(), nearBorder(), nearBorder()});
    node->SetPositionXYZ(centres[i].x, centres[i].y, centres[i].z);
    TGLDCEStatic* sphere = FindOrAddDCEStatic(node->Behaviours());
    sphere->SetShape(csEllipsoid);
    const float radius = i % 3 == 0 ? uniform(0.01f, 0.5f) : uniform(0.5f, 7.9f);
    sphere->SetSize({radius, radius, radius, 0});
    extents.push_back(DCEEllipsoidExtent(DCESaneRadius({radius, radius, radius})));
    broad.Add(sphere, entries[i], false, int(i));
  }
  size_t admitted = 0;
  for (int query = 0; query < 3000; ++query) {
    // A point at the exact reach from one sphere, along a random direction.
    const size_t target = random() % centres.size();
    const float range = uniform(0.05f, 4);
    TAffineVector3f direction{uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)};
    const double length = std::sqrt(double(direction.x) * direction.x + double(direction.y) * direction.y +
                                    double(direction.z) * direction.z);
    const double reach = double(range) + extents[target];
    const TAffineVector3f point{float(centres[target].x + direction.x / length * reach),
                                float(centres[target].y + direction.y / length * reach),
                                float(centres[target].z + direction.z / length * reach)};
    const std::vector<TDCECandidate>& found = broad.Near(point, range);
    for (size_t i = 0; i < centres.size(); ++i) {
      const double dx = double(point.x) - centres[i].x, dy = double(point.y) - centres[i].y,
                   dz = double(point.z) - centres[i].z;
      if (std::sqrt(dx * dx + dy * dy + dz * dz) > double(range) + extents[i]) continue;
      ++admitted;
      ASSERT_TRUE(std::binary_search(found.begin(), found.end(), TDCECandidate::Of(false, int(i))))
          << "query " << query << " sphere " << i;
    }
  }
  EXPECT_GT(admitted, 1000u);  // many targets are met at their surface, not just beyond it
}

// A cell's items, four to a group, as they come and go in random order: each present item in its
// lane with its candidate, and every place after the last holding a centre that is not a number
// (so that no query keeps what was there).
TEST(DCEBroadPhase, CellItemsKeepEachItemInItsLaneAsTheyComeAndGo) {
  std::mt19937 random(5);
  TDCECellItems items;
  std::vector<std::pair<TAffineVector3f, float>> model;
  for (int change = 0; change < 2000; ++change) {
    if (model.empty() || random() % 5 < 3) {
      const float v = float(change);
      model.push_back({{v, v + 0.25f, v + 0.5f}, v + 0.75f});
      items.Add(model.back().first, model.back().second, TDCECandidate::Of(false, change));
    } else {
      const size_t at = random() % model.size();
      model[at] = model.back();
      model.pop_back();
      items.RemoveAt(at);
    }
    ASSERT_EQ(items.Count(), model.size());
    const TDCEItemGroup* groups = items.Groups();
    for (size_t i = 0; i < model.size(); ++i) {
      const TDCEItemGroup& group = groups[i / 4];
      const size_t k = i % 4;
      ASSERT_EQ((TAffineVector3f{group.X[k], group.Y[k], group.Z[k]}), model[i].first) << "change " << change;
      ASSERT_EQ(group.Reach[k], model[i].second);
      ASSERT_EQ(items.Candidates()[i].Index(), int(model[i].first.x));
    }
    for (size_t i = model.size(); i % 4 != 0; ++i) ASSERT_TRUE(std::isnan(groups[i / 4].X[i % 4])) << "change " << change;
  }
}

}  // namespace
}  // namespace kv
