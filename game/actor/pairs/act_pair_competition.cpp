/*
 * Runs a button-mashing contest between a player's actor and its rival, built around one balance
 * value that both sides share. StartContest picks the roles and the starting balance, and each
 * PostUpdate moves that balance by input, constant loss, random drift and an idle penalty, then
 * sends it to the gauge. When the player's motion is ending, Decide turns the balance into result
 * bits on both actions, and PostUpdate reads those bits back in the same call to report the end.
 * The other steps hold the rival in front of the player, match visibility and carry the glow
 * along.
 */
#include "game/actor/pairs/act_pair_competition.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/matrix44.h"
#include "engine/core/shared_random.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_kind_choice.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/pairs/actor_pair_queries.h"
#include "game/actor/status/act_module_status_unit_common.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/character_record.h"

namespace {

// Indexed by difficulty 0..5. With the bonuses and adjustments below, a start lies between 18 (-6
// + 40 - 16) and 53 (4 + 45 + 4), so it needs no clamp to stay inside 0..64.
constexpr float kStartBase[6] = {4.0f, 0.0f, -2.0f, -4.0f, -6.0f, -6.0f};
constexpr float kStartBonus[6] = {45.0f, 44.0f, 43.0f, 42.0f, 41.0f, 40.0f};
constexpr float kRivalBattleStatePenalty = 16.0f;
constexpr float kRivalNoOfficerBonus = 4.0f;
constexpr uint32_t kRivalBattleState = 0x8000000;
constexpr int32_t kLastContestOfficer = 99;

constexpr float kPressGain = 2.0f;
// Charged on every step, pressed or not, so a press nets about 1.83 before drift. It is a fixed
// amount per call, unlike the timer, which advances by the frame step.
constexpr float kStepLoss = 0.16666667f;
constexpr float kDrift = 0.03888889f;
constexpr float kIdlePeriodLoss = 2.0f;
constexpr float kFaceDistance = 120.0f;
// This is 1/64, the inverse of kContestBalanceMax, so a full balance shows as 1. The two must
// change together.
constexpr float kGaugeScale = 0.015625f;
// The w of 1 makes this a point, so the player's position is applied as well as the rotation.
constexpr hxgl::S_VECTOR4 kGlowOffset{0.0f, 120.0f, 60.0f, 1.0f};

constexpr uint64_t kContestResults = kContestWon | kContestLost | kContestDrawn;

bool IsPlayer(CActDataBase* actor) {
  return actor != nullptr && (actor->GetStatus()->FirstFlags() & kStatusPlayerMask) != 0;
}

// An actor without a character record yields -1, which StartContest treats as no officer and so
// grants the extra 4.
int32_t OfficerIdOf(CActDataBase* actor) {
  const CharacterRecord* record = GetCharacterRecord(static_cast<const CharacterTable*>(GetCharacterTable()),
                                                     ResolveActorSlotId(actor->GetStatus()->index));
  return record != nullptr ? record->officer : -1;
}

// The player's base placement (position and rotation angles) applied to the
// glow's offset, as the placement of an effect that stands upright there.
hxgl::S_MATRIX44 GlowPlacement(CActDataBase* player) {
  CActModulePositionBase* position = player->GetPosition();
  hxgl::S_MATRIX44 world{};
  hxgl::MatrixFromEulerPosUnscaled(&world, &position->Position, &position->Rotation);
  hxgl::S_VECTOR4 at{};
  hxgl::Vec4Transform(&at, &world, &kGlowOffset);
  at.w = 1.0f;
  hxgl::S_MATRIX44 placement{};
  hxgl::MatrixTranslation(&placement, &at);
  return placement;
}

// The status index is stored as the owner key. StopGlow and StepLateFinish look the effect up by
// that same index and its kind.
void StartPlayerEffect(CActDataBase* player, int32_t kind) {
  ActionEffectRequest request{};
  request.placement = GlowPlacement(player);
  request.ownerKey = player->GetStatus()->index;
  request.scale = 1.0f;
  GetActorServices().requestActionEffectKind(kind, &request, -1);
}

void StopGlow(CActDataBase* actor) {
  if (actor == nullptr) return;
  GetActorServices().stopActionEffectKindOfKey(actor->GetStatus()->index, kContestGlowEffect, 0);
}

void ClearRanbu(CActDataBase* actor) {
  if (auto* unit = dynamic_cast<CActModuleStatusUnitCommon*>(actor->GetStatus())) unit->ClearRanbuGauge();
}

// Results are OR-ed in, so the running mark stays set beside them. The player's ranbu gauge is
// cleared on a loss or a draw and kept only on a win. The glow is stopped before the end effect
// starts at the same spot.
void Decide(CActPairLv1Competition* pair) {
  CActModuleActionBase* playerAction = pair->player->GetAction();
  CActModuleActionBase* rivalAction = pair->rival->GetAction();
  switch (ContestOutcome(pair->balance)) {
    case 1:
      playerAction->actionFlags |= kContestWon;
      rivalAction->actionFlags |= kContestLost;
      break;
    case -1:
      playerAction->actionFlags |= kContestLost;
      rivalAction->actionFlags |= kContestWon;
      ClearRanbu(pair->player);
      break;
    default:
      playerAction->actionFlags |= kContestDrawn;
      rivalAction->actionFlags |= kContestDrawn;
      ClearRanbu(pair->player);
      break;
  }
  StopGlow(pair->player);
  StartPlayerEffect(pair->player, kContestEndEffect);
}

// A released actor leaves null in the pair's place while the contest may
// still name it, and its block may already hold another actor: the
// contest's actors count only while they are still the pair's.
bool StillBound(const CActPairLv1Competition* pair, const CActDataBase* actor) {
  // Only addresses are compared and the actor is never dereferenced, which is why this test has to
  // come before any use of player or rival.
  return actor != nullptr && (actor == pair->owner || actor == pair->partner);
}

bool BothBound(const CActPairLv1Competition* pair) {
  return StillBound(pair, pair->player) && StillBound(pair, pair->rival);
}

bool HasResult(CActDataBase* actor) {
  return actor != nullptr && (actor->GetAction()->actionFlags & kContestResults) != 0;
}

}  // namespace

float ContestStartBalance(int32_t difficulty, int32_t modeLevel, bool rivalInBattleState, bool rivalIsOfficer) {
  const float base = difficulty >= 0 && difficulty <= 5 ? kStartBase[difficulty] : 0.0f;
  // Six mode levels share one bonus, and levels outside the table use its nearest end. For
  // example, difficulty 2 at level 13 gives k = 2 and -2 + 43 = 41; a rival in the battle state
  // lowers that to 25.
  const int32_t k = std::clamp(modeLevel / 6, 0, 5);
  float balance = base + kStartBonus[k];
  if (rivalInBattleState) balance -= kRivalBattleStatePenalty;
  if (!rivalIsOfficer) balance += kRivalNoOfficerBonus;
  return balance;
}

float StepContestBalance(float balance, bool pressed, uint32_t roll, bool periodEnded, bool pressedInPeriod) {
  float d = pressed ? kPressGain : 0.0f;
  d -= kStepLoss;
  // Of the 100 rolls, 0..33 drift down, 34..66 drift up and 67..99 leave the balance alone.
  if (roll < 34) {
    d -= kDrift;
  } else if (roll < 67) {
    d += kDrift;
  }
  // A single press anywhere in the period avoids this charge. Without one, a balance of 40 with
  // roll 10 becomes 40 - 0.167 - 0.039 - 2, about 37.79, which drops it from a win to a draw.
  if (periodEnded && !pressedInPeriod) d -= kIdlePeriodLoss;
  return std::clamp(balance + d, 0.0f, kContestBalanceMax);
}

int32_t ContestOutcome(float balance) {
  // Both bounds are strict, so exactly 39 and exactly 24 are draws.
  if (balance > kContestWinAbove) return 1;
  if (balance < kContestLoseBelow) return -1;
  return 0;
}

void StartContest(CActPairLv1Competition* pair) {
  // Returning here leaves player and rival untouched; on a fresh pair they are still null, so the
  // first PostUpdate ends the pair.
  if (pair == nullptr || pair->owner == nullptr || pair->partner == nullptr) return;
  // The owner is tested first, so it takes the player role even when both actors are players.
  const bool ownerPlays = IsPlayer(pair->owner);
  pair->player = ownerPlays ? pair->owner : pair->partner;
  pair->rival = ownerPlays ? pair->partner : pair->owner;
  pair->player->GetAction()->actionFlags |= kContestRunning;
  pair->rival->GetAction()->actionFlags |= kContestRunning;
  const int32_t officer = OfficerIdOf(pair->rival);
  pair->balance = ContestStartBalance(GetGameModeValue12(), GetGameModeLevel(),
                                      (pair->rival->GetStatus()->FirstFlags() & kRivalBattleState) != 0,
                                      officer >= 0 && officer <= kLastContestOfficer);
}

void StepContest(CActPairLv1Competition* pair) {
  if (pair == nullptr || pair->player == nullptr || pair->rival == nullptr) return;
  const bool press = pair->player->GetInput()->TestInput(0, 1, 0.0f);
  // The press is recorded before the period is judged, so one made on the closing step still
  // counts for that period.
  if (press) pair->pressed = 1;
  const uint32_t roll = NextRandom() % 100;
  const bool periodEnded = pair->timer >= kContestPressPeriod;
  pair->balance = StepContestBalance(pair->balance, press, roll, periodEnded, pair->pressed != 0);
  // The reset must follow StepContestBalance, which needs the period's press mark to decide on the
  // idle charge.
  if (periodEnded) {
    pair->pressed = 0;
    pair->timer = 0.0f;
  }
  SetContestGauge(pair->player, pair->rival, pair->balance * kGaugeScale);
  CActModuleActionBase* action = pair->player->GetAction();
  // The balance is already updated for this step, so a press on the last step can still change the
  // result.
  if (pair->player->GetMotion()->IsEnding(action->frameStep)) Decide(pair);
}

void SetContestGauge(CActDataBase* player, CActDataBase* rival, float value) {
  if (player == nullptr || rival == nullptr) return;
  const int32_t side = player->GetStatus()->PlayerSlotFromFlags();
  if (side < 0) return;
  auto* unit = dynamic_cast<CActModuleStatusUnitCommon*>(rival->GetStatus());
  // A rival whose status is not the common unit type is shown with side code -1.
  GetActorServices().showContestGauge(side, value, unit != nullptr ? unit->GetSideCode() : -1);
}

void CActPairLv1Competition::Setup() {
  timer = 0.0f;
  StartContest(this);
}

void CActPairLv1Competition::Release() {
  balance = 0.0f;
  pressed = 0;
  // Each actor is checked separately, so if one has left the pair the other still gets its action
  // reset and its glow stopped.
  for (CActDataBase* actor : {player, rival}) {
    if (!StillBound(this, actor)) continue;
    if (auto* action = dynamic_cast<CActModuleActionMotNode*>(actor->GetAction())) ResetMotNodeAction(action);
    StopGlow(actor);
  }
}

// The player is the reference and is not moved; the rival is placed 120 units along the player's
// facing and turned half a circle from it, overriding its own position and yaw on each call.
void CActPairLv1Competition::StepPrePhysics() {
  if (!BothBound(this)) return;
  CActModulePositionBase* at = player->GetPosition();
  const float heading = at->Rotation.y;
  const hxgl::S_VECTOR4 forward = FacingOfYaw(heading);
  hxgl::S_VECTOR4 place{at->Position.x + kFaceDistance * forward.x, at->Position.y + kFaceDistance * forward.y,
                        at->Position.z + kFaceDistance * forward.z, 1.0f};
  CActModulePositionBase* facing = rival->GetPosition();
  facing->SetPositionFromVector(&place);
  facing->Rotation.y = WrapAngleOnce(heading + hxgl::kPi);
}

void CActPairLv1Competition::StepModel() {
  if (!BothBound(this)) return;
  ShareStatusVisibility(player->GetStatus(), rival->GetStatus());
}

void CActPairLv1Competition::StepLateFinish() {
  if (!StillBound(this, player)) return;
  // Bit 0 of the pair's flags chooses between starting the glow and moving the one already
  // running. Only the player has to be bound, since the rival plays no part in the placement.
  if ((flags & 0x1u) == 0) {
    StartPlayerEffect(player, kContestGlowEffect);
    return;
  }
  const hxgl::S_MATRIX44 placement = GlowPlacement(player);
  GetActorServices().moveActionEffectKindOfKey(player->GetStatus()->index, kContestGlowEffect, &placement);
}

bool CActPairLv1Competition::PostUpdate() {
  // A contest that lost one of its actors has nobody left to decide it.
  if (!BothBound(this)) return true;
  StepContest(this);
  // Tested after StepContest so that a result set by Decide ends the pair in this same call; a
  // result bit on either action is enough.
  return HasResult(player) || HasResult(rival);
}

// Counts in frame-step units toward kContestPressPeriod; StepContest puts it back to 0 when a
// period closes.
void CActPairLv1Competition::AdvanceTimer() { timer += ActorFrameStep(); }
