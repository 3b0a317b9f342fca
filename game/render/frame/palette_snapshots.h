#pragma once
// Skin palette snapshots: a display list filled from a coordinator points
// at copies of its entries in one frame block, but a skinned entry's
// palette would still be read from the model while the next step rewrites
// it. The fill with palettes copies each skinned entry's palette into the
// block's frame memory and pushes a record of it onto the block's palette
// chain (newest first), keyed by the entry's skin instance and mesh; the
// drawing side looks the pair up in block R's chain and uploads the copy.

#include <cstdint>

#include "game/render/frame/display_list.h"
#include "game/render/frame/frame_arena.h"
#include "game/render/frame/prim_draw_run.h"

namespace hxgl {
class CShader;
}  // namespace hxgl

// The palette a skinned mesh of `instance` draws with: its owner (the
// instance, or its parent under bit 15), the owner's override set when
// `overrides` and it has one, else its model tables; the index picks the
// first table below 10,000 and the second from there. Null when there is
// none.
const SkinPaletteEntry* ResolveSkinPalette(const PrimSkinInstance* instance, const PrimMesh* mesh, bool overrides);

// For each of `count` entries with a skinned mesh and a palette: a record
// and a copy of its matrices from `arena`, pushed onto *head. An entry
// whose copy does not fit is left out (its draw finds no snapshot).
void SnapshotSkinPalettes(uint32_t count, FrameArena* arena, const PrimSetEntry* entries,
                          const SkinPaletteRecord** head, bool overrides);

// The palettes of the coordinator's opaque window, then of its translucent
// window, then FillDisplayList.
void FillDisplayListWithPalettes(FrameArena* arena, const CSceneCoordinatorTemplate* coordinator, uint32_t i,
                                 SDisplayList* list, const SkinPaletteRecord** head, bool overrides);

// Drawing side: the snapshot of (instance, mesh) in block R's chain of the
// process's render queue uploaded to the shader as its skin matrices; false
// (nothing uploaded) when the chain holds none.
bool FindPaletteSnapshot(const PrimSkinInstance* instance, const PrimMesh* mesh, hxgl::CShader* shader);
