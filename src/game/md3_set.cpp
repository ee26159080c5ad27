// MD3 sets: loading the three models, tags, skins and animations of a character folder, and the
// per-frame tag attachment of its parts.
#include "game/md3_set.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/material/material_library.h"
#include "core/material/texture.h"
#include "core/persist/utilities.h"
#include "game/frame_loop.h"
#include "mesh/face_group.h"
#include "mesh/formats/md3_animation_config.h"
#include "mesh/mesh_object.h"
#include "platform/content_path.h"
#include "platform/text_utils.h"

namespace kv {

namespace {

// The file-system path of an existing file (not a folder) of the game folder; nullopt for none,
// also for a path that would leave the game folder.
std::optional<std::string> ExistingGameFile(const TContentPathResolver& paths, const std::string& gamePath) {
  try {
    std::optional<std::string> path = paths.TryResolve(gamePath);
    std::error_code error;
    if (path && std::filesystem::is_regular_file(*path, error)) return path;
  } catch (const EInvalidContentPath&) {
  }
  return std::nullopt;
}

// The skin lines of the three parts, in the order head, torso, legs. A missing file appends the
// previous file's lines again, as the loader's one reused buffer did.
std::vector<std::string> ReadSkinLines(const TContentPathResolver& paths, const std::string& folder,
                                       const std::string& skinFile) {
  std::vector<std::string> lines, buffer;
  for (const char* prefix : {"Head_", "Upper_", "Lower_"}) {
    if (std::optional<std::string> path = ExistingGameFile(paths, folder + prefix + skinFile))
      buffer = SplitLines(LoadStringFromFile(*path));
    lines.insert(lines.end(), buffer.begin(), buffer.end());
  }
  return lines;
}

// The image file a skin line names: the text after its last separator.
std::string SkinImageName(const std::string& line) {
  const size_t slash = line.find_last_of("\\/");
  return slash == std::string::npos ? line : line.substr(slash + 1);
}

// "default" -> "default.skin"; "x.abc" -> "x.skin".
std::string SkinFileName(const std::string& skinName) {
  const size_t dot = skinName.find_last_of('.');
  const size_t slash = skinName.find_last_of("\\/");
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExtension ? skinName.substr(0, dot) : skinName) + ".skin";
}

// Gives face groups, in order, the images their skin lines name.
class TSkinAssignment {
public:
  TSkinAssignment(const TContentPathResolver& paths, const std::string& folder, TGLMaterialLibrary& library,
                  std::vector<std::string> lines)
      : paths_(paths), folder_(folder), library_(library), lines_(std::move(lines)) {}

  // The first line beginning with the group's material name (any case) names its image; with no
  // such line the previous group's image counts. The first group of an image loads it into its
  // library material, the later ones take that group's material.
  void Assign(TFaceGroup& group) {
    const std::string material = group.MaterialName();
    for (const std::string& line : lines_)
      if (StartsText(material, line)) {
        image_ = SkinImageName(line);
        break;
      }
    auto same = std::find_if(used_.begin(), used_.end(), [&](const TUsedImage& u) { return u.File == image_; });
    if (same != used_.end()) {
      group.SetMaterialName(same->Group->MaterialName());
      return;
    }
    used_.push_back({image_, &group});
    TGLLibMaterial* libMaterial = library_.FindMaterial(material);
    const std::optional<std::string> path = ExistingGameFile(paths_, folder_ + image_);
    // The image loader takes a relative name for a game path: a game folder named relative to the
    // working folder (kvtables validate game) would have it resolved a second time.
    if (libMaterial && path)
      libMaterial->Material()->Texture()->Image()->LoadFromFile(std::filesystem::absolute(*path).string());
  }

private:
  struct TUsedImage {
    std::string File;
    const TFaceGroup* Group;  // the first group showing it
  };
  const TContentPathResolver& paths_;
  std::string folder_;
  TGLMaterialLibrary& library_;
  std::vector<std::string> lines_;
  std::vector<TUsedImage> used_;
  std::string image_;  // the last image named: empty before the first line matched
};

}  // namespace

std::string MD3ObjectFolder(const std::string& name) { return "Data\\Data\\" + name; }

void LoadMD3Set(const std::string& folder, const TMD3Parts& parts, TMD3TagList& legsTags, TMD3TagList& torsoTags) {
  const TContentPathResolver& paths = parts.Legs->ContentPaths();
  auto file = [&](const char* name) { return paths.Resolve(folder + "\\" + name); };
  const std::string lower = file("lower.md3"), upper = file("upper.md3"), head = file("head.md3");
  parts.Legs->LoadModelFile(lower);
  parts.Torso->LoadModelFile(upper);
  parts.Head->LoadModelFile(head);
  TMD3TagList newLegsTags, newTorsoTags;
  newLegsTags.ReadTagsFromFile(lower);
  newTorsoTags.ReadTagsFromFile(upper);
  legsTags = std::move(newLegsTags);
  torsoTags = std::move(newTorsoTags);
  LoadMD3Skins(folder + "\\", "default", parts.Head, parts.Torso, parts.Legs, ".tga");
  const std::string animations = file("animation.cfg");
  ReadQ3AnimationConfig(parts.Legs->Animations(), animations, "BOTH");
  ReadQ3AnimationConfig(parts.Legs->Animations(), animations, "LEGS");
  ReadQ3AnimationConfig(parts.Torso->Animations(), animations, "BOTH");
  ReadQ3AnimationConfig(parts.Torso->Animations(), animations, "TORSO");
}

void LoadMD3Skins(const std::string& folder, const std::string& skinName, TGLActor* head, TGLActor* torso,
                  TGLActor* legs, const std::string& imageExtension) {
  (void)imageExtension;
  TGLMaterialLibrary* library = head->MaterialLibrary();
  if (!library) return;
  const TContentPathResolver& paths = head->ContentPaths();
  TSkinAssignment skins(paths, folder, *library, ReadSkinLines(paths, folder, SkinFileName(skinName)));
  for (TGLActor* part : {head, torso, legs}) {
    TMeshObjectList& objects = part->MeshObjects();
    for (int i = 0; i < objects.Count(); ++i) {
      TFaceGroups& groups = objects[i]->FaceGroups();
      for (int g = 0; g < groups.Count(); ++g) skins.Assign(*groups.FaceGroupAt(g));
    }
  }
}

TMatrix BlendedTagMatrix(const TMD3TagList& tags, const std::string& tagName, const TGLActor& actor) {
  return InterpolateMatrix(tags.TagMatrix(tagName, actor.CurrentFrame()),
                           tags.TagMatrix(tagName, actor.FollowingFrame()), actor.CurrentFrameDelta());
}

void AttachMD3Parts(const TMD3Parts& parts, const TMD3TagList& legsTags, const TMD3TagList& torsoTags,
                    const TMD3Directions* directions) {
  if (legsTags.TagsPerFrame() != 0) parts.Torso->SetMatrix(BlendedTagMatrix(legsTags, "tag_torso", *parts.Legs));
  if (directions) {
    parts.Torso->Roll(float(-directions->TorsoX));
    parts.Torso->Turn(float(-directions->TorsoY));
  }
  const bool torsoTagged = torsoTags.TagsPerFrame() != 0;
  if (!torsoTagged && !directions) return;
  if (torsoTagged) parts.Head->SetMatrix(BlendedTagMatrix(torsoTags, "tag_head", *parts.Torso));
  if (directions) {
    parts.Head->Roll(float(-directions->HeadX));
    parts.Head->Turn(float(-directions->HeadY));
  }
  if (torsoTagged) parts.Weapon->SetMatrix(BlendedTagMatrix(torsoTags, "tag_weapon", *parts.Torso));
}

}  // namespace kv
