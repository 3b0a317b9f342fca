#pragma once
// ActorDrawSet: the actor manager's drawing record as far as the actor
// shaders need it: the 83 shader entries, the shader mode and the
// triple-buffered parameter tables the per-draw setters read (buffer =
// render frame counter mod 3), the view values of the rim entries.
//
// The stepping thread writes the tables of the frame it builds; the
// drawing thread reads those of the frame it presents.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/actor/core/actor_draw_lists.h"

namespace hxgl {
class CDX9TexContext;
class CDX9Texture;
class CShader;
}  // namespace hxgl

inline constexpr int32_t kActorShaderEntryCount = 83;
inline constexpr int32_t kActorShaderPackEntries = 76;
inline constexpr int32_t kActorFrameBuffers = 3;
inline constexpr int32_t kActorShadeVectors = 250;
inline constexpr int32_t kActorRimRows = 100;
inline constexpr int32_t kActorDirtRows = 40;
inline constexpr int32_t kActorColourRows = 900;
inline constexpr int32_t kActorRecordRows = 100;
inline constexpr uint8_t kNoActorParamRow = 255;

// Entry flag bits.
inline constexpr uint32_t kActorEntryStageTexture = 0x1;   // the stage set's texture at stage 6
inline constexpr uint32_t kActorEntryPattern = 0x2;        // the stage set's pattern at stage 7
inline constexpr uint32_t kActorEntryRim = 0x4;            // rim parameters (type-1 entries)
inline constexpr uint32_t kActorEntryShade = 0x8;          // shade parameters
inline constexpr uint32_t kActorEntryDirt = 0x10;          // dirt parameters
inline constexpr uint32_t kActorEntryDerived = 0x20;       // the shader is the source entry's
inline constexpr uint32_t kActorEntryNoStageTexture = 0x80;  // 0x1 in scenes with actor flag 0x4 or 0x8
inline constexpr uint32_t kActorEntryWhiteTexture = 0x100;   // 0x2 in those scenes

struct ActorShaderEntry {
  hxgl::CShader* shader = nullptr;  // referenced unless derived
  int32_t slotIndex = -1;           // in the shader slot table; -1: not registered
  int32_t type = -1;                // 0..7 created, -1 derived; 5 the dirt shader
  int32_t registration = -1;        // the scene shader index it registers under
  uint32_t flags = 0;
  int32_t paramHandleA = -1;        // the colour (four floats) parameter
  int32_t paramHandleB = -1;        // the two-float parameter
  int32_t technique = -1;
};

// A normal-map blend row: two ratios, the texture list and two indices.
struct ActorBlendRecord {
  float ratio1 = 0.0f;
  float ratio2 = 0.0f;
  hxgl::CDX9TexContext* textures = nullptr;
  int32_t index1 = 0;
  int32_t index2 = 0;
};

// A colour-controller row: three channels over a texture list.
struct ActorColourChannel {
  float colour[3] = {1.0f, 1.0f, 1.0f};
  float unused = 0.0f;
  int32_t textureIndex = -1;
  uint8_t enabled = 0;
};
struct ActorControllerRecord {
  hxgl::CDX9TexContext* textures = nullptr;
  ActorColourChannel channels[3];
  int32_t word = 0;
};

// One frame buffer's tables and their fill counters.
struct ActorFrameParams {
  hxgl::S_VECTOR4 shade[kActorShadeVectors]{};
  hxgl::S_VECTOR4 rimColours[kActorRimRows]{};
  float rimPairs[2][kActorRimRows]{};
  hxgl::S_VECTOR4 dirt[kActorDirtRows]{};
  hxgl::S_VECTOR4 colours[kActorColourRows]{};
  ActorBlendRecord blends[kActorRecordRows];
  ActorControllerRecord controllers[kActorRecordRows];
  int32_t fill[7]{};
};

struct ActorDrawSet {
  ActorDrawSet() { ResetParams(); }

  ActorShaderEntry entries[kActorShaderEntryCount];
  int32_t shaderMode = -1;  // how per-actor parameters are applied (1..4)
  // The rim entries' "ParamVs" and "ParamRimDir", written by the deferred
  // pass before it refreshes them: 0.5, the copy's height ratio x 0.5,
  // 1.0, the view factor; the view camera's direction.
  hxgl::S_VECTOR4 viewParam{0.0f, 0.0f, 0.0f, 0.0f};
  hxgl::S_VECTOR4 rimDirection{0.0f, 0.0f, 0.0f, 0.0f};
  ActorFrameParams frames[kActorFrameBuffers];
  hxgl::CDX9TexContext* texture = nullptr;  // from LINKDATA 23,073, referenced
  hxgl::CDX9Texture* whiteTexture = nullptr;  // 4 x 4, every texel 0xFFFFFFFF
  hxgl::CDX9Texture* clearTexture = nullptr;  // 4 x 4, every texel 0
  ActorDrawLists lists;  // command buffer, display lists, attachment slots, pass word

  // Every frame's tables to their start values (colours 1, indices -1).
  void ResetParams();
};

inline constexpr int32_t kActorDrawSetTextureFile = 23073;

// Makes the draw set's texture from LINKDATA 23,073 and, when it exists,
// the white and clear textures, then applies every entry's fixed bindings.
// A file that cannot be read or a texture that cannot be made stops there.
void SetUpActorDrawSet(ActorDrawSet* set);
// The same from the file's bytes.
void SetUpActorDrawSetFromBytes(ActorDrawSet* set, const void* bytes, uint32_t size);
// One entry's fixed bindings by its flags: none for a derived entry; the
// stage set's texture (0x1), the stage set's pattern (0x2), the white
// texture on the pattern stage (0x100; cleared without one), the game
// renderer's record value for a rim entry (0x4).
void RefreshActorShaderEntry(ActorDrawSet* set, ActorShaderEntry* entry);
// The draw set's step of the manager's reset: the bindings undone (a rim
// entry's renderer value back to 0), the
// three textures released, every registered entry's slot released (last
// to first), the entries emptied, the shader mode and the per-frame tables
// back to their start values.
void ResetActorDrawSet(ActorDrawSet* set);
