#pragma once
// BattleSoundQueries: what the battle sound manager reads of the battle, the
// actors, the cameras, the stage and the event scenes. A member of the sound
// managers' services (SoundManagersServices::battle); every member starts
// as the answer of a battle without that part: no players, no units, no
// stage, no target, no demo.
//
// In the game the shell installs the game-mode state (stageNumber,
// modeFrameCounter, setModeFlagB), the battle flag (the current screen's
// 3D-scene flag), the camera slots and the kind-3 test, the actor queries,
// the edit officers' voice type and value and the stages' default music;
// the battle scene installs over them, while it runs, the players' units,
// their actors' positions and the unit voice information of the players'
// own units (their model rows) and of the units bound to group slots
// (their master rows). The players' units and actors are written by the
// unit binding when it spawns them at the battle's begin; a player without
// a group gets none, and then the listener is not placed and that player's
// voices and officer cues are refused.
// The battle scene also counts the units near each player (unitsNearPlayer,
// the units on the field by their actors), and the shell answers the
// stage's ground and feature sounds, sound points and sound lines from the
// active layout (a sound point's night swap waits for the stage's time
// controller).
// Still at their defaults, for want of their owners: characterVoiceCue (no
// table of the character data holds the voice cue rows), targetDistance
// (the battle data keeps no current target), stageModeValue (the stage
// settings keep no mode records), and demoActorCode and demoHoldsMusic (the
// event and demo scenes).

#include <cstdint>

#include "sound/hxsl/hxsl_3d_panner.h"

// A camera slot of the render manager: its two points and the active
// camera's angles (radians).
struct BattleCameraSlot {
  hxsl::Vec4 firstPoint{0.0f, 0.0f, 0.0f, 1.0f};
  hxsl::Vec4 secondPoint{0.0f, 0.0f, 0.0f, 1.0f};
  float yaw = 0.0f;
  float roll = 0.0f;
  float pitch = 0.0f;
};

// What the voice choice reads of a unit and its officer's master row.
struct BattleUnitVoiceInfo {
  int32_t actor = -1;         // the unit's actor index
  int32_t fourthWord = 0;     // the unit record's fourth word (bank variation)
  bool hasRow = false;        // the officer record names a master row
  int32_t characterId = -1;   // the row's character id
  int32_t modelIndex = -1;    // the row's model index (voice bank of non-edit officers)
  int32_t motionKey = -1;     // the 16-bit field after the model fields (15th word)
  int32_t bandKeys[4] = {-1, -1, -1, -1};  // the 9th..12th 16-bit words
};

struct BattleSoundQueries {
  // The main game object's battle flag.
  bool (*inBattle)() = [] { return false; };
  // Player i's (0, 1) unit index; -1 when none.
  int32_t (*playerUnit)(int32_t player) = [](int32_t) { return -1; };
  // The position of the actor bound to player i; false when none.
  bool (*playerPosition)(int32_t player, hxsl::Vec4* out) = [](int32_t, hxsl::Vec4*) { return false; };
  // Camera slot i (0, 1); false when there is none.
  bool (*cameraSlot)(int32_t slot, BattleCameraSlot* out) = [](int32_t, BattleCameraSlot*) { return false; };
  // The active camera view module is of kind 3 in mode 2.
  bool (*cameraKind3Mode2)() = [] { return false; };
  // Unit `unit` (0..149) and its officer's master row; false when none.
  bool (*unitVoiceInfo)(int32_t unit, BattleUnitVoiceInfo* out) = [](int32_t, BattleUnitVoiceInfo*) {
    return false;
  };
  // An edit officer's (0..1199) voice type; -1 when none.
  int32_t (*editOfficerVoiceType)(int32_t editIndex) = [](int32_t) { return -1; };
  // The voice value of an edit officer's lines (the pitch they are played with).
  float (*editOfficerVoiceValue)(int32_t editIndex) = [](int32_t) { return 0.0f; };
  // Entry 0..4 of model `model`'s voice row; -1 when none.
  int32_t (*characterVoiceCue)(int32_t model, int32_t entry) = [](int32_t, int32_t) { return -1; };
  // Actors: position (false for an empty slot), linked actor, motion, its
  // time, and the action module's answer to an event.
  bool (*actorPosition)(int32_t actor, hxsl::Vec4* out) = [](int32_t, hxsl::Vec4*) { return false; };
  int32_t (*actorLinkedIndex)(int32_t actor) = [](int32_t actor) { return actor; };
  int32_t (*actorMotion)(int32_t actor) = [](int32_t) { return -1; };
  float (*actorMotionTime)(int32_t actor) = [](int32_t) { return -1.0f; };
  bool (*actorActionEvent)(int32_t actor, int32_t code) = [](int32_t, int32_t) { return false; };
  // The running demo's leading actor code (300..449), else 0; whether a
  // demo of type 1 or 2 runs or a demo request of kind 0, 1 or 4 waits.
  int32_t (*demoActorCode)() = [] { return 0; };
  bool (*demoHoldsMusic)() = [] { return false; };
  // The game-mode state: stage number (-1 none), frame counter, and a flag
  // set in the second word of pair 0 (the current) or 1 (the second).
  int32_t (*stageNumber)() = [] { return -1; };
  uint32_t (*modeFrameCounter)() = [] { return 0u; };
  void (*setModeFlagB)(int32_t pair, uint32_t b) = [](int32_t, uint32_t) {};
  // The default music of stage information record n; -1 when none.
  int32_t (*stageDefaultMusic)(int32_t stage) = [](int32_t) { return -1; };
  // The smallest distance of the players to the battle's current target;
  // false when there is no target.
  bool (*targetDistance)(float* out) = [](float*) { return false; };
  // The active units of both sides within 10 cells of 250 around player
  // i's unit actor.
  int32_t (*unitsNearPlayer)(int32_t player) = [](int32_t) { return 0; };
  // The stage: its first and second mode values, the SE id of a ground
  // cell and of its n-th neighbouring feature, the nearest ground feature
  // of kind n (its id, distance and point), the sound points.
  int32_t (*stageModeValue)(int32_t which) = [](int32_t) { return 0; };
  int32_t (*stageSeForCell)(int32_t x, int32_t z) = [](int32_t, int32_t) { return -1; };
  int32_t (*neighbourFeatureSe)(int32_t x, int32_t z, int32_t n) = [](int32_t, int32_t, int32_t) { return -1; };
  int32_t (*nearestGroundFeature)(const hxsl::Vec4& position, int32_t n, float* distance, hxsl::Vec4* point) =
      [](const hxsl::Vec4&, int32_t, float*, hxsl::Vec4*) { return -1; };
  int32_t (*soundPointCount)() = [] { return 0; };
  int32_t (*soundPoint)(int32_t n, hxsl::Vec4* position) = [](int32_t, hxsl::Vec4*) { return -1; };
};
