// Run-time class information: names, parent chains and factories, found by name.
#pragma once
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace kv {

class TObject;

// What the runtime knows of one class: its name, its parent and how to make one.
struct TClassInfo {
  const char* Name;
  const TClassInfo* Parent;                 // nullptr for TObject
  TObject* (*Create)(TObject* owner);       // nullptr for abstract classes

  // True when this class is `other` or derives from it.
  bool InheritsFrom(const TClassInfo* other) const;
};

// Base of every class that is created or recognised by name at run time.
class TObject {
public:
  virtual ~TObject() = default;
  static const TClassInfo* StaticClass();
  virtual const TClassInfo* ClassType() const { return StaticClass(); }
  const char* ClassName() const { return ClassType()->Name; }
  bool InheritsFrom(const TClassInfo* other) const { return ClassType()->InheritsFrom(other); }
  template <class T> bool Is() const { return InheritsFrom(T::StaticClass()); }
};

// Registers a class so that FindClass can name it; registering twice is harmless.
void RegisterClass(const TClassInfo* info);
// The registered class of that name, compared without regard to ASCII letter case; nullptr if none.
const TClassInfo* GetClass(std::string_view name);
// As GetClass, but raises EClassNotFound "Class <name> not found".
const TClassInfo* FindClass(std::string_view name);
// Every registered class deriving from `base` (base included), in registration order.
std::vector<const TClassInfo*> RegisteredClassesOf(const TClassInfo* base);

namespace detail {
// Classes with a typed owner (components) are made with an owner of that class.
template <class T>
concept OwnedByClass = requires { typename T::TOwnerClass; } &&
    std::is_constructible_v<T, typename T::TOwnerClass*>;

// `owner` as a TOwner, or nullptr when it is none. Its class record answers first: every record's
// parent is a C++ base of its class (KV_CLASS_IMPL checks), so a record that inherits from TOwner's
// belongs to a TOwner. Only an owner the records do not place falls back to the dynamic_cast, whose
// walk of the C++ class tree comparing type names was a tenth of the building of a map's objects.
template <class TOwner>
TOwner* OwnerAs(TObject* owner) {
  if (!owner) return nullptr;
  if (owner->InheritsFrom(TOwner::StaticClass())) return static_cast<TOwner*>(owner);
  return dynamic_cast<TOwner*>(owner);
}

template <class T>
TObject* CreateInstance([[maybe_unused]] TObject* owner) {
  if constexpr (std::is_abstract_v<T>) {
    return nullptr;
  } else if constexpr (OwnedByClass<T>) {
    return new T(OwnerAs<typename T::TOwnerClass>(owner));
  } else if constexpr (std::is_constructible_v<T, TObject*>) {
    return new T(owner);
  } else if constexpr (std::is_default_constructible_v<T>) {
    return new T();
  } else {
    return nullptr;
  }
}
template <class T>
constexpr bool kCreatable = !std::is_abstract_v<T> &&
    (OwnedByClass<T> || std::is_constructible_v<T, TObject*> ||
     std::is_default_constructible_v<T>);
}  // namespace detail

}  // namespace kv

// In a class body: declares its class information.
#define KV_CLASS(Name)                                                     \
public:                                                                    \
  static const ::kv::TClassInfo* StaticClass();                            \
  const ::kv::TClassInfo* ClassType() const override { return StaticClass(); }

// In the class's .cpp: defines its class information (created by name when constructible). The
// parent must be a C++ base of the class: the records stand in for dynamic_casts (OwnerAs).
#define KV_CLASS_IMPL(Name, Parent)                                                       \
  const ::kv::TClassInfo* Name::StaticClass() {                                           \
    static_assert(std::is_base_of_v<Parent, Name>, #Parent " is no base of " #Name);      \
    static const ::kv::TClassInfo info{#Name, Parent::StaticClass(),                      \
        ::kv::detail::kCreatable<Name> ? &::kv::detail::CreateInstance<Name> : nullptr};  \
    return &info;                                                                         \
  }

// As KV_CLASS_IMPL, and registers the class for FindClass at start-up.
#define KV_REGISTER_CLASS(Name, Parent)                                            \
  KV_CLASS_IMPL(Name, Parent)                                                      \
  static const bool kv_registered_##Name = (::kv::RegisterClass(Name::StaticClass()), true);
