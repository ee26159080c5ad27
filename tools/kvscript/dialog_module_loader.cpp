// kvscript's dialog routines: the FLTK dialogs live in the module kvscript_dialogs.so beside the
// program, loaded the first time a script shows a box, so that a run without one maps none of
// FLTK's, X's and the font libraries. Linked ahead of the libraries, these definitions take the
// place of the FLTK ones every other program links in.
#include <dlfcn.h>

#include <string>

#include "beside_this_program.h"
#include "platform/dialog_backend.h"
#include "platform/exceptions.h"

namespace kv::dialog_backend {

namespace {

// The module's table, loaded once and never unloaded (FLTK keeps its display open); a failure is
// kept too and thrown at every dialog routine, a script error naming the module.
const TDialogBackendTable& Module() {
  struct TLoaded {
    const TDialogBackendTable* table = nullptr;
    std::string reason;
  };
  static const TLoaded loaded = [] {
    TLoaded result;
    std::error_code error;
    std::filesystem::path path = kvscript::BesideThisProgram(kDialogModuleName, error);
    if (error) {
      result.reason = "the dialogs need the module " + std::string(kDialogModuleName) + ", which cannot be found: " +
                      error.message();
      return result;
    }
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    using TEntry = const TDialogBackendTable* (*)();
    auto entry = module ? reinterpret_cast<TEntry>(dlsym(module, kDialogModuleEntry)) : nullptr;
    if (entry) {
      result.table = entry();
    } else {
      const char* why = dlerror();
      result.reason = "the dialogs need the module " + std::string(kDialogModuleName) + ", which cannot be loaded: " +
                      (why ? why : "unknown error");
    }
    return result;
  }();
  if (!loaded.table) throw Exception(loaded.reason);
  return *loaded.table;
}

}  // namespace

int ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags,
                   const std::vector<int>& buttons) {
  return Module().MessageBox(text, caption, flags, buttons);
}

bool ShowInputBox(const std::string& caption, const std::string& prompt, std::string& value) {
  return Module().InputBox(caption, prompt, value);
}

bool ShowFileDialog(const TFileDialogOptions& options, TFileDialogKind kind, std::vector<std::string>& fileNames) {
  return Module().FileDialog(options, kind, fileNames);
}

int ShowSelectStringDialog(const std::string& title, const std::vector<std::string>& strings, int selected) {
  return Module().SelectStringDialog(title, strings, selected);
}

}  // namespace kv::dialog_backend
