// Irrlicht's scene manager on its null driver, building the nodes of the map benchmark's rows and
// clearing them again: the peer of the map benchmark. Irrlicht's headers are not C++20, so they are
// read in one C++17 file behind this plain interface.
#pragma once
#include <memory>

namespace kv {

class TIrrlichtScene {
public:
  TIrrlichtScene();
  ~TIrrlichtScene();
  // The rows of the map benchmark (kinds, names, places, turns and scales) as nodes of the root.
  void Build(int rows);
  // Every node of the root removed and freed.
  void Clear();
  int NodeCount() const;

private:
  struct TParts;
  std::unique_ptr<TParts> parts_;
};

}  // namespace kv
