#include "hostlib/pending_routines.h"

#include <cstdio>
#include <mutex>
#include <set>

#include "platform/exceptions.h"
#include "platform/text_utils.h"

namespace kv {

bool NoticeOnce(const std::string& line) {
  static std::mutex lock;
  static std::set<std::string> given;
  {
    std::lock_guard guard(lock);
    if (!given.insert(line).second) return false;
  }
  // Printed after the lock is released, so slow output does not hold up other threads.
  std::fprintf(stderr, "%s\n", line.c_str());
  return true;
}

static std::string PendingNotice(const std::string& name) { return name + " is not available yet"; }

TFuncEvalEvent PendingFunction(std::string name) {
  // The text is built once at binding and kept in the handler, not rebuilt on each call.
  return [notice = PendingNotice(name)](TProgramInfo&) { NoticeOnce(notice); };
}

TMethodEvalEvent PendingMethod(std::string name) {
  return [notice = PendingNotice(name)](TProgramInfo&, TExternalObject*) { NoticeOnce(notice); };
}

template <class TItems>
static auto* FindItem(TItems& items, std::string_view name) {
  for (auto& item : items)
    if (SameText(item->Name, name)) return item.get();
  // decltype does not evaluate its operand, so front() is harmless on an empty list.
  return static_cast<decltype(items.front().get())>(nullptr);
}

static TScrMethod* FindMember(TScrClass& cls, std::string_view name) {
  if (TScrMethod* m = FindItem(cls.Methods, name)) return m;
  return FindItem(cls.Constructors, name);
}

void BindPendingRoutines(TScrUnit& unit, std::span<const char* const> names) {
  for (std::string_view name : names) {
    // Always throws, so the code after a failed check can rely on the pointer. Names handled
    // before the throw stay bound.
    auto fail = [&](const char* why) {
      throw Exception(Format("Pending routine \"%s\" of unit \"%s\" %s", std::string(name).c_str(),
                             unit.UnitName().c_str(), why));
    };
    size_t dot = name.find('.');
    if (dot == std::string_view::npos) {
      TScrFunction* f = FindItem(unit.Functions, name);
      if (!f) fail("is not declared");
      if (f->OnEval) fail("has a handler already");
      f->OnEval = PendingFunction(f->Name);
      continue;
    }
    TScrClass* cls = FindItem(unit.Classes, name.substr(0, dot));
    // The wildcard passes over members that have a handler instead of failing. An unknown class
    // skips this branch and ends in "is not declared" below.
    if (cls && name.substr(dot + 1) == "*") {
      for (auto* members : {&cls->Constructors, &cls->Methods})
        for (auto& m : *members)
          if (!m->OnEval && !m->OnAssignExternalObject) m->OnEval = PendingMethod(cls->Name + "." + m->Name);
      continue;
    }
    TScrMethod* m = cls ? FindMember(*cls, name.substr(dot + 1)) : nullptr;
    if (!m) fail("is not declared");
    if (m->OnEval || m->OnAssignExternalObject) fail("has a handler already");
    m->OnEval = PendingMethod(cls->Name + "." + m->Name);
  }
}

std::vector<std::string> UnboundRoutines(const TScrUnit& unit) {
  std::vector<std::string> out;
  for (auto& f : unit.Functions)
    if (!f->OnEval) out.push_back(f->Name);
  for (auto& cls : unit.Classes) {
    for (auto& m : cls->Methods)
      if (!m->OnEval) out.push_back(cls->Name + "." + m->Name);
  }
  return out;
}

}  // namespace kv
