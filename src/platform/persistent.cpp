/*
 * Copies objects by asking both sides: Assign passes the target to the source's AssignTo, whose
 * base version calls the target's AssignError, so a pair neither class handles ends in an
 * exception naming both.
 */
#include "platform/persistent.h"

#include "platform/exceptions.h"

namespace kv {

KV_CLASS_IMPL(TPersistent, TObject)

void TPersistent::Assign(const TPersistent* source) {
  // AssignError throws, so the source is not null below.
  if (!source) AssignError(nullptr);
  source->AssignTo(this);
}

void TPersistent::AssignTo(TPersistent* dest) const { dest->AssignError(this); }

void TPersistent::AssignError(const TPersistent* source) const {
  std::string sourceName = source ? source->ClassName() : "nil";
  throw EConvertError("Cannot assign a " + sourceName + " to a " + ClassName());
}

std::string TPersistent::GetNamePath() const {
  std::string path = ClassName();
  if (const TPersistent* owner = GetOwner()) {
    std::string ownerPath = owner->GetNamePath();
    if (!ownerPath.empty()) path = ownerPath + "." + path;
  }
  return path;
}

}  // namespace kv
