// Whole-file writes that a crash cannot leave half done: a temporary file beside the target, flushed
// to disk, then renamed over it.
#pragma once
#include <string>
#include <string_view>

namespace kv {

// Replaces (or creates) `path` with `bytes`. Raises EFCreateError or EWriteError naming the file;
// on failure the old file is untouched and no temporary file is left behind.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace kv
