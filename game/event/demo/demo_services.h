#pragma once
// DemoServices: what the demo layer asks of the layers above it and of the
// owners that are not built yet, in one set. The scene-state and music
// members default to the demo layer's own answers; the running frame's and
// the realm player's come from the event scene's library
// (FillDemoSceneServices, installed by InstallDemoSystem); the others wait
// for their owners (named by "awaits"); until then the demo plays with the
// do-nothing answers (no effects, no voices, no actor links). Tests install fakes
// through ScopedServices (tests/support/scoped_services.h).
//
// Sections: the event scene, the running frame and the realm player, the
// realm cast, the actors, the stage and the views, effects, sound.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"
// The product answers of the members that the demo layer gives itself.
#include "game/event/demo/demo_step_helpers.h"

class CActModelObjectBase;
struct DemoActorHead;

struct DemoServices {
  // ---- the event scene (the demo layer's own answers; tests replace them)
  // The skip question is open over the playing scene.
  bool (*skipQuestionOpen)() = IsDemoSkipQuestionOpen;
  // The scene plays an entry (state 6).
  bool (*scenePlaying)() = IsDemoScenePlaying;

  // ---- the running frame and the realm player (above this layer; the
  // event scene's library gives the product members, FillDemoSceneServices)
  // Opens the skip question in the current frame's message window.
  void (*openSkipQuestion)() = [] {};
  // The answer word of the current frame's message window (2 skip, 3
  // continue, anything else none yet); -1 once the window is closed (and
  // without a frame).
  int32_t (*skipQuestionAnswer)() = [] { return -1; };
  // The message window's open word cleared: the answer is taken.
  void (*closeSkipQuestion)() = [] {};
  // DemoRequestState of the realm player; -1 without one.
  int32_t (*realmRequestState)() = [] { return -1; };
  // RestorePlayerView without a saved position.
  void (*restorePlayerView)() = [] {};
  // The value band of the officer of the realm's current event record (the
  // cut of demo 15 for a band below 3); 3 without a realm. Awaits the realm
  // data's band rule.
  int32_t (*eventOfficerBand)() = [] { return 3; };
  // The sound-effect manager paused or resumed around the skip question
  // (awaits the manager's pause, which it does not have yet).
  void (*pauseSe)(bool pause) = [](bool) {};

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

  // ---- the stage and the views (the scene camera's scale awaits the scene
  // camera object of the render system)
  // For every kind-28 gimmick in state 4 keyed by `key`, the second
  // coordinate of its nodes becomes `value`. Production: the active stage
  // set's free water surfaces of link `key` (SetActiveWaterLevel,
  // InstallDemoSystem).
  void (*setStageGimmickHeight)(int32_t key, float value) = [](int32_t, float) {};
  // The scene camera's scale word.
  void (*setSceneCameraScale)(float scale) = [](float) {};
  // The post-effect settings object: its forced byte, its mode word, and
  // its mode and quality words written. Production: GetPostEffectSettings
  // (InstallDemoSystem).
  bool (*postEffectForced)() = [] { return false; };
  int32_t (*postEffectMode)() = [] { return 0; };
  void (*setPostEffectMode)(int32_t mode) = [](int32_t) {};
  void (*setPostEffectQuality)(int32_t quality) = [](int32_t) {};
  // The quality level 0 applied again with the settings' saved value (the
  // entry stopped while the mode word was 1).
  void (*restorePostEffectQuality)() = [] {};
  // The battle data's gimmick record `index` (0..63) refreshed when it is
  // in use (awaits the battle data's gimmick records).
  void (*refreshBattleGimmick)(int32_t index) = [](int32_t) {};

  // ---- effects (id: the effect number; handle: 16-bit slot, 16-bit
  // serial, -1 none). effectExists, endEffect and stopEffect: the effect
  // root's handle operations (InstallDemoSystem); the others await the game
  // effect managers' resources and object acquisition.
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
  // A new effect of the id hung on node `node` of an actor's draw object at
  // a placement local to that node, with a scale (the effect root's
  // attached effect, InstallDemoSystem); its handle, -1 when none was made.
  int32_t (*playEffectOnModel)(CActModelObjectBase* drawObject, int32_t id, int32_t node,
                               const hxgl::S_MATRIX44& placement, float scale) =
      [](CActModelObjectBase*, int32_t, int32_t, const hxgl::S_MATRIX44&, float) { return -1; };
  // Ends (an effect on an actor or object) or stops (a placed or looping
  // one) the effect of a handle.
  void (*endEffect)(int32_t handle, bool immediate) = [](int32_t, bool) {};
  void (*stopEffect)(int32_t handle, bool immediate) = [](int32_t, bool) {};

  // ---- sound (the demo's music helpers; the voice play awaits the voice
  // manager's play of a loaded voice bank)
  void (*playBgm)(bool loud, int32_t number, float fadeInMs, float fadeOutMs) = DemoPlayBgm;
  void (*playSecondBgm)(int32_t code, int32_t number, float fadeInMs, float fadeOutMs) = DemoPlaySecondBgm;
  // Loaded voice `voice` on `channel`.
  void (*playVoice)(int32_t channel, int32_t voice, float parameter, float volume) =
      [](int32_t, int32_t, float, float) {};

  // ---- the demo effect set (the effects 1964..2003 with the textures and
  // mesh loaded with them): loaded for the requested demo by the entry's
  // preparation on the stepping thread (DemoSystem::IsEntryPreparing, as
  // it asks for the resource job), released with the entry's resources (the
  // running objects of those ids go with it). Production: the effect root
  // (InstallDemoSystem).
  bool (*loadEffectSet)(int32_t demoId) = [](int32_t) { return false; };
  void (*releaseEffectSet)() = [] {};

  // ---- the battle's event switches (above this layer). Entry `entry` of
  // group `table` of the battle's switch table switched; false when it was
  // not taken. Production: ApplyEventSwitch on the battle's switch table
  // (InstallDemoSystem). Default: none taken.
  bool (*applyEventSwitch)(int32_t table, int32_t entry) = [](int32_t, int32_t) { return false; };
};

const DemoServices& GetDemoServices();
// Null puts the defaults back.
void InstallDemoServices(const DemoServices* services);
