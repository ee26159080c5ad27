// A height source for terrain tests: the 16-bit height of sample (x, y) is a given function; tiles
// starting at x >= emptyFrom are empty.
#pragma once
#include <climits>
#include <functional>

#include "world/height_data.h"

namespace kv {

class TFunctionHDS : public TGLCustomHDS {
public:
  explicit TFunctionHDS(std::function<int(int x, int y)> height, int emptyFrom = INT_MAX) : height_(std::move(height)) {
    OnStartPreparingData = [this, emptyFrom](THeightData& tile) {
      if (tile.Left() >= emptyFrom) {
        tile.SetState(tsEmpty);
        return;
      }
      tile.AllocateStorage(hstSmallInt);
      for (int row = 0; row < tile.Size(); ++row)
        for (int col = 0; col < tile.Size(); ++col)
          tile.SmallIntRow(row)[col] = int16_t(height_(tile.Left() + col, tile.Top() + row));
    };
  }
  void SetHeight(std::function<int(int x, int y)> height) {
    height_ = std::move(height);
    MarkDirtyAll();
  }

private:
  std::function<int(int x, int y)> height_;
};

}  // namespace kv
