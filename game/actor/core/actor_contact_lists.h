#pragma once
// ActorContactLists: the actor pairs whose bodies touched this frame, the
// frame's damage record, and the filters that the collision world's pair
// callbacks ask before any response (object ignore rows, actor marks,
// object groups). The filters apply to one frame: they are reset after the
// post-collision step.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/actor/core/actor_damage_tables.h"

inline constexpr int32_t kContactCapacity = 200;
inline constexpr int32_t kDamagePairCapacity = 600;
inline constexpr int32_t kDamageVictimCount = 150;
inline constexpr int32_t kFilteredActorCount = 160;  // actor indices 0..159
inline constexpr int32_t kObjectFirstIndex = 1252;
inline constexpr int32_t kObjectCount = 450;        // object actor indices 1,252..1,701

// The damage pairs of the frame: objects (the attackers) against actors
// 0..159, each pair offered once a frame through the hit matrix.
struct DamageRecord {
  int16_t pairs[kDamagePairCapacity][2];  // {attacker, victim}; -1 empty
  int32_t pairWords[kDamagePairCapacity];
  // Per victim 0..149: reaction parameter A, B, angle and scale.
  hxgl::S_VECTOR4 reactions[kDamageVictimCount];
  uint8_t hitMatrix[kObjectCount][kFilteredActorCount / 8];
  int32_t pairCount;
};
static_assert(sizeof(DamageRecord::hitMatrix) == 9000);

struct ActorContactLists {
  uint16_t contacts[kContactCapacity][2];  // {first, second}; {0xFFFF, 0xFFFF} empty
  int32_t count;
  DamageRecord damage;
  uint32_t ignoreRows[kObjectCount][kFilteredActorCount / 32];
  uint32_t actorMarks[kFilteredActorCount / 32];
  uint64_t objectGroupSet[8];
  int16_t objectGroupIds[kObjectCount];  // -1: no group
  // The hit markers and clash logs the damage resolution writes; they
  // outlive the frame and are emptied with the rest at a manager reset.
  ActorDamageTables damageTables;
};

// The manager reset: contacts emptied, the damage record emptied, filters
// reset.
void ResetActorContactLists(ActorContactLists* lists);
void ResetDamageRecord(DamageRecord* record);
// Zeroes the ignore rows, marks and group set; every group id -1.
void ResetContactFilters(ActorContactLists* lists);

// True when the collision world must ignore the pair of actor indices.
bool IsContactPairIgnored(const ActorContactLists* lists, int32_t a, int32_t b);
// Indices 525..554 and any outside 0..159 answer false.
bool TestActorMark(const ActorContactLists* lists, int32_t index);
void SetActorMark(ActorContactLists* lists, int32_t index);
void SetObjectIgnoreBit(ActorContactLists* lists, int32_t object, int32_t index);
// ORs a 160-bit mask (five words) into an object's row.
void OrObjectIgnoreRow(ActorContactLists* lists, int32_t object, const uint32_t* mask);

// Queues a damage pair; one of x, y is an object (1,252..1,701), the
// attacker. Each pair once a frame; the bit stays set when the list is full.
void AddDamagePair(DamageRecord* record, int32_t x, int32_t y);
void QueueDamagePair(DamageRecord* record, int32_t attacker, int32_t victim);
// Copies victim 0..149's reaction entry (parameter A, parameter B, angle,
// scale); false, with nothing written, for another victim.
bool GetReactionEntry(const DamageRecord* record, int32_t victim, float* parameterA, float* parameterB,
                      float* angle, float* scale);
