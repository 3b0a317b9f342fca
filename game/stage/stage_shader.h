#pragma once
// StageShader: one shader a stage holds (the stage shader set's entries
// and a terrain's three): the shader, its kind, and, while it is
// registered in the shader slot table, its slot there and the scene shader
// index it fills.
//
// Sections: the record, making a shader of a kind, the library loaders.

#include <cstdint>

#include "game/render/frame/shader_slot_table.h"

namespace hxgl {
class CShader;
}

struct StageShader {
  hxgl::CShader* shader = nullptr;
  int32_t kind = -1;
  // The shader slot table's slot while registered; -1 none.
  int32_t slot = -1;
  // The scene shader index; kShaderSlotFreeIndex (139) none.
  int32_t shaderIndex = kShaderSlotFreeIndex;
};

// ------------------------------------------------------------------ record

// Back to empty: a registered shader leaves its slot table slot, which
// drops the reference the slot holds for it; an unregistered one loses the
// record's reference. Then shader null, kind -1, slot -1, index 139.
// A slot that no longer holds the record's shader (a record registered
// without a shader leaves its slot looking free, and another shader may
// have taken it since) is left to its new holder. Nothing for null.
void EmptyStageShader(StageShader* record);
// A registered record's shader put back into the scene's entry of its
// index (the scene drew another shader there meanwhile). Nothing when the
// record is not registered or its slot went to another shader.
void RebindStageShaderRecord(StageShader* record);

// ----------------------------------------------------- making a shader

inline constexpr int32_t kStageShaderKindCount = 17;
inline constexpr int32_t kStageShaderKindTerrain = 4;
inline constexpr int32_t kStageShaderKindOcean = 8;
inline constexpr int32_t kStageShaderKindHeightFog = 11;

// Kinds 0, 1, 2, 6, 7, 9, 14 and 15 take a slot of the shader slot table.
bool IsRegisteredStageShaderKind(int32_t kind);
// Kinds 2, 5 and 13 make no shader; the others make one from their blob.
bool StageShaderKindMakesShader(int32_t kind);

// The record's shader of `kind` from an "LHSQ" library blob:
//    0 standard (decorated)          9 tree
//    1 general                      10 grass
//    2, 5, 13 none                  11 height fog (the game's; its maker
//    3 write-depth                     is reached through StageServices)
//    4 blend-map terrain            12 physically based blend-map terrain
//    6 stream water                 14 physically based standard
//    7 constant colour              15 physically based tree
//    8 ocean                        16 physically based grass
// The kind and index are stored; a registered kind then takes a slot
// under `shaderIndex` even when the blob made no shader (the slot stays
// empty and the scene's entry of the index is cleared). A full slot table
// leaves slot kShaderSlotCount and the shader with the record.
// False, the record untouched, when it already holds a shader or the kind
// lies outside 0..16; true otherwise, also when the blob made no shader
// (StageShaderKindMakesShader tells whether one was due).
bool CreateStageShader(StageShader* record, int32_t kind, int32_t shaderIndex, const void* blob, uint32_t size);

// --------------------------------------------------- the library loaders

// Each reads the library from the bytes (none for null or 0 bytes) and
// builds its class over it on the process-wide device, decorated when the
// library declares accessories. Null for no bytes, a library that is not
// "LHSQ", or a failed build; else a shader with reference count 1.
hxgl::CShader* LoadStageGeneralShader(const void* bytes, uint32_t size);          // kind 1
hxgl::CShader* LoadStageTerrainShader(const void* bytes, uint32_t size);          // kind 4
hxgl::CShader* LoadStageWaterShader(const void* bytes, uint32_t size);            // kind 6
hxgl::CShader* LoadStageConstantColorShader(const void* bytes, uint32_t size);    // kind 7
hxgl::CShader* LoadStageHeightFogShader(const void* bytes, uint32_t size);        // kind 11
hxgl::CShader* LoadStagePbrTerrainShader(const void* bytes, uint32_t size);       // kind 12
