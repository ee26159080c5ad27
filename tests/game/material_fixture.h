// Material tables for tests and benchmarks: rows of the material and shader tables with the
// values the tool writes by default, and pictures in the three formats a row can hold.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/image/tga_image.h"
#include "../core/picture_fixtures.h"
#include "game/table_presets.h"
#include "platform/client_dataset.h"

namespace kv::test {

using TRow = std::map<std::string, std::string>;

// Writes `rows` (column -> text) into a table of `component`'s preset.
inline void WriteRows(const std::filesystem::path& file, const char* component, const std::vector<TRow>& rows) {
  std::filesystem::create_directories(file.parent_path());
  TClientDataSet table(component);
  table.SetContentPaths(nullptr);
  for (const TColumnPreset& column : FindTablePreset(component)->Columns)
    table.AddField(column.Name, column.Type, column.Size);
  table.CreateDataSet();
  for (const TRow& row : rows) {
    table.Append();
    for (const auto& [column, value] : row) table.FieldByName(column).SetAsString(value);
  }
  table.SaveToFile(file.string());
}

// The bytes of a file; empty when it does not exist.
inline std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A material row: grey, lit, filled faces, texture off; `changes` replace columns.
inline TRow MaterialRow(int code, const std::string& name, const TRow& changes = {}) {
  TRow row = {{"Cod", std::to_string(code)}, {"Nome", name}, {"TexDisabled", "True"}, {"TexType", ".bmp"},
              {"TexCompression", "Default"}, {"TexFilteringQuality", "Isotropic"}, {"TexImageAlpha", "Default"},
              {"TexImageBrigtness", "1"}, {"TexImageGamma", "1"}, {"TexMagFilter", "Linear"},
              {"TexMappingMode", "User"}, {"TexMinFilter", "LinearMipmapLinear"}, {"TexNormalMapScale", "0.125"},
              {"TexTextureFormat", "Default"}, {"TexTextureMode", "Modulate"}, {"TexTextureWrap", "Both"},
              {"BlendingMode", "Opaque"}, {"IgnoreFog", "False"}, {"NoLignhting", "False"},
              {"TexScaleX", "1"}, {"TexScaleY", "1"}, {"TexScaleZ", "1"}, {"MSCX", "1"}, {"MTCY", "1"}};
  for (const char* side : {"BP", "FP"}) {
    row[std::string(side) + "PolygonMode"] = "Fill";
    row[std::string(side) + "Shininess"] = "0";
    for (auto [column, colour] : {std::pair{"Ambiente", "$333333"}, {"Difuse", "$CCCCCC"}, {"Emission", "clBlack"},
                                  {"Specular", "clBlack"}}) {
      row[side + std::string(column) + "Color"] = colour;
      row[side + std::string(column) + "Alpha"] = "1";
    }
  }
  for (const auto& [column, value] : changes) row[column] = value;
  return row;
}

// A picture of `width` x `height` pixels coloured by `rgb(x, y)` (red, green, blue), as a file of
// the format: "bmp", "tga" or "jpg" (quality 100, colour not subsampled).
template <class Colour>
std::string PictureFile(const std::string& format, int width, int height, Colour rgb) {
  if (format == "jpg") {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const auto c = rgb(x, y);
        pixels.insert(pixels.end(), {uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2])});
      }
    return EncodeJpeg(width, height, 3, pixels, {}, true);
  }
  TTGAImage picture;  // a bitmap that also writes Targa
  picture.SetSize(width, height, TPixelFormat::pf24bit);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const auto c = rgb(x, y);
      uint8_t* p = picture.ScanLine(y) + x * 3;
      p[0] = uint8_t(c[2]), p[1] = uint8_t(c[1]), p[2] = uint8_t(c[0]);
    }
  TMemoryStream stream;
  if (format == "tga")
    picture.SaveToStream(stream);
  else
    picture.TBitmap::SaveToStream(stream);
  return stream.Bytes();
}

}  // namespace kv::test
