// What the module kvscript_dialogs.so exports: the table of its dialog routines.
#include "platform/dialog_backend.h"

extern "C" __attribute__((visibility("default"))) const kv::dialog_backend::TDialogBackendTable*
kv_dialog_backend_table() {
  using namespace kv::dialog_backend;
  static constexpr TDialogBackendTable kTable{ShowMessageBox, ShowInputBox, ShowFileDialog, ShowSelectStringDialog};
  return &kTable;
}
