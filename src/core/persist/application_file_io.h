// The one place where the engine opens its own files (archives and data files).
#pragma once
#include <memory>
#include <string>

#include "platform/streams.h"

namespace kv {

// A file stream on `fileName` in `mode` (a TFileMode). With fmCreate, or when the file exists,
// the file is opened; otherwise raises EFOpenError "File not found: \"<fileName>\"".
std::unique_ptr<TStream> OpenApplicationFileStream(const std::string& fileName, unsigned mode);
// Whether the file exists (and is not a folder).
bool ApplicationFileExists(const std::string& fileName);
// Whether a replacement file layer is installed: there is none, so always false.
inline bool ApplicationFileHooksInstalled() { return false; }

// Appends ` (file "<fileName>")` to the message of the exception being handled and rethrows it,
// so that a failure deep in a reader names the file it came from; std::bad_alloc becomes
// EReadError "Out of memory while reading (file ...)". Call it in a catch block.
[[noreturn]] void RethrowNamingFile(const std::string& fileName);

}  // namespace kv
