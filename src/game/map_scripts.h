// The current map's own scripts: their texts from the map index and their compiled programs.
#pragma once
#include <memory>
#include <string>

namespace kv {

class TProgram;

// A text and its program; the program runs only while the text is not empty.
struct TMapScript {
  std::string Text;
  std::shared_ptr<TProgram> Program;
};

struct TMapScripts {
  TMapScript OnCreate, MainLoop, OnClick, OnCollision, OnDestroy;
};

}  // namespace kv
