#pragma once
// DemoSystem: the per-frame entry of the demo system, acting on the global
// objects (gDemoEventScene, gDemoRequest, gDemoFade). With game-mode flag
// 0x800 or 0x200 it steps the event scene's state machine (DemoSceneState)
// and the event objects; otherwise, with flag 0x1000, the realm event
// player. Its late 2D step and the subtitle and message-window queries the
// scene frames and other layers ask sit beside it.
//
// Threads: the thread that steps the scene frame (the "FrameStepLoop"
// worker while a scene frame plays asynchronously, else the main thread).
// The entry resource job runs on background reader 0; the state machine
// only reads whether the reader still holds it.

#include <cstdint>

class IDemoEntryHost;
struct DemoEventScene;
struct DemoSceneEntry;
struct DemoServices;

namespace DemoSystem {

// Once a frame: the event scene (and its event objects) or the realm
// event player by the game-mode flags, then the demo fade by the frame's
// ticks (not when neither runs).
void Update();
// One step of the event scene's state machine; `host` is the world below
// the demo layer. Nothing for a null scene.
void UpdateEventScene(DemoEventScene* scene, IDemoEntryHost* host);
// Drives DemoResourcesRequested through the entry's preparation (1 the
// resources were requested, 2..4 preparing, 6 the resource job finished):
// true while the entry is still being prepared. At 3 the requested demo's
// effect set is loaded (DemoServices::loadEffectSet) on this, the
// stepping, thread before the resource job is asked for.
bool IsEntryPreparing(DemoSceneEntry* entry, IDemoEntryHost* host);
// The realm event player has let go of the scene (IsRealmDemoHandedOver on
// gDemoRequest; true without a player).
bool IsRealmDemoHandedOver();
// The demo a scene frame holds has finished: no event scene plays and the
// realm event player has let go of the scene.
bool Finish();
// The late 2D step after the 3D picture: the message window's late draw
// while the realm player talks or asks, the subtitle layer while the
// scene plays, the fade's layer while the fade exists.
void DrawLate2D();

// The playing entry's subtitle queued on 2D layer 6: only with a current
// entry, and in a gallery sequence only for demos 16 and 17.
void QueueDemoSubtitle();
// Flushes layer 6 under the same conditions while the subtitle option
// (game-state byte 196, a negative value counting as 0) is 0.
void FlushDemoSubtitleLayer();
// The fade's 2D layer (5) drawn while the fade exists.
void FlushDemoFadeLayer();
// Update, only while game-mode flag 0x80000 (a demo plays) holds: the
// step of the frames that hold their picture for the demo.
void UpdateDemoWhilePlaying();
// The frame's message owner is being kept: the scene prepares an entry
// (states 1, 2) with its keep-owner byte set; otherwise the realm player
// is starting (DemoRequestState 0, 1 or 4).
bool IsDemoType12ActiveOrKind014();
// With a scene set up and its keep-owner byte set: the scene prepares an
// entry (states 1, 2); otherwise DemoRequestState is 4, 12 or 13.
bool IsDemoType12ActiveOrKind41213();

// The idle updates counted in state 0 without a valid request.
int32_t IdleUpdates();

}  // namespace DemoSystem

// The members of the demo services that reach the running frame and the
// realm event player, filled into `services` for the installer.
void FillDemoSceneServices(DemoServices* services);
