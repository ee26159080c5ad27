// Units MFBasic, MFConnection and MFDialog: integer steps, ticks, pauses, the console line, the
// network questions and the list-choice dialog.
// Beep rings the display's bell; Connected is whether a default route leaves the computer.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "hostlib/host_units.h"
#include "hostlib/network_state.h"
#include "hostlib/script_string_list.h"
#include "platform/dialogs.h"
#include "platform/foreign_windows.h"
#include "script/program.h"
#include "scriptlib/builtins.h"

namespace kv {

// Adds `by` to the var parameter I in 32-bit arithmetic, wrapping on overflow.
static void StepI(TProgramInfo& info, int64_t by) {
  uint32_t i = static_cast<uint32_t>(lib::Int(info, "I"));
  info.WriteVarValue("I", static_cast<int32_t>(i + static_cast<uint32_t>(by)));
}

void DeclareMFBasic(TScrUnit& unit) {
  unit.AddProcedure("Beep", {}, [](TProgramInfo&) { xwin::Bell(); });
  unit.AddProcedure("Dec", {Var("I", "Integer")}, [](TProgramInfo& info) { StepI(info, -1); });
  unit.AddProcedure("Dec2", {Var("I", "Integer"), Val("N", "Integer")},
                    [](TProgramInfo& info) { StepI(info, -int64_t(lib::Int(info, "N"))); });
  unit.AddProcedure("Inc", {Var("I", "Integer")}, [](TProgramInfo& info) { StepI(info, 1); });
  unit.AddProcedure("Inc2", {Var("I", "Integer"), Val("N", "Integer")},
                    [](TProgramInfo& info) { StepI(info, lib::Int(info, "N")); });
  unit.AddFunction("GetTickCount", {}, "Integer", [](TProgramInfo& info) {
    // Milliseconds since the system started, modulo 2^32, reaching the script as a positive number.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    WriteUnsigned(info, "Result", static_cast<uint32_t>(ms.count()));
  });
  unit.AddProcedure("Sleep", {Val("mSecs", "Integer")}, [](TProgramInfo& info) {
    // In slices, so that a stop or the time limit ends a long pause as it would a loop.
    constexpr std::chrono::milliseconds kSlice{20};
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, lib::Int(info, "mSecs")));
    for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now()) {
      info.CallerProgram->PollStop();
      std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kSlice, end - now));
    }
  });
  unit.AddProcedure("WriteLn", {Val("Text", "String")}, [](TProgramInfo& info) {
    std::string line = lib::Str(info, "Text") + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
  });
}

// The first IPv4 address of the local host name in dotted form; empty when the name does not
// resolve to one.
static std::string LocalIPv4Address() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "";
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &found) != 0 || !found) return "";
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof text);
  freeaddrinfo(found);
  return text;
}

void DeclareMFConnection(TScrUnit& unit) {
  unit.AddFunction("Connected", {}, "Boolean", [](TProgramInfo& info) { info.WriteResult(NetworkConnected()); });
  unit.AddFunction("IPAddress", {}, "String", [](TProgramInfo& info) { info.WriteResult(LocalIPv4Address()); });
}

void DeclareMFDialog(TScrUnit& unit) {
  unit.AddFunction("SelectStringDialog",
                   {Val("Title", "String"), Val("Strings", "TStringList"), Val("Selected", "Integer")}, "Integer",
                   [](TProgramInfo& info) {
                     std::vector<std::string> strings;
                     if (TScrStringList* list = ReadStringList(info, "Strings"))
                       for (int i = 0; i < list->Count(); ++i) strings.push_back(list->Get(i));
                     info.WriteResult(SelectStringDialog(lib::Str(info, "Title"), strings,
                                                         lib::Int(info, "Selected")));
                   });
}

}  // namespace kv
