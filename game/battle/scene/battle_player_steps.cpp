/*
 * Runs the per-tick work of the battle's players. UpdatePlayers is the hub: it counts pursuers,
 * then takes each player record through event bits, the hurt mark, order expiry, strength gains,
 * waiting and pad input, where stratagems are read before army orders. The steps share state
 * through BattlePlayerRecord and reach the rest of the battle through callback tables whose
 * entries may be null. The death sequence and the hints are separate entry points, driven by a cue
 * state per player and a timer per hint type. Hold flags of the game mode can stop parts of this
 * work.
 */
#include "game/battle/scene/battle_player_steps.h"

#include <algorithm>
#include <cmath>

#include "engine/core/shared_random.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/army_task.h"
#include "game/battle/scene/battle_data_setup.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/battle_player_records.h"
#include "game/battle/scene/companion_tables.h"
#include "game/battle/scene/unit_strength.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/route_table_build.h"
#include "game/battle/sim/unit_target_queries.h"

namespace {

// Times here are in ticks, 60 to the second, so a gain period of 30 is half a second.
constexpr uint32_t kGainPeriodTicks = 30;
constexpr uint32_t kSecondTicks = 60;
constexpr uint32_t kMarkSettleTicks = 15;
constexpr float kFarFromMark = 1500.0f;
constexpr int32_t kOrderValueChosen = 40;
// The event bits a player's place raises.
constexpr uint32_t kEventBaseConnected = 113;
constexpr uint32_t kEventBaseGuarded = 114;
constexpr uint32_t kEventBaseKind3 = 116;
constexpr int32_t kBaseKindThree = 3;

// The battle kinds in which a base of kind 3 raises its event bit.
bool BaseKind3Counts(int32_t battleKind) {
  switch (battleKind) {
    case 0:
    case 2:
    case 4:
    case 6:
    case 8:
    case 10:
    case 11:
      return true;
    default:
      return false;
  }
}

// Kind -1 means no order is running. StepPlayerOrder writes it back when an order has run out, and
// this test then keeps the step idle.
bool ValidOrderKind(int32_t kind) { return kind >= 0 && kind <= 3; }

// The pad's buttons.
constexpr uint32_t kPadModeButton = 0x80000u;
// The values 0x80 and 0x20 serve twice: the stratagem step and the order step test the same bits,
// so one press can reach both in a single update.
constexpr uint32_t kStratagemCycleButton = 0x80u;
constexpr uint32_t kStratagemUseButton = 0x20u;
constexpr uint32_t kFollowButton = 0x10u;
constexpr uint32_t kAttackButton = 0x40u;
constexpr uint32_t kTargetButton = 0x20u;
constexpr uint32_t kHoldButton = 0x80000000u;
constexpr uint32_t kChooseButton = 0x80u;
// The sounds: a slot change, an order, a refusal, a stratagem used.
constexpr int32_t kSeSlotChange = 0;
constexpr int32_t kSeOrder = 3;
constexpr int32_t kSeRefused = 7;
constexpr int32_t kSeStratagem = 149;
// The army events of the pad's orders and the side modes they give.
constexpr int32_t kEventTargetChosen = 4;
constexpr int32_t kEventArmyTargeted = 10;
constexpr int32_t kEventSideFollow = 29;
constexpr int32_t kEventSideAttack = 30;
constexpr int32_t kEventSideHold = 32;
constexpr int32_t kSideOrderEventMs = 1000;
constexpr int32_t kSideModeFollow = 1;
constexpr int32_t kSideModeAttack = 3;
constexpr int32_t kNoOrderBattleKind = 12;
constexpr int32_t kStratagemCount = 128;
constexpr float kStratagemReach = 1000.0f;
constexpr int32_t kStratagemLattice = 500;

// Called anew by the mode switch, the stratagem step and the order step of one update, so
// padPresses has to report the same buttons on each call. A callback that cleared them on reading
// would starve the later steps.
uint32_t Presses(const BattlePlayerRecord& player, const PlayerStepOps& ops) {
  return ops.padPresses != nullptr ? ops.padPresses(&player) : 0u;
}

void PlaySe(const PlayerStepOps& ops, int32_t sound) {
  if (ops.playSe != nullptr) ops.playSe(sound);
}

bool ValidStratagem(int32_t stratagem) { return stratagem >= 0 && stratagem < kStratagemCount; }

// The next line of the 500-unit lattice past the value's own (division cut
// toward zero).
float OnLattice(float value) {
  // The value moves up by one full line after the cut, so 1234 gives 1500 and a value already on a
  // line moves on, 1500 to 2000. Below zero the cut goes toward zero: -1234 becomes -1000 and then
  // -500.
  return static_cast<float>(static_cast<int32_t>(value) / kStratagemLattice * kStratagemLattice + kStratagemLattice);
}

// Far beyond any stage, and well inside the range the lattice's cut to
// whole units can hold.
constexpr float kFarthestStagePoint = 1.0e9f;

// Keeps NaN, infinity and huge values away from OnLattice, whose conversion to int32_t is
// undefined for a float out of range.
bool OnStageReach(float value) { return std::isfinite(value) && std::fabs(value) < kFarthestStagePoint; }

struct ChosenOrder {
  int32_t kind = -1;
  int32_t base = kBattleNoBase;
  int32_t army = kBattleNoArmy;
};

using Chooser = bool (*)(const BattlePlayerRecord*, int32_t*, int32_t*, int32_t*);

// Lets the chooser write into a copy, so one that fails halfway or returns a kind outside 0 to 3
// leaves the order as it was for the next chooser in line. A null chooser counts as finding
// nothing.
bool TryChooser(Chooser chooser, const BattlePlayerRecord& player, ChosenOrder* order) {
  if (chooser == nullptr) return false;
  ChosenOrder tried = *order;
  if (!chooser(&player, &tried.kind, &tried.base, &tried.army) || !ValidOrderKind(tried.kind)) return false;
  *order = tried;
  return true;
}

}  // namespace

// ------------------------------------------------------------ the record steps

void CountPursuers(BattlePlayerBlock* players) {
  // Counts, for each player, the units of side 1 that target the player's unit. A unit counts only
  // if its runtime is active, it is not fixed, and its group is both active and bound to a unit.
  // Totals are gathered in a local array first, so pursuerCount never shows a half-finished count.
  if (players == nullptr) return;
  int32_t counts[kBattlePlayerCount] = {0, 0};
  for (int32_t unit = 0; unit < kBattleUnits; ++unit) {
    const UnitRuntimeRecord* runtime = GetUnitRuntimeRecord(unit);
    const BattleUnitRecord* record = GetLiveUnitRecord(unit);
    if (runtime == nullptr || record == nullptr || (runtime->flags & kUnitRuntimeActive) == 0) continue;
    if (record->side != 1 || (record->flags & kUnitFlagFixed) != 0) continue;
    const GroupAiRecord* group = runtime->group;
    if (group == nullptr || (group->flags & kGroupAiActive) == 0 || (group->flags & kGroupAiUnitBound) == 0) continue;
    for (int32_t p = 0; p < PlayerCountOf(*players); ++p) {
      if (IsUnitTargetingUnit(runtime, players->players[p].unit)) ++counts[p];
    }
  }
  for (int32_t p = 0; p < PlayerCountOf(*players); ++p) {
    // Written only on a change, which leaves the record untouched in the usual case.
    if (players->players[p].pursuerCount != counts[p]) players->players[p].pursuerCount = counts[p];
  }
}

// Derives the cap by taking the army's capPercent off the unit's maximum: a maximum of 200 with 25
// percent gives 150. Without a group or army the percentage is 0 and the cap equals the maximum.
// Either output may be null, and both stay unwritten when the function returns false.
bool PlayerStrengthLimits(const BattlePlayerRecord* player, float* maximum, float* cap) {
  const BattleUnitRecord* unit = player != nullptr ? GetLiveUnitRecord(player->unit) : nullptr;
  if (unit == nullptr) return false;
  const BattleGroupRecord* group = GetGroupRecord(unit->group);
  const BattleArmyRecord* army = group != nullptr ? GetArmyRecord(group->army) : nullptr;
  const float percent = army != nullptr ? static_cast<float>(army->capPercent) : 0.0f;
  const float m = unit->maximumStrength;
  if (maximum != nullptr) *maximum = m;
  // The floor of 1 keeps a percentage of 100 or more from giving a cap of zero or less.
  if (cap != nullptr) *cap = std::max(m - m * percent / 100.0f, 1.0f);
  return true;
}

// Passes the unit's present strength through SetUnitStrength again, so whatever that setter
// enforces is applied to the value already held.
void ApplyUnitStrengthLimit(int32_t pad) {
  const BattlePlayerRecord* player = GetTakingPartPlayerRecord(pad);
  const BattleUnitRecord* unit = player != nullptr ? GetLiveUnitRecord(player->unit) : nullptr;
  if (unit == nullptr) return;
  SetUnitStrength(player->unit, unit->strength);
}

// Sets the flag the first time the strength differs from the cap, in either direction. Nothing in
// this step clears it, and once it is set the early return skips the lookups.
void MarkPlayerUnitHurt(BattlePlayerRecord* player) {
  if (player == nullptr || (player->flagWord & kPlayerFlagUnitHurt) != 0) return;
  float cap = 0.0f;
  if (!PlayerStrengthLimits(player, nullptr, &cap)) return;
  // The live record needs no null test here, because PlayerStrengthLimits has just returned true
  // for the same unit.
  if (GetLiveUnitRecord(player->unit)->strength != cap) {
    player->flagWord = static_cast<uint16_t>(player->flagWord | kPlayerFlagUnitHurt);
  }
}

// Does nothing until the tick reaches orderEndTick. Kind 2 is then handed to completeOrder, with a
// flag telling whether its order id is gone, and this step leaves the fields alone. Since the test
// runs again on the next update, the callback is called repeatedly until the record changes.
void StepPlayerOrder(BattlePlayerRecord* player, const PlayerStepFrame& frame, const PlayerStepOps& ops) {
  if (player == nullptr || !ValidOrderKind(player->orderKind) || frame.tick < player->orderEndTick) return;
  if (player->orderKind == 2) {
    // Without an orderIdLive callback the id counts as gone, as does a negative id.
    const bool idGone = player->orderWord < 0 || ops.orderIdLive == nullptr || !ops.orderIdLive(player->orderWord);
    if (ops.completeOrder != nullptr) ops.completeOrder(player, idGone);
    return;
  }
  // The army has to be released before the fields are reset, since orderArmy is the only thing
  // here that says which one it is.
  if (ops.releaseOrderArmy != nullptr) ops.releaseOrderArmy(player->orderArmy);
  player->orderKind = -1;
  player->orderArmy = kBattleNoArmy;
  player->targetArmy = kBattleNoArmy;
  player->orderValue = 0;
  player->targetBase = kBattleNoBase;
  player->orderWord = -1;
}

void StepPlayerGains(BattlePlayerRecord* player, const PlayerStepFrame& frame) {
  // Lets the gain through once per 30 ticks even when a frame spans several. With 2 ticks a frame,
  // tick 31 passes because 31 % 30 is 1, while 33 does not. The maximum with 1 keeps a frame of
  // zero ticks from closing the gate for good.
  if (player == nullptr || frame.tick % kGainPeriodTicks >= static_cast<uint32_t>(std::max(frame.frameTicks, 1))) {
    return;
  }
  if (frame.tick < player->gainEndTick) {
    if (const BattleUnitRecord* unit = GetLiveUnitRecord(player->unit)) {
      // gainRate is in ten-thousandths on top of a base of one percent of the maximum. A rate of
      // 5000 gives 1.5, so a unit with a maximum of 200 gains 3 each period.
      const float rate = static_cast<float>(player->gainRate) / 10000.0f + 1.0f;
      AddUnitStrength(player->unit, unit->maximumStrength * rate / 100.0f);
    }
  }
}

bool IsFarFromMark(const BattlePlayerRecord& player, uint32_t tick) {
  // The first test also protects the unsigned subtraction, which would wrap to a huge number if
  // the mark lay ahead of the tick. For the first 15 ticks after marking, no distance counts as
  // far.
  if (tick < player.markTick || tick - player.markTick < kMarkSettleTicks) return false;
  const UnitRuntimeRecord* runtime = GetUnitRuntimeRecord(player.unit);
  if (runtime == nullptr) return false;
  // Distance is measured on the ground plane only; height plays no part.
  const float dx = runtime->position.x - player.markPosition[0];
  const float dz = runtime->position.z - player.markPosition[2];
  return std::sqrt(dx * dx + dz * dz) > kFarFromMark;
}

// Counts the wait down and may end it early. While time is left, the wait goes on if the unit is
// far from its mark or its order is still moving; otherwise both wait fields are cleared at once.
// At zero they are cleared whatever the unit is doing.
void StepPlayerWait(BattlePlayerRecord* player, const PlayerStepFrame& frame, const PlayerStepOps& ops) {
  if (player == nullptr || player->wait == 0) return;
  player->wait = std::max(0, player->wait - frame.frameTicks);
  if (player->wait > 0) {
    if (IsFarFromMark(*player, frame.tick)) return;
    if (ops.orderMoving != nullptr && ops.orderMoving(player->orderWord)) return;
  }
  player->wait = 0;
  player->waitCompanion = 0;
}

// --------------------------------------------------------- the players' update

void UpdatePlayerEventBits(const BattlePlayerRecord& player, const PlayerStepFrame& frame) {
  // Leaves early once bits 114 and 116 are both set. Bit 113 needs no test of its own, because
  // this function raises 114 only after raising 113 in the same pass.
  if (TestGameModeFlags(kPlayerEventBitsHoldFlag, 0)) return;
  if (TestModeArmyBit(kEventBaseGuarded) && TestModeArmyBit(kEventBaseKind3)) return;
  const UnitRuntimeRecord* runtime = GetUnitRuntimeRecord(player.unit);
  const BattleRouteNodeRecord* node = runtime != nullptr ? GetRouteNodeRecord(runtime->node) : nullptr;
  const BattleBaseRecord* base = node != nullptr ? GetBaseRecord(node->base) : nullptr;
  // Finds the base through the route node the unit stands on, and only a base owned by side 1 can
  // raise a bit.
  if (base == nullptr || base->owner != 1) return;
  if (base->connected != 0) SetGameModeMarkBit(kEventBaseConnected);
  const BattleArmyRecord* guard = GetArmyRecord(base->guardArmy);
  // The guarding army counts only while it is on a valid side and not flagged out, and the base
  // must be connected as well.
  if (base->connected != 0 && guard != nullptr && guard->side >= 0 && guard->side < kBattleDataSides &&
      (guard->flags & kArmyFlagOut) == 0) {
    SetGameModeMarkBit(kEventBaseGuarded);
  }
  if (BaseKind3Counts(frame.battleKind) && base->kind == kBaseKindThree) SetGameModeMarkBit(kEventBaseKind3);
}

// The hold flag stops the middle block only. Dropping marked units, the lock step and the
// once-a-second work continue while it is set.
void UpdatePlayers(BattlePlayerBlock* players, const PlayerStepFrame& frame, const PlayerStepOps& ops) {
  if (players == nullptr) return;
  const int32_t count = PlayerCountOf(*players);
  // Read once before the loops, so a callback that changes the flag takes effect on the next
  // update and not between two players.
  const bool held = TestGameModeFlags(kPlayerStepsHoldFlag, 0);
  for (int32_t p = 0; p < count; ++p) {
    BattlePlayerRecord& player = players->players[p];
    DropMarkedUnit(&player);
    if (ops.lockStep != nullptr) ops.lockStep(&player);
  }
  if (!held) {
    // Runs before the players' own steps, so each of them sees counts from this update, taken
    // after marked units were dropped.
    CountPursuers(players);
    for (int32_t p = 0; p < count; ++p) {
      BattlePlayerRecord& player = players->players[p];
      UpdatePlayerEventBits(player, frame);
      MarkPlayerUnitHurt(&player);
      StepPlayerOrder(&player, frame, ops);
      StepPlayerGains(&player, frame);
      StepPlayerWait(&player, frame, ops);
      player.delays[0] = std::max(0, player.delays[0] - frame.frameTicks);
      UpdatePlayerInput(&player, frame, ops);
    }
  }
  // Passes only on an exact multiple of 60, unlike the gain gate, which accepts a range of ticks.
  if (frame.tick % kSecondTicks != 0) return;
  for (int32_t p = 0; p < count; ++p) {
    BattlePlayerRecord& player = players->players[p];
    if (ops.secondStep != nullptr) ops.secondStep(&player);
    player.delays[1] = std::max(0, player.delays[1] - frame.frameTicks);
  }
  if (ops.summaryStep != nullptr) ops.summaryStep(players);
}

// ------------------------------------------------------------------ the pad

void UpdatePlayerInput(BattlePlayerRecord* player, const PlayerStepFrame& frame, const PlayerStepOps& ops) {
  // A hold flag or a busy player drops the whole input for this update, and with it the stratagem
  // countdown, which therefore pauses too.
  if (player == nullptr || TestGameModeFlags(kPlayerInputHoldFlag, 0)) return;
  if (ops.playerBusy != nullptr && ops.playerBusy(player)) return;
  if (player->orderMode == 0 && (Presses(*player, ops) & kPadModeButton) != 0) player->padMode ^= 1u;
  UpdatePlayerStratagem(player, frame, ops);
  UpdatePlayerOrders(player, frame, ops);
}

// Aims 1000 units ahead of the unit and snaps the point to the lattice. Heading 0 points along +z,
// so a unit at the origin aims at (0, 1000), which becomes x 500, z 1500. The point is refused if
// an army is near or the stage does not accept it, and out is written only on success.
bool StratagemTargetPoint(const BattlePlayerRecord& player, const PlayerStepOps& ops, hxgl::S_VECTOR4* out) {
  const UnitRuntimeRecord* runtime = GetLiveUnitRecord(player.unit) != nullptr ? GetUnitRuntimeRecord(player.unit)
                                                                               : nullptr;
  if (runtime == nullptr || out == nullptr) return false;
  const float aheadX = runtime->position.x + std::sin(runtime->heading) * kStratagemReach;
  const float aheadZ = runtime->position.z + std::cos(runtime->heading) * kStratagemReach;
  // A broken facing or a place far off any stage has no lattice line (the
  // whole-unit cut would not be defined for it).
  if (!OnStageReach(aheadX) || !OnStageReach(aheadZ)) return false;
  const hxgl::S_VECTOR4 point{OnLattice(aheadX), runtime->position.y, OnLattice(aheadZ), 1.0f};
  for (int32_t side = 0; side < kBattleDataSides; ++side) {
    const BattleSideRecord* record = GetSideRecord(side);
    for (int32_t n = 0; record != nullptr && n < record->regularArmies.Size(); ++n) {
      const BattleArmyRecord* army = GetArmyRecord(record->regularArmies.entries[n]);
      // The closeness test is a square, not a circle: both axis distances must be under 1000. An
      // army 900 away on both axes blocks the point, while one exactly 1000 away on x does not.
      if (army != nullptr && std::fabs(point.x - army->position[0]) < kStratagemReach &&
          std::fabs(point.z - army->position[2]) < kStratagemReach) {
        return false;
      }
    }
  }
  // Without the callback the answer is no, so a point the stage has not confirmed is never used.
  if (ops.stageAcceptsPoint == nullptr || !ops.stageAcceptsPoint(point)) return false;
  *out = point;
  return true;
}

// While a stratagem is in use this only counts down and ignores the buttons, including on the
// update in which the countdown reaches zero. Otherwise cycling comes before using, so pressing
// both only changes the slot.
void UpdatePlayerStratagem(BattlePlayerRecord* player, const PlayerStepFrame& frame, const PlayerStepOps& ops) {
  if (player == nullptr) return;
  if (player->stratagemInUse != 0) {
    player->stratagemCountdown = std::max(0, player->stratagemCountdown - frame.frameTicks);
    if (player->stratagemCountdown == 0) player->stratagemInUse = 0;
    return;
  }
  const uint32_t presses = Presses(*player, ops);
  if ((presses & kStratagemCycleButton) != 0) {
    // Clamped because the stored slot is used as an array index below.
    const int32_t current = std::clamp(player->stratagemSlot, 0, kStratagemSlots - 1);
    // Searches from the slot after the current one and wraps, with the current slot tried last. If
    // only that slot is filled, the choice stays put and still sounds as a change; the refusal is
    // heard only when no slot holds a valid stratagem.
    for (int32_t step = 1; step <= kStratagemSlots; ++step) {
      const int32_t slot = (current + step) % kStratagemSlots;
      if (!ValidStratagem(player->stratagemSlots[slot])) continue;
      player->stratagemSlot = slot;
      PlaySe(ops, kSeSlotChange);
      return;
    }
    PlaySe(ops, kSeRefused);
    return;
  }
  if ((presses & kStratagemUseButton) == 0) return;
  const int32_t slot = std::clamp(player->stratagemSlot, 0, kStratagemSlots - 1);
  const int32_t stratagem = player->stratagemSlots[slot];
  const int32_t kind = ValidStratagem(stratagem) && ops.stratagemKind != nullptr ? ops.stratagemKind(stratagem) : -1;
  bool allowed = kind >= 0 && kind <= 3 && ops.startStratagem != nullptr;
  // Kinds 2 and 3 need a target point, while 0 and 1 start without one. The point is stored before
  // startStratagem is called so that the callback can read it from the player record. It stays
  // there even if the start is then refused.
  if (allowed && (kind == 2 || kind == 3)) {
    hxgl::S_VECTOR4 point;
    allowed = StratagemTargetPoint(*player, ops, &point);
    if (allowed) {
      player->stratagemPoint[0] = point.x;
      player->stratagemPoint[1] = point.y;
      player->stratagemPoint[2] = point.z;
    }
  }
  if (!allowed || !ops.startStratagem(player, stratagem)) {
    PlaySe(ops, kSeRefused);
    return;
  }
  PlaySe(ops, kSeStratagem);
  player->stratagemInUse = 1;
  player->stratagemCountdown = kStratagemCountdownTicks;
}

namespace {

// A side-wide order from the pad: its sound, its timed event (the follow
// and attack orders' only when no army event runs), the order itself and
// the new order state.
void OrderWholeSide(BattlePlayerRecord* player, int32_t event, int32_t mode, int32_t state,
                    const PlayerStepOps& ops) {
  PlaySe(ops, kSeOrder);
  // A mode of 0 stands for the hold order, which posts its event even while another army event
  // runs and goes to holdSide instead of orderSide.
  const bool eventRunning = mode > 0 && ops.armyEventRunning != nullptr && ops.armyEventRunning();
  if (ops.postTimedArmyEvent != nullptr && !eventRunning) {
    ops.postTimedArmyEvent(event, kSideOrderEventMs, player->army, 0);
  }
  if (mode > 0 && ops.orderSide != nullptr) ops.orderSide(player->side, mode);
  if (mode == 0 && ops.holdSide != nullptr) ops.holdSide(player->side);
  player->orderState = state;
}

// The callback must run before targetArmy is reset, since it is told which army to let go. The
// state falls back to -1, so any side order can be given next.
void CancelTarget(BattlePlayerRecord* player, const PlayerStepOps& ops) {
  if (player->targetArmy < kBattleNoArmy && ops.cancelTargetArmy != nullptr) {
    ops.cancelTargetArmy(player, player->targetArmy);
  }
  player->orderState = -1;
  player->targetArmy = kBattleNoArmy;
}

// orderState remembers the last order: 0 follow, 1 a chosen army, 2 attack, 3 hold, -1 none.
// Follow, attack and hold are skipped if already in force. Buttons are handled in a fixed order,
// so with follow and attack pressed together both are issued and the state ends at 2.
void UpdateSideOrders(BattlePlayerRecord* player, uint32_t presses, const PlayerStepOps& ops) {
  if ((presses & kFollowButton) != 0 && player->orderState != 0) {
    OrderWholeSide(player, kEventSideFollow, kSideModeFollow, 0, ops);
  }
  if ((presses & kAttackButton) != 0 && player->orderState != 2) {
    OrderWholeSide(player, kEventSideAttack, kSideModeAttack, 2, ops);
  }
  if ((presses & kTargetButton) != 0) {
    const int32_t next = ops.nextTargetArmy != nullptr ? ops.nextTargetArmy(player) : kBattleNoArmy;
    if (next < 0 || next >= kBattleNoArmy) {
      // Read before CancelTarget wipes the field. It decides the sound: an order if a target was
      // dropped, a refusal if there was none.
      const bool hadTarget = player->targetArmy < kBattleNoArmy;
      CancelTarget(player, ops);
      PlaySe(ops, hadTarget ? kSeOrder : kSeRefused);
    } else {
      if (ops.orderTargetArmy != nullptr) ops.orderTargetArmy(player, next);
      if (ops.postArmyEvent != nullptr) ops.postArmyEvent(kEventTargetChosen, player->army, next);
      player->targetArmy = next;
      player->orderState = 1;
      PlaySe(ops, kSeOrder);
    }
  }
  if ((presses & kHoldButton) != 0 && player->orderState != 3) {
    OrderWholeSide(player, kEventSideHold, 0, 3, ops);
  }
}

// Turns the aimed unit into its army by way of its group, and any missing link ends in the refusal
// sound. The choose button then gives that army an order, and the target button makes it the
// target or, if it already is, cancels it.
void UpdateArmyOrders(BattlePlayerRecord* player, uint32_t presses, const PlayerStepFrame& frame,
                      const PlayerStepOps& ops) {
  if ((presses & (kChooseButton | kTargetButton)) == 0) return;
  const int32_t aimed = ops.aimedUnit != nullptr ? ops.aimedUnit(player) : kBattleNoUnit;
  const BattleUnitRecord* unit = aimed >= 0 && aimed < kBattleNoUnit ? GetLiveUnitRecord(aimed) : nullptr;
  const BattleGroupRecord* group = unit != nullptr ? GetGroupRecord(unit->group) : nullptr;
  const int32_t army = group != nullptr && GetArmyRecord(group->army) != nullptr ? group->army : kBattleNoArmy;
  if (army == kBattleNoArmy) {
    PlaySe(ops, kSeRefused);
    return;
  }
  if ((presses & kChooseButton) != 0) {
    if (army != player->targetArmy && ops.armyFree != nullptr && ops.armyFree(army)) {
      // Set ahead of the choice because the choosers and issueOrder receive the player record. If
      // no order is found, ChooseArmyOrderTarget sets it back to none.
      player->orderArmy = army;
      ChooseArmyOrderTarget(player, frame.emplacements, frame.orderSeconds, frame, ops);
      PlaySe(ops, kSeOrder);
    } else {
      PlaySe(ops, kSeRefused);
    }
  }
  if ((presses & kTargetButton) != 0) {
    if (army == player->targetArmy) {
      CancelTarget(player, ops);
      PlaySe(ops, kSeOrder);
    } else if (ops.orderTargetArmy != nullptr && ops.orderTargetArmy(player, army)) {
      if (player->targetArmy < kBattleNoArmy && ops.cancelTargetArmy != nullptr) {
        ops.cancelTargetArmy(player, player->targetArmy);
      }
      if (ops.postArmyEvent != nullptr) ops.postArmyEvent(kEventArmyTargeted, player->army, army);
      player->targetArmy = army;
      player->orderState = 1;
      PlaySe(ops, kSeOrder);
    } else {
      PlaySe(ops, kSeRefused);
    }
  }
}

}  // namespace

void UpdatePlayerOrders(BattlePlayerRecord* player, const PlayerStepFrame& frame, const PlayerStepOps& ops) {
  // Orders are read only while orderReady is exactly 1, and not at all in battle kind 12.
  if (player == nullptr || frame.battleKind == kNoOrderBattleKind || player->orderReady != 1) return;
  const uint32_t presses = Presses(*player, ops);
  if (presses == 0) return;
  // A player who leads the side commands all of it; without the callback, the player is treated as
  // not leading and orders single armies.
  if (ops.leadsSide != nullptr && ops.leadsSide(player)) {
    UpdateSideOrders(player, presses, ops);
  } else {
    UpdateArmyOrders(player, presses, frame, ops);
  }
}

// ------------------------------------------------------------ the order choice

bool FindEmplacementOrder(const BattlePlayerRecord& player, const EmplacementTable* table, int32_t orderSeconds,
                          const PlayerStepOps& ops, EmplacementOrder* out) {
  // Picks, among the ready emplacements whose range covers the player's army, the one with the
  // lowest route value from the army's node. On a tie the earlier entry stays. The result carries
  // the entry's index in the table.
  const BattleArmyRecord* army = GetArmyRecord(player.army);
  const BattleDataBlock* block = GetBattleDataBlock();
  if (table == nullptr || out == nullptr || army == nullptr || block == nullptr || ops.stageObjectReady == nullptr) {
    return false;
  }
  const BattleGroupRecord* group = GetGroupRecord(army->group);
  // An army without a usable group node is routed from node 0.
  const int32_t from = group != nullptr && group->node >= 0 && group->node < kBattleNoRouteNode ? group->node : 0;
  int32_t best = -1;
  // Starting from the unreachable value with a strict comparison means an entry with that value is
  // never picked.
  uint32_t bestValue = kRouteUnreachable;
  for (int32_t i = 0; i < kEmplacementLayerEntries; ++i) {
    const EmplacementEntry& entry = table->entries[i];
    if (entry.type < 0 || entry.type > kEmplacementMaxType || !ops.stageObjectReady(entry.stageObject)) continue;
    const float dx = entry.position[0] - army->position[0];
    const float dz = entry.position[2] - army->position[2];
    const float reach = static_cast<float>(entry.range);
    // Compares squares to avoid a root. With a range of 300 and offsets of 200 and 200, 80000 is
    // within 90000, so the entry qualifies.
    if (dx * dx + dz * dz > reach * reach) continue;
    // An emplacement off the route nodes has no route value; the table's
    // read would take node 0's for it.
    if (entry.node < 0 || entry.node >= kBattleNoRouteNode) continue;
    const uint32_t value = GetRouteNodeTableEntry(block, GetRouteTableState(), from, entry.node);
    if (value < bestValue) {
      bestValue = value;
      best = i;
    }
  }
  if (best < 0) return false;
  out->kind = 3;
  out->target = best;
  out->duration = orderSeconds * static_cast<int32_t>(kSecondTicks);
  return true;
}

void ChooseArmyOrderTarget(BattlePlayerRecord* player, const EmplacementTable* table, int32_t orderSeconds,
                           const PlayerStepFrame& frame, const PlayerStepOps& ops) {
  if (player == nullptr) return;
  const int32_t duration = orderSeconds * static_cast<int32_t>(kSecondTicks);
  ChosenOrder order;
  // Tries the sources in order of priority and stops at the first success: the two leading
  // choosers, an emplacement, then the army and base choosers in random order.
  bool chosen = TryChooser(ops.firstChooser, *player, &order) || TryChooser(ops.secondChooser, *player, &order);
  if (!chosen) {
    EmplacementOrder emplacement;
    if (FindEmplacementOrder(*player, table, orderSeconds, ops, &emplacement)) {
      order.kind = emplacement.kind;
      // On this path the army field carries an emplacement's table index, so targetArmy has to be
      // read together with orderKind 3.
      order.army = emplacement.target;
      chosen = true;
    }
  }
  if (!chosen) {
    // The shared random source is drawn from only when the earlier sources found nothing, so
    // adding or removing a draw shifts the numbers that later callers get. Remainders 50 to 99 try
    // the army chooser first, 0 to 49 the base chooser.
    const bool armyFirst = NextRandom() % 100u > 49u;
    const Chooser first = armyFirst ? ops.armyChooser : ops.baseChooser;
    const Chooser second = armyFirst ? ops.baseChooser : ops.armyChooser;
    chosen = TryChooser(first, *player, &order) || TryChooser(second, *player, &order);
  }
  if (!chosen) {
    // Only orderArmy is cleared on failure; the other order fields keep their earlier values.
    player->orderArmy = kBattleNoArmy;
    return;
  }
  player->orderKind = order.kind;
  player->targetBase = order.base;
  player->targetArmy = order.army;
  player->orderValue = kOrderValueChosen;
  // An order of 30 seconds chosen at tick 1000 ends at 2800. The maximum with 0 stops a negative
  // duration from turning into a huge unsigned one.
  player->orderEndTick = frame.tick + static_cast<uint32_t>(std::max(duration, 0));
  player->orderFlags &= ~1u;
  // Called last so that it sees the complete order in the record.
  if (ops.issueOrder != nullptr) ops.issueOrder(player);
}

// ---------------------------------------------------------- the death sequence

namespace {

bool IsPlayersArmy(const BattlePlayerBlock& players, int32_t army) {
  for (int32_t p = 0; p < PlayerCountOf(players); ++p) {
    if (players.players[p].army == army) return true;
  }
  return false;
}

// Marks the army's AI record during the sequence: step 2 may set the flag and step 6 clears it
// whether or not it was set.
void SetArmyDownFlag(int32_t army, bool set) {
  ArmyAiRecord* record = GetArmyAiRecord(army);
  if (record == nullptr) return;
  record->flags = set ? (record->flags | kArmyAiPlayerDown) : (record->flags & ~kArmyAiPlayerDown);
}

// One step of player `p`'s sequence from `step`; the next step.
int32_t StepDeathSequence(int32_t p, int32_t step, std::atomic<int32_t>* countdown, const BattlePlayerBlock& players,
                          int32_t frameTicks, const DeathStateOps& ops) {
  // Steps run 1, 2, optionally 3, then 4, 5, 6 and back to 0, at most one per call, so a full
  // sequence takes at least five updates. Steps 1 and 5 can repeat while they wait.
  const BattlePlayerRecord& player = players.players[p];
  const bool secondInDuo = p == 1 && IsGameModeBit23Set();
  switch (step) {
    case 1: {
      const int32_t left = std::max(0, countdown->load(std::memory_order_relaxed) - frameTicks);
      countdown->store(left, std::memory_order_relaxed);
      // Both the countdown and the actor's fall must be finished. Without the callback the
      // sequence stays in step 1.
      if (left > 0 || ops.actorFallen == nullptr || !ops.actorFallen(p)) return 1;
      if (ops.slowView != nullptr) ops.slowView(p, kDeathViewRate);
      return 2;
    }
    case 2: {
      hxgl::S_VECTOR4 ground;
      if (ops.actorGroundPosition != nullptr && ops.actorGroundPosition(p, &ground)) {
        // Height is limited to the range from 0 to kDeathGroundHighest before the point becomes
        // the army's target.
        ground.y = std::clamp(ground.y, 0.0f, kDeathGroundHighest);
        if (ops.setArmyTarget != nullptr) ops.setArmyTarget(player.army, ground);
      }
      const BattleArmyRecord* army = GetArmyRecord(player.army);
      // The flag is left off when the army's target is itself a player's army.
      if (army != nullptr && !IsPlayersArmy(players, army->targetArmy)) SetArmyDownFlag(player.army, true);
      return ops.leavesBattle != nullptr && ops.leavesBattle(p) ? 3 : 4;
    }
    case 3:
      if (ops.leaveStep != nullptr) ops.leaveStep(p);
      return 4;
    case 4:
      if (ops.clearViewSlots != nullptr) ops.clearViewSlots(p);
      if (!secondInDuo && ops.viewSecondStep != nullptr) ops.viewSecondStep(p);
      return 5;
    case 5:
      // The second player of a duo has no view step started in step 4, so there is nothing to wait
      // for. The others stay here until viewState reports something other than 1.
      if (secondInDuo) return 6;
      return ops.viewState != nullptr && ops.viewState(p) != 1 ? 6 : 5;
    case 6: {
      hxgl::S_VECTOR4 above;
      if (ops.boundActorPosition != nullptr && ops.boundActorPosition(p, &above) && ops.spawnEffect != nullptr) {
        above.y += kDeathEffectHeight;
        ops.spawnEffect(kDeathEffect, above);
      }
      SetArmyDownFlag(player.army, false);
      return 0;
    }
    default:
      return 0;
  }
}

}  // namespace

void UpdatePlayerDeathStates(GameModeState* state, const BattlePlayerBlock* players, int32_t frameTicks,
                             const DeathStateOps& ops) {
  if (state == nullptr || players == nullptr || TestGameModeFlags(kDeathStatesHoldFlags, 0)) return;
  // Bounded by the cue array as well as the player count, since both are indexed by p.
  for (int32_t p = 0; p < PlayerCountOf(*players) && p < kGameModeSideCount; ++p) {
    SideCueRecord& cue = state->sideCue[p];
    const int32_t step = cue.state.load(std::memory_order_relaxed);
    // State 0 is idle, and nothing here leaves it: a sequence begins only when other code stores 1
    // in the cue.
    if (step < 1 || step > 6) continue;
    const int32_t next = StepDeathSequence(p, step, &cue.counter, *players, frameTicks, ops);
    // The new state is stored without a compare, so a value written to the cue by a callback
    // during the step is overwritten.
    cue.state.store(next, std::memory_order_relaxed);
  }
}

// ------------------------------------------------------------------ the hints

void UpdateHints(int32_t timers[], int32_t* hintPlayer, const PlayerStepFrame& frame, const HintOps& ops) {
  if (timers == nullptr || hintPlayer == nullptr) return;
  GameModeState* state = GetGameModeState();
  for (int32_t type = 0; type < kBattleHintTimers; ++type) {
    // A type is tested only when its timer has run out. The timer then restarts whether or not a
    // hint was shown, so a condition that fails waits a whole period before its next test.
    if (timers[type] < 1) {
      *hintPlayer = kHintBothPlayers;
      // A mark past the counter (none, 0xFFFFFFFF) leaves no quiet time.
      const uint32_t last = state->frameMark.load(std::memory_order_relaxed);
      const bool quiet = frame.tick >= last && frame.tick - last < kHintQuietTicks;
      if (!quiet && ops.condition != nullptr && ops.condition(type, hintPlayer)) {
        // The mark is shared by all types, so one hint holds back the others for the quiet time.
        // When several timers run out together, the lowest type whose condition holds goes first.
        state->frameMark.store(frame.tick, std::memory_order_relaxed);
        if (ops.showHint != nullptr) ops.showHint(type);
      }
    }
    if (timers[type] > 0) {
      // May go below zero: with 2 ticks a frame, 5 runs 3, 1, -1, and the next update tests the
      // type.
      timers[type] -= frame.frameTicks;
    } else {
      timers[type] = kHintRestartTicks;
    }
  }
}

// An army is in a base when its group's node is among the base's route nodes. Missing records or a
// node out of range give false.
bool ArmyInBaseNodes(int32_t army, int32_t base) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  const BattleGroupRecord* group = record != nullptr ? GetGroupRecord(record->group) : nullptr;
  const BattleBaseRecord* home = GetBaseRecord(base);
  if (group == nullptr || home == nullptr || group->node < 0 || group->node >= kBattleNoRouteNode) return false;
  // The clamp keeps a stored count from reading past the node array.
  const int32_t count = std::clamp(home->routeNodeCount, 0, kBaseRouteNodes);
  for (int32_t n = 0; n < count; ++n) {
    if (home->routeNodes[n] == group->node) return true;
  }
  return false;
}

namespace {

bool PlayerArmyInEnemyHome(const BattlePlayerBlock& players, const HintConditionOps& ops) {
  const BattleSideRecord* enemy = GetSideRecord(1);
  if (enemy == nullptr || ops.homeBaseChecks == nullptr) return false;
  for (int32_t p = 0; p < PlayerCountOf(players); ++p) {
    // homeBaseChecks is asked only after a player's army has been found in the enemy home.
    if (ArmyInBaseNodes(players.players[p].army, enemy->homeBase) && ops.homeBaseChecks(enemy->homeBase)) return true;
  }
  return false;
}

// Looks at the regular armies of the first player's side, not only at those the players lead.
bool OwnArmyInOwnHome(const BattlePlayerBlock& players) {
  if (PlayerCountOf(players) < 1) return false;
  const BattleSideRecord* side = GetSideRecord(players.players[0].side);
  if (side == nullptr) return false;
  for (int32_t n = 0; n < side->regularArmies.Size(); ++n) {
    if (ArmyInBaseNodes(side->regularArmies.entries[n], side->homeBase)) return true;
  }
  return false;
}

bool SecondCheck(const HintConditionOps& ops) { return ops.secondCheck != nullptr && ops.secondCheck(); }

}  // namespace

// The player output is written only for types 7 to 9 and only on success; otherwise it keeps the
// value the caller put there.
bool HintConditionHolds(int32_t type, const BattlePlayerBlock* players, const HintConditionOps& ops,
                        int32_t* player) {
  if (players == nullptr) return false;
  switch (type) {
    case 0:
    case 1:
    case 3:
      return ops.sceneCondition != nullptr && ops.sceneCondition(type);
    case 4:
      return PlayerArmyInEnemyHome(*players, ops);
    case 5:
      // Types 5 and 6 join the same two tests in opposite order, which decides whether secondCheck
      // is called when the home test already holds.
      return OwnArmyInOwnHome(*players) || SecondCheck(ops);
    case 6:
      return SecondCheck(ops) || OwnArmyInOwnHome(*players);
    case 7:
    case 8:
    case 9:
      // The first player whose army passes is reported, so if both pass it is player 0.
      for (int32_t p = 0; p < PlayerCountOf(*players); ++p) {
        if (ops.armyAiTest == nullptr || !ops.armyAiTest(players->players[p].army)) continue;
        if (player != nullptr) *player = p;
        return true;
      }
      return false;
    default:
      return false;
  }
}
