// Reading a map file row.
#include "game/map_row.h"

#include "core/persist/byte_view_stream.h"
#include "game/data_module.h"
#include "game/start_faults.h"
#include "platform/client_dataset.h"
#include "platform/exceptions.h"
#include "script/variant.h"

#include <new>
#include <stdexcept>

namespace kv {

// Looks up every column by name once, so that Read costs no name search per row. The pointers
// refer to the table's own fields, so this object must not be used after those are gone.
TMapColumns::TMapColumns(TClientDataSet& map) {
  auto field = [&](const char* name) { return &map.FieldByName(name); };
  nome_ = field("Nome");
  tipo_ = field("Tipo");
  reference_ = field("Reference");
  codObjeto_ = field("CodObjeto");
  codMaterial_ = field("CodMaterial");
  const char* axes[3] = {"X", "Y", "Z"};
  for (int i = 0; i < 3; ++i) {
    // Gives "PositionX", "PositionY" and "PositionZ" for i = 0, 1, 2, and likewise below. The
    // temporary string lives until the call ends, which is long enough for c_str().
    position_[i] = field((std::string("Position") + axes[i]).c_str());
    scale_[i] = field((std::string("Scale") + axes[i]).c_str());
    collisionScale_[i] = field((std::string("CollisionScale") + axes[i]).c_str());
  }
  pitch_ = field("PitchAngle");
  roll_ = field("RollAngle");
  turn_ = field("TurnAngle");
  // The slots run roll, turn, pitch; Read takes them by the same numbers, so both places must
  // change together.
  order_[0] = field("RotationOrderRoll");
  order_[1] = field("RotationOrderTurn");
  order_[2] = field("RotationOrderPitch");
  // Slot order is click, collision, interact, loop, and Read depends on it.
  scripts_[0] = field("ScriptOnClick");
  scripts_[1] = field("ScriptOnCoillision");
  scripts_[2] = field("ScriptOnInteract");
  scripts_[3] = field("ScriptOnLoop");
  solid_ = field("Solid");
  collisionType_ = field("CollisionType");
  slideOrBounce_ = field("SlideOrBounce");
  bounce_ = field("BounceFactor");
  friction_ = field("Friction");
  clipping_ = field("EnableClipping");
  visible_ = field("Visible");
  caption_ = field("Caption");
}

// Reads one cell, for callers that need no more than the name of the current row.
std::string TMapColumns::Name() const { return nome_->AsString(); }

// Reads the row the table stands on at the time of the call; moving the table is left to the
// caller.
TMapRow TMapColumns::Read() const {
  auto single = [](TField* f) { return float(f->AsFloat()); };
  // The fourth component is 1 for the position, a point, and 0 for the two scales, which a
  // translation must not shift.
  auto vector = [&](TField* const (&f)[3], float w) { return TVector4f{single(f[0]), single(f[1]), single(f[2]), w}; };
  TMapRow row;
  row.Nome = nome_->AsString();
  row.Tipo = tipo_->AsString();
  row.Reference = reference_->AsString();
  row.CodObjeto = codObjeto_->AsInteger();
  row.CodMaterial = codMaterial_->AsInteger();
  row.Position = vector(position_, 1);
  row.Scale = vector(scale_, 0);
  row.PitchAngle = single(pitch_);
  row.RollAngle = single(roll_);
  row.TurnAngle = single(turn_);
  row.RotationOrderRoll = order_[0]->AsInteger();
  row.RotationOrderTurn = order_[1]->AsInteger();
  row.RotationOrderPitch = order_[2]->AsInteger();
  row.ScriptOnClick = scripts_[0]->AsString();
  row.ScriptOnCoillision = scripts_[1]->AsString();
  row.ScriptOnInteract = scripts_[2]->AsString();
  row.ScriptOnLoop = scripts_[3]->AsString();
  row.Solid = solid_->AsBoolean();
  row.CollisionType = collisionType_->AsString();
  row.SlideOrBounce = slideOrBounce_->AsString();
  row.BounceFactor = single(bounce_);
  row.Friction = single(friction_);
  row.CollisionScale = vector(collisionScale_, 0);
  row.EnableClipping = clipping_->AsBoolean();
  row.Visible = visible_->AsBoolean();
  row.Caption = caption_->AsString();
  return row;
}

// These readers search the column by name on each call, unlike TMapColumns.
float TDetailRow::Number(const char* column) const { return float(Table.FieldByName(column).AsFloat()); }
int32_t TDetailRow::Integer(const char* column) const { return Table.FieldByName(column).AsInteger(); }
std::string TDetailRow::Text(const char* column) const { return Table.FieldByName(column).AsString(); }
bool TDetailRow::Flag(const char* column) const { return Table.FieldByName(column).AsBoolean(); }

// Returns false without calling `read` when the cell is empty, and true once `read` has returned
// normally. The stream is local and views the table's bytes, so `read` must neither keep it nor
// move the table while using it.
bool ReadDetailBlob(TClientDataSet& detail, const char* column, const std::function<void(TStream&)>& read) {
  const std::string_view bytes = detail.FieldByName(column).AsBytes();
  if (bytes.empty()) return false;
  // Read where the table holds the bytes: a model or picture is not copied on its way.
  TByteViewStream stream(bytes);
  // A lambda, so the cell's text is put together only when something fails.
  auto place = [&] { return CurrentCellText(detail, column); };
  try {
    read(stream);
  } catch (Exception& error) {
    // The message is changed in place and the same object thrown on, so handlers for a derived
    // exception type still match.
    error.SetMessage(place() + ": " + error.Message());
    throw;
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory(place() + ": " + kOutOfMemoryMessage);
  } catch (const std::length_error&) {
    // A container asked for more than its maximum size throws length_error instead of bad_alloc.
    // Both are reported alike, as out of memory at this cell.
    throw EOutOfMemory(place() + ": " + kOutOfMemoryMessage);
  }
  return true;
}

}  // namespace kv
