#pragma once
// The records of a "_SPQ" post-effect shader file as they lie on disk:
// header, parameter, texture, texture descriptor, sampler state, technique,
// usage mask, pass, pass descriptor and render-state block. Plain bytes,
// read with memcpy from the loaded data block.

#include <cstddef>
#include <cstdint>

namespace hxgl {

struct S_SPQ_HEADER {
  char magic[4];          // "_SPQ"
  char version[4];        // "3100" (old masks of 8 bytes) or "4100"
  uint8_t unread0[8];
  uint32_t dataStart;
  uint8_t unread1[32];
  uint16_t paramCount;           // P
  uint16_t textureCount;         // X
  uint16_t samplerCount;         // M
  uint16_t passCount;            // R
  uint16_t techniqueCount;       // E
  uint16_t extraRecordCount;     // Q records of 68 bytes, never read
  uint16_t textureDescCount;     // D
  uint16_t passDescCount;        // S
  uint16_t unread2;
  uint16_t renderStateCount;     // T
  uint8_t unread3[4];
  uint32_t vertexProgramCount;
  uint32_t pixelProgramCount;
  uint32_t dataEnd;
  uint32_t namePoolSize;
  uint32_t defaultAreaSize;
  uint32_t largestProgramSize;
};
static_assert(sizeof(S_SPQ_HEADER) == 100);
static_assert(offsetof(S_SPQ_HEADER, dataStart) == 16);
static_assert(offsetof(S_SPQ_HEADER, paramCount) == 52);
static_assert(offsetof(S_SPQ_HEADER, renderStateCount) == 70);
static_assert(offsetof(S_SPQ_HEADER, vertexProgramCount) == 76);
static_assert(offsetof(S_SPQ_HEADER, largestProgramSize) == 96);

struct S_SPQ_PARAM {
  uint32_t nameOffset;
  uint32_t semanticOffset;  // only when semanticHash is not 0
  uint32_t nameHash;
  uint32_t semanticHash;    // 0: no semantic
  uint32_t classWord;
  uint32_t typeCode;
  uint8_t info0;
  uint8_t info1;
  uint8_t elementCount;     // also the registers the texel scaling touches
  uint8_t info3;
  uint8_t hasValue;
  uint8_t unused;
  uint8_t unread0[2];
  int16_t annotation;       // -1: no default annotation
  uint8_t unread1[2];
  uint32_t valueSize;
  uint32_t valueOffset;     // in the default-value area
};
static_assert(sizeof(S_SPQ_PARAM) == 44);
static_assert(offsetof(S_SPQ_PARAM, hasValue) == 28);
static_assert(offsetof(S_SPQ_PARAM, annotation) == 32);
static_assert(offsetof(S_SPQ_PARAM, valueOffset) == 40);

// Texture kinds.
inline constexpr uint32_t kSpqTextureContainerTarget = 4;  // one per parameter container
inline constexpr uint32_t kSpqTextureCallerSet = 5;        // set through a container

struct S_SPQ_TEXTURE {
  uint32_t nameOffset;
  uint32_t semanticOffset;
  uint32_t nameHash;
  uint32_t semanticHash;
  uint32_t kind;
  uint16_t descIndex;  // 0xffff: none
  uint8_t unread[2];
};
static_assert(sizeof(S_SPQ_TEXTURE) == 24);

struct S_SPQ_TEXTURE_DESC {
  uint32_t formatCode;
  uint32_t width;    // or pixels added to the scaled width
  uint32_t height;
  float widthScale;  // > 0: (int)(scale x reference + width)
  float heightScale;
  uint8_t renderTarget;        // kind-4 textures: non-zero = render target
  uint8_t plainOption;
  uint8_t renderTargetOption;  // whether it is 0 keys the shared pool
  uint8_t unread;
};
static_assert(sizeof(S_SPQ_TEXTURE_DESC) == 24);

struct S_SPQ_SAMPLER {
  uint32_t nameOffset;  // the sampler's name in the pixel program
  uint8_t unread[16];
};
static_assert(sizeof(S_SPQ_SAMPLER) == 20);

struct S_SPQ_SAMPLER_STATE {
  uint32_t textureIndex;
  uint32_t minFilter;  // low four bits of each code are used
  uint32_t magFilter;
  uint32_t addressU;
  uint32_t addressV;
};
static_assert(sizeof(S_SPQ_SAMPLER_STATE) == 20);

struct S_SPQ_TECHNIQUE {
  uint8_t unread[8];
  uint16_t firstPass;
  uint16_t passCount;
};
static_assert(sizeof(S_SPQ_TECHNIQUE) == 12);

// A "4100" usage mask: bit j of the 96 set = used by pass j of the
// technique. "3100" stores the first two words only (passes 0..31).
struct S_SPQ_USAGE_MASK {
  uint8_t unread;
  uint8_t padding[3];
  uint32_t bits[3];
};
static_assert(sizeof(S_SPQ_USAGE_MASK) == 16);
inline constexpr uint32_t kSpqOldMaskSize = 8;

struct S_SPQ_PASS {
  uint8_t unread0[12];
  uint32_t vertexProgram;
  uint32_t pixelProgram;
  uint8_t unread1[2];
  uint16_t descIndex;  // 0xffff: none
  uint8_t unread2[4];
};
static_assert(sizeof(S_SPQ_PASS) == 28);

struct S_SPQ_PASS_DESC {
  uint32_t functorNameOffset;  // empty name: no functor
  float functorArgs[4];
  uint16_t outputId;           // 0xffff: the current target
  uint16_t sourceId;           // 0xffff: none
  uint32_t clearColor;
  uint8_t clear;
  uint8_t clearOnce;
  uint8_t unread0[2];
  int16_t targetMarginX;
  int16_t targetMarginY;
  int16_t sourceMarginX;
  int16_t sourceMarginY;
  uint32_t texelOffsetParam;  // 0x7FFFFFFF: none
  uint8_t functorOptions[4];  // 255: keep the functor's default
};
static_assert(sizeof(S_SPQ_PASS_DESC) == 48);
static_assert(offsetof(S_SPQ_PASS_DESC, clear) == 28);
static_assert(offsetof(S_SPQ_PASS_DESC, texelOffsetParam) == 40);

struct S_SPQ_RENDER_STATE {
  uint8_t alphaBlend;
  uint8_t alphaTest;
  uint8_t alphaFunc;
  uint8_t padding;
  uint32_t blendWord;
  uint32_t alphaRef;
};
static_assert(sizeof(S_SPQ_RENDER_STATE) == 12);

inline constexpr uint32_t kSpqExtraRecordSize = 68;
inline constexpr uint16_t kSpqNoIndex = 0xffff;
inline constexpr uint32_t kSpqNoParam = 0x7FFFFFFF;
// Parameter type code of a texture entry in a parameter container.
inline constexpr uint32_t kSpqTypeTexture = 85;
// The widest technique a "4100" mask can describe, and a "3100" one.
inline constexpr uint32_t kSpqMaxPasses = 96;
inline constexpr uint32_t kSpqMaxOldPasses = 32;

// Rows and columns of a parameter type code: codes 0..83 run in blocks of
// 21 shapes (float, float, integer, boolean), the object codes from 84
// have no value (0 x 0).
inline void SpqTypeShape(uint32_t code, uint32_t* rows, uint32_t* columns) {
  static constexpr uint8_t kShapes[21][2] = {
      {1, 1}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 1}, {2, 2},
      {2, 3}, {2, 4}, {3, 1}, {3, 2}, {3, 3}, {3, 4}, {4, 1}, {4, 2}, {4, 3}, {4, 4}};
  *rows = *columns = 0;
  if (code >= 84) return;
  *rows = kShapes[code % 21][0];
  *columns = kShapes[code % 21][1];
}

// Bytes of one element of a type code's value.
inline uint32_t SpqTypeSize(uint32_t code) {
  uint32_t rows = 0, columns = 0;
  SpqTypeShape(code, &rows, &columns);
  return 4 * rows * columns;
}

}  // namespace hxgl
