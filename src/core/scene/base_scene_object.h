// TGLBaseSceneObject: the node of the scene graph. A node owns its children (found by name),
// its local transform (position, direction, up, scale, three rotation angles), lazily rebuilt
// local, absolute and inverse matrices, and its behaviours and effects. Everything here runs
// without an OpenGL context; drawing is in scene_object_rendering.cpp.
#pragma once
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/math/bounding_box.h"
#include "core/persist/coordinates.h"
#include "core/math/matrix_geometry.h"
#include "core/gl/render_options.h"
#include "core/math/silhouette.h"
#include "core/math/vector_types.h"
#include "platform/indexed_list.h"

namespace kv {

class TGLSceneGraph;
class TGLBehaviours;
class TGLObjectEffects;
class TGLObjectEffect;
class TGLListHandle;
struct TRenderContextInfo;

// Object style flags.
enum TGLObjectStyleFlag : unsigned char {
  osDirectDraw = 1,           // geometry is emitted every frame, never compiled into a display list
  osResetsStateCache = 2,     // changes GL state behind the cache's back: the cache resets after drawing
  osNoDepthTest = 4,          // drawn with the depth test off
  osNoVisibilityCulling = 8,  // never culled
};
using TGLObjectStyle = unsigned char;

// Change flags: what must be rebuilt before the next use.
enum TGLObjectChange : unsigned char {
  ocTransformation = 1,     // local matrix stale
  ocAbsoluteMatrix = 2,     // absolute matrix stale
  ocInvAbsoluteMatrix = 4,  // inverse absolute matrix stale
  ocStructure = 8,          // geometry stale: the display list must be rebuilt
};
using TGLObjectChanges = unsigned char;

class TGLBaseSceneObject;

// Hears that a node's absolute matrix went stale: the node or an ancestor moved, turned, was
// scaled or changed parent. A listener that caches something derived from that matrix reads the
// matrix again after each call; it is told again at the next change after such a read.
class TGLMoveListener {
public:
  virtual void ObjectMoved(TGLBaseSceneObject* object) = 0;

protected:
  ~TGLMoveListener() = default;
};

// The per-frame event: sender, step and new time in seconds.
using TGLProgressEvent = std::function<void(TObject* sender, double deltaTime, double newTime)>;

class TGLBaseSceneObject : public TGLCoordinatesUpdateAbleComponent {
  KV_CLASS(TGLBaseSceneObject)
public:
  explicit TGLBaseSceneObject(TComponent* owner = nullptr);
  // Creates a node of class T owned by `parent` and appends it to the parent's children (a parent
  // that refuses it, as too deep, frees it again and raises).
  template <class T>
  static T* CreateAsChild(TGLBaseSceneObject* parent) {
    T* node = new T(parent);
    try {
      parent->AddChild(node);
    } catch (...) {
      delete node;
      throw;
    }
    return node;
  }
  // Frees the descendant cameras (their children move up), its own parts, leaves its parent
  // and frees its children.
  ~TGLBaseSceneObject() override;

  // ---- Hierarchy and names ----
  TGLBaseSceneObject* Parent() const { return parent_; }
  // MoveUnder: the node leaves its parent and joins the new one (none: it leaves its scene).
  void SetParent(TGLBaseSceneObject* newParent) { MoveUnder(newParent); }
  TGLSceneGraph* Scene() const { return scene_; }
  int ChildCount() const { return int(children_.size()); }
  // The child at `index`; nullptr without children or out of range.
  TGLBaseSceneObject* ChildAt(int index) const;
  TGLBaseSceneObject* operator[](int index) const { return ChildAt(index); }
  // Position of `child` among the children; -1 when absent.
  int ChildIndex(const TGLBaseSceneObject* child) const;
  // Position in the parent; -1 without parent.
  int Index() const { return parent_ ? parent_->ChildIndex(this) : -1; }
  // True when `node` is this node or lies below it: this node may not go under it, or the tree
  // would hold a loop.
  bool HoldsInSubtree(const TGLBaseSceneObject* node) const {
    for (; node; node = node->parent_)
      if (node == this) return true;
    return false;
  }
  // The most levels a node may lie below its root. Drawing, stepping, finding and freeing walk
  // the tree by recursion, so objects that a script or a map's child lists nest without end would
  // overflow the native stack: a child that would put a node deeper is refused.
  static constexpr int kMaxTreeDepth = 1000;
  // True when `child` may go under this node: it does not hold this node (the tree would be a
  // loop), and no node of its subtree would then lie deeper than kMaxTreeDepth.
  bool CanHold(const TGLBaseSceneObject* child) const;
  // Moves the node to `index` (clamped) among its parent's children.
  void SetIndex(int index);
  // Appends `child`, taking it from a former parent first, and gives it this node's scene. A
  // child that holds this node in its subtree fails an assertion, and one that would nest too
  // deep raises EInvalidOperation; either way the tree is unchanged.
  virtual void AddChild(TGLBaseSceneObject* child);
  // Inserts `child` at `index`, taking it from a former parent first (the same refusals).
  virtual void InsertChild(int index, TGLBaseSceneObject* child);
  // Takes `child` out (nothing unless this is its parent); with keepChildren its children move
  // under this node.
  virtual void RemoveChild(TGLBaseSceneObject* child, bool keepChildren);
  // RemoveChild, children not kept, for many of this node's children at once (any other is passed
  // over): each leaves as RemoveChild lets it, then all leave the child list in one pass, with one
  // change signal.
  void RemoveChildren(std::span<TGLBaseSceneObject* const> children);
  // Leaves the parent (children kept with the node) and joins `newParent` (none: leaves the scene).
  // A new parent the node holds in its subtree, or one too deep, is refused as by AddChild, the
  // tree unchanged.
  virtual void MoveUnder(TGLBaseSceneObject* newParent);
  void ChangeParent(TGLBaseSceneObject* newParent) { MoveUnder(newParent); }
  // A new node of `cls`, owned by this node's owner, appended (or inserted first).
  virtual TGLBaseSceneObject* NewChildOfClass(const TClassInfo* cls);
  virtual TGLBaseSceneObject* NewFirstChildOfClass(const TClassInfo* cls);
  template <class T>
  T* AddNewChild() { return static_cast<T*>(NewChildOfClass(T::StaticClass())); }
  // Frees every child (and its subtree), the last first.
  virtual void FreeChildren();
  // The child named `name` (ASCII case ignored): a match deeper in a child's subtree wins over a
  // direct match; with directOnly only the direct children. nullptr when none.
  TGLBaseSceneObject* FindChildNamed(const std::string& name, bool directOnly = false) const;
  // Streaming hooks: the children are streamed inside the node, and the node inside its parent.
  void GetChildren(const TGetChildProc& proc, TComponent* root) override;
  TComponent* GetParentComponent() const override { return parent_; }
  bool HasParent() const override { return parent_ != nullptr; }
  // A scene takes a camera under its camera root and any other node under its object root;
  // another node takes it as its last child; anything else (none included) takes it out of its
  // parent and its scene.
  void SetParentComponent(TComponent* parent) override;
  // Moves a child of this node to `order` (clamped).
  void SetChildOrder(TComponent* child, int order) override;
  // Counts the changes of every node's children and names, in all scenes: an index of the names
  // below a node stays true while this count stays the same.
  static unsigned long long TreeVersion();
  void SetName(const std::string& newName) override;
  // Gives the node and its subtree `scene` (freeing display lists when the scene changes).
  void AttachToScene(TGLSceneGraph* scene);

  // ---- Transform (angles in degrees) ----
  TGLCoordinates* Position() const { return &position_; }
  TGLCoordinates* Direction() const { return &direction_; }
  TGLCoordinates* Up() const { return &up_; }
  TGLCoordinates* Scale() const { return &scale_; }
  TGLCoordinates* Rotation() const { return &rotation_; }
  void SetPosition(const TVector4f& v) { position_.SetAsVector(v); }
  // A null vector is ignored.
  void SetDirection(const TVector4f& v);
  void SetUp(const TVector4f& v);
  void SetScale(const TVector4f& v) { scale_.SetAsVector(v); }
  void SetPositionXYZ(float x, float y, float z) { position_.SetPoint(x, y, z); }
  // Adds (x, y, z) to Position, one change signal.
  void TranslateXYZ(float x, float y, float z) { position_.Translate(TAffineVector3f{x, y, z}); }
  // Position += Direction x distance.
  void Move(float distance);
  void Pitch(float angle);
  void Turn(float angle);
  void Roll(float angle);
  float PitchAngle() const { return rotation_.X(); }
  float TurnAngle() const { return rotation_.Y(); }
  float RollAngle() const { return rotation_.Z(); }
  void SetPitchAngle(float angle);
  void SetTurnAngle(float angle);
  void SetRollAngle(float angle);
  // Identity rotation with the current scale and position; the angles read 0.
  void ResetRotations();
  // ResetRotations, then pitch, turn and roll by the given angles.
  void ResetAndPitchTurnRoll(float pitch, float turn, float roll);
  // Moves the node on the sphere around `object`: turnDelta about the absolute up axis, pitchDelta
  // of elevation, kept away from the poles. Nothing for nullptr.
  void OrbitAround(const TGLBaseSceneObject* object, float pitchDelta, float turnDelta);

  // The local matrix, rebuilt when stale.
  const TMatrix& Matrix();
  const float* LocalMatrixPointer() { return Matrix().Data(); }
  // Takes position, direction, up and scale from `m` (the matrix is made orthogonal at its next use).
  void SetMatrix(const TMatrix& m);
  TMatrix AbsoluteMatrix();
  TMatrix InvAbsoluteMatrix();
  // Reference to the cached world matrix (brought up to date).
  const TMatrix& AbsoluteMatrixRef();
  TVector4f AbsolutePosition() { return AbsoluteMatrixRef()[3]; }
  TVector4f AbsoluteDirection();
  TVector4f AbsoluteUp();
  TVector4f AbsoluteXAxis() { return AxisOf(0); }
  TVector4f AbsoluteYAxis() { return AxisOf(1); }
  TVector4f AbsoluteZAxis() { return AxisOf(2); }
  // World values taken into the parent's frame and stored.
  void SetAbsolutePosition(const TVector4f& v);
  void SetAbsoluteDirection(const TVector4f& v);
  void SetAbsoluteUp(const TVector4f& v);
  TVector4f LocalToWorld(const TVector4f& v) { return VectorTransform(v, AbsoluteMatrixRef()); }
  TVector4f WorldToLocal(const TVector4f& v);
  TAffineVector3f LocalToWorldAffine(const TAffineVector3f& v);
  TAffineVector3f WorldToLocalAffine(const TAffineVector3f& v);
  TVector4f DirectionCrossUp() const;
  // The side axis.
  TVector4f UpCrossDirection() const;

  // ---- Measures and ray tests ----
  // Distance between the absolute positions; 0 for nullptr.
  float DistanceToObject(TGLBaseSceneObject* other);
  // Squared distance from CenterAbsolutePosition to `point` (used for sorting).
  float DistanceToPoint(const TVector4f& point);
  // The world centre of the object; the absolute position here.
  virtual TVector4f CenterAbsolutePosition() { return AbsolutePosition(); }
  // Half the box size along the local axes before Scale; (0.5, 0.5, 0.5, 0) here.
  virtual TVector4f HalfExtentsUnscaled() { return {0.5f, 0.5f, 0.5f, 0}; }
  TVector4f HalfExtents();
  float BoundingRadius();
  float BoundingRadiusUnscaled();
  // Box of the node and its subtree in the node's frame, scaled by Scale.
  TAABB BoundingBoxWithChildren();
  // True when the world point lies inside the scaled half extents.
  virtual bool ContainsPoint(const TVector4f& point);
  // Ray against the bounding sphere; on a hit the first point and the unit normal are written
  // where given.
  virtual bool IntersectRay(const TVector4f& rayStart, const TVector4f& rayVector,
                            TVector4f* intersectPoint = nullptr, TVector4f* intersectNormal = nullptr);
  // The bounding sphere as a disc facing the viewer; the caller owns the result.
  virtual std::unique_ptr<TGLSilhouette> BuildSilhouette(const TGLSilhouetteParameters& parameters);

  // ---- Change control ----
  virtual void BeginUpdate() { ++updateCount_; }
  virtual void EndUpdate();
  // Forwards to the scene's change notification unless held back.
  void SignalChange(TObject* sender) override;
  // The transform changed: matrices of the node and its subtree are stale.
  void TransformationChanged();
  void InvalidateTransform() { TransformationChanged(); }
  // The geometry changed: the display list must be rebuilt.
  virtual void StructureChanged();
  void InvalidateGeometry() { StructureChanged(); }
  void CoordinateVectorChanged(TGLCoordinates* coordinates) override;
  // A part's texture mapping changed: the geometry is rebuilt. A colour (which the geometry may
  // hold) changed: the geometry is rebuilt and the change signalled. Others as inherited.
  void PartChanged(TObject* part, TPartChange change) override;
  TGLObjectChanges Changes() const { return changes_; }
  // A listener is told from inside the change and must not read or change the scene there.
  void AddMoveListener(TGLMoveListener* listener);
  void RemoveMoveListener(TGLMoveListener* listener);
  // Fetches ahead the cache lines a frame's step of the node reads: its head, change state, tree
  // links, behaviours, matrices and position. It only fetches memory.
  void FetchForStep() const {
    __builtin_prefetch(this);
    for (const char* at = reinterpret_cast<const char*>(&changes_); at < reinterpret_cast<const char*>(&position_ + 1); at += 64)
      __builtin_prefetch(at);
  }
  // Counts the geometry changes (every StructureChanged), so that data derived from the geometry
  // (cached shadow silhouettes) can tell it is stale.
  unsigned StructureVersion() const { return structureVersion_; }
  // Clears the geometry-stale flag.
  void MarkGeometryBuilt() { changes_ &= TGLObjectChanges(~ocStructure); }
  TGLObjectStyle ObjectStyle() const { return objectStyle_; }
  void SetObjectStyle(TGLObjectStyle style) { objectStyle_ = style; }

  bool Visible() const { return visible_; }
  virtual void SetVisible(bool visible);
  bool ShowAxes() const { return showAxes_; }
  void SetShowAxes(bool show);
  TGLObjectsSorting ObjectsSorting() const { return objectsSorting_; }
  void SetObjectsSorting(TGLObjectsSorting sorting);
  TGLVisibilityCulling VisibilityCulling() const { return visibilityCulling_; }
  void SetVisibilityCulling(TGLVisibilityCulling culling);
  // True when the object draws with blending (after the opaque ones); false here.
  virtual bool NeedsBlending() { return false; }

  // ---- Behaviours, effects and progress ----
  // The collections, created on first access.
  TGLBehaviours& Behaviours();
  TGLObjectEffects& Effects();
  bool HasBehaviours() const;
  bool HasEffects() const;
  void SetBehaviours(const TGLBehaviours& behaviours);
  void SetEffects(const TGLObjectEffects& effects);
  // The behaviours and effects without creating them (nullptr when never read).
  TGLBehaviours* BehavioursOrNull() const { return behaviours_.get(); }
  TGLObjectEffects* EffectsOrNull() const { return effects_.get(); }
  // Children last to first, then behaviours, effects and OnProgress. Children without per-frame
  // work in their subtree are skipped; the others keep that order.
  void AdvanceTime(double deltaTime, double newTime) override;
  // The handler run at the end of the node's step; an empty one runs nothing.
  const TGLProgressEvent& OnProgress() const { return onProgress_; }
  void SetOnProgress(TGLProgressEvent handler);

  // ---- Per-frame work ----
  // What gives a node work of its own in a frame: a progress handler, a behaviour or an effect
  // that steps, or the node's class (a class overriding AdvanceTime marks itself).
  enum TPerFrameSource : uint8_t { pfHandler = 1, pfBehaviours = 2, pfEffects = 4, pfClass = 8 };
  // Marks or clears one source of the node's own work; the ancestors learn of a change of
  // HasPerFrameWork at once, so a step never has to look at an idle subtree.
  void SetPerFrameSource(TPerFrameSource source, bool present);
  // True when a step of this node does anything: work of its own or in a descendant.
  bool HasPerFrameWork() const { return ownWork_ != 0 || busyChildren_ > 0; }

  // ---- Copying and loading ----
  // From another node: visibility, matrix, options, angles, a copy of the subtree, OnProgress,
  // behaviours, effects and tags.
  void Assign(const TPersistent* source) override;
  // Forces Position's w to 1 and lets behaviours and effects finish loading.
  void Loaded() override;
  // "BehavioursData" and "EffectsData", each the collection's stream form, written only while the
  // collection holds items.
  void DefineProperties(TFiler& filer) override;
  void Notification(TComponent* component, TOperation operation) override;

  TObject* TagObject() const { return tagObject_; }
  void SetTagObject(TObject* tag) { tagObject_ = tag; }
  float TagFloat() const { return tagFloat_; }
  void SetTagFloat(float tag) { tagFloat_ = tag; }

  // ---- Display list (GL) ----
  // True when a display list exists and the geometry is not stale.
  bool HasValidDisplayList() const;
  // Releases the display list.
  virtual void FreeDisplayList();
  // Frees the display lists of the subtree, children first.
  void DestroyHandles();
  // The compiled display list, rebuilt from EmitGeometry when the geometry is stale.
  virtual unsigned DisplayListHandle(TRenderContextInfo& rci);
  // Issues the geometry; empty here.
  virtual void EmitGeometry(TRenderContextInfo& rci) { (void)rci; }
  // Culling, matrix, picking name, axes, effects and content of this node.
  void DrawObject(TRenderContextInfo& rci);
  // Own geometry when drawSelf, the children when drawChildren.
  virtual void DrawContent(TRenderContextInfo& rci, bool drawSelf, bool drawChildren);
  // Draws the visible children first..last in the sorting in force.
  virtual void DrawChildren(int first, int last, TRenderContextInfo& rci);
  // The 32-bit name of the node in picking; NodeOfPickName finds the node again.
  unsigned PickName() const { return pickName_; }
  static TGLBaseSceneObject* NodeOfPickName(unsigned name);

protected:
  // EmitGeometry directly (direct-draw style or a direct pass) or through the display list.
  void DrawGeometry(TRenderContextInfo& rci);
  // Identity for a missing parent or a scene root, else the parent's matrices.
  const TMatrix& ParentAbsoluteMatrix();
  TMatrix ParentInvAbsoluteMatrix();
  void RebuildMatrix();
  TVector4f AxisOf(int row);
  bool IsLoading() const { return InState(csLoading); }
  bool IsCalculating() const { return isCalculating_; }
  void RegisterLightsOfSubtree(TGLBaseSceneObject* node);
  void UnregisterLightsOfSubtree(TGLBaseSceneObject* node);
  // Stores an angle derived from the axes, with the quadrant rule of the rotation operations.
  static float AngleFromAxis(float a, float b, float c);

private:
  void FreeDescendantCameras();
  // What a child of this node tells as it leaves, before it leaves the child list: the scene's
  // lights, its owner when that is this node, the per-frame counts of the ancestors; then its
  // parent is cleared.
  void LetGo(TGLBaseSceneObject* child);
  // `child` (still linked to its parent) turned busy or idle: its ancestors count it, up to the
  // first whose own HasPerFrameWork stays as it was.
  static void TellAncestorsOfWork(TGLBaseSceneObject* child, bool busy);
  // Steps the children with per-frame work, last to first.
  void AdvanceBusyChildren(double deltaTime, double newTime);
  void RebuildStepList();
  TAABB UnscaledBoxWithChildren();
  void DrawAxes(TRenderContextInfo& rci);
  void DrawContentWithDepthRule(TRenderContextInfo& rci, bool drawSelf, bool drawChildren);
  void MarkAbsoluteStale();
  // TransformationChanged for a change of the position only: the axes of the local matrix stand.
  void PositionChanged();
  void RotateAxes(const TVector4f& axis, float angle);
  void SetAngle(int index, const TVector4f& axis, float angle);

  // What a frame's step of a moving node reads (its change state, place in the tree, listeners,
  // behaviours, local and world matrices and position) comes first, together, so that a step
  // touches few cache lines of the node; FetchForStep names them.
  TGLObjectChanges changes_ = ocTransformation | ocAbsoluteMatrix | ocInvAbsoluteMatrix | ocStructure;
  // Rows 0-2 of localMatrix_ were made by RebuildMatrix from the direction, up and scale as they
  // are now: a change of the position alone then rebuilds row 3 only.
  bool axesCurrent_ = false;
  bool isCalculating_ = false;
  bool visible_ = true;
  int updateCount_ = 0;
  TGLBaseSceneObject* parent_ = nullptr;
  TGLSceneGraph* scene_ = nullptr;
  // The first listener is held in the node, the rest beside it: most moving nodes have one (their
  // collider's filing), which is then told without reading another block of memory.
  TGLMoveListener* firstMoveListener_ = nullptr;
  std::vector<TGLMoveListener*> moreMoveListeners_;
  TIndexedList<TGLBaseSceneObject> children_;
  std::unique_ptr<TGLBehaviours> behaviours_;
  std::unique_ptr<TGLObjectEffects> effects_;
  TMatrix localMatrix_;
  TMatrix absoluteMatrix_;
  // Held in the node itself: they live exactly as long as it, and a node is made and freed in one
  // heap block. Mutable because the const accessors hand them out for change, as parts of the node.
  mutable TGLCoordinates position_;
  mutable TGLCoordinates direction_, up_, scale_, rotation_;
  TMatrix invAbsoluteMatrix_;
  TGLObjectStyle objectStyle_ = 0;
  std::unique_ptr<TGLListHandle> listHandle_;
  unsigned structureVersion_ = 0;
  bool showAxes_ = false;
  TGLObjectsSorting objectsSorting_ = osInherited;
  TGLVisibilityCulling visibilityCulling_ = vcInherited;
  TObject* tagObject_ = nullptr;
  float tagFloat_ = 0;
  unsigned pickName_ = 0;
  TGLProgressEvent onProgress_;
  // Per-frame work: the sources of the node's own (TPerFrameSource bits), the number of children
  // with work in their subtree, and the child indices of those children, in order (rebuilt at the
  // next step after the children or their work changed; the version tells a step in progress).
  uint8_t ownWork_ = 0;
  bool stepListStale_ = false;
  int busyChildren_ = 0;
  unsigned stepListVersion_ = 0;
  std::vector<int> stepList_;

  friend class TGLSceneGraph;
};

}  // namespace kv
