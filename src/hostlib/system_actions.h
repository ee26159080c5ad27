// What MFSystem does outside the game: starting programs and documents (always from an argument
// vector, never through a shell), ending the session, and writing to mailslots.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kv {

// ShellExecute's result codes below 33: the failures.
inline constexpr uint32_t SE_ERR_FNF = 2, SE_ERR_PNF = 3, SE_ERR_ACCESSDENIED = 5, ERROR_BAD_FORMAT = 11,
                          SE_ERR_NOASSOC = 31;
// The result of a successful ShellExecute (any value above 32 means success).
inline constexpr uint32_t kShellExecuteStarted = 42;

// Opens `fileName` as ShellExecute does for the operations "open" (or none) and "explore": a
// program is started with `parameters` split as a Windows command line, in `directory`; a
// folder, a document or a URL is handed to the desktop's opener (xdg-open). Script paths.
uint32_t ShellExecuteFile(const std::string& operation, const std::string& fileName, const std::string& parameters,
                          const std::string& directory);
// Starts the program `fileName` (a script path) with `parameters` in `directory` and waits until
// it ends; true when it could be started.
bool StartProgramAndWait(const std::string& fileName, const std::string& parameters, const std::string& directory);

// The command that carries out ExitWindowsEx's `flags` (0 log off, 1 shut down, 2 restart,
// 8 power off; 4 and 16, forcing, change nothing: programs are always asked to end); nothing for
// flags outside these or without a session to log off.
std::optional<std::vector<std::string>> ExitCommand(int32_t flags);

// The folder that holds this user's local mailslots: $XDG_RUNTIME_DIR/korvanta/mailslot; "" when
// XDG_RUNTIME_DIR is not set.
std::string MailslotFolder();
// Writes one message (three digits, the text, a blank) to the local mailslot `mailslot` of
// machine "." or this host; a mailslot is a datagram socket a reader made in MailslotFolder().
// False for another machine, a name that would leave the folder, or when nobody reads the slot.
bool WriteMailslotMessage(const std::string& machine, const std::string& mailslot, const std::string& text);

}  // namespace kv
