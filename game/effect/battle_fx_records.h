#pragma once
// The records the battle presentation director shares with the actors that
// post its requests and with the services that answer for actors, views,
// lights and sounds: the motion events a request points at, what the
// director reads of an actor, and the lights of a view as it blends them.

#include <cstdint>

#include "engine/core/math/vector4.h"

// ------------------------------------------------------------- motion events

// Kind 0: one camera motion of the common list, by motion number 0..7.
struct BattleFxCameraEvent {
  uint8_t motion;
  uint8_t startTime;  // motion frames
};

// Kind 1: camera motions of the side's pack (motion id -1 = none).
struct BattleFxCameraEventEntry {
  int16_t motionId;
  int16_t time;
};

// A cut-in's spot light: rotation quaternion (each / 10000), position
// offset, the curve rows of its cone, range and falloff, and the model
// node it follows (below 1: the character's position).
struct BattleFxSpotRecord {
  int16_t rotation[4];
  int16_t offset[3];
  int16_t innerRow;
  int16_t outerRow;
  int16_t rangeFactorRow;
  int16_t falloffRow;
  int16_t rangeRow;
  int8_t node;
};

// Kind 2: the cut-in's light directions as pairs of curve rows (the two
// angles), at a motion time, with an optional spot light.
struct BattleFxLightEvent {
  int16_t keyRows[2];
  int16_t fillRows[2];
  int16_t time;
  const BattleFxSpotRecord* spot;
};

// Kind 5: a sound of a motion between two motion times.
struct BattleFxSoundEvent {
  int16_t sound;
  int16_t volume10;  // volume x 10
  uint8_t playStyle;
};
struct BattleFxSoundEventEntry {
  uint16_t startTime;
  uint16_t endTime;
  const BattleFxSoundEvent* event;
  uint32_t handle;  // of the sound played, written by the director
};

// A list of events: `count` entries from `first`.
template <typename Entry>
struct BattleFxEventList {
  Entry* entries;
  uint16_t first;
  uint16_t count;
};
using BattleFxCameraEventList = BattleFxEventList<const BattleFxCameraEventEntry>;
using BattleFxLightEventList = BattleFxEventList<const BattleFxLightEvent>;
using BattleFxSoundEventList = BattleFxEventList<BattleFxSoundEventEntry>;

// ------------------------------------------------------------------ an actor

// Actor flag bits the director tests.
inline constexpr uint32_t kBattleFxActorPlayer0 = 0x1;
inline constexpr uint32_t kBattleFxActorPlayer1 = 0x2;  // also: side 1
inline constexpr uint32_t kBattleFxActorBusy = 0x4;
inline constexpr uint32_t kBattleFxActorHiddenA = 0x10;
inline constexpr uint32_t kBattleFxActorHiddenB = 0x20;
inline constexpr uint32_t kBattleFxActorNotShown = 0x80;
inline constexpr uint32_t kBattleFxActorRemoved = 0x10000;

// What the director reads of an actor at the moment it asks.
struct BattleFxActorInfo {
  uint32_t flags = 0;
  float motionTime = -1.0f;  // current motion's time in frames; below 0: none
  float motionStep = 0.0f;   // its advance per frame
  int32_t motionType = 0;    // the character's motion type 1..4
  bool specialState = false;
  // The action slot check with argument 1: a camera motion then does not start.
  bool actionBusy = false;
  // The current motion answers its test 58: a voice event marks the actor.
  bool motionTest58 = false;
  int32_t gender = 0;  // the officer's gender value, 0 or 1
  hxgl::S_VECTOR4 position{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 rotation{0.0f, 0.0f, 0.0f, 0.0f};  // Euler angles; y the yaw
  // Sounds: the unit's kind and index, whether it stands above the ground
  // (material 8), whether its kind plays positional sounds, the status bit
  // that picks follow-up sounds by sound class, its class, the character's
  // model (ResolveDlcModelIndex) and its created officer (-1 none).
  int32_t unitKind = -1;
  int32_t unit = -1;
  bool aboveGround = false;
  bool positionalKind = false;
  bool soundsByClass = false;
  int32_t soundClass = -1;
  int32_t model = -1;
  int32_t createdOfficer = -1;
  int32_t lastVoice = -1;
};

// What the director writes back into an actor.
enum BATTLE_FX_ACTOR_NOTE_ID : int32_t {
  BATTLE_FX_NOTE_VOICE_BIT,      // value: the voice event, a bit of the actor's voice bits
  BATTLE_FX_NOTE_LAST_VOICE,     // value: the voice played
  BATTLE_FX_NOTE_LAST_SOUND,     // value: the sound played
  BATTLE_FX_NOTE_VOICE_MARK,     // bit 0x2000000 of the second flag word
};

// ------------------------------------------------------------- a view's lights

struct BattleFxLight {
  hxgl::S_VECTOR4 direction;
  hxgl::S_VECTOR4 colour;
};

// The light manager's ambient colour, key light and fill light of a view,
// with the view camera's two angles (radians) and the renderer's default
// colour scale, which the director reads but does not write.
struct BattleFxViewLights {
  hxgl::S_VECTOR4 ambient{0.0f, 0.0f, 0.0f, 1.0f};
  BattleFxLight key{};
  BattleFxLight fill{};
  float cameraAngles[2] = {};
  hxgl::S_VECTOR4 colourScale{1.0f, 1.0f, 1.0f, 1.0f};
};

// A spot light record as the light manager's pool keeps it: position,
// direction, colour, a fourth vector, the attenuation terms, the cone.
inline constexpr uint32_t kBattleFxSpotFloats = 24;
inline constexpr uint32_t kBattleFxSpotPoolNone = 128;
