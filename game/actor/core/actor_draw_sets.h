#pragma once
// CSceneCoordinatorCloth: the coordinator the actor display lists are
// built as (ActorDrawLists::lists). Collection and sort are the template's;
// what the actor lists add is how a sorted set is drawn: the opaque window
// with the list's own cull mode (clockwise, or none for the lists whose
// meshes are seen from both sides) and without touching the depth test,
// then the translucent window with alpha test and blending on and an alpha
// reference of 128 (or 0), clockwise culling unless the list keeps the
// cull mode the run started with. Both windows are drawn by the actor
// strided run (DrawActorPrimEntry per set).
//
// The coordinator itself belongs to the stepping thread, which refills it
// while the previous frame is drawn; the drawing thread therefore draws a
// render-queue block's copies of its windows (DrawActorDrawSetBlock) with
// the same states. DrawSets, the scene's form, draws the coordinator's own
// windows and is for a set that nothing refills while it is drawn.

#include <cstdint>

#include "engine/scene/scene.h"
#include "game/render/frame/display_list.h"

namespace hxgl {
class CDX9GraphicsDevice;
}

// Alpha function and references of the translucent window.
inline constexpr uint32_t kActorSetAlphaFunc = 4;  // greater
inline constexpr uint32_t kActorSetAlphaRefHigh = 128;
inline constexpr uint32_t kActorSetAlphaRefLow = 0;

class CSceneCoordinatorCloth final : public CSceneCoordinatorTemplate, public hxgl::ISceneCoordinator {
 public:
  // The actor sets cull their opaque sets unless their list says not.
  CSceneCoordinatorCloth() { cullOpaque = 1; }
  ~CSceneCoordinatorCloth() override = default;

  // The coordinator's sorted windows, drawn in `scene` (its shader rows)
  // on `device`. Nothing without entries; an empty window sets no state.
  void DrawSets(hxgl::CScene* scene, hxgl::CDX9GraphicsDevice* device) override;

  int32_t setId = -1;
  uint8_t alphaRef128 = 1;  // translucent reference 128, else 0
};

// The set's draw over block `block` of `list` (the copies the set was
// filled into) with the context's strided run; the states as DrawSets
// sets them. Nothing without a set or list; an empty window sets no state.
void DrawActorDrawSetBlock(const CSceneCoordinatorCloth* set, const SDisplayList* list, uint32_t block,
                           const PrimDrawContext& context);
