// One row of a map file, read whole once the loader knows it builds the row.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "core/math/vector_types.h"

namespace kv {

class TClientDataSet;
class TField;
class TStream;

struct TMapRow {
  std::string Nome, Tipo, Reference;
  int32_t CodObjeto = 0, CodMaterial = 0;
  TVector4f Position{}, Scale{};  // points: w 1 and 0
  float PitchAngle = 0, RollAngle = 0, TurnAngle = 0;
  int32_t RotationOrderRoll = 0, RotationOrderTurn = 0, RotationOrderPitch = 0;
  // The four object scripts, in the order the loader compiles them.
  std::string ScriptOnClick, ScriptOnCoillision, ScriptOnInteract, ScriptOnLoop;
  bool Solid = false;
  std::string CollisionType, SlideOrBounce;
  float BounceFactor = 0, Friction = 0;
  TVector4f CollisionScale{};
  bool EnableClipping = false;
  bool Visible = false;  // read by the tree rows only
  std::string Caption;  // the text of a GUI row
};

// The map file's columns, bound once per open table.
class TMapColumns {
public:
  explicit TMapColumns(TClientDataSet& map);
  // The current row's Nome (all a skipped row reads).
  std::string Name() const;
  TMapRow Read() const;

private:
  TField *nome_, *tipo_, *reference_, *codObjeto_, *codMaterial_, *position_[3], *scale_[3], *pitch_, *roll_,
      *turn_, *order_[3], *scripts_[4], *solid_, *collisionType_, *slideOrBounce_, *bounce_, *friction_,
      *collisionScale_[3], *clipping_, *visible_, *caption_;
};

// The current row of a detail table, read by column name.
struct TDetailRow {
  TClientDataSet& Table;
  float Number(const char* column) const;
  int32_t Integer(const char* column) const;
  std::string Text(const char* column) const;
  bool Flag(const char* column) const;
};

// Calls `read` with a stream over blob `column` of the current row of detail table `detail`,
// unless the blob is empty; returns whether it was called. An error `read` raises (a damaged or
// unknown model or picture) goes on with the table's file, the row's filter and the column
// named in front of its message; memory that runs out becomes EOutOfMemory naming them.
bool ReadDetailBlob(TClientDataSet& detail, const char* column, const std::function<void(TStream&)>& read);

}  // namespace kv
