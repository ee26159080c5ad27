// The demo's generated models: a ground grid, written as OBJ text.
#include "models.h"

#include <fstream>
#include <stdexcept>

namespace kv::demo {

namespace {

constexpr int kCells = 40;
constexpr float kCellSize = 5;

}  // namespace

void WriteDemoModels(const std::string& folder) {
  const std::string file = folder + "/ground.obj";
  std::ofstream out(file);
  out << "# A flat ground of " << kCells << " x " << kCells << " cells, " << kCellSize
      << " units each, facing up; the texture repeats once a cell.\nvn 0 1 0\n";
  const float half = kCells * kCellSize / 2;
  for (int j = 0; j <= kCells; ++j)
    for (int i = 0; i <= kCells; ++i) {
      out << "v " << float(i) * kCellSize - half << " 0 " << float(j) * kCellSize - half << "\n";
      out << "vt " << i << " " << -j << "\n";
    }
  // Counter-clockwise seen from above: (i, j), (i, j + 1), (i + 1, j + 1), (i + 1, j).
  auto index = [](int i, int j) { return j * (kCells + 1) + i + 1; };
  auto corner = [&](int i, int j) {
    const int n = index(i, j);
    return " " + std::to_string(n) + "/" + std::to_string(n) + "/1";
  };
  for (int j = 0; j < kCells; ++j)
    for (int i = 0; i < kCells; ++i) {
      out << "f" << corner(i, j) << corner(i, j + 1) << corner(i + 1, j + 1) << "\n";
      out << "f" << corner(i, j) << corner(i + 1, j + 1) << corner(i + 1, j) << "\n";
    }
  if (!out.flush()) throw std::runtime_error(file + ": cannot be written");
}

}  // namespace kv::demo
