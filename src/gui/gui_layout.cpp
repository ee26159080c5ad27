// GUI layout: elements, components, the layout file and skin drawing.
#include "gui/gui_layout.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/material/lib_material.h"
#include "core/material/texture.h"
#include "core/material/texture_image.h"
#include "core/persist/binary_archive.h"
#include "gui/bitmap_font.h"
#include "gui/quad_batch.h"
#include "platform/text_utils.h"

namespace kv {

// Reads skin components from a layout stream, works out where their elements go in a control's
// rectangle and emits textured quads for them. ReadGuiLayout fills the layout's component list; at
// draw time a component runs ComputeAreas to place nine areas, and each skin rectangle is then
// tiled into its area through a quad batch. A component finds the skin's size through the
// collection that holds it, so one outside a layout draws nothing. Callers keep the areas between
// draws and ask for a refresh when they are out of date. Changes to the layout reach its
// registered controls through SignalChange.
KV_REGISTER_CLASS(TGLGuiElement, TCollectionItem)
KV_CLASS_IMPL(TGLGuiElementList, TCollection)
KV_REGISTER_CLASS(TGLGuiComponent, TCollectionItem)
KV_CLASS_IMPL(TGLGuiComponentList, TCollection)
KV_REGISTER_CLASS(TGLGuiLayout, TGLUpdateAbleComponent)

// ---- Elements and components ----

TGLGuiElement::TGLGuiElement()
    : topLeft_(std::make_unique<TGLCoordinates>(this, TVector4f{0, 0, 0, 0}, csUnknown)),
      bottomRight_(std::make_unique<TGLCoordinates>(this, TVector4f{0, 0, 0, 0}, csUnknown)),
      scale_(std::make_unique<TGLCoordinates>(this, TVector4f{1, 1, 0, 0}, csUnknown)) {}

float TGLGuiElement::ScaledWidth(float s) const {
  return std::fabs((topLeft_->X() - bottomRight_->X()) * scale_->X() * s);
}

float TGLGuiElement::ScaledHeight(float s) const {
  return std::fabs((topLeft_->Y() - bottomRight_->Y()) * scale_->Y() * s);
}

// Values go into this element's own coordinate objects, which stay in place, so pointers already
// taken from TopLeft(), BottomRight() or Scale() remain valid.
void TGLGuiElement::Assign(const TPersistent* source) {
  auto* other = dynamic_cast<const TGLGuiElement*>(source);
  if (!other) return TCollectionItem::Assign(source);
  topLeft_->Assign(other->topLeft_.get());
  bottomRight_->Assign(other->bottomRight_.get());
  scale_->Assign(other->scale_.get());
  align_ = other->align_;
  name_ = other->name_;
}

TGLGuiElementList::TGLGuiElementList(TPersistent* owner) : TCollection(TGLGuiElement::StaticClass(), owner) {}

void TGLGuiElementList::AssignTo(TPersistent* dest) const {
  auto* list = dynamic_cast<TGLGuiElementList*>(dest);
  if (!list) return TCollection::AssignTo(dest);
  for (int i = 0; i < Count(); ++i) list->Add()->Assign(Items(i));
}

TGLGuiComponent::TGLGuiComponent() = default;

// The name is not copied. The target is cleared first because the element list's own AssignTo
// appends.
void TGLGuiComponent::AssignTo(TPersistent* dest) const {
  auto* component = dynamic_cast<TGLGuiComponent*>(dest);
  if (!component) return TCollectionItem::AssignTo(dest);
  component->elements_.Clear();
  elements_.AssignTo(&component->elements_);
}

TGLGuiComponentList::TGLGuiComponentList(TPersistent* owner)
    : TCollection(TGLGuiComponent::StaticClass(), owner) {}

TGLGuiComponent* TGLGuiComponentList::FindItem(const std::string& name) const {
  // An empty name stands for no component, so a component without a name cannot be found here.
  if (name.empty()) return nullptr;
  for (int i = 0; i < Count(); ++i) {
    if (Items(i)->Name() == name) return Items(i);
  }
  return nullptr;
}

// ---- Areas ----

void TGLGuiComponent::ComputeAreas(float x1, float y1, float x2, float y2, TGUISkinAreas& areas,
                                   float s) const {
  TGUISkinArea& topLeft = areas[GLAlTopLeft];
  TGUISkinArea& topRight = areas[GLAlTopRight];
  TGUISkinArea& bottomLeft = areas[GLAlBottomLeft];
  TGUISkinArea& bottomRight = areas[GLAlBottomRight];
  // Writes the rectangle only; XTiles and YTiles keep their old values until TileCounts runs.
  auto set = [](TGUISkinArea& area, float ax1, float ay1, float ax2, float ay2) {
    area.X1 = ax1, area.Y1 = ay1, area.X2 = ax2, area.Y2 = ay2;
  };
  set(topLeft, x1, y1, x1, y1);
  set(topRight, x2, y1, x2, y1);
  set(bottomLeft, x1, y2, x1, y2);
  set(bottomRight, x2, y2, x2, y2);
  // The first pass takes only the elements that fix corners. Edges are derived from the corners
  // afterwards, so edge elements wait for the second loop, whatever their order in the list. A
  // corner without an element stays an empty point, and the edges beside it run to the end of the
  // rectangle.
  for (int i = 0; i < elements_.Count(); ++i) {
    const TGLGuiElement* e = elements_.Items(i);
    const float w = e->ScaledWidth(s), h = e->ScaledHeight(s);
    switch (e->Align()) {
      case GLAlBorder: {
        // For a border, Scale x and y are the frame's thickness in skin pixels, enlarged on screen
        // by z and s: x 8, z 1 and s 2 give bx 16. At the default z of 0 the frame is empty and
        // the centre takes the whole rectangle.
        const float bx = e->Scale()->X() * s * e->Scale()->Z(), by = e->Scale()->Y() * s * e->Scale()->Z();
        set(areas[GLAlTopLeft], x1, y1, x1 + bx, y1 + by);
        set(areas[GLAlTop], x1 + bx, y1, x2 - bx, y1 + by);
        set(areas[GLAlTopRight], x2 - bx, y1, x2, y1 + by);
        set(areas[GLAlLeft], x1, y1 + by, x1 + bx, y2 - by);
        set(areas[GLAlCenter], x1 + bx, y1 + by, x2 - bx, y2 - by);
        set(areas[GLAlRight], x2 - bx, y1 + by, x2, y2 - by);
        set(areas[GLAlBottomLeft], x1, y2 - by, x1 + bx, y2);
        set(areas[GLAlBottom], x1 + bx, y2 - by, x2 - bx, y2);
        set(areas[GLAlBottomRight], x2 - bx, y2 - by, x2, y2);
        break;
      }
      case GLAlTopLeft: set(topLeft, x1, y1, x1 + w, y1 + h); break;
      case GLAlTopRight: set(topRight, x2 - w, y1, x2, y1 + h); break;
      case GLAlBottomLeft: set(bottomLeft, x1, y2 - h, x1 + w, y2); break;
      case GLAlBottomRight: set(bottomRight, x2 - w, y2 - h, x2, y2); break;
      default: break;
    }
  }
  set(areas[GLAlTop], topLeft.X2, topRight.Y1, topRight.X1, topLeft.Y2);
  set(areas[GLAlBottom], bottomLeft.X2, bottomLeft.Y1, bottomRight.X1, bottomRight.Y2);
  set(areas[GLAlLeft], topLeft.X1, topLeft.Y2, bottomLeft.X2, bottomLeft.Y1);
  set(areas[GLAlRight], topRight.X1, topRight.Y2, bottomRight.X2, bottomRight.Y1);
  // The second pass gives an edge the thickness of its element, while its length still runs
  // between the corners. In a 100 x 50 rectangle with 8 x 8 corners and a Top element 5 high, the
  // top edge is (8, 0)-(92, 5) and the centre begins at y 5.
  for (int i = 0; i < elements_.Count(); ++i) {
    const TGLGuiElement* e = elements_.Items(i);
    const float w = e->ScaledWidth(s), h = e->ScaledHeight(s);
    switch (e->Align()) {
      case GLAlTop: areas[GLAlTop].Y1 = y1, areas[GLAlTop].Y2 = y1 + h; break;
      case GLAlBottom: areas[GLAlBottom].Y1 = y2 - h, areas[GLAlBottom].Y2 = y2; break;
      case GLAlLeft: areas[GLAlLeft].X1 = x1, areas[GLAlLeft].X2 = x1 + w; break;
      case GLAlRight: areas[GLAlRight].X1 = x2 - w, areas[GLAlRight].X2 = x2; break;
      default: break;
    }
  }
  set(areas[GLAlCenter], areas[GLAlLeft].X2, areas[GLAlTop].Y2, areas[GLAlRight].X1, areas[GLAlBottom].Y1);
}

// ---- Drawing ----

namespace {

// A skin rectangle (pixels of the picture) and its scale.
struct TSkinRect {
  float left, top, right, bottom;
  float scaleX = 1, scaleY = 1;
};

// How often the rectangle repeats across and down the area; false when that is not a finite,
// positive count (an empty rectangle, a zero scale, an empty area).
bool TileCounts(const TSkinRect& r, TGUISkinArea& area) {
  // An area 25 wide and a rectangle 10 wide give 2.5 tiles at scale 1 and 1.25 at scale 2. The
  // counts are stored even when the result is false, so a later draw without refresh can still see
  // that they are unusable.
  area.XTiles = (area.X2 - area.X1) / (r.right - r.left) / r.scaleX;
  area.YTiles = (area.Y2 - area.Y1) / (r.bottom - r.top) / r.scaleY;
  return std::isfinite(area.XTiles) && std::isfinite(area.YTiles) && area.XTiles > 0 && area.YTiles > 0;
}

// Emits the rectangle into the area: one quad when it fits once, else whole tiles and a partial
// last column and row. Tile counts beyond kMaxSkinTiles stretch the tiles instead.
void DrawSkinRect(TQuadBatch& quads, const TSkinRect& r, const TGUISkinArea& area, float texW, float texH) {
  // A draw without refresh skips TileCounts, so unusable counts stored earlier are turned away
  // here.
  if (!std::isfinite(area.XTiles) || !std::isfinite(area.YTiles) || area.XTiles <= 0 || area.YTiles <= 0) return;
  // Skin pixels become fractions of the texture. Both vertical values are negated because the
  // picture and the control measure down from the top, while the drawing space has y up.
  auto corner = [&](float sx, float sy, float x, float y) { quads.AddVertex(sx / texW, -sy / texH, x, -y); };
  auto cell = [&](float x1, float y1, float x2, float y2, float sRight, float sBottom) {
    corner(r.left, r.top, x1, y1);
    corner(r.left, sBottom, x1, y2);
    corner(sRight, sBottom, x2, y2);
    corner(sRight, r.top, x2, y1);
  };
  if (area.XTiles == 1 && area.YTiles == 1) {
    cell(area.X1, area.Y1, area.X2, area.Y2, r.right, r.bottom);
    return;
  }
  // The cap limits the work to 256 x 256 cells. The step is the area divided by the capped count,
  // so an area 512 wide with tiles 1 wide is filled by 256 cells, each 2 wide.
  const float xTiles = std::min(area.XTiles, kMaxSkinTiles), yTiles = std::min(area.YTiles, kMaxSkinTiles);
  const float stepX = (area.X2 - area.X1) / xTiles, stepY = (area.Y2 - area.Y1) / yTiles;
  float x = area.X1;
  // rx counts the tiles still to draw. For 2.5 it takes the values 2.5, 1.5 and 0.5: two full
  // columns, then one that ends exactly on the area's edge.
  for (float rx = xTiles; rx > 0; rx -= 1) {
    const bool fullColumn = rx >= 1;
    const float xEnd = fullColumn ? x + stepX : area.X2;
    // The last column takes the same fraction of the picture as it has of a tile's width, so the
    // picture is cut off there instead of squeezed.
    const float sRight = fullColumn ? r.right : r.left + (xTiles - std::floor(xTiles)) * (r.right - r.left);
    float y = area.Y1;
    for (float ry = yTiles; ry > 0; ry -= 1) {
      const bool fullRow = ry >= 1;
      const float yEnd = fullRow ? y + stepY : area.Y2;
      const float sBottom = fullRow ? r.bottom : r.top + (yTiles - std::floor(yTiles)) * (r.bottom - r.top);
      cell(x, y, xEnd, yEnd, sRight, sBottom);
      y = yEnd;
    }
    x = xEnd;
  }
}

// The nine slices of a border element, each drawn into the area of its own alignment.
void DrawBorder(TQuadBatch& quads, const TGLGuiElement& e, TGUISkinAreas& areas, float texW, float texH) {
  // Here Scale x and y are the thickness cut from the skin rectangle. One from 0 to 32 with s 8
  // gives slices 0 to 8, 8 to 24 and 24 to 32.
  const float s = e.Scale()->X(), t = e.Scale()->Y();
  const float l = e.TopLeft()->X(), tp = e.TopLeft()->Y(), r = e.BottomRight()->X(), b = e.BottomRight()->Y();
  const std::pair<TGUIAlignments, TSkinRect> slices[] = {
      {GLAlTopLeft, {l, tp, l + s, tp + t}},          {GLAlTop, {l + s, tp, r - s, tp + t}},
      {GLAlTopRight, {r - s, tp, r, tp + t}},         {GLAlRight, {r - s, tp + t, r, b - t}},
      {GLAlBottomRight, {r - s, b - t, r, b}},        {GLAlBottom, {l + s, b - t, r - s, b}},
      {GLAlBottomLeft, {l, b - t, l + s, b}},         {GLAlLeft, {l, tp + t, l + s, b - t}},
      {GLAlCenter, {l + s, tp + t, r - s, b - t}},
  };
  for (const auto& [align, slice] : slices) {
    TGUISkinArea& area = areas[align];
    // A slice without extent, such as the middle of a rectangle exactly as wide as its two
    // borders, has no finite count and is skipped.
    if (TileCounts(slice, area)) DrawSkinRect(quads, slice, area, texW, texH);
  }
}

// Gives nullptr for a component that is in no list, or in a list whose owner is not a layout.
TGLGuiLayout* LayoutOf(const TGLGuiComponent& component) {
  TCollection* list = component.Collection();
  return list ? dynamic_cast<TGLGuiLayout*>(list->Owner()) : nullptr;
}

}  // namespace

void TGLGuiComponent::RenderToArea(float x1, float y1, float x2, float y2, TGUISkinAreas& areas, bool refresh,
                                   float scale) {
  // The areas are refreshed before the texture size is checked, so they are usable for hit tests
  // even when nothing can be drawn.
  if (refresh) ComputeAreas(x1, y1, x2, y2, areas, scale);
  int texW = 0, texH = 0;
  if (TGLGuiLayout* layout = LayoutOf(*this)) layout->SkinTextureSize(texW, texH);
  if (texW <= 0 || texH <= 0) return;
  static TQuadBatch quads;  // kept between calls: no allocation per frame
  quads.Clear();
  for (int i = 0; i < elements_.Count(); ++i) {
    const TGLGuiElement& e = *elements_.Items(i);
    // GLAlBorder is ordinal 9, one past the end of the nine areas, so it must be handled before
    // Align() is used as an index below.
    if (e.Align() == GLAlBorder) {
      DrawBorder(quads, e, areas, float(texW), float(texH));
      continue;
    }
    const TSkinRect rect{e.TopLeft()->X(), e.TopLeft()->Y(), e.BottomRight()->X(), e.BottomRight()->Y(),
                         e.Scale()->X(), e.Scale()->Y()};
    TGUISkinArea& area = areas[e.Align()];
    // Other draws reuse the counts the last refresh left in the area, so the caller has to pass
    // the same areas again.
    if (refresh && !TileCounts(rect, area)) continue;
    DrawSkinRect(quads, rect, area, float(texW), float(texH));
  }
  quads.Draw();
}

// ---- The layout file ----

namespace {

// Without this check a negative count would pass for an empty list, since the loops that use it
// would not run at all.
int32_t ReadCount(TVirtualReader& reader, const char* what) {
  const int32_t count = reader.ReadInteger();
  if (count < 0) throw EReadError(Format("Negative %s count %d", what, count));
  return count;
}

void ReadCoordinates(TVirtualReader& reader, TGLCoordinates& coordinates) {
  // Separate declarators fix the order of the three reads; as arguments of a function call they
  // could run in any order. W is not in the file and keeps its value.
  const float x = float(reader.ReadFloat()), y = float(reader.ReadFloat()), z = float(reader.ReadFloat());
  coordinates.Initialize({x, y, z, coordinates.W()});
}

void ReadElement(TVirtualReader& reader, TGLGuiElement& element) {
  ReadCoordinates(reader, *element.TopLeft());
  ReadCoordinates(reader, *element.BottomRight());
  ReadCoordinates(reader, *element.Scale());
  // With a count of 0 the element keeps the alignment it has, GLAlTopLeft for a new one.
  const int32_t alignments = ReadCount(reader, "alignment");
  for (int32_t i = 0; i < alignments; ++i) {
    const int32_t align = reader.ReadInteger();
    // Checked before the cast because the alignment later indexes the array of areas.
    if (align < GLAlTopLeft || align > GLAlBorder)
      throw EReadError(Format("Element \"%s\": unknown alignment %d", element.Name().c_str(), align));
    element.SetAlign(TGUIAlignments(align));
  }
}

}  // namespace

bool ReadGuiLayout(TStream& stream, TGLGuiComponentList& components) {
  TBinaryReader reader(stream);
  if (reader.ReadInteger() != 1) return false;
  const int32_t count = ReadCount(reader, "component");
  for (int32_t c = 0; c < count; ++c) {
    // The name and the element count are read before Add, so a stream that ends here leaves no
    // empty component behind. A failure further on leaves the component with what was read so far.
    const std::string name = reader.ReadString();
    const int32_t elements = ReadCount(reader, "element");
    TGLGuiComponent* component = components.Add();
    component->SetName(name);
    for (int32_t e = 0; e < elements; ++e) {
      const std::string elementName = reader.ReadString();
      TGLGuiElement* element = component->Elements().Add();
      // Set before ReadElement, which quotes the name in its error message.
      element->SetName(elementName);
      ReadElement(reader, *element);
    }
  }
  return true;
}

// ---- Layout ----

TGLGuiLayout::TGLGuiLayout(TComponent* owner)
    : TGLUpdateAbleComponent(owner), material_(std::make_unique<TGLMaterial>(this)) {}

TGLGuiLayout::~TGLGuiLayout() {
  Clear();
  // Controls still registered drop the layout when told it goes.
  while (!controls_.empty()) {
    TGLUpdateAbleComponent* control = controls_.back();
    control->Notification(this, opRemove);
    // A control may unregister itself while it is notified. One that has not is taken off here, or
    // the loop would never end.
    if (!controls_.empty() && controls_.back() == control) controls_.pop_back();
  }
  // Withdraws the free notification, so the font does not later notify a destroyed layout.
  SetBitmapFont(nullptr);
}

void TGLGuiLayout::SetBitmapFont(TGLCustomBitmapFont* font) {
  if (font == bitmapFont_) return;
  if (bitmapFont_) bitmapFont_->RemoveFreeNotification(this);
  bitmapFont_ = font;
  if (bitmapFont_) bitmapFont_->FreeNotification(this);
}

void TGLGuiLayout::SetFileName(const std::string& fileName) {
  if (fileName == fileName_) return;
  // Stored before the file is looked for: a missing file leaves the present components in place
  // under the new name, and setting the same name again does not retry.
  fileName_ = fileName;
  std::error_code error;
  if (!std::filesystem::is_regular_file(fileName, error)) return;
  // Needed because loading appends to the list.
  Clear();
  LoadFromFile(fileName);
}

void TGLGuiLayout::LoadFromFile(const std::string& fileName) {
  TMemoryStream stream;
  // Outside the try block, so an error from opening the file passes on unchanged.
  stream.LoadFromFile(fileName);
  try {
    LoadFromStream(stream);
  } catch (const EReadError& e) {
    throw EReadError(Format("%s: %s", fileName.c_str(), e.what()));
  }
}

void TGLGuiLayout::LoadFromStream(TStream& stream) {
  if (ReadGuiLayout(stream, components_)) SignalChange(this);
}

void TGLGuiLayout::Clear() {
  components_.BeginUpdate();
  for (int i = components_.Count() - 1; i >= 0; --i) components_.Delete(i);
  components_.EndUpdate();
  // Sent once the list is empty, so a control that looks up its component now finds none.
  SignalChange(this);
}

void TGLGuiLayout::AddGuiComponent(TGLUpdateAbleComponent* control) {
  // A control is held once however often it registers, so it gets one signal per change and one
  // removal is enough.
  if (controls_.Contains(control)) return;
  controls_.push_back(control);
  control->FreeNotification(this);
}

void TGLGuiLayout::RemoveGuiComponent(TGLUpdateAbleComponent* control) {
  if (!controls_.Remove(control)) return;
  control->RemoveFreeNotification(this);
}

void TGLGuiLayout::SkinTextureSize(int& width, int& height) {
  TGLMaterial* skin = material_.get();
  // A library material takes the place of the layout's own, so the size comes from its texture.
  if (TGLLibMaterial* library = skin->CurrentLibMaterial()) skin = library->Material();
  width = height = 0;
  if (!skin->HasTexture()) return;
  TGLTexture* texture = skin->Texture();
  width = texture->TexWidth(), height = texture->TexHeight();
  if (width == 0 || height == 0) {
    width = texture->Image()->ImageWidth();
    height = texture->Image()->ImageHeight();
  }
}

void TGLGuiLayout::SignalChange(TObject* sender) {
  TGLUpdateAbleComponent::SignalChange(sender);
  // A signalled control may unregister itself or others, hence the backward walk and the second
  // bounds check. If three controls shrink to one during the first call, index 1 is skipped and
  // index 0 is still signalled.
  for (size_t i = controls_.size(); i-- > 0;) {
    if (i < controls_.size()) controls_[i]->SignalChange(this);
  }
}

void TGLGuiLayout::Notification(TComponent* component, TOperation operation) {
  bool controlLeft = false;
  if (operation == opRemove) {
    if (component == bitmapFont_) bitmapFont_ = nullptr;
    if (auto* control = dynamic_cast<TGLUpdateAbleComponent*>(component)) controlLeft = controls_.Remove(control);
  }
  TGLUpdateAbleComponent::Notification(component, operation);
  // Also reached for insertions and for components the layout does not use.
  if (!controlLeft) SignalChange(this);
}

}  // namespace kv
