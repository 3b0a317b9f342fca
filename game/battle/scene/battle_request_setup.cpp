/*
 * Turns a battle request and a loaded stage into the opening state of the battle data block. Bases
 * come first: the main bases are chosen, then the forward base between them, then the guarded
 * bases, and the per-side base lists are read off the result, since each step tests the `kind` and
 * `owner` left by the ones before. Officers go through the request: a numbering pass writes each
 * slot's `positionKey`, and the matching set-up pass copies the officers into the order entries of
 * those numbers. Realm placement works the same way, first choosing layout slots and then turning
 * them into map positions. Many steps draw from the shared random sequence, so their order also
 * decides the outcome.
 */
#include "game/battle/scene/battle_request_setup.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/core/math/math_constants.h"
#include "engine/core/shared_random.h"
#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/mode/battle_record_accessors.h"
#include "game/battle/mode/battle_values.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/mode/officer_master_rows.h"
#include "game/battle/mode/side_level.h"
#include "game/battle/scene/battle_data_setup.h"
#include "game/battle/scene/battle_preparation.h"
#include "game/battle/sim/army_deployment.h"
#include "game/battle/sim/route_table_build.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/character_record.h"
#include "game/data/state/game_state_root.h"
#include "game/data/tables/text_tables.h"

// Sections: the ops, areas, main and forward bases, guards, officer
// numbers and shares, realm entry placement, picture and purposes, the
// whole set-up.

namespace {

// Area codes from this value up mark an area without a code; such an area takes no cells and no
// base.
constexpr uint8_t kAreaUnused = 0x80;
const BattleRequestSetupOps kDefaultOps{};
// Not owned: an installed set must stay alive for as long as it is installed. Null brings the
// default set back.
const BattleRequestSetupOps* g_ops = nullptr;

// The battle parameters read here (thousandths).
constexpr int32_t kParamLevelHighest = 7;
constexpr int32_t kParamLevelLowest = 8;
constexpr int32_t kParamShareBase = 13;  // 13 side 0, 14 side 1
constexpr int32_t kParamShareScale = 15;
// Divided by 1000, the level a side must reach before it gets a forward base (kinds 0 and 1).
constexpr int32_t kParamForwardLevel = 44;
// Divided by 1000, the percentage points by which a candidate may be worse than the best and still
// be chosen.
constexpr int32_t kParamForwardSlack = 45;

// The last row itself, not a count: loops and range tests include it.
constexpr int32_t kMostOfficerRow = 2359;
constexpr int32_t kRoleFirstPlayer = 1;
constexpr int32_t kRoleSecondPlayer = 2;
constexpr uint8_t kCommanderMark = 0x2;
constexpr uint32_t kMainBaseFlag = 0x2;
// The key of an officer for whom no entry is left. It fits the byte key and lies above the entry
// ranges the set-up passes search, so such a slot is matched by none of them.
constexpr int32_t kNoEntry = 250;
// The main bases come from the request's base roles instead of a draw.
constexpr int32_t kKindOwnBases = 11;
constexpr int32_t kKindRealm = 12;
// Skips the level test for the forward base and, when no base qualifies, accepts any other base
// the side owns.
constexpr int32_t kKindForced = 10;
constexpr uint32_t kModeOwnPlacement = 0x400;

// The base record's `kind` marks a base's part in the battle (1 the side's
// main base, 2 guarded, 3 the forward base, 4 kept as it is) and `state`
// names it (0 main, 1 forward): the opening owners and the garrison rolls
// read the main base and the forward base by these kinds.
constexpr int32_t kMainBaseKind = 1;
// Given to bases with no defences and to a drawn share of each side's defended ones.
constexpr int32_t kGuardedBaseKind = 2;
constexpr int32_t kForwardBaseKind = 3;
// The guard assignment passes over a base of this kind and leaves it unchanged.
constexpr int32_t kKeptBaseKind = 4;
constexpr int32_t kMainBaseState = 0;
constexpr int32_t kForwardBaseState = 1;

// The raw value in thousandths, which callers divide themselves; a parameter that cannot be read
// counts as 0.
int32_t Param(int32_t entry) {
  int32_t value = 0;
  return GetBattleAiServices().tuningParameter(entry, &value) ? value : 0;
}

// Kind 11 counts as even here although it is odd, and 12 does not although it is even: only 0, 2,
// 4, 6, 8, 10 and 11 pass.
bool IsEvenKind(int32_t kind) { return kind == 11 || (kind >= 0 && kind <= 10 && kind % 2 == 0); }

// The base's own route node, else the first of its list; 128 none.
int32_t BaseNode(const BattleBaseRecord& base) {
  if (base.routeNode < kBattleRouteNodes) return base.routeNode;
  if (base.routeNodeCount > 0 && base.routeNodes[0] < kBattleRouteNodes) return base.routeNodes[0];
  return kBattleNoRouteNode;
}

// The distance from node `from` to node `to` on every link (table B, 16
// bits, 0xFFFF unreachable). While the route build runs, the column of
// `from` is built first: the table itself may still be empty.
int32_t NodeDistance(BattleDataBlock* block, RouteBuildState* routes, int32_t from, int32_t to) {
  // A base without a route node arrives here with a number outside the table; it is reported as
  // unreachable instead of being used as an index.
  if (from < 0 || from >= kBattleRouteNodes || to < 0 || to >= kBattleRouteNodes) return kRouteUnreachable;
  return ReadSecondRouteTableEntry(block, routes, from, &block->routeNodes[to], true);
}

// Entry `entry` of the order area when it is in use (side not -1).
BattleOrderEntry* UsedEntry(BattleDataBlock* block, int32_t entry) {
  // Null stands both for a number outside the order area and for an entry not in use, so callers
  // need one test for the two.
  if (entry < 0 || entry >= kBattleOrderEntries) return nullptr;
  BattleOrderEntry& record = block->sideOrder.orders[entry];
  return record.side != -1 ? &record : nullptr;
}

}  // namespace

const BattleRequestSetupOps& GetBattleRequestSetupOps() { return g_ops != nullptr ? *g_ops : kDefaultOps; }
void InstallBattleRequestSetupOps(const BattleRequestSetupOps* ops) { g_ops = ops; }

// A row passes when it has a character record with an index in range, its class byte is 0 to 3,
// and IsOfficerRow accepts it as well.
bool IsOfficerRowBitRow(int32_t row) {
  if (row < 0 || row > kMostOfficerRow) return false;
  const CharacterRecord* record = GetCharacterRecord(GetCharacterTable(), row);
  if (record == nullptr) return false;
  const int32_t kind = GetCharacterIndex(record);
  if (kind < 0 || kind > kMostOfficerRow) return false;
  // The class byte reads -1 when its stored value is out of range: such a
  // row is no low-class row.
  const int32_t classByte = GetMasterRowByte54(row);
  // Indexes 2308 and 2309 are exempt from the class test only; they still have to pass
  // IsOfficerRow.
  if (kind != 2308 && kind != 2309 && (classByte < 0 || classByte > 3)) return false;
  return IsOfficerRow(row);
}

// The person who leads an order entry: the named officer's character row, or the lead group's row
// when no officer is named. Returns -1 when neither gives a row in range.
int32_t GetEntryOfficerPerson(const BattleDataBlock* block, int32_t entry) {
  if (block == nullptr || entry < 0 || entry >= kBattleOrderEntries) return -1;
  const BattleOrderEntry& record = block->sideOrder.orders[entry];
  const int32_t officer = *OrderEntryWordAt(&record, kOrderWordOfficer);
  int32_t row = -1;
  if (IsOfficer(officer)) {
    row = GetRootOfficerCharacter(officer);
  } else if (CountTemplateGroups(record) > 0) {
    // No officer named: the army is led by its lead group's row, as the
    // deployment reads it.
    row = GetTemplateGroup(record, 0).masterRow;
  }
  // Also catches the -1 left when the entry has neither an officer nor a template group.
  if (row < 0 || row > kMostOfficerRow) return -1;
  return GetMasterRowPersonId(row);
}

// Built once, on the first call, and kept until the program ends, so the reference can be
// installed without further care for its lifetime. Members not set here keep their defaults.
const BattleRequestSetupOps& GetMasterDataRequestSetupOps() {
  static const BattleRequestSetupOps ops = [] {
    BattleRequestSetupOps set;
    set.purposeText = &GetBattlePurposeText;
    // Looks up the current battle data block at each call, so the answer follows that block and
    // not one held from the time the set was built.
    set.entryPerson = [](int32_t entry) { return GetEntryOfficerPerson(GetBattleDataBlock(), entry); };
    set.officerRowEligible = &IsOfficerRowBitRow;
    return set;
  }();
  return ops;
}

// ------------------------------------------------------------------ areas

void AssignAreaCells(BattleDataBlock* block) {
  // Writes to each grid cell the index of the area whose code is one of the cell's two route
  // nodes. Areas run in rising order, so a cell matching two areas ends with the higher index; a
  // cell matching none keeps its value.
  if (block == nullptr) return;
  for (int32_t i = 0; i < kBattleAreas; ++i) {
    const uint8_t code = block->areas[i].code;
    if (code >= kAreaUnused) continue;
    for (BattleGridCell& cell : block->grid) {
      if (cell.routeNodes[0] == code || cell.routeNodes[1] == code) cell.value = static_cast<uint8_t>(i);
    }
  }
}

// Links areas and bases one to one: the lowest-numbered valid base of an area claims it, and later
// bases there lose their area (`kBattleAreas` means none). The areas must come in unclaimed,
// because a second run would find its own claims and strip the claiming bases too.
void ClaimAreaBases(BattleDataBlock* block) {
  if (block == nullptr) return;
  for (int32_t b = 0; b < kBattleBases; ++b) {
    BattleBaseRecord& base = block->bases[b];
    if (!IsBaseValid(base) || base.area >= kBattleAreas) continue;
    BattleAreaEntry& area = block->areas[base.area];
    if (area.code >= kAreaUnused || area.base != kBattleNoBase) {
      base.area = kBattleAreas;
    } else {
      area.base = static_cast<uint8_t>(b);
    }
  }
}

// ------------------------------------------------- main and forward bases

void ChooseMainBase(BattleDataBlock* block, int32_t kind, int32_t side) {
  // Picks one base for the side, by request role for kind 11 and otherwise by a draw among the
  // valid bases with the fitting start side, then records the choice both in the base and in the
  // side's `homeBase`.
  if (block == nullptr || !IsSide(side)) return;
  int32_t chosen = kBattleNoBase;
  if (kind == kKindOwnBases) {
    for (int32_t b = 0; b < kBattleBases && chosen == kBattleNoBase; ++b) {
      const BattleBaseRole& role = block->requestSetup.baseRoles[b];
      // A side number outside 0 to 2 is read as 2, which matches neither side of the battle.
      const int32_t roleSide = role.side < 0 || role.side > 2 ? 2 : role.side;
      if (IsBaseValid(block->bases[b]) && roleSide == side && role.role == 1) chosen = b;
    }
    // Without a fitting role nothing is written, and the side keeps the `homeBase` it had.
    if (chosen == kBattleNoBase) return;
    block->bases[chosen].baseFlags |= kMainBaseFlag;
  } else {
    // Even kinds swap the start sides. With kind 2, side 0 draws from start side 1 and side 1 from
    // start side 0; with kind 3, each side draws from its own number.
    const int32_t t = IsEvenKind(kind) ? 1 : 0;
    const int32_t startSide = side == 0 ? t : 1 - t;
    int32_t candidates[kBattleBases];
    int32_t count = 0;
    for (int32_t b = 0; b < kBattleBases; ++b) {
      if (IsBaseValid(block->bases[b]) && block->bases[b].startSide == startSide) candidates[count++] = b;
    }
    if (count == 0) {
      // Base 0 stands in for a side with no start base, but not when it is
      // the other side's main base already: one base cannot be both sides'
      // main base, and taking it would leave the other side without one.
      const int32_t other = 1 - side;
      const BattleBaseRecord& first = block->bases[0];
      if (block->sides[other].homeBase == 0 && first.kind == kMainBaseKind && first.owner == other) return;
      chosen = 0;
    } else {
      chosen = candidates[RandomInt(static_cast<uint32_t>(count))];
    }
  }
  // These writes belong together: the later base steps recognise a main base by `kind` and
  // `owner`, while the forward base choice and the point draw reach it through `homeBase`.
  BattleBaseRecord& base = block->bases[chosen];
  base.kind = kMainBaseKind;
  base.state = kMainBaseState;
  base.owner = side;
  block->sides[side].homeBase = chosen;
}

// Side 0 goes first, so when side 1 has no start base its fallback can see whether side 0 already
// holds base 0. Swapping the calls would also change which draw each side gets.
void ChooseMainBases(BattleDataBlock* block, int32_t kind) {
  ChooseMainBase(block, kind, 0);
  ChooseMainBase(block, kind, 1);
}

// Looks for a base of the side that lies near the line between the two main bases. Each
// candidate's detour is its distance to the enemy main base plus that to the own one, as a
// percentage of the direct distance; among those close enough to the best, the one nearest the own
// main base wins. Does nothing for kinds other than 0, 1 and 10.
void ChooseForwardBase(BattleDataBlock* block, int32_t kind, int32_t side, int32_t enemy, RouteBuildState* routes) {
  if (block == nullptr || !IsSide(side) || !IsSide(enemy)) return;
  if (kind != 0 && kind != 1 && kind != kKindForced) return;
  if (kind != kKindForced) {
    const int32_t level =
        RollSideRecordLevel(&block->sides[side], 0, Param(kParamLevelLowest), Param(kParamLevelHighest));
    if (level < Param(kParamForwardLevel) / 1000) return;
  }
  const int32_t ownMain = block->sides[side].homeBase;
  const int32_t enemyMain = block->sides[enemy].homeBase;
  // Both main bases must be chosen first.
  if (ownMain < 0 || ownMain >= kBattleBases || enemyMain < 0 || enemyMain >= kBattleBases) return;
  const BattleBaseRecord& main = block->bases[ownMain];
  // In the open field each of the side's other bases is a candidate; elsewhere it must be a
  // neighbour of the main base or have at least three defences.
  const bool openField = GetBattleRequestSetupOps().openField != nullptr && GetBattleRequestSetupOps().openField();
  auto isSideBase = [&](int32_t b) {
    const BattleBaseRecord& base = block->bases[b];
    return IsBaseValid(base) && base.owner == side && base.kind != kMainBaseKind;
  };
  int32_t candidates[kBattleBases];
  int32_t count = 0;
  for (int32_t b = 0; b < kBattleBases; ++b) {
    if (!isSideBase(b)) continue;
    const bool neighbour = std::find(std::begin(main.neighbours), std::end(main.neighbours), b) != std::end(main.neighbours);
    if (openField || neighbour || block->bases[b].defenceCount >= 3) candidates[count++] = b;
  }
  // Only the forced kind drops the neighbour and defence conditions; for kinds 0 and 1 an empty
  // list means no forward base.
  if (count == 0 && kind == kKindForced) {
    for (int32_t b = 0; b < kBattleBases; ++b) {
      if (isSideBase(b)) candidates[count++] = b;
    }
  }
  if (count == 0) return;
  const int32_t ownNode = BaseNode(main);
  const int32_t enemyNode = BaseNode(block->bases[enemyMain]);
  // With 200 between the main bases, a candidate at 150 from the enemy and 60 from its own rates
  // 105, one at 120 and 100 rates 110. A slack of 5 admits both, and the first is taken because 60
  // is nearer than 100.
  const int32_t between = NodeDistance(block, routes, enemyNode, ownNode);
  double ratios[kBattleBases];
  int32_t fromOwn[kBattleBases];
  double best = 0.0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t node = BaseNode(block->bases[candidates[i]]);
    fromOwn[i] = NodeDistance(block, routes, node, ownNode);
    // Main bases on one node leave no line to lie on: every candidate
    // lies on it as well as any other.
    ratios[i] = between > 0 ? (NodeDistance(block, routes, node, enemyNode) + fromOwn[i]) * 100.0 / between : 0.0;
    if (i == 0 || ratios[i] < best) best = ratios[i];
  }
  // A negative slack would leave even the best candidate out.
  const double limit = best + std::max(0, Param(kParamForwardSlack) / 1000);
  // The best candidate is within the limit by construction, so an index is found whenever the list
  // is not empty. The strict comparison gives equal distances to the lower base number.
  int32_t chosen = -1;
  for (int32_t i = 0; i < count; ++i) {
    if (ratios[i] <= limit && (chosen < 0 || fromOwn[i] < fromOwn[chosen])) chosen = i;
  }
  BattleBaseRecord& base = block->bases[candidates[chosen]];
  base.kind = kForwardBaseKind;
  base.state = kForwardBaseState;
}

// ------------------------------------------------------------------ guards

int32_t GetSideLevelBand(int32_t value, int32_t mode) {
  // Splits the range between the lowest and highest level into three equal steps and returns 0
  // below it, 1 to 3 inside and 4 from its top. With 10 and 40 the step is 10, so 25 falls in band
  // 2 and 40 in band 4. The step is a whole number; if it comes out as 0, the result is 0 below
  // the lowest level and 4 otherwise.
  const int32_t low = Param(kParamLevelLowest) / 1000;
  const int32_t step = (Param(kParamLevelHighest) / 1000 - low) / 3;
  // The number is thrown away, but the draw moves the shared random sequence on; without it the
  // later draws would come out differently.
  if (mode < 0 && step > 1) NextRandom();
  for (int32_t i = 0; i < 4; ++i) {
    if (value < low + i * step) return i;
  }
  return 4;
}

// Has to run after the main and forward bases are chosen, since it recognises them by `kind` and
// would otherwise overwrite them. Undefended bases become guarded outright; the defended ones are
// collected per side and only a share of them is guarded.
void AssignBaseGuards(BattleDataBlock* block) {
  if (block == nullptr) return;
  BattleSideBaseList lists[kBattleDataSides] = {};
  for (int32_t b = 0; b < kBattleBases; ++b) {
    BattleBaseRecord& base = block->bases[b];
    if (!IsBaseValid(base) || base.kind == kMainBaseKind || base.kind == kForwardBaseKind ||
        base.kind == kKeptBaseKind) {
      continue;
    }
    if (base.defenceCount < 1) {
      base.kind = kGuardedBaseKind;
    } else if (IsSide(base.owner) && lists[base.owner].count < kSideBaseListCapacity) {
      BattleSideBaseList& list = lists[base.owner];
      list.entries[list.count++] = static_cast<uint8_t>(b);
    }
  }
  for (int32_t s = 0; s < kBattleDataSides; ++s) {
    const int32_t band = GetSideLevelBand(block->sides[s].sideLevel, -1);
    // Kept in the block as the band that the guarded share below was worked out from.
    block->requestSetup.levelBands[s] = band;
    BattleSideBaseList& list = lists[s];
    // The shuffle makes the first `guarded` entries a random choice; without it the lowest base
    // numbers would be guarded each time.
    ShuffleBytes(list.count, list.entries);
    // The share is half of 15 * band + 10 percent, rounded down: 5 percent in band 0 and 35 in
    // band 4. Of 12 bases, band 4 guards 70 * 12 / 200 = 4 and band 0 guards none. The others are
    // set to kind 0.
    const int32_t guarded = (15 * band + 10) * list.count / 200;
    for (int32_t i = 0; i < list.count; ++i) block->bases[list.entries[i]].kind = i < guarded ? kGuardedBaseKind : 0;
  }
}

void RebuildSideBaseList(BattleDataBlock* block, int32_t s) {
  if (block == nullptr || !IsSide(s)) return;
  BattleSideBaseList& list = block->requestSetup.sideBases[s];
  // Places past `count` hold the no-base number, not leftovers of an earlier list.
  std::fill(std::begin(list.entries), std::end(list.entries), static_cast<uint8_t>(kBattleNoBase));
  list.count = 0;
  // The side's main bases (kind 1) go to the front as they are found, so
  // the last found leads; the others follow in index order.
  for (int32_t b = 0; b < kBattleBases && list.count < kSideBaseListCapacity; ++b) {
    const BattleBaseRecord& base = block->bases[b];
    if (!IsBaseValid(base) || base.owner != s) continue;
    if (base.kind == kMainBaseKind) {
      // Moves the entries up by one to clear the front. The ranges overlap, so the copy must run
      // from the back; the loop's capacity test leaves room for the extra entry.
      std::copy_backward(list.entries, list.entries + list.count, list.entries + list.count + 1);
      list.entries[0] = static_cast<uint8_t>(b);
    } else {
      list.entries[list.count] = static_cast<uint8_t>(b);
    }
    ++list.count;
  }
}

// The lists are a snapshot of owners and kinds, so they must be rebuilt after either changes.
void CollectSideBases(BattleDataBlock* block) {
  if (block == nullptr) return;
  for (int32_t s = 0; s < kBattleDataSides; ++s) RebuildSideBaseList(block, s);
}

// -------------------------------------------------- officer numbers, shares

namespace {

// The entry number a slot's role gives it: the players 0 and 1, a marked
// commander its side's default entry (2, 21); -1 for any other slot.
int32_t RoleEntryNumber(const BattleSlot& slot, int32_t side) {
  if (!IsOfficer(slot.officer)) return -1;
  // Tested before the commander mark: a player who also carries the mark gets 0 or 1, not the
  // commander's entry, and this holds on either side.
  if (slot.kind == kRoleFirstPlayer || slot.kind == kRoleSecondPlayer) return slot.kind - 1;
  if ((slot.flags & kCommanderMark) != 0) return side == 0 ? 2 : 21;
  return -1;
}

}  // namespace

// Writes keys only for slots with a role number; the keys of the others stay as they were.
void SetupEntryModes(BattleSetup* request) {
  if (request == nullptr) return;
  for (int32_t s = 0; s < kBattleSides; ++s) {
    for (BattleSlot& slot : request->sides[s].slots) {
      const int32_t number = RoleEntryNumber(slot, s);
      if (number >= 0) slot.positionKey = static_cast<uint8_t>(number);
    }
  }
}

// Gives each officer in the request an order entry number: role numbers first, then the rest
// counted up per side. SetupArmySlots reads these numbers, so it has to run afterwards.
void NumberRequestOfficers(BattleSetup* request) {
  if (request == nullptr) return;
  // Set when a player slot carries the commander mark. Such a player does not take the commander's
  // entry, so side 0's count then starts at 2 instead of 3.
  bool playerMarked = false;
  bool numbered[kBattleSides][kBattleSideSlots] = {};
  for (int32_t s = 0; s < kBattleSides; ++s) {
    for (int32_t i = 0; i < kBattleSideSlots; ++i) {
      const BattleSlot& slot = request->sides[s].slots[i];
      numbered[s][i] = RoleEntryNumber(slot, s) >= 0;
      const bool player = slot.kind == kRoleFirstPlayer || slot.kind == kRoleSecondPlayer;
      if (numbered[s][i] && player && (slot.flags & kCommanderMark) != 0) playerMarked = true;
    }
  }
  SetupEntryModes(request);
  for (int32_t s = 0; s < kBattleSides; ++s) {
    int32_t next = s == 0 ? (playerMarked ? 2 : 3) : 22;
    for (int32_t i = 0; i < kBattleSideSlots; ++i) {
      BattleSlot& slot = request->sides[s].slots[i];
      if (!IsOfficer(slot.officer) || numbered[s][i]) continue;
      // The first eight slots count up without gaps. From slot 8 on the number is fixed by the
      // slot, whatever the earlier slots hold: slot 8 becomes 9 on side 0 and 29 on side 1.
      const int32_t number = i >= 8 ? i + (s == 0 ? 1 : 21) : next++;
      slot.positionKey = static_cast<uint8_t>(number);
    }
  }
}

// Hands out only entries already in use, 2 to 10 for side 0 and 11 to 20 for side 1, so the order
// area must be filled before. Players are skipped and keep their key.
void NumberRequestOfficersFree(const BattleDataBlock* block, BattleSetup* request) {
  if (block == nullptr || request == nullptr) return;
  const int32_t first[kBattleSides] = {2, 11};
  const int32_t last[kBattleSides] = {10, 20};
  for (int32_t s = 0; s < kBattleSides; ++s) {
    int32_t next = first[s];
    for (BattleSlot& slot : request->sides[s].slots) {
      if (!IsOfficer(slot.officer) || slot.kind == kRoleFirstPlayer || slot.kind == kRoleSecondPlayer) continue;
      while (next <= last[s] && block->sideOrder.orders[next].side == -1) ++next;
      // Entries not in use have been stepped over: if 2 and 3 are unused, side 0's first officer
      // gets 4. Once the range is used up, the remaining officers get the no-entry key.
      slot.positionKey = static_cast<uint8_t>(next <= last[s] ? next++ : kNoEntry);
    }
  }
}

namespace {

// Entries first..last of each side (side 0 the first range) take the
// officer of the side's first slot numbered for them.
void AssignNumberedOfficers(BattleDataBlock* block, const BattleSetup* request, const int32_t (&first)[kBattleSides],
                            const int32_t (&last)[kBattleSides]) {
  if (block == nullptr || request == nullptr) return;
  for (int32_t s = 0; s < kBattleSides; ++s) {
    for (int32_t e = first[s]; e <= last[s]; ++e) {
      for (const BattleSlot& slot : request->sides[s].slots) {
        if (!IsOfficer(slot.officer) || slot.positionKey != e) continue;
        *OrderEntryWordAt(&block->sideOrder.orders[e], kOrderWordOfficer) = slot.officer;
        // The first slot with this number wins, and a duplicate later in the request is ignored.
        // An entry that no slot names keeps the officer it had.
        break;
      }
    }
  }
}

}  // namespace

// The ranges belong to the numbers given by NumberRequestOfficers. The players' entries 0 and 1
// lie outside them and are not written here.
void SetupArmySlots(BattleDataBlock* block, const BattleSetup* request) {
  AssignNumberedOfficers(block, request, {2, 21}, {20, 40});
}

// The ranges match those of NumberRequestOfficersFree, which has to run first.
void SetupArmySlotsFree(BattleDataBlock* block, const BattleSetup* request) {
  AssignNumberedOfficers(block, request, {2, 11}, {10, 20});
}

// A side's share is a fixed part of its own plus a part in proportion to its officers among those
// of both sides.
void SetSideShares(BattleDataBlock* block, const BattleSetup* request) {
  if (block == nullptr || request == nullptr) return;
  uint32_t counts[kBattleSides] = {};
  for (int32_t s = 0; s < kBattleSides; ++s) {
    for (const BattleSlot& slot : request->sides[s].slots) {
      if (IsOfficer(slot.officer)) ++counts[s];
    }
  }
  const uint32_t total = counts[0] + counts[1];
  for (int32_t s = 0; s < kBattleSides; ++s) {
    BattleSideShare& share = block->requestSetup.shares[s];
    // Sides without an officer share nothing: the value keeps what it had.
    if (total > 0) {
      // With a scale of 60000, a side base of 20000 and 3 of 4 officers, this is 60 * 3 / 4 + 20 =
      // 65. The scale comes first so that the division runs in floating point; dividing the two
      // counts directly would give 0 for most splits.
      const double value = Param(kParamShareScale) / 1000.0 * counts[s] / total + Param(kParamShareBase + s) / 1000.0;
      share.value = static_cast<int32_t>(std::trunc(value));
    }
    const int32_t setting = request->sides[s].header.colours[0];
    // A setting outside 0 to 12 leaves the earlier side byte in place.
    if (setting >= 0 && setting <= 12) share.sideByte = setting;
  }
}

// ---------------------------------------------------- realm entry placement

namespace {

// Only the first `count` slots hold a value; the rest of the array is not initialised.
struct SlotList {
  int32_t slots[kLayoutMapSlots];
  int32_t count = 0;
};

// The list must not be empty; callers test `count` first.
int32_t PickFrom(const SlotList& list) { return list.slots[RandomInt(static_cast<uint32_t>(list.count))]; }

// The layout slots whose area code is one of the entry's codes; false when
// the entry names no code at all.
bool MatchingSlots(const BattleRequestSetupRecords& setup, const EntryPlacement& placement, const bool used[],
                   SlotList* all, SlotList* free) {
  // Appends to both lists, so they must come in empty: `all` gets the matching slots and `free`
  // those of them not yet used. Codes above `kEntryMostAreaCode` stand for an empty place, both in
  // the entry and in the layout slot.
  bool anyCode = false;
  for (const uint8_t code : placement.areaCodes) anyCode |= code <= kEntryMostAreaCode;
  if (!anyCode) return false;
  for (int32_t s = 0; s < kLayoutMapSlots; ++s) {
    const uint8_t key = setup.layoutSlots[s].areaCode;
    if (key > kEntryMostAreaCode) continue;
    if (std::find(std::begin(placement.areaCodes), std::end(placement.areaCodes), key) ==
        std::end(placement.areaCodes)) {
      continue;
    }
    all->slots[all->count++] = s;
    if (!used[s]) free->slots[free->count++] = s;
  }
  return true;
}

// Handles entries that neither follow another nor are fixed. An unused slot is preferred, and
// slots are shared only once the matching ones are taken.
void PlaceFreeEntries(BattleDataBlock* block, bool used[]) {
  BattleRequestSetupRecords& setup = block->requestSetup;
  for (int32_t e = 0; e < kRequestSetupEntries; ++e) {
    const EntryPlacement& placement = setup.placement[e];
    if (UsedEntry(block, e) == nullptr || placement.follows != 0 || placement.fixed != 0) continue;
    SlotList all;
    SlotList free;
    // An entry without a code keeps the slot choice it came with, whereas one whose codes match no
    // slot is sent to slot 0 just below.
    if (!MatchingSlots(setup, placement, used, &all, &free)) continue;
    if (all.count == 0) {
      setup.slotChoices[e] = 0;
    } else if (free.count > 0) {
      setup.slotChoices[e] = PickFrom(free);
      used[setup.slotChoices[e]] = true;
    } else {
      setup.slotChoices[e] = PickFrom(all);
    }
  }
}

// A fixed entry draws from all its matching slots, taken or not, so it can share one. The slot is
// still marked as used, which steers followers away from it.
void PlaceFixedEntries(BattleDataBlock* block, bool used[]) {
  BattleRequestSetupRecords& setup = block->requestSetup;
  for (int32_t e = 0; e < kRequestSetupEntries; ++e) {
    const EntryPlacement& placement = setup.placement[e];
    if (UsedEntry(block, e) == nullptr || placement.follows != 0 || placement.fixed == 0) continue;
    SlotList all;
    SlotList free;
    // The result is not needed: an entry without codes leaves the list empty and gets slot 0, like
    // one whose codes match nothing.
    MatchingSlots(setup, placement, used, &all, &free);
    if (all.count == 0) {
      setup.slotChoices[e] = 0;
    } else {
      setup.slotChoices[e] = PickFrom(all);
      used[setup.slotChoices[e]] = true;
    }
  }
}

// Places an entry beside the one it follows, on an unused neighbour slot if there is one and
// otherwise on a used one. Without a neighbour, or with a leader that has no slot in range, its
// choice stays unchanged.
void PlaceFollowerEntries(BattleDataBlock* block, bool used[]) {
  BattleRequestSetupRecords& setup = block->requestSetup;
  for (int32_t e = 0; e < kRequestSetupEntries; ++e) {
    const EntryPlacement& placement = setup.placement[e];
    if (UsedEntry(block, e) == nullptr || placement.follows == 0 || placement.fixed != 0) continue;
    if (placement.followEntry >= kRequestSetupEntries) continue;
    const int32_t leader = setup.slotChoices[placement.followEntry];
    if (leader < 0 || leader >= kLayoutMapSlots) continue;
    SlotList all;
    SlotList free;
    for (const uint8_t neighbour : setup.layoutSlots[leader].neighbours) {
      if (neighbour >= kLayoutMapSlots) continue;
      all.slots[all.count++] = neighbour;
      if (!used[neighbour]) free.slots[free.count++] = neighbour;
    }
    if (free.count > 0) {
      setup.slotChoices[e] = PickFrom(free);
      used[setup.slotChoices[e]] = true;
    } else if (all.count > 0) {
      setup.slotChoices[e] = PickFrom(all);
    }
  }
}

}  // namespace

// Followers come last because they need their leader's slot. The second follower pass serves an
// entry that follows a higher-numbered follower, which had no new slot yet when the first pass
// reached it. It also draws the other followers again, with the slots of the first pass still
// counted as used. An entry marked both as following and as fixed is placed by none of the passes.
void PlaceRealmEntries(BattleDataBlock* block) {
  if (block == nullptr) return;
  bool used[kLayoutMapSlots] = {};
  PlaceFreeEntries(block, used);
  PlaceFixedEntries(block, used);
  PlaceFollowerEntries(block, used);
  PlaceFollowerEntries(block, used);
}

void SetEntryMapPositions(BattleDataBlock* block) {
  if (block == nullptr) return;
  // Degrees by layout direction: 0 gives 180, 2 gives 90. A direction of 8 or more leaves the
  // entry's heading as it was.
  static constexpr int32_t kHeadings[8] = {180, 0, 90, -90, 135, -45, 45, -135};
  for (int32_t e = 0; e < kRequestSetupEntries; ++e) {
    BattleOrderEntry* entry = UsedEntry(block, e);
    const int32_t slot = block->requestSetup.slotChoices[e];
    if (entry == nullptr || slot < 0 || slot >= kLayoutMapSlots) continue;
    // Layout coordinates are a hundredth of the entry's map units, so an x of 12 becomes 1200.
    const LayoutMapSlot& layout = block->requestSetup.layoutSlots[slot];
    *OrderEntryWordAt(entry, kOrderWordX) = layout.x * 100;
    *OrderEntryWordAt(entry, kOrderWordZ) = layout.z * 100;
    if (layout.direction < 8) *OrderEntryWordAt(entry, kOrderWordDirection) = kHeadings[layout.direction];
  }
}

// ------------------------------------------------------- picture, purposes

void SetMapPicture(BattleDataBlock* block, int32_t kind, int32_t stage) {
  if (block == nullptr) return;
  const BattleRequestSetupOps& ops = GetBattleRequestSetupOps();
  // Remains the result for kind 11, and for kind 12 unless the own-placement mode flag is set.
  int32_t picture = kNoMapPicture;
  // A map setting other than 0 comes before both kind and stage.
  if (ops.mapSetting != nullptr && ops.mapSetting() != 0) {
    picture = 615;
  } else if (!(kind == kKindOwnBases || (kind == kKindRealm && !TestGameModeFlags(0, kModeOwnPlacement)))) {
    // Stages 0 to 23 ask the installed op, 140 to 149 share one picture, and the rest give -1:
    // stage 145 gives 14, stage 50 gives -1.
    if (stage >= 0 && stage <= 23) {
      picture = ops.stagePicture != nullptr ? ops.stagePicture(stage) : -1;
    } else if (stage >= 140 && stage <= 149) {
      picture = 14;
    } else {
      picture = -1;
    }
  }
  block->requestSetup.picture = picture;
}

namespace {

constexpr int32_t kPurposeArmyParams = 5;
constexpr int32_t kMostPurposeNumber = 31;

// Values for a purpose's places, all starting as none, so a caller fills in only those its purpose
// uses. Armies and bases are taken in order as places ask for them.
struct PurposeParams {
  int32_t armies[kPurposeArmyParams] = {kBattleNoArmy, kBattleNoArmy, kBattleNoArmy, kBattleNoArmy, kBattleNoArmy};
  int32_t bases[2] = {kBattleNoBase, kBattleNoBase};
  int32_t nodes[2] = {kBattleNoRouteNode, kBattleNoRouteNode};
};

// Rebuilds the purpose from scratch: the installed op names a kind for each place, and the place
// takes the next fitting value from `params`. Kind 3 is an empty place.
void SetPurpose(BattlePurposeSlot* purpose, int32_t number, const PurposeParams& params) {
  const BattleRequestSetupOps& ops = GetBattleRequestSetupOps();
  *purpose = BattlePurposeSlot{};
  purpose->number = number;
  purpose->text = ops.purposeText != nullptr ? ops.purposeText(number) : nullptr;
  uint8_t kinds[kPurposePlaces] = {3, 3, 3, 3, 3, 3};
  if (number < 0 || number > kMostPurposeNumber || ops.purposeKinds == nullptr || !ops.purposeKinds(number, kinds)) {
    // Refilled even though the array began as all 3, because the op may have written some kinds
    // before it reported failure.
    std::fill(std::begin(kinds), std::end(kinds), uint8_t{3});
  }
  int32_t nextArmy = 0;
  int32_t nextValue = 0;
  for (int32_t p = 0; p < kPurposePlaces; ++p) {
    BattlePurposePlace& place = purpose->places[p];
    place = {3, 0, 0};
    const int32_t kind = kinds[p] <= 3 ? kinds[p] : 3;
    // The cursor moves on with each army place, so the second one shows the second army. Once the
    // five armies are used up, a further army place stays empty; bases do the same after two.
    if (kind == 0 && nextArmy < kPurposeArmyParams) {
      const int32_t army = params.armies[nextArmy++];
      const bool entry = army >= 0 && army < kRequestSetupEntries;
      // A number that is no set-up entry is stored as no army with person -1, yet the place still
      // counts as filled.
      place = {0, entry ? army : kBattleNoArmy, entry && ops.entryPerson != nullptr ? ops.entryPerson(army) : -1};
    } else if (kind == 1 && nextValue < 2) {
      place = {1, params.bases[nextValue++], 0};
    } else if (kind == 2) {
      // Takes both nodes at once and moves no cursor, so a second place of this kind would show
      // the same pair.
      place = {2, params.nodes[0], params.nodes[1]};
    }
    if (place.kind != 3) ++purpose->count;
  }
}

}  // namespace

// Odd kinds keep the numbers 19 and 27. Kind 10 gets 21 and 28, and the other even kinds and 11
// get 18 and 28, or 0 and 28 when the battle setting is 0 or 1. Kinds above 11 leave the purposes
// untouched.
void SetBattlePurposes(BattleDataBlock* block, int32_t kind) {
  if (block == nullptr || kind < 0 || kind > kKindOwnBases) return;
  const BattleRequestSetupOps& ops = GetBattleRequestSetupOps();
  PurposeParams a;
  PurposeParams b;
  int32_t numberA = 19;
  int32_t numberB = 27;
  // Must be tested before IsEvenKind, which accepts 10 as well.
  if (kind == kKindForced) {
    numberA = 21;
    numberB = 28;
  } else if (IsEvenKind(kind)) {
    numberB = 28;
    numberA = 18;
    // Without the op the setting counts as 0, which selects purpose 0 below.
    const int32_t setting = ops.battleSetting != nullptr ? ops.battleSetting() : 0;
    if (setting == 0 || setting == 1) {
      numberA = 0;
      // Entry 21 is the number RoleEntryNumber gives to the marked commander of side 1.
      a.armies[0] = 21;
    }
  }
  SetPurpose(&block->requestSetup.purposes[0], numberA, a);
  SetPurpose(&block->requestSetup.purposes[1], numberB, b);
  // Runs last so that the op finds both purposes already written in the block.
  if (ops.buildPurposeArmyLists != nullptr) ops.buildPurposeArmyLists(block);
}

void FindSideFirstEntries(BattleDataBlock* block) {
  if (block == nullptr) return;
  int32_t* first = block->requestSetup.firstEntries;
  first[0] = first[1] = kBattleNoArmy;
  // An unused entry (-1) or one on no side must not become a side's first.
  for (int32_t e = 2; e < 100; ++e) {
    const int32_t side = block->sideOrder.orders[e].side;
    if ((side == 0 || side == 1) && first[side] == kBattleNoArmy) first[side] = e;
  }
}

void BuildOfficerRowBits(BattleDataBlock* block) {
  // The other three sets belong to the event script (the opening events
  // have already run when the preparation rebuilds the first set), and
  // without the master rows there is nothing to rebuild the first from.
  if (block == nullptr) return;
  const BattleRequestSetupOps& ops = GetBattleRequestSetupOps();
  if (ops.officerRowEligible == nullptr) return;
  // The loop below only sets bits, so rows that are no longer eligible have to be cleared here
  // first.
  std::fill(std::begin(block->officerBits[0]), std::end(block->officerBits[0]), 0u);
  for (int32_t row = 0; row <= kMostOfficerRow; ++row) {
    if (ops.officerRowEligible(row)) SetOfficerBit(block, 0, row, true);
  }
}

// ------------------------------------------------------ placement draws

namespace {

// Divided by 1000, the percent chance that PickGroupLevel reads the table rows with `keyB` 1.
constexpr int32_t kParamHighGroupLevel = 71;
constexpr float kBasePointReach = 500.0f;

// The base position moved 500 units along its facing (degrees from +z
// towards +x), or route node `index` of its list.
bool BasePoint(const BattleDataBlock& block, const BattleBaseRecord& base, int32_t index, float out[4]) {
  // Index 0 means the point in front of the base, so the first route node of the list is not
  // reached through this function.
  if (index <= 0) {
    // Sine goes to x and cosine to z because the angle starts at +z: a direction of 90 moves the
    // point 500 units along +x.
    const float angle = base.direction * hxgl::kDegToRad;
    out[0] = base.position[0] + kBasePointReach * std::sin(angle);
    out[1] = base.position[1];
    out[2] = base.position[2] + kBasePointReach * std::cos(angle);
    out[3] = 1.0f;
    return true;
  }
  const int32_t node = base.routeNodes[index];
  // The listed node is not a real one; `out` is left untouched and the caller gets false.
  if (node >= kBattleRouteNodes) return false;
  for (int32_t i = 0; i < 4; ++i) out[i] = block.routeNodes[node].position[i];
  return true;
}

// Held to the size of the node array, so an index drawn below this count stays inside it.
int32_t RouteNodeCount(const BattleBaseRecord& base) { return std::clamp(base.routeNodeCount, 0, kBaseRouteNodes); }

}  // namespace

// Needs the side's main base to be chosen already. `fixed` gives the point in front of the base
// and draws no random number; otherwise the index is drawn from the base's route node count, with
// 0 again meaning that point.
bool PickMainBasePoint(const BattleDataBlock* block, int32_t side, bool fixed, float out[4]) {
  if (block == nullptr || out == nullptr || !IsSide(side)) return false;
  const int32_t main = block->sides[side].homeBase;
  if (main < 0 || main >= kBattleBases) return false;
  const BattleBaseRecord& base = block->bases[main];
  const int32_t index = fixed ? 0 : static_cast<int32_t>(RandomInt(static_cast<uint32_t>(RouteNodeCount(base))));
  return BasePoint(*block, base, index, out);
}

// Draws twice, first the base from the side's list and then the point at that base. The list must
// have been collected before; an empty one gives false without a draw.
bool PickSideBasePoint(const BattleDataBlock* block, int32_t side, float out[4]) {
  if (block == nullptr || out == nullptr || !IsSide(side)) return false;
  const BattleSideBaseList& list = block->requestSetup.sideBases[side];
  const int32_t count = std::clamp(list.count, 0, kSideBaseListCapacity);
  if (count == 0) return false;
  const int32_t b = list.entries[RandomInt(static_cast<uint32_t>(count))];
  if (b >= kBattleBases) return false;
  const BattleBaseRecord& base = block->bases[b];
  return BasePoint(*block, base, static_cast<int32_t>(RandomInt(static_cast<uint32_t>(RouteNodeCount(base)))), out);
}

// Draws a value from the layout level table among the rows matching two keys, one from the level
// and one from a percent roll. Returns 2 when there is no block or no row matches.
int32_t PickGroupLevel(const BattleDataBlock* block, int32_t level) {
  if (block == nullptr) return 2;
  // Levels are paired: 0 and 1 give key 0, 2 and 3 give key 1, and from 4 up the key is 2.
  const int32_t k = level < 4 ? level / 2 : 2;
  // A parameter of 30000 gives `keyB` 1 in 30 percent of cases. A negative one is raised to 0,
  // since the cast to unsigned would turn it into a huge percentage.
  const int32_t b = RandomPercent(static_cast<uint32_t>(std::max(0, Param(kParamHighGroupLevel) / 1000))) ? 1 : 0;
  int32_t values[kLayoutLevelEntries];
  int32_t count = 0;
  for (const LayoutLevelEntry& entry : block->requestSetup.levelTable) {
    if (entry.keyB == b && entry.keyK == k) values[count++] = entry.value;
  }
  if (count == 0) return 2;
  // Each matching row counts once, so a value listed in two rows is twice as likely to be drawn.
  return values[NextRandom() % static_cast<uint32_t>(count)];
}
