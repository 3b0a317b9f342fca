// The late steps of the motion-node action's frame: the reaction rolls
// after damage, the awakening trigger, the speed factors' reset, the charge
// level, the dirt, the hit-stop timers, the added states' effect cooldowns
// and the rate controllers, the landing and the stick offsets.
//
// Sections: free helpers, the steps.

#include <algorithm>
#include <cmath>

#include "engine/core/frame_timer.h"
#include "engine/core/shared_random.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/action_shared_ops.h"
#include "game/actor/action/f_rate_controller.h"
#include "game/actor/action/mot_node_added_states.h"
#include "game/actor/action/mot_node_shared.h"
#include "game/actor/core/act_module_input_base.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/status/act_module_status_unit_common.h"
#include "game/battle/mode/game_mode_state.h"

using motnode::AttributesOf;
using motnode::InRange;

namespace {

constexpr float kDirtFadeTicks = 30.0f;
constexpr float kDirtCap = 0.2f;
// The action flag low bit of a node entered this frame.
constexpr uint64_t kNodeEnteredThisFrame = 0x2000;
// Node flags of a slide that keeps dirtying while it chains into itself.
constexpr uint32_t kSlideNodeFlags = 0x5B00;
constexpr uint32_t kCleansingNodeFlag = 0x1000;      // N1.lo: the node washes the dirt off
constexpr uint32_t kDirtKeptNodeFlag = 0x100000;     // N1.hi: no slow fading in this node
constexpr uint32_t kChargeNodeFlags = 0x300;         // N1.hi
constexpr uint32_t kDirtClearedFlag = 0x800000;      // Status second flag word
constexpr int32_t kLastDirtyKind = 99;
constexpr int32_t kLeaningNodeClass = 6;
constexpr uint32_t kHoldSideFlags = 0xF;
constexpr int32_t kAwakeButton = 7;
constexpr int32_t kHoldSideAddedState = 13;
// The node timers of a hit stop (the damage code sets them).
constexpr int32_t kTargetHoldTimer = 0;
constexpr int32_t kStrikerHoldTimer = 1;
constexpr int32_t kBlowTimer = 2;
// Node timers 5..8: the cooldowns of the effects that added states 18..21
// spawn, counting in frame steps while their state is active.
constexpr int32_t kFirstCooldownTimer = 5;
constexpr int32_t kFirstCooldownState = 18;
constexpr int32_t kCooldownCount = 4;

// The dirt profiles of the ground kinds.
constexpr float kProfileA[kDirtLevelCount] = {1.0f, 0.5f, 0.5f, 0.0f};
constexpr float kProfileB[kDirtLevelCount] = {0.5f, 1.0f, 0.2f, 0.0f};
constexpr float kProfileC[kDirtLevelCount] = {0.2f, 0.2f, 1.0f, 0.0f};
constexpr float kProfileD[kDirtLevelCount] = {0.0f, 0.0f, 0.0f, 0.0f};

// The hit category of a last-hit code; -1 for a code outside the four
// bands.
int32_t HitCategory(int32_t code) {
  if (InRange(code, 0, 620)) return code + 18;
  if (InRange(code, 621, 648)) return code + 247;
  if (InRange(code, 649, 776)) return code + 52;
  if (InRange(code, 777, 838)) return code - 138;
  return -1;
}

bool AllBits(uint32_t word, uint32_t bits) { return (word & bits) == bits; }

// The reaction rolls: the chance of the counter reaction of a badly hurt
// computer actor facing a player, by difficulty level and life band
// (0.3..0.5, below 0.3), and of the recovery reaction of one on the
// player's side.
constexpr uint32_t kCounterChance[6][2] = {{0, 0}, {0, 0}, {0, 10}, {10, 15}, {15, 20}, {20, 25}};
constexpr uint32_t kRecoveryChance[6] = {30, 30, 50, 70, 80, 80};
constexpr uint32_t kFacesPlayerFlag[2] = {0x40000, 0x80000};      // Status flag word
constexpr uint32_t kDifficultyTierFlags = 0x2000000 | 0x4000000 | 0x8000000;
constexpr uint64_t kAidsPlayerFlag[2] = {0x800000, 0x1000000};    // action flags, low half
constexpr uint64_t kHitThisFrame = 0x2000000;
constexpr uint64_t kRecoveryRolled = 0x4000000;
constexpr uint64_t kCounterRolled = 0x8000000;
constexpr int32_t kRecoveryAddedState = 32;

}  // namespace

// ------------------------------------------------------------ free helpers

bool InAttackWindow(float f, float d, float start, float end) {
  return (start - d < f && f < end) || (start >= f && end < f + d);
}

bool MatchesHoldSide(CActModuleActionMotNode* action) {
  const uint32_t flags = action->status != nullptr ? action->status->FirstFlags() & kHoldSideFlags : 0;
  if (flags == 0) return true;
  CActAddStateBase* hold = FindAddState(action, kHoldSideAddedState);
  if (hold == nullptr) return false;
  int32_t lowest = 0;
  while ((flags & (1u << lowest)) == 0) ++lowest;
  return hold->GetValueInt() == lowest;
}

bool GroundDirtWeights(int32_t attribute, float amount, float out[kDirtLevelCount]) {
  if (attribute <= 0 || attribute > 13 || attribute == 8) return false;
  const float* profile = kProfileB;
  float factor = 1.0f;
  switch (attribute) {
    case 2: profile = kProfileC; break;
    case 3: profile = kProfileA; break;
    case 4:
    case 11:
    case 12:
    case 13:
      profile = kProfileC;
      factor = 0.2f;
      break;
    case 9:
    case 10: profile = kProfileD; break;
    default: break;
  }
  for (int32_t i = 0; i < kDirtLevelCount; ++i) out[i] = profile[i] * amount * factor;
  return true;
}

int32_t ChargeLevelForNode(int32_t id) {
  static constexpr int32_t kBandEnds[] = {494, 525, 556, 588, 620, 651};
  if (id < 464) return 0;
  for (int32_t band = 0; band < 6; ++band) {
    if (id <= kBandEnds[band]) return band + 1;
  }
  return 0;
}

// -------------------------------------------------------------- the steps

void CActModuleActionMotNode::RollDamageReactions() {
  if (status == nullptr || (status->FirstFlags() & 0x3u) != 0 || !status->UsesAffinity()) return;
  const float life = status->GetLife();
  if (NearlyEqual(life, status->GetStoredLife())) return;
  const float maxLife = status->GetMaxLife();
  const float h = maxLife > 0.0f ? life / maxLife : 0.0f;
  // A mode number outside 0..5 is no difficulty: nothing is rolled.
  const int32_t level = GetGameModeValue12();
  const bool rolls = InRange(level, 0, 5);
  const uint32_t flags = status->FirstFlags();
  const ActorServices& services = GetActorServices();
  for (int32_t player = 0; rolls && player < 2; ++player) {
    const int32_t r = services.sideRelationValue(player, status->GetAffinityType());
    if (r == 0) {
      if ((flags & kFacesPlayerFlag[player]) == 0 || (flags & kDifficultyTierFlags) == 0 || h > 0.5f) continue;
      if (RandomPercent(kCounterChance[level][h < 0.3f ? 1 : 0])) actionFlags |= kCounterRolled;
    } else if (r == 1) {
      if ((actionFlags & kAidsPlayerFlag[player]) == 0 || !(h * 100.0f < 80.0f)) continue;
      if (addedStateCount[kRecoveryAddedState] == 0 && (actionFlags & kHitThisFrame) == 0) continue;
      if (RandomPercent(kRecoveryChance[level])) actionFlags |= kRecoveryRolled;
    }
  }
  actionFlags &= ~kHitThisFrame;
}

// The awakening trigger: a unit that can awaken, with a full gauge, in a
// node that lets it, awakens on button 7.
void CActModuleActionMotNode::CheckPlayerTrigger() {
  auto* unit = dynamic_cast<CActModuleStatusUnitCommon*>(status);
  if (unit == nullptr || input == nullptr || !unit->UsesAwake()) return;
  if (!input->TestInput(kAwakeButton, 1, 0.0f)) return;
  const MotNodeAttributes& n = AttributesOf(currentNode);
  if ((n.nodeFlagsLo & 0x420) != 0 || (n.nodeFlagsHi & 0x4008) != 0) return;
  if (!unit->IsAwakeGaugeFull() || (n.nodeFlagsHi & 0x2000) != 0) return;
  unit->StartAwake();
}

void CActModuleActionMotNode::ResetSpeedFactors() {
  for (float& factor : speedFactors) factor = 1.0f;
}

void CActModuleActionMotNode::UpdateChargeLevel() {
  if (previousNode == nullptr || currentNode == nullptr ||
      (AttributesOf(currentNode).nodeFlagsHi & kChargeNodeFlags) == 0) {
    chargeLevel = 0;
    return;
  }
  // Ids outside the charge bands keep the level the chain reached.
  const int32_t level = ChargeLevelForNode(currentNode->nodeId);
  if (level != 0) chargeLevel = level;
}

void CActModuleActionMotNode::UpdateDirt() {
  if (status == nullptr || status->kind < 0 || status->kind > kLastDirtyKind) return;
  if ((status->SecondFlags() & kDirtClearedFlag) != 0) {
    for (float& level : dirtLevels) level = 0.0f;
    return;
  }
  const int32_t code = status->lastHitCode;
  if (InRange(code, 0, 838)) status->lastHitCode = -1;
  const int32_t c = HitCategory(code);
  const MotNodeAttributes& n = AttributesOf(currentNode);
  float limit = 0.0f;
  float gain = 0.0f;
  float cap = kDirtCap;
  if (InRange(c, 294, 309)) {
    limit = 0.2f;
    gain = 0.1f;
  }
  if (InRange(c, 274, 293)) {
    limit = 0.2f;
    gain += 0.05f;
  }
  if ((actionFlags & kNodeEnteredThisFrame) != 0 && previousNode != nullptr &&
      AllBits(AttributesOf(previousNode).nodeFlagsLo, kSlideNodeFlags) && AllBits(n.nodeFlagsLo, kSlideNodeFlags)) {
    limit = 0.2f;
    gain += 0.15f;
  }
  if (InRange(c, 320, 327)) {
    limit = 1.0f;
    gain += 0.3f;
  }
  if (c == 355) gain -= 0.2f;
  if ((n.nodeFlagsLo & kCleansingNodeFlag) != 0) {
    gain -= 1.0f;
    cap = 0.0f;
  }
  if ((n.nodeFlagsHi & kDirtKeptNodeFlag) == 0) {
    dirtTimer -= static_cast<float>(GetCurrentTicksPerFrame());
    if (dirtTimer <= 0.0f) {
      gain -= 0.01f;
      dirtTimer = kDirtFadeTicks;
    }
  }
  gain = std::clamp(gain, -1.0f, 1.0f);
  if (NearlyEqual(gain, 0.0f)) return;
  if (gain < 0.0f) {
    // Dirt above the cap fades only down to the cap; a cleansing node
    // (cap 0) washes everything.
    for (float& level : dirtLevels) {
      const float next = level + gain;
      level = std::clamp(level >= cap ? std::max(next, cap) : std::max(next, 0.0f), 0.0f, 1.0f);
    }
    return;
  }
  const CActModulePositionBase* at = motnode::FacingModule(this);
  if (at == nullptr) return;
  float weights[kDirtLevelCount];
  if (!GroundDirtWeights(GetActorServices().groundAttributeAt(at->Position), gain, weights)) return;
  for (int32_t i = 0; i < kDirtLevelCount; ++i) {
    if (dirtLevels[i] <= limit) dirtLevels[i] = std::min(dirtLevels[i] + weights[i], limit);
    dirtLevels[i] = std::clamp(dirtLevels[i], 0.0f, 1.0f);
  }
}

// The hit-stop timers: a struck actor's hold (timer 0) and a striker's
// hold (timer 1) count in ticks, so they run out while the action's time
// stands; the striker's time to the blow (timer 2) counts in frame steps
// and its hold starts only once that has run out.
void CActModuleActionMotNode::StepTimers() {
  const float ticks = static_cast<float>(GetCurrentTicksPerFrame());
  const float d = frameStep;
  for (int32_t i = 0; i < kCooldownCount; ++i) {
    float& cooldown = nodeTimers[kFirstCooldownTimer + i];
    if (addedStateCount[kFirstCooldownState + i] != 0 && cooldown > 0.0f) cooldown = std::max(cooldown - d, 0.0f);
  }
  nodeTimers[kTargetHoldTimer] = std::max(nodeTimers[kTargetHoldTimer] - ticks, 0.0f);
  if (nodeTimers[kBlowTimer] > 0.0f) {
    nodeTimers[kBlowTimer] = std::max(nodeTimers[kBlowTimer] - d, 0.0f);
  } else {
    nodeTimers[kStrikerHoldTimer] = std::max(nodeTimers[kStrikerHoldTimer] - ticks, 0.0f);
  }
  for (CFRateController* controller : rateControllerList) {
    if (controller != nullptr) controller->Update(d, ticks);
  }
}

void CActModuleActionMotNode::CheckLanding() {
  if (!TestActionState(11)) return;
  CActModulePositionBase* at = motnode::FacingModule(this);
  if (at != nullptr && at->VerticalSpeed < 0.0f) at->Land();
}

void CActModuleActionMotNode::UpdateStickOffsets() {
  if (status == nullptr || input == nullptr || (status->FirstFlags() & 0x3u) == 0) return;
  if (AttributesOf(currentNode).nodeClass != kLeaningNodeClass) return;
  const float a1 = static_cast<float>(input->GetStickX());
  const float a2 = static_cast<float>(input->GetStickY());
  const float a3 = static_cast<float>(input->GetStick2X());
  const float a4 = static_cast<float>(input->GetStick2Y());
  const float steer = std::trunc(static_cast<float>(framingWord[0]) - (a3 + a1) * 0.25f);
  const float lean = std::trunc(static_cast<float>(framingWord[1]) - (a4 + a2) * 0.25f / 30.0f);
  framingWord[0] = static_cast<int8_t>(std::clamp(steer, -3.0f, 3.0f));
  framingWord[1] = static_cast<int8_t>(std::clamp(lean, -30.0f, 30.0f));
}
