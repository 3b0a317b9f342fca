#pragma once
// Shader-grouped draw runs: how a sorted entry window of a display list or
// coordinator reaches the device.
//
// Sections: skin palettes, per-entry state, per-entry draws.
//
// A run (CSceneCoordinatorTemplate::DrawRun / DrawRunDirect) walks entries
// that the sort grouped by shader slot. Each group of consecutive entries
// with one shader begins that shader once (and not at all when the scene's
// current shader is already it, so a run that starts with the shader the
// previous run ended with goes straight on), runs every pass over the
// group, and the run puts the cull mode back at the end. The shader stays
// begun after the run: the next run, or a change of the scene's shader
// table, ends it.
//
// Pass order: a shader whose flag bit 0 is set draws each entry through
// all its passes before the next entry; otherwise every entry of the group
// is drawn in pass 0, then all again in pass 1, and so on, so that each
// pass's states are set once.

#include <cstdint>

#include "game/render/frame/display_list.h"

namespace hxgl {
class CDX9GraphicsDevice;
class CScene;
class CShader;
struct S_SG_PRIMSET;
}  // namespace hxgl

// Bit 0 of a shader's state flags: passes run entry by entry.
inline constexpr uint32_t kShaderPerEntryPasses = 1u << 0;

// ------------------------------------------------------------ skin palettes

// One skinning palette: `count` matrices of 16 floats.
struct SkinPaletteEntry {
  const float* matrices = nullptr;
  uint32_t count = 0;
};

// Two palette tables; a mesh's palette index below 10,000 selects an entry
// of the first, from 10,000 on entry (index - 10,000) of the second.
struct SkinPaletteTables {
  const SkinPaletteEntry* entries[2] = {};
  uint32_t counts[2] = {};
};

// What a skinned draw takes its palette from: the model's tables, an
// override set (cloth draws only), and the instance the model is attached
// to (a mesh palette word with bit 15 reads that instance's palettes).
struct PrimSkinInstance {
  const SkinPaletteTables* model = nullptr;
  const SkinPaletteTables* overrides = nullptr;
  const PrimSkinInstance* parent = nullptr;
};

inline constexpr uint32_t kSkinPaletteSecondTable = 10000;
inline constexpr int32_t kSkinPaletteFromParent = 0x8000;
inline constexpr int32_t kSkinPaletteIndexMask = 0x7FFF;

// A record of a palette chain (the frame blocks' palette snapshots).
struct SkinPaletteRecord {
  const float* matrices = nullptr;
  uint32_t count = 0;
  const void* keyA = nullptr;
  const void* keyB = nullptr;
  const SkinPaletteRecord* next = nullptr;
};

// The first record of the chain whose two keys are a and b; null at its end.
const SkinPaletteRecord* FindKeyPairEntry(const SkinPaletteRecord* list, const void* a, const void* b);

// Uploads the mesh's palette from the instance's model tables (or its
// parent's, with bit 15) as the shader's skinning matrices. False, with
// nothing uploaded, when there is no such instance, table or entry.
bool BindModelSkinPalette(hxgl::CShader* shader, const PrimSkinInstance* instance, const PrimMesh* mesh);
// The same from the instance's (or parent's) override set when it has
// one; otherwise BindModelSkinPalette.
bool BindClothSkinPalette(hxgl::CShader* shader, const PrimSkinInstance* instance, const PrimMesh* mesh);

// ---------------------------------------------------------- per-entry state

// The entry's render state before each of its draws: the material set of
// its model object (the scene's default set when the object has none), its
// colour multiplier, per-mesh option and blend mode into the scene's shader
// state, and its cull mode (none for a node two-sided in this pass,
// otherwise the mesh's, or the cull mode the run started with).
void ApplyPrimEntryState(hxgl::CScene* context, const PrimSetEntry* entry, hxgl::S_SG_PRIMSET* drawState);

// ---------------------------------------------------------- per-entry draws

// What every per-entry draw does first: the current record becomes the
// previous one, the entry's record, mesh and model object the current.
void RecordPrimEntry(const PrimSetEntry* entry, hxgl::S_SG_PRIMSET* drawState);

// Actor cloth (hxgl::CClothModelObject): static meshes drawn as they are;
// skinned ones with the palette BindClothSkinPalette uploads (the engine's
// own palette from the object's bones when none can be).
void DrawClothPrimEntry(const PrimSetEntry* entry, hxgl::S_SG_PRIMSET* drawState, hxgl::CDX9GraphicsDevice* device,
                        hxgl::CShader* shader);
// The same for a list filled with its palettes (the shadow casters):
// skinned meshes upload block R's copy of their palette (FindPaletteSnapshot)
// and, without one, no palette at all, never the live one the stepping
// thread rewrites.
void DrawClothSnapshotPrimEntry(const PrimSetEntry* entry, hxgl::S_SG_PRIMSET* drawState,
                                hxgl::CDX9GraphicsDevice* device, hxgl::CShader* shader);
// Stage objects (CStageModelObject): static meshes after the stage
// object's shader values (RenderFrameServices::applyStageObjectShaderValues);
// skinned ones with the palette BindModelSkinPalette uploads (the engine's
// own palette from the object's bones when none can be).
void DrawStagePrimEntry(const PrimSetEntry* entry, hxgl::S_SG_PRIMSET* drawState, hxgl::CDX9GraphicsDevice* device,
                        hxgl::CShader* shader);
// Stage cloth (CStageClothModelObject): the stage cloth object's shader
// values first (RenderFrameServices::applyStageClothShaderValues: alpha
// reference, colour controller, texture request, stencil tag), then drawn
// as actor cloth is.
void DrawStageClothPrimEntry(const PrimSetEntry* entry, hxgl::S_SG_PRIMSET* drawState,
                             hxgl::CDX9GraphicsDevice* device, hxgl::CShader* shader);

// A kind's run over a PrimDrawContext (its strided run, or with `direct`
// its direct one): the entries grouped by shader from the scene's rows of
// the context's shader slot table, or entry by entry with their direct
// shaders, each drawn with `draw` in pass `pass`. Nothing without the
// table's scene.
void RunPrimEntries(const PrimDrawContext* context, const PrimSetEntry* entries, uint32_t count, uint32_t pass,
                    bool direct, PrimEntryDrawFn draw);

// The stage objects' two runs (a PrimDrawContext's strided and direct
// runs): the entries grouped by shader from the scene's rows of the
// context's shader slot table, or entry by entry with their direct
// shaders, each drawn with DrawStagePrimEntry. Nothing without the
// table's scene.
void RunStagePrims(const PrimDrawContext* context, const PrimSetEntry* entries, uint32_t count, uint32_t pass);
void RunStagePrimsDirect(const PrimDrawContext* context, const PrimSetEntry* entries, uint32_t count,
                         uint32_t pass);
