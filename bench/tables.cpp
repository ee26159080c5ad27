// Data tables: loading a 50 MB table (100,000 rows with memos and blobs), and lookups by code and by
// name through the dataset, on the cached table and through the whole open-filter-read-close protocol.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "platform/client_dataset.h"
#include "platform/datapacket.h"
#include "platform/filter_expression.h"
#include "platform/streams.h"
#include "platform/table_cache.h"
#include "run_folder.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
constexpr int kRows = 100000;

std::string RowName(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "Object%06d", i);
  return name;
}

// Writes the big table once into a game folder; returns the folder.
const fs::path& BigTableFolder() {
  static const fs::path folder = [] {
    const fs::path& dir = bench::RunFolder();
    fs::create_directories(dir / "Data");
    if (fs::exists(dir / "Data" / "Big.zrd")) return dir;
    TTableData table({{"Cod", TFieldType::ftInteger},
                      {"Nome", TFieldType::ftString, 50},
                      {"Peso", TFieldType::ftFloat},
                      {"Ativo", TFieldType::ftBoolean},
                      {"ScriptOnLoop", TFieldType::ftMemo},
                      {"Modelo", TFieldType::ftBlob}});
    std::mt19937 random(1);
    for (int i = 0; i < kRows; ++i) {
      size_t r = table.AddRow();
      table.SetNumber(0, r, i);
      table.SetText(1, r, RowName(i));
      table.SetNumber(2, r, i * 0.25);
      table.SetNumber(3, r, i % 2);
      table.SetText(4, r, "begin\r\n  MoveObject('" + RowName(i) + "', 0, 1, 0);\r\n  Print('tick " +
                              std::to_string(i) + "');\r\nend;\r\n");
      std::string blob(240, '\0');
      for (char& c : blob) c = char(random());
      table.SetText(5, r, blob);
    }
    SaveDataPacketFile(table, (dir / "Data" / "Big.zrd").string());
    return dir;
  }();
  return folder;
}

std::string BigTablePath() { return (BigTableFolder() / "Data" / "Big.zrd").string(); }

// Reading the file and parsing it, uncached.
void BM_LoadTable(benchmark::State& state) {
  std::string path = BigTablePath();
  int64_t bytes = int64_t(fs::file_size(path));
  for (auto _ : state) {
    auto table = LoadDataPacketFile(path);
    benchmark::DoNotOptimize(table->RowCount());
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["file_MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_LoadTable)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Lookups on an open dataset: set the filter, switch it on, read two fields.
void Lookup(benchmark::State& state, bool byName) {
  SetGameFolder(BigTableFolder().string());
  TClientDataSet table("CDSBig");
  table.SetFileName("Data\\Big.zrd");
  table.Open();
  std::mt19937 random(2);
  int64_t found = 0;
  for (auto _ : state) {
    int code = int(random() % kRows);
    table.SetFilter(byName ? "Nome = " + QuotedStr(RowName(code)) : "Cod = " + std::to_string(code));
    table.SetFiltered(true);
    found += table.FieldByName("Cod").AsInteger() == code;
    benchmark::DoNotOptimize(table.FieldByName("Peso").AsFloat());
    table.SetFiltered(false);
  }
  if (found != state.iterations()) state.SkipWithError("a lookup missed its row");
}
void BM_LookupByCode(benchmark::State& state) { Lookup(state, false); }
void BM_LookupByName(benchmark::State& state) { Lookup(state, true); }
BENCHMARK(BM_LookupByCode)->Iterations(100000);
BENCHMARK(BM_LookupByName)->Iterations(100000);

// The game's whole protocol per lookup: file name, open (a stat and a cache hit), filter, read, close.
void BM_OpenFilterReadClose(benchmark::State& state) {
  SetGameFolder(BigTableFolder().string());
  TClientDataSet table("CDSBig");
  table.SetFileName("Data\\Big.zrd");
  table.Open();  // fills the cache
  table.Close();
  std::mt19937 random(3);
  for (auto _ : state) {
    int code = int(random() % kRows);
    table.SetFileName("Data\\Big.zrd");
    table.Open();
    table.SetFilter("Cod = " + std::to_string(code));
    table.SetFiltered(true);
    benchmark::DoNotOptimize(table.FieldByName("Nome").AsString());
    table.SetFiltered(false);
    table.SetFilter("");
    table.Close();
  }
}
BENCHMARK(BM_OpenFilterReadClose)->Iterations(100000);

}  // namespace
}  // namespace kv
