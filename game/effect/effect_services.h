#pragma once
// Effect::EffectServices: what the game effect managers ask of the layers
// above them (the shell's current frame, the stage's view frusta, the
// application's busy state, the actors' time scale), in one set. The shell
// installs it at start-up (InstallGameServices) and removes it at shutdown;
// tests install fakes through ScopedServices (tests/support/
// scoped_services.h). Every member starts as the answer the effects meet
// while its owner does not exist.

#include <cstdint>
#include <limits>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"
#include "engine/scene/camera.h"
#include "game/effect/battle_fx_records.h"

namespace Effect {

struct EffectServices {
  // Whether the current frame exists and is a 3D scene frame (its flags
  // word has bit 1, set by CSceneMain::InitScene). Production: the shell's
  // current frame. Default: no frame.
  bool (*sceneFrameCurrent)() = [] { return false; };
  // The current frame's 64-bit step counter, read under the frame's lock;
  // false without a current frame. Production: the shell's current frame
  // (CFrame::GetPictureCount). Default: no frame.
  bool (*frameStepCounter)(uint64_t* out) = [](uint64_t*) { return false; };
  // Whether the application is busy (the system state word above 255 or
  // its low byte set, or the quit flag): a scene start then keeps the stage
  // effects asked for while loading. Production: the battle scene's busy
  // test (TestAppBusyState, installed by InstallBattleScene); the shell
  // keeps no system state word, so only the quit request makes it busy.
  // Default: not busy.
  bool (*applicationBusy)() = [] { return false; };
  // Whether the sphere lies at least partly inside view `view`'s frustum of
  // the current stage set (IsSphereInFrustum on the set's view frusta).
  // Production: the camera slots' frusta while the stage has an object
  // set. Default: inside (nothing is culled).
  bool (*sphereInView)(uint32_t view, const hxgl::S_VECTOR4& centre, float radius) =
      [](uint32_t, const hxgl::S_VECTOR4&, float) { return true; };
  // The game time scale by which actor time and the effect time step are
  // scaled. Awaits the actor core. Default: 1.0.
  float (*gameTimeScale)() = [] { return 1.0f; };
  // The current demo scene's event type; -1 without a demo scene (its
  // kind word 13 or -1). Types 6 and 7 let only the weather effects and
  // the event set play, 8..12 step only those and hide the event set.
  // Production: the event scenes. Default: no demo scene.
  int32_t (*demoEventType)() = [] { return -1; };
  // Whether the render manager's view `view` (0, 1) has its hide byte set.
  // Production: the shell's render manager, the camera slot's full-height
  // byte. Default: shown.
  bool (*viewHidden)(uint32_t view) = [](uint32_t) { return false; };
  // The camera block (the whole S_CAMERA) of the render manager's camera
  // slot `view`, which effects are stepped and drawn with; false without
  // one. Production: the shell's render manager. Default: none (the effect
  // system's camera is left as it is).
  bool (*viewCamera)(uint32_t view, hxgl::S_CAMERA* out) = [](uint32_t, hxgl::S_CAMERA*) { return false; };
  // The distance from `position` to the nearest active camera, which the
  // action effects' limited kinds must be near. Production: the shell's
  // camera slots (the second only in split view). Default: no camera, an
  // infinite distance (every limited request is refused).
  float (*nearestViewDistance)(const hxgl::S_VECTOR4& position) = [](const hxgl::S_VECTOR4&) {
    return std::numeric_limits<float>::infinity();
  };
  // The battle sound manager's action sound at a point and unit voice,
  // for an owner key. Awaits the battle sound manager's installer.
  // Default: silence.
  void (*playActionSe)(const hxgl::S_VECTOR4& position, int32_t sound, int32_t ownerKey, float volume) =
      [](const hxgl::S_VECTOR4&, int32_t, int32_t, float) {};
  void (*playUnitVoice)(int32_t sound, int32_t ownerKey, float volume) = [](int32_t, int32_t, float) {};
  // The position 0..15 of logical input `input` among the 16 bindings of
  // player `variant`'s pad, -1 without one. Awaits the shell's input maps.
  // Default: no binding (no button effects).
  int32_t (*padBindingPosition)(int32_t variant, int32_t input) = [](int32_t, int32_t) { return -1; };
  // The ground under a point, from which effects that stand on it take
  // their height. Production: the stage's height answers and the
  // collision step.
  // Whether the collision world is being updated (read under its lock):
  // there is no ground meanwhile. Default: not updating.
  bool (*collisionWorldUpdating)() = [] { return false; };
  // The current stage's terrain height (clamped to 0..30,000) and normal
  // at the point, height 0 and normal up outside the stage area; false
  // without a stage. Default: no stage.
  bool (*terrainGround)(const hxgl::S_VECTOR4& p, hxgl::S_VECTOR4* normal, float* height) =
      [](const hxgl::S_VECTOR4&, hxgl::S_VECTOR4*, float*) { return false; };
  // The collision height and normal at the point (GetCollisionHeightAt);
  // false without a hit. Default: none.
  bool (*collisionGround)(const hxgl::S_VECTOR4& p, hxgl::S_VECTOR4* normal, float* height) =
      [](const hxgl::S_VECTOR4&, hxgl::S_VECTOR4*, float*) { return false; };
  // The stage's height grid at the point (GetStageGridHeightAt); false
  // where it gives none. Default: none.
  bool (*stageGridHeight)(const hxgl::S_VECTOR4& p, float* height) = [](const hxgl::S_VECTOR4&, float*) {
    return false;
  };
  // --- the stage effects' objects, lights and sounds
  // The 64-byte world matrix of stage object n of the active stage object
  // set; false without it. Production: the stage's object set. Default:
  // no stage objects (entries on them stay where they were put).
  bool (*stageObjectMatrix)(int32_t n, hxgl::S_MATRIX44* out) = [](int32_t, hxgl::S_MATRIX44*) { return false; };
  // Whether the second view is on (the stage effects then test two view
  // frusta). Production: the render manager. Default: one view.
  bool (*splitViewActive)() = [] { return false; };
  // The light manager's dynamic light (attenuation preset, colour preset,
  // class) at the point: its index, 256 when none was added; its move and
  // its release (nothing for an index past 255 or a free light).
  // Production: the light manager. Default: no lights.
  uint32_t (*addDynamicLight)(uint32_t attenuation, uint32_t colour, int32_t lightClass,
                              const hxgl::S_VECTOR4& position) =
      [](uint32_t, uint32_t, int32_t, const hxgl::S_VECTOR4&) -> uint32_t { return 256; };
  void (*moveDynamicLight)(uint32_t index, const hxgl::S_VECTOR4& position) = [](uint32_t,
                                                                                  const hxgl::S_VECTOR4&) {};
  void (*releaseDynamicLight)(uint32_t index) = [](uint32_t) {};
  // The battle sound manager's positional sound effect: its handle (not 0)
  // in *handle; false without a battle sound manager or when it does not
  // play. Whether a sound effect still plays, and its stop and release.
  // Production: the sound managers. Default: silence.
  bool (*playPositionalSe)(int32_t sound, const hxgl::S_VECTOR4& position, uint32_t* handle) =
      [](int32_t, const hxgl::S_VECTOR4&, uint32_t*) { return false; };
  bool (*isSePlaying)(uint32_t handle) = [](uint32_t) { return false; };
  void (*stopSe)(uint32_t handle) = [](uint32_t) {};
  // --- the point the weather follows
  // The position of the player actor bound to player `player` (0, 1), the
  // camera slot's eye in camera mode; the origin without one. Production:
  // the actor core (GetBoundActorPosition). Default: the origin.
  hxgl::S_VECTOR4 (*boundActorPosition)(int32_t player) = [](int32_t) {
    return hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  };
  // The position of the actor of the demo scene's current entry (its
  // index below 1,803; the origin when that actor slot is empty); false
  // without a demo scene, a current entry or its actor. Production: the
  // event scenes. Default: no demo scene.
  bool (*demoFocusActorPosition)(hxgl::S_VECTOR4* out) = [](hxgl::S_VECTOR4*) { return false; };
  // --- the battle presentation director's actors, views, lights and sounds
  // What the director reads of an actor a request names; false when it
  // cannot be read (its request then does nothing). Awaits the actor core.
  // Default: no actors.
  bool (*battleFxActor)(const void* actor, BattleFxActorInfo* out) = [](const void*, BattleFxActorInfo*) {
    return false;
  };
  // The director's marks on an actor (voice bits, last voice and sound).
  // Awaits the actor core. Default: nothing kept.
  void (*noteBattleFxActor)(const void* actor, BATTLE_FX_ACTOR_NOTE_ID note, int32_t value) =
      [](const void*, BATTLE_FX_ACTOR_NOTE_ID, int32_t) {};
  // The world matrix of node `node` of the actor's model; false without.
  // Awaits the actor core. Default: none (the spot light keeps its place).
  bool (*battleFxActorNode)(const void* actor, int32_t node, hxgl::S_MATRIX44* out) =
      [](const void*, int32_t, hxgl::S_MATRIX44*) { return false; };
  // The anchor point of the side's unit actor when it answers its action
  // event 16; false otherwise (the bound character's position is used).
  // Awaits the actor core. Default: false.
  bool (*battleFxAnchorPoint)(int32_t side, hxgl::S_VECTOR4* out) = [](int32_t, hxgl::S_VECTOR4*) {
    return false;
  };
  // Action sound n through the unit kind's sound table. Awaits the actor
  // core. Default: n unchanged.
  int32_t (*unitKindSound)(int32_t unitKind, int32_t n) = [](int32_t, int32_t n) { return n; };
  // The ground material (1..15, 0 none) under a point. Awaits the stage.
  // Default: none.
  int32_t (*groundMaterialAt)(const hxgl::S_VECTOR4& p) = [](const hxgl::S_VECTOR4&) { return 0; };
  // Action sound n played by the battle sound manager: positional (the
  // sound of action sound n at the point, volume 1.0) or as the unit's
  // action sound at the volume; its handle, 0 when nothing plays. Default:
  // silence.
  uint32_t (*playBattleActionSe)(int32_t n, const hxgl::S_VECTOR4& position, int32_t unit, float volume,
                                 bool positional) = [](int32_t, const hxgl::S_VECTOR4&, int32_t, float, bool) {
    return 0u;
  };
  // The material class (0..4) of created officer `officer`'s body part in
  // slot 0..13, -1 without a part. Awaits the character designers' parts.
  // Default: no parts.
  int32_t (*createdOfficerPartClass)(int32_t officer, int32_t slot) = [](int32_t, int32_t) { return -1; };
  // The Motion camera of view `view`: asked for (request kind 1, pending),
  // and whether its slot runs it. Production: the camera view slots.
  // Default: no cameras.
  void (*requestMotionView)(int32_t view) = [](int32_t) {};
  bool (*motionViewActive)(int32_t view) = [](int32_t) { return false; };
  // View `view`'s Motion camera lets go of a director's motion it plays
  // and asks for the follow camera: the resources that own the motions are
  // about to be freed, and the cameras outlive them. Production: the camera
  // view slots. Default: no cameras.
  void (*dropMotionViewMotion)(int32_t view) = [](int32_t) {};
  // The light manager's lights of view `view`, read and written back (the
  // camera angles and colour scale are only read), and its three further
  // view light records' colours and intensities scaled (mode word 4).
  // Production: the light manager. Default: no lights.
  bool (*readBattleFxLights)(int32_t view, BattleFxViewLights* out) = [](int32_t, BattleFxViewLights*) {
    return false;
  };
  void (*writeBattleFxLights)(int32_t view, const BattleFxViewLights& lights) = [](int32_t,
                                                                                  const BattleFxViewLights&) {};
  void (*scaleViewLightRecords)(int32_t view, float factor) = [](int32_t, float) {};
  // The light manager's spot light pool: a record taken with the
  // description (kBattleFxSpotPoolNone when full), a record rewritten, a
  // record given back. Production: the light manager. Default: full.
  uint32_t (*takeSpotLight)(const float desc[kBattleFxSpotFloats]) = [](const float*) {
    return kBattleFxSpotPoolNone;
  };
  void (*setSpotLight)(uint32_t index, const float desc[kBattleFxSpotFloats]) = [](uint32_t, const float*) {};
  void (*freeSpotLight)(uint32_t index) = [](uint32_t) {};
  // View `view`'s post effects: the "fBlurWeight" parameter set (and
  // marked changed), and the quality selection set to the quality table's
  // value (level 0, `item`). Production: the post-effect manager.
  // Default: no post effects.
  void (*setViewBlurWeight)(int32_t view, float weight) = [](int32_t, float) {};
  void (*selectViewPostQuality)(int32_t view, int32_t item) = [](int32_t, int32_t) {};
};

// The set in place: the installed one, else the defaults.
const EffectServices& GetEffectServices();
// Null puts the defaults back. The set must outlive its installation.
void InstallEffectServices(const EffectServices* services);

}  // namespace Effect
