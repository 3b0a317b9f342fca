/*
 * Keeps the frame's contact filters as bit sets, answers from them whether a pair of actor indices
 * is to be ignored, and records damage pairs without repeats. Object indices are shifted by
 * kObjectFirstIndex to pick a row, and actors 0..159 are the bits inside it. The setters drop
 * indices out of range without a report. ResetContactFilters can run alone and leaves the contacts
 * and the damage record as they are.
 */
#include "game/actor/core/actor_contact_lists.h"

#include <cstring>

namespace {

bool IsObjectIndex(int32_t index) { return index >= kObjectFirstIndex && index < kObjectFirstIndex + kObjectCount; }
bool IsFilteredIndex(int32_t index) { return index >= 0 && index < kFilteredActorCount; }

bool TestRowBit(const uint32_t* row, int32_t bit) {
  return IsFilteredIndex(bit) && (row[bit / 32] & (1u << (bit % 32))) != 0;
}

// There is no range check here: the caller must have passed `object` through IsObjectIndex.
// Offsets 0..449 fall in words 0..7.
bool InGroupSet(const ActorContactLists* lists, int32_t object) {
  const int32_t bit = object - kObjectFirstIndex;
  return (lists->objectGroupSet[bit / 64] & (uint64_t{1} << (bit % 64))) != 0;
}

}  // namespace

void ResetDamageRecord(DamageRecord* record) {
  memset(record->pairs, 0xFF, sizeof record->pairs);
  memset(record->pairWords, 0, sizeof record->pairWords);
  // The scale starts at 1, so a victim with no reaction written reads 1 and not 0.
  for (hxgl::S_VECTOR4& reaction : record->reactions) reaction = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  memset(record->hitMatrix, 0, sizeof record->hitMatrix);
  record->pairCount = 0;
}

void ResetContactFilters(ActorContactLists* lists) {
  memset(lists->ignoreRows, 0, sizeof lists->ignoreRows);
  memset(lists->actorMarks, 0, sizeof lists->actorMarks);
  memset(lists->objectGroupSet, 0, sizeof lists->objectGroupSet);
  for (int16_t& id : lists->objectGroupIds) id = -1;
}

void ResetActorContactLists(ActorContactLists* lists) {
  ResetDamageRecord(&lists->damage);
  ResetActorDamageTables(&lists->damageTables);
  lists->count = 0;
  memset(lists->contacts, 0xFF, sizeof lists->contacts);
  ResetContactFilters(lists);
}

bool IsContactPairIgnored(const ActorContactLists* lists, int32_t a, int32_t b) {
  if (a == b) return true;
  const auto isSummon = [](int32_t i) { return i >= 525 && i <= 576; };
  if (isSummon(a) || isSummon(b)) return true;
  const bool objectA = IsObjectIndex(a);
  const bool objectB = IsObjectIndex(b);
  // Two objects meet only if both were registered since the last filter reset and carry the same
  // group id.
  if (objectA && objectB) {
    if (!InGroupSet(lists, a) || !InGroupSet(lists, b)) return true;
    return lists->objectGroupIds[a - kObjectFirstIndex] != lists->objectGroupIds[b - kObjectFirstIndex];
  }
  // Object 1252 against actor 37 tests row 0, word 1, bit 5. An actor outside 0..159 has no bit,
  // so that pair isn't ignored.
  if (objectA) return TestRowBit(lists->ignoreRows[a - kObjectFirstIndex], b);
  if (objectB) return TestRowBit(lists->ignoreRows[b - kObjectFirstIndex], a);
  return false;
}

bool TestActorMark(const ActorContactLists* lists, int32_t index) {
  if (index >= 525 && index <= 554) return false;
  return TestRowBit(lists->actorMarks, index);
}

void SetActorMark(ActorContactLists* lists, int32_t index) {
  if (IsFilteredIndex(index)) lists->actorMarks[index / 32] |= 1u << (index % 32);
}

void SetObjectIgnoreBit(ActorContactLists* lists, int32_t object, int32_t index) {
  if (!IsObjectIndex(object) || !IsFilteredIndex(index)) return;
  lists->ignoreRows[object - kObjectFirstIndex][index / 32] |= 1u << (index % 32);
}

void OrObjectIgnoreRow(ActorContactLists* lists, int32_t object, const uint32_t* mask) {
  if (!IsObjectIndex(object)) return;
  for (int32_t w = 0; w < kFilteredActorCount / 32; ++w) lists->ignoreRows[object - kObjectFirstIndex][w] |= mask[w];
}

void AddDamagePair(DamageRecord* record, int32_t x, int32_t y) {
  // If both are objects, y becomes the attacker and x is then rejected as a victim.
  if (IsObjectIndex(y)) {
    QueueDamagePair(record, y, x);
  } else {
    QueueDamagePair(record, x, y);
  }
}

void QueueDamagePair(DamageRecord* record, int32_t attacker, int32_t victim) {
  if (!IsObjectIndex(attacker) || !IsFilteredIndex(victim)) return;
  // Attacker 1253 and victim 10 map to row 1, byte 1, bit 2.
  uint8_t& row = record->hitMatrix[attacker - kObjectFirstIndex][victim / 8];
  const uint8_t bit = static_cast<uint8_t>(1u << (victim % 8));
  if ((row & bit) != 0) return;
  row |= bit;
  if (record->pairCount < 0 || record->pairCount >= kDamagePairCapacity) return;
  record->pairs[record->pairCount][0] = static_cast<int16_t>(attacker);
  record->pairs[record->pairCount][1] = static_cast<int16_t>(victim);
  ++record->pairCount;
}

bool GetReactionEntry(const DamageRecord* record, int32_t victim, float* parameterA, float* parameterB,
                      float* angle, float* scale) {
  // Narrower than the pair list: victims 150..159 can be queued but have no entry here.
  if (victim < 0 || victim >= kDamageVictimCount) return false;
  const hxgl::S_VECTOR4& entry = record->reactions[victim];
  *parameterA = entry.x;
  *parameterB = entry.y;
  *angle = entry.z;
  *scale = entry.w;
  return true;
}
