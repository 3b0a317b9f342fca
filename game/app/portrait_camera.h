#pragma once
// The portrait camera: a live head-and-shoulders picture of a character,
// which the realm's costume change list and the battle result screens show
// as a sprite. A screen makes the portrait target (CreatePortraitTargets)
// and names a person; the game step makes an actor of that person and aims
// the camera at its head; the portrait pass draws that actor alone into the
// target while a render-queue block is drawn; the step then deletes the
// actor again and marks the portrait shown.
//
// Threads: the step works on the block being written (W mod 3) on the
// thread that steps the screen; the pass works on the block being drawn
// (R mod 3) on the main thread under the render lock. The per-block state
// words are the hand-over: one side at a time writes a given block's word.

#include <cstdint>

#include "engine/scene/camera.h"

namespace hxgl {
class CDX9GraphicsDevice;
class CDX9TexContext;
class CDX9Texture;
}  // namespace hxgl

inline constexpr uint32_t kPortraitBuffers = 3;
inline constexpr uint32_t kPortraitWidth = 256;
inline constexpr uint32_t kPortraitHeight = 196;
inline constexpr int32_t kPortraitLastPerson = 2359;
inline constexpr int32_t kPortraitLastActor = 1802;
// Per-block states: idle, actor made, camera set (to be drawn), drawn.
inline constexpr int32_t kPortraitIdle = -1;
inline constexpr int32_t kPortraitActorMade = 0;
inline constexpr int32_t kPortraitCameraSet = 1;
inline constexpr int32_t kPortraitDrawn = 2;
// The stencil value the actor draw leaves on the actor's pixels.
inline constexpr uint32_t kPortraitActorStencil = 2;

struct PortraitCamera {
  hxgl::CDX9Texture* target = nullptr;  // 256 x 196, A8R8G8B8
  hxgl::CDX9Texture* depth = nullptr;   // 256 x 196, D24S8
  hxgl::CDX9TexContext* context = nullptr;  // one slot: the target
  hxgl::CCamera camera;
  int32_t person = -1;
  int32_t previousPerson = -1;
  int32_t actor = -1;
  int32_t state[kPortraitBuffers] = {kPortraitIdle, kPortraitIdle, kPortraitIdle};
  uint8_t shown = 0;
};

// One directional light of the portrait: direction angles in degrees and
// a colour.
struct PortraitLight {
  float yaw, pitch;
  float colour[3];
};
inline constexpr uint32_t kPortraitLights = 5;
inline constexpr PortraitLight kPortraitLightTable[kPortraitLights] = {
    {45.0f, -24.9f, {2.0f, 2.0f, 1.8f}},  {-43.1f, 18.0f, {2.0f, 2.0f, 2.0f}}, {-230.1f, 28.0f, {1.9f, 1.7f, 2.2f}},
    {0.0f, 0.0f, {0.0f, 0.0f, 0.0f}},     {0.0f, 0.0f, {0.0f, 0.0f, 0.0f}},
};

// Null before CreatePortraitCamera and after DestroyPortraitCamera.
PortraitCamera* GetPortraitCamera();
// Once: the object on the program heap. True when it exists afterwards.
bool CreatePortraitCamera();
// The portrait target released; the camera set up looking at (0, 150, 0)
// from (0, 150, 140), 16 degrees, near 20, far 1000, ratio 196 / 256.
void ResetPortraitCamera(PortraitCamera* object);
// The portrait target alone released (the program's shutdown).
void ReleasePortraitTarget(PortraitCamera* object);
// The texture context, the depth target and the portrait target dropped;
// the portrait actor deleted; person and previous person -1, every state
// idle, shown 0. The 3D scenes run it when they are left.
void ReleasePortraitCamera(PortraitCamera* object);
// Destroys the object and frees its block.
void DestroyPortraitCamera();

// The two targets and the one-slot context over the portrait target
// (released first when a screen made them before); every state idle,
// shown 0. False when the device cannot make them (nothing is kept).
bool CreatePortraitTargets(PortraitCamera* object);
// person := value, shown := 0.
void SetPortraitPerson(PortraitCamera* object, int32_t person);

// The game side's step for `block` (the block being written), on the
// thread that steps the screen. Idle with a person 0..2359: the actor kept
// from before, or a still actor of the person spawned at a free index
// (the person last released -1, shown 0), state 0; with no index free, or
// a refused spawn, it stays idle and tries again next step. State 0: the
// camera aimed at the actor from (-20, -30, 140) away, at the point 30
// below its position, 16 degrees, no roll, its matrices rebuilt; state 1.
// State 1 waits for the pass. State 2: the actor deleted, idle, the
// person remembered as the last released and cleared, shown 1. States
// 0..2 without an actor index go back to idle.
void StepCloseUpModel(PortraitCamera* object, uint32_t block);

// The portrait pass for `block` (the read block), on the main thread
// under the render lock: at state 1 the five lights go into the block's
// first light group; with a portrait target, the scene's shared depth
// surfaces (the shadow targets' depth-stencil surfaces) are cleared, the
// portrait target and depth are set and cleared, the portrait actor is
// drawn through the portrait camera (DrawPortraitActors), and the alpha
// becomes 255 only where its draw left stencil value 2; the state becomes
// 2 also when nothing could be drawn. The device's states come back.
void RenderPortrait(PortraitCamera* object, uint32_t block);
// The pass's last step on the pushed targets: alpha 255 where the stencil
// (read mask 3) is 2, the rest and every colour left as they are; the
// caller's render states stay changed. False outside a scene.
bool MarkPortraitActorAlpha(hxgl::CDX9GraphicsDevice* device, uint32_t width, uint32_t height);
