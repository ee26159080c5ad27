// VRML 1.0 text as a tree of the nodes the model reader uses: grouping nodes, Transform,
// Material, ShapeHints, Coordinate3, Normal, TextureCoordinate2, IndexedFaceSet, DEF and USE.
// Every other node and field is skipped with its contents.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/math/vector_types.h"

namespace kv {

class TVRMLNode {
public:
  virtual ~TVRMLNode() = default;
  // Appends the node (taken from its former parent by the caller) and becomes its parent.
  TVRMLNode* AddChild(std::unique_ptr<TVRMLNode> node);
  int ChildCount() const { return int(Children.size()); }
  TVRMLNode* Child(int i) const { return Children[size_t(i)].get(); }

  std::vector<std::unique_ptr<TVRMLNode>> Children;
  TVRMLNode* Parent = nullptr;
  std::string Name;     // the node kind
  std::string DefName;  // the DEF name in lower case, "" without one
  int Line = 0;         // where the node starts in the text (1-based), for messages
};

class TVRMLSingleArray : public TVRMLNode {
public:
  std::vector<float> Values;
};

class TVRMLIntegerArray : public TVRMLNode {
public:
  std::vector<int> Values;
};

class TVRMLMaterial : public TVRMLNode {
public:
  TAffineVector3f DiffuseColor{}, AmbientColor{}, SpecularColor{}, EmissiveColor{};
  float Transparency = 0, Shininess = 0;
  bool DiffuseGiven = false, AmbientGiven = false, SpecularGiven = false, EmissiveGiven = false,
       TransparencyGiven = false, ShininessGiven = false;
};

class TVRMLTransform : public TVRMLNode {
public:
  TAffineVector3f Center{0, 0, 0};
  TVector4f Rotation{0, 0, 0, 0};  // axis and angle in radians
  TAffineVector3f ScaleFactor{1, 1, 1};
};

class TVRMLShapeHints : public TVRMLNode {
public:
  float CreaseAngle = 0;
};

class TVRMLUse : public TVRMLNode {
public:
  std::string UsedName;  // lower case
};

// The tokens of VRML text: comments from "#" to the line's end removed, blanks, control characters
// and commas separating (two commas with only blanks between give an empty token), a double-quoted
// text one token without its quotes, and each brace and bracket a token of its own.
struct TVRMLToken {
  std::string Text;
  int Line = 0;  // 1-based
};
std::vector<TVRMLToken> SplitVRMLTokens(std::string_view text);

class TVRMLParser {
public:
  TVRMLParser();
  // Parses the text into nodes under the root. Index values that are not integers raise
  // EConvertError, numbers beyond a float's range and nodes nested too deeply EReadError, each
  // naming the line.
  void ParseText(std::string_view text);
  TVRMLNode& Root() { return *root_; }

private:
  std::unique_ptr<TVRMLNode> root_;
};

}  // namespace kv
