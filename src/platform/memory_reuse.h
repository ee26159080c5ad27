// How the program's allocator keeps the memory it frees: a game loads models, pictures and maps one
// after another, each freeing what the last one took, and an allocator that hands those pages back
// to the system at every free makes the next load fault them in again.
#pragma once

namespace kv {

// Keeps freed heap memory for the next allocation instead of trimming it back to the system after
// each free, and serves blocks below 32 MB from the heap rather than from a mapping of their own
// (which is unmapped at its free). Affects no peak: a load takes what it took before, and what it
// frees stays resident for the next one. Call once at start-up, before the first load.
void KeepFreedMemoryForReuse();

}  // namespace kv
