// Built-in string functions called from script loops, beside the same loops in Lua 5.4 run by its
// interpreter in this binary: 1,000,000 calls each of IntToStr, Copy, Pos, UpperCase and FloatToStr
// against tostring, string.sub, string.find, string.upper and string.format("%.15g").
#include <benchmark/benchmark.h>

#include <lua5.4/lauxlib.h>
#include <lua5.4/lua.h>
#include <lua5.4/lualib.h>

#include <memory>
#include <string>

#include "script/compiler.h"
#include "scriptlib/script_libraries.h"

namespace {

constexpr int kCalls = 1000000;

struct TLoop {
  const char* Script;  // the loop body; i is the loop counter, s a String, n an Integer
  const char* Lua;     // the same body in Lua
};

// Each body keeps its result, so neither side can drop the call.
const TLoop kIntToStr{"s := IntToStr(i);", "s = tostring(i)"};
const TLoop kCopy{"s := Copy(t, i mod 20 + 1, 8);", "s = string.sub(t, i % 20 + 1, i % 20 + 8)"};
const TLoop kPos{"n := Pos('needle', t);", "n = string.find(t, 'needle', 1, true)"};
const TLoop kUpperCase{"s := UpperCase(t);", "s = string.upper(t)"};
const TLoop kFloatToStr{"s := FloatToStr(i * 0.25);", "s = string.format('%.15g', i * 0.25)"};

const char* kText = "a haystack of some forty letters with the needle in it";

void RunScript(benchmark::State& state, const TLoop& loop) {
  kv::RegisterScriptLibraries();
  kv::TConfiguration config;
  config.CompilerOptions = kv::coOptimize;
  std::string text = "var i, n: Integer; var s: String; var t: String = '" + std::string(kText) + "';\nfor i := 1 to " +
                     std::to_string(kCalls) + " do " + loop.Script;
  auto program = kv::TScrCompiler().Compile(text, config);
  if (program->ProgramState() != kv::psReadyToRun) {
    state.SkipWithError("script did not compile");
    return;
  }
  for (auto _ : state) program->Execute();
  if (program->Msgs.Count() > 0) state.SkipWithError(program->Msgs.Msgs(0).Text.c_str());
  state.SetItemsProcessed(state.iterations() * kCalls);
}

void RunLua(benchmark::State& state, const TLoop& loop) {
  std::unique_ptr<lua_State, void (*)(lua_State*)> L(luaL_newstate(), lua_close);
  luaL_openlibs(L.get());
  std::string chunk = "local s, n local t = '" + std::string(kText) + "' for i = 1, " + std::to_string(kCalls) + " do " +
                      loop.Lua + " end";
  if (luaL_loadstring(L.get(), chunk.c_str()) != LUA_OK) {
    state.SkipWithError(lua_tostring(L.get(), -1));
    return;
  }
  for (auto _ : state) {
    lua_pushvalue(L.get(), -1);
    if (lua_pcall(L.get(), 0, 0, 0) != LUA_OK) state.SkipWithError(lua_tostring(L.get(), -1));
  }
  state.SetItemsProcessed(state.iterations() * kCalls);
}

#define KV_LOOP_PAIR(name)                                                           \
  BENCHMARK_CAPTURE(RunScript, name, k##name)->Unit(benchmark::kMillisecond);        \
  BENCHMARK_CAPTURE(RunLua, name, k##name)->Unit(benchmark::kMillisecond);

KV_LOOP_PAIR(IntToStr)
KV_LOOP_PAIR(Copy)
KV_LOOP_PAIR(Pos)
KV_LOOP_PAIR(UpperCase)
KV_LOOP_PAIR(FloatToStr)

}  // namespace
