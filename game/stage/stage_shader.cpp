/*
 * Turns shader bytes into engine shader objects chosen by a numeric kind, and keeps each in a
 * StageShader record, either through the shared slot table or by the record's own pointer.
 * CreateStageShader fills a record by way of MakeShaderOfKind and puts certain kinds into the
 * table. EmptyStageShader undoes that and has to run before a filled record is used again. The
 * LoadStage functions also work without a record, and all but the height fog one go through
 * LoadFromBytes.
 */
#include "game/stage/stage_shader.h"

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/general_shader.h"
#include "engine/gfx/shader.h"
#include "engine/gfx/shader_family.h"
#include "engine/gfx/water_shader.h"
#include "engine/scene/nature/grass_shader.h"
#include "engine/scene/nature/ocean_shader.h"
#include "engine/scene/nature/tree_shader.h"
#include "engine/scene/terrain/blend_map_terrain_shader.h"
#include "engine/core/files/byte_array_input_stream.h"
#include "game/render/frame/shader_from_bytes.h"
#include "game/stage/stage_services.h"
#include "game/stage/stage_shader_library.h"

namespace {

// The slot still holds what the record registered there.
bool OwnsSlot(const StageShader& record) {
  // The null test keeps an empty record from matching a slot that answers null, and the range test
  // runs before the table is asked.
  return record.shader != nullptr && record.slot >= 0 && record.slot < kShaderSlotCount &&
         GetShaderSlotTable().GetShader(record.slot) == record.shader;
}

bool HasBytes(const void* bytes, uint32_t size) { return bytes != nullptr && size != 0; }

// The loaders' path: a stream over the bytes (empty without any) read into
// a library on the process-wide device, file and shader from the system
// allocator.
template <typename X>
hxgl::CShader* LoadFromBytes(const void* bytes, uint32_t size) {
  if (!HasBytes(bytes, size)) return nullptr;
  hxgl::CByteArrayInputStream stream;
  if (!stream.Open(bytes, size)) return nullptr;
  return LoadStageShaderLibrary<X>(nullptr, &stream, hxgl::GetGraphicsDevice());
}

// Null means either missing bytes or a kind without a shader. The cases must agree with
// StageShaderKindMakesShader, which lists the same gaps by hand.
hxgl::CShader* MakeShaderOfKind(int32_t kind, const void* blob, uint32_t size) {
  if (!HasBytes(blob, size)) return nullptr;
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  switch (kind) {
    case 0: return CreateDecoratedShaderFromBytes(blob, size, false);
    case 1: return LoadStageGeneralShader(blob, size);
    case 3: return hxgl::CreateWriteDepthShader(blob, size, device, false);
    case 4: return LoadStageTerrainShader(blob, size);
    case 6: return LoadStageWaterShader(blob, size);
    case 7: return LoadStageConstantColorShader(blob, size);
    case 8: return hxgl::CreateOceanShader(blob, size, device, false);
    case 9: return hxgl::CreateTreeShader(blob, size, device, false);
    case 10: return hxgl::CreateGrassShader(blob, size, device, false);
    case 11: return LoadStageHeightFogShader(blob, size);
    case 12: return LoadStagePbrTerrainShader(blob, size);
    case 14: return CreatePbStandardShaderFromBytes(blob, size, false);
    case 15: return hxgl::CreatePhysicallyBasedTreeShader(blob, size, device, false);
    case 16: return hxgl::CreatePhysicallyBasedGrassShader(blob, size, device, false);
    default: return nullptr;  // 2, 5, 13: no shader
  }
}

}  // namespace

void EmptyStageShader(StageShader* record) {
  if (record == nullptr) return;
  // Exactly one path lets the shader go. One still in its slot leaves through the table; one never
  // added, such as kind 4, or whose slot now holds another shader, is released directly.
  if (OwnsSlot(*record)) {
    GetShaderSlotTable().RemoveShader(record->slot, true);
  } else if (record->shader != nullptr) {
    record->shader->Release();
  }
  *record = StageShader{};
}

void RebindStageShaderRecord(StageShader* record) {
  // A slot since taken over by another shader is left alone.
  if (record == nullptr || !OwnsSlot(*record)) return;
  GetShaderSlotTable().BindSlot(record->slot);
}

bool IsRegisteredStageShaderKind(int32_t kind) {
  switch (kind) {
    case 0: case 1: case 2: case 6: case 7: case 9: case 14: case 15: return true;
    default: return false;
  }
}

// Kind 5, for example, is accepted by CreateStageShader but answers false here.
bool StageShaderKindMakesShader(int32_t kind) {
  return kind >= 0 && kind < kStageShaderKindCount && kind != 2 && kind != 5 && kind != 13;
}

// True says the kind was accepted, not that a shader exists: bytes that fail to load still give
// true with a null record->shader.
bool CreateStageShader(StageShader* record, int32_t kind, int32_t shaderIndex, const void* blob, uint32_t size) {
  // Overwriting a held shader would lose the pointer needed to release it.
  if (record == nullptr || record->shader != nullptr) return false;
  if (kind < 0 || kind >= kStageShaderKindCount) return false;
  record->kind = kind;
  record->shaderIndex = shaderIndex;
  record->shader = MakeShaderOfKind(kind, blob, size);
  // Registration depends on the kind alone, so kind 2 or a failed load hands AddShader a null
  // shader.
  if (IsRegisteredStageShaderKind(kind)) record->slot = GetShaderSlotTable().AddShader(shaderIndex, record->shader);
  return true;
}

hxgl::CShader* LoadStageGeneralShader(const void* bytes, uint32_t size) {
  return LoadFromBytes<hxgl::CGeneralShader>(bytes, size);
}

hxgl::CShader* LoadStageTerrainShader(const void* bytes, uint32_t size) {
  return LoadFromBytes<hxgl::CBlendMapTerrainShader>(bytes, size);
}

hxgl::CShader* LoadStageWaterShader(const void* bytes, uint32_t size) {
  return LoadFromBytes<hxgl::CStreamWaterShader>(bytes, size);
}

hxgl::CShader* LoadStageConstantColorShader(const void* bytes, uint32_t size) {
  return LoadFromBytes<hxgl::CConstantColorShader>(bytes, size);
}

hxgl::CShader* LoadStageHeightFogShader(const void* bytes, uint32_t size) {
  // The service is called only when there are bytes to read.
  if (!HasBytes(bytes, size)) return nullptr;
  return GetStageServices().createHeightFogShader(bytes, size);
}

hxgl::CShader* LoadStagePbrTerrainShader(const void* bytes, uint32_t size) {
  return LoadFromBytes<hxgl::CPhysicallyBasedBlendMapTerrainShader>(bytes, size);
}
