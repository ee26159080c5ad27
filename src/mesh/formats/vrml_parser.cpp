// Tokens and nodes of VRML 1.0 text.
#include "mesh/formats/vrml_parser.h"

#include <algorithm>

#include "mesh/formats/model_text.h"
#include "platform/exceptions.h"
#include "platform/text_utils.h"

namespace kv {

namespace {

constexpr int kMaxNodeDepth = 256;

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
bool IsSymbol(char c) { return c == '{' || c == '}' || c == '[' || c == ']'; }

// Appends the token split at its braces and brackets, the pieces around them trimmed.
void AppendSplit(std::vector<TVRMLToken>& tokens, std::string_view text, int line) {
  size_t start = 0;
  auto piece = [&](size_t end) {
    std::string_view part = text.substr(start, end - start);
    while (!part.empty() && IsBlank(part.front())) part.remove_prefix(1);
    while (!part.empty() && IsBlank(part.back())) part.remove_suffix(1);
    if (!part.empty()) tokens.push_back({std::string(part), line});
  };
  bool split = false;
  for (size_t i = 0; i < text.size(); ++i)
    if (IsSymbol(text[i])) {
      piece(i);
      tokens.push_back({std::string(1, text[i]), line});
      start = i + 1;
      split = true;
    }
  if (!split) tokens.push_back({std::string(text), line});
  else piece(text.size());
}

}  // namespace

std::vector<TVRMLToken> SplitVRMLTokens(std::string_view source) {
  // Comments go first, line by line, quotes or not.
  std::string text;
  text.reserve(source.size());
  for (size_t i = 0; i < source.size();) {
    const size_t hash = std::min(source.find('#', i), source.size());
    text.append(source, i, hash - i);
    i = hash;
    while (i < source.size() && source[i] != '\n' && source[i] != '\r') ++i;
  }
  std::vector<TVRMLToken> tokens;
  tokens.reserve(text.size() / 8);  // a number and its separators take about that many bytes
  int line = 1;
  size_t i = 0;
  auto skipBlanks = [&] {
    for (; i < text.size() && IsBlank(text[i]); ++i)
      if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) ++line;
  };
  skipBlanks();
  while (i < text.size()) {
    const int tokenLine = line;
    if (text[i] == '"') {  // to the closing quote; "" inside stands for one quote
      std::string token;
      for (++i; i < text.size(); ++i) {
        if (text[i] == '\n') ++line;
        if (text[i] != '"') token += text[i];
        else if (i + 1 < text.size() && text[i + 1] == '"') token += '"', ++i;
        else break;
      }
      ++i;
      AppendSplit(tokens, token, tokenLine);
    } else {
      const size_t start = i;
      while (i < text.size() && !IsBlank(text[i]) && text[i] != ',') ++i;
      AppendSplit(tokens, std::string_view(text).substr(start, i - start), tokenLine);
    }
    skipBlanks();
    if (i < text.size() && text[i] == ',') {
      ++i;
      if (i == text.size()) tokens.push_back({std::string(), line});
      skipBlanks();
    }
  }
  return tokens;
}

TVRMLNode* TVRMLNode::AddChild(std::unique_ptr<TVRMLNode> node) {
  node->Parent = this;
  Children.push_back(std::move(node));
  return Children.back().get();
}

namespace {

enum TVRMLContext { vcTop, vcSeparator, vcGroup, vcDef };

class TVRMLNodeReader {
public:
  explicit TVRMLNodeReader(std::vector<TVRMLToken> tokens) : tokens_(std::move(tokens)) {}

  void Read(TVRMLNode& root) {
    while (at_ < tokens_.size()) Dispatch(root, TakeToken(), vcTop);
  }

private:
  // The next token in lower case; "" at the end.
  std::string TakeToken() { return at_ < tokens_.size() ? LowerCase(tokens_[at_++].Text) : std::string(); }
  int Line() const { return at_ == 0 ? 1 : tokens_[std::min(at_, tokens_.size()) - 1].Line; }
  [[noreturn]] void Fail(const std::string& message) const {
    throw EReadError(Format("VRML: line %d: %s", Line(), message.c_str()));
  }

  // A node keyword in a context; false when the context does not know it.
  bool Dispatch(TVRMLNode& parent, const std::string& token, TVRMLContext context, const std::string& defName = {}) {
    const bool grouping = context != vcDef;
    if (grouping && token == "def") {
      const std::string name = TakeToken(), kind = TakeToken();
      if (!Dispatch(parent, kind, vcDef, name)) SkipUnrecognized(kind);
      return true;
    }
    if (grouping && token == "use") {
      auto use = std::make_unique<TVRMLUse>();
      use->Name = "Use", use->Line = Line();
      use->UsedName = TakeToken();
      parent.AddChild(std::move(use));
      return true;
    }
    std::unique_ptr<TVRMLNode> node;
    if (token == "separator") node = Named<TVRMLNode>("Separator");
    else if (token == "group" || token == "switch") node = Named<TVRMLNode>("Group");
    else if (token == "transform") node = Named<TVRMLTransform>("Transform");
    else if (token == "material") node = Named<TVRMLMaterial>("Material");
    else if (token == "coordinate3") node = Named<TVRMLNode>("Coordinate3");
    else if (token == "indexedfaceset") node = Named<TVRMLNode>("IndexedFaceSet");
    else if (token == "shapehints" && grouping) node = Named<TVRMLShapeHints>("ShapeHints");
    else if (token == "normal" && context == vcSeparator) node = Named<TVRMLNode>("Normal");
    else if (token == "texturecoordinate2" && context == vcSeparator) node = Named<TVRMLNode>("TextureCoordinate2");
    if (!node) {
      if (context == vcTop) SkipUnrecognized(token);
      return false;
    }
    node->DefName = defName;
    ReadNode(*parent.AddChild(std::move(node)));
    return true;
  }

  template <class Node>
  std::unique_ptr<TVRMLNode> Named(const char* name) {
    auto node = std::make_unique<Node>();
    node->Name = name;
    node->Line = Line();
    return node;
  }

  // The node's braces and what they hold.
  void ReadNode(TVRMLNode& node) {
    if (++depth_ > kMaxNodeDepth) Fail(Format("nodes nested deeper than %d", kMaxNodeDepth));
    for (std::string token = TakeToken(); token != "{"; token = TakeToken())
      if (token.empty()) return;
    for (std::string token = TakeToken(); token != "}"; token = TakeToken()) {
      if (token.empty()) return;
      if (!ReadField(node, token)) SkipUnrecognized(token);
    }
    --depth_;
  }

  // A field or child node of `node`; false when `node` does not know the token.
  bool ReadField(TVRMLNode& node, const std::string& token) {
    if (node.Name == "Separator") return Dispatch(node, token, vcSeparator);
    if (node.Name == "Group") return Dispatch(node, token, vcGroup);
    if (auto* material = dynamic_cast<TVRMLMaterial*>(&node)) {
      auto color = [&](TAffineVector3f& value, bool& given) { value = Vector(), given = true; };
      if (token == "diffusecolor") color(material->DiffuseColor, material->DiffuseGiven);
      else if (token == "ambientcolor") color(material->AmbientColor, material->AmbientGiven);
      else if (token == "specularcolor") color(material->SpecularColor, material->SpecularGiven);
      else if (token == "emissivecolor") color(material->EmissiveColor, material->EmissiveGiven);
      else if (token == "transparency") material->Transparency = Number(), material->TransparencyGiven = true;
      else if (token == "shininess") material->Shininess = Number(), material->ShininessGiven = true;
      else return false;
      return true;
    }
    if (auto* transform = dynamic_cast<TVRMLTransform*>(&node)) {
      if (token == "rotation") {
        const TAffineVector3f axis = Vector();
        transform->Rotation = {axis.x, axis.y, axis.z, Number()};
      } else if (token == "center") transform->Center = Vector();
      else if (token == "scalefactor") transform->ScaleFactor = Vector();
      else return false;
      return true;
    }
    if (auto* hints = dynamic_cast<TVRMLShapeHints*>(&node)) {
      if (token != "creaseangle") return false;
      hints->CreaseAngle = Number();
      return true;
    }
    if ((node.Name == "Coordinate3" || node.Name == "TextureCoordinate2") && token == "point") return ReadNumbers(node), true;
    if (node.Name == "Normal" && token == "vector") return ReadNumbers(node), true;
    if (node.Name == "IndexedFaceSet") {
      if (token == "coordindex") return ReadIntegers(node, "CoordIndexArray"), true;
      if (token == "normalindex") return ReadIntegers(node, "NormalIndexArray"), true;
      if (token == "texturecoordindex") return ReadIntegers(node, "TextureCoordIndexArray"), true;
    }
    return false;
  }

  float Number(const std::string& token) const {
    float value = 0;
    if (!FieldFloatInRange(token, value)) Fail(Format("number %s out of range", token.c_str()));
    return value;
  }
  float Number() { return Number(TakeToken()); }
  TAffineVector3f Vector() {
    const float x = Number(), y = Number();
    return {x, y, Number()};
  }

  // Moves to the array's "["; false at the end of the tokens.
  bool OpenArray() {
    for (std::string token = TakeToken(); token != "["; token = TakeToken())
      if (token.empty()) return false;
    return true;
  }
  void ReadNumbers(TVRMLNode& node) {
    auto array = std::make_unique<TVRMLSingleArray>();
    array->Name = "PointArray", array->Line = Line();
    auto& values = static_cast<TVRMLSingleArray*>(node.AddChild(std::move(array)))->Values;
    if (!OpenArray()) return;
    for (std::string token = TakeToken(); token != "]" && !token.empty(); token = TakeToken()) values.push_back(Number(token));
  }
  void ReadIntegers(TVRMLNode& node, const char* name) {
    auto array = std::make_unique<TVRMLIntegerArray>();
    array->Name = name, array->Line = Line();
    auto& values = static_cast<TVRMLIntegerArray*>(node.AddChild(std::move(array)))->Values;
    if (!OpenArray()) return;
    for (std::string token = TakeToken(); token != "]" && !token.empty(); token = TakeToken()) {
      try {
        values.push_back(FieldInt(token));
      } catch (const EConvertError& e) {
        throw EConvertError(Format("VRML: line %d: %s", Line(), e.Message().c_str()));
      }
    }
  }

  // A token no table names: a "{" skips its block, a "[" up to the next "]", others alone.
  void SkipUnrecognized(const std::string& token) {
    if (token == "[") return SkipArray();
    if (token != "{") return;
    for (int depth = 1; depth > 0;) {
      const std::string inner = TakeToken();
      if (inner.empty()) return;
      if (inner == "[") SkipArray();
      else if (inner == "{") ++depth;
      else if (inner == "}") --depth;
    }
  }
  void SkipArray() {
    for (std::string token = TakeToken(); token != "]" && !token.empty(); token = TakeToken()) {
    }
  }

  std::vector<TVRMLToken> tokens_;
  size_t at_ = 0;
  int depth_ = 0;
};

}  // namespace

TVRMLParser::TVRMLParser() : root_(std::make_unique<TVRMLNode>()) { root_->Name = "Root"; }

void TVRMLParser::ParseText(std::string_view text) { TVRMLNodeReader(SplitVRMLTokens(text)).Read(*root_); }

}  // namespace kv
