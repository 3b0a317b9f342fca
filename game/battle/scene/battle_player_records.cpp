/*
 * Answers questions about the battle's player records and changes them: where a player's unit or
 * army stands, when an order ends, how a mount is called, and which status bits a unit shows.
 * Player indices are mostly resolved through TakingPart, so an absent player falls out early with
 * a neutral result. Orders end through ReleasePlayerArmy or a withdraw message, and both paths
 * finish in ResetPlayerFollow. Effects on other systems go through the PlayerRecordOps function
 * table, whose members are tested for null before use. The records are shared state with no
 * locking here, so the changing functions belong on the frame thread.
 */
#include "game/battle/scene/battle_player_records.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/math/math_constants.h"
#include "game/actor/core/actor_queries.h"
#include "game/battle/behaviour/grid_point_queries.h"
#include "game/battle/behaviour/heading_place_services.h"
#include "game/battle/behaviour/target_services.h"
#include "game/battle/event/battle_event_services.h"
#include "game/battle/event/battle_event_system.h"
#include "game/battle/event/battle_notices.h"
#include "game/battle/event/runtime_battle_events.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_grid_queries.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/mode/route_node_queries.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/battle_distances.h"
#include "game/battle/sim/battle_point_queries.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/mount_record.h"
#include "game/battle/sim/unit_runtime_record.h"
#include "game/battle/sim/unit_runtime_setup.h"
#include "game/battle/stratagem/battle_objects.h"
#include "game/data/state/animal_record.h"
#include "game/stage/stage_root.h"

namespace {

// Game-mode flags under which the players' place is not read (an event or
// demo view owns the camera).
constexpr uint32_t kPlaceHeldA = 0x1000u;
constexpr uint32_t kPlaceHeldB = 0x102u;
constexpr uint32_t kSecondPlayerHeld = 0x800000u;
constexpr uint32_t kMarkedUnitHeld = 0x4u;
// Horse armies are numbered from here, so army index minus 140 is the player index: 140 gives
// player 0 and 141 gives player 1.
constexpr int32_t kHorseArmyFirst = 140;
constexpr int32_t kItemKindSlots = 4;
constexpr int32_t kFollowSuccessCap = 9999;
// Used in two ways: as the upper end of the order kinds that can be withdrawn, and as the exact
// kind that follows a battle object. Adding a kind above 3 means separating the two uses.
constexpr int32_t kFollowStateMost = 3;
constexpr uint32_t kArmyForeignSkipA = 0x5u;  // first flag bits 0 and 2
constexpr uint32_t kArmyForeignSkipB = 0x100u;
constexpr int32_t kBehaviourKindStatus = 12;
constexpr int32_t kStatusTimerFirstBit = 10;
// This is also the bit of stratagem timer 19 (10 + 19 = 29), so a reader of the bits cannot tell
// that timer from the base's effect.
constexpr int32_t kStatusBaseTimerBit = 29;

// Null covers a missing block, an index outside the array and a player beyond the current count.
// The array bound is tested as well as playerCount, so a count larger than the array still cannot
// lead to a read past its end.
BattlePlayerRecord* TakingPart(BattlePlayerBlock* players, int32_t p) {
  if (players == nullptr || p < 0 || p >= kBattlePlayerCount || p >= players->playerCount) return nullptr;
  return &players->players[p];
}

const BattlePlayerRecord* TakingPart(const BattlePlayerBlock* players, int32_t p) {
  // The cast only lets both overloads share one set of tests; the result goes back to const on
  // return, so nothing is written through it.
  return TakingPart(const_cast<BattlePlayerBlock*>(players), p);
}

// The two flag words are tested in separate calls, so a hit in either one is enough to hold the
// place.
bool PlaceHeld() { return TestGameModeFlags(kPlaceHeldA, 0) || TestGameModeFlags(0, kPlaceHeldB); }

bool SideFights(int32_t side, int32_t other) {
  // The range test must come before the shift, since a negative or oversized shift count is
  // undefined. An unset side therefore reads as not hostile.
  return other >= 0 && other < kBattleDataSides && ((GetSideHostileMask(side) >> other) & 1u) != 0;
}

// Goes from unit to group to army; null when either record is absent, so callers need a single
// test.
const BattleArmyRecord* UnitArmy(const BattleUnitRecord& unit) {
  const BattleGroupRecord* group = GetGroupRecord(unit.group);
  return group != nullptr ? GetArmyRecord(group->army) : nullptr;
}

}  // namespace

// ------------------------------------------------------------------ queries

int32_t GetUnitLinkedValue(const BattlePlayerBlock* players, int32_t unit) {
  const BattleUnitRecord* record = GetLiveUnitRecord(unit);
  if (record == nullptr || (record->flags & kUnitFlagHorseArmy) == 0) return -1;
  // word30 indexes itemKindSlots below, so it is limited to 0..3 before use.
  if (record->word30 < 0 || record->word30 >= kItemKindSlots) return -1;
  const BattleArmyRecord* army = UnitArmy(*record);
  // An army index below 140 gives a negative player index and one too high passes the player
  // count; TakingPart turns both into null, and the result is -1.
  const BattlePlayerRecord* player = army != nullptr ? TakingPart(players, army->index - kHorseArmyFirst) : nullptr;
  return player != nullptr ? player->itemKindSlots[record->word30] : -1;
}

bool IsShownSideHostile(const BattlePlayerBlock* players, int32_t p) {
  const BattlePlayerRecord* player = TakingPart(players, p);
  return player != nullptr && SideFights(player->side, player->shownSide);
}

bool TestSideFlagBit(const BattlePlayerBlock* players, int32_t p, int32_t bit) {
  if (players == nullptr || p < 0 || p >= kBattlePlayerCount || bit < 0 || bit >= 32) return false;
  // The record is read without TakingPart, so playerCount is not consulted: a player index inside
  // the array is answered even before the count includes it.
  const int32_t side = players->players[p].side;
  const BattleSideRecord* record = side == 0 || side == 1 ? GetSideRecord(side) : nullptr;
  return record != nullptr && ((record->relationMask >> bit) & 1u) != 0;
}

bool IsPlayerArmyInBaseArea(const BattlePlayerBlock* players, int32_t p, int32_t which) {
  const BattlePlayerRecord* player = TakingPart(players, p);
  if (PlaceHeld() || player == nullptr || which != 0) return false;
  const BattleArmyRecord* army = GetArmyRecord(player->army);
  if (army == nullptr) return false;
  const BattleGridCell* cell = GetGridCellAt(army->position);
  const BattleGroupRecord* group = GetGroupRecord(GetArmyCurrentGroup(*army));
  if (cell == nullptr || group == nullptr) return false;
  // The node comes from the army's current group while the cell comes from the army's position.
  // The two must agree below, so an army standing in a cell of some other node is not counted as
  // in the area.
  const int32_t r = group->node;
  if (r < 1 || r >= kBattleNoRouteNode) return false;
  // Bytes 8 and 9 of the cell (spread 0, 1) are the first node's part's
  // bases, bytes 10 and 11 (spread 2, 3) the second's.
  int32_t first = kBattleNoBase;
  // Both bases start as none, so a cell that names the node in neither place fails the final test
  // without a separate branch.
  int32_t second = kBattleNoBase;
  // The second node is tried first; if a cell names the same node twice, bases 2 and 3 of the
  // spread decide. For example, node 12 with routeNodes {5, 12} reads spread[2] and spread[3].
  if (r == cell->routeNodes[1]) {
    first = cell->spread[2];
    second = cell->spread[3];
  } else if (r == cell->routeNodes[0]) {
    first = cell->spread[0];
    second = cell->spread[1];
  }
  return first < kBattleNoBase || second < kBattleNoBase;
}

int32_t GetPlayerRouteNode(const BattlePlayerBlock* players, int32_t p) {
  const BattlePlayerRecord* player = TakingPart(players, p);
  // 0 serves as the answer for no node, so the flags, an absent player, a bad unit index and a
  // missing actor position look alike to the caller.
  if (PlaceHeld() || player == nullptr || player->unit < 0 || player->unit >= kBattleUnits) return 0;
  const hxgl::S_VECTOR4* position = GetActorPosition(player->unit);
  return position != nullptr ? GetGridCellInfluence(*position) : 0;
}

int32_t TestPlayerUnitCellBlocked(const BattlePlayerBlock* players, int32_t p) {
  constexpr int32_t kOwnCellBlocked = 2;
  constexpr int32_t kNeighbourBlocked = 1;
  const BattlePlayerRecord* player = TakingPart(players, p);
  if (PlaceHeld() || player == nullptr || player->unit < 0 || player->unit >= kBattleUnits) return 0;
  const BattleUnitRecord* unit = GetUnitRecord(player->unit);
  if (unit == nullptr || unit->group < 0 || unit->group >= kBattleGroups || unit->side < 0 ||
      unit->side >= kBattleDataSides) {
    return 0;
  }
  // The unit's own cell is tested before its neighbours, so the result 2 wins when both would
  // apply.
  int32_t i = 0;
  int32_t j = 0;
  WorldToGridCell(GetActorPositionOf(unit), &i, &j);
  // Off the field an index reads 0: the unit is asked at that cell, and
  // the cells beside it with it.
  if (i < 0 || i >= kBattleGridSide) i = 0;
  if (j < 0 || j >= kBattleGridSide) j = 0;
  // Node 128 matches no node: a closed gate on either part of the unit's
  // own cell counts.
  if (IsGridCellRegionBlocked(i, j, kBattleNoRouteNode)) return kOwnCellBlocked;
  // On stages 110..139 the unit's own node is not excused.
  const int32_t own = IsCurStageId110To139() ? 0 : TestGridCellAtActor(unit);
  // Visits the surrounding cells and stops at the first blocked one. Cells off the grid are
  // skipped rather than clamped, so a unit at cell (0, 0) has three neighbours tested: (1, 0), (0,
  // 1) and (1, 1).
  for (int32_t dz = -1; dz <= 1; ++dz) {
    for (int32_t dx = -1; dx <= 1; ++dx) {
      const int32_t x = i + dx;
      const int32_t z = j + dz;
      if ((dx == 0 && dz == 0) || x < 0 || z < 0 || x >= kBattleGridSide || z >= kBattleGridSide) continue;
      if (IsGridCellRegionBlocked(x, z, own)) return kNeighbourBlocked;
    }
  }
  return 0;
}

int32_t GetPlayerOfficerTextId(const BattlePlayerBlock* players, int32_t p, const PlayerRecordOps& ops) {
  // Player 1 is answered before the block is looked at, so its id is returned even with a null
  // block. Player 0's depends on the officer in its record.
  if (p == 1) return kPlayerTextIdSecond;
  if (p != 0 || players == nullptr) return 0;
  const int32_t officer = players->players[0].officer;
  // Officer 1701 is left out of the range on purpose of the test: 1700 and 1702 pass, 1701 gives
  // 0. Officers 0..99 then take the voice table's id when that operation is present; officer 1800,
  // for instance, gets 2308 directly.
  const bool voiced = (officer >= 0 && officer <= 1700) || (officer >= 1702 && officer <= 2007);
  if (!voiced) return 0;
  if (officer < 100 && ops.officerVoiceId != nullptr) return ops.officerVoiceId(kPlayerTextIdFirst, officer);
  return kPlayerTextIdFirst;
}

// ------------------------------------------------------------------ changes

bool ShouldRepeatPlayerEvent(BattlePlayerBlock* players, int32_t p, int32_t value) {
  BattlePlayerRecord* player = TakingPart(players, p);
  if (player == nullptr) return false;
  const uint32_t now = GetModeFrameSeconds();
  // Both comparisons must be made before the record is overwritten below, or the call would
  // compare the event with itself.
  const bool differs = value != player->lastEventValue;
  // The first test catches a clock that reads lower than the stored second, where the unsigned
  // subtraction would wrap; such a case counts as late.
  const bool late = now < player->lastEventSecond || now - player->lastEventSecond >= kPlayerEventRepeatSeconds;
  player->lastEventValue = value;
  // The time is stored even when the answer is false, so repeats keep pushing the window on. The
  // same value at seconds 100, 120 and 149 is refused at 120 and at 149 (29 seconds after 120),
  // and passes again from 179.
  player->lastEventSecond = now;
  return differs || late;
}

void SetPlayerUnitFlag(BattlePlayerBlock* players, int32_t unit, bool on) {
  if (players == nullptr || unit < 0 || unit >= kBattleUnits) return;
  for (int32_t p = 0; p < kBattlePlayerCount; ++p) {
    BattlePlayerRecord* player = TakingPart(players, p);
    // The loop goes on after a match, so if both records name the same unit both are changed.
    if (player == nullptr || player->unit != unit) continue;
    if (p == 1 && TestGameModeFlags(kSecondPlayerHeld, 0)) continue;
    // The bit operations work on int after promotion, so the result is cast back to the 16-bit
    // word; the other bits, the mount lock among them, are kept.
    player->flagWord = static_cast<uint16_t>(on ? player->flagWord | 0x1u : player->flagWord & ~0x1u);
  }
}

void RefreshPlayerStatusByte(BattlePlayerBlock* players, int32_t p, const PlayerRecordOps& ops) {
  BattlePlayerRecord* player = TakingPart(players, p);
  if (player == nullptr || ops.playerStatusValue == nullptr) return;
  uint8_t value = 0;
  // The value goes through a local so that a refused query leaves the stored byte as it was.
  if (ops.playerStatusValue(p, &value)) player->statusBytes[1] = value;
}

void DropMarkedUnit(BattlePlayerRecord* player) {
  if (player == nullptr || player->lockedUnit < 0 || player->lockedUnit >= kBattleUnits) return;
  const BattleUnitRecord* unit = GetUnitRecord(player->lockedUnit);
  // A missing unit record counts as not fighting, so a mark on a unit that no longer resolves is
  // let go too.
  const bool fights = unit != nullptr && SideFights(player->side, unit->side);
  if (!fights || TestGameModeFlags(kMarkedUnitHeld, 0)) player->lockedUnit = kBattleNoUnit;
}

// ------------------------------------------------------------------ follows

void ResetPlayerFollow(BattlePlayerRecord* player) {
  // The fields are set to their out-of-range markers together. An orderKind of -1 is what makes
  // the follow loops below pass the player over, so a cleared order is not ended twice.
  if (player == nullptr) return;
  player->orderKind = -1;
  player->orderArmy = kBattleNoArmy;
  player->orderFlags = 0;
  player->targetArmy = kBattleNoArmy;
  player->targetBase = kBattleNoBase;
  player->orderWord = -1;
}

void ReleasePlayerArmy(BattlePlayerBlock* players, int32_t player, bool success, const PlayerRecordOps& ops) {
  BattlePlayerRecord* record = TakingPart(players, player);
  if (record == nullptr) return;
  // The army is taken before the reset at the end, which replaces orderArmy with the none value;
  // the messages need the real one.
  const int32_t army = record->orderArmy;
  if (success) {
    if (ops.postFollowSuccessMessage != nullptr) ops.postFollowSuccessMessage(army);
    if (BattleDataBlock* block = GetBattleDataBlock()) {
      // The count stops at the cap: at 9999 the sum is 10000 and min brings it back to 9999.
      // Without a battle data block nothing is counted, but the order still ends.
      block->completedBaseCommands = std::min(block->completedBaseCommands + 1, kFollowSuccessCap);
    }
  } else if (ops.postArmyWithdrawMessage != nullptr) {
    ops.postArmyWithdrawMessage(army);
  }
  ResetPlayerFollow(record);
}

void ReleasePlayerFollowers(BattlePlayerBlock* players, int32_t army, int32_t n, const PlayerRecordOps& ops) {
  const BattleArmyRecord* target = GetArmyRecord(army);
  if (players == nullptr || target == nullptr) return;
  for (int32_t i = 0; i < kBattlePlayerCount; ++i) {
    BattlePlayerRecord* player = TakingPart(players, i);
    // Matches on targetArmy, the army being followed, while the messages name orderArmy, the army
    // carrying out the order.
    if (player == nullptr || player->orderKind != 0 || player->targetArmy != army) continue;
    const BattleArmyRecord* own = GetArmyRecord(player->army);
    // Measured from the player's own army, not from the ordered one. Exactly 500 is still within
    // reach, and a player whose army has no record counts as far.
    const bool far = own == nullptr || HorizontalDistance(own->position, target->position) > kFollowReachDistance;
    // Player n succeeds at whatever distance; the other player needs to be near. With n = 0,
    // player 1 at 620 gets the withdraw message and at 480 a success.
    if (i != n && far) {
      if (ops.postArmyWithdrawMessage != nullptr) ops.postArmyWithdrawMessage(player->orderArmy);
      ResetPlayerFollow(player);
    } else {
      ReleasePlayerArmy(players, i, true, ops);
    }
  }
}

void ResetDefeatedPlayerTargets(BattlePlayerBlock* players, const PlayerRecordOps& ops) {
  for (int32_t i = 0; i < kBattlePlayerCount; ++i) {
    BattlePlayerRecord* player = TakingPart(players, i);
    if (player == nullptr || player->orderKind < 0 || player->orderKind > kFollowStateMost) continue;
    const BattleArmyRecord* army = GetArmyRecord(player->orderArmy);
    // Looks at the ordered army itself. An order whose army has no record is left alone, as its
    // state cannot be read.
    if (army == nullptr || (army->flags & kArmyOutOfPlay) == 0) continue;
    if (ops.postArmyWithdrawMessage != nullptr) ops.postArmyWithdrawMessage(player->orderArmy);
    ResetPlayerFollow(player);
  }
}

void ResolvePointForPlayers(BattlePlayerBlock* players, int32_t entry, const PlayerRecordOps& ops) {
  int32_t kind = 0;
  float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  // The object is read once before the loop, because its kind and position are gone after the
  // removal at the end.
  const bool known = ops.battleObject != nullptr && ops.battleObject(entry, &kind, position);
  for (int32_t i = 0; i < kBattlePlayerCount; ++i) {
    BattlePlayerRecord* player = TakingPart(players, i);
    if (player == nullptr || player->orderKind != kFollowStateMost || player->orderWord != entry) continue;
    // Success is the default, so an entry that cannot be found, or one of another kind than -1,
    // ends the follow well without a distance test.
    bool success = true;
    if (known && kind == -1) {
      const BattleArmyRecord* own = GetArmyRecord(player->army);
      success = own != nullptr && HorizontalDistance(own->position, position) <= kFollowReachDistance;
    }
    ReleasePlayerArmy(players, i, success, ops);
  }
  // The removal comes after the loop and does not depend on a follower having been found, so
  // calling this with no follows still removes the object.
  if (ops.removeBattleObject != nullptr) ops.removeBattleObject(entry);
}

void MarkForeignArmyAi(const BattlePlayerBlock* players, int32_t army) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  ArmyAiRecord* ai = GetArmyAiRecord(army);
  if (record == nullptr || ai == nullptr) return;
  // An army with one of these flag bits set is passed over before the players are compared.
  if ((record->flagsB & kArmyForeignSkipB) != 0 || (record->flags & kArmyForeignSkipA) != 0) return;
  for (int32_t p = 0; p < kBattlePlayerCount; ++p) {
    const BattlePlayerRecord* player = TakingPart(players, p);
    // A match with either player returns before the marks are set. Marks already present are not
    // taken away here.
    if (player != nullptr && player->army == army) return;
  }
  ai->flags |= kArmyAiForeignMarks;
}

// ------------------------------------------------------- calls and the mount

namespace {

constexpr int32_t kMountCallDegrees[] = {0, 90, 180, 270};
constexpr float kMountGroundProbe = 30000.0f;
constexpr uint8_t kAnimalRowKeepsType = 0x1;

// The mount goes to the unit and is asked to come (state 2).
void HandMountToUnit(MountRecord* mount, int32_t unit) {
  mount->ownerUnit = unit;
  mount->flags = (mount->flags & ~kMountSummonCleared) | kMountRequestState2;
}

// Where a called mount stands beside the unit, and its heading: the first
// free point of the four directions, facing the unit, else the unit's own
// place and heading. The height is the ground's.
void PlaceCalledMount(int32_t unit, hxgl::S_VECTOR4* position, float* heading) {
  const BattleUnitRecord* record = GetUnitRecord(unit);
  const hxgl::S_VECTOR4 centre = GetActorPositionOf(record);
  // The unit's node is handed to the search as its starting node; the node of the point found
  // comes back in area.
  const int32_t node = TestGridCellAtActor(record);
  *position = centre;
  *heading = GetActorDirection(unit);
  // The directions are tried in order and the first usable one ends the loop. If the four fail,
  // the unit's own place and heading set above remain, so a called mount has a position in either
  // case.
  for (const int32_t degrees : kMountCallDegrees) {
    const float angle = WrapAngle(static_cast<float>(degrees) * hxgl::kDegToRad);
    hxgl::S_VECTOR4 free{};
    int32_t area = kBattleNoRouteNode;
    if (!FindFreePointFrom(&free, &area, node, false, PointAtAngle(centre, angle, kMountCallDistance))) continue;
    if (IsRouteNodeState5(area)) continue;
    *position = free;
    *heading = HorizontalAngleTo(centre, free);
    break;
  }
  // The ground is asked with the final x and z, after the search, so the fallback place gets its
  // height from the ground as well. Only y is replaced.
  const hxgl::S_VECTOR4 probe{position->x, kMountGroundProbe, position->z, 1.0f};
  position->y = GetBattleGroundHeight(probe);
}

// A new mount for player p's unit (the player holds no mount record).
bool CallNewPlayerMount(BattlePlayerRecord* player, int32_t p, const PlayerRecordOps& ops) {
  if (ops.officerMountKind == nullptr || ops.spawnMountActor == nullptr) return false;
  const int32_t unit = player->unit;
  const int32_t actor = kPlayerMountActors[p];
  // Mount records are counted from the first mount actor, so actor 152 has record 2 when the first
  // is 150. The record is fetched before spawning, so a missing one fails without leaving an actor
  // behind.
  MountRecord* mount = GetMountRecord(actor - kFirstMountActor);
  if (mount == nullptr) return false;
  hxgl::S_VECTOR4 position{};
  float heading = 0.0f;
  PlaceCalledMount(unit, &position, &heading);
  int32_t kind = ops.officerMountKind(player->officer);
  if (kind < 0 || kind >= kAnimalRecordCount) kind = 0;
  const float at[4] = {position.x, position.y, position.z, position.w};
  // A refused spawn returns before player->mount is changed, so the player still holds no mount
  // and may call again.
  if (!ops.spawnMountActor(actor, kind, heading, at)) return false;
  const AnimalRecord* row = GetAnimalRecord(GetAnimalTable(), kind);
  const bool keepsType = row != nullptr && (row->flags & kAnimalRowKeepsType) != 0;
  AssignRequestSlot(actor, GetUnitRuntimeRecord(unit), keepsType ? kind : 0);
  // The new mount is handed over the same way as one already held, after its record has been
  // assigned for the unit.
  HandMountToUnit(mount, unit);
  // The player now holds the mount, so a second call asks this one to come
  // instead of spawning another into its slot.
  player->mount = actor - kFirstMountActor;
  return true;
}

}  // namespace

void TryPlayerCall(const BattlePlayerBlock* players, int32_t p, const PlayerRecordOps& ops) {
  const BattlePlayerRecord* player = TakingPart(players, p);
  if (player == nullptr) return;
  // The choice depends on the sides alone. If the chosen operation is null nothing happens; the
  // other call is not tried in its place.
  if (player->shownSide == player->side) {
    if (ops.tryOfficerCall != nullptr) ops.tryOfficerCall(p);
  } else if (ops.trySideCall != nullptr) {
    ops.trySideCall(player->shownSide);
  }
}

bool SummonPlayerMount(BattlePlayerBlock* players, int32_t p, const PlayerRecordOps& ops) {
  BattlePlayerRecord* player = TakingPart(players, p);
  if (player == nullptr || (player->flagWord & kPlayerMountLocked) != 0) return false;
  const int32_t unit = player->unit;
  if (unit < 0 || unit >= kBattleUnits) return false;
  // An index outside this range means no mount is held and leads to a new one.
  if (player->mount >= 0 && player->mount < kBattleUnits) {
    MountRecord* mount = GetMountRecord(player->mount);
    // A held mount that may not take an owner ends the call with false; it does not go on to spawn
    // a second mount.
    if (mount == nullptr || (mount->flags & kMountMayTakeOwner) == 0) return false;
    HandMountToUnit(mount, unit);
    return true;
  }
  return CallNewPlayerMount(player, p, ops);
}

// --------------------------------------------------------- unit status bits

uint64_t GetUnitStatusBits(int32_t unit) {
  // The lookups below each tolerate a missing link, so a unit without a group or army still
  // reports the bits that can be known.
  const BattleUnitRecord* record = unit >= 0 && unit < kBattleUnits ? GetUnitRecord(unit) : nullptr;
  if (record == nullptr) return 0;
  const BattleGroupRecord* group = GetGroupRecord(record->group);
  const BattleArmyRecord* army = group != nullptr ? GetArmyRecord(group->army) : nullptr;
  const ArmyAiRecord* ai = army != nullptr ? GetArmyAiRecord(army->index) : nullptr;
  const UnitRuntimeRecord* runtime = GetUnitRuntimeRecord(unit);
  uint64_t bits = 0;
  // Moves AI flag bits 9 and 10 down to 0 and 1: flags 0x400 give 2 and 0x600 give 3.
  if (ai != nullptr) bits |= (ai->flags >> 9) & 0x3u;
  if (army != nullptr) {
    if ((army->flagsB & 0x10000u) != 0) bits |= 1u << 3;
    if ((army->flagsB & 0x800u) != 0) bits |= 1u << 4;
  }
  if (runtime != nullptr && runtime->kind == kBehaviourKindStatus) bits |= 1u << 8;
  // Units that are not leaders stop here with at most bits 0, 1, 3, 4 and 8. The group state,
  // timers and base effect below are reported on the leader alone.
  if ((record->flags & kUnitFlagLeader) == 0) return bits;
  if (group != nullptr && (group->flags & 0x8u) != 0) bits |= 1u << 2;
  if (army == nullptr) return bits;
  // The three flags are ranked, so at most one of bits 5 to 7 is set: army flags 0x1800 give bit 7
  // without bit 6.
  if ((army->flags & 0x1000u) != 0) {
    bits |= 1u << 7;
  } else if ((army->flags & 0x800u) != 0) {
    bits |= 1u << 6;
  } else if ((army->flags & 0x400u) != 0) {
    bits |= 1u << 5;
  }
  const uint32_t now = GetModeFrameCounter();
  for (int32_t i = 0; i < kArmyStratagemTimers; ++i) {
    // Timer i sets bit 10 + i, so timer 0 is bit 10 and timer 24 bit 34. The shift has to be made
    // on a 64-bit one, since a 32-bit value cannot hold the last bits. A timer equal to the
    // current frame counter has already ended.
    if (now < army->stratagemTimers[i]) bits |= uint64_t{1} << (kStatusTimerFirstBit + i);
  }
  const hxgl::S_VECTOR4* position = GetActorPosition(unit);
  // The base is found from where the actor stands now, through the node under it, not from the
  // node its group is assigned to.
  const BattleRouteNodeRecord* node = position != nullptr ? GetRouteNodeRecord(GetGridCellInfluence(*position)) : nullptr;
  const BattleBaseRecord* base = node != nullptr ? GetBaseRecord(node->base) : nullptr;
  if (base != nullptr && base->owner == record->side && base->reliefUntilTick > now) {
    bits |= uint64_t{1} << kStatusBaseTimerBit;
  }
  return bits;
}

const PlayerRecordOps& GetPlayerRecordOps() {
  // The table is built on the first call and shared afterwards; C++ makes that first build of a
  // local static safe between threads. The lambdas capture nothing, which lets them become plain
  // function pointers, and they fetch the event system and object table at each call rather than
  // keeping a pointer from the time of the build.
  static const PlayerRecordOps ops = [] {
    PlayerRecordOps joined;
    joined.postArmyWithdrawMessage = [](int32_t army) { PostArmyWithdrawMessage(GetBattleEventSystem(), army); };
    joined.postFollowSuccessMessage = [](int32_t army) { QueuePlayerArmyEvent(GetBattleEventSystem(), army); };
    joined.battleObject = [](int32_t entry, int32_t* kind, float position[4]) {
      const BattleObject* object = GetBattleObject(GetBattleObjectTable(), entry);
      // Returns before the outputs are written, so the caller's starting kind and position stay in
      // place for an unknown entry.
      if (object == nullptr) return false;
      *kind = object->kind;
      for (int32_t i = 0; i < 4; ++i) position[i] = object->point[i];
      return true;
    };
    joined.removeBattleObject = [](int32_t entry) { RemoveBattleObject(GetBattleObjectTable(), entry, false); };
    // One mount spawn serves the event commands and the players' calls.
    joined.spawnMountActor = [](int32_t actor, int32_t kind, float heading, const float position[4]) {
      return GetBattleEventServices().spawnMountActor(actor, kind, heading, position);
    };
    return joined;
  }();
  return ops;
}
