// Lua 5.4 calling many separately compiled chunks of one text in a row: the peer of a game's
// objects running their every-frame scripts. Shared by the benchmarks that compare with it.
#pragma once
#include <benchmark/benchmark.h>

#include <lua5.4/lauxlib.h>
#include <lua5.4/lua.h>
#include <lua5.4/lualib.h>

#include <vector>

// The OnLoop statements of the frame benchmarks, and the same in Lua.
inline const char* const kOnLoopScript = "var a: Integer;\na := 1;\na := a * 3 + 2;\nif a > 4 then a := 0;\n";
inline const char* const kLuaOnLoopChunk = "local a\na = 1\na = a * 3 + 2\nif a > 4 then a = 0 end\n";

// Times `count` chunks of `text`, each called once per iteration.
inline void RunLuaChunks(benchmark::State& state, const char* text, int count) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  std::vector<int> chunks;
  for (int i = 0; i < count; ++i) {
    if (luaL_loadstring(L, text) != LUA_OK) state.SkipWithError("chunk did not load");
    chunks.push_back(luaL_ref(L, LUA_REGISTRYINDEX));
  }
  for (auto _ : state)
    for (int chunk : chunks) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
      if (lua_pcall(L, 0, 0, 0) != LUA_OK) state.SkipWithError("chunk failed");
    }
  state.SetItemsProcessed(state.iterations() * count);
  lua_close(L);
}
