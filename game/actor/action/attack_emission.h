#pragma once
// Attack emission: how an actor, a stage gimmick or an event puts attacks
// into the world. Every attack is a request (a 160-byte object request of
// the actor manager's list of 100 a frame) naming a row of a shot table
// (its attack kind), a launch point and launch angles, the attacker and an
// attack object id taken from the manager's object pools; the manager
// spawns the object at the start of the next frame. Each request also
// posts a pair-creation request into the pair lane (hit list) of the
// attacker's or the target's pass bucket, so that the attack is tied to
// its actor.
//
// Sections: the attack row and its accessors, the launch angles, the
// object pools and the request, area targets and mark-holder shots, the
// emit operations.
//
// The emit operations run inside the parallel action pass: the object
// pools and the request list are taken under the manager's lock, and a
// pair-lane entry is reserved in one atomic step, so buckets can emit at
// the same time.

#include <cstdint>
#include <cstring>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"

class CActDataBase;
class CActModuleActionMotNode;
struct MotNodeRecord;
struct ActorManager;
struct ObjectSpawnRequest;

// ------------------------------------------------ the attack row (160 bytes)

inline constexpr uint32_t kAttackRowBytes = 160;
// Ids of the attack objects a request may carry.
inline constexpr int32_t kFirstAttackObjectId = 1252;
inline constexpr int32_t kLastAttackObjectId = 1701;
// The effect set of a request that names no actor's own.
inline constexpr int32_t kDefaultEffectSet = 4932;
// A request's lifetime when its row gives none.
inline constexpr int32_t kDefaultRequestLifetime = 60;

// Field reads of one row; the row is 160 little-endian bytes. The motion
// node event rows share the layout, and the shot action and the damage
// collisions read their shot's row through these too.
// The field of type T at byte `at` (a plain copy: the rows are unaligned).
template <typename T>
T ReadAttackRow(const uint8_t* row, uint32_t at) {
  T value;
  std::memcpy(&value, row + at, sizeof value);
  return value;
}
uint32_t AttackRowWord0(const uint8_t* row);
uint32_t AttackRowWord1(const uint8_t* row);
uint32_t AttackRowWord2(const uint8_t* row);  // byte 80
uint16_t AttackRowWord3(const uint8_t* row);  // byte 148
uint8_t AttackRowShotCount(const uint8_t* row);   // byte 50; 0 and 1 mean one
uint8_t AttackRowFanDegrees(const uint8_t* row);  // byte 51
int16_t AttackRowWeaponSlot(const uint8_t* row);  // byte 94
uint8_t AttackRowHitShapeKind(const uint8_t* row);  // byte 88
uint16_t AttackRowFlightFrames(const uint8_t* row);  // byte 14: the shot's lifetime
int8_t AttackRowHitLimit(const uint8_t* row);        // byte 27; negative: no limit
uint16_t AttackRowRange(const uint8_t* row);         // byte 36
// The launch offset (bytes 52, 54, 56) as a point with w 0.
hxgl::S_VECTOR4 AttackRowOffset(const uint8_t* row);

// Hit shape kind 0: the first size set; 1: the first two; 2: all three;
// 3: always; other kinds never.
bool HasHitShape(const uint8_t* row);
// Weapon slot 0..7.
bool IsWeaponBoundRow(const uint8_t* row);
// The row's lifetime byte, or 60 when it is 0. It travels in byte 0 of the
// request's last word, which the spawner hands the shot as its follow-up
// depth: the number of follow-up generations the shot may still release.
int32_t GetRequestLifetime(const uint8_t* row);
// Word 0 has either of 0x60000.
bool UsesAreaTargets(const uint8_t* row);
// Word 2 lacks 0x200 or has any of 0x81.
bool IsSpreadClass(const uint8_t* row);
// (word 0 & a) | (word 1 & b) is not 0.
bool TestFlagWords(const uint8_t* row, uint32_t a, uint32_t b);
// The object class 107..119 of the row's attack object.
int32_t GetAttackClass(const uint8_t* row);
// 4 (word 1 bit 0), 5 (word 0 0x8000000 with word 1 0x100000), 3 (class
// 119 or word 0 0x18000000), otherwise 5.
int32_t GetAttackMode(const uint8_t* row, int32_t attackClass);

// ------------------------------------------------------------ launch angles

// Launch angles are (pitch, yaw, roll, 0). The direction they name: (0, 0,
// 1, 0) turned about x by the pitch, then about y by the yaw, then about z
// by the roll.
hxgl::S_VECTOR4 InitRotationToward(const hxgl::S_VECTOR4& angles);
// The angles of a direction: zero for a zero vector, pitch -pi/2 for a
// vertical one (pointing up or down alike), else yaw atan2(x, z) and pitch
// -atan(y / the horizontal length).
hxgl::S_VECTOR4 DirectionToPitchYaw(const hxgl::S_VECTOR4& v);
// Two vectors whose cosine lies within 1 +- 1.1920929e-5; false when
// either is zero (length within 1.1920929e-5).
bool AreParallelUnitVectors(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b);
// Word 2 bit 0 lays a launch that does not point straight up onto the
// horizontal plane; other angles are answered unchanged.
hxgl::S_VECTOR4 FlattenLaunch(const uint8_t* row, const hxgl::S_VECTOR4& angles);
// Shot i of a fan of shotCount shots fanDegrees apart, centred on the
// launch direction, turned about the launch frame's up axis; a vertical
// launch turns about the horizontal axis the actor faces ((0, 0, 1) turned
// by its yaw; (0, 0, 1) without an actor). Fewer than two shots: unchanged.
hxgl::S_VECTOR4 FanShot(const hxgl::S_VECTOR4& angles, const uint8_t* row, int32_t i, CActDataBase* actor);
// The angles of from - to.
hxgl::S_VECTOR4 AimAtPoint(const hxgl::S_VECTOR4& from, const hxgl::S_VECTOR4& to);
// The row's turn yaw and turn pitch (degrees, bytes 60 and 58) applied to
// the launch direction: yaw about the vertical, then pitch about the
// launch frame's side axis. Both 0: unchanged.
hxgl::S_VECTOR4 TurnByRecord(const hxgl::S_VECTOR4& angles, const uint8_t* row);

// The launch transform of event `e` of a node `age` frames into the event,
// from the node's launch track: of the event's keys on `channel` (0..15),
// the two that bracket the age (key frame <= age < next key frame)
// interpolated component by component; before the first key the first
// transform, from the last key on the last. False, with the identity in
// *out, when the node has no track, the event lies outside it, its range
// leaves the key list or no key of the event is on the channel.
bool SampleLaunchTrack(int32_t e, const MotNodeRecord* node, hxgl::S_MATRIX44* out, float age, int32_t channel);

// ------------------------------------------------- object pools and request

// An attack object id of the class's pool (91..93, 94..106, 107..121,
// 122..126), taken under the manager's lock; -1 for any other class, an
// empty pool or no manager.
int32_t AllocAttackObject(ActorManager* manager, int32_t attackClass);
// The empty request for object `id` of the class: the launch point (0, 0,
// 0, 1), zero angles, ids -1, aim point (0, 0, 0, 1), effect row and set
// -1, angle 2 pi, lifetime 0; words 22 and 26 (node attributes and body)
// 0.
void InitAttackRequest(int32_t id, int32_t attackClass, ObjectSpawnRequest* out);

// The pair kinds of an attack's hit record: the bucket is the attacker's
// (4) or the target's (7).
inline constexpr int8_t kHitPairAttackerBucket = 4;
inline constexpr int8_t kHitPairTargetBucket = 7;

// What the shots of one emission share: the row and the table word it
// travels under, the launch, the actors, the request's values and the
// pass bucket whose pair lane takes the hit records.
struct AttackShotPlan {
  const uint8_t* row = nullptr;
  int32_t tableWord = 0;
  const uint8_t* const* table = nullptr;
  int32_t kind = 0;  // the row's index in the table
  hxgl::S_VECTOR4 angles{};
  hxgl::S_VECTOR4 point{};
  CActDataBase* attacker = nullptr;
  CActDataBase* target = nullptr;
  float value = 0.0f;
  int32_t extra = -1;
  int32_t mode = -1;  // word 25; -1 leaves it as the empty request has it
  float aimAngle = 6.2831855f;  // word 34; 2 pi: none
  int32_t lane = 0;
  int8_t pairKind = kHitPairTargetBucket;
};

// One shot of the plan launched at `angles`: an attack object of the row's
// class, its request queued and its hit record appended. The object's id;
// -1 when the pools give none, the id is no attack object's or the full
// list drops the request, which ends the emission.
int32_t IssueAttackShot(const AttackShotPlan& plan, const hxgl::S_VECTOR4& angles);

// --------------------------------------------- area and mark-holder targets

// Up to `capacity` (and the row's maxTargets) unit actors other than the
// actor, not defeated, hostile to it (the damage collisions' hostility
// test, through the actor services), whose horizontal distance u is
// above 0 and within minRange x 50 .. maxRange x 50 (both ends included)
// and whose direction lies within halfAngle x 15 degrees of the actor's
// facing; in the unit list's order. The count written.
int32_t CollectAreaTargets(ActorManager* manager, CActDataBase* actor, const uint8_t* row, CActDataBase** list,
                           int32_t capacity);
// The angles of one mark-holder shot of n (used flags: n bytes, zeroed
// once per emission): aimed straight at the holder (raised by 105) with
// word 2 0x1000000 or 0x4000000; with 0x2000000 the unused fan direction
// that points most nearly at it (the first on a tie), marked used, or the
// first fan direction when all are used; otherwise unchanged.
hxgl::S_VECTOR4 PlaceShotAtTarget(const hxgl::S_VECTOR4& angles, CActDataBase* holder,
                                  const hxgl::S_VECTOR4& launchPoint, const uint8_t* row, int32_t n,
                                  uint8_t* usedFlags);
// The surface class under a point: 3 one time in 20 (one draw of the
// shared generator: its value's low 16 bits mod 100 below 5); otherwise by
// the stage's surface type: 0, 4, 13, 14 -> 1; 1..3, 5..10 -> 0; 11, 12,
// 15 -> 2; none -> -1.
int32_t GetSurfaceClass(const hxgl::S_VECTOR4& position);
// The surface choice of an action's active added state of kind 14: its
// value + 4; -1 without one.
int32_t GetAddedState14Choice(CActModuleActionMotNode* action);

// --------------------------------------------------------- emit operations

// The attack parameter table: rows the motion resources read at start-up
// (through ActorServices::shotTable with kAttackTableWord). A kind outside
// it, or a missing row, emits nothing.
//
// Emission by an actor at an actor: the row's shots (at least one, fanned)
// from `point` along `direction`, each an object of the row's class with
// the node attributes, value and extra; the request carries the
// attacker's handle. Each request's pair entry goes into the target's pass
// bucket (the attacker's for mode-4 rows and kinds 29..59). The number of
// requests issued; the emission ends at the first object the pools cannot
// give or the first request the full list drops. The node attributes are
// not carried yet: request word 22 is a 32-bit word that names no
// attribute record, so it stays 0 whatever is passed.
int32_t EmitAttackDirected(const hxgl::S_VECTOR4* direction, CActDataBase* attacker, CActDataBase* target,
                           int32_t kind, const void* attributes, const hxgl::S_VECTOR4* point, float value,
                           int32_t extra);
// Emission at a world transform from the attack parameter table: launched
// at the translation plus the row's offset turned by the transform's
// rotation; no attacker, no target; mode 3 in the request.
int32_t EmitAttackAt(const hxgl::S_VECTOR4* direction, int32_t kind, const hxgl::S_MATRIX44* transform, float value,
                     int32_t extra);
// The same from a given table (an array of `rows` row pointers, named by
// `tableWord` in the requests).
int32_t EmitAttackFromTable(const hxgl::S_VECTOR4* direction, int32_t index, const uint8_t* const* table,
                            int32_t rows, int32_t tableWord, const hxgl::S_MATRIX44* transform, float value,
                            int32_t extra);
// At the actor's aim point: EmitAttackDirected with a zero direction, no
// attacker, the target, no node attributes, extra -1; EmitAttackAt with a
// zero direction, value 3 and extra `value`. Nothing for a null actor.
int32_t EmitAttackAtActor(CActDataBase* actor, CActDataBase* target, int32_t kind, float value);
int32_t EmitAttackAtActorPoint(CActDataBase* actor, int32_t kind, int32_t value);
