/*
 * Moves battle records to and from fixed-size save entries. Each Move template lists fields in
 * stored order and runs with either a writer or a reader, so the two directions share one layout;
 * changing an order, a width or an array size there changes how existing saves are read. Readers
 * pair the mover with a check of ranges and finite values, and those that restore parts of the
 * whole data block finish their checks before they change it. The army timers and maximum words of
 * the game mode entry are coded by hand in both directions and must be kept in step.
 */
#include "game/battle/mode/battle_save_entries.h"

#include <cmath>
#include <cstring>

#include "game/battle/mode/battle_values.h"
#include "game/battle/mode/save_entry_io.h"

// Sections: checks, movers (one per entry, both directions), writers,
// readers.

namespace {

// ------------------------------------------------------------------- checks

// The battle's weathers are 0..20.
constexpr int32_t kLastWeather = 20;

// -------------------------------------------------------------------- movers

template <typename Io, typename R>
void Point3(Io& io, R& p) {
  // For a write R deduces to a const type, so a mover that assigned to the record directly would
  // not compile. For a read the same calls bind to mutable fields and fill them. This holds for
  // the movers below as well.
  io.F32(p[0]);
  io.F32(p[1]);
  io.F32(p[2]);
}

// All the log's entries are stored, not just the first `count`, so `next`, `count` and the
// position after them keep fixed places in the entry.
template <typename Io, typename R>
void MoveMessageLog(Io& io, R& log) {
  for (auto& e : log.entries) {
    io.I32(e.row);
    io.U8(e.table);
    io.U8(e.pinned);
    for (auto& v : e.values) io.I32(v);
    io.U32(e.time);
  }
  io.I32(log.next);
  io.I32(log.count);
  for (auto& v : log.lastPosition) io.F32(v);
}

template <typename Io, typename R>
void MoveRouteNode(Io& io, R& n) {
  // The state is the layout's whole byte (6 and above closed), so an entry
  // keeps it unsigned.
  io.U8(n.state);
  io.U8(n.ownerFlag);
  io.U8(n.owner);
  io.U8(n.attrition[0]);
  io.U8(n.attrition[1]);
  // Signed, unlike the bytes around it: the balance goes below zero when the node leans to side 1,
  // and an unsigned move would turn -20 into 236.
  io.I8(n.front);
  io.I32(n.control);
  // The links' open bytes: the switches open and close links as the
  // battle runs.
  for (auto& link : n.links) io.U8(link[kRouteLinkOpenByte]);
}

template <typename Io, typename R>
void MoveMapSlot(Io& io, R& r) {
  io.U8(r.base);
  io.U8(r.node);
  io.U8(r.flag);
}

template <typename Io, typename R>
void MoveArea(Io& io, R& r) {
  io.U8(r.code);
  io.U8(r.base);
}

template <typename Io, typename R>
void MoveRouteZone(Io& io, R& r) {
  io.U8(r.active);
  io.U8(r.nodeFlag);
  // Two bytes are used so far. The jump puts `value` at byte 4 and leaves bytes 2 and 3 as a gap.
  io.At(4);
  io.I32(r.value);
  io.I32(r.count);
}

template <typename Io, typename R>
void MoveBase(Io& io, R& b) {
  Point3(io, b.position);
  io.I32(b.strength);
  io.I32(b.strengthMax);
  io.I8(b.kind);
  io.I8(b.state);
  io.I8(b.level);
  io.U8(b.owner);
  io.U32(b.baseFlags);
  io.I32(b.room);
  io.U8(b.connected);
  io.U8(b.area);
  io.U8(b.routeNode);
  io.U8(b.guardArmy);
  // The saved entry has two places for the pending placement: these two
  // words, then the stratagem fields below. Saves have only ever carried
  // the live placement in the later pair (these words were written as -1
  // and 250), so both places are written with the record's one placement
  // and a load keeps the later one.
  int32_t placementWords[2] = {b.boundStratagem, b.boundCaster};
  // Stored here as two 32-bit words, but as 16 and 8 bits further down. The local array gives a
  // reader somewhere to put these two, and they are dropped when the function ends.
  io.I32(placementWords[0]);
  io.I32(placementWords[1]);
  io.U32(b.reliefUntilTick);
  io.I32(b.reliefValue);
  for (auto& v : b.neighbours) io.U8(v);
  io.U8(b.rowValue);
  io.F32(b.direction);
  for (auto& v : b.entrances) io.U8(v);
  io.I32(b.captureText);
  for (auto& v : b.captureCounters) io.I32(v);
  // The stratagems' fields. The stage fire burning on the base is not
  // kept: its id names an entry of the stage's effects, which a resumed
  // battle makes afresh.
  io.I32(b.strengthTotal);
  io.I16(b.boundStratagem);
  io.U8(b.boundCaster);
  io.I32(b.reliefSecondValue);
}

// R is any type with `map`, `officerBits`, `pendingMusicTrack` and `weather`: the writer passes
// the whole data block, the reader a small holder with the same names. Another block field moved
// here also needs a member in the holder of ReadMapRecordEntry and a copy back at that function's
// end.
template <typename Io, typename R>
void MoveMapRecord(Io& io, R& block) {
  auto& m = block.map;
  io.U8(m.flag);
  io.U8(m.specialByte);
  io.U8(m.nextByte);
  io.U8(m.markedArmy);
  for (auto& v : m.armyFlags) io.U32(v);
  for (auto& mission : m.missions) {
    io.I32(mission.kind);
    io.I32(mission.state);
    io.I32(mission.words[0]);
    io.I32(mission.words[1]);
    io.I32(mission.target);
    io.I32(mission.timeLimit);
    io.I32(mission.word);
    io.I32(mission.current);
    io.I32(mission.argument);
  }
  for (auto& v : m.missionCounters) io.I32(v);
  for (auto& slot : m.relocations) {
    for (auto& v : slot) io.U8(v);
  }
  io.I32(m.reportMode);
  io.U32(m.reportTime);
  for (auto& set : block.officerBits) {
    for (auto& word : set) io.U32(word);
  }
  io.I32(block.pendingMusicTrack);
  for (auto& drop : m.weaponDrops) {
    io.I16(drop.item);
    io.I32(drop.weapon);
    io.U8(drop.shown);
  }
  // One byte is enough, as the highest weather is 20, though the reader's holder keeps it as an
  // int32_t.
  io.U8(block.weather);
  // The grid cells whose link mask the battle edited, in the entry's room
  // after the words above: the resume sets the masks again from them.
  io.At(kMapRecordLinkEditsOffset);
  for (auto& edit : m.linkEdits.entries) {
    io.U8(edit.x);
    io.U8(edit.z);
    io.U8(edit.mask);
    io.U8(edit.firstMask);
  }
}

// The remembered cell edits as ToggleCellLinkBit leaves them: taken
// entries first, each cell once, each with a mask before its first edit
// that had the edited bit. A taken entry after a free one would never be
// found again, and a cell twice would keep two masks. An entry of four
// zero bytes is the cleared room of a save written before the edits were
// kept: it reads as free.
bool ValidLinkEdits(CellLinkEditRecord* edits) {
  // Runs on the reader's own copy of the map record. Each taken entry is compared with the ones
  // before it, so every pair is looked at once.
  for (int32_t i = 0; i < kCellLinkEdits; ++i) {
    CellLinkEdit& e = edits->entries[i];
    // The change is made in place, which is why the edits come in through a mutable pointer: these
    // same edits are later copied into the block, with the zeroed entries already turned into free
    // ones.
    if (e.x == 0 && e.z == 0 && e.mask == 0 && e.firstMask == 0) e = CellLinkEdit{};
    if (IsCellLinkEditFree(e)) continue;
    if (e.firstMask == 0) return false;
    for (int32_t j = 0; j < i; ++j) {
      const CellLinkEdit& before = edits->entries[j];
      // A free entry before a taken one breaks the order: with entry 0 free and entry 1 taken, the
      // load fails when i is 1 and j is 0. The same comparison finds a cell that appears twice.
      if (IsCellLinkEditFree(before) || (before.x == e.x && before.z == e.z)) return false;
    }
  }
  return true;
}

template <typename Io, typename R>
void MoveSide(Io& io, R& s) {
  io.U8(s.sideIndex);
  io.I32(s.controlFlag);
  io.I32(s.commanderArmy);
  io.U32(s.relationMask);
  for (auto& v : s.keyArmies) io.U8(v);
  io.U8(s.homeArea);
  io.I32(s.sideParamA);
  io.I32(s.sideParamB);
  io.I32(s.rating);
  io.U8(s.homeBase);
  io.U32(s.troops);
  io.I32(s.sideLevel);
  io.I32(s.countWord);
  io.U8(s.turnFlag);
  // The whole capacity is stored, used or not, so the count and all the fields after it keep fixed
  // offsets. ValidArmyList looks only at the first `count` entries of each list.
  for (auto& v : s.regularArmies.entries) io.U8(v);
  io.I32(s.regularArmies.count);
  for (auto& v : s.specialArmies.entries) io.U8(v);
  io.I32(s.specialArmies.count);
  io.U32(s.listFlags);
  for (auto& v : s.setupValues) io.I16(v);
  for (auto& v : s.soldiers) io.I16(v);
  for (auto& v : s.horses) io.I16(v);
  io.I32(s.redeployCounter);
  io.I32(s.redeployLimit);
  io.F32(s.attritionOrder.amount);
  io.I32(s.attritionOrder.officerFloorPercent);
  io.I32(s.attritionOrder.soldierFloorPercent);
  io.U32(s.attritionOrder.untilTick);
  io.I32(s.basePenalty.value);
  io.U32(s.basePenalty.untilTick);
  for (auto& v : s.baseKindCounts) io.I32(v);
  io.I32(s.attackBonusLevel);
  io.I32(s.defenceBonusLevel);
  io.F32(s.speedFactor);
  io.U8(s.camp);
  for (auto& v : s.stratagemSet) io.U32(v);
  io.I32(s.poolTotal);
  io.I32(s.maximumWord);
}

// The army's stratagemTimers and maximumWord are not moved here. The game mode entry carries them
// for all armies, so restoring an army completely takes both entries.
template <typename Io, typename R>
void MoveArmy(Io& io, R& a) {
  io.U8(a.index);
  io.U8(a.side);
  io.I8(a.level);
  io.I32(a.grade);
  io.I32(a.gradeShown);
  io.U8(a.targetArmy);
  io.U8(a.targetBase);
  io.U8(a.targetNode);
  io.I32(a.orderWords[0]);
  io.I32(a.orderWords[1]);
  io.I16(a.masterRow);
  io.I16(a.officer);
  io.U32(a.flags);
  io.U32(a.flagsB);
  io.U8(a.entryFlag);
  Point3(io, a.position);
  io.F32(a.angle);
  io.U16(a.group);
  io.U32(a.capPercent);
  for (auto& v : a.groupList) io.U16(v);
  io.I8(a.groupCount);
  io.I8(a.groupPosition);
  io.U16(a.secondGroup);
  Point3(io, a.shownPosition);
  io.I32(a.lastFarSecond);
  for (auto& t : a.timers) {
    io.I32(t.deadline);
    io.I32(t.value);
  }
  io.I32(a.eventKind);
  io.I32(a.eventSecond);
  io.I32(a.levelWords[0]);
  io.I32(a.levelWords[1]);
  io.I8(a.formation);
  io.I32(a.strengthWords[0]);
  io.I32(a.strengthWords[1]);
  io.I32(a.countWord);
  io.I8(a.viewer);
  io.U32(a.lastReportTime);
  io.I8(a.lastReportMode);
  io.I32(a.mapSlot);
  io.I8(a.fightLevel);
  io.I8(a.highestOpponent);
  io.U8(a.defeatingArmy);
  io.U8(a.currentBase);
  io.U8(a.routed);
  io.I16(a.state);
  io.U8(a.retreatMode);
  io.I8(a.reservedItem);
  io.I32(a.firstHitFrame);
  io.I32(a.bonusWord);
  for (auto& g : a.gauges) {
    io.I16(g.current);
    io.I16(g.maximum);
  }
  io.U8(a.modeWord);
  io.I16(a.basePerson);
}

template <typename Io, typename R>
void MoveGroup(Io& io, R& g) {
  // The army byte leads: a resume reads it first to tell a group in use.
  io.U8(g.army);
  Point3(io, g.position);
  io.I32(g.wordA);
  io.I32(g.wordB);
  io.U16(g.index);
  io.F32(g.value);
  for (auto& v : g.words1) io.I32(v);
  io.U8(g.unit);
  for (auto& v : g.words2) io.I32(v);
  io.U8(g.node);
  io.I32(g.wordC);
  io.I16(g.half);
  io.U8(g.flags);
  io.I32(g.strength);
  io.I32(g.strengthMax);
  io.I16(g.masterRow);
  io.U32(g.occupiedMask);
  io.U32(g.boundMask);
  io.I8(g.size);
  io.I8(g.unitCount);
  io.I8(g.reserveCount);
  io.I16(g.leaderFactor);
  io.I16(g.weaponClass);
  io.F32(g.heading);
  io.I8(g.slot);
  io.I32(g.cost);
}

// The entries go first and in full, then head, count and capacity. ValidRing has to pass before
// anything walks the ring by these three numbers.
template <typename Io, typename R>
void MoveRing(Io& io, R& ring) {
  for (auto& v : ring.entries) io.U8(v);
  io.I16(ring.head);
  io.I16(ring.count);
  io.I16(ring.capacity);
}

// The fields are packed without padding: 4 bytes for `word`, 8 for `half` and `halves` together,
// the four byte arrays at their own sizes and 1 for `kind`. Resizing one of those byte arrays
// without changing the saved size stops the build here.
static_assert(kFormationSaveEntryBytes == sizeof(int32_t) + 4 * sizeof(uint16_t) +
                                             sizeof(FormationDefaults::spacing) + sizeof(FormationDefaults::ranks) +
                                             sizeof(FormationDefaults::slots) + sizeof(FormationDefaults::kinds) + 1);

// Runs on the whole data block for a write and on the holder in ReadTallyArea for a read. A field
// added here also needs a member of the same name there and a line that copies it back.
template <typename Io, typename R>
void MoveTallyArea(Io& io, R& block) {
  io.U32(block.tallies.word);
  io.I32(block.tallies.id);
  for (auto& v : block.tallies.counters) io.I32(v);
  for (auto& record : block.formations.records) {
    io.I32(record.word);
    io.U16(record.half);
    for (auto& v : record.halves) io.U16(v);
    for (auto& v : record.spacing) io.U8(v);
    for (auto& v : record.ranks) io.U8(v);
    for (auto& v : record.slots) io.U8(v);
    for (auto& v : record.kinds) io.U8(v);
    io.U8(record.kind);
  }
  io.I32(block.formations.closingWord);
  for (auto& v : block.permutation) io.U8(v);
  io.I32(block.permutationCount);
  io.I32(block.taskPhase);
  io.U32(block.seed);
  for (auto& v : block.hintTimers) io.I32(v);
  io.I32(block.hintPlayer);
  io.I32(block.playerDefeatCount);
  io.I32(block.officerDefeatCount);
  io.I32(block.keyBaseTally);
  io.I32(block.completedBaseCommands);
  io.I32(block.armyEventKind);
  io.I32(block.armyEventSecond);
  io.I32(block.focusArmy);
  io.U32(block.referenceStrength);
  io.U32(block.eventBits);
  for (auto& v : block.freeArmies.entries) io.U8(v);
  io.I16(block.freeArmies.head);
  io.I16(block.freeArmies.count);
  // Ring 0 (the free units) is rebuilt from the saved units on resume;
  // the army rings hand out the armies the battle made while it ran.
  for (int32_t ring = 1; ring < kUnitIndexQueues; ++ring) MoveRing(io, block.unitQueues.rings[ring]);
}

template <typename Io, typename R>
void MoveSideSetup(Io& io, R& e) {
  io.U8(e.army);
  for (auto& v : e.words) io.I32(v);
  io.I32(e.deadline);
  io.I32(e.penalty);
  io.U8(e.state);
  io.U8(e.target);
  io.U8(e.alert);
  io.U8(e.homeBase);
  for (auto& v : e.itemSlots) io.I16(v);
  // The item slots' use (a stratagem's reuse delay runs on in a resumed
  // battle) and the officer's pools.
  for (auto& slot : e.itemStates) {
    io.U8(slot.state);
    io.I32(slot.readyFrame);
    io.I32(slot.useFrame);
    io.U8(slot.boundBase);
  }
  io.I32(e.poolMax);
  io.I32(e.pool);
  io.I32(e.costPool);
  io.U8(e.routed);
  io.U8(e.gathering);
  // The officer's return: a resumed battle brings its army back on time.
  io.I32(e.revivePoints);
  io.I32(e.reviveCap);
  io.U32(e.respawnTick);
  io.I32(e.retreatMode);
  for (auto& v : e.baseSlots) io.U8(v);
  io.U8(e.heldBase);
}

// ---------------------------------------------------------------- validation

bool ValidMessageLog(const BattleMessageLog& log) {
  // `next` is an index and stops one short of the log's size, while `count` may equal it when the
  // log is full.
  if (!InRange(log.next, 0, kBattleMessageLogEntries - 1) || !InRange(log.count, 0, kBattleMessageLogEntries)) {
    return false;
  }
  for (const BattleMessageLogEntry& e : log.entries) {
    if (e.table > 1 || e.pinned > 1) return false;
  }
  return Finite(log.lastPosition, 4);
}

// The upper limit is inclusive, so kBattleNoArmy passes as the mark for no army. Lists and rings
// whose entries must name a real army test against kBattleArmies instead.
bool ValidArmyIndex(int32_t v) { return InRange(v, 0, kBattleNoArmy); }

// Only the owner and the two attrition bytes have limits. State, balance, control and the links'
// open bytes are taken with any value.
bool ValidRouteNode(const BattleRouteNodeRecord& n) {
  return n.owner <= kBattleNoSide && n.attrition[0] <= kRouteNodeNoAttrition &&
         n.attrition[1] <= kRouteNodeNoAttrition;
}

bool ValidBase(const BattleBaseRecord& b) {
  for (uint8_t v : b.neighbours) {
    if (v > kBattleNoBase) return false;
  }
  for (int32_t v : b.entrances) {
    if (v > kBaseNoEntrance) return false;
  }
  // kBattleNoSide, kBattleNoRouteNode and kBattleNoArmy pass as the marks for none, as
  // kBattleNoBase does for the neighbours above. The position and direction must be finite, since
  // a NaN would carry into whatever is computed from them.
  return Finite(b.position, 3) && std::isfinite(b.direction) && InRange(b.owner, 0, kBattleNoSide) &&
         b.area <= kBattleAreas && b.routeNode <= kBattleNoRouteNode && InRange(b.guardArmy, 0, kBattleNoArmy) &&
         b.kind >= -1 && b.state >= 0 && b.boundStratagem >= -1 && ValidArmyIndex(b.boundCaster);
}

template <int32_t Capacity>
bool ValidArmyList(const BattleByteList<Capacity>& list) {
  // Tested first because it bounds the loop: a count above Capacity would read past the array.
  // Bytes beyond `count` are not looked at, so leftovers there cannot fail a load.
  if (!InRange(list.count, 0, Capacity)) return false;
  for (int32_t i = 0; i < list.count; ++i) {
    if (list.entries[i] >= kBattleArmies) return false;
  }
  return true;
}

bool ValidSide(const BattleSideRecord& s, int32_t index) {
  for (int32_t v : s.keyArmies) {
    if (!ValidArmyIndex(v)) return false;
  }
  // The side must carry the index it is being read for, so the entry of the other side is refused.
  // The commander uses -1 for none, while the key armies above use kBattleNoArmy.
  return s.sideIndex == index && InRange(s.camp, 0, 1) && InRange(s.commanderArmy, -1, kBattleArmies - 1) &&
         InRange(s.homeArea, 0, kBattleAreas) && InRange(s.homeBase, 0, kBattleNoBase) &&
         ValidArmyList(s.regularArmies) && ValidArmyList(s.specialArmies) && std::isfinite(s.speedFactor) &&
         std::isfinite(s.attritionOrder.amount);
}

bool ValidGroupIndex(int32_t v) { return InRange(v, 0, kBattleNoGroup); }

bool ValidArmy(const BattleArmyRecord& a, int32_t index) {
  // An index of kBattleNoArmy passes besides the expected one; any other number means that the
  // entry belongs to a different army.
  if (a.index != index && a.index != kBattleNoArmy) return false;
  // Every slot is checked, not just the first `groupCount`, so an unused slot must still hold
  // kBattleNoGroup or a group index.
  for (int32_t g : a.groupList) {
    if (!ValidGroupIndex(g)) return false;
  }
  return InRange(a.side, 0, kBattleNoSide) && ValidArmyIndex(a.targetArmy) && InRange(a.targetBase, 0, kBattleNoBase) &&
         InRange(a.targetNode, 0, kBattleNoRouteNode) && ValidGroupIndex(a.group) &&
         InRange(a.groupCount, 0, kArmyGroupListCapacity) && InRange(a.groupPosition, 0, kArmyGroupListCapacity) &&
         ValidGroupIndex(a.secondGroup) && InRange(a.formation, 0, kArmyFormationKinds - 1) &&
         ValidArmyIndex(a.defeatingArmy) && Finite(a.position, 3) && std::isfinite(a.angle) &&
         Finite(a.shownPosition, 3) && InRange(a.currentBase, 0, kBattleNoBase) && a.reservedItem >= -1 &&
         InRange(a.retreatMode, 0, 3) && InRange(a.modeWord, 0, kArmyMostModeWord) &&
         InRange(a.basePerson, -1, kArmyMostPerson);
}

bool ValidGroup(const BattleGroupRecord& g, int32_t index) {
  // The same rule as for armies: the expected index or the mark for none.
  if (g.index != index && g.index != kBattleNoGroup) return false;
  return InRange(g.unit, 0, kBattleNoUnit) && InRange(g.node, 0, kBattleNoRouteNode) &&
         InRange(g.size, 0, kUnitNoSlot) && InRange(g.unitCount, 0, kUnitNoSlot) &&
         InRange(g.reserveCount, 0, kGroupMostReserve) && InRange(g.leaderFactor, 0, kGroupMostLeaderFactor) &&
         Finite(g.position, 3) && std::isfinite(g.value) && std::isfinite(g.heading);
}

// An army ring: what it holds from its head hands out armies, so each
// must name one.
bool ValidRing(const BattleUnitIndexQueues::Ring& ring) {
  // Each test relies on the one before it: capacity is bounded by the array, count by capacity,
  // and head by the last slot. A ring of capacity 0 passes only with count and head at 0, so the
  // loop does not run and its modulo never divides by zero.
  if (!InRange(ring.capacity, 0, kBattleUnits) || !InRange(ring.count, 0, ring.capacity) ||
      !InRange(ring.head, 0, ring.capacity > 0 ? ring.capacity - 1 : 0)) {
    return false;
  }
  for (int32_t i = 0; i < ring.count; ++i) {
    // The walk wraps at capacity: with capacity 8, head 6 and count 3 it reads slots 6, 7 and 0.
    // Slots outside that stretch may hold anything.
    if (ring.entries[(ring.head + i) % ring.capacity] >= kBattleArmies) return false;
  }
  return true;
}

bool ValidSideSetup(const SideSetupEntry& e) {
  for (int16_t slot : e.itemSlots) {
    // The fields are 16 bits wide, but only -1 to 127 is accepted.
    if (!InRange(slot, -1, 127)) return false;
  }
  for (const SideSetupEntry::ItemSlotState& slot : e.itemStates) {
    if (slot.state > 2 || slot.boundBase > kBattleNoBase) return false;
  }
  for (uint8_t base : e.baseSlots) {
    if (base > kBattleNoBase) return false;
  }
  // The points are measured against the entry's own cap: with a cap of 5, values from 0 to 5 pass,
  // and with a cap of 0 only 0 does.
  return ValidArmyIndex(e.army) && e.state <= 2 && e.target <= kBattleNoBase && e.homeBase <= kBattleNoBase &&
         e.heldBase <= kBattleNoBase && InRange(e.retreatMode, 0, 3) && e.reviveCap >= 0 &&
         InRange(e.revivePoints, 0, e.reviveCap);
}

// The common path of the writers, except the game mode's, which gathers several parts itself.
// `record` is const, so the mover is instantiated for const fields and can only read them. A null
// entry is refused before a writer is set up on it.
template <typename T, typename Move>
bool WriteFrom(uint8_t* entry, uint32_t bytes, const T& record, Move move) {
  if (entry == nullptr) return false;
  SaveEntryWriter io(entry, bytes);
  move(io, record);
  return io.Clean();
}

}  // namespace

// ------------------------------------------------------------------- writers

bool WriteGameModeStateEntry(uint8_t* entry, const GameModeState& mode, const BattleDataBlock& block) {
  if (entry == nullptr) return false;
  // The mode state is first turned into an array of words, and the entry stores that image. The
  // message log, the armies' timers and their maximum words follow, each at its own fixed offset,
  // so a part does not depend on where the one before it ended.
  uint32_t image[kGameModeSavedWords];
  SaveGameModeState(&mode, image);
  SaveEntryWriter io(entry, kGameModeStateEntryBytes);
  for (const uint32_t& word : image) io.U32(word);
  io.At(kModeEntryMessageLogOffset);
  MoveMessageLog(io, block.messageLog);
  io.At(kModeEntryStratagemTimersOffset);
  // Loaded once, so the timers of all armies are measured against the same frame even if the
  // counter moves meanwhile. Relaxed order is enough because only the value is used, not the order
  // of other memory accesses.
  const uint32_t now = mode.frameCounter.load(std::memory_order_relaxed);
  bool fits = true;
  for (const BattleArmyRecord& army : block.armies) {
    for (const uint32_t end : army.stratagemTimers) {
      // Armies hold the frame at which a timer ends, the entry holds the frames left: an end of
      // 500 at frame 380 is stored as 120. An end already reached gives 0, where a plain
      // subtraction would wrap.
      uint32_t left = end > now ? end - now : 0;
      if (left > kStratagemTimerMostFrames) {
        // A longer timer is shortened to the limit and the loop goes on, so the entry is still
        // filled in full, but the function answers false.
        left = kStratagemTimerMostFrames;
        fits = false;
      }
      // Lowest byte first: 300, which is 0x12C, starts with 0x2C and then 0x01.
      // ReadGameModeStateEntry puts the bytes together in the same order.
      for (uint32_t b = 0; b < kStratagemTimerBytes; ++b) io.U8(static_cast<uint8_t>(left >> (8 * b)));
    }
  }
  io.At(kModeEntryArmyMaximumOffset);
  for (const BattleArmyRecord& army : block.armies) io.I32(army.maximumWord);
  return io.Clean() && fits;
}

bool WriteRouteNodeEntry(uint8_t* entry, const BattleRouteNodeRecord& node) {
  // A function template cannot be passed as an argument by its bare name, so a generic lambda
  // wraps the mover and lets WriteFrom choose the types. The other writers do the same.
  return WriteFrom(entry, kRouteNodeEntryBytes, node, [](auto& io, const auto& r) { MoveRouteNode(io, r); });
}

bool WriteBaseEntry(uint8_t* entry, const BattleBaseRecord& base) {
  return WriteFrom(entry, kBaseEntryBytes, base, [](auto& io, const auto& r) { MoveBase(io, r); });
}

bool WriteMapSlotEntry(uint8_t* entry, const BattleMapSlotRecord& slot) {
  return WriteFrom(entry, kMapSlotEntryBytes, slot, [](auto& io, const auto& r) { MoveMapSlot(io, r); });
}

bool WriteAreaEntry(uint8_t* entry, const BattleAreaEntry& area) {
  return WriteFrom(entry, kAreaEntryBytes, area, [](auto& io, const auto& r) { MoveArea(io, r); });
}

bool WriteRouteZoneEntry(uint8_t* entry, const RouteZoneList& zone) {
  return WriteFrom(entry, kRouteZoneEntryBytes, zone, [](auto& io, const auto& r) { MoveRouteZone(io, r); });
}

// Takes the block and not just its map record, because the officer bits, the music track and the
// weather share this entry.
bool WriteMapRecordEntry(uint8_t* entry, const BattleDataBlock& block) {
  return WriteFrom(entry, kMapRecordEntryBytes, block, [](auto& io, const auto& r) { MoveMapRecord(io, r); });
}

bool WriteSideEntry(uint8_t* entry, const BattleSideRecord& side) {
  return WriteFrom(entry, kSideEntryBytes, side, [](auto& io, const auto& r) { MoveSide(io, r); });
}

bool WriteArmyEntry(uint8_t* entry, const BattleArmyRecord& army) {
  return WriteFrom(entry, kArmyEntryBytes, army, [](auto& io, const auto& r) { MoveArmy(io, r); });
}

bool WriteGroupEntry(uint8_t* entry, const BattleGroupRecord& group) {
  return WriteFrom(entry, kGroupEntryBytes, group, [](auto& io, const auto& r) { MoveGroup(io, r); });
}

bool WriteTallyArea(uint8_t* entry, const BattleDataBlock& block) {
  return WriteFrom(entry, kTallyAreaBytes, block, [](auto& io, const auto& r) { MoveTallyArea(io, r); });
}

bool WriteSideSetupEntry(uint8_t* entry, const SideSetupEntry& setup) {
  return WriteFrom(entry, kSideSetupSaveEntryBytes, setup, [](auto& io, const auto& r) { MoveSideSetup(io, r); });
}

// ------------------------------------------------------------------- readers

bool ReadGameModeStateEntry(const uint8_t* entry, uint32_t image[kGameModeSavedWords], BattleDataBlock* block) {
  if (entry == nullptr || image == nullptr || block == nullptr) return false;
  SaveEntryReader io(entry, kGameModeStateEntryBytes);
  // Held locally so that the caller's image stays as it was when a check below fails.
  uint32_t words[kGameModeSavedWords];
  for (uint32_t& word : words) io.U32(word);
  io.At(kModeEntryMessageLogOffset);
  // Works on a copy for the same reason; the block's log is replaced only at the end.
  BattleMessageLog log = block->messageLog;
  MoveMessageLog(io, log);
  if (io.Overrun() || !ValidMessageLog(log)) return false;
  // The timers' bytes lie inside the entry's fixed size, so nothing after
  // the counter's check can fail: they go straight into the armies.
  io.At(kModeEntryStratagemTimersOffset);
  // The frame counter is word 14 of the image (after the six flag and
  // request words, the two mark words, the four ids, the mode number and
  // level): the timers count from it.
  constexpr int32_t kImageFrameCounterWord = 14;
  const uint32_t now = words[kImageFrameCounterWord];
  // A counter past its end would carry the timers round to the start.
  if (now > kGameModeFrameCounterMax) return false;
  // The check above also serves the clamp in this loop: with `now` no larger than
  // kGameModeFrameCounterMax, their difference cannot wrap.
  for (BattleArmyRecord& army : block->armies) {
    for (uint32_t& end : army.stratagemTimers) {
      // A timer stored with no frames left comes back as 0 and not as `now`, so one that had run
      // out by the time of the save is simply clear.
      uint32_t left = 0;
      for (uint32_t b = 0; b < kStratagemTimerBytes; ++b) {
        uint8_t byte = 0;
        io.U8(byte);
        // Widened to 32 bits before the shift so that the byte lands in an unsigned word. The
        // bytes 0x2C and 0x01 give 44 + 256 = 300, and at a counter of 1000 the timer ends at
        // 1300, unless the counter's end comes first.
        left |= static_cast<uint32_t>(byte) << (8 * b);
      }
      // A timer past the counter's end stops at it, as the counter does.
      end = left == 0 ? 0 : (left > kGameModeFrameCounterMax - now ? kGameModeFrameCounterMax : now + left);
    }
  }
  // Any word is a maximum some value stamped.
  io.At(kModeEntryArmyMaximumOffset);
  for (BattleArmyRecord& army : block->armies) io.I32(army.maximumWord);
  // The image is only handed out here; putting it into a GameModeState is left to the caller.
  for (int32_t i = 0; i < kGameModeSavedWords; ++i) image[i] = words[i];
  block->messageLog = log;
  return true;
}

bool ReadRouteNodeEntry(const uint8_t* entry, BattleRouteNodeRecord* node) {
  // ReadSaveEntry gets two callables, the mover that fills a record from the entry and the check
  // that judges the result. The other readers of a single record follow this pattern, so a new
  // limit belongs in the check and not in the mover, which the writer uses too.
  return ReadSaveEntry(
      entry, kRouteNodeEntryBytes, node, [](auto& io, auto& r) { MoveRouteNode(io, r); },
      [](const BattleRouteNodeRecord& r) { return ValidRouteNode(r); });
}

bool ReadBaseEntry(const uint8_t* entry, BattleBaseRecord* base) {
  return ReadSaveEntry(
      entry, kBaseEntryBytes, base, [](auto& io, auto& r) { MoveBase(io, r); },
      [](const BattleBaseRecord& r) { return ValidBase(r); });
}

bool ReadMapSlotEntry(const uint8_t* entry, BattleMapSlotRecord* slot) {
  // The base and node indices are bounded, with their marks for none allowed. The flag byte is
  // taken with any value.
  return ReadSaveEntry(
      entry, kMapSlotEntryBytes, slot, [](auto& io, auto& r) { MoveMapSlot(io, r); },
      [](const BattleMapSlotRecord& r) { return r.base <= kBattleNoBase && r.node <= kBattleNoRouteNode; });
}

bool ReadAreaEntry(const uint8_t* entry, BattleAreaEntry* area) {
  // Only the base index has a limit; the code byte is taken as it is.
  return ReadSaveEntry(
      entry, kAreaEntryBytes, area, [](auto& io, auto& r) { MoveArea(io, r); },
      [](const BattleAreaEntry& r) { return r.base <= kBattleNoBase; });
}

bool ReadRouteZoneEntry(const uint8_t* entry, RouteZoneList* zone) {
  return ReadSaveEntry(
      entry, kRouteZoneEntryBytes, zone, [](auto& io, auto& r) { MoveRouteZone(io, r); },
      [](const RouteZoneList& r) {
        return r.active <= 1 && r.nodeFlag <= 3 && InRange(r.count, 0, kBattleRouteNodes) &&
               InRange(r.value, 0, kRouteNodeNoAttrition);
      });
}

bool ReadMapRecordEntry(const uint8_t* entry, BattleDataBlock* block) {
  if (entry == nullptr || block == nullptr) return false;
  // Only the map record, the officer bits and the music track move: read
  // them into a scratch block-shaped holder that carries just those.
  struct Holder {
    // The names must match those of the data block, since MoveMapRecord reaches the members by
    // name. The officer bits must also have the block's array size, because they are copied back
    // as raw bytes.
    BattleMapRecord map;
    uint32_t officerBits[kOfficerBitSets][kOfficerBitWords];
    int32_t pendingMusicTrack;
    int32_t weather;
  };
  Holder holder;
  // Starting from the live map lets any part of it that the mover does not store keep its present
  // value through the copy back. The other members need no start value: the mover fills them, and
  // they are not looked at before the overrun test.
  holder.map = block->map;
  SaveEntryReader io(entry, kMapRecordEntryBytes);
  MoveMapRecord(io, holder);
  if (io.Overrun()) return false;
  BattleMapRecord& m = holder.map;
  // The checks run on the holder while the block is still unchanged, so a refused entry leaves the
  // battle as it was.
  if (!InRange(m.markedArmy, 0, kBattleNoArmy) || !InRange(m.reportMode, 0, 2) || holder.pendingMusicTrack < 0 ||
      !InRange(holder.weather, 0, kLastWeather)) {
    return false;
  }
  for (const auto& slot : m.relocations) {
    if (slot[0] > kRelocateCell) return false;
  }
  // May also rewrite entries of the holder's map, so it has to come before the map is copied into
  // the block.
  if (!ValidLinkEdits(&m.linkEdits)) return false;
  block->map = holder.map;
  std::memcpy(block->officerBits, holder.officerBits, sizeof block->officerBits);
  block->pendingMusicTrack = holder.pendingMusicTrack;
  block->weather = holder.weather;
  return true;
}

bool ReadSideEntry(const uint8_t* entry, int32_t index, BattleSideRecord* side) {
  // The expected index reaches the check by capture, because the check is called with the record
  // alone. Armies and groups are read the same way.
  return ReadSaveEntry(
      entry, kSideEntryBytes, side, [](auto& io, auto& r) { MoveSide(io, r); },
      [index](const BattleSideRecord& r) { return ValidSide(r, index); });
}

bool ReadArmyEntry(const uint8_t* entry, int32_t index, BattleArmyRecord* army) {
  return ReadSaveEntry(
      entry, kArmyEntryBytes, army, [](auto& io, auto& r) { MoveArmy(io, r); },
      [index](const BattleArmyRecord& r) { return ValidArmy(r, index); });
}

// Relies on MoveGroup storing the army as its first byte. A null entry answers the mark for no
// army.
int32_t ReadGroupEntryArmy(const uint8_t* entry) { return entry == nullptr ? kBattleNoArmy : entry[0]; }

bool ReadGroupEntry(const uint8_t* entry, int32_t index, BattleGroupRecord* group) {
  return ReadSaveEntry(
      entry, kGroupEntryBytes, group, [](auto& io, auto& r) { MoveGroup(io, r); },
      [index](const BattleGroupRecord& r) { return ValidGroup(r, index); });
}

bool ReadTallyArea(const uint8_t* entry, BattleDataBlock* block) {
  if (entry == nullptr || block == nullptr) return false;
  // Mirrors by name the members that MoveTallyArea touches, so the whole area can be read and
  // checked before the block changes.
  struct Holder {
    BattleTallies tallies;
    BattleFormationArea formations;
    uint8_t permutation[64];
    int32_t permutationCount, taskPhase;
    uint32_t seed;
    int32_t hintTimers[kBattleHintTimers];
    int32_t hintPlayer, playerDefeatCount, officerDefeatCount, keyBaseTally, completedBaseCommands;
    int32_t armyEventKind, armyEventSecond, focusArmy;
    uint32_t referenceStrength, eventBits;
    BattleArmyRing freeArmies;
    BattleUnitIndexQueues unitQueues;
  };
  Holder h{};
  h.unitQueues = block->unitQueues;
  SaveEntryReader io(entry, kTallyAreaBytes);
  MoveTallyArea(io, h);
  if (io.Overrun()) return false;
  // Starts at 1 like the mover, since ring 0 is not in the entry. The loop that copies the rings
  // back also leaves it out, so the block keeps the ring 0 it has.
  for (int32_t ring = 1; ring < kUnitIndexQueues; ++ring) {
    if (!ValidRing(h.unitQueues.rings[ring])) return false;
  }
  // As an index the head stops at kBattleArmies - 1, while the count may reach kBattleArmies when
  // every army is in the ring. The permutation's count is likewise limited to the 64 places of its
  // array.
  if (!InRange(h.freeArmies.count, 0, kBattleArmies) || !InRange(h.freeArmies.head, 0, kBattleArmies - 1) ||
      !InRange(h.taskPhase, 0, 59) || !InRange(h.hintPlayer, -1, 2) || !InRange(h.permutationCount, 0, 64) ||
      !ValidArmyIndex(h.focusArmy)) {
    return false;
  }
  // Nothing below can fail, so the block takes over the whole area or, after an earlier return,
  // none of it.
  block->tallies = h.tallies;
  block->formations = h.formations;
  // The size is that of the block's array, so the holder's array must not be the smaller of the
  // two; the same goes for the hint timers.
  std::memcpy(block->permutation, h.permutation, sizeof block->permutation);
  block->permutationCount = h.permutationCount;
  block->taskPhase = h.taskPhase;
  block->seed = h.seed;
  std::memcpy(block->hintTimers, h.hintTimers, sizeof block->hintTimers);
  block->hintPlayer = h.hintPlayer;
  block->playerDefeatCount = h.playerDefeatCount;
  block->officerDefeatCount = h.officerDefeatCount;
  block->keyBaseTally = h.keyBaseTally;
  block->completedBaseCommands = h.completedBaseCommands;
  block->armyEventKind = h.armyEventKind;
  block->armyEventSecond = h.armyEventSecond;
  block->focusArmy = h.focusArmy;
  block->referenceStrength = h.referenceStrength;
  block->eventBits = h.eventBits;
  block->freeArmies = h.freeArmies;
  for (int32_t ring = 1; ring < kUnitIndexQueues; ++ring) block->unitQueues.rings[ring] = h.unitQueues.rings[ring];
  return true;
}

bool ReadSideSetupEntry(const uint8_t* entry, SideSetupEntry* setup) {
  // No index is passed along here: unlike the check of a side, an army or a group, this one judges
  // the set-up by its own values alone.
  return ReadSaveEntry(
      entry, kSideSetupSaveEntryBytes, setup, [](auto& io, auto& r) { MoveSideSetup(io, r); },
      [](const SideSetupEntry& r) { return ValidSideSetup(r); });
}
