/*
 * Answers questions about a battle unit's target, such as angle, distance and reach, and uses the
 * answers to steer the unit and to pick its next behaviour. The turning and stepping helpers act
 * on the unit at once, through its flags, turn values and pad words or through the stance and turn
 * requests. ChooseReaction goes by the unit's role; the choosers defined here compare a random
 * roll with rates blended from the category table by AI level, and return a behaviour kind, with
 * kBehaviourNoKind for no reaction. The last functions search for a point beside a target or 500
 * away from a threat, checked against the world bounds and the route area.
 */
#include "game/battle/behaviour/target_services.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/math/math_constants.h"
#include "engine/core/shared_random.h"
#include "game/actor/core/act_module_action_base.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_services.h"
#include "game/battle/ai/army_ai_queries.h"
#include "game/battle/behaviour/attack_choice.h"
#include "game/battle/behaviour/behaviour_kinds.h"
#include "game/battle/behaviour/grid_point_queries.h"
#include "game/battle/behaviour/heading_place_services.h"
#include "game/battle/behaviour/idle_decision.h"
#include "game/battle/behaviour/unit_actions_orders.h"
#include "game/battle/behaviour/unit_actions_stance.h"
#include "game/battle/behaviour/unit_step.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_grid_queries.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/sim/battle_distances.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/route_node_steps.h"
#include "game/data/state/character_record.h"

namespace {

// The request contains kPadHoldBit, so GuardTowardAngle can test that single bit to see whether a
// hold is already in the pad word.
constexpr uint32_t kPadHoldRequest = 0x10000020u;
constexpr uint32_t kPadHoldBit = 0x10000000u;
constexpr int32_t kGuardModel = 192;
constexpr float kQuarterPi = hxgl::kPi / 4.0f;

float Wrap(float angle) { return WrapAngleOnce(angle); }

// While this mode flag is set, the class, role 17, ranged, guard counter and after-evasion
// choosers all return kBehaviourNoKind. ChooseReaction does not test it itself for the roles it
// sends to ChooseCloseAttack and ChooseRangedAttack.
bool ReactionsBlocked() { return TestGameModeFlags(kModeReactionsHeld, 0); }

}  // namespace

// Null counts as inactive, so this and IsActiveWithFlag2 can stand in for a null test, as they do
// in GetHeightReach.
bool IsActiveUnit(const UnitRuntimeRecord* unit) { return unit != nullptr && (unit->flags & kUnitRuntimeActive) != 0; }

// One matching bit is enough when several are passed.
bool IsActiveWithFlag2(const UnitRuntimeRecord* unit, uint32_t bits) {
  return IsActiveUnit(unit) && (unit->flags2 & bits) != 0;
}

// ------------------------------------------------- angles and pad setters

float HorizontalAngleTo(const hxgl::S_VECTOR4& to, const hxgl::S_VECTOR4& from) {
  // The arguments run destination first, then origin. Angle 0 points along +z and +pi/2 along +x,
  // because x is the first argument of atan2: from (0,0) to x=10, z=0 gives pi/2.
  const float dx = to.x - from.x;
  const float dz = to.z - from.z;
  // Two points on the same spot have no direction, so 0 is returned; callers cannot tell this from
  // a target straight along +z.
  if (dx == 0.0f && dz == 0.0f) return 0.0f;
  return std::atan2(dx, dz);
}

void MarkBehaviourDone(UnitRuntimeRecord* unit, int32_t pending) {
  if (unit == nullptr) return;
  unit->flags |= kBehaviourDone;
  // A value outside the range of kinds still marks the behaviour done but leaves the earlier
  // pendingKind in place.
  if (pending >= 0 && pending < kBehaviourNoKind) unit->pendingKind = pending;
}

// ------------------------------------------------------- targets and points

UnitRuntimeRecord* ResolveTargetRecord(const UnitRuntimeRecord* unit) {
  return HasLiveTarget(unit) ? unit->target : nullptr;
}

// A null unit accepts nothing, so a negated test passes for null; callers that go on to read the
// unit need their own check.
bool UnitAccepts(const UnitRuntimeRecord* unit, int32_t event) {
  return unit != nullptr && QueryActorActionState(unit->unit, event);
}

// Event 41 is asked only when event 5 is refused.
bool PostUnitEvents5Or41(const UnitRuntimeRecord* unit) { return UnitAccepts(unit, 5) || UnitAccepts(unit, 41); }

namespace {

// An index at or above kUnitNoTargetPoint means the unit has no target point. The battleObject
// lookup can fail as well, and callers treat both cases alike.
bool ReadTargetPoint(const UnitRuntimeRecord* unit, SimBattleObject* out) {
  if (unit == nullptr || unit->targetPoint >= kUnitNoTargetPoint) return false;
  return GetBattleSimServices().battleObject(unit->targetPoint, out);
}

}  // namespace

// On failure *out keeps the caller's value, so the result must be tested before the point is used.
bool GetTargetPointPosition(const UnitRuntimeRecord* unit, hxgl::S_VECTOR4* out) {
  SimBattleObject object{};
  if (out == nullptr || !ReadTargetPoint(unit, &object)) return false;
  *out = object.position;
  return true;
}

// With no readable point there is nothing left to settle, so the answer is true. Otherwise the
// object must have use -1 or already be on the unit's own side.
bool IsTargetPointSettled(const UnitRuntimeRecord* unit) {
  SimBattleObject object{};
  if (!ReadTargetPoint(unit, &object)) return true;
  return object.use == -1 || object.side == GetUnitRecordSide(unit->unit);
}

float DistanceToEntryTarget(const UnitRuntimeRecord* unit) {
  hxgl::S_VECTOR4 point{};
  // Infinity makes a "within range" comparison fail without a separate test for a missing point.
  if (!GetTargetPointPosition(unit, &point)) return std::numeric_limits<float>::infinity();
  return HorizontalDistance(unit->position, point);
}

// Reads the target without a null test; callers check for a target first.
float AngleToUnitTarget(const UnitRuntimeRecord* unit) {
  return HorizontalAngleTo(unit->target->position, unit->position);
}

float AngleToTargetPoint(const UnitRuntimeRecord* unit) {
  hxgl::S_VECTOR4 point{};
  // The 0 for a missing point is also a valid angle, so a caller that must tell them apart has to
  // test for the point itself.
  if (!GetTargetPointPosition(unit, &point)) return 0.0f;
  return HorizontalAngleTo(point, unit->position);
}

namespace {

float CategoryWord(const UnitRuntimeRecord* unit, UNIT_CATEGORY_WORD_ID word) {
  const BattleSimBlock* block = GetBattleSimBlock();
  // A missing unit, a missing sim block or a category outside the table reads as a range of 0.
  if (unit == nullptr || block == nullptr || unit->officerCategory >= kUnitCategories) return 0.0f;
  return static_cast<float>(block->categories.categories[unit->officerCategory].words[word]);
}

}  // namespace

float GetUnitCloseRange(const UnitRuntimeRecord* unit) { return CategoryWord(unit, UNIT_CATEGORY_CLOSE_RANGE); }
float GetUnitHoldRange(const UnitRuntimeRecord* unit) { return CategoryWord(unit, UNIT_CATEGORY_HOLD_RANGE); }

bool IsUnitNearGround(const UnitRuntimeRecord* unit) {
  return unit != nullptr && unit->position.y < GroundHeightUnder(unit->position) + 500.0f;
}

// Folds the class byte's own "none" value into -1, which matches no case in GetUnitWeaponReach and
// so ends in its default reach of 50.
int32_t GetUnitWeaponType(const UnitRuntimeRecord* unit) {
  if (unit == nullptr) return -1;
  const int32_t type = GetUnitClassByte(*unit);
  return type != kUnitNoClassByte ? type : -1;
}

// ------------------------------------------------------- engage and reach

bool CanEngageTarget(const UnitRuntimeRecord* unit, const UnitRuntimeRecord* target) {
  // The tests are joined by "and": the first one that fails refuses the target. Note that the
  // helpers at the end take the target first and the unit second, the reverse of this function.
  if (unit == nullptr || target == nullptr) return false;
  if (UnitAccepts(target, kActorEventDown)) return false;
  // An engaged target takes strikes only from the unit that engaged it.
  if (UnitAccepts(target, kActorEventEngaged) && target->engaged != unit) return false;
  if (UnitAccepts(target, kActorEventUntouchable) || UnitAccepts(target, kActorEventThrown)) return false;
  const BattleUnitRecord* battleTarget = GetUnitRecord(target->unit);
  // Written as a negated "greater than" so that a strength that is not a number is refused along
  // with zero and below.
  if (battleTarget == nullptr || !(battleTarget->strength > 0.0f)) return false;
  // A target that may not turn can be engaged only while its actor has a linked index. Just the
  // success of the lookup matters; the index is not used.
  if (IsActiveWithFlag2(target, kUnitNoTurning)) {
    int32_t linked = -1;
    if (!GetActorLinkedIndex(target->unit, &linked)) return false;
  }
  // Long reach skips every test in IsTargetReachable: height, blocked cell, garrison base and
  // distance from the group.
  if (!IsActiveWithFlag2(unit, kUnitLongReach) && !IsTargetReachable(target, unit)) return false;
  return !IsPlayerPartnerTarget(target, unit);
}

// Keeps an army in state 7 from striking the partner unit of the player it belongs to. In other
// states, or without an army record, nothing is excluded.
bool IsPlayerPartnerTarget(const UnitRuntimeRecord* target, const UnitRuntimeRecord* unit) {
  constexpr int32_t kArmyStateWithPlayer = 7;
  const ArmyAiRecord* army = GetUnitArmyAiRecord(unit);
  if (target == nullptr || army == nullptr || army->state != kArmyStateWithPlayer) return false;
  // The army's player index is the player whose army it is.
  const BattleSimServices& services = GetBattleSimServices();
  for (int32_t player = 0; player < 2; ++player) {
    // The first player whose army matches decides the answer, so the second is not looked at after
    // a match.
    if (services.playerArmy(player) == army->army) return services.playerPartnerUnit(player) == target->unit;
  }
  return false;
}

bool IsTargetReachable(const UnitRuntimeRecord* target, const UnitRuntimeRecord* unit) {
  if (target == nullptr || unit == nullptr) return false;
  const float h = std::fabs(target->position.y - unit->position.y);
  const float d = HorizontalDistance(target->position, unit->position);
  // Height alone does not refuse a target below a difference of 500; from 300 up, the target's
  // cell must also not be blocked.
  if (h >= 300.0f && IsPointCellBlocked(target->position)) return false;
  // Refuses targets that are nearly overhead or underfoot. A height difference of 600 at distance
  // 400 fails, while the same height at distance 800 passes on to the tests below.
  if (h >= 500.0f && d <= 500.0f) return false;
  const GroupAiRecord* group = unit->group;
  const ArmyAiRecord* army = group != nullptr ? group->army : nullptr;
  if ((unit->flags2 & kUnitGarrisonBound) != 0) {
    // A garrison's unit strikes only at targets inside its own base (its
    // retreat node or the base's node); outside the garrison armies both
    // read as none, so only a target without an area passes.
    int32_t retreat = kSimNoNode;
    int32_t own = kSimNoNode;
    if (army != nullptr) GetBaseOfGarrisonArmy(army->army, &retreat, &own);
    if (target->destinationArea != retreat && target->destinationArea != own) return false;
  }
  // This must come after the garrison test, so that a garrison-bound unit without an army is still
  // held to its area.
  if (army == nullptr) return true;
  switch (army->state) {
    case 5:
    case 6:
    case 15:
    case 23:
      // In these states a unit near its group may not chase far from it. The limit applies only
      // when the unit's area is linked to the group's node and the unit is within 2000 of the
      // group: at 1500 from the group, a target 4500 from the group is refused, but at 2500 the
      // same target passes. The group is not null here, since the army was read through it.
      return !AreAreasLinked(unit->destinationArea, group->node) ||
             HorizontalDistance(unit->position, group->position) > 2000.0f ||
             HorizontalDistance(target->position, group->position) <= 4000.0f;
    default:
      return true;
  }
}

int32_t GetUnitWeaponReach(const UnitRuntimeRecord* unit) {
  // Being mounted overrides the weapon type, so this test has to come first.
  if (UnitAccepts(unit, kActorEventMounted)) return 100;
  switch (GetUnitWeaponType(unit)) {
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 18:
    case 19:
    case 24:
    case 25:
      return 400;
    case 16:
    case 21:
    case 22:
    case 23:
      return 150;
    default:
      return 50;
  }
}

// How far a long-reach unit can strike once height is taken off its close range. With a close
// range of 1200, a target 300 higher leaves 900 and one 300 lower gives 1500. The result lies
// between 0 and 10000, and without the flag it is 0.
float GetHeightReach(const UnitRuntimeRecord* unit, float targetY) {
  if (!IsActiveWithFlag2(unit, kUnitLongReach)) return 0.0f;
  const float reach = GetUnitCloseRange(unit) - (targetY - unit->position.y);
  if (!(reach > 0.0f)) return 0.0f;
  return std::min(reach, 10000.0f);
}

// ----------------------------------------------------- turning and stepping

bool TurnUnitToward(UnitRuntimeRecord* unit, float angle, float tolerance) {
  // True means that a turn was ordered by this call. False covers both a unit already facing
  // within the tolerance and one that cannot turn, so it does not prove that the unit faces the
  // angle.
  if (unit == nullptr) return false;
  const bool guard = IsActiveWithFlag2(unit, kBehaviourHoldsTurn);
  // Tested before kUnitNoTurning, so that a guarding unit that has reached its facing drops its
  // guard state even when it may not turn.
  if (AngleDifference(unit->heading, angle) <= tolerance) {
    if (guard) ResetBehaviourState(unit);
    return false;
  }
  if (IsActiveWithFlag2(unit, kUnitNoTurning)) return false;
  if (guard) {
    // A guard keeps its front to the threat and turns by side steps.
    const float g = Wrap(unit->heading - angle);
    // The hold turn points a quarter turn to the side on which the angle lies. With heading 0 and
    // angle pi/2, g is -pi/2, so the hold turn is +pi/2.
    SetHoldTurn(unit, Wrap(g < 0.0f ? unit->heading + hxgl::kHalfPi : unit->heading - hxgl::kHalfPi));
    return true;
  }
  SetActorInputParam(unit->unit, angle);
  ResetBehaviourState(unit);
  return true;
}

bool TurnUnitTowardTarget(UnitRuntimeRecord* unit, float tolerance) {
  if (unit == nullptr) return false;
  // A target wins over a target point, and the point is used only when the target pointer is null.
  // With neither, nothing is ordered and the result is false.
  if (unit->target != nullptr) return TurnUnitToward(unit, AngleToUnitTarget(unit), tolerance);
  hxgl::S_VECTOR4 point{};
  if (GetTargetPointPosition(unit, &point)) {
    return TurnUnitToward(unit, HorizontalAngleTo(point, unit->position), tolerance);
  }
  return false;
}

bool SideStep(UnitRuntimeRecord* unit, float angle, uint32_t forward, uint32_t back, uint32_t right, uint32_t left,
              float* stepAngle) {
  // The four weights are percentages laid end to end, and whatever they leave below 100 is the
  // chance to hold position. With 40, 10, 20 and 20, a roll of 55 falls in 50 to 69 and steps
  // right, and 90 to 99 holds.
  if (unit == nullptr) return false;
  const uint32_t r = NextRandom() % 100u;
  float step = 0.0f;
  if (r < forward) {
    step = angle;
  } else if (r < forward + back) {
    step = Wrap(angle + hxgl::kPi);
  } else if (r < forward + back + right) {
    step = Wrap(angle + hxgl::kHalfPi);
  } else if (r < forward + back + right + left) {
    step = Wrap(angle - hxgl::kHalfPi);
  } else {
    // Holding returns false and leaves *stepAngle unwritten, so callers must read it only after
    // true.
    HoldPosition(unit);
    return false;
  }
  GuardStanceFacing(unit, step);
  if (stepAngle != nullptr) *stepAngle = step;
  return true;
}

void HoldPosition(UnitRuntimeRecord* unit) {
  if (unit == nullptr) return;
  // The unit itself is passed to the bound test, not its target.
  if (TestGameModeFlags(kModeUnitsBound, 0) && IsTargetActorBound(unit)) {
    KeepBehaviour5(unit);
    return;
  }
  KeepBehaviour13(unit);
}

void SteerUnitToward(UnitRuntimeRecord* unit, float angle) {
  if (unit == nullptr || IsActiveWithFlag2(unit, kUnitNoTurning)) return;
  // On a mount, a turn in place replaces all steering for this call when MaybeTurnInPlace accepts
  // it.
  if (UnitAccepts(unit, kActorEventMounted) && MaybeTurnInPlace(unit, angle)) return;
  // This kind takes the angle as its turn value directly, without the test of the step ahead.
  if (unit->kind == ToKind(BehaviourKind::Action15RandomTurn)) {
    SetBehaviourTurnValue(unit, angle);
    return;
  }
  const bool mounted = UnitAccepts(unit, kActorEventMounted);
  // A free way ahead, or one the unit does not face yet, is steered by the
  // turn limit alone. Only a barred step (a drop or a one-way crossing)
  // met head-on gets a request of its own: 0x2000004 on foot, the turn
  // start (or the mount hold) on a mount.
  const bool barred = TestStepAhead(unit->position, angle, mounted);
  if (!barred || AngleDifference(unit->heading, angle) > kQuarterPi) {
    SetBehaviourTurnValue(unit, angle);
    return;
  }
  constexpr uint32_t kUnitHoldsMount = 1u << 21;
  if (!mounted) {
    TurnHoldBehaviour2(unit, angle);
  } else if (IsMountHoldWanted(unit)) {
    // Only the flag is raised here; no turn value is set for the new angle.
    unit->flags |= kUnitHoldsMount;
  } else {
    StartBehaviourTurnB(unit, angle);
  }
}

void SideStepHalf(UnitRuntimeRecord* unit, float angle) {
  if (unit == nullptr) return;
  // An even chance of a quarter turn to either side of the angle, taken as a guard stance.
  const uint32_t r = NextRandom() % 100u;
  HoldGuardStance(unit, Wrap(r < 50u ? angle + hxgl::kHalfPi : angle - hxgl::kHalfPi));
}

// Strike and turn are percentages laid end to end. With 30 and 50, rolls 0 to 29 reset the state
// for a strike, 30 to 79 start a turn, and 80 to 99 return false with the unit unchanged, so the
// caller can choose something else.
bool ChooseStrikeOrTurn(UnitRuntimeRecord* unit, float angle, uint32_t strike, uint32_t turn) {
  if (unit == nullptr) return false;
  const uint32_t r = NextRandom() % 100u;
  if (r < strike) {
    ResetBehaviourStateB(unit);
    return true;
  }
  if (r < strike + turn) {
    StartBehaviourTurn(unit, angle);
    return true;
  }
  return false;
}

void GuardTowardAngle(UnitRuntimeRecord* unit, float angle) {
  if (unit == nullptr) return;
  constexpr int32_t kGuardEventA = 12;
  constexpr int32_t kGuardEventB = 34;
  // The guard can be kept only while the unit accepts one of these three events; otherwise its
  // state is reset and no turn is made.
  if (!UnitAccepts(unit, kGuardEventA) && !UnitAccepts(unit, kGuardEventB) && !UnitAccepts(unit, kActorEventStance)) {
    ResetBehaviourState(unit);
    return;
  }
  // Turning away from a threat behind takes the whole call, so the guard is neither turned nor
  // pressed.
  if (TurnAwayFromBehind(unit, angle)) return;
  KeepBehaviourTurning(unit, angle);
  // Pressed only when the hold bit is not yet in the pad word, so a hold in progress is not
  // requested again.
  if ((unit->padWords[0] & kPadHoldBit) == 0) PressBehaviourRequest(unit, kPadHoldRequest, 0);
}

// Applies only to model 192 and only when the angle is within 45 degrees of straight behind. True
// means that the case was handled, whether or not TurnUnitToward found a turn to make.
bool TurnAwayFromBehind(UnitRuntimeRecord* unit, float angle) {
  if (unit == nullptr) return false;
  const float back = Wrap(unit->heading + hxgl::kPi);
  const CharacterRecord* row = unit != nullptr ? GetUnitMasterRow(*unit) : nullptr;
  if (AngleDifference(angle, back) > kQuarterPi || row == nullptr || row->model != kGuardModel) return false;
  // Turns 135 degrees toward the side on which the angle lies, not all the way round. With heading
  // 0 and an angle of 170 degrees, the unit is sent to 135 degrees.
  const float side = Wrap(angle - unit->heading) >= 0.0f ? unit->heading + 3.0f * kQuarterPi
                                                          : unit->heading - 3.0f * kQuarterPi;
  TurnUnitToward(unit, Wrap(side), hxgl::kPi / 8.0f);
  return true;
}

// --------------------------------------------------------------- reactions

namespace {

// Two neighbouring table rows and the share of the second one in the blend.
struct ReactionBands {
  int32_t band;
  int32_t next;
  float f;
};

// Each band covers five levels. Level 7 gives band 1, next band 2 and f = 0.4. Negative levels
// count as 0, and from the last band on both indices name the same row, so higher levels gain
// nothing.
ReactionBands BandsOfLevel(int32_t level) {
  level = std::max(level, 0);
  const int32_t band = std::min(level / 5, kReactionBands - 1);
  return ReactionBands{band, std::min(band + 1, kReactionBands - 1), static_cast<float>(level % 5) / 5.0f};
}

// The blend is cut to a whole number, not rounded: 10 and 21 at f = 0.4 give 14.4 and so 14.
int32_t Interpolate(float a, float b, float f) { return static_cast<int32_t>(a * (1.0f - f) + b * f); }

}  // namespace

int32_t GetReactionByte(const UnitCategoryTable& table, int32_t category, int32_t level, int32_t byte) {
  // An index outside the table reads as rate 0, which keeps a bad category from reading another
  // unit category's rows.
  if (category < 0 || category >= kUnitCategories || byte < 0 || byte >= kReactionRowBytes) return 0;
  const ReactionBands bands = BandsOfLevel(level);
  // The rows lie category by category, with kReactionBands rows for each.
  const ReactionRow& a = table.reactions[category * kReactionBands + bands.band];
  const ReactionRow& b = table.reactions[category * kReactionBands + bands.next];
  return Interpolate(a.bytes[byte], b.bytes[byte], bands.f);
}

ReactionRates GetReactionRates(const UnitCategoryTable& table, int32_t category, int32_t level) {
  // The slots of the result are not the byte numbers: slot 3 holds byte 11. ChooseGuardCounter
  // asks for byte 2 directly, which is the same value as slot 2 here.
  constexpr int32_t kRateBytes[4] = {0, 1, 2, 11};
  ReactionRates rates{};
  for (int32_t i = 0; i < 4; ++i) rates.rates[i] = GetReactionByte(table, category, level, kRateBytes[i]);
  return rates;
}

namespace {

ReactionRates UnitReactionRates(const UnitRuntimeRecord* unit) {
  const BattleSimBlock* block = GetBattleSimBlock();
  if (block == nullptr) return ReactionRates{};
  return GetReactionRates(block->categories, unit->officerCategory, unit->aiLevel);
}

// An attack chosen for a unit that has lost both its target point and its
// live target in the choice is dropped.
int32_t KeepWithTarget(const UnitRuntimeRecord* unit, int32_t kind) {
  if (unit->targetPoint >= kUnitNoTargetPoint && !HasLiveTarget(unit)) return kBehaviourNoKind;
  return kind;
}

}  // namespace

int32_t ChooseReaction(UnitRuntimeRecord* unit) {
  // Roles not listed below, like a null unit, give no reaction.
  if (unit == nullptr) return kBehaviourNoKind;
  switch (unit->role) {
    case 1:
    case 4:
      return ChooseRangedReaction(unit);
    case 14:
    case 15:
    case 16:
    case 18:
    case 19:
      return ChooseClassReaction(unit);
    case 17:
      return ChooseRole17Reaction(unit);
    case 0:
    case 5:
    case 8:
    case 10:
    case 11:
      // The choice runs first, as the argument, and only then does KeepWithTarget look at the
      // unit, so it sees targets that were dropped during the choice.
      return KeepWithTarget(unit, ChooseCloseAttack(unit));
    case 7:
    case 12:
      return KeepWithTarget(unit, ChooseRangedAttack(unit));
    default:
      return kBehaviourNoKind;
  }
}

int32_t ChooseClassReaction(UnitRuntimeRecord* unit) {
  if (!HasLiveTarget(unit) || ReactionsBlocked()) return kBehaviourNoKind;
  // The reach is 0 without kUnitLongReach, so such a unit can pass only at distance 0. The negated
  // form also refuses a distance that is not a number.
  if (!(GetHeightReach(unit, unit->target->position.y) >= DistanceToTarget(*unit))) return kBehaviourNoKind;
  const ReactionRates rates = UnitReactionRates(unit);
  // One rate decides whether the unit reacts at all; the role then fixes which behaviour it is.
  if (static_cast<int32_t>(RandomInt(unit->reactionInterval)) >= rates.rates[0]) return kBehaviourNoKind;
  switch (unit->role) {
    case 14:
      return ToKind(BehaviourKind::GrabThrow);
    case 15:
    case 19:
      return ToKind(BehaviourKind::GrabCarry);
    case 16:
      return ToKind(BehaviourKind::GrabHold);
    case 18:
      return ToKind(BehaviourKind::UpdateTimedEntries);
    default:
      return kBehaviourNoKind;
  }
}

int32_t ChooseRole17Reaction(UnitRuntimeRecord* unit) {
  if (!HasLiveTarget(unit) || ReactionsBlocked()) return kBehaviourNoKind;
  const UnitRuntimeRecord* target = unit->target;
  const bool boundTarget = IsTargetActorBound(target);
  // Against a bound target, a unit that is not elite reacts only from the half circle ahead of the
  // player's view, or ahead of the target's heading when no player controls it.
  if (boundTarget && !IsActiveWithFlag2(unit, kUnitElite) && !IsInPlayerViewCone(unit, hxgl::kHalfPi, true)) {
    return kBehaviourNoKind;
  }
  const ReactionRates rates = UnitReactionRates(unit);
  // Sums the rates so that one roll can pick between them. Rates 20, 30 and 10 give limits 20, 50
  // and 60: a roll of 25 faces and strikes, 55 falls in the third band, and 60 or more gives
  // nothing.
  const int32_t r1 = rates.rates[0];
  const int32_t r12 = r1 + rates.rates[1];
  const int32_t r123 = r12 + rates.rates[2];
  const uint32_t n = unit->reactionInterval;
  int32_t h = static_cast<int32_t>(RandomInt(n));
  // A harder game gives a bound target a second chance at a reaction.
  if (boundTarget &&
      ((UnitAccepts(target, kActorEventStance) && GetGameModeValue12() > 2) || GetGameModeValue13() > 4) &&
      h >= r123) {
    // Only a roll that would have given nothing is repeated, so the second roll cannot take away a
    // reaction already won.
    h = static_cast<int32_t>(RandomInt(n));
  }
  const float d = DistanceToTarget(*unit);
  int32_t kind = ToKind(BehaviourKind::ApproachSameLayerStrikeB);
  if (h < r1) {
    kind = ToKind(BehaviourKind::ApproachSameLayerStrikeB);
  } else if (h < r12) {
    return ToKind(BehaviourKind::FaceStrikeTurn);
  } else if (h >= r123) {
    // The third band changes the strike only when the target is within 400 and more than pi/16 off
    // the unit's front; otherwise it keeps the default kind set above.
    return kBehaviourNoKind;
  } else if (d <= 400.0f && AngleDifference(unit->heading, AngleToUnitTarget(unit)) > hxgl::kPi / 16.0f) {
    kind = ToKind(BehaviourKind::ApproachSameLayerStrike);
  }
  // The strikes of the first and third bands need the target within close range; beyond it they
  // become the facing strike.
  if (d > GetUnitCloseRange(unit)) return ToKind(BehaviourKind::FaceStrikeTurn);
  return kind;
}

int32_t ChooseRangedReaction(UnitRuntimeRecord* unit) {
  if (!HasLiveTarget(unit) || ReactionsBlocked()) return kBehaviourNoKind;
  const float d = DistanceToTarget(*unit);
  // Same reach rule as in ChooseClassReaction, but a won roll has a single outcome.
  if (!(GetHeightReach(unit, unit->target->position.y) >= d)) return kBehaviourNoKind;
  const ReactionRates rates = UnitReactionRates(unit);
  if (static_cast<int32_t>(RandomInt(unit->reactionInterval)) < rates.rates[0]) return ToKind(BehaviourKind::AimedShot);
  return kBehaviourNoKind;
}

// --------------------------------------- special attack and guard counter

bool ShouldUseSpecialAttack(const UnitRuntimeRecord* unit) {
  // Decides from the unit's remaining strength, its gauge and the two game mode values. Part of
  // the answer is random, so two calls in a row can differ.
  if (!IsActiveUnit(unit)) return false;
  const ArmyAiRecord* army = GetUnitArmyAiRecord(unit);
  if (army != nullptr && (army->flags & kArmyAiNoCharge) != 0) return false;
  if (unit->kind == ToKind(BehaviourKind::FaceFocusStaggered) || unit->kind == ToKind(BehaviourKind::FaceFocusTimed)) {
    return false;
  }
  if (TestGameModeFlags(kModeUnitsBound, 0) || UnitAccepts(unit, kActorEventMounted)) return false;
  const BattleSimServices& services = GetBattleSimServices();
  const int32_t players = std::clamp(services.playerCount(), 0, 2);
  for (int32_t player = 0; player < players; ++player) {
    const int32_t playerUnit = services.playerUnit(player);
    if (playerUnit < 0 || playerUnit >= kSimUnits) continue;
    // One player in either special state is enough to refuse, whichever side that player is on.
    if (QueryActorActionState(playerUnit, kActorEventPlayerSpecial) ||
        QueryActorActionState(playerUnit, kActorEventSpecial)) {
      return false;
    }
  }
  const BattleUnitRecord* battleUnit = GetUnitRecord(unit->unit);
  // Without a record or a maximum strength the share stays 0, which leads to the easier gauge test
  // at the end.
  float q = 0.0f;
  if (battleUnit != nullptr && battleUnit->maximumStrength > 0.0f) q = battleUnit->strength / battleUnit->maximumStrength;
  const int32_t g = unit->gauge;
  const int32_t w12 = GetGameModeValue12();
  const int32_t w13 = GetGameModeValue13();
  // A healthy unit needs a gauge of at least 30 and then passes a percentage roll unless w12 is
  // high. At 60 percent strength with w12 = 2, a hit on RandomPercent(75) refuses; with w12 = 4 no
  // roll is made.
  if (q > 0.25f && w13 < 5) {
    if (g < 30) return false;
    if (q > 0.5f) return w12 > 3 || !RandomPercent(75);
    return w12 > 2 || !RandomPercent(50);
  }
  // At a quarter of its strength or less, or with w13 at 5 or more, a gauge of 15 is enough and
  // there is no roll.
  return g > 14;
}

int32_t ChooseGuardCounter(UnitRuntimeRecord* unit) {
  if (!HasLiveTarget(unit) || ReactionsBlocked()) return kBehaviourNoKind;
  if (!IsOfficerUnitRow(unit) || !ShouldUseSpecialAttack(unit)) return kBehaviourNoKind;
  const BattleSimBlock* block = GetBattleSimBlock();
  if (block == nullptr) return kBehaviourNoKind;
  constexpr int32_t kCounterRateByte = 2;
  int32_t rate = GetReactionByte(block->categories, unit->officerCategory, unit->aiLevel, kCounterRateByte);
  // Whole-number division: a rate of 20 becomes 6, and a rate below 3 becomes 0.
  if (GetGameModeValue13() < 5) rate /= 3;
  if (static_cast<int32_t>(RandomInt(unit->reactionInterval)) >= rate) return kBehaviourNoKind;
  if (AngleDifference(unit->heading, AngleToUnitTarget(unit)) > hxgl::kHalfPi) return kBehaviourNoKind;
  const UnitRuntimeRecord* target = unit->target;
  if (IsTargetActorBound(target) && UnitAccepts(target, kActorEventSpecial)) return kBehaviourNoKind;
  // The weapon adds to the close range here, unlike in the other choosers. A close range of 300
  // with weapon type 7 allows 700.
  if (!(DistanceToTarget(*unit) <= GetUnitCloseRange(unit) + static_cast<float>(GetUnitWeaponReach(unit)))) {
    return kBehaviourNoKind;
  }
  return ToKind(BehaviourKind::OfficerCharge);
}

bool IsInPlayerViewCone(const UnitRuntimeRecord* unit, float tolerance, bool byView) {
  if (unit == nullptr || unit->target == nullptr) return false;
  const UnitRuntimeRecord* target = unit->target;
  // The direction from the target out to the unit, compared below with the direction in which the
  // target or the player's view looks. The tolerance applies to each side, so pi/2 covers a half
  // circle.
  const float a = HorizontalAngleTo(unit->position, target->position);
  float b = target->heading;
  const int32_t player = FindPlayerOfUnit(target->unit);
  if (player >= 0 && byView) {
    const BattleSimServices& services = GetBattleSimServices();
    const int32_t view = TestGameModeFlags(kModeSharedView, 0) ? 0 : player;
    // The second view exists only on a split screen; without it the answer is false, not a fall
    // back to the heading.
    if (view == 1 && !services.isSplitScreen()) return false;
    hxgl::S_VECTOR4 viewPosition{};
    if (!services.viewPosition(view, &viewPosition)) return false;
    // The line from the view position through the target, so the cone opens beyond the target as
    // the player sees it.
    b = HorizontalAngleTo(target->position, viewPosition);
  }
  return AngleDifference(a, b) <= tolerance;
}

// ----------------------------------------------------------------- evasion

void TakeEvasionStep(UnitRuntimeRecord* unit) {
  if (unit == nullptr) return;
  // A random direction in whole degrees, kept only when there is no nearest player unit or it is
  // on the unit's own side.
  float a = Wrap(static_cast<float>(NextRandom() % 360u) * hxgl::kDegToRad);
  const UnitRuntimeRecord* player = GetUnitRuntimeRecord(unit->nearestPlayerUnit);
  if (player != nullptr) {
    const int32_t side = GetUnitRecordSide(player->unit);
    if (side != GetUnitRecordSide(unit->unit)) {
      const float t = HorizontalAngleTo(player->position, unit->position);
      const float d = static_cast<float>(NextRandom() % 45u) * hxgl::kDegToRad;
      // Against an enemy player the step goes toward that player, off the direct line by 0 to 44
      // degrees to either side.
      a = Wrap(NextRandom() % 100u < 50u ? t + d : t - d);
    }
  }
  // Clears a turn or kept request that is still under way before the new direction and pad words
  // are written.
  unit->flags &= ~(kBehaviourTurning | kBehaviourKeepRequest);
  unit->turnLimit = a;
  unit->turnStep = 0;
  unit->padWords[0] = kPadHoldRequest;
  unit->padWords[1] = 0;
}

int32_t ChooseKindAfterEvasion(UnitRuntimeRecord* unit) {
  constexpr int32_t kEvadeEvent = 2;
  if (!IsActiveWithFlag2(unit, kUnitTeamCheck) || !UnitAccepts(unit, kEvadeEvent) || ReactionsBlocked()) {
    return kBehaviourNoKind;
  }
  // Percent chances by band, blended as the reaction rates are. Level 7 lies 0.4 of the way from
  // 12 to 25, which gives 17.2, cut to 17.
  constexpr float kThresholds[kReactionBands] = {0.0f, 12.0f, 25.0f, 50.0f};
  const ReactionBands bands = BandsOfLevel(unit->aiLevel);
  const int32_t threshold = Interpolate(kThresholds[bands.band], kThresholds[bands.next], bands.f);
  if (static_cast<int32_t>(NextRandom() % 100u) < threshold) return ToKind(BehaviourKind::FaceCloseTarget);
  return kBehaviourNoKind;
}

// ---------------------------------------------------- points beside a target

namespace {

// The point 200 beside `from` across the line from the unit, when it lies
// in the battle world and in area `area`; `from` otherwise.
hxgl::S_VECTOR4 SidePointBeside(const hxgl::S_VECTOR4& from, float angleToFrom, int32_t area) {
  const hxgl::S_VECTOR4 p = PointAtAngle(from, Wrap(angleToFrom + hxgl::kHalfPi), 200.0f);
  // The area's range is tested before IsCellAreaAt is called with it.
  if (IsInBattleWorldBounds(p) && area >= 1 && area < kSimRouteNodes && IsCellAreaAt(p, area)) return p;
  return from;
}

}  // namespace

// True does not mean that a side point was found: when none fits, *outPoint is the target's own
// position.
bool SidePointOfTarget(const UnitRuntimeRecord* unit, int32_t* outArea, hxgl::S_VECTOR4* outPoint) {
  if (unit == nullptr || unit->target == nullptr || outArea == nullptr || outPoint == nullptr) return false;
  const UnitRuntimeRecord* target = unit->target;
  const int32_t area = target->destinationArea;
  *outPoint = SidePointBeside(target->position, AngleToUnitTarget(unit), area);
  *outArea = area;
  return true;
}

bool SidePointOfTargetPoint(const UnitRuntimeRecord* unit, int32_t* outArea, hxgl::S_VECTOR4* outPoint) {
  hxgl::S_VECTOR4 point{};
  if (outArea == nullptr || outPoint == nullptr || !GetTargetPointPosition(unit, &point)) return false;
  const BattleDataBlock* data = GetBattleDataBlock();
  // A target point has no destinationArea to read, so its area comes from the grid cell under it.
  const int32_t area =
      data != nullptr ? TestGridCellAt(point, data->grid[GridCellNumberAt(point)]) : kBattleNoRouteNode;
  *outPoint = SidePointBeside(point, HorizontalAngleTo(point, unit->position), area);
  *outArea = area;
  return true;
}

// ------------------------------------------------------- stepping away

bool IsCoarseCellFreeAt(const hxgl::S_VECTOR4& point, int32_t area) { return !IsCoarseCellUnavailable(point, area); }

namespace {

// Shared by both searches below, so that stepping away and backing off cover the same distance.
constexpr float kStepAwayDistance = 500.0f;

// A standing point for area `area`: inside the world, in the area, on a
// free coarse cell.
bool IsStandingPointFor(const hxgl::S_VECTOR4& p, int32_t area) {
  return IsInBattleWorldBounds(p) && area >= 1 && area < kSimRouteNodes && IsCellAreaAt(p, area) &&
         IsCoarseCellFreeAt(p, area);
}

// Area `area` has a link slot naming itself whose open and kind bytes are
// both 2.
bool HasOpenSelfSlot(int32_t area) {
  const BattleRouteNodeRecord* record = GetRouteNodeRecord(area);
  if (record == nullptr || area >= kSimRouteNodes) return false;
  for (const auto& link : record->links) {
    if (link[kRouteLinkNodeByte] == area && link[kRouteLinkOpenByte] == 2 && link[kRouteLinkKindByte] == 2) return true;
  }
  return false;
}

// Even and odd groups prefer opposite sides, so they do not all step the same way. A unit without
// a group counts as even.
int32_t GroupIndexBit(const UnitRuntimeRecord* unit) { return unit->group != nullptr ? (unit->group->group & 1) : 0; }

}  // namespace

bool FindStepAwayPoint(const UnitRuntimeRecord* unit, const hxgl::S_VECTOR4& from, hxgl::S_VECTOR4* outPoint,
                       int32_t* outArea) {
  if (unit == nullptr || outPoint == nullptr || outArea == nullptr) return false;
  const int32_t area = unit->destinationArea;
  *outArea = area;
  // An area past the table reads record 0 here, but IsStandingPointFor then refuses every
  // candidate, so the search still fails.
  const BattleRouteNodeRecord* record = GetRouteNodeRecord(area < kSimRouteNodes ? area : 0);
  const float g = HorizontalAngleTo(from, unit->position);
  hxgl::S_VECTOR4 candidates[3];
  int32_t count = 0;
  // The candidates are listed by preference and the first one that can be stood on wins. This one
  // leads straight away from `from`.
  candidates[count++] = PointAtAngle(unit->position, Wrap(g + hxgl::kPi), kStepAwayDistance);
  if (record != nullptr) {
    const hxgl::S_VECTOR4 centre{record->position[0], record->position[1], record->position[2], 1.0f};
    const float h = HorizontalAngleTo(centre, from);
    // A point 500 past the area's centre, on the line from `from`. It is left out when the centre
    // lies roughly behind `from` as the unit sees it, since the way there would lead toward
    // `from`.
    if (AngleDifference(h, g) > kQuarterPi) candidates[count++] = PointAtAngle(centre, h, kStepAwayDistance);
  }
  const float side = GroupIndexBit(unit) == 0 ? g + hxgl::kHalfPi : g - hxgl::kHalfPi;
  candidates[count++] = PointAtAngle(unit->position, Wrap(side), kStepAwayDistance);
  for (int32_t i = 0; i < count; ++i) {
    if (IsStandingPointFor(candidates[i], area)) {
      *outPoint = candidates[i];
      return true;
    }
  }
  *outPoint = unit->position;
  // With no usable candidate the unit's own position is handed back along with false.
  return false;
}

// Here `angle` points at what the unit backs away from, so the first point tried lies directly
// opposite.
bool FindBackOffPoint(const UnitRuntimeRecord* unit, float angle, hxgl::S_VECTOR4* outPoint, int32_t* outArea) {
  if (unit == nullptr || outPoint == nullptr || outArea == nullptr) return false;
  const int32_t area = unit->destinationArea;
  *outArea = area;
  const hxgl::S_VECTOR4 behind = PointAtAngle(unit->position, Wrap(angle + hxgl::kPi), kStepAwayDistance);
  if (IsStandingPointFor(behind, area)) {
    *outPoint = behind;
    return true;
  }
  if (HasOpenSelfSlot(GetGridCellInfluence(behind))) return true;
  for (int32_t attempt = 0; attempt < 2; ++attempt) {
    // The second attempt takes the other side: an even group tries +pi/2 and then -pi/2, an odd
    // group the reverse. The first side is the same one that FindStepAwayPoint would use.
    const float side = GroupIndexBit(unit) == attempt ? angle + hxgl::kHalfPi : angle - hxgl::kHalfPi;
    const hxgl::S_VECTOR4 p = PointAtAngle(unit->position, Wrap(side), kStepAwayDistance);
    if (IsStandingPointFor(p, area)) {
      *outPoint = p;
      return true;
    }
    if (HasOpenSelfSlot(GetGridCellInfluence(p))) return true;
  }
  *outPoint = unit->position;
  return false;
}

