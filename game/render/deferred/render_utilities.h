#pragma once
// Small operations of the rendering layer that the stage, the collision
// world and the model code call:
//   MakeBox: a box from two corners, flat axes opened;
//   ConvertStageLight: a stage file's light definition into the record the
//     light manager registers;
//   CopyMatrix: a 4 x 4 float matrix copied;
//   CreateHeightMapCallback: the terrain loader's reader of a "_MHQ" height
//     map (hxgl::TerrainServices::readHeightMap);
//   SetScaledTexture: a context's texture and the scale its attribute
//     records give it, bound for a shader;
//   MarkPendingUnderLock: a queue's pending word raised while its lock is
//     held, when the queue still has entries to drain;
//   DrawStageTerrain: a stage terrain's patches for a camera into one of
//     its display lists.

#include <atomic>
#include <cstdint>

#include "pf/os/sync.h"

namespace hxgl {
class CDX9TexContext;
class CHeightFieldResource;
class CShader;
class CTerrain;
class CTerrainDisplayList;
class IInputStream;
class IMemoryAllocator;
struct S_CAMERA;
struct S_CE_AABB;
struct S_DX9_GD_TEX_SLOT;
struct S_MATRIX44;
struct S_VECTOR4;
}  // namespace hxgl

// box = {first (x, y, z, 0), second (x, y, z, 0)}, then the engine's
// corner separation (hxgl::SeparateBoxCorners): on each axis where the two
// are equal the second corner is lowered by 0.0011920929, so no box is
// flat. Answers `box`; null, with nothing written, for a null argument.
hxgl::S_CE_AABB* MakeBox(const hxgl::S_VECTOR4* first, const hxgl::S_VECTOR4* second, hxgl::S_CE_AABB* box);

// A stage light as the stage files hold it: three vectors (x, y, z used)
// and three factors.
struct StageLightDefinition {
  float a[4];
  float b[4];
  float c[4];
  float range;
  float scale;
  float exponent;
};
static_assert(sizeof(StageLightDefinition) == 60);

// The light record the light manager registers: the vectors {C, 1}, {A, 1},
// {B, 1}, then 1 / (range x scale)^2, 1 + exponent, 1.0 and range^2. What
// each means is the light manager's; they pass through unchanged. (Not
// the stage effect manager's StageLightRecord, a record of another shape.)
struct StagePointLightConstants {
  float vectors[3][4];
  float factors[4];
};
static_assert(sizeof(StagePointLightConstants) == 64);

void ConvertStageLight(const StageLightDefinition* definition, StagePointLightConstants* record);

void CopyMatrix(const hxgl::S_MATRIX44* source, hxgl::S_MATRIX44* destination);

// Reads one height map from `data` with `allocator` (the engine system
// allocator when null) and sets the field up; null when the map is
// refused. The shell installs it as the terrain loader's height-map reader.
hxgl::CHeightFieldResource* CreateHeightMapCallback(hxgl::IInputStream* data, hxgl::IMemoryAllocator* allocator);

// A shader's scaled texture: the context it comes from (a reference held),
// the texture, its scale and the state word the shader's technique choice
// reads (1 while the scale is not 1).
struct ScaledTexture {
  hxgl::CDX9TexContext* context = nullptr;
  const hxgl::S_DX9_GD_TEX_SLOT* texture = nullptr;
  float scale = 1.0f;
  uint32_t scaled = 0;
};

// Texture `index` of `context` (none past its slots) with the scale its
// flagged tag-0 attribute record gives (1.0 without one) into `binding`;
// when the state word changes the shader is flagged to resolve its
// technique again. The new context's reference is taken before the old
// one's is dropped, so binding the same context again never frees it. A
// null context clears the texture. Nothing without a binding.
void SetScaledTexture(hxgl::CShader* shader, ScaledTexture* binding, hxgl::CDX9TexContext* context, int32_t index);

// A queue one thread fills and another drains: its read and write
// positions, the lock both sides take, and the word telling the drainer
// that work waits.
struct PendingQueueRecord {
  std::atomic<uint32_t> readPosition{0};
  std::atomic<uint32_t> writePosition{0};
  pf::os::CSpinLock lock;
  std::atomic<int32_t> pending{0};
};

// Sets the pending word to 1. While entries wait (the positions differ)
// the queue's lock is held around the store, so the drainer, which takes
// the lock to empty the queue, never clears the word between a fill and
// this mark. An empty queue is marked without the lock. Nothing for null.
void MarkPendingUnderLock(PendingQueueRecord* record);

// The terrain's patches seen by `camera` into `list`
// (hxgl::CTerrain::BuildDisplayList) with the identity world matrix, at the
// level-of-detail scale list morph start x the terrain's distance factor /
// tan(field of view / 2). A scale that is not finite (a field of view of
// 0) is taken as 0: every visible leaf. False only without a list.
bool DrawStageTerrain(hxgl::CTerrainDisplayList* list, const hxgl::CTerrain* terrain, const hxgl::S_CAMERA* camera);
