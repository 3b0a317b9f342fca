#pragma once
// SpqWriter: builds the bytes of a "_SPQ" post-effect shader file (test
// fixtures, fuzz seeds, tools), in the current "4100" or the old "3100"
// form: header, the thirteen sections of the data block, then the pixel
// and vertex programs.
//
//   datawriters::SpqFile file;
//   file.params.push_back({"g_vColor", "", 0, 4, 1, 1, -1, Floats({1, 1, 1, 1})});
//   file.techniques.push_back({0, 1, {{1, 0, 0}}, {}});
//   file.passes.push_back({});
//   std::vector<uint8_t> image = datawriters::BuildSpq(file);
//
// Names are hashed as the readers hash them. Broken images are made by
// editing the bytes at the offsets the layout reports.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace datawriters {

using SpqMask = std::array<uint32_t, 3>;  // bit j: used by pass j ("3100": word 0 only)

struct SpqParam {
  std::string name;
  std::string semantic;  // empty: none
  uint32_t classWord = 0;
  uint32_t typeCode = 0;
  uint8_t elementCount = 1;
  uint8_t hasValue = 1;
  int16_t annotation = -1;
  std::vector<uint8_t> value;  // appended to the default-value area
};

struct SpqTexture {
  std::string name;
  std::string semantic;
  uint32_t kind = 0;
  uint16_t descIndex = 0xffff;
};

struct SpqTextureDesc {
  uint32_t formatCode = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  float widthScale = 0;
  float heightScale = 0;
  uint8_t renderTarget = 1;
  uint8_t plainOption = 0;
  uint8_t renderTargetOption = 0;
};

struct SpqSampler {
  std::string name;
  uint32_t texture = 0;
  uint32_t minFilter = 1;
  uint32_t magFilter = 1;
  uint32_t addressU = 1;
  uint32_t addressV = 1;
};

struct SpqTechnique {
  uint16_t firstPass = 0;
  uint16_t passCount = 0;
  std::vector<SpqMask> paramMasks;    // one per parameter; missing ones are 0
  std::vector<SpqMask> samplerMasks;  // one per sampler
};

struct SpqPass {
  uint32_t vertexProgram = 0;
  uint32_t pixelProgram = 0;
  uint16_t descIndex = 0xffff;
};

struct SpqPassDesc {
  std::string functor;  // empty: no functor
  float args[4] = {};
  uint16_t outputId = 0xffff;
  uint16_t sourceId = 0xffff;
  uint32_t clearColor = 0;
  uint8_t clear = 0;
  uint8_t clearOnce = 0;
  int16_t targetMarginX = 0;
  int16_t targetMarginY = 0;
  int16_t sourceMarginX = 0;
  int16_t sourceMarginY = 0;
  uint32_t texelOffsetParam = 0x7FFFFFFF;
  uint8_t options[4] = {255, 255, 255, 255};
};

struct SpqRenderState {
  uint8_t alphaBlend = 0;
  uint8_t alphaTest = 0;
  uint8_t alphaFunc = 0;
  uint32_t blendWord = 0;
  uint32_t alphaRef = 0;
};

struct SpqVertexProgram {
  uint32_t variant = 4;
  uint32_t samplingKind = 0;  // 0..8 shared sampling kinds, 256 the effect's own
  std::vector<uint8_t> code;
};

struct SpqFile {
  bool oldVersion = false;  // "3100"
  std::vector<SpqParam> params;
  uint16_t extraRecords = 0;  // 68-byte records, zero-filled
  std::vector<SpqTexture> textures;
  std::vector<SpqTextureDesc> textureDescs;
  std::vector<SpqSampler> samplers;
  std::vector<SpqTechnique> techniques;
  std::vector<SpqPass> passes;
  std::vector<SpqPassDesc> passDescs;
  std::vector<SpqRenderState> renderStates;
  std::vector<std::vector<uint8_t>> pixelPrograms;
  std::vector<SpqVertexProgram> vertexPrograms;
  uint32_t trailingBytes = 0;  // zero bytes after section 13 inside the block
};

// Where the writer put each part (offsets from the start of the file).
struct SpqLayout {
  uint32_t dataStart = 0;
  uint32_t sections[13] = {};  // name pool .. render-state blocks
  uint32_t dataEnd = 0;
  uint32_t programs = 0;
};

// Section numbers for SpqLayout::sections.
enum SPQ_SECTION_ID : uint32_t {
  SPQ_NAMES, SPQ_PARAMS, SPQ_EXTRA, SPQ_DEFAULTS, SPQ_TEXTURES, SPQ_TEXTURE_DESCS,
  SPQ_SAMPLERS, SPQ_TECHNIQUES, SPQ_PARAM_MASKS, SPQ_SAMPLER_MASKS, SPQ_PASSES,
  SPQ_PASS_DESCS, SPQ_RENDER_STATES,
};

std::vector<uint8_t> BuildSpq(const SpqFile& file, SpqLayout* layout = nullptr);

// The bytes of little-endian floats, for parameter values.
std::vector<uint8_t> SpqFloats(std::initializer_list<float> values);

}  // namespace datawriters
