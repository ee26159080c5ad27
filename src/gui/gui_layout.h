// The skinned GUI's layout: one texture (the skin, in the layout's material) and, per named skin
// component, the rectangles of the skin (elements) drawn into a control: corners keep their size,
// edges stretch or repeat along one axis, the centre fills the rest. Controls name the component
// they show and register with the layout, which tells them when its components change.
//
// The layout file is a little-endian list of tagged archive values:
//   version (Integer, 1), component count C, then C times:
//     name (String), element count E, then E times:
//       name (String), TopLeft x y z, BottomRight x y z, Scale x y z (Floats),
//       alignment count A, then A alignment ordinals (Integers; the last one counts).
#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/material/material.h"
#include "core/persist/coordinates.h"
#include "core/persist/update_able.h"
#include "platform/collection.h"
#include "platform/indexed_list.h"
#include "platform/streams.h"

namespace kv {

class TGLCustomBitmapFont;
class TQuadBatch;

// Where an element goes in the control's rectangle; GLAlBorder fills all nine areas.
enum TGUIAlignments : uint8_t {
  GLAlTopLeft, GLAlTop, GLAlTopRight, GLAlLeft, GLAlCenter, GLAlRight, GLAlBottomLeft, GLAlBottom,
  GLAlBottomRight, GLAlBorder
};

// One area of a drawn component: pixels relative to the control (y down) and how often the
// element's picture repeats across and down it.
struct TGUISkinArea {
  float X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  float XTiles = 0, YTiles = 0;
};
// The nine areas, indexed GLAlTopLeft .. GLAlBottomRight.
using TGUISkinAreas = std::array<TGUISkinArea, 9>;

// Most tiles drawn along one axis of an area; larger counts stretch the tiles instead.
constexpr float kMaxSkinTiles = 256;

// A rectangle of the skin picture and where it goes.
class TGLGuiElement : public TCollectionItem {
  KV_CLASS(TGLGuiElement)
public:
  TGLGuiElement();
  const std::string& Name() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  std::string DisplayName() const override { return name_; }
  // Skin-picture pixels from its top-left corner, x right, y down; z unused.
  TGLCoordinates* TopLeft() const { return topLeft_.get(); }
  TGLCoordinates* BottomRight() const { return bottomRight_.get(); }
  // x, y scale the drawn size; z is a border element's thickness factor. Default (1, 1, 0).
  TGLCoordinates* Scale() const { return scale_.get(); }
  TGUIAlignments Align() const { return align_; }
  void SetAlign(TGUIAlignments align) { align_ = align; }
  // Drawn size for scale s: |(TopLeft - BottomRight) x Scale x s| across and down.
  float ScaledWidth(float s) const;
  float ScaledHeight(float s) const;
  // From another element: TopLeft, BottomRight, Scale, Align and Name.
  void Assign(const TPersistent* source) override;

private:
  std::string name_;
  std::unique_ptr<TGLCoordinates> topLeft_, bottomRight_, scale_;
  TGUIAlignments align_ = GLAlTopLeft;
};

class TGLGuiElementList : public TCollection {
  KV_CLASS(TGLGuiElementList)
public:
  explicit TGLGuiElementList(TPersistent* owner = nullptr);
  TGLGuiElement* Items(int index) const { return ItemAs<TGLGuiElement>(index); }
  TGLGuiElement* Add() { return static_cast<TGLGuiElement*>(TCollection::Add()); }
  // Appends copies of all elements to another element list.
  void AssignTo(TPersistent* dest) const override;
};

// A named skin component: its elements and their drawing.
class TGLGuiComponent : public TCollectionItem {
  KV_CLASS(TGLGuiComponent)
public:
  TGLGuiComponent();
  const std::string& Name() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  std::string DisplayName() const override { return name_; }
  TGLGuiElementList& Elements() { return elements_; }
  const TGLGuiElementList& Elements() const { return elements_; }

  // Emits the component's quads for (x1, y1)-(x2, y2) of the current screen space (control
  // pixels, y down; drawn at (x, -y)), recomputing `areas` first when `refresh`. Needs the
  // layout's skin applied; draws nothing without a skin texture size.
  void RenderToArea(float x1, float y1, float x2, float y2, TGUISkinAreas& areas, bool refresh, float scale);
  // The areas of (x1, y1)-(x2, y2) for scale s, without drawing.
  void ComputeAreas(float x1, float y1, float x2, float y2, TGUISkinAreas& areas, float scale) const;
  // Copies the elements into another component's list, replacing its elements.
  void AssignTo(TPersistent* dest) const override;

private:
  std::string name_;
  TGLGuiElementList elements_{this};
};

class TGLGuiComponentList : public TCollection {
  KV_CLASS(TGLGuiComponentList)
public:
  explicit TGLGuiComponentList(TPersistent* owner = nullptr);
  TGLGuiComponent* Items(int index) const { return ItemAs<TGLGuiComponent>(index); }
  TGLGuiComponent* Add() { return static_cast<TGLGuiComponent*>(TCollection::Add()); }
  // The first component named exactly `name` (case matters); nullptr for none or an empty name.
  TGLGuiComponent* FindItem(const std::string& name) const;
};

class TGLGuiLayout : public TGLUpdateAbleComponent {
  KV_CLASS(TGLGuiLayout)
public:
  explicit TGLGuiLayout(TComponent* owner = nullptr);
  // Clears (the registered controls are told), then frees the material and the components.
  ~TGLGuiLayout() override;

  // The font controls use when they have none of their own; cleared when the font goes.
  TGLCustomBitmapFont* BitmapFont() const { return bitmapFont_; }
  void SetBitmapFont(TGLCustomBitmapFont* font);
  // The skin: its texture, or the library material it names.
  TGLMaterial* Material() const { return material_.get(); }
  TGLGuiComponentList& GuiComponents() { return components_; }
  const std::string& FileName() const { return fileName_; }
  // When the name differs: stores it and, when the file exists, Clear and LoadFromFile (a bad
  // file raises, naming it; the components read so far remain).
  void SetFileName(const std::string& fileName);
  void LoadFromFile(const std::string& fileName);
  // Appends the components of a layout stream; a version other than 1 reads nothing more and
  // signals nothing; a complete read signals the registered controls. Raises EReadError for a
  // truncated stream, a value of the wrong type, a negative count or an unknown alignment.
  void LoadFromStream(TStream& stream);
  // Deletes every component, the last first, and signals.
  void Clear();

  // Register or unregister a control that draws with this layout (with free notification).
  void AddGuiComponent(TGLUpdateAbleComponent* control);
  void RemoveGuiComponent(TGLUpdateAbleComponent* control);
  int RegisteredCount() const { return int(controls_.size()); }

  // The skin texture's uploaded size, or its image's size before the upload; 0 x 0 without one.
  void SkinTextureSize(int& width, int& height);

  // The owner's notification, then each registered control's SignalChange, last first.
  void SignalChange(TObject* sender) override;
  // A registered control or the font that goes is dropped; the controls are told of a change
  // unless a control left, which leaves the layout as it was (so a map's GUI goes in linear time).
  void Notification(TComponent* component, TOperation operation) override;

private:
  TGLCustomBitmapFont* bitmapFont_ = nullptr;
  std::unique_ptr<TGLMaterial> material_;
  TGLGuiComponentList components_{this};
  std::string fileName_;
  TIndexedList<TGLUpdateAbleComponent> controls_;  // a control leaves in constant time
};

// Reads a layout stream into `components` (appending); false when the version is not 1.
bool ReadGuiLayout(TStream& stream, TGLGuiComponentList& components);

}  // namespace kv
