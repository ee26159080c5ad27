// Unit order: dependencies resolved by name (any letter case), units ordered as listed otherwise.
#include "script/unit_order.h"

#include <mutex>

#include "platform/text_utils.h"

namespace kv {

// Names and dependencies are asked of the sources again and compared exactly, letter case
// included, so a reordered list or one changed dependency gives false.
bool TUnitOrder::Fits(const std::vector<IUnitSource*>& units) const {
  if (units.size() != Units.size()) return false;
  for (size_t i = 0; i < units.size(); ++i)
    if (units[i] != Units[i].Source || units[i]->UnitName() != Units[i].Name ||
        units[i]->Dependencies() != Units[i].Dependencies)
      return false;
  return true;
}

namespace {
TUnitOrder WorkOutOrder(const std::vector<IUnitSource*>& units) {
  TUnitOrder order;
  for (IUnitSource* u : units) order.Units.push_back({u, u->UnitName(), u->Dependencies()});
  const size_t count = order.Units.size();
  auto named = [&](const std::string& name) {
    for (const TUnitOrder::TUnit& u : order.Units)
      if (SameText(u.Name, name)) return true;
    return false;
  };
  std::vector<int> pending;  // per unit: dependencies not yet ordered; -1 once ordered
  for (const TUnitOrder::TUnit& unit : order.Units) {
    for (const std::string& dep : unit.Dependencies)
      if (order.Error.empty() && !named(dep))
        order.Error = Format("Unit \"%s\" referenced in unit \"%s\" not found", dep.c_str(), unit.Name.c_str());
    pending.push_back(static_cast<int>(unit.Dependencies.size()));
  }
  if (!order.Error.empty()) return order;
  // Each pass orders the units with nothing left to wait for, until a pass picks none. With A
  // needing B but listed before it, the first pass skips A, orders B and frees A; the second
  // orders A, so Order is {1, 0}.
  for (bool picked = true; picked;) {
    picked = false;
    for (size_t i = 0; i < count; ++i) {
      if (pending[i] != 0) continue;
      order.Order.push_back(static_cast<int>(i));
      pending[i] = -1;
      picked = true;
      // A dependency listed twice was counted twice in pending and is taken off twice here.
      for (size_t j = 0; j < count; ++j)
        for (const std::string& dep : order.Units[j].Dependencies)
          if (SameText(dep, order.Units[i].Name)) --pending[j];
    }
  }
  // Units in a cycle, or waiting on one, never come down to 0 and stay out of Order.
  if (order.Order.size() < count) order.Error = "Circular referencing units detected!";
  order.HasDefault = named("Default");
  return order;
}
}  // namespace

std::shared_ptr<const TUnitOrder> UnitOrderFor(const std::vector<IUnitSource*>& units) {
  static std::mutex mutex;
  static std::shared_ptr<const TUnitOrder> last;
  std::lock_guard lock(mutex);
  // An order with an Error is kept like a good one. Replacing `last` leaves the old order alive
  // for callers that still hold it.
  if (!last || !last->Fits(units)) last = std::make_shared<const TUnitOrder>(WorkOutOrder(units));
  return last;
}

}  // namespace kv
