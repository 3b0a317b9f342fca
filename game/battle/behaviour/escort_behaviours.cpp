/*
 * The handlers send a unit to its player, to a point before the player or to a downed ally, and
 * perform one service on arrival. They are built to be called again and again for the same unit:
 * while MoveUnitToward or TurnUnitToward returns true the call ends there, so the service runs
 * only on a call that gets past both. The item kinds share UseItemAs and the serving kinds share
 * ServePlayerAs, with the kind selecting the differing steps. A behaviour ends by setting
 * kBehaviourDone, often after a state reset and with a pending kind for what follows. Players'
 * battle records are reached through the installed EscortOps, whose members are tested for null
 * before use.
 */
#include "game/battle/behaviour/escort_behaviours.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/math/math_constants.h"
#include "engine/core/shared_random.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_spawn_objects.h"
#include "game/battle/behaviour/behaviour_kinds.h"
#include "game/battle/behaviour/grid_point_queries.h"
#include "game/battle/behaviour/target_services.h"
#include "game/battle/behaviour/target_validity.h"
#include "game/battle/behaviour/unit_movers.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/unit_runtime_record.h"
#include "game/data/state/battle_item_effects.h"
#include "game/data/state/character_record.h"
#include "game/data/state/item_record.h"
#include "game/data/state/table35_record.h"

// Sections: operations, shared steps, the item kinds, the serving kinds,
// the station, the aid.

// ----------------------------------------------------------------- operations

namespace {

EscortOps& InstalledOps() {
  static EscortOps ops{};
  return ops;
}

}  // namespace

const EscortOps& GetEscortOps() { return InstalledOps(); }

// The set is copied, so the caller's struct may go away afterwards, but the functions it points to
// must stay callable.
void InstallEscortOps(const EscortOps* ops) { InstalledOps() = ops != nullptr ? *ops : EscortOps{}; }

int32_t EscortEndFrame(uint32_t ticks, int32_t overflow) {
  // The sum is made in 64 bits so that it cannot wrap before the test. A counter of 1000 plus 600
  // gives 1600; 2147483600 plus 600 passes 2147483647 and gives the overflow value instead.
  const uint64_t end = uint64_t{GetGameModeState()->frameCounter.load(std::memory_order_relaxed)} + ticks;
  if (end > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return overflow;
  return static_cast<int32_t>(end);
}

// -------------------------------------------------------------- shared steps

namespace {

using K = BehaviourKind;

constexpr int32_t kFirstPlayerArmyIndex = 140;
constexpr int32_t kPlayerItems = 35;
constexpr int32_t kBoostItemFirst = 12;
constexpr int32_t kBoostItemSecond = 13;
constexpr int32_t kAidKindCounter = 40;
constexpr int32_t kAidHealItem = 0;
constexpr int32_t kNoOfficerAbove = 2102;
constexpr int32_t kMasterRows = 2360;
constexpr int32_t kActorEventIdle = 0;
constexpr int32_t kActorEventRelieved = 14;
constexpr int32_t kEncourageCodes[3] = {7, 8, 9};
constexpr uint32_t kModeSecondPlayerApart = 0x800000u;
constexpr uint8_t kUnitFlagCarriesItem = 0x20;
constexpr float kEighthPi = hxgl::kPi / 8.0f;
constexpr float kItemStop = 200.0f;
constexpr float kStationAhead = 200.0f;
constexpr float kRefusedShare = 0.3f;
constexpr int32_t kCoolDownOnRefusal = 300;
constexpr int32_t kCoolDownAfterService = 1800;

void Finish(UnitRuntimeRecord* unit) { unit->flags |= kBehaviourDone; }
// The done bit is set after the reset, so it stands on return whatever the reset does to the
// flags.
void ReleaseAndFinish(UnitRuntimeRecord* unit) {
  ResetBehaviourState(unit);
  Finish(unit);
}
// The follow-up of a served player: the hand-over request, then the pause.
void ReleaseThenPause(UnitRuntimeRecord* unit) {
  ResetBehaviourStateC(unit);
  // The pending kind is written after the reset, which could otherwise overwrite it.
  unit->pendingKind = ToKind(K::StrikePause);
  Finish(unit);
}

int32_t UnitArmy(const UnitRuntimeRecord* unit) {
  const ArmyAiRecord* army = GetUnitArmyAiRecord(unit);
  return army != nullptr ? army->army : -1;
}

// The player (0 or 1) whose army the escort belongs to; -1 for another
// army.
int32_t ArmyPlayer(const UnitRuntimeRecord* unit) {
  // Army 141 gives 1. A unit without an army gives -1 - 140 = -141, which the range test turns
  // into -1.
  const int32_t player = UnitArmy(unit) - kFirstPlayerArmyIndex;
  return player == 0 || player == 1 ? player : -1;
}

UnitRuntimeRecord* PlayerUnitRecord(int32_t player) {
  if (player != 0 && player != 1) return nullptr;
  return GetUnitRuntimeRecord(GetBattleSimServices().playerUnit(player));
}

int32_t UnitStateWord(int32_t unit) {
  const EscortOps& ops = GetEscortOps();
  return ops.unitStateWord != nullptr ? ops.unitStateWord(unit) : 0;
}

void StartAction(int32_t actor, int32_t code) {
  const EscortOps& ops = GetEscortOps();
  if (ops.startActorAction != nullptr) ops.startActorAction(actor, code);
}

// The escort cool-down of player `player`: its limit, at most `cap`.
void RestartEscortCoolDown(int32_t player, int32_t cap) {
  BattleSimPlayerSupport support;
  if (!GetBattleSimServices().playerSupport(player, &support)) return;
  // The cap only shortens the wait: a reload of 900 becomes 300 after a refusal, but stays 900
  // after a service, whose cap is 1800.
  GetBattleSimServices().setPlayerSupportCooldown(player, std::min(support.reload, cap));
}

// The limit itself is still in time: with a limit of 600, tick 600 goes on and tick 601 is over.
bool KindTimeOver(const UnitRuntimeRecord* unit, uint32_t ticks) { return GetKindElapsedTicks(unit) > ticks; }

// The effect of battle item `effect`: an action of the actor for effect
// types 4, 5 and 6, else applied to the unit as an item.
void UseEffectOn(int32_t effect, int32_t unit) {
  const ItemTable* items = GetItemTable();
  // Without a table, or with an effect outside it, the type is -1 and the effect takes the
  // ApplyItemEffect path.
  const int32_t type = items != nullptr && effect >= 0 && effect < kItemCount ? items->records[effect].effectKind : -1;
  if (type >= 4 && type <= 6) {
    StartAction(unit, effect);
  } else {
    ApplyItemEffect(effect, unit);
  }
}

}  // namespace

// ------------------------------------------------------------ the item kinds

namespace {

// Kinds 49, 50 and 51 share every step but the effect.
void UseItemAs(UnitRuntimeRecord* const* range, K which) {
  UnitRuntimeRecord* unit = range != nullptr ? *range : nullptr;
  if (unit == nullptr) return;
  const int32_t kind = ToKind(which);
  // Tested before anything else, so an escort that cannot reach its player in time gives up
  // instead of following without end.
  if (KindTimeOver(unit, kEscortKindTicks)) {
    ReleaseAndFinish(unit);
    return;
  }
  const BattleUnitRecord* own = GetUnitRecord(unit->unit);
  if (own == nullptr || (own->flags & (kUnitFlagHorseArmy | kUnitFlagCarriesItem)) == 0) {
    Finish(unit);
    return;
  }
  const bool horseArmy = (own->flags & kUnitFlagHorseArmy) != 0;
  // Only a horse army unit takes its player from the army number; a unit that merely carries an
  // item serves player 0. An army outside the players' gives an index such as 12 - 140 = -128,
  // which PlayerUnitRecord answers with null.
  const int32_t player = horseArmy ? UnitArmy(unit) - kFirstPlayerArmyIndex : 0;
  UnitRuntimeRecord* playerUnit = PlayerUnitRecord(player);
  const BattleUnitRecord* playerRecord = playerUnit != nullptr ? GetUnitRecord(playerUnit->unit) : nullptr;
  if (playerRecord == nullptr) {
    // No player to serve (an army outside the players' or a player not
    // taking part).
    ReleaseAndFinish(unit);
    return;
  }
  // Kind 51 works on the escort itself, so the player's strength does not matter to it. For the
  // other two a player above three tenths of full strength ends the errand: with a maximum of
  // 1000, 350 is refused and 250 is served. The test is repeated on each call, so a player who
  // recovers during the walk also ends it.
  const bool onPlayer = kind != ToKind(K::UseItemKind51);
  if (onPlayer && playerRecord->strength > kRefusedShare * playerRecord->maximumStrength) {
    ReleaseAndFinish(unit);
    return;
  }
  if (MoveUnitToward(unit, playerUnit->position, playerUnit->node, kItemStop, false)) return;
  const EscortOps& ops = GetEscortOps();
  // The cool-down or timer and the slot's use count are written on arrival, before the item is
  // looked up, and only for horse army units.
  if (horseArmy) {
    if (onPlayer) {
      if (ops.setItemCoolDownEnd != nullptr) ops.setItemCoolDownEnd(player, EscortEndFrame(kEscortKindTicks, -1));
    } else if (ops.clearSelfUseTimer != nullptr) {
      ops.clearSelfUseTimer(player);
    }
    // word30 is the item slot; values outside 0..3 are not counted.
    if (own->word30 >= 0 && own->word30 <= 3 && ops.countItemSlotUse != nullptr) {
      ops.countItemSlotUse(player, own->word30);
    }
  }
  const int32_t item = ops.unitLinkedItem != nullptr ? ops.unitLinkedItem(unit->unit) : -1;
  const Table35Table* table = GetTable35Table();
  // The item indexes the table below, so it has to be within 0..34; a missing unitLinkedItem
  // operation gives -1 and ends here too.
  if (item < 0 || item >= kPlayerItems || table == nullptr) {
    Finish(unit);
    return;
  }
  const Table35Record& row = table->records[item];
  if (kind == ToKind(K::UseItemKind49)) {
    UseEffectOn(row.words[0], playerUnit->unit);
  } else if (kind == ToKind(K::UseItemKind51)) {
    UseEffectOn(row.words[1], unit->unit);
  } else if (item == kBoostItemFirst || item == kBoostItemSecond) {
    // Item 12 sets boost 0 and item 13 boost 1. The strength is the product of the row's two
    // words, so words of 20 and 3 give 60.
    if (ops.setBoost != nullptr) {
      ops.setBoost(player, item - kBoostItemFirst, EscortEndFrame(kEscortKindTicks, -2),
                   int32_t{row.words[1]} * int32_t{row.words[0]});
    }
  } else {
    // Any other item grants no boost: the escort lets go of it.
    ReleaseAndFinish(unit);
    return;
  }
  ReleaseThenPause(unit);
}

}  // namespace

void EscortUseItemOnPlayer(UnitRuntimeRecord* const* range) { UseItemAs(range, K::UseItemKind49); }
void EscortGrantBoost(UnitRuntimeRecord* const* range) { UseItemAs(range, K::UseItemKind50); }
void EscortUseItemOnSelf(UnitRuntimeRecord* const* range) { UseItemAs(range, K::UseItemKind51); }

// --------------------------------------------------------- the serving kinds

namespace {

// Kinds 62, 63, 67 and 68 share every step but the service.
void ServePlayerAs(UnitRuntimeRecord* const* range, K which) {
  UnitRuntimeRecord* unit = range != nullptr ? *range : nullptr;
  if (unit == nullptr) return;
  const int32_t kind = ToKind(which);
  const int32_t player = ArmyPlayer(unit);
  // From here on player is 0 or 1, as the cool-down and gauge calls below need.
  if (player < 0) {
    Finish(unit);
    return;
  }
  const bool drops = kind == ToKind(K::SupportRole26A) || kind == ToKind(K::SupportRole26B);
  // With this mode flag set, player 1 gets no dropped objects; the two support kinds are not held
  // back by it.
  if (drops && player == 1 && TestGameModeFlags(kModeSecondPlayerApart, 0)) {
    Finish(unit);
    return;
  }
  const uint8_t role = drops ? kEscortRoleDrop : kEscortRoleSupport;
  // The role is checked again on each call, so a unit whose role changes on the way stops serving.
  // This exit leaves the behaviour state as it is, unlike the refusals below.
  if (unit->role != role || UnitAccepts(unit, kActorEventIdle)) {
    Finish(unit);
    RestartEscortCoolDown(player, kCoolDownOnRefusal);
    return;
  }
  UnitRuntimeRecord* playerUnit = PlayerUnitRecord(player);
  if (KindTimeOver(unit, kEscortKindTicks) || playerUnit == nullptr) {
    ReleaseAndFinish(unit);
    RestartEscortCoolDown(player, kCoolDownOnRefusal);
    return;
  }
  // The gauge is fetched anew on each call and not kept between frames. A null gauge counts as
  // refused, so AddPlayerGauge further down is reached only with a real one. A gauge that fills up
  // or locks while the escort is walking ends the service as well.
  PlayerGauge* gauge = nullptr;
  bool refused = false;
  if (kind == ToKind(K::SupportRole25A)) {
    const EscortOps& ops = GetEscortOps();
    gauge = ops.playerGauge != nullptr ? ops.playerGauge(player) : nullptr;
    refused = UnitAccepts(playerUnit, kActorEventRelieved) || gauge == nullptr || gauge->value == gauge->maximum ||
              gauge->locked;
  } else if (kind == ToKind(K::SupportRole25B)) {
    refused = UnitAccepts(playerUnit, kActorEventRelieved);
  }
  if (refused) {
    ReleaseAndFinish(unit);
    RestartEscortCoolDown(player, kCoolDownOnRefusal);
    return;
  }
  // The stop distance grows with both units' weapon reach: reaches of 100 and 150 give 750 for the
  // dropping kinds and 450 for the support kinds.
  const float stop = static_cast<float>(GetUnitWeaponReach(unit) + GetUnitWeaponReach(playerUnit) + (drops ? 500 : 200));
  if (MoveUnitToward(unit, playerUnit->position, playerUnit->node, stop, false)) return;
  const float toPlayer = WrapAngleOnce(HorizontalAngleTo(playerUnit->position, unit->position));
  // Filling the gauge needs no facing; the other kinds first turn to the player, and the drops
  // also use this angle as their direction.
  if (kind != ToKind(K::SupportRole25A) && TurnUnitToward(unit, toPlayer, kEighthPi)) return;
  if (kind == ToKind(K::SupportRole25A)) {
    AddPlayerGauge(gauge, 100.0f, false);
  } else if (kind == ToKind(K::SupportRole25B)) {
    const EscortOps& ops = GetEscortOps();
    int32_t candidates[3];
    uint32_t count = 0;
    for (int32_t code : kEncourageCodes) {
      // Effects already running are left out: with 7 active the choice is between 8 and 9. Without
      // the query operation all three count as inactive.
      if (ops.isPlayerEffectActive == nullptr || !ops.isPlayerEffectActive(player, code)) candidates[count++] = code;
    }
    // When all three are active, all become candidates again, so the random draw below never gets
    // a count of zero.
    if (count == 0) {
      for (int32_t code : kEncourageCodes) candidates[count++] = code;
    }
    StartAction(playerUnit->unit, candidates[RandomInt(count)]);
  } else {
    // The first direction is straight at the player, the others 45 degrees to each side, so a
    // single drop uses only the straight one. The sum can pass half a turn and is therefore
    // wrapped again.
    const float fan[3] = {0.0f, hxgl::kPi / 4.0f, -hxgl::kPi / 4.0f};
    const int32_t drops3 = kind == ToKind(K::SupportRole26B) ? 3 : 1;
    for (int32_t i = 0; i < drops3; ++i) {
      SpawnDroppedItem(0, &unit->position, WrapAngleOnce(toPlayer + fan[i]), -1, 0);
    }
  }
  // The encouragement and the fan turn away; the others strike.
  if (kind == ToKind(K::SupportRole25B) || kind == ToKind(K::SupportRole26B)) {
    ResetBehaviourStateH(unit);
  } else {
    ResetBehaviourStateB(unit);
  }
  RestartEscortCoolDown(player, kCoolDownAfterService);
  // Set after the resets above, so that they cannot overwrite the follow-up kind.
  unit->pendingKind = ToKind(K::StrikePause);
  Finish(unit);
}

}  // namespace

void EscortFillGauge(UnitRuntimeRecord* const* range) { ServePlayerAs(range, K::SupportRole25A); }
void EscortEncourage(UnitRuntimeRecord* const* range) { ServePlayerAs(range, K::SupportRole25B); }
void EscortDropObject(UnitRuntimeRecord* const* range) { ServePlayerAs(range, K::SupportRole26A); }
void EscortDropObjects(UnitRuntimeRecord* const* range) { ServePlayerAs(range, K::SupportRole26B); }

// ---------------------------------------------------------------- the station

void EscortKeepStation(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = range != nullptr ? *range : nullptr;
  if (unit == nullptr) return;
  // The player's unit the kind choice picked to escort.
  const int32_t t = unit->escortedUnit;
  // A unit whose own state word is not 0 stops too, but keeps its escorted unit.
  if (t < 0 || t >= kSimUnits || UnitStateWord(unit->unit) != 0) {
    Finish(unit);
    return;
  }
  const BattleSimServices& services = GetBattleSimServices();
  int32_t player = -1;
  // The escorted unit is compared with the players' current units on every call; if it is no
  // longer one of them, player stays -1 and the station is given up.
  if (t == services.playerUnit(0)) {
    player = 0;
  } else if (t == services.playerUnit(1)) {
    player = 1;
  }
  const EscortOps& ops = GetEscortOps();
  const BattleUnitRecord* record = GetUnitRecord(t);
  const UnitRuntimeRecord* target = GetUnitRuntimeRecord(t);
  const bool serves = player >= 0 && player < services.playerCount() &&
                      !(player == 1 && TestGameModeFlags(kModeSecondPlayerApart, 0)) &&
                      ops.isEscortEnabled != nullptr && ops.isEscortEnabled(player) && record != nullptr &&
                      (record->flags & kUnitFlagDefeated) == 0 && target != nullptr;
  if (!serves) {
    // kSimUnits is one past the last unit, so it reads as no escorted unit in the range test
    // above.
    unit->escortedUnit = kSimUnits;
    Finish(unit);
    return;
  }
  hxgl::S_VECTOR4 station = PointAtAngle(target->position, target->heading, kStationAhead);
  const float at[4] = {station.x, station.y, station.z, station.w};
  const BattleGridCell* cell = GetGridCellAt(at);
  // The point ahead may lie off the grid or in another area. Unless its cell lists the player's
  // node as one of its first two route nodes, the escort heads for the player's own position
  // instead.
  if (cell == nullptr || (cell->routeNodes[0] != target->node && cell->routeNodes[1] != target->node)) {
    station = target->position;
  }
  // The unit number spreads the escorts out: unit 7 stops at 270, unit 49 at 690, and unit 50
  // starts again at 200.
  const float stop = kStationAhead + static_cast<float>((unit->unit * 10) % 500);
  if (MoveUnitToward(unit, station, target->node, stop, false)) return;
  // On station the escort looks where the player looks, or at its own live target if it has one.
  // The done bit is not set here, so the station has no time limit of its own and lasts until a
  // test above fails.
  float facing = target->heading;
  if (HasLiveTarget(unit)) facing = HorizontalAngleTo(unit->target->position, unit->position);
  TurnUnitToward(unit, facing, kEighthPi);
}

// -------------------------------------------------------------------- the aid

void AidDownedUnit(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = range != nullptr ? *range : nullptr;
  if (unit == nullptr) return;
  // The ally the kind choice paired the unit with, not its enemy target.
  const int32_t t = unit->escortedUnit;
  UnitRuntimeRecord* target = t >= 0 && t < kSimUnits ? GetUnitRuntimeRecord(t) : nullptr;
  const BattleUnitRecord* record = target != nullptr ? GetUnitRecord(t) : nullptr;
  const CharacterTable* characters = GetCharacterTable();
  const CharacterRecord* row = record != nullptr && record->masterRow >= 0 && record->masterRow < kMasterRows &&
                                       characters != nullptr
                                   ? GetCharacterRecord(characters, record->masterRow)
                                   : nullptr;
  // A null row covers each failed lookup before it, so it must be tested first: past it, record
  // and target are not null. The state word must be 1 on every call, including those of the wait
  // below, so an ally who gets up early receives nothing. Without a state word operation the word
  // reads 0 and no aid is given.
  if (row == nullptr || record->group < 0 || record->group >= kBattleGroups || UnitStateWord(t) != 1 ||
      row->officer < 0 || row->officer > kNoOfficerAbove) {
    ReleaseAndFinish(unit);
    return;
  }
  // Second phase, after arrival: the handler waits for kindCounter to reach 0 and then gives the
  // aid once. It comes before the time limit, which therefore bounds only the approach.
  if ((unit->flags & kUnitAidReached) != 0) {
    if (unit->kindCounter != 0) return;
    // Whole numbers, as the strengths are compared by the tiers.
    const int32_t current = static_cast<int32_t>(record->strength);
    const int32_t maximum = static_cast<int32_t>(record->maximumStrength);
    uint32_t heal = 50;
    uint32_t first = 0;
    uint32_t second = 0;
    // The three weights set the odds by strength. At full strength healing is never drawn; from
    // half up each outcome has one chance in three; from a quarter up healing has 50 of 100; below
    // that it is certain. With 300 of 1000 the weights are 50, 25 and 25, so a roll of 60 falls
    // between 50 and 75 and starts action 7.
    if (current >= maximum) {
      heal = 0, first = 25, second = 25;
    } else if (current >= maximum / 2) {
      heal = 25, first = 25, second = 25;
    } else if (current >= maximum / 4) {
      heal = 50, first = 25, second = 25;
    }
    const uint32_t r = RandomInt(heal + first + second);
    if (r < heal) {
      ApplyItemEffect(kAidHealItem, t);
    } else if (r < heal + first) {
      StartAction(t, 7);
    } else {
      StartAction(t, 8);
    }
    ReleaseAndFinish(unit);
    return;
  }
  if (KindTimeOver(unit, kAidKindTicks)) {
    ReleaseAndFinish(unit);
    return;
  }
  if (MoveUnitToward(unit, target->position, target->node, kItemStop, false)) return;
  if (TurnUnitToward(unit, HorizontalAngleTo(target->position, unit->position), kEighthPi)) return;
  // The reset comes first, since it could clear the counter and the flag that begin the second
  // phase.
  ResetBehaviourStateC(unit);
  unit->kindCounter = kAidKindCounter;
  unit->flags |= kUnitAidReached;
}
