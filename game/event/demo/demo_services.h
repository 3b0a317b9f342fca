#pragma once
// DemoServices: what the demo layer asks of the layers above it and of the
// owners that are not built yet, in one set. No member has a product
// answer yet, so the shell does not install the set: each owner named by
// "awaits" fills its members in InstallGameServices once it exists, and
// until then the demo plays with the do-nothing answers (no effects, no
// music or voices, no actor links). Tests install fakes through
// ScopedServices (tests/support/scoped_services.h).
//
// Sections: the event scene, the realm cast, the actors, the stage and the
// views, effects, sound.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"

struct DemoActorHead;

struct DemoServices {
  // ---- the event scene (awaits the scene's state machine that steps the
  // entries; the frame that owns the scene installs these)
  // The skip question is open over the playing scene.
  bool (*skipQuestionOpen)() = [] { return false; };
  // The scene plays an entry (state 6).
  bool (*scenePlaying)() = [] { return false; };

  // ---- the realm cast (awaits game/realm, above this layer, where neither
  // operation is built)
  // RefreshArmyUnitsForEvent: the live army units refreshed for an event.
  void (*refreshArmyUnitsForEvent)() = [] {};
  // UpdateEventView: the actor of unit record `unit` (with its mount) put
  // at `position` facing `facing`.
  void (*updateEventView)(int32_t unit, const hxgl::S_VECTOR4& position, float facing) =
      [](int32_t, const hxgl::S_VECTOR4&, float) {};

  // ---- the actors (awaits actor core: the actor kind of a demo index and
  // the link operations are not built)
  // Spawns the actor of a registered demo actor index from the head.
  void (*spawnDemoActor)(int32_t index, const DemoActorHead& head) = [](int32_t, const DemoActorHead&) {};
  // Attaches `actor` to `target` (link operation 1 with the target index).
  void (*linkActor)(int32_t actor, int32_t target) = [](int32_t, int32_t) {};
  // Resets the actor's link state (0, 0, -1, -1).
  void (*resetActorLink)(int32_t actor) = [](int32_t) {};
  // Releases the actor's link (0, -1).
  void (*releaseActorLink)(int32_t actor) = [](int32_t) {};
  // Links two actors as a pair.
  void (*linkActorPair)(int32_t actor, int32_t partner) = [](int32_t, int32_t) {};
  // The scale the actor's model reports while its status holds flag bit
  // 0x1000000; false otherwise (and without an actor).
  bool (*actorModelScale)(int32_t actor, float* scale) = [](int32_t, float*) { return false; };

  // ---- the stage and the views (awaits the stage gimmicks' height
  // operation, the scene camera object and the post-effect settings
  // object of the render system)
  // For every kind-28 gimmick in state 4 keyed by `key`, the second
  // coordinate of its nodes becomes `value`.
  void (*setStageGimmickHeight)(int32_t key, float value) = [](int32_t, float) {};
  // The scene camera's scale word.
  void (*setSceneCameraScale)(float scale) = [](float) {};
  // The post-effect settings object: its forced byte, its mode word, and
  // its mode and quality words written.
  bool (*postEffectForced)() = [] { return false; };
  int32_t (*postEffectMode)() = [] { return 0; };
  void (*setPostEffectMode)(int32_t mode) = [](int32_t) {};
  void (*setPostEffectQuality)(int32_t quality) = [](int32_t) {};

  // ---- effects (awaits the game effect managers and their effect root;
  // id: the effect number; handle: 16-bit slot, 16-bit serial, -1 none)
  // The effect's resource is loaded (the effect manager's test).
  bool (*isEffectLoaded)(int32_t id) = [](int32_t) { return false; };
  // The effect root's own loaded test.
  bool (*rootHasEffectLoaded)(int32_t id) = [](int32_t) { return false; };
  // A ready effect object of the id started at `matrix`; its handle.
  int32_t (*startEffectObject)(int32_t id, const hxgl::S_MATRIX44& matrix) =
      [](int32_t, const hxgl::S_MATRIX44&) { return -1; };
  // A new effect object on the root, its flag bit 0 set, played at
  // `matrix` (scale 1, no attachment), or restarted in place (scale 1,
  // mode 2) when `matrix` is null; its handle.
  int32_t (*createRootEffect)(int32_t id, const hxgl::S_MATRIX44* matrix) =
      [](int32_t, const hxgl::S_MATRIX44*) { return -1; };
  bool (*effectExists)(int32_t handle) = [](int32_t) { return false; };
  void (*advanceEffect)(int32_t handle, float frames) = [](int32_t, float) {};
  // Ends (an effect on an actor or object) or stops (a placed or looping
  // one) the effect of a handle.
  void (*endEffect)(int32_t handle, bool immediate) = [](int32_t, bool) {};
  void (*stopEffect)(int32_t handle, bool immediate) = [](int32_t, bool) {};

  // ---- sound (awaits the demo's music helpers DemoPlayBgm and
  // DemoPlaySecondBgm with their volume move, and the voice manager's play
  // of a loaded voice bank)
  void (*playBgm)(bool loud, int32_t number, float fadeInMs, float fadeOutMs) = [](bool, int32_t, float, float) {};
  void (*playSecondBgm)(int32_t code, int32_t number, float fadeInMs, float fadeOutMs) =
      [](int32_t, int32_t, float, float) {};
  // Loaded voice `voice` on `channel`.
  void (*playVoice)(int32_t channel, int32_t voice, float parameter, float volume) =
      [](int32_t, int32_t, float, float) {};
};

const DemoServices& GetDemoServices();
// Null puts the defaults back.
void InstallDemoServices(const DemoServices* services);
