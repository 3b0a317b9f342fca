#pragma once
// The actor kind's member of the shader-grouped draw runs: the per-entry
// draw of actor meshes and the two runs the actor display lists draw their
// entry windows with, handed to the passes through ActorServices.

#include <cstdint>

#include "game/render/frame/display_list.h"

namespace hxgl {
class CDX9GraphicsDevice;
class CShader;
struct S_SG_PRIMSET;
}  // namespace hxgl

// Records the entry in the draw state, then draws its mesh: static meshes
// (kinds 0 and 2) and skinned ones (kind 1) through the engine's mesh draw;
// other kinds draw nothing. An actor render object (CActMainModelObject)
// first hands the shader its values of the drawn frame block
// (ApplyActorParams, over the actor manager's draw set); a skinned mesh
// then takes the block's copy of its palette when the frame holds one, the
// engine's palette from the object's bones when not.
void DrawActorPrimEntry(const PrimSetEntry* entry, hxgl::S_SG_PRIMSET* drawState, hxgl::CDX9GraphicsDevice* device,
                        hxgl::CShader* shader);

// The actor lists' strided and direct runs over the shader slot table's
// scene (nothing without one), pass 0 opaque and 1 translucent.
void RunActorPrims(const PrimDrawContext* context, const PrimSetEntry* entries, uint32_t count, uint32_t pass);
void RunActorPrimsDirect(const PrimDrawContext* context, const PrimSetEntry* entries, uint32_t count,
                         uint32_t pass);

// Puts both runs into a pass's draw context (ActorServices::actorDrawRuns).
void InstallActorDrawRuns(PrimDrawContext* context);
