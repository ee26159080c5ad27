// Compiles arbitrary source and runs what compiles, with a one-second time-out and a small data
// stack; compile and run-time errors are messages, anything else is a finding.
#include <cstdint>
#include <string>

#include "script/compiler.h"
#include "script/program.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static kv::TConfiguration* config = [] {
    auto* c = new kv::TConfiguration;
    c->MaxDataSize = 1 << 20;
    c->Timeout = 1;
    return c;
  }();
  auto program = kv::TScrCompiler().Compile(std::string(reinterpret_cast<const char*>(data), size), *config);
  if (program->ProgramState() == kv::psReadyToRun) program->Execute(1);
  return 0;
}
