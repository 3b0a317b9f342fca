#include "game/battle/sim/sim_save_entries.h"

#include <initializer_list>

#include "game/battle/mode/save_entry_io.h"

namespace {

bool Done(const SaveEntryWriter& io) { return !io.Overrun() && !io.Lossy(); }

void Point4(SaveEntryWriter& io, const hxgl::S_VECTOR4& p) {
  io.F32(p.x);
  io.F32(p.y);
  io.F32(p.z);
  io.F32(p.w);
}

// An index of a record in a table, or `none` for a null record or one
// outside the table.
template <typename T, int32_t N>
int32_t IndexIn(const T* record, const T (&table)[N], int32_t none) {
  if (record == nullptr || record < table || record >= table + N) return none;
  return static_cast<int32_t>(record - table);
}

void WriteList(SaveEntryWriter& io, const SimList& list, int32_t capacity) {
  const int32_t count = list.elements == nullptr ? 0 : (list.Size() < capacity ? list.Size() : capacity);
  io.I16(count);
  for (int32_t i = 0; i < capacity; ++i) io.U8(i < count ? list.elements[i] : 0);
}

}  // namespace

bool WriteArmyAiEntry(uint8_t* entry, const ArmyAiRecord& r, int32_t speedPercent) {
  if (entry == nullptr) return false;
  SaveEntryWriter io(entry, kArmyAiEntryBytes);
  Point4(io, r.policyGoal);
  Point4(io, r.orderGoal);
  Point4(io, r.stateGoal);
  Point4(io, r.moveGoal);
  io.F32(r.moveGoalHeading);
  io.U32(r.flags);
  io.I32(r.policyTargetArmy);
  io.I32(r.orderTargetArmy);
  io.I32(r.stateTargetArmy);
  io.I32(r.policy);
  io.I32(r.order);
  io.I32(r.state);
  // The engaged record is kept by the army it belongs to.
  const BattleSimBlock* sim = GetBattleSimBlock();
  io.I32(sim != nullptr ? IndexIn(r.engagedArmy, sim->armies, kSimArmies) : kSimArmies);
  io.U32(r.stratagemBonusEndFrame);
  io.At(104);
  for (const uint8_t* b : {&r.policyTargetBase, &r.orderTargetBase, &r.stateTargetBase, &r.node, &r.policyGoalNode,
                           &r.orderGoalNode, &r.stateGoalNode, &r.policyBattleObject, &r.orderBattleObject,
                           &r.stateBattleObject, &r.moveGoalNode, &r.holdByte}) {
    io.U8(*b);
  }
  io.U8(speedPercent);
  io.U8(r.stratagemStrengthBonus);
  io.I8(r.itemSlot);
  io.U8(r.minuteCountdown);
  io.F32(r.orderHeading);
  io.I16(r.retreatSlot);
  io.U16(r.stepTimer);
  return Done(io);
}

bool WriteGroupAiEntry(uint8_t* entry, const GroupAiRecord& r) {
  if (entry == nullptr) return false;
  SaveEntryWriter io(entry, kGroupAiEntryBytes);
  for (const hxgl::S_VECTOR4* p : {&r.moveTarget, &r.stepPoint, &r.formationGoal, &r.goalPoint}) {
    io.F32(p->x);
    io.F32(p->y);
    io.F32(p->z);
  }
  io.F32(r.heading);
  io.F32(r.moveTargetHeading);
  io.F32(r.goalHeading);
  io.I32(r.destinationCell[0]);
  io.I32(r.destinationCell[1]);
  const BattleSimBlock* sim = GetBattleSimBlock();
  io.I16(sim != nullptr ? IndexIn(r.army, sim->armies, kSimArmies) : kSimArmies);
  io.I16(sim != nullptr ? IndexIn(r.engagedGroup, sim->groups, kSimGroups) : kSimGroups);
  io.I16(r.surface);
  io.I8(r.state);
  io.I8(r.targetBattleObject);
  io.U32(r.flags);
  io.I32(r.stepCountdown);
  io.I32(r.stepsInState);
  for (const uint8_t* b : {&r.contactCode, &r.node, &r.moveTargetNode, &r.stepNode, &r.formationNode, &r.goalNode,
                           &r.missCounter, &r.surfaceMissCounter, &r.workByte, &r.combatLockCounter}) {
    io.U8(*b);
  }
  io.U32(r.tickCountdown);
  return Done(io);
}

bool WriteBaseAiEntry(uint8_t* entry, const BaseAiRecord& r) {
  if (entry == nullptr) return false;
  SaveEntryWriter io(entry, kBaseAiEntryBytes);
  for (const uint8_t* b : {&r.base, &r.node, &r.owner, &r.workByte, &r.presenceMask, &r.workByte2}) io.U8(*b);
  io.U32(r.threatWord);
  WriteList(io, r.firstArmies, kSimBaseArmyListCapacity);
  WriteList(io, r.secondArmies, kSimBaseArmyListCapacity);
  return Done(io);
}

bool WriteSideAiEntry(uint8_t* entry, const SidePlanRecord& r) {
  if (entry == nullptr) return false;
  SaveEntryWriter io(entry, kSideAiEntryBytes);
  io.I32(r.phaseOffset);
  io.I32(r.player);
  io.I32(r.modeWord);
  io.I32(r.word);
  for (const uint8_t& v : r.freeRing) io.U8(v);
  io.I8(r.freeHead);
  io.I8(r.freeCount);
  for (const int32_t& v : r.used) io.I8(v);
  io.I8(r.usedCount);
  for (const SidePlanEntry& e : r.entries) {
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
    io.F32(e.point.x);
    io.F32(e.point.y);
    io.F32(e.point.z);
  }
  return Done(io);
}

bool WriteSpawnSpotEntry(uint8_t* entry, const SpawnSpot& s) {
  if (entry == nullptr) return false;
  SaveEntryWriter io(entry, kSpawnSpotEntryBytes);
  io.F32(s.position.x);
  io.F32(s.position.y);
  io.F32(s.position.z);
  io.I32(s.firstRequestCount);
  io.I32(s.firstRequestValue);
  io.I32(s.secondRequestCount);
  io.I32(s.secondRequestValue);
  io.F32(s.workFloat);
  io.I32(s.stageObject);
  io.I32(s.workWord);
  for (const uint8_t* b : {&s.area, &s.workByte, &s.nearCountA, &s.nearCountB, &s.nearCountC, &s.lastByte}) io.U8(*b);
  return Done(io);
}

bool WriteAiRequestEntry(uint8_t* entry, const AiRequestRecord& r) {
  if (entry == nullptr) return false;
  SaveEntryWriter io(entry, kAiRequestEntryBytes);
  io.F32(r.position.x);
  io.F32(r.position.y);
  io.F32(r.position.z);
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
  return Done(io);
}

bool WriteEscortArea(uint8_t* entry, const EscortTable& table) {
  if (entry == nullptr) return false;
  SaveEntryWriter io(entry, kEscortAreaBytes);
  for (const EscortRecord& r : table.records) {
    for (const EscortSlot& slot : r.slots) {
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
  return Done(io);
}
