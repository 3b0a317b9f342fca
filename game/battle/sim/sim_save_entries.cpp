/*
 * Turns the battle AI's records into save entries and back. The order and width of the cursor
 * calls are the byte layout, so a change to them changes what older entries mean. Writers replace
 * record pointers with table indexes and hand both to a mover; readers run the same mover, check
 * the values, then turn the indexes back into pointers into the given simulation block. The none
 * value of such an index is the table's size, which becomes a null pointer on reading. Base
 * entries are the exception: their writer and reader spell the layout out separately.
 */
#include "game/battle/sim/sim_save_entries.h"

#include <cmath>
#include <initializer_list>

#include "game/battle/mode/battle_values.h"
#include "game/battle/mode/save_entry_io.h"

namespace {

// One mover per record serves the writer and the reader (a template over
// the cursor, as game/battle/mode/save_entry_io.h says), so a field is
// written and read in the same place and width. `R` is const for the
// writer. Indexes of records a record points at come in as `links`: the
// writer's worked out from the pointers, the reader's resolved after its
// checks.

template <typename Io, typename P>
void MovePoint3(Io& io, P& p) {
  // Only x, y and z take space in the entry; w is not moved, so the checks for these points leave
  // it out too.
  io.F32(p.x);
  io.F32(p.y);
  io.F32(p.z);
}

template <typename Io, typename P>
void MovePoint4(Io& io, P& p) {
  MovePoint3(io, p);
  io.F32(p.w);
}

// `engaged` is the engaged record's army index; `speed` the army's speed
// in percent, which a reader takes and drops (the army works it out again).
template <typename Io, typename R, typename I>
void MoveArmyAi(Io& io, R& r, I& engaged, I& speed) {
  // All four goals keep their w here, unlike the group's points, which go through MovePoint3.
  MovePoint4(io, r.policyGoal);
  MovePoint4(io, r.orderGoal);
  MovePoint4(io, r.stateGoal);
  MovePoint4(io, r.moveGoal);
  io.F32(r.moveGoalHeading);
  io.U32(r.flags);
  io.I32(r.policyTargetArmy);
  io.I32(r.orderTargetArmy);
  io.I32(r.stateTargetArmy);
  io.I32(r.policy);
  io.I32(r.order);
  io.I32(r.state);
  io.I32(engaged);
  io.U32(r.stratagemBonusEndFrame);
  // The fields above come to 104 bytes: 64 for the four points, 4 for the heading, 4 for the
  // flags, 12 for the target armies, 12 for policy, order and state, 4 for the engaged index and 4
  // for the end frame. Adding or removing a field above has to change this number.
  io.At(104);
  // The order of this list is the order of the twelve bytes in the entry, so it must not be sorted
  // or regrouped.
  for (auto* b : {&r.policyTargetBase, &r.orderTargetBase, &r.stateTargetBase, &r.node, &r.policyGoalNode,
                  &r.orderGoalNode, &r.stateGoalNode, &r.policyBattleObject, &r.orderBattleObject,
                  &r.stateBattleObject, &r.moveGoalNode, &r.holdByte}) {
    io.U8(*b);
  }
  io.U8(speed);
  io.U8(r.stratagemStrengthBonus);
  io.I8(r.itemSlot);
  io.U8(r.minuteCountdown);
  io.F32(r.orderHeading);
  io.I16(r.retreatSlot);
  io.U16(r.stepTimer);
}

// `army` and `engaged` are the indexes of the group's army and engaged group.
template <typename Io, typename R, typename I>
void MoveGroupAi(Io& io, R& r, I& army, I& engaged) {
  for (auto* p : {&r.moveTarget, &r.stepPoint, &r.formationGoal, &r.goalPoint}) MovePoint3(io, *p);
  io.F32(r.heading);
  io.F32(r.moveTargetHeading);
  io.F32(r.goalHeading);
  io.I32(r.destinationCell[0]);
  io.I32(r.destinationCell[1]);
  // Both indexes travel as 16-bit values through the caller's variables, because the record itself
  // holds pointers that mean nothing in a later run.
  io.I16(army);
  io.I16(engaged);
  io.I16(r.surface);
  io.I8(r.state);
  io.I8(r.targetBattleObject);
  io.U32(r.flags);
  io.I32(r.stepCountdown);
  io.I32(r.stepsInState);
  for (auto* b : {&r.contactCode, &r.node, &r.moveTargetNode, &r.stepNode, &r.formationNode, &r.goalNode,
                  &r.missCounter, &r.surfaceMissCounter, &r.workByte, &r.combatLockCounter}) {
    io.U8(*b);
  }
  io.U32(r.tickCountdown);
}

template <typename Io, typename R>
void MoveSideAi(Io& io, R& r) {
  io.I32(r.countdown);
  io.I32(r.player);
  io.I32(r.periodCounter);
  io.I32(r.coolDown);
  // The whole ring is stored with its head, used slots or not, so the free entries come back in
  // the same ring positions and are handed out in the same order.
  for (auto& v : r.freeRing) io.U8(v);
  io.I8(r.freeHead);
  io.I8(r.freeCount);
  for (auto& v : r.active) io.I8(v);
  io.I8(r.activeCount);
  // Each entry takes 30 bytes: 18 for its state, times, order, targets and point index, and 12 for
  // the point. All entries are moved, whether free or in use, which keeps the size fixed.
  for (auto& e : r.entries) {
    io.U8(e.state);
    io.I32(e.dueTime);
    io.I32(e.secondWord);
    io.U8(e.orderKind);
    io.U8(e.wanted);
    io.I16(e.stratagem);
    io.U8(e.itemSlot);
    io.U8(e.targetArmy);
    io.U8(e.targetBase);
    io.U8(e.area);
    io.I8(e.pointIndex);
    MovePoint3(io, e.point);
  }
}

template <typename Io, typename R>
void MoveSpawnSpot(Io& io, R& s) {
  // The fields add up to 46 bytes: 12 for the position, 28 for the seven words that follow, and 6
  // for the closing bytes.
  MovePoint3(io, s.position);
  io.I32(s.firstRequestCount);
  io.I32(s.firstRequestValue);
  io.I32(s.secondRequestCount);
  io.I32(s.secondRequestValue);
  io.F32(s.workFloat);
  io.I32(s.stageObject);
  io.I32(s.workWord);
  for (auto* b : {&s.area, &s.workByte, &s.nearCountA, &s.nearCountB, &s.nearCountC, &s.lastByte}) io.U8(*b);
}

template <typename Io, typename R>
void MoveAiRequest(Io& io, R& r) {
  // The bidder byte sits between words, so the fields after it are not aligned: bid starts at
  // offset 37 and age at 41, 45 bytes in all.
  MovePoint3(io, r.position);
  io.U8(r.army);
  io.U8(r.policy);
  io.U8(r.order);
  io.U8(r.targetArmy);
  io.U8(r.status);
  io.U8(r.side);
  io.U8(r.targetBase);
  io.U8(r.targetNode);
  io.I32(r.lifetime);
  io.F32(r.heading);
  io.I32(r.itemSlot);
  io.I32(r.delay);
  io.U8(r.bidder);
  io.I32(r.bid);
  io.I32(r.age);
}

template <typename Io, typename R>
void MoveEscortArea(Io& io, R& table) {
  // The records come first and the two table-wide words last, so a different number of records or
  // slots moves everything behind them.
  for (auto& r : table.records) {
    for (auto& slot : r.slots) {
      io.U16(slot.group);
      io.U16(slot.unit);
      io.U16(slot.value);
    }
    io.I32(r.army);
    io.I32(r.kind);
    io.I32(r.progress);
    io.I32(r.startWord);
  }
  io.U32(table.stepCounter);
  io.I32(table.cursor);
}

// An index of a record in a table, or `none` for a null record or one
// outside the table.
template <typename T, int32_t N>
int32_t IndexIn(const T* record, const T (&table)[N], int32_t none) {
  // A pointer to table[3] gives 3. The range test comes before the subtraction, which has meaning
  // only for pointers into the same array.
  if (record == nullptr || record < table || record >= table + N) return none;
  return static_cast<int32_t>(record - table);
}

void WriteList(SaveEntryWriter& io, const SimList& list, int32_t capacity) {
  // Elements past the entry's capacity are dropped, and a list without elements is stored as
  // empty.
  const int32_t count = list.elements == nullptr ? 0 : (list.Size() < capacity ? list.Size() : capacity);
  io.I16(count);
  // Always writes capacity bytes, with zeros after the count, so whatever follows the list stays
  // at a fixed offset. Each element is stored as one byte.
  for (int32_t i = 0; i < capacity; ++i) io.U8(i < count ? list.elements[i] : 0);
}

}  // namespace

bool WriteArmyAiEntry(uint8_t* entry, const ArmyAiRecord& r, int32_t speedPercent) {
  if (entry == nullptr) return false;
  SaveEntryWriter io(entry, kArmyAiEntryBytes);
  // The engaged record is kept by the army it belongs to.
  const BattleSimBlock* sim = GetBattleSimBlock();
  // Without a simulation block the engaged army is stored as kSimArmies, the same as for a null
  // pointer.
  const int32_t engaged = sim != nullptr ? IndexIn(r.engagedArmy, sim->armies, kSimArmies) : kSimArmies;
  // The mover deduces one type for engaged and speed. This const copy matches the const engaged;
  // passing the plain parameter would make the deduction conflict.
  const int32_t speed = speedPercent;
  MoveArmyAi(io, r, engaged, speed);
  return io.Clean();
}

bool WriteGroupAiEntry(uint8_t* entry, const GroupAiRecord& r) {
  if (entry == nullptr) return false;
  SaveEntryWriter io(entry, kGroupAiEntryBytes);
  const BattleSimBlock* sim = GetBattleSimBlock();
  const int32_t army = sim != nullptr ? IndexIn(r.army, sim->armies, kSimArmies) : kSimArmies;
  const int32_t engaged = sim != nullptr ? IndexIn(r.engagedGroup, sim->groups, kSimGroups) : kSimGroups;
  MoveGroupAi(io, r, army, engaged);
  return io.Clean();
}

bool WriteBaseAiEntry(uint8_t* entry, const BaseAiRecord& r) {
  if (entry == nullptr) return false;
  SaveEntryWriter io(entry, kBaseAiEntryBytes);
  // ReadBaseAiEntry takes these six bytes by position, bytes[0] to bytes[5], so any change of
  // order here has to be made there as well.
  for (const uint8_t* b : {&r.base, &r.node, &r.owner, &r.workByte, &r.presenceMask, &r.workByte2}) io.U8(*b);
  io.U32(r.threatWord);
  WriteList(io, r.firstArmies, kSimBaseArmyListCapacity);
  WriteList(io, r.secondArmies, kSimBaseArmyListCapacity);
  return io.Clean();
}

bool WriteSideAiEntry(uint8_t* entry, const SideRequestRecord& r) {
  if (entry == nullptr) return false;
  SaveEntryWriter io(entry, kSideAiEntryBytes);
  MoveSideAi(io, r);
  return io.Clean();
}

bool WriteSpawnSpotEntry(uint8_t* entry, const SpawnSpot& s) {
  if (entry == nullptr) return false;
  SaveEntryWriter io(entry, kSpawnSpotEntryBytes);
  MoveSpawnSpot(io, s);
  return io.Clean();
}

bool WriteAiRequestEntry(uint8_t* entry, const AiRequestRecord& r) {
  if (entry == nullptr) return false;
  SaveEntryWriter io(entry, kAiRequestEntryBytes);
  MoveAiRequest(io, r);
  return io.Clean();
}

bool WriteEscortArea(uint8_t* entry, const EscortTable& table) {
  if (entry == nullptr) return false;
  SaveEntryWriter io(entry, kEscortAreaBytes);
  MoveEscortArea(io, table);
  return io.Clean();
}

// ------------------------------------------------------------------ readers

namespace {

// Rejects NaN and infinities, which would otherwise spread through every distance worked out from
// the point.
bool Finite4(const hxgl::S_VECTOR4& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(p.w);
}
bool Finite3(const hxgl::S_VECTOR4& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// A saved list into `storage` (its own storage); false for a count past
// the capacity or an army past the table's none value.
bool ReadList(SaveEntryReader& io, int32_t* storage, int32_t capacity, int32_t* count) {
  int32_t n = 0;
  io.I16(n);
  bool ok = InRange(n, 0, capacity);
  // Reads all capacity bytes even when the count is bad, so the cursor ends where the next field
  // begins. Only elements below the count are checked; the padding after them is not.
  for (int32_t i = 0; i < capacity; ++i) {
    int32_t v = 0;
    io.U8(v);
    if (i < n && v > kSimArmies) ok = false;
    storage[i] = v;
  }
  *count = n;
  return ok;
}

bool ValidArmyAi(const ArmyAiRecord& r, int32_t engaged) {
  if (!Finite4(r.policyGoal) || !Finite4(r.orderGoal) || !Finite4(r.stateGoal) || !Finite4(r.moveGoal) ||
      !std::isfinite(r.moveGoalHeading) || !std::isfinite(r.orderHeading)) {
    return false;
  }
  // The upper bound is kSimArmies itself, since that index stands for no army. The engaged index
  // comes in separately because the record has only a pointer for it.
  for (const int32_t army : {r.policyTargetArmy, r.orderTargetArmy, r.stateTargetArmy, engaged}) {
    if (!InRange(army, 0, kSimArmies)) return false;
  }
  for (const uint8_t base : {r.policyTargetBase, r.orderTargetBase, r.stateTargetBase}) {
    if (base > kSimBases) return false;
  }
  for (const uint8_t node : {r.node, r.policyGoalNode, r.orderGoalNode, r.stateGoalNode, r.moveGoalNode}) {
    if (node > kSimRouteNodes) return false;
  }
  for (const uint8_t object : {r.policyBattleObject, r.orderBattleObject, r.stateBattleObject}) {
    if (object > kArmyAiNoBattleObject) return false;
  }
  return InRange(r.policy, 0, kArmyAiNoPolicy) && InRange(r.order, 0, kSimNoRequestOrder) && InRange(r.state, 0, 33) &&
         InRange(r.itemSlot, -1, 5) && InRange(r.retreatSlot, 0, kArmyAiNoRetreatSlot);
}

bool ValidGroupAi(const GroupAiRecord& r, int32_t army, int32_t engaged) {
  if (!Finite3(r.moveTarget) || !Finite3(r.stepPoint) || !Finite3(r.formationGoal) || !Finite3(r.goalPoint) ||
      !std::isfinite(r.heading) || !std::isfinite(r.moveTargetHeading) || !std::isfinite(r.goalHeading)) {
    return false;
  }
  for (const uint8_t node : {r.node, r.moveTargetNode, r.stepNode, r.formationNode, r.goalNode}) {
    if (node > kSimRouteNodes) return false;
  }
  // The army and engaged group are judged as indexes, before they are used to address the block's
  // tables.
  return InRange(army, 0, kSimArmies) && InRange(engaged, 0, kSimGroups) && InRange(r.state, 0, 10) &&
         InRange(r.targetBattleObject, 0, kGroupAiNoBattleObject) && InRange(r.surface, 0, kGroupAiNoSurface) &&
         r.contactCode <= 3;
}

bool ValidSideAi(const SideRequestRecord& r) {
  for (const SideRequestEntry& e : r.entries) {
    if (e.targetArmy > kSimArmies || e.targetBase > kSimBases || !Finite3(e.point)) return false;
  }
  // The head has to be in range before the ring walk below: a negative one would give a negative
  // remainder and an index in front of the ring.
  if (!InRange(r.freeCount, 0, kSideRequestEntries) || !InRange(r.freeHead, 0, kSideRequestEntries - 1) ||
      !InRange(r.activeCount, 0, kSideRequestEntries)) {
    return false;
  }
  // Covers the whole ring and not just its used part; the values found here index placed[] further
  // down.
  for (const uint8_t v : r.freeRing) {
    if (v >= kSideRequestEntries) return false;
  }
  // An entry is free or in use, once: one in both would be handed out
  // again while its request still waits.
  bool placed[kSideRequestEntries] = {};
  for (int32_t i = 0; i < r.freeCount; ++i) {
    // The free run wraps at the end of the ring: with the head on the last slot and a count of 2,
    // it visits the last slot and then slot 0.
    const uint8_t e = r.freeRing[(r.freeHead + i) % kSideRequestEntries];
    if (placed[e]) return false;
    placed[e] = true;
  }
  for (int32_t i = 0; i < r.activeCount; ++i) {
    // The range test stands first so that placed[] is not indexed with a bad value. An entry
    // already seen in the free run or earlier in the active list fails the whole record.
    if (!InRange(r.active[i], 0, kSideRequestEntries - 1) || placed[r.active[i]]) return false;
    placed[r.active[i]] = true;
  }
  return true;
}

bool ValidEscortArea(const EscortTable& t) {
  for (const EscortRecord& r : t.records) {
    for (const EscortSlot& slot : r.slots) {
      if (slot.group > kSimGroups || slot.unit > kSimUnits || slot.value > 30) return false;
    }
    if (!InRange(r.army, 0, kSimArmies) || !InRange(r.kind, 0, 2)) return false;
  }
  // The cursor has no none value, so its bound is the last record, while army, group and unit
  // indexes may equal their table's size.
  return InRange(t.cursor, 0, kSimEscortRecords - 1);
}

}  // namespace

bool ReadArmyAiEntry(const uint8_t* entry, BattleSimBlock* sim, ArmyAiRecord* record) {
  if (sim == nullptr) return false;
  int32_t engaged = kSimArmies;
  int32_t speed = 0;
  // The lambdas capture by reference because the mover fills engaged and the check then reads it;
  // a copy would leave the check looking at the starting value.
  if (!ReadSaveEntry(
          entry, kArmyAiEntryBytes, record, [&](auto& io, auto& r) { MoveArmyAi(io, r, engaged, speed); },
          [&](const ArmyAiRecord& r) { return ValidArmyAi(r, engaged); })) {
    return false;
  }
  // The pointer leads into sim's own array, so the record must not be used after that block is
  // gone.
  record->engagedArmy = engaged < kSimArmies ? &sim->armies[engaged] : nullptr;
  return true;
}

bool ReadGroupAiEntry(const uint8_t* entry, BattleSimBlock* sim, GroupAiRecord* record) {
  if (sim == nullptr) return false;
  int32_t army = kSimArmies;
  int32_t engaged = kSimGroups;
  if (!ReadSaveEntry(
          entry, kGroupAiEntryBytes, record, [&](auto& io, auto& r) { MoveGroupAi(io, r, army, engaged); },
          [&](const GroupAiRecord& r) { return ValidGroupAi(r, army, engaged); })) {
    return false;
  }
  record->army = army < kSimArmies ? &sim->armies[army] : nullptr;
  record->engagedGroup = engaged < kSimGroups ? &sim->groups[engaged] : nullptr;
  return true;
}

bool ReadBaseAiEntry(const uint8_t* entry, BaseAiRecord* record) {
  if (entry == nullptr || record == nullptr) return false;
  SaveEntryReader io(entry, kBaseAiEntryBytes);
  // Everything is read into locals first, so a rejected entry returns before the record or its
  // lists are touched.
  uint8_t bytes[6];
  for (uint8_t& b : bytes) io.U8(b);
  uint32_t threat = 0;
  io.U32(threat);
  int32_t first[kSimBaseArmyListCapacity];
  int32_t second[kSimBaseArmyListCapacity];
  int32_t firstCount = 0;
  int32_t secondCount = 0;
  bool ok = ReadList(io, first, kSimBaseArmyListCapacity, &firstCount);
  ok = ReadList(io, second, kSimBaseArmyListCapacity, &secondCount) && ok;
  // The base may equal kSimBases, its none value, and the owner must be 0, 1 or 2.
  if (!ok || io.Overrun() || bytes[0] > kSimBases || bytes[2] > 2) return false;
  record->base = bytes[0];
  record->node = bytes[1];
  record->owner = bytes[2];
  record->workByte = bytes[3];
  record->presenceMask = bytes[4];
  record->workByte2 = bytes[5];
  record->threatWord = threat;
  SimList* lists[2] = {&record->firstArmies, &record->secondArmies};
  int32_t* storage[2] = {record->firstArmyStorage, record->secondArmyStorage};
  const int32_t* values[2] = {first, second};
  const int32_t counts[2] = {firstCount, secondCount};
  for (int32_t l = 0; l < 2; ++l) {
    // A list that took elements of its own keeps them (they are freed with
    // the block); the others use the record's storage, as the set-up gives.
    if (lists[l]->owned == 0 || lists[l]->elements == nullptr) {
      UseSimListStorage(lists[l], storage[l], kSimBaseArmyListCapacity);
    }
    // A list that kept its own elements may have less room than the entry. With room for 4 and 5
    // saved values, the first 4 are taken and the count becomes 4.
    const int32_t n = counts[l] < lists[l]->capacity ? counts[l] : lists[l]->capacity;
    for (int32_t i = 0; i < n; ++i) lists[l]->elements[i] = values[l][i];
    lists[l]->count = n;
  }
  return true;
}

bool ReadSideAiEntry(const uint8_t* entry, SideRequestRecord* record) {
  return ReadSaveEntry(
      entry, kSideAiEntryBytes, record, [](auto& io, auto& r) { MoveSideAi(io, r); }, ValidSideAi);
}

bool ReadSpawnSpotEntry(const uint8_t* entry, SpawnSpot* spot) {
  return ReadSaveEntry(
      entry, kSpawnSpotEntryBytes, spot, [](auto& io, auto& s) { MoveSpawnSpot(io, s); },
      [](const SpawnSpot& s) {
        // The stage object may be -1 or 0 to 63; -1 passes because the field is moved as a signed
        // word.
        return Finite3(s.position) && std::isfinite(s.workFloat) && InRange(s.stageObject, -1, 63);
      });
}

bool ReadAiRequestEntry(const uint8_t* entry, AiRequestRecord* request) {
  return ReadSaveEntry(
      entry, kAiRequestEntryBytes, request, [](auto& io, auto& r) { MoveAiRequest(io, r); },
      [](const AiRequestRecord& r) {
        // The byte fields are unsigned, so an upper bound is enough. Armies, base and node may
        // equal their table's size, meaning none.
        return Finite3(r.position) && std::isfinite(r.heading) && r.army <= kSimArmies &&
               r.targetArmy <= kSimArmies && r.bidder <= kSimArmies && r.side <= 2 && r.targetBase <= kSimBases &&
               r.targetNode <= kSimRouteNodes && r.status <= kAiRequestEmpty;
      });
}

bool ReadEscortArea(const uint8_t* entry, EscortTable* table) {
  return ReadSaveEntry(
      entry, kEscortAreaBytes, table, [](auto& io, auto& t) { MoveEscortArea(io, t); }, ValidEscortArea);
}
