#pragma once
// ParticleDrawCommand: the record inside a particle that says how it is
// drawn, and DrawCommandTable, the builders that turn registered commands
// into vertices and frame draw commands when a display list frame is built.
//
// Codes: 0 camera-facing quad, 1 rotated camera-facing quad, 2 oriented
// quad, 3 point list in fours, 4 point list, 5 callback, 6 mesh instance,
// 7 nothing, 8 another command under a transform. Codes 0..2 and 6 blend
// two texture frames when DrawFlags & 0x14 and the context allows it.
//
// Commands live in particle records and are copied byte for byte, so the
// head is a fixed-offset record; fields past it (the matrix of codes 2 and
// 6, the frame values, points, the draw part) are read at their byte
// offsets. A transform command exists only at run time and holds its inner
// command and transform as pointers.

#include <cstddef>
#include <cstdint>

#include "engine/core/math/matrix44.h"

namespace hxgl {

struct EffectRenderContext;

// Where a particle's draw command starts in its record.
inline constexpr uint32_t kParticleCommand = 32;
// Registered depths of the kinds that clamp them stay just below the far
// plane.
inline constexpr float kParticleMaxDepth = 0.9999881f;  // 0x3F7FFF38

struct ParticleDrawCommand {
  uint16_t Code;       // 0..8
  uint8_t DrawFlags;   // kDrawFlag...
  uint8_t reserved3;
  uint32_t Size;       // callback commands: their byte size
  uint16_t BlendMode;  // of the frame draw command
  uint16_t ShadingKind;  // row of VertexWriterTable; code 6: the mesh shading word
  uint16_t TextureWord;
  uint8_t SecondAlpha;
  uint8_t Page;
  uint32_t Colour;  // ARGB; code 5: the callback (see CallbackDrawCommand)
  float Width;      // code 6: scale x
  float Height;     // code 6: scale y
  float Angle;      // code 1; code 6: scale z
  float TexRect[4];  // uL, vT, uR, vB
  float Position[4];  // codes 0, 1: the centre; codes 2, 6: row 0 of the matrix at 48
};
static_assert(sizeof(ParticleDrawCommand) == 64);
static_assert(offsetof(ParticleDrawCommand, BlendMode) == 8);
static_assert(offsetof(ParticleDrawCommand, SecondAlpha) == 14);
static_assert(offsetof(ParticleDrawCommand, Colour) == 16);
static_assert(offsetof(ParticleDrawCommand, Width) == 20);
static_assert(offsetof(ParticleDrawCommand, TexRect) == 32);
static_assert(offsetof(ParticleDrawCommand, Position) == 48);

// DrawFlags.
inline constexpr uint8_t kDrawFlagFaceCamera = 0x01;  // matrix mode, with 0x40
inline constexpr uint8_t kDrawFlagBlendColour = 0x04;
inline constexpr uint8_t kDrawFlagAlphaTest = 0x08;
inline constexpr uint8_t kDrawFlagBlendFrames = 0x10;
inline constexpr uint8_t kDrawFlagSecondAlphaBias = 0x20;
inline constexpr uint8_t kDrawFlagBillboardSpace = 0x40;
inline constexpr uint8_t kDrawFlagMatrixModes = 0x41;
inline constexpr uint8_t kDrawFlagFrameBlending = 0x14;

// Byte offsets inside a command beyond its head.
inline constexpr uint32_t kDrawCommandMatrix = 48;           // codes 2 and 6
inline constexpr uint32_t kQuadCommandFrameValue = 68;       // codes 0 and 1
inline constexpr uint32_t kOrientedCommandFrameValue = 116;  // code 2
inline constexpr uint32_t kMeshCommandFrameValue = 132;      // code 6
inline constexpr uint32_t kPointCommandMatrix = 16;          // codes 3 and 4
inline constexpr uint32_t kPointCommandCount = 80;
inline constexpr uint32_t kPointCommandPoints = 96;  // 32 bytes each: x, y, z, colour, u, v, 2 spare
inline constexpr uint32_t kMeshCommandDrawPart = 112;  // pointer
inline constexpr uint32_t kMeshCommandMeshWord = 120;  // u16
// Bytes a frame-blended copy takes of each code's command.
inline constexpr uint32_t kQuadCommandBytes = 64;
inline constexpr uint32_t kOrientedCommandBytes = 112;
inline constexpr uint32_t kMeshCommandBytes = 128;

// Code 5: the function is called with (command, context, transform or
// null); trails and chains draw this way. The function and its argument
// take the colour and size words' places, each in an 8-byte slot, so the
// head fields (blend mode, shading kind, texture word) stay where every
// command has them.
using DrawCallback = bool (*)(void* command, EffectRenderContext* context, const S_MATRIX44* transform);
struct CallbackDrawCommand {
  uint16_t Code;  // 5
  uint8_t DrawFlags;
  uint8_t reserved3;
  uint32_t Size;
  uint16_t BlendMode;
  uint16_t ShadingKind;
  uint16_t TextureWord;
  uint8_t SecondAlpha;
  uint8_t Page;
  DrawCallback Callback;
  void* Argument;  // trails: the group; chains: their texture settings
};
static_assert(offsetof(CallbackDrawCommand, Callback) == 16);
static_assert(offsetof(CallbackDrawCommand, Argument) == 24);
static_assert(sizeof(CallbackDrawCommand) == 32);

// Code 8, built only at run time.
struct TransformDrawCommand {
  uint16_t Code;  // 8
  uint8_t DrawFlags;
  uint8_t reserved3;
  uint32_t reserved4;
  void* Inner;                   // the command drawn under the transform
  const S_MATRIX44* Transform;  // element (1, 3): the alpha factor x 2^-112
};

using DrawCommandBuilder = bool (*)(EffectRenderContext* context, void* command);
using TransformedDrawCommandBuilder = bool (*)(EffectRenderContext* context, void* command,
                                               const S_MATRIX44* transform);

inline constexpr uint32_t kDrawCommandCodes = 9;
// Entries 0..8 are the codes; 9..17 the same codes under a transform
// (reached only through code 8; 16 and 17 draw nothing).
struct DrawCommandTableEntry {
  DrawCommandBuilder build;
  TransformedDrawCommandBuilder buildTransformed;
};
extern const DrawCommandTableEntry DrawCommandTable[2 * kDrawCommandCodes];

// Builds `command` by its code; false when nothing was built.
bool BuildDrawCommand(EffectRenderContext* context, void* command);

}  // namespace hxgl
