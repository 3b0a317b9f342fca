#pragma once
// GimmickServices: what the stage gimmicks ask of the world above them, in
// one set: the stage effect table, hit effects and sounds, the camera
// (shakes, positions, visibility bits, draw distances), the actor attack
// system (the attack behind a hit, attack actors) and the battle records
// (the player link). The parts' collision objects and physics bodies are
// below the stage and called directly (game/actor/collision/).
//
// The shell installs it at start-up with the other libraries' sets
// (InstallGameServices, game/app/game_services.cpp): the cameras, the
// view-module shake, the render queue's block, the stage's drawing
// distances, the battle's units (actors 0..149), the actors' positions,
// handles, removal and the players' ground objects, the game-mode flags,
// the sounds, the stage effect table, the one-shot effects, the ships'
// rocking angle, and from the stage set's gimmick parameter file the
// recorded paths and the water's high levels. The battle scene installs
// the player link and the item drop (InstallBattleScene,
// game/battle/scene/battle_scene_install.cpp). The members whose owners
// do not exist yet keep their defaults: the visibility bits, the attack
// behind a hit and the attack actors, the battle map's passages, the
// action events, the battle-object loss, the burnt models, the stage's
// ramp and gust tables, the carrying-ship ray, the banners and the water
// heights. Tests install fakes through ScopedServices
// (tests/support/scoped_services.h). Every member starts as the answer of
// a world without that owner: no effect starts, no camera sees anything,
// no hit can be read, no attack is created. "Installed by" names the owner
// that fills the member.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"

struct StageObjectEntry;
struct StageObjectGroup;

// The attack behind a hit, as the actor attack system reports it.
struct GimmickAttackFacts {
  hxgl::S_VECTOR4 direction{};  // 4 floats, not normalised
  hxgl::S_VECTOR4 position{};   // the hit position
  int32_t damage = 0;
  int32_t attackerSide = -1;
  uint8_t firstFlags = 0;   // the attack's first flag byte
  uint8_t secondFlags = 0;  // its second flag byte
  int32_t ownerValue = 0;   // the attack owner value (hit filter 5)
};

// The unit behind an actor, as the battle data reports it.
struct GimmickActorFacts {
  int32_t side = -1;       // the unit's side
  uint32_t unitFlags = 0;  // the unit record's flag word
};

// One sample of a gimmick's recorded path (`SampleGimmickPath`).
struct GimmickPathSample {
  hxgl::S_VECTOR4 position{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 angles{};  // radians, x y z
  bool attack = false;       // the key's attack flag
  bool ended = false;        // the time lies past the last key
};

struct GimmickServices {
  // --- the stage effect table and feedback (installed by the game effect
  // managers and the sound managers) ---

  // Starts the effect of a part's effect slot; position and angles (Euler,
  // radians), when given, replace the slot's placement; ownerId is the
  // part's object id (the effect rides on the part) or -1 (placed in the
  // world). The effect's handle in the stage effect table (0..254), or -1.
  int32_t (*startStageEffect)(const StageObjectEntry* part, int32_t slot, int32_t ownerId,
                              const hxgl::S_VECTOR4* position, const hxgl::S_VECTOR4* angles) =
      [](const StageObjectEntry*, int32_t, int32_t, const hxgl::S_VECTOR4*, const hxgl::S_VECTOR4*) { return -1; };
  void (*stopStageEffect)(int32_t handle) = [](int32_t) {};
  // `Effect::PlayEffectAt`: a one-shot effect at a matrix.
  void (*playEffectAt)(int32_t effectId, const hxgl::S_MATRIX44* matrix) = [](int32_t, const hxgl::S_MATRIX44*) {};
  // `PlaySeAt`: a sound effect at a world position.
  void (*playSeAt)(int32_t soundId, const hxgl::S_VECTOR4* position) = [](int32_t, const hxgl::S_VECTOR4*) {};

  // --- camera and renderer (installed by the render manager and the view
  // modules) ---

  // Camera c's (0 or 1) position; false when the camera does not exist.
  bool (*cameraPosition)(int32_t camera, hxgl::S_VECTOR4* out) = [](int32_t, hxgl::S_VECTOR4*) { return false; };
  // Split view is on and camera 0 is not set to full height: camera 1 sees
  // the stage too.
  bool (*secondCameraInUse)() = [] { return false; };
  // The renderer's visibility bit of the object index for camera c.
  bool (*objectVisible)(int32_t camera, int32_t objectIndex) = [](int32_t, int32_t) { return false; };
  // The stage's draw distance for a level-of-detail class 0..9.
  float (*drawDistance)(int32_t lodClass) = [](int32_t) { return 0.0f; };
  // A demo event of type 6 runs (`IsDemoEventType6`): the event scene plays
  // (IsDemoScenePlaying, installed by the demo layer).
  bool (*isDemoEventType6)() = [] { return false; };
  // Camera slot 0's active view module's shake (kind, frames, strength);
  // false when there is no module.
  bool (*shakeCamera)(int32_t kind, int32_t frames, float strength) = [](int32_t, int32_t, float) { return false; };

  // --- actors and battle (installed by the actor attack system and the
  // battle data) ---

  // The attack behind a hit id; false when there is none.
  bool (*readAttack)(int32_t hit, GimmickAttackFacts* out) = [](int32_t, GimmickAttackFacts*) { return false; };
  // `CreateGimmickAttackActor`: an attack actor of the attack id at the
  // matrix and position, owned by the stage's attack owner, for target
  // side 0..3; the new actor's handle through handleOut when given.
  bool (*createAttackActor)(int32_t attackId, const hxgl::S_MATRIX44* matrix, const hxgl::S_VECTOR4* position,
                            int32_t targetSide, int32_t* handleOut) =
      [](int32_t, const hxgl::S_MATRIX44*, const hxgl::S_VECTOR4*, int32_t, int32_t*) { return false; };
  // `SetPlayerLinkValue`: player p's next link = the object index, its
  // link unit = none.
  void (*setPlayerLinkValue)(int32_t player, int32_t objectIndex) = [](int32_t, int32_t) {};
  // `NotifyBattleMapPassage`: a passage near the point opened (or closed),
  // so the battle map's routes may change (installed by the battle map).
  void (*notifyPassageChange)(bool opened, const hxgl::S_VECTOR4* point) = [](bool, const hxgl::S_VECTOR4*) {};

  // --- actors and players (installed by the battle data, the actor core,
  // the actor action modules and the game-mode state) ---

  // The unit behind an actor (0..149 units, 150..299 mapped to their unit
  // first): its side and flag word; false when there is none.
  // `IsGimmickTargetActor` judges targets from it.
  bool (*actorUnit)(int32_t actor, GimmickActorFacts* out) = [](int32_t, GimmickActorFacts*) { return false; };
  // `GetStageActorPosition`: false when there is no such actor.
  bool (*actorPosition)(int32_t actor, hxgl::S_VECTOR4* out) = [](int32_t, hxgl::S_VECTOR4*) { return false; };
  // `PostActorActionEvent`: the actor's answer to an action event (a spike
  // trap fires when it answers false); false when there is no such actor.
  bool (*postActorActionEvent)(int32_t actor, int32_t event) = [](int32_t, int32_t) { return false; };
  // `GetBoundActorPosition`: the position of the actor bound to player p;
  // false when none.
  bool (*boundActorPosition)(int32_t player, hxgl::S_VECTOR4* out) = [](int32_t, hxgl::S_VECTOR4*) { return false; };
  // `GetPlayerGroundObjectId`: the object id of the ground player p's
  // actor stands on; -1 none.
  int32_t (*playerGroundObjectId)(int32_t player) = [](int32_t) { return -1; };
  // Game-mode flag word A has any bit of a, or word B any bit of b.
  bool (*gameModeFlags)(uint32_t a, uint32_t b) = [](uint32_t, uint32_t) { return false; };

  // --- sounds (installed by the sound managers) ---

  // `PlaySe` (a plain sound), `CSEManager::Play` (volume, factor,
  // priority) and `CBattleSoundManager::PlayPositionalSe` (position,
  // volume, flags): the sound's handle, 0 when none started. A caller that
  // keeps no handle (`PlayBattleSeAt`) leaves the sound to end by itself.
  int32_t (*playSe)(int32_t soundId) = [](int32_t) { return 0; };
  int32_t (*playManagedSe)(int32_t soundId, float volume, float factor, int32_t priority) =
      [](int32_t, float, float, int32_t) { return 0; };
  int32_t (*playPositionalSe)(int32_t soundId, const hxgl::S_VECTOR4* position, float volume, int32_t flags) =
      [](int32_t, const hxgl::S_VECTOR4*, float, int32_t) { return 0; };
  bool (*isSoundPlaying)(int32_t handle) = [](int32_t) { return false; };
  // `CSEManager::SetPosition`: a playing sound follows its source.
  void (*setSoundPosition)(int32_t handle, const hxgl::S_VECTOR4* position) = [](int32_t, const hxgl::S_VECTOR4*) {};
  // Ends a handle's sound and gives the handle back.
  void (*stopSound)(int32_t handle) = [](int32_t) {};

  // --- the stage's tables (installed by the stage settings and the stage
  // set) ---

  // The ramp table entry of a ship number: eight numbers, partner position
  // k then partner ramp k (k = 0..3, -1 none); false when the stage has
  // none for it.
  bool (*shipRampEntry)(int32_t number, int16_t out[8]) = [](int32_t, int16_t*) { return false; };
  // The stage's rocking angle in degrees.
  float (*shipRockingAngle)() = [] { return 0.0f; };
  // `SampleGimmickPath`: the recorded path of a key at a time in seconds
  // (keys at 60 frames a second, interpolated); false when the stage has
  // no such path.
  bool (*sampleGimmickPath)(int32_t key, float time, GimmickPathSample* out) =
      [](int32_t, float, GimmickPathSample*) { return false; };
  // The stage's gust table row of a parameter number: the gust's width and
  // length; false when the row is missing.
  bool (*gustParameters)(int32_t parameterNumber, float* width, float* length) =
      [](int32_t, float*, float*) { return false; };
  // The high level of the water gimmicks of a link id (the stage set's
  // parameter file); false when it has none.
  bool (*waterHighLevel)(int32_t linkId, float* out) = [](int32_t, float*) { return false; };

  // --- breakables, attack points, fires and dynamic objects (installed by
  // the battle data, the actor manager, the stage objects and the render
  // queue) ---

  // `DropBattleItem`: the item (0..82) dropped at the position.
  void (*dropBattleItem)(int32_t item, const hxgl::S_VECTOR4* position) = [](int32_t, const hxgl::S_VECTOR4*) {};
  // `OnBattleObjectDestroyed`: the battle object of the number was
  // destroyed.
  void (*battleObjectDestroyed)(int32_t number) = [](int32_t) {};
  // `IsActorHandleAlive`: the actor of the handle still exists.
  bool (*isActorHandleAlive)(int32_t handle) = [](int32_t) { return false; };
  // `RemoveActor`: removes the actor of the handle.
  void (*removeActor)(int32_t handle) = [](int32_t) {};
  // `SwapBurntDefinition`: the owner's model becomes its burnt definition
  // (burnt) or its own again.
  void (*swapBurntDefinition)(StageObjectGroup* owner, bool burnt) = [](StageObjectGroup*, bool) {};
  // The render queue's write index W (0..2); -1 without a queue.
  int32_t (*renderWriteIndex)() = [] { return -1; };
  // `FindCarryingShip`: the stage object of the ship under a downward ray
  // from the point; null when none.
  StageObjectGroup* (*findCarryingShip)(const hxgl::S_VECTOR4* from) = [](const hxgl::S_VECTOR4*) {
    return static_cast<StageObjectGroup*>(nullptr);
  };

  // --- the banners (stage_flags.h)
  // The banner design of side 0 or 1 (the side record's signed 16-bit
  // design); negative: none. Installed by the battle data. Default: none.
  int32_t (*sideBannerDesign)(int32_t side) = [](int32_t) { return -1; };
  // An officer's banner design byte (officer 0..2102); negative: none.
  // Installed by the shell from the officer records (byte 106 of the
  // record). Default: none.
  int32_t (*officerBannerDesign)(int32_t officer) = [](int32_t) { return -1; };
  // `GetCharaPartColor` for part kind 3: true when the character-part check
  // accepts the design, with its colour. Installed by the edit-mode shell.
  // Default: no design is usable.
  bool (*bannerDesignColour)(int32_t design, float out[4]) = [](int32_t, float*) { return false; };
  // The screen shows menu models without a stage (the current screen's
  // preview flag 0x40). Installed by the shell (IsStagePreviewScreen).
  // Default: off.
  bool (*previewMode)() = [] { return false; };
  // Where the model display stands its banner, in world coordinates: its
  // point (0, -60, 0), or its anchor for display kind 4. False without a
  // model display. Awaits the model display screen. Default: none.
  bool (*modelDisplayBannerPoint)(hxgl::S_VECTOR4* out) = [](hxgl::S_VECTOR4*) { return false; };

  // --- the water (installed by the stage environment) ---
  // `GetWaterHeightAt` and `GetWaterBaseHeight`: the water's height at the
  // point and its base height; false when the stage has no water or its
  // surface cannot be sampled. Awaits a water surface that answers heights.
  // Default: no water (the ships keep their base height).
  bool (*waterHeightAt)(const hxgl::S_VECTOR4* point, float* height, float* baseHeight) =
      [](const hxgl::S_VECTOR4*, float*, float*) { return false; };
};

const GimmickServices& GetGimmickServices();
// Null puts the defaults back.
void InstallGimmickServices(const GimmickServices* services);
