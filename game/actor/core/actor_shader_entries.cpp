#include "game/actor/core/actor_shader_entries.h"

#include <cstring>

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_render_state_set.h"
#include "engine/gfx/shader.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/actor_shaders.h"
#include "game/data/archive/whole_link_data_file.h"
#include "game/render/frame/shader_from_bytes.h"
#include "game/render/frame/shader_slot_table.h"

namespace {

// One pack row: the scene shader index, the type (the creator) and flags.
struct ActorShaderDescriptor {
  int32_t registration;
  int32_t type;
  int32_t technique;
  uint32_t flags;
};

// Derived entry 76 + i takes entry source[i]'s shader under its own index.
struct ActorDerivedShader {
  int32_t source;
  int32_t registration;
};
constexpr int32_t kActorDerivedShaderCount = 7;

// (registration index, type, technique, flags) per pack entry.
constexpr ActorShaderDescriptor kPackRows[kActorShaderPackEntries] = {
    {0, 0, 0, 2},   {1, 0, 0, 66},  {2, 0, 0, 2},   {2, 1, 0, 4},   {3, 0, 0, 10},  {9, 0, 0, 2},
    {10, 0, 0, 66}, {11, 0, 0, 2},  {11, 1, 0, 4},  {12, 0, 0, 10}, {13, 0, 0, 2},  {14, 0, 0, 66},
    {15, 0, 0, 2},  {15, 1, 0, 4},  {16, 0, 0, 10}, {17, 5, 0, 18}, {22, 0, 0, 2},  {23, 0, 0, 66},
    {24, 0, 0, 2},  {24, 1, 0, 4},  {25, 0, 0, 10}, {26, 5, 0, 18}, {31, 0, 0, 2},  {32, 0, 0, 66},
    {33, 0, 0, 2},  {33, 1, 0, 4},  {34, 0, 0, 10}, {35, 5, 0, 18}, {36, 0, 0, 2},  {37, 0, 0, 66},
    {38, 0, 0, 2},  {38, 1, 0, 4},  {39, 0, 0, 10}, {40, 0, 0, 2},  {41, 0, 0, 66}, {42, 0, 0, 2},
    {42, 1, 0, 4},  {43, 0, 0, 10}, {44, 5, 0, 18}, {45, 0, 0, 3},  {46, 0, 0, 67}, {47, 0, 0, 3},
    {47, 1, 0, 4},  {48, 0, 0, 11}, {49, 0, 0, 3},  {50, 0, 0, 67}, {51, 0, 0, 3},  {51, 1, 0, 4},
    {52, 0, 0, 11}, {53, 5, 0, 19}, {58, 0, 0, 2},  {59, 0, 0, 66}, {60, 0, 0, 2},  {60, 1, 0, 4},
    {61, 0, 0, 10}, {62, 5, 0, 18}, {67, 0, 0, 2},  {68, 0, 0, 66}, {69, 0, 0, 2},  {69, 1, 0, 4},
    {70, 0, 0, 10}, {71, 5, 0, 18}, {76, 0, 0, 2},  {77, 0, 0, 66}, {78, 0, 0, 2},  {78, 1, 0, 4},
    {79, 0, 0, 10}, {80, 5, 0, 18}, {85, 0, 0, 2},  {86, 0, 0, 66}, {87, 0, 0, 2},  {87, 1, 0, 4},
    {88, 0, 0, 10}, {89, 5, 0, 18}, {94, 2, 0, 0},  {104, 0, 0, 2},
};

constexpr ActorDerivedShader kDerived[kActorDerivedShaderCount] = {
    {16, 18}, {22, 27}, {50, 54}, {56, 63}, {62, 72}, {68, 81}, {74, 90},
};

// The entries each per-draw setter serves.
constexpr int32_t kRimEntries[8] = {3, 8, 13, 19, 31, 36, 42, 47};
constexpr int32_t kShadeEntries[8] = {4, 9, 14, 20, 32, 37, 43, 48};
constexpr int32_t kDirtEntries[4] = {15, 21, 38, 49};

uint32_t ReadLe32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

hxgl::CShader* CreateShaderOfType(int32_t type, const void* bytes, uint32_t size) {
  switch (type) {
    case 0:
    case 6:
    case 7:
      return CreateDecoratedShaderFromBytes(bytes, size, true);
    case 1:
      return CreateOcShaderFromBytes(bytes, size);
    case 2:
      return CreateDecoratedShaderFromBytesB(bytes, size, true);
    case 3:
      return CreatePbStandardShaderFromBytes(bytes, size, true);
    case 4:
      return CreatePbAnisotropicShaderFromBytes(bytes, size, true);
    case 5:
      return CreateDecoratedShaderFromBytesC(bytes, size, true);
    default:
      return nullptr;
  }
}

// In scenes with actor flag 0x4 or 0x8 the stage set's texture and pattern
// bindings give way to the white texture.
uint32_t SceneFlags(uint32_t flags) {
  if (!TestActorFlags(0x4 | 0x8)) return flags;
  uint32_t out = flags & ~(kActorEntryStageTexture | kActorEntryPattern);
  if ((flags & kActorEntryStageTexture) != 0) out |= kActorEntryNoStageTexture;
  if ((flags & kActorEntryPattern) != 0) out |= kActorEntryWhiteTexture;
  return out;
}

void Register(ActorShaderEntry* entry) {
  // The table counts a slot without a shader as free: an entry with no
  // shader takes none, or a later shader would share its slot.
  if (entry->slotIndex != -1 || entry->shader == nullptr) return;
  // A full table answers 164; the entry then keeps -1 so that nothing ever
  // removes a slot that is not its own.
  const int32_t slot = GetShaderSlotTable().AddShader(entry->registration, entry->shader);
  if (slot >= kShaderSlotCount) return;
  // The table keeps the reference it was handed; the entry keeps its own.
  if (entry->shader != nullptr) entry->shader->AddRef();
  entry->slotIndex = slot;
}

void SetParam(hxgl::CShader* shader, int32_t handle, uint32_t type, uint32_t count, const float* values) {
  if (shader == nullptr || handle < 0) return;
  shader->SetParameterFloats(static_cast<uint32_t>(handle), type, count, values, nullptr);
}

uint32_t BufferOf(uint32_t buffer) { return buffer % kActorFrameBuffers; }

void ApplyActorRenderStates() {
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr) return;
  hxgl::S_DX9_GD_RENDER_STATE_SET s;
  hxgl::InitRenderStateSet(&s);
  s.cull = 2;   // clockwise
  s.fill = 3;   // solid
  s.shade = 2;  // Gouraud
  s.blend = hxgl::MakeBlendWord(0, 0, 4, 4, 5, 5);
  s.stencilFunc = hxgl::COMPARE_ALWAYS;
  s.stencilRef = 0;
  s.stencilMask = 0xFFFFFFFFu;
  s.stencilFail = s.stencilZFail = s.stencilPass = 0;
  s.stencilWriteMask = 0xFFFFFFFFu;
  s.alphaFunc = hxgl::COMPARE_GREATER;
  s.alphaRef = 100;
  s.depthFunc = hxgl::COMPARE_LESS_EQUAL;
  s.alphaBlend[0] = 1;
  s.colorWrite[0] = 1;
  s.alphaWrite[0] = 1;
  s.stencilEnable = 0;
  s.alphaTest = 1;
  s.depthTest = 1;
  s.depthWrite = 1;
  s.scissorEnable = 0;
  device->ApplyRenderStateSet(&s);
}

}  // namespace

void SetUpActorShaderEntry(ActorShaderEntry* entry, int32_t technique) {
  if (entry == nullptr) return;
  entry->technique = technique;
  entry->paramHandleA = -1;
  entry->paramHandleB = -1;
  hxgl::CShader* shader = entry->shader;
  if (shader == nullptr) return;
  if ((entry->flags & kActorEntryRim) != 0) {
    entry->paramHandleA = shader->FindParameterHandle("ParamRimColor");
    entry->paramHandleB = shader->FindParameterHandle("ParamScale");
  } else if ((entry->flags & kActorEntryShade) != 0) {
    entry->paramHandleA = shader->FindParameterHandle("cRim");
  } else if ((entry->flags & kActorEntryDirt) != 0) {
    entry->paramHandleA = shader->FindParameterHandle("dirtRate");
  }
}

const void* CreateActorShaderEntry(uint32_t size, int32_t type, ActorShaderEntry* entry, const void* bytes,
                                   int32_t registration, int32_t technique, uint32_t flags) {
  if (entry == nullptr || bytes == nullptr || size == 0) return bytes;
  const uint32_t previousFlags = entry->flags;
  entry->registration = registration;
  entry->type = type;
  entry->flags = flags;
  if (type >= 0 && type <= 7) {
    // The pack is built once into empty entries; should an entry be built
    // again, its own reference on the old shader goes (a slot keeps its own).
    hxgl::CShader* old = entry->shader;
    const bool owned = old != nullptr && (previousFlags & kActorEntryDerived) == 0;
    entry->shader = CreateShaderOfType(type, bytes, size);
    if (owned) old->Release();
  }
  SetUpActorShaderEntry(entry, technique);
  return bytes;
}

void BuildActorShaderEntries(ActorDrawSet* set, const uint8_t* pack, uint32_t size) {
  if (set == nullptr || pack == nullptr || size < 4) return;
  const uint32_t count = ReadLe32(pack);
  // The table holds one descriptor per pack entry; a pack that is not laid
  // out as one, or whose files lie outside it, is refused whole.
  if (count != kActorShaderPackEntries || size < 4 + 8 * count) return;
  for (uint32_t k = 0; k < count; ++k) {
    const uint64_t offset = ReadLe32(pack + 4 + 8 * k);
    const uint64_t bytes = ReadLe32(pack + 8 + 8 * k);
    if (offset + bytes > size) return;
  }
  for (int32_t k = 0; k < kActorShaderPackEntries; ++k) {
    const ActorShaderDescriptor& row = kPackRows[k];
    const uint32_t offset = ReadLe32(pack + 4 + 8 * k);
    const uint32_t bytes = ReadLe32(pack + 8 + 8 * k);
    ActorShaderEntry* entry = &set->entries[k];
    CreateActorShaderEntry(bytes, row.type, entry, pack + offset, row.registration, row.technique,
                           SceneFlags(row.flags));
    Register(entry);
  }
  for (int32_t i = 0; i < kActorDerivedShaderCount; ++i) {
    ActorShaderEntry* entry = &set->entries[kActorShaderPackEntries + i];
    const ActorShaderEntry& source = set->entries[kDerived[i].source];
    if (source.shader != nullptr) {
      entry->registration = kDerived[i].registration;
      entry->type = -1;
      entry->flags = kActorEntryDerived;
      entry->shader = source.shader;
    }
    Register(entry);
  }
}

void LoadActorShaderPack(ActorDrawSet* set, bool float16) {
  if (set == nullptr) return;
  const WholeLinkDataFile pack(float16 ? kActorShaderPackFileFloat16 : kActorShaderPackFile);
  BuildActorShaderEntries(set, pack.data(), pack.size());
}

void ReleaseActorShaderSlot(ActorShaderEntry* entry) {
  if (entry == nullptr) return;
  // An entry the full table turned away still owns its shader.
  if (entry->slotIndex == -1 && (entry->shader == nullptr || (entry->flags & kActorEntryDerived) != 0)) return;
  if (entry->slotIndex != -1) GetShaderSlotTable().RemoveShader(entry->slotIndex, true);
  if (entry->shader != nullptr && (entry->flags & kActorEntryDerived) == 0) entry->shader->Release();
  entry->slotIndex = -1;
  entry->shader = nullptr;
  entry->paramHandleA = -1;
  entry->paramHandleB = -1;
  entry->technique = -1;
}

void ReleaseActorShaderEntries(ActorDrawSet* set) {
  if (set == nullptr) return;
  for (int32_t k = kActorShaderEntryCount - 1; k >= 0; --k) ReleaseActorShaderSlot(&set->entries[k]);
}

void SetActorShaderSlotConstants(ActorDrawSet* set, hxgl::CShader* shader, uint32_t row, uint32_t buffer) {
  if (set == nullptr || set->shaderMode != 4 || row >= kActorRimRows) return;
  const ActorFrameParams& frame = set->frames[BufferOf(buffer)];
  const float pair[2] = {frame.rimPairs[0][row], frame.rimPairs[1][row]};
  for (int32_t k : kRimEntries) {
    SetEntryColourParams(&set->entries[k], shader, &frame.rimColours[row].x, pair);
  }
}

void SetEntryColourParams(ActorShaderEntry* entry, hxgl::CShader* shader, const float colour[4],
                          const float pair[2]) {
  if (entry == nullptr || shader == nullptr || (entry->flags & kActorEntryRim) == 0 || entry->shader != shader) {
    return;
  }
  SetParam(shader, entry->paramHandleA, hxgl::SHADER_REG_FLOAT4, 1, colour);
  SetParam(shader, entry->paramHandleB, hxgl::SHADER_REG_FLOAT2, 1, pair);
}

void SetActorShaderVector(ActorDrawSet* set, hxgl::CShader* shader, uint32_t index, uint32_t buffer,
                          void (*deferred)(hxgl::CShader* shader, const hxgl::S_VECTOR4& value)) {
  if (set == nullptr) return;
  const uint32_t i = index & 0xFF;
  if (i >= kActorShadeVectors) return;
  const hxgl::S_VECTOR4& v = set->frames[BufferOf(buffer)].shade[i];
  if (set->shaderMode == 1) {
    // Without a receiver of its own the vector goes to the deferred
    // lighting, which sets it on the shader the object is drawn with.
    if (deferred == nullptr) deferred = GetActorServices().setDeferredShaderVector;
    deferred(shader, v);
    return;
  }
  if (set->shaderMode != 2 && set->shaderMode != 3) return;
  for (int32_t k : kShadeEntries) {
    ActorShaderEntry& entry = set->entries[k];
    if ((entry.flags & kActorEntryShade) == 0 || shader == nullptr || entry.shader != shader) continue;
    SetParam(shader, entry.paramHandleA, hxgl::SHADER_REG_FLOAT4, 1, &v.x);
  }
}

void ApplyDirtParameters(ActorDrawSet* set, hxgl::CShader* shader, uint32_t slot, uint32_t buffer,
                         const void* tileTexture, const void* maskTexture, const CActMainModelObject* object) {
  if (set == nullptr) return;
  // The shader is shared by every actor drawn with it: an actor without a
  // row (the table was full) draws clean, not with the last actor's dirt
  // rate and textures, whose lists may be gone when the shader binds them.
  static constexpr hxgl::S_VECTOR4 kClean{0.0f, 0.0f, 0.0f, 0.0f};
  const bool clean = slot >= kActorDirtRows;
  const hxgl::S_VECTOR4& v = clean ? kClean : set->frames[BufferOf(buffer)].dirt[slot];
  if (clean) tileTexture = maskTexture = nullptr;
  if (set->shaderMode == 1) {
    GetActorServices().deferredDirtHook(shader, object, v, tileTexture, maskTexture);
    return;
  }
  if (shader == nullptr || (set->shaderMode != 2 && set->shaderMode != 3)) return;
  for (int32_t k : kDirtEntries) {
    ActorShaderEntry& entry = set->entries[k];
    if ((entry.flags & kActorEntryDirt) == 0 || entry.shader != shader) continue;
    SetParam(shader, entry.paramHandleA, hxgl::SHADER_REG_FLOAT4, 1, &v.x);
    if (entry.type == 5) {
      auto* dirt = static_cast<CActDirtShader*>(shader);
      dirt->dirtTileTexture = static_cast<const hxgl::S_DX9_GD_TEX_SLOT*>(tileTexture);
      dirt->dirtMaskTexture = static_cast<const hxgl::S_DX9_GD_TEX_SLOT*>(maskTexture);
    }
  }
}

void RefreshEntry(ActorDrawSet* set, ActorShaderEntry* entry) {
  if (set == nullptr || entry == nullptr || entry->slotIndex == -1) return;
  GetShaderSlotTable().BindSlot(entry->slotIndex);
  if ((entry->flags & kActorEntryRim) == 0 || entry->shader == nullptr) return;
  entry->shader->SetParameterFloats(0xFFFFFFFFu, hxgl::SHADER_REG_FLOAT4, 1, &set->viewParam.x, "ParamVs");
  entry->shader->SetParameterFloats(0xFFFFFFFFu, hxgl::SHADER_REG_FLOAT4, 1, &set->rimDirection.x, "ParamRimDir");
}

void UpdateActorShaderParams(ActorDrawSet* set) {
  if (set == nullptr) return;
  ApplyActorRenderStates();
  for (ActorShaderEntry& entry : set->entries) {
    if ((entry.flags & kActorEntryRim) == 0) RefreshEntry(set, &entry);
  }
}

void RefreshRimEntries(ActorDrawSet* set) {
  if (set == nullptr) return;
  ApplyActorRenderStates();
  for (ActorShaderEntry& entry : set->entries) {
    if ((entry.flags & kActorEntryRim) != 0) RefreshEntry(set, &entry);
  }
}
