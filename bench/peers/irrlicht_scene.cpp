// Irrlicht's scene manager building and clearing the map benchmark's nodes (compiled as C++17).
#include "peers/irrlicht_scene.h"

#include <irrlicht.h>

#include <string>

namespace kv {

// The device, its scene manager, and the cylinder and plane meshes that the mesh nodes share (its
// cube and sphere nodes make their own, as they always do).
struct TIrrlichtScene::TParts {
  irr::IrrlichtDevice* Device = nullptr;
  irr::scene::ISceneManager* Scene = nullptr;
  irr::scene::IMesh* Cylinder = nullptr;
  irr::scene::IMesh* Plane = nullptr;
};

TIrrlichtScene::TIrrlichtScene() : parts_(std::make_unique<TParts>()) {
  irr::SIrrlichtCreationParameters parameters;
  parameters.DriverType = irr::video::EDT_NULL;
  parameters.LoggingLevel = irr::ELL_NONE;  // the benchmark's output is JSON
  parts_->Device = irr::createDeviceEx(parameters);
  parts_->Scene = parts_->Device->getSceneManager();
  const irr::scene::IGeometryCreator* shapes = parts_->Scene->getGeometryCreator();
  parts_->Cylinder = shapes->createCylinderMesh(0.5f, 1, 16, irr::video::SColor(255, 255, 255, 255));
  parts_->Plane = shapes->createPlaneMesh(irr::core::dimension2d<irr::f32>(1, 1));
}

TIrrlichtScene::~TIrrlichtScene() {
  parts_->Scene->clear();
  parts_->Cylinder->drop();
  parts_->Plane->drop();
  parts_->Device->drop();
}

void TIrrlichtScene::Build(int rows) {
  irr::scene::ISceneManager* scene = parts_->Scene;
  for (int i = 0; i < rows; ++i) {
    const irr::core::vector3df at(float(i % 100), 0, float(i / 100)), turn(0, float(i % 360), 0), scale(1, 1, 1);
    irr::scene::ISceneNode* node;
    switch (i % 4) {
      case 0: node = scene->addCubeSceneNode(1, nullptr, -1, at, turn, scale); break;
      case 1: node = scene->addSphereSceneNode(0.5f, 16, nullptr, -1, at, turn, scale); break;
      case 2: node = scene->addMeshSceneNode(parts_->Cylinder, nullptr, -1, at, turn, scale); break;
      default: node = scene->addMeshSceneNode(parts_->Plane, nullptr, -1, at, turn, scale); break;
    }
    node->setName(("Object" + std::to_string(i)).c_str());
  }
}

void TIrrlichtScene::Clear() { parts_->Scene->getRootSceneNode()->removeAll(); }

int TIrrlichtScene::NodeCount() const { return int(parts_->Scene->getRootSceneNode()->getChildren().size()); }

}  // namespace kv
