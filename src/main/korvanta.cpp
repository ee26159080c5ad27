// korvanta: plays the game whose files lie beside the executable (or, under its own name, the game
// folder or project file named on the command line). Exit status: 0 when the game was closed, 1
// when it could not start or an error ended it, 2 for a command line it cannot use.
#include <FL/Fl.H>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "game/data_module.h"
#include "game/debug_form.h"
#include "game/event_host.h"
#include "game/launch.h"
#include "game/main_form.h"
#include "game/runtime_info.h"
#include "game/silent_sound.h"
#include "game/test_run.h"
#include "gameapi/basic_classes.h"
#include "mesh/formats/built_in_formats.h"
#include "platform/dialogs.h"
#include "platform/memory_reuse.h"
#include "platform/test_hooks.h"

namespace {

using namespace kv;

// `path` made absolute against the folder the program was started in (empty stays empty).
std::string StartFolderPath(const std::string& path) {
  return path.empty() ? path : std::filesystem::absolute(path).string();
}

// The test hooks with their files fixed to the start folder, since the game folder becomes the
// working folder.
TTestHooks HooksFromStartFolder() {
  TTestHooks hooks = TestHooks();
  hooks.BoxLog = StartFolderPath(hooks.BoxLog);
  hooks.DumpFile = StartFolderPath(hooks.DumpFile);
  for (TShotHook& shot : hooks.Shots) shot.File = StartFolderPath(shot.File);
  hooks.PrintLog = StartFolderPath(hooks.PrintLog);
  TDialogScript dialogs = DialogScript();
  dialogs.LogFile = StartFolderPath(dialogs.LogFile);
  SetDialogScript(dialogs);
  return hooks;
}

int Play(const TGameLaunch& launch, TTestHooks hooks) {
  KeepFreedMemoryForReuse();  // a map load reads model after model
  SetGameScriptUnits(&LinkGameScriptUnits);
  RegisterBuiltInModelFormats();
  SetApplicationTitle(launch.ExecutableName);
  ReportSilentSoundOnce();

  TComponent application;
  auto* dataModule = new TDataModule1(&application);
  TMainForm* form = nullptr;
  try {
    form = new TMainForm(&application, *dataModule, launch.GameFolder, launch.ExecutableName,
                         TWorkingFolder::EnterGameFolder);
  } catch (const EGameFolderError& error) {
    std::fprintf(stderr, "korvanta: %s\n", error.what());
    return 1;
  }
  form->Session().Scripts().Debugger = new TFormDebug(&application, form->State());
  TTestRun run(std::move(hooks));
  form->SetTestRun(&run);
  run.Attach(form->Session());
  // An exception that escapes a frame ends the game after its box: the cadencer stops with it.
  TGLCadencer::ASAPExceptionHandler = [form](const std::exception& error) {
    ShowException(error);
    form->FailAndClose();
  };

  form->Show();
  Fl::run();
  run.WriteDump(form->Session());
  const int status = int(form->ExitStatus());
  TGLCadencer::ASAPExceptionHandler = [](const std::exception& error) { std::fprintf(stderr, "%s\n", error.what()); };
  application.DestroyComponents();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto info = RuntimeInfoRequest(std::vector<std::string>(argv, argv + argc))) {
    std::fputs(info->c_str(), stdout);
    return 0;
  }
  TGameLaunch launch;
  TTestHooks hooks;
  try {
    const char* path = std::getenv("PATH");
    launch = ResolveGameLaunch(std::vector<std::string>(argv, argv + argc), std::filesystem::current_path().string(),
                               path ? path : "");
    hooks = HooksFromStartFolder();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "korvanta: %s\n", error.what());
    return 2;
  }
  // FLTK would end the program with a bare "Can't open display": say what is missing instead.
  if (const char* display = std::getenv("DISPLAY"); !display || !*display) {
    std::fprintf(stderr, "korvanta: no X display (DISPLAY is not set); a game needs one (scripts/with-display runs a "
                         "program under Xvfb)\n");
    return 1;
  }
  try {
    return Play(launch, std::move(hooks));
  } catch (const std::exception& error) {
    ShowException(error);
    return 1;
  }
}
