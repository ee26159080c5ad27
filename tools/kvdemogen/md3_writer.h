// MD3 model files (version 15) written from frames of float vertices: the demo's character is
// made as plain geometry and stored the way every MD3 character is.
#pragma once
#include <array>
#include <string>
#include <vector>

namespace kv::demo {

// A vertex of one frame: position in model units (stored in steps of 1/64), unit normal.
struct TMD3Vertex {
  std::array<float, 3> Position{}, Normal{};
};

// A named attachment frame of one model frame: origin and three axis rows.
struct TMD3TagPlacement {
  std::string Name;
  std::array<float, 3> Origin{};
  std::array<std::array<float, 3>, 3> Axis{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
};

// One surface: the same triangles and texture coordinates in every frame, a vertex list per frame.
struct TMD3Surface {
  std::string Name;    // the skin files name the surface's picture by it
  std::string Shader;  // a picture path, kept for tools that read it
  std::vector<std::array<int, 3>> Triangles;
  std::vector<std::array<float, 2>> TexCoords;   // (s, t), t = 0 at the picture's top row
  std::vector<std::vector<TMD3Vertex>> Frames;   // each as many vertices as TexCoords
};

struct TMD3Model {
  std::string Name;
  std::vector<std::vector<TMD3TagPlacement>> Tags;  // per frame, the same names in the same order
  std::vector<TMD3Surface> Surfaces;                // each with the model's frame count
};

// The file's bytes. Throws std::invalid_argument for a model whose surfaces or tags disagree on
// the frame count, whose vertex lists differ in length, or whose positions do not fit the 16-bit
// steps.
std::string MD3FileBytes(const TMD3Model& model);

// The two angle bytes of a unit normal as MD3 files pack it.
std::array<unsigned char, 2> PackMD3Normal(const std::array<float, 3>& normal);

}  // namespace kv::demo
