// Published properties of host classes: the run-time type information from which a declared unit
// makes a script class for a host class (TScrUnit::AddClassFromTypeInfo). The libraries that own
// host classes publish their properties here at start-up; the engine never names them.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "script/external_object.h"
#include "script/variant.h"

namespace kv {

// What a property holds, for a type name the script does not know.
enum class TPublishedKind : uint8_t { Integer, Float, String, Boolean, Enumeration, Variant, Class };

struct TPublishedProperty {
  std::string Name;
  TPublishedKind Kind = TPublishedKind::Variant;
  std::string TypeName;  // the property type's own name: "Integer", "TFogMode", "TGLCoordinates", ...
  // The value (an enumeration's as its name); class properties use GetObject and SetObject.
  std::function<TVariant(TExternalObject& obj)> Get;
  std::function<void(TExternalObject& obj, const TVariant& value)> Set;  // none: read-only
  std::function<TExternalObject*(TExternalObject& obj)> GetObject;
  std::function<void(TExternalObject& obj, TExternalObject* value)> SetObject;  // none: read-only
};

// Gives the class its own published properties, in declaration order (replacing earlier ones).
void PublishProperties(const THostClass& cls, std::vector<TPublishedProperty> properties);
// True when the class or one of its ancestors publishes properties.
bool HasPublishedProperties(const THostClass& cls);
// Every published property of the class, its ancestors' first (root first), each name once.
std::vector<const TPublishedProperty*> PublishedPropertiesOf(const THostClass& cls);
// The property of that name (case-insensitive) of the class or its nearest ancestor; nullptr when none.
const TPublishedProperty* FindPublishedProperty(const THostClass& cls, std::string_view name);

}  // namespace kv
