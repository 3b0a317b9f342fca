#pragma once
// LhsqWriter: builds the bytes of an "LHSQ" shader library (test fixtures,
// fuzz seeds, tools): option groups, variants, the pass table with its pass
// records and samplers, vertex and pixel bytecode, accessory declarations.
//
//   datawriters::LhsqLibrary lib;
//   lib.name = "standard";
//   lib.groups[0].push_back(datawriters::LhsqWords({0, 1, 0, 0, 0, 1}, 48));
//   lib.vertexShaders.push_back(blob);
//   lib.passes.push_back({0, -1, 0, {{0, 1, 0, 0, "sStage0"}}});
//   std::vector<uint8_t> image = datawriters::BuildLhsq(lib);
//
// Layout written: the 184-byte header, the name text (unless inline), the
// six group tables, the variant table, the pass table (N0 x .. x N6 x P
// entries; passes not given are (-1, -1) with an empty record), the pass
// records and sampler names, the two shader tables, the accessory offset
// table and declarations (4-byte aligned), the extension block; then the
// bytecode part (every blob in order). Broken images are made by editing
// the bytes at the offsets the layout reports.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace datawriters {

struct LhsqSampler {
  uint16_t vertexKind = 0;
  uint16_t pixelKind = 0;
  int16_t stage = -1;
  int16_t texCoordSet = -1;
  std::string name;
};

struct LhsqPass {
  int16_t vertexShader = -1;
  int16_t pixelShader = -1;
  uint16_t extraSamplers = 0;
  std::vector<LhsqSampler> samplers;
};

struct LhsqAccessory {
  std::string name;
  uint32_t flags = 0;  // bit 1: required
  std::vector<std::pair<std::string, uint32_t>> options;
};

struct LhsqLibrary {
  std::string name = "library";
  bool inlineName = false;  // the name in the header (at most 35 bytes)
  uint16_t kind = 0;
  uint32_t vertexVersion = 32;
  uint32_t pixelVersion = 65568;
  uint32_t passesPerTechnique = 1;
  uint64_t systemMask = 0;
  std::vector<std::vector<uint8_t>> groups[6];  // entries of 48, 4, 16, 8, 40, 4 bytes
  uint32_t variantSize = 0;
  std::vector<std::vector<uint8_t>> variants;
  std::vector<LhsqPass> passes;
  std::vector<std::vector<uint8_t>> vertexShaders;
  std::vector<std::vector<uint8_t>> pixelShaders;
  std::vector<LhsqAccessory> accessories;
  std::vector<uint8_t> extension;
};

// Where the writer put each part (offsets from the header's start).
struct LhsqLayout {
  uint32_t nameOffset = 0;
  uint32_t groupOffsets[6] = {};
  uint32_t variantOffset = 0;
  uint32_t passTableOffset = 0;
  uint32_t passEntries = 0;
  uint32_t firstPassRecord = 0;
  uint32_t vertexTableOffset = 0;
  uint32_t pixelTableOffset = 0;
  uint32_t accessoryTableOffset = 0;
  uint32_t residentSize = 0;
  uint32_t remainderSize = 0;
};

// h = h x 27 + c over the characters as signed bytes.
uint32_t LhsqHash(const std::string& name);

// `words` as little-endian 32-bit values, padded with zeros to `bytes`.
std::vector<uint8_t> LhsqWords(const std::vector<uint32_t>& words, size_t bytes);

std::vector<uint8_t> BuildLhsq(const LhsqLibrary& library, LhsqLayout* layout = nullptr);

}  // namespace datawriters
