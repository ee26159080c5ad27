// Other processes: starting programs from an argument vector (never through a shell), waiting
// for them, naming and ending running ones (/proc and POSIX spawn).
#pragma once
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace kv::process {

// Starts `program` (a path, or a bare name looked up on PATH) with `arguments` after it, in
// `directory` ("" for the current one), with this process's environment. The child's pid on
// success; else -errno (-ENOENT for a program that is not there, -EACCES, -ENOEXEC, ...),
// including the failure of the program's own start.
pid_t Spawn(const std::string& program, const std::vector<std::string>& arguments, const std::string& directory);
// Waits until the started child ends; its exit status (-1 when it did not end normally).
int WaitFor(pid_t child);
// The same, with the status as waitpid gives it (exit or signal); -1 when it cannot be waited for.
int WaitStatus(pid_t child);
// Lets a started child run on its own: it is reaped when it ends, so it never lingers.
void Release(pid_t child);

// The program file name of a process: the name of /proc/<pid>/exe, else its command name;
// "" when there is no such process.
std::string ExecutableName(pid_t pid);
// Ends the process at once (SIGKILL, as Windows' TerminateProcess does); false when it cannot be
// signalled (no such process, not permitted).
bool Terminate(pid_t pid);
// True while the process exists (a zombie counts as ended).
bool Running(pid_t pid);

// A Windows command line split as Windows programs do: blanks separate arguments, double quotes
// group, 2n backslashes before a quote give n backslashes, 2n+1 give n and a literal quote.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

}  // namespace kv::process
