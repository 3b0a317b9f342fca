/*
 * Turns the running battle into three fixed-layout byte sections (battle data, simulation,
 * companion tables) and reads such sections back. Most small tables name their fields once, in a
 * Move function that runs with either a writer or a reader, so both directions keep the same field
 * order. A section writer clears its bytes first, then writes each part at its fixed offset and
 * goes on after a failed part, reporting the failure at the end. A section reader stops at the
 * first entry that does not pass, with the entries before it already stored. The Check functions
 * therefore read into scratch blocks from the program heap, which leaves the battle itself
 * untouched.
 */
#include "game/battle/scene/battle_save_sections.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "engine/core/memory/program_heap.h"
#include "game/actor/core/actor_queries.h"
#include "game/battle/mode/battle_save_entries.h"
#include "game/battle/mode/battle_values.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/mode/save_entry_io.h"
#include "game/battle/scene/battle_player_queries.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/battle/scene/companion_tables.h"
#include "game/battle/scene/vision_marker_pool.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/sim_save_entries.h"
#include "game/battle/stratagem/battle_objects.h"
#include "game/battle/stratagem/stratagem_board.h"
#include "game/battle/stratagem/stratagem_board_save.h"
#include "game/data/state/battle_setup.h"

// Sections: helpers, unit and player entries, companion entries, the
// battle data section, the companion section.

static_assert(kSectionRouteNodes == kSectionModeState + kGameModeStateEntryBytes);
// Each part has to start where the one before it ends. A changed entry size or count stops the
// build here, before two parts could overlap or a part could move without its offset following.
// These offsets are the save's layout, so moving one also makes existing saves unreadable.
static_assert(kSectionBases == kSectionRouteNodes + kBattleRouteNodes * kRouteNodeEntryBytes);
static_assert(kSectionMapSlots == kSectionBases + kBattleBases * kBaseEntryBytes);
static_assert(kSectionAreas == kSectionMapSlots + kBattleMapSlots * kMapSlotEntryBytes);
static_assert(kSectionRouteZones == kSectionAreas + kBattleAreas * kAreaEntryBytes);
static_assert(kSectionMapRecord == kSectionRouteZones + kBattleRouteZones * kRouteZoneEntryBytes);
static_assert(kSectionSides == kSectionMapRecord + kMapRecordEntryBytes);
static_assert(kSectionArmies == kSectionSides + kBattleDataSides * kSideEntryBytes);
static_assert(kSectionGroups == kSectionArmies + kBattleArmies * kArmyEntryBytes);
static_assert(kSectionUnits == kSectionGroups + kBattleGroups * kGroupEntryBytes);
static_assert(kSectionPlayers == kSectionUnits + kBattleUnits * kUnitEntryBytes);
static_assert(kSectionTallyArea == kSectionPlayers + kBattlePlayerCount * kPlayerEntryBytes);
// A gap is allowed here: the tally area only has to end before the scene records start. The same
// holds for the battle objects before the stratagem board and for the board before the battle
// settings.
static_assert(kSectionTallyArea + kTallyAreaBytes <= kSectionSceneRecords);
static_assert(kSectionOrderStates == kSectionSceneRecords + 2 * kSceneEntryBytes);
static_assert(kSectionSideSetup == kSectionOrderStates + 2 * 2 * kBattleOrderEntries);
static_assert(kSectionUnitCounts == kSectionSideSetup + kBattleSideSetupEntries * kSideSetupSaveEntryBytes);
// The battle settings come last, so their end is the section's size.
static_assert(kBattleDataSectionBytes == kSectionBattleSettings + kBattleSetupBytes);
static_assert(kCompanionVisionMarkers <= kCompanionEventState);
static_assert(kSectionBattleObjects + kBattleObjectRegionBytes <= kSectionStratagemBoard);
static_assert(kSectionStratagemBoard + kStratagemBoardSaveBytes <= kSectionBattleSettings);

namespace {

// The list of entries in use starts right after the fixed-size entries, which are counted in
// 4-byte words.
constexpr uint32_t kEmplacementListOffset = kEmplacementEntries * kEmplacementEntryWords * 4;
// A region's size is the distance to the next region's start. The readers and writers get it as
// their limit, so a table that grows needs the offsets after it moved as well.
constexpr uint32_t kEmplacementRegionBytes = kCompanionVisionMarkers - kCompanionEmplacements;
constexpr uint32_t kReinforcementRegionBytes = kCompanionEmplacements - kCompanionReinforcements;
constexpr uint32_t kVisionMarkerRegionBytes = kCompanionEventState - kCompanionVisionMarkers;
// The one colour value outside 0..2 that a saved unit may hold.
constexpr uint8_t kNoColour = 255;

// ------------------------------------------------ unit and player entries

template <typename Io, typename R>
void MovePlayer(Io& io, R& p) {
  // The order and width of these calls are the saved form of a player. A field added, removed or
  // moved shifts all that follow it, for the writer and the reader alike, so saves made before the
  // change would be read at the wrong bytes. The record is const when writing and changeable when
  // reading, which is why its type is a template parameter.
  io.I16(p.officer);
  io.I8(p.playerIndex);
  io.U8(p.side);
  io.U8(p.army);
  io.U16(p.group);
  io.U8(p.unit);
  io.U8(p.mount);
  io.I16(p.modelRow);
  io.U8(p.lockedUnit);
  io.I16(p.actor);
  io.I32(p.mountWord);
  io.I16(p.trackedOfficer);
  io.U32(p.markerBits);
  io.I32(p.specialMode);
  io.U16(p.flagWord);
  io.I32(p.delays[0]);
  io.I32(p.delays[1]);
  io.F32(p.scale);
  io.I32(p.state);
  io.I32(p.orderKind);
  io.U8(p.orderArmy);
  io.U32(p.orderFlags);
  io.U8(p.targetArmy);
  io.U8(p.targetBase);
  io.I32(p.orderWord);
  io.U32(p.orderEndTick);
  io.I32(p.weaponIds[0]);
  io.I32(p.weaponIds[1]);
  io.U8(p.hasEquipment);
  io.I32(p.counters[0]);
  io.I32(p.counters[1]);
  for (auto& v : p.costume) io.U8(v);
  for (auto& v : p.levels) io.U8(v);
  io.I32(p.largeCounters[0]);
  io.I32(p.largeCounters[1]);
  io.I32(p.stock.fill);
  io.I32(p.stock.size);
  io.I32(p.stock.count);
  io.I32(p.stock.limit);
  io.I32(p.orderState);
  io.I32(p.orderValue);
  io.I32(p.pursuerCount);
  io.U32(p.gainEndTick);
  io.I32(p.gainRate);
  io.U32(p.secondGainEndTick);
  io.I32(p.wait);
  io.I32(p.waitCompanion);
  io.U32(p.markTick);
  for (auto& v : p.markPosition) io.F32(v);
  io.I32(p.orderMode);
  io.U8(p.padMode);
  io.I32(p.orderReady);
  for (auto& v : p.stratagemSlots) io.I16(v);
  io.I8(p.stratagemSlot);
  io.U8(p.stratagemInUse);
  io.I32(p.stratagemCountdown);
  for (auto& v : p.stratagemPoint) io.F32(v);
  io.I16(p.mountChoice);
  io.I32(p.killCount);
  io.I32(p.officerKills);
  for (auto& v : p.defeatedArmies) io.U32(v);
  io.U8(p.unitFell);
  io.U8(p.shownSide);
  io.I32(p.lastEventValue);
  io.U32(p.lastEventSecond);
  for (auto& v : p.itemKindSlots) io.I32(v);
  for (auto& v : p.statusBytes) io.U8(v);
  for (auto& v : p.eventCounters) io.I32(v);
  io.I32(p.lowOfficerKills);
  io.I32(p.playableKills);
  io.I32(p.infoKills);
  io.I32(p.score);
}

// Refuses a player record whose numbers could not be used as indexes. The upper bounds of side,
// army, group, unit and base are the "none" values themselves, so a player without a target base,
// say, passes with kBattleNoBase.
bool ValidPlayer(const BattlePlayerRecord& p) {
  // A slot holds -1 or a number up to 127. The field is saved with 16 bits, so larger numbers can
  // turn up in a damaged entry and are refused here.
  for (int32_t slot : p.stratagemSlots) {
    if (!InRange(slot, -1, 127)) return false;
  }
  // Floats are tested for being finite because a NaN or an infinity would spread through later
  // position and scale arithmetic. The kill counts and the score are held to their limits as well,
  // so a damaged count cannot come back above them.
  return InRange(p.playerIndex, -1, 1) && InRange(p.side, 0, kBattleNoSide) &&
         InRange(p.shownSide, 0, kBattleNoSide) && InRange(p.army, 0, kBattleNoArmy) &&
         InRange(p.group, 0, kBattleNoGroup) && InRange(p.unit, 0, kBattleNoUnit) &&
         InRange(p.mount, 0, kBattleNoUnit) && InRange(p.lockedUnit, 0, kBattleNoUnit) &&
         InRange(p.orderArmy, 0, kBattleNoArmy) && InRange(p.targetArmy, 0, kBattleNoArmy) &&
         InRange(p.targetBase, 0, kBattleNoBase) && InRange(p.stratagemSlot, 0, 5) && std::isfinite(p.scale) &&
         InRange(p.lowOfficerKills, 0, 100) &&
         InRange(p.playableKills, 0, 100) && InRange(p.infoKills, 0, 9999) &&
         InRange(p.score, 0, kPlayerScoreMost) && InRange(p.eventCounters[0], 0, 9999) &&
         InRange(p.eventCounters[1], 0, 9999) && InRange(p.eventCounters[2], 0, 9999) &&
         Finite(p.markPosition, 3) && Finite(p.stratagemPoint, 3);
}

// ---------------------------------------------------- companion entries

template <typename Io, typename R>
void MoveReinforcements(Io& io, R& t) {
  // The entries come first, then the whole free ring, then its capacity, count and head. The ring
  // is saved slot for slot, not only its live part, so the head keeps its meaning after reading.
  for (auto& e : t.entries) {
    io.I8(e.side);
    io.U8(e.army);
    io.U16(e.targetGroup);
    io.I32(e.countdown);
    io.U8(e.started);
    io.I32(e.routeValues[0]);
    io.I32(e.routeValues[1]);
  }
  for (auto& v : t.freeRing) io.U8(v);
  io.I8(t.capacity);
  io.I8(t.count);
  io.I8(t.head);
}

// Checks the values of the entries first and the free ring's agreement with them afterwards, since
// the second check uses ring values as indexes into the entries.
bool ValidReinforcements(const ReinforcementTable& t) {
  for (const ReinforcementEntry& e : t.entries) {
    if (!InRange(e.side, -1, 1) || !InRange(e.targetGroup, 0, kBattleNoGroup)) return false;
    if (e.army != kBattleNoArmy && !InRange(e.army, kReinforcementFirstArmy, kReinforcementLastArmy)) return false;
  }
  // Slots outside the live part of the ring are checked too. Each value must be a real entry
  // number before the loop further down indexes with it.
  for (uint8_t v : t.freeRing) {
    if (v >= kReinforcementEntries) return false;
  }
  // The count may not exceed the capacity, and this check has to come before the walk over the
  // ring. With a capacity of 0 the count must be 0 too, so the remainder by the capacity below is
  // never taken with zero.
  if (!InRange(t.capacity, 0, kReinforcementEntries) || !InRange(t.count, 0, t.capacity) ||
      !InRange(t.head, 0, kReinforcementEntries - 1)) {
    return false;
  }
  // The free ring hands its entries out to be overwritten: one it names
  // that is in use, or named twice, would lose a running reinforcement.
  bool named[kReinforcementEntries] = {};
  // Walks the live part from the head and wraps at the capacity, not at the array's size. With a
  // capacity of 5, a head of 3 and a count of 4 it visits slots 3, 4, 0 and 1.
  for (int32_t i = 0; i < t.count; ++i) {
    const uint8_t e = t.freeRing[(t.head + i) % t.capacity];
    if (named[e] || t.entries[e].side != kReinforcementFree) return false;
    named[e] = true;
  }
  return true;
}

template <typename Io, typename R>
void MoveEmplacement(Io& io, R& e) {
  // Moves one entry's fields only. They take 50 bytes, which is not a whole number of words, so
  // the callers jump to the next entry's start themselves after each call.
  io.I32(e.type);
  io.I32(e.side);
  io.U8(e.started);
  io.U8(e.fired);
  // Two unused bytes after the two flags: type and side take bytes 0 to 7, the flags 8 and 9, and
  // the countdown starts at byte 12. Without the skip every later field would sit two bytes early.
  io.Skip(2);
  io.I32(e.countdown);
  for (auto& v : e.position) io.F32(v);
  io.I32(e.node);
  io.I32(e.stageObject);
  io.I32(e.range);
  io.I32(e.effectValue);
  io.F32(e.markerRadius);
  io.I16(e.markerDuration);
}

// An unused entry has to pass as well, since all entries are saved whether in use or not: its type
// may be kEmplacementUnused, its node kBattleNoRouteNode and its stage object -1. The two flags
// must be exactly 0 or 1.
bool ValidEmplacement(const EmplacementEntry& e) {
  return InRange(e.type, kEmplacementUnused, kEmplacementMaxType) && InRange(e.side, 0, 2) &&
         InRange(e.node, 0, kBattleNoRouteNode) && e.stageObject >= -1 && Finite(e.position, 3) &&
         std::isfinite(e.markerRadius) && e.started <= 1 && e.fired <= 1;
}

template <typename Io, typename R>
void MoveVisionMarkers(Io& io, R& pool) {
  // The markers come first, then the lists that name them, then the free ring with its head and
  // count. Lists and ring are saved at full length, so the saved size does not depend on how many
  // markers are active.
  for (auto& m : pool.markers) {
    io.I16(m.delay);
    io.I16(m.age);
    io.I16(m.duration);
    io.U8(m.sideFlag);
    for (auto& v : m.position) io.F32(v);
    io.F32(m.radius);
  }
  for (auto& list : pool.lists) {
    for (auto& v : list.entries) io.U8(v);
    io.I8(list.count);
  }
  for (auto& v : pool.freeRing) io.U8(v);
  io.I8(pool.freeHead);
  io.I8(pool.freeCount);
}

// Checks in two passes: first that each number is in range, then that no marker is placed twice.
// The second pass uses the saved numbers as indexes into a local array and relies on the first.
bool ValidVisionMarkers(const VisionMarkerPool& pool) {
  for (const VisionMarker& m : pool.markers) {
    if (!Finite(m.position, 3) || !std::isfinite(m.radius) || m.sideFlag > 1) return false;
  }
  for (const VisionMarkerList& list : pool.lists) {
    // The count is checked before the loop uses it, so a damaged count cannot lead the loop past
    // the list's entries. Only the first `count` entries are checked, as the rest are not in use.
    if (!InRange(list.count, 0, kVisionMarkerListCapacity)) return false;
    for (int32_t i = 0; i < list.count; ++i) {
      if (list.entries[i] >= kVisionMarkers) return false;
    }
  }
  for (uint8_t v : pool.freeRing) {
    if (v >= kVisionMarkers) return false;
  }
  if (!InRange(pool.freeCount, 0, kVisionMarkers) || !InRange(pool.freeHead, 0, kVisionMarkers - 1)) return false;
  // A marker is free or in one list, once: one in two places would be
  // handed out again while a list still holds it.
  bool placed[kVisionMarkers] = {};
  // Marks a marker as placed and fails when it was placed before. The free ring and all lists
  // share the one array, so a marker that is free and also listed is caught just like one that is
  // listed twice.
  const auto place = [&placed](uint8_t marker) {
    if (placed[marker]) return false;
    placed[marker] = true;
    return true;
  };
  for (int32_t i = 0; i < pool.freeCount; ++i) {
    // The ring wraps at the number of markers: from the last slot the walk goes on at slot 0.
    if (!place(pool.freeRing[(pool.freeHead + i) % kVisionMarkers])) return false;
  }
  for (const VisionMarkerList& list : pool.lists) {
    for (int32_t i = 0; i < list.count; ++i) {
      if (!place(list.entries[i])) return false;
    }
  }
  return true;
}

// ---------------------------------------------------------- the section

// Runs `write` for each of `count` entries of `size` bytes from `offset`.
template <typename Write>
bool ForEachEntry(uint8_t* section, uint32_t offset, uint32_t size, int32_t count, Write write) {
  bool ok = true;
  // The call stands to the left of `&&` so that it runs for each entry even after one has failed.
  // With the operands swapped, the first failure would leave all later entries zero.
  for (int32_t i = 0; i < count; ++i) ok = write(section + offset + static_cast<uint32_t>(i) * size, i) && ok;
  return ok;
}

// The reading counterpart of ForEachEntry. It stops at the first entry that fails, since a section
// with one damaged entry is refused as a whole and nothing is gained by reading on.
template <typename Read>
bool ForEachSaved(const uint8_t* section, uint32_t offset, uint32_t size, int32_t count, Read read) {
  for (int32_t i = 0; i < count; ++i) {
    if (!read(section + offset + static_cast<uint32_t>(i) * size, i)) return false;
  }
  return true;
}

}  // namespace

// ------------------------------------------------ unit and player entries

void GetUnitSavePosition(const BattleUnitRecord& unit, float out[4]) {
  // A unit without an actor is saved at the origin. The fourth component is 1 in all cases and is
  // not part of the saved entry.
  out[0] = out[1] = out[2] = 0.0f;
  out[3] = 1.0f;
  if (InRange(unit.index, 0, kBattleUnits - 1)) {
    if (const hxgl::S_VECTOR4* p = GetActorPosition(unit.index)) {
      out[0] = p->x;
      out[1] = p->y;
      out[2] = p->z;
    }
  }
  // Only a unit with the fixed flag can have its actor's position replaced by the one kept for its
  // player. For other units the actor's position, or the origin, is final.
  if ((unit.flags & kUnitFlagFixed) == 0) return;
  const BattlePlayerBlock* players = GetCurrentBattlePlayerBlock();
  const auto keep = GetBattleSceneServices().playerKeepPosition;
  // Without a player block or the scene's service the position found so far stands, so the
  // function gives a usable result outside a full scene too.
  if (players == nullptr || keep == nullptr) return;
  for (int32_t p = 0; p < kBattlePlayerCount; ++p) {
    if (players->players[p].unit != unit.index) continue;
    float kept[3];
    // When the service has no position for this player, the actor's position stays. The search
    // ends at the first player holding the unit either way.
    if (keep(p, kept)) {
      out[0] = kept[0];
      out[1] = kept[1];
      out[2] = kept[2];
    }
    return;
  }
}

// Writes one of two forms. A unit in a group gets the full entry; one whose group number lies past
// the last group gets that number alone. The reader tells them apart by the group field, which
// therefore has to sit at the same byte in both.
bool WriteUnitEntry(uint8_t* entry, const BattleUnitRecord& unit) {
  if (entry == nullptr) return false;
  SaveEntryWriter io(entry, kUnitEntryBytes);
  if (unit.group > kBattleGroups - 1) {
    // Byte 36 is where the full form has its group: eight floats take 32 bytes and two 16-bit
    // values take 4. The other bytes are not written and keep the zeros of the cleared section. A
    // group number above 65535 is saved as 65535 because the field has 16 bits.
    io.At(36);
    io.U16(unit.group < 0 ? kBattleNoGroup : (unit.group > 0xFFFF ? 0xFFFF : unit.group));
    return io.Clean();
  }
  float position[4];
  GetUnitSavePosition(unit, position);
  // Actor queries are made only for an index that names a unit. Without one the heading is saved
  // as 0 and the actor as -1, which the reader accepts.
  const bool hasActor = InRange(unit.index, 0, kBattleUnits - 1);
  const float heading = hasActor ? GetActorDirection(unit.index) : 0.0f;
  for (int32_t i = 0; i < 3; ++i) io.F32(position[i]);
  io.F32(heading);
  io.F32(unit.strength);
  io.F32(unit.maximumStrength);
  io.F32(unit.floats[0]);
  io.F32(unit.floats[1]);
  io.I16(hasActor ? unit.index : -1);
  io.I16(unit.masterRow);
  io.U16(unit.group);
  // The group ends at byte 38, so bytes 38 and 39 stay unused and the items start at 40.
  // ReadUnitEntry makes the same jump.
  io.At(40);
  // The two items the unit drops when it falls.
  io.I16(unit.itemSlots[0]);
  io.I16(unit.itemSlots[1]);
  io.U8(unit.word30);
  io.U8(unit.flags);
  io.U8(unit.colour);
  return io.Clean();
}

// Reads into a local entry and copies it out only once all checks have passed, so `out` is
// unchanged on failure.
bool ReadUnitEntry(const uint8_t* entry, SavedUnitEntry* out) {
  if (entry == nullptr || out == nullptr) return false;
  SavedUnitEntry u{};
  SaveEntryReader io(entry, kUnitEntryBytes);
  for (float& v : u.position) io.F32(v);
  io.F32(u.heading);
  io.F32(u.strength);
  io.F32(u.maximumStrength);
  io.F32(u.values[0]);
  io.F32(u.values[1]);
  io.I16(u.actor);
  io.I16(u.modelRow);
  io.U16(u.group);
  io.At(40);
  io.I16(u.items[0]);
  io.I16(u.items[1]);
  io.U8(u.slot);
  io.U8(u.flags);
  io.U8(u.colour);
  if (io.Overrun()) return false;
  // The other fields are checked only for a unit that is in a group. For the rest the writer saved
  // nothing but the group number, so a caller has to look at the group before it uses any other
  // field.
  if (u.group < kBattleGroups) {
    // An actor of -1 stands for none, and the slot may be kUnitNoSlot. A colour must be 0, 1, 2 or
    // 255: a saved 3 fails, as does 254.
    if (!Finite(u.position, 3) || !std::isfinite(u.heading) || !std::isfinite(u.strength) ||
        !std::isfinite(u.maximumStrength) || !Finite(u.values, 2) || !InRange(u.actor, -1, kBattleUnits - 1) ||
        !InRange(u.slot, 0, kUnitNoSlot) || (u.colour > 2 && u.colour != kNoColour)) {
      return false;
    }
  }
  *out = u;
  return true;
}

bool WritePlayerEntry(uint8_t* entry, const BattlePlayerRecord& player) {
  if (entry == nullptr) return false;
  SaveEntryWriter io(entry, kPlayerEntryBytes);
  MovePlayer(io, player);
  return io.Clean();
}

// Uses the same field list as the writer and accepts the record on ValidPlayer's terms.
bool ReadPlayerEntry(const uint8_t* entry, BattlePlayerRecord* player) {
  return ReadSaveEntry(
      entry, kPlayerEntryBytes, player, [](auto& io, auto& r) { MovePlayer(io, r); },
      [](const BattlePlayerRecord& r) { return ValidPlayer(r); });
}

// ---------------------------------------------------- companion entries

bool WriteReinforcementTable(uint8_t* region, const ReinforcementTable& table) {
  if (region == nullptr) return false;
  // The limit is the whole region up to the emplacements, which may be more than the table needs.
  // Bytes after the table stay as the caller left them.
  SaveEntryWriter io(region, kReinforcementRegionBytes);
  MoveReinforcements(io, table);
  return io.Clean();
}

bool ReadReinforcementTable(const uint8_t* region, ReinforcementTable* table) {
  return ReadSaveEntry(
      region, kReinforcementRegionBytes, table, [](auto& io, auto& r) { MoveReinforcements(io, r); },
      [](const ReinforcementTable& r) { return ValidReinforcements(r); });
}

// The region holds the entries at a fixed stride, then a list of the entries in use with one byte
// for each possible entry, then the free ring with its head and count. The list can be shorter
// than its room, so the ring is found by its offset and not by where the list ends.
bool WriteEmplacementTable(uint8_t* region, const EmplacementTable& table) {
  if (region == nullptr) return false;
  SaveEntryWriter io(region, kEmplacementRegionBytes);
  for (const EmplacementEntry& e : table.entries) {
    const uint32_t start = io.Used();
    MoveEmplacement(io, e);
    // Goes to the next entry's start whatever the fields took, so entry i begins at i times the
    // entry size.
    io.At(start + kEmplacementEntryWords * 4);
  }
  // The entries in use, in index order, ended by 80.
  int32_t listed = 0;
  // With entries 2 and 5 in use the list reads 2, 5, 80. An end mark is written only while there
  // is room for it: with all 80 in use the list fills its bytes exactly, and the mark would
  // otherwise land on the first byte of the free ring.
  for (int32_t i = 0; i < kEmplacementEntries; ++i) {
    if (table.entries[i].type == kEmplacementUnused) continue;
    io.U8(i);
    ++listed;
  }
  if (listed < kEmplacementEntries) io.U8(kEmplacementEntries);
  // Skips what the list left unused, so the free ring starts at the same byte for any number of
  // entries in use.
  io.At(kEmplacementListOffset + kEmplacementEntries);
  for (const uint8_t& v : table.freeRing) io.U8(v);
  io.I8(table.freeHead);
  io.I8(table.freeCount);
  return io.Clean();
}

// Reads the table and the list of entries in use together. `entries`, `list` and `count` change
// only when the whole region has passed; on failure all three are as they were.
bool ReadEmplacementEntries(const uint8_t* region, EmplacementTable* entries, uint8_t list[kEmplacementEntries],
                            int32_t* count) {
  if (region == nullptr || entries == nullptr || list == nullptr || count == nullptr) return false;
  // Starts from the caller's table, so the caller has to hand in an initialized one: anything the
  // region does not carry keeps the value it had there.
  EmplacementTable copy = *entries;
  SaveEntryReader io(region, kEmplacementRegionBytes);
  for (EmplacementEntry& e : copy.entries) {
    const uint32_t start = io.Used();
    MoveEmplacement(io, e);
    if (!ValidEmplacement(e)) return false;
    io.At(start + kEmplacementEntryWords * 4);
  }
  uint8_t saved[kEmplacementEntries];
  int32_t listed = 0;
  bool named[kEmplacementEntries] = {};
  // Ends at the first value of 80 or more, or after 80 entries when there is no end mark. The end
  // mark is stored in `saved` but not counted: 2, 5, 80 leaves `listed` at 2.
  for (; listed < kEmplacementEntries; ++listed) {
    io.U8(saved[listed]);
    if (saved[listed] >= kEmplacementEntries) break;
    // An entry listed twice would register its stage object twice.
    if (named[saved[listed]]) return false;
    named[saved[listed]] = true;
  }
  io.At(kEmplacementListOffset + kEmplacementEntries);
  for (uint8_t& v : copy.freeRing) io.U8(v);
  io.I8(copy.freeHead);
  io.I8(copy.freeCount);
  // Tested once after the last read. It has to come before the results are handed out, since
  // values read past the limit mean nothing.
  if (io.Overrun()) return false;
  // Checked over the full ring, in use or not, because a slot's value is an entry number wherever
  // the head later stands.
  for (uint8_t v : copy.freeRing) {
    if (v >= kEmplacementEntries) return false;
  }
  if (!InRange(copy.freeCount, 0, kEmplacementEntries) || !InRange(copy.freeHead, 0, kEmplacementEntries - 1)) {
    return false;
  }
  *entries = copy;
  // Copies only the entries that were listed. What lies behind them in `list` is not touched, so
  // the caller must go by `count`.
  std::memcpy(list, saved, static_cast<size_t>(listed));
  *count = listed;
  return true;
}

bool WriteVisionMarkerPool(uint8_t* region, const VisionMarkerPool& pool) {
  if (region == nullptr) return false;
  // Bounded by the start of the event state, which follows the markers in the companion section
  // and has a writer of its own.
  SaveEntryWriter io(region, kVisionMarkerRegionBytes);
  MoveVisionMarkers(io, pool);
  return io.Clean();
}

bool ReadVisionMarkerPool(const uint8_t* region, VisionMarkerPool* pool) {
  return ReadSaveEntry(
      region, kVisionMarkerRegionBytes, pool, [](auto& io, auto& r) { MoveVisionMarkers(io, r); },
      [](const VisionMarkerPool& r) { return ValidVisionMarkers(r); });
}

// ------------------------------------------------------ the battle section

bool WriteBattleDataSection(uint8_t* section, uint32_t bytes) {
  const BattleDataBlock* block = GetBattleDataBlock();
  if (section == nullptr || block == nullptr || bytes < kBattleDataSectionBytes) return false;
  // Gaps between the parts, and parts the battle does not have, are left as zeros. The entry
  // writers rely on this too: a unit outside the groups writes only two bytes of its entry.
  std::memset(section, 0, kBattleDataSectionBytes);
  bool ok = WriteGameModeStateEntry(section + kSectionModeState, *GetGameModeState(), *block);
  // From here on the earlier result stands to the right of `&&`, so each part is written even when
  // one before it failed, and the failure still reaches the return value.
  ok = ForEachEntry(section, kSectionRouteNodes, kRouteNodeEntryBytes, kBattleRouteNodes,
                    [block](uint8_t* e, int32_t i) { return WriteRouteNodeEntry(e, block->routeNodes[i]); }) &&
       ok;
  ok = ForEachEntry(section, kSectionBases, kBaseEntryBytes, kBattleBases,
                    [block](uint8_t* e, int32_t i) { return WriteBaseEntry(e, block->bases[i]); }) &&
       ok;
  ok = ForEachEntry(section, kSectionMapSlots, kMapSlotEntryBytes, kBattleMapSlots,
                    [block](uint8_t* e, int32_t i) { return WriteMapSlotEntry(e, block->mapSlots[i]); }) &&
       ok;
  ok = ForEachEntry(section, kSectionAreas, kAreaEntryBytes, kBattleAreas,
                    [block](uint8_t* e, int32_t i) { return WriteAreaEntry(e, block->areas[i]); }) &&
       ok;
  ok = ForEachEntry(section, kSectionRouteZones, kRouteZoneEntryBytes, kBattleRouteZones,
                    [block](uint8_t* e, int32_t i) { return WriteRouteZoneEntry(e, block->routeZones[i]); }) &&
       ok;
  ok = WriteMapRecordEntry(section + kSectionMapRecord, *block) && ok;
  ok = ForEachEntry(section, kSectionSides, kSideEntryBytes, kBattleDataSides,
                    [block](uint8_t* e, int32_t i) { return WriteSideEntry(e, block->sides[i]); }) &&
       ok;
  ok = ForEachEntry(section, kSectionArmies, kArmyEntryBytes, kBattleArmies,
                    [block](uint8_t* e, int32_t i) { return WriteArmyEntry(e, block->armies[i]); }) &&
       ok;
  ok = ForEachEntry(section, kSectionGroups, kGroupEntryBytes, kBattleGroups,
                    [block](uint8_t* e, int32_t i) { return WriteGroupEntry(e, block->groups[i]); }) &&
       ok;
  ok = ForEachEntry(section, kSectionUnits, kUnitEntryBytes, kBattleUnits,
                    [block](uint8_t* e, int32_t i) { return WriteUnitEntry(e, block->units[i]); }) &&
       ok;
  // Without a player block the player entries stay zero. Such entries still read back, since zero
  // lies within all of the ranges ValidPlayer tests.
  if (const BattlePlayerBlock* players = GetCurrentBattlePlayerBlock()) {
    ok = ForEachEntry(section, kSectionPlayers, kPlayerEntryBytes, kBattlePlayerCount,
                      [players](uint8_t* e, int32_t i) { return WritePlayerEntry(e, players->players[i]); }) &&
         ok;
  }
  ok = WriteTallyArea(section + kSectionTallyArea, *block) && ok;
  // The order entries' state words, then their side words.
  for (int32_t i = 0; i < kBattleOrderEntries; ++i) {
    // The states and sides are two separate runs of 16-bit words, not pairs. Order 3 has its state
    // at byte 6 of this part and its side at byte 6 after the last state. The state's word number
    // is four higher than its index in `placement`, hence the subtraction.
    const BattleOrderEntry& order = block->sideOrder.orders[i];
    // Each writer is limited to the two bytes of its own word, so a wrong field width cannot spill
    // into the next order's word.
    SaveEntryWriter state(section + kSectionOrderStates + 2u * static_cast<uint32_t>(i), 2);
    state.I16(order.placement[kOrderWordState - 4]);
    SaveEntryWriter side(section + kSectionOrderStates + 2u * static_cast<uint32_t>(kBattleOrderEntries + i), 2);
    side.I16(order.side);
    ok = state.Clean() && side.Clean() && ok;
  }
  ok = ForEachEntry(section, kSectionSideSetup, kSideSetupSaveEntryBytes, kBattleSideSetupEntries,
                    [block](uint8_t* e, int32_t i) { return WriteSideSetupEntry(e, block->sideSetup[i]); }) &&
       ok;
  const BattleSceneServices& services = GetBattleSceneServices();
  // The battle objects are written through a scene service. When none is set, their region stays
  // zero and that alone is not a failure.
  if (services.writeBattleObjects != nullptr) {
    ok = services.writeBattleObjects(section + kSectionBattleObjects, kSectionStratagemBoard - kSectionBattleObjects) &&
         ok;
  }
  // The board's limit is the distance to the battle settings, so it cannot run into the set-up
  // that is copied in below.
  if (const StratagemBoard* board = GetStratagemBoard()) {
    ok = WriteStratagemBoardRegion(section + kSectionStratagemBoard, kSectionBattleSettings - kSectionStratagemBoard,
                                   *board) &&
         ok;
  }
  // The set-up the battle was started from, byte for byte (what kind of
  // battle runs and who takes part). Left zero when none is published.
  if (const BattleSetup* setup = GetBattleSetup()) std::memcpy(section + kSectionBattleSettings, setup, kBattleSetupBytes);
  return ok;
}

// Fills `block` entry by entry, so after a failure it holds a mix of saved and earlier values.
// Give it a scratch block, or a section that has already passed CheckBattleDataSection. The
// game-mode image, the units and the players go into `extras` and not into the block, so a caller
// has to take them from there.
bool ReadBattleDataSection(const uint8_t* section, uint32_t bytes, BattleDataBlock* block,
                           BattleSectionExtras* extras) {
  if (section == nullptr || block == nullptr || extras == nullptr || bytes < kBattleDataSectionBytes) return false;
  if (!ReadGameModeStateEntry(section + kSectionModeState, extras->modeImage, block)) return false;
  // The chain stops at the first part that fails. Sides, armies and groups get their index along
  // with the entry, the other tables only the entry. A group whose saved army is out of range
  // counts as read without its entry being looked at further, so the block's own record for it
  // stays as it was.
  bool ok = ForEachSaved(section, kSectionRouteNodes, kRouteNodeEntryBytes, kBattleRouteNodes,
                         [block](const uint8_t* e, int32_t i) { return ReadRouteNodeEntry(e, &block->routeNodes[i]); }) &&
            ForEachSaved(section, kSectionBases, kBaseEntryBytes, kBattleBases,
                         [block](const uint8_t* e, int32_t i) { return ReadBaseEntry(e, &block->bases[i]); }) &&
            ForEachSaved(section, kSectionMapSlots, kMapSlotEntryBytes, kBattleMapSlots,
                         [block](const uint8_t* e, int32_t i) { return ReadMapSlotEntry(e, &block->mapSlots[i]); }) &&
            ForEachSaved(section, kSectionAreas, kAreaEntryBytes, kBattleAreas,
                         [block](const uint8_t* e, int32_t i) { return ReadAreaEntry(e, &block->areas[i]); }) &&
            ForEachSaved(section, kSectionRouteZones, kRouteZoneEntryBytes, kBattleRouteZones,
                         [block](const uint8_t* e, int32_t i) { return ReadRouteZoneEntry(e, &block->routeZones[i]); }) &&
            ReadMapRecordEntry(section + kSectionMapRecord, block) &&
            ForEachSaved(section, kSectionSides, kSideEntryBytes, kBattleDataSides,
                         [block](const uint8_t* e, int32_t i) { return ReadSideEntry(e, i, &block->sides[i]); }) &&
            ForEachSaved(section, kSectionArmies, kArmyEntryBytes, kBattleArmies,
                         [block](const uint8_t* e, int32_t i) { return ReadArmyEntry(e, i, &block->armies[i]); }) &&
            ForEachSaved(section, kSectionGroups, kGroupEntryBytes, kBattleGroups,
                         [block](const uint8_t* e, int32_t i) {
                           // A group the save left unused is reset by the
                           // resume, whatever its entry holds.
                           return ReadGroupEntryArmy(e) >= kBattleArmies || ReadGroupEntry(e, i, &block->groups[i]);
                         }) &&
            ForEachSaved(section, kSectionUnits, kUnitEntryBytes, kBattleUnits,
                         [extras](const uint8_t* e, int32_t i) { return ReadUnitEntry(e, &extras->units[i]); }) &&
            ForEachSaved(section, kSectionPlayers, kPlayerEntryBytes, kBattlePlayerCount,
                         [extras](const uint8_t* e, int32_t i) { return ReadPlayerEntry(e, &extras->players[i]); }) &&
            ReadTallyArea(section + kSectionTallyArea, block);
  if (!ok || !ReadOrderStates(section, block)) return false;
  ok = ForEachSaved(section, kSectionSideSetup, kSideSetupSaveEntryBytes, kBattleSideSetupEntries,
                    [block](const uint8_t* e, int32_t i) { return ReadSideSetupEntry(e, &block->sideSetup[i]); });
  if (!ok) return false;
  // The board and the battle objects are checked here, each read into one
  // of its own; the resume reads them into the battle's.
  StratagemBoard board;
  // Both are constructed before they are read into, and both are dropped on return. A true result
  // therefore says only that these two regions read whole; their contents have to be read again by
  // whoever needs them.
  ConstructStratagemInstanceSet(&board);
  BattleObjectTable objects;
  ConstructBattleObjectTable(&objects);
  return ReadStratagemBoardRegion(section + kSectionStratagemBoard, kSectionBattleSettings - kSectionStratagemBoard,
                                  &board) &&
         ReadBattleObjectRegion(section + kSectionBattleObjects, kSectionStratagemBoard - kSectionBattleObjects,
                                &objects);
}

// Reads back the two runs of words that WriteBattleDataSection lays down. Each order is stored as
// soon as it has passed, so the orders before a bad one are already changed when this fails.
bool ReadOrderStates(const uint8_t* section, BattleDataBlock* block) {
  if (section == nullptr || block == nullptr) return false;
  for (int32_t i = 0; i < kBattleOrderEntries; ++i) {
    int32_t state = 0;
    int32_t side = 0;
    SaveEntryReader stateIo(section + kSectionOrderStates + 2u * static_cast<uint32_t>(i), 2);
    stateIo.I16(state);
    SaveEntryReader sideIo(section + kSectionOrderStates + 2u * static_cast<uint32_t>(kBattleOrderEntries + i), 2);
    sideIo.I16(side);
    // The side is read as a signed word, so a saved -1 comes back as -1 and not as 65535. It is
    // tested before either value of this order is stored.
    if (!InRange(side, -1, 1)) return false;
    block->sideOrder.orders[i].placement[kOrderWordState - 4] = state;
    block->sideOrder.orders[i].side = side;
  }
  return true;
}

// Finds out whether the section would read whole by reading it into scratch memory. False also
// means that the memory was not to be had, so a failure does not prove the section damaged.
bool CheckBattleDataSection(const uint8_t* section, uint32_t bytes) {
  if (section == nullptr || bytes < kBattleDataSectionBytes) return false;
  BattleDataBlock* scratch = NewOnProgramHeap<BattleDataBlock>();
  BattleSectionExtras* extras = NewOnProgramHeap<BattleSectionExtras>();
  bool ok = false;
  if (scratch != nullptr && extras != nullptr) {
    // The block is constructed first so that the entry readers work on an initialized one, as they
    // do in a real battle.
    ConstructBattleData(scratch);
    ok = ReadBattleDataSection(section, bytes, scratch, extras);
  }
  // Reached on both paths, so nothing stays allocated when only one of the two could be had.
  DeleteOnProgramHeap(extras);
  DeleteOnProgramHeap(scratch);
  return ok;
}

// ---------------------------------------------------- the simulation section

namespace {

// These offsets are written out as numbers, and the asserts below tie them to the entry sizes. The
// tick at 136352, for example, takes 4 bytes, so the escort area has to start at 136356. A change
// to one entry size means new numbers for all parts after it.
constexpr uint32_t kOffArmyAi = 0;
constexpr uint32_t kOffGroupAi = 32000;
constexpr uint32_t kOffPlayerMounts = kSimulationPlayerMounts;
constexpr uint32_t kPlayerMountBytes = kPlayerMountEntryBytes;
constexpr uint32_t kOffSideAi = 113640;
constexpr uint32_t kOffSpawnSpots = 115344;
constexpr uint32_t kOffRequests = 118672;
constexpr uint32_t kOffTick = 136352;
constexpr uint32_t kOffEscorts = 136356;
constexpr uint32_t kOffBaseAi = 137964;
constexpr uint32_t kOffNodeBytes = 157244;
static_assert(kOffGroupAi == kOffArmyAi + kSimArmies * kArmyAiEntryBytes);
static_assert(kOffPlayerMounts == kOffGroupAi + kSimGroups * kGroupAiEntryBytes);
static_assert(kOffSideAi == kOffPlayerMounts + 2 * kPlayerMountBytes);
static_assert(kOffSpawnSpots == kOffSideAi + kSimSideRequests * kSideAiEntryBytes);
static_assert(kOffRequests == kOffSpawnSpots + kSimSpawnSpots * kSpawnSpotEntryBytes);
static_assert(kOffTick == kOffRequests + (kSimAiRequests + 2 * kSimSecondaryRequests) * kAiRequestEntryBytes);
static_assert(kOffEscorts == kOffTick + 4);
static_assert(kOffBaseAi == kOffEscorts + kEscortAreaBytes);
static_assert(kOffNodeBytes == kOffBaseAi + kSimBases * kBaseAiEntryBytes);
static_assert(kSimulationSectionBytes == kOffNodeBytes + kSimRouteNodes);

// The players' mounts: the first two mount records owned by a player's
// unit, each at its player's slot; x, y, z -1 and the rest 0 for none.
bool WritePlayerMounts(uint8_t* section, const BattleSimBlock& sim) {
  // Both slots are first set to "no mount" and then overwritten by the mounts found. The mounts
  // are taken in table order and a player's slot is filled once, so a second mount with the same
  // owner is passed over.
  bool ok = true;
  bool filled[2] = {false, false};
  const BattlePlayerBlock* players = GetCurrentBattlePlayerBlock();
  for (int32_t p = 0; p < 2; ++p) {
    SaveEntryWriter io(section + kOffPlayerMounts + static_cast<uint32_t>(p) * kPlayerMountBytes,
                       kPlayerMountBytes);
    // Only the position is written here. The zeros in the rest of the entry come from the section
    // having been cleared, so this has to run after the clearing.
    for (int32_t i = 0; i < 3; ++i) io.F32(-1.0f);
  }
  // A battle without players is not a failure: both slots already say that there is no mount.
  if (players == nullptr) return true;
  for (const MountRecord& mount : sim.mounts) {
    int32_t player = -1;
    for (int32_t p = 0; p < kBattlePlayerCount; ++p) {
      // The test against kBattleNoUnit keeps a player without a unit from being matched to a mount
      // whose owner field holds that same number.
      if (players->players[p].unit != kBattleNoUnit && players->players[p].unit == mount.ownerUnit) player = p;
    }
    if (player < 0 || filled[player]) continue;
    filled[player] = true;
    int32_t linked = -1;
    // Mounts are numbered after the units as actors: with 150 units, mount 7 is actor 157. Owning
    // a mount is not enough to count as riding it; the mount's actor must be linked to the owner's
    // unit at this moment.
    const bool rides = GetActorLinkedIndex(kBattleUnits + mount.mount, &linked) && linked == mount.ownerUnit;
    SaveEntryWriter io(section + kOffPlayerMounts + static_cast<uint32_t>(player) * kPlayerMountBytes,
                       kPlayerMountBytes);
    io.F32(mount.position.x);
    io.F32(mount.position.y);
    io.F32(mount.position.z);
    io.U8(static_cast<uint8_t>(rides ? 1 : 0));
    // The position takes 12 bytes and the riding flag byte 12. The jump leaves bytes 13 to 15
    // unused and puts the mount's number at byte 16.
    io.At(16);
    io.I32(mount.mount);
    ok = io.Clean() && ok;
    if (filled[0] && filled[1]) break;
  }
  return ok;
}

}  // namespace

bool WriteSimulationSection(uint8_t* section, uint32_t bytes) {
  const BattleSimBlock* sim = GetBattleSimBlock();
  if (section == nullptr || sim == nullptr || bytes < kSimulationSectionBytes) return false;
  // Clearing comes before all the writers, since WritePlayerMounts counts on zeros behind the
  // positions it sets.
  std::memset(section, 0, kSimulationSectionBytes);
  const auto speed = GetBattleSceneServices().armySpeedPercent;
  bool ok = true;
  for (int32_t i = 0; i < kSimArmies; ++i) {
    const ArmyAiRecord& record = sim->armies[i];
    // The speed percentage is not taken from the record itself but asked of the scene for each
    // army. Without that service 100 is saved.
    const int32_t percent = speed != nullptr ? speed(&record) : 100;
    ok = WriteArmyAiEntry(section + kOffArmyAi + static_cast<uint32_t>(i) * kArmyAiEntryBytes, record, percent) && ok;
  }
  for (int32_t i = 0; i < kSimGroups; ++i) {
    ok = WriteGroupAiEntry(section + kOffGroupAi + static_cast<uint32_t>(i) * kGroupAiEntryBytes, sim->groups[i]) && ok;
  }
  ok = WritePlayerMounts(section, *sim) && ok;
  for (int32_t i = 0; i < kSimSideRequests; ++i) {
    ok = WriteSideAiEntry(section + kOffSideAi + static_cast<uint32_t>(i) * kSideAiEntryBytes, sim->sideRequests[i]) &&
         ok;
  }
  for (int32_t i = 0; i < kSimSpawnSpots; ++i) {
    ok = WriteSpawnSpotEntry(section + kOffSpawnSpots + static_cast<uint32_t>(i) * kSpawnSpotEntryBytes,
                             sim->spawnSpots[i]) &&
         ok;
  }
  // The three request tables lie back to back and one running offset serves them all. Their order
  // here has to match the order in ReadSimulationSection, because nothing in the saved bytes tells
  // the tables apart.
  uint32_t at = kOffRequests;
  for (const AiRequestRecord& r : sim->requests.requests) {
    ok = WriteAiRequestEntry(section + at, r) && ok;
    at += kAiRequestEntryBytes;
  }
  for (const AiRequestRecord& r : sim->requests.firstSecondary) {
    ok = WriteAiRequestEntry(section + at, r) && ok;
    at += kAiRequestEntryBytes;
  }
  for (const AiRequestRecord& r : sim->requests.secondSecondary) {
    ok = WriteAiRequestEntry(section + at, r) && ok;
    at += kAiRequestEntryBytes;
  }
  // The tick is copied as it lies in memory, and the reader copies it back the same way.
  std::memcpy(section + kOffTick, &sim->tick, 4);
  ok = WriteEscortArea(section + kOffEscorts, sim->escorts) && ok;
  for (int32_t i = 0; i < kSimBases; ++i) {
    ok = WriteBaseAiEntry(section + kOffBaseAi + static_cast<uint32_t>(i) * kBaseAiEntryBytes, sim->bases[i]) && ok;
  }
  std::memcpy(section + kOffNodeBytes, sim->nodeSideMasks, kSimRouteNodes);
  return ok;
}

// Reads each part straight into `sim`, so a failure leaves it partly filled; a caller that cannot
// accept that checks the section first. The players' mounts are not read here, as they have no
// place of their own in the block.
bool ReadSimulationSection(const uint8_t* section, uint32_t bytes, BattleSimBlock* sim) {
  if (section == nullptr || sim == nullptr || bytes < kSimulationSectionBytes) return false;
  for (int32_t i = 0; i < kSimArmies; ++i) {
    if (!ReadArmyAiEntry(section + kOffArmyAi + static_cast<uint32_t>(i) * kArmyAiEntryBytes, sim, &sim->armies[i])) {
      return false;
    }
  }
  for (int32_t i = 0; i < kSimGroups; ++i) {
    if (!ReadGroupAiEntry(section + kOffGroupAi + static_cast<uint32_t>(i) * kGroupAiEntryBytes, sim,
                          &sim->groups[i])) {
      return false;
    }
  }
  for (int32_t i = 0; i < kSimSideRequests; ++i) {
    if (!ReadSideAiEntry(section + kOffSideAi + static_cast<uint32_t>(i) * kSideAiEntryBytes, &sim->sideRequests[i])) {
      return false;
    }
  }
  for (int32_t i = 0; i < kSimSpawnSpots; ++i) {
    if (!ReadSpawnSpotEntry(section + kOffSpawnSpots + static_cast<uint32_t>(i) * kSpawnSpotEntryBytes,
                            &sim->spawnSpots[i])) {
      return false;
    }
  }
  uint32_t at = kOffRequests;
  // Same order as in WriteSimulationSection. The first table has its own length, and the pointer
  // comparison picks it; the two secondary tables share the other.
  for (AiRequestRecord* table : {sim->requests.requests, sim->requests.firstSecondary, sim->requests.secondSecondary}) {
    const int32_t count = table == sim->requests.requests ? kSimAiRequests : kSimSecondaryRequests;
    for (int32_t i = 0; i < count; ++i) {
      if (!ReadAiRequestEntry(section + at, &table[i])) return false;
      at += kAiRequestEntryBytes;
    }
  }
  if (!ReadEscortArea(section + kOffEscorts, &sim->escorts)) return false;
  for (int32_t i = 0; i < kSimBases; ++i) {
    if (!ReadBaseAiEntry(section + kOffBaseAi + static_cast<uint32_t>(i) * kBaseAiEntryBytes, &sim->bases[i])) {
      return false;
    }
  }
  // The tick and the node bytes are copied without a check of their own. They come last, so both
  // keep their old values when any entry above is refused.
  std::memcpy(&sim->tick, section + kOffTick, 4);
  std::memcpy(sim->nodeSideMasks, section + kOffNodeBytes, kSimRouteNodes);
  return true;
}

// Tries the section on a scratch block. As with the battle data, false can also mean that there
// was no memory for it.
bool CheckSimulationSection(const uint8_t* section, uint32_t bytes) {
  if (section == nullptr || bytes < kSimulationSectionBytes) return false;
  BattleSimBlock* scratch = NewOnProgramHeap<BattleSimBlock>();
  if (scratch == nullptr) return false;
  // The army and group readers are given the block as well as the record to fill, so it has to be
  // in a defined state before the first of them runs.
  ResetBattleSimBlock(scratch);
  const bool ok = ReadSimulationSection(section, bytes, scratch);
  DeleteOnProgramHeap(scratch);
  return ok;
}

// ----------------------------------------------------- the companion section

bool WriteCompanionSection(uint8_t* section, uint32_t bytes) {
  if (section == nullptr || bytes < kBattleCompanionSectionBytes) return false;
  // The clearing also covers the event state's region, which is not filled here. Its present word
  // of 0 means that no event state was saved, and WriteEventState expects a cleared region, so it
  // has to run after this.
  std::memset(section, 0, kBattleCompanionSectionBytes);
  // A table the battle does not have is saved empty, as it is made.
  ReinforcementTable emptyReinforcements;
  EmplacementTable emptyEmplacements;
  VisionMarkerPool emptyMarkers;
  const ReinforcementTable* reinforcements = GetReinforcementTable();
  const EmplacementTable* emplacements = GetEmplacementTable();
  const VisionMarkerPool* markers = GetVisionMarkerPool();
  // The substitutes are locals of this function and are initialized only when they are needed.
  // Their saved form is that of an empty table, so the reader needs no separate case for a missing
  // one.
  if (reinforcements == nullptr) {
    InitReinforcementTable(&emptyReinforcements);
    reinforcements = &emptyReinforcements;
  }
  if (emplacements == nullptr) {
    InitEmplacementTable(&emptyEmplacements);
    emplacements = &emptyEmplacements;
  }
  if (markers == nullptr) {
    InitVisionMarkerPool(&emptyMarkers);
    markers = &emptyMarkers;
  }
  // Three separate results, so that all three tables are written even if the first one fails.
  const bool a = WriteReinforcementTable(section + kCompanionReinforcements, *reinforcements);
  const bool b = WriteEmplacementTable(section + kCompanionEmplacements, *emplacements);
  const bool c = WriteVisionMarkerPool(section + kCompanionVisionMarkers, *markers);
  return a && b && c;
}

// Covers the reinforcements, the emplacements and the vision markers. The event state in the same
// section is not looked at; CheckEventState has to be called for it.
bool CheckCompanionSection(const uint8_t* section, uint32_t bytes) {
  if (section == nullptr || bytes < kBattleCompanionSectionBytes) return false;
  ReinforcementTable* reinforcements = NewOnProgramHeap<ReinforcementTable>();
  EmplacementTable* emplacements = NewOnProgramHeap<EmplacementTable>();
  VisionMarkerPool* markers = NewOnProgramHeap<VisionMarkerPool>();
  bool ok = false;
  if (reinforcements != nullptr && emplacements != nullptr && markers != nullptr) {
    // All three are initialized before reading, which ReadEmplacementEntries needs because it
    // starts from a copy of the table it is given.
    InitReinforcementTable(reinforcements);
    InitEmplacementTable(emplacements);
    InitVisionMarkerPool(markers);
    // The list and its count are only there because the reader demands them; this check does not
    // use what they hold.
    uint8_t list[kEmplacementEntries];
    int32_t count = 0;
    ok = ReadReinforcementTable(section + kCompanionReinforcements, reinforcements) &&
         ReadEmplacementEntries(section + kCompanionEmplacements, emplacements, list, &count) &&
         ReadVisionMarkerPool(section + kCompanionVisionMarkers, markers);
  }
  DeleteOnProgramHeap(markers);
  DeleteOnProgramHeap(emplacements);
  DeleteOnProgramHeap(reinforcements);
  return ok;
}
