// The running game as the handlers reach it.
#include "gameapi/game_access.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "core/material/lib_material.h"
#include "core/material/material_library.h"
#include "platform/content_path.h"
#include "platform/exceptions.h"
#include "platform/text_encoding.h"
#include "platform/windows_path.h"
#include "script/symbols.h"

namespace kv {

// Turns what a script call passes by name into the running game, a scene object, a library
// material or a file on disk. Object and material lookups and the error box reach the session
// through this function, so without a host they raise before touching any game data. GameFile
// needs no running game: it works from the resolver its caller passes and answers nullopt for a
// name it refuses.
TFormEventos& RunningGame(TProgramInfo& info) {
  if (TFormEventos* host = GameHostOf(info.CallerProgram)) return *host;
  const std::string name = info.FunctionSymbol ? info.FunctionSymbol->Name : std::string("This function");
  throw Exception(name + " needs a running game");
}

void ShowScriptError(TProgramInfo& info, const std::string& text) { GameSession(info).Scripts().ShowScriptError(text); }

TGLBaseSceneObject* LookupObjectParam(TProgramInfo& info, std::string_view param) {
  TGameSession& game = GameSession(info);
  return game.ObjectNames.Find(game.Parts().ShadowVolume, StringParam(info, param));
}

TGLBaseSceneObject* FindObjectParam(TProgramInfo& info, std::string_view param) {
  TGLBaseSceneObject* object = LookupObjectParam(info, param);
  if (!object) ShowScriptError(info, "Object \"" + StringParam(info, param) + "\" not found.");
  return object;
}

TGLLibMaterial* LibMaterialParam(TProgramInfo& info) {
  return GameSession(info).Parts().MaterialLibrary->Materials()->FindByName(StringParam(info, "MaterialName"));
}

void ShowNotCompatible(TProgramInfo& info, std::string_view param) {
  ShowScriptError(info, "Object \"" + StringParam(info, param) + "\" not is compatible.");
}

namespace {

// A drive prefix alone is enough, so "C:a.txt" counts as rooted although no separator follows the
// colon.
bool IsRooted(std::string_view name) {
  return (!name.empty() && (name[0] == '\\' || name[0] == '/')) || (name.size() >= 2 && name[1] == ':');
}

// A rooted name as a path below the game folder (scripts name their files ProjectPath +
// 'Data\...'), worked out from the names alone; nullopt when it lies elsewhere.
std::optional<std::string> BelowGameFolder(const TContentPathResolver& paths, const std::string& name) {
  const std::optional<std::string> native = WindowsToNativePath(name);
  if (!native) return std::nullopt;
  std::error_code error;
  const std::filesystem::path root = std::filesystem::absolute(paths.Root(), error).lexically_normal();
  // With root /g/game, /g/game/Data/a.txt gives Data/a.txt, while /g/other/a.txt gives
  // ../other/a.txt and is refused below. Normalising first folds inner ".." steps, so a climb out
  // shows up as the first element.
  const std::filesystem::path relative = std::filesystem::path(*native).lexically_normal().lexically_relative(root);
  if (error || relative.empty() || *relative.begin() == "..") return std::nullopt;
  return Utf8ToCp1252(relative.string());
}

}  // namespace

std::optional<std::string> GameFile(const TContentPathResolver& paths, const std::string& name) {
  const std::optional<std::string> gamePath = IsRooted(name) ? BelowGameFolder(paths, name) : name;
  std::optional<std::string> found;
  try {
    if (gamePath) found = paths.TryResolve(*gamePath);
  } catch (const EInvalidContentPath&) {
    // A name the resolver rejects gets the same answer as a missing file, so the script run goes
    // on.
    return std::nullopt;
  }
  struct stat info;
  // The test of found must come first, as stat dereferences it; directories and devices count as
  // missing.
  if (!found || ::stat(found->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return found;
}

}  // namespace kv
