#pragma once
// RenderMgr: what the engine needs to draw a 3D scene, in one process-wide
// object: the engine scene whose shader table the draw code fills, the
// scene context that carries the renderer's light record, a small arena
// for both, the two camera slots, two cameras for synchronous drawing and
// the split-view flag.
//
// The render system's set-up makes it (CreateRenderMgr, then
// CreatePassResources) and its release gives it back; every entry point
// tolerates a missing object. Set-up and release run on the main thread
// while nothing is drawn; the camera slots are written by the stepping
// thread and copied into the frame blocks for drawing.

#include <cstdint>

#include "engine/core/memory/memory_allocator.h"
#include "engine/scene/camera.h"
#include "game/render/view/camera_view.h"

#include "engine/gfx/scene_shadow_object.h"

namespace hxgl {
class CDX9Texture;
class CScene;
class CSceneContext;
}  // namespace hxgl
class RenderQueue;

inline constexpr int32_t kCameraSlotCount = 2;
// The pass arena: 16 KiB for the allocator plus room for its alignment.
inline constexpr uint32_t kPassArenaBytes = 16416;
inline constexpr uint32_t kPassAllocatorBytes = 16 * 1024;
// The capacity word of the renderer's light record: five directional,
// one point and one spot light, an ambient colour.
inline constexpr uint32_t kRenderSceneContextFlags = 0x8115;

// The render context's shadow slot: the shadow map of the frame block
// being drawn, held by reference, which the receiving shaders sample while
// a draw hangs the slot into the attached scene (as its shadow object).
// Shadows fade over the shader state manager's cascade range.
class RenderShadowSlot final : public hxgl::ISceneShadowObject {
 public:
  RenderShadowSlot() = default;
  ~RenderShadowSlot() { Bind(nullptr); }
  RenderShadowSlot(const RenderShadowSlot&) = delete;
  RenderShadowSlot& operator=(const RenderShadowSlot&) = delete;

  // A reference on `texture`, the one held before dropped. Null empties it.
  void Bind(hxgl::CDX9Texture* texture);
  hxgl::CDX9Texture* Texture() const { return texture_; }

  // The light-pass shaders take no receiver parameters of their own.
  void ConfigureShader(hxgl::CShader*) override {}
  const hxgl::S_DX9_GD_TEX_SLOT* GetShadowTexture(uint32_t i) const override;
  const hxgl::S_DX9_GD_TEX_SLOT* GetJitterTexture() const override { return nullptr; }
  void GetFadeRange(float* nearDistance, float* farDistance) const override;

 private:
  hxgl::CDX9Texture* texture_ = nullptr;
};

struct RenderMgr {
  // No arena, no scene or context, both camera slots and render cameras
  // constructed, split view off.
  RenderMgr() = default;

  void* passArena = nullptr;
  hxgl::CMemoryAllocator passAllocator;
  hxgl::CScene* scene = nullptr;
  hxgl::CSceneContext* sceneContext = nullptr;
  CView cameraSlots[kCameraSlotCount];
  hxgl::CCamera renderCameras[kCameraSlotCount];
  uint8_t splitView = 0;
  RenderShadowSlot shadowSlot;
};

// The process-wide object, or null.
RenderMgr* GetRenderMgr();
// Makes the object on the program heap (16-aligned) unless one exists;
// null, with no object, when the heap has no room.
RenderMgr* CreateRenderMgr();
// ReleasePassResources (nothing when released already),
// ReleaseViewAttachments, the block back to the program heap, the pointer
// null. Nothing without an object.
void DestroyRenderMgr();

// ReleasePassResources first; the pass arena from the program heap and
// the allocator over it; the engine scene and the scene context over the
// allocator; then the camera slots' set-up with `splitView`
// (SetSplitView). A part that cannot be had stays null; the rest goes on.
void CreatePassResources(RenderMgr* manager, uint8_t splitView);
// Drops the scene context and the scene (each destroyed at count 0), takes
// the allocator off the arena and frees the arena. A shader slot table
// still on this scene is cleared first.
void ReleasePassResources(RenderMgr* manager);
// The object's end of life: the render cameras and camera slots end
// theirs; nothing is freed (the pass resources are released before).
void ReleaseViewAttachments(RenderMgr* manager);

// Stores the flag and resets both camera slots: on, slot 0 takes the
// upper half of the game picture and slot 1 the lower half; off, both the
// whole picture. Lenses of 40 degrees, near 64, far 80,000 x the
// resolution scale.
void SetSplitView(RenderMgr* manager, uint8_t on);

// The render cameras of a screen that draws synchronously: camera slot 0,
// and slot 1 while the second view is drawn (IsSplitViewActive), copied
// into the matching render camera with its matrices derived as a frame
// block's copy is (DeriveCapturedCamera). A hidden second view leaves its
// render camera as it was. Nothing without a manager.
void UpdateCameraViewMatrices(RenderMgr* manager);
// The render cameras of a view drawn from frame block `block`: each is the
// block's captured camera (its matrices already derived at the capture),
// never a live camera slot, so a scene stepped on another thread is drawn
// without reading what that thread writes. A view the block did not
// capture (a hidden second view) takes the block's older copy; it is not
// drawn. Nothing without a manager or a queue.
void UpdateCameraViewMatrices(RenderMgr* manager, const RenderQueue* queue, uint32_t block);

// The render context's shadow slot takes `texture` (a reference); null
// empties it. Nothing without a manager.
void BindRenderShadowTexture(hxgl::CDX9Texture* texture);

// View n (1: the second view) is drawn as a split screen: n is 1, the
// split view is on and slot 0 does not cover the whole render height.
bool IsSplitViewActive(int32_t n);
// Camera slot `slot`'s three clipping planes (a, b, c, d each, normals
// inward) into `planes`: its left and right sides through the eye by the
// horizontal field of view, then its near plane. A point p is in view when
// a p.x + b p.y + c p.z + d >= 0 for all three. False, with `planes`
// untouched, without a manager, for another slot, or for a camera without
// a direction.
bool CopyViewFrustum(int32_t slot, float planes[12]);
// --- the camera slots' frame (stepping thread)

// Each slot whose view module is active and whose record asks for a reset
// is reset with the record's stored lens.
void UpdateActiveCameras();
// Applies the view-module slots' pending requests now, building the
// requested modules over the camera slots.
void SetViewModule();
// The view modules' step of this frame over the camera slots, with the
// current ticks per frame as their frame step. Nothing without the slots
// object or the render manager.
void UpdateViewModulesFrame();
// The fly-through request over camera slot 0's current eye and target.
// Nothing without the slots object or the render manager.
void RequestFlyThrough(const hxgl::S_VECTOR4& eye, const hxgl::S_VECTOR4& target, uint16_t hold,
                       const hxgl::S_VECTOR4* via1, const hxgl::S_VECTOR4* via2);
// Camera slot `slot` 500 units behind `point` along (0, 0, 1) turned about
// the vertical axis by `angle`, looking at the point; finished by angles.
void PlaceCameraBehind(int32_t slot, const hxgl::S_VECTOR4& point, float angle);

// Either camera slot covers the whole render height.
bool IsAnyCameraFullHeight();
// The render manager's engine scene; null without a manager.
hxgl::CScene* RenderScene();
// The render scene lets go of the shadow mapper the shadow pass bound.
void DropRenderSceneShadowMapper();
