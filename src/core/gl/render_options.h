// Drawing options that a scene node passes down to its children: the order in which the children
// are drawn and how they are culled. The render context record carries the values in force.
#pragma once

namespace kv {

// Order of the children of a node; osInherited takes the value in force.
enum TGLObjectsSorting : unsigned char { osInherited, osNone, osRenderFarthestFirst, osRenderBlendedLast, osRenderNearestFirst };
// Culling of the children of a node; vcInherited takes the value in force.
enum TGLVisibilityCulling : unsigned char { vcInherited, vcNone, vcObjectBased, vcHierarchical };

}  // namespace kv
