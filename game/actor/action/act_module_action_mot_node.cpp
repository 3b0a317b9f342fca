/*
 * Drives an actor's action through a graph of motion nodes: starting at a node, entering the next,
 * answering queries on the current one and recording restart requests. Entering a node stops the
 * rate controllers that must not outlive the old one and refreshes the flags and counters. The
 * controllers live in storage inside the module; Setup gives them their types and Reset makes them
 * plain, leaving rateControllerList empty until Setup runs again. The restart functions just raise
 * flags in actionFlags for a later step to act on.
 */
#include "game/actor/action/act_module_action_mot_node.h"

#include <new>

#include "engine/core/math/math_constants.h"
#include "game/actor/action/mot_node_added_states.h"
#include "game/actor/action/mot_node_shared.h"
#include "game/actor/core/act_module_behavior_base.h"
#include "game/actor/core/act_module_model_base.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_manager.h"

using motnode::AttributesOf;
using motnode::FacingModule;

// Sections: the controllers, life cycle, node entry, state queries, the
// restart requests, the pose layers.

namespace {

// EnterNodeSteps stops controller 5 on such a node, and NodeLetsHold makes the grouped added
// states lose their hold there.
constexpr uint32_t kExemptNodeHi = 0x4000;  // in nodeFlagsHi: the node exempts the actor from holds
constexpr uint32_t kHoldTimeStatusFlag = 0x1000000;
// An index into rateControllerList; Setup builds a kDamage controller in this slot.
constexpr int32_t kDamageController = 3;

bool AnyBits(uint32_t word, uint32_t bits) { return (word & bits) != 0; }
// Differs from AnyBits for masks of several bits: the word 0x400 tested with 0x402 passes AnyBits
// but fails here.
bool AllBits(uint32_t word, uint32_t bits) { return (word & bits) == bits; }

}  // namespace

// ------------------------------------------------------------ the controllers

CActModuleActionMotNode::CActModuleActionMotNode() {
  // controllers_ is the table that objects are built and destroyed through; rateControllerList
  // repeats its pointers and can be emptied without ending a controller.
  for (int32_t i = 0; i < kRateControllerCount; ++i) {
    BuildController(i, ControllerType::kPlain);
    rateControllerList[i] = controllers_[i];
  }
}

CActModuleActionMotNode::~CActModuleActionMotNode() {
  // Last first, as the controllers were made plain again.
  for (int32_t i = kRateControllerCount - 1; i >= 0; --i) DestroyController(i);
}

// Constructs in place in the slot's own storage, so nothing is allocated. The old object in the
// slot must have been destroyed first, or its destructor would never run. The caller has to
// refresh rateControllerList.
void CActModuleActionMotNode::BuildController(int32_t index, ControllerType type) {
  void* block = rateControllerStorage[index];
  switch (type) {
    case ControllerType::kPushButton: controllers_[index] = new (block) CPushButtonFRateController(); break;
    case ControllerType::kDamage: controllers_[index] = new (block) CDamageFRateController(); break;
    case ControllerType::kValue: controllers_[index] = new (block) CValueRateController(); break;
    default: controllers_[index] = new (block) CFRateController(); break;
  }
}

// Placement new needs this explicit destructor call, and the storage stays for the next build. The
// null pointer left behind makes a second call do nothing.
void CActModuleActionMotNode::DestroyController(int32_t index) {
  if (controllers_[index] == nullptr) return;
  controllers_[index]->~CFRateController();
  controllers_[index] = nullptr;
}

// Reads controllers_, so it still finds a controller between Reset and Setup, when
// rateControllerList holds nulls.
CFRateController* CActModuleActionMotNode::RateController(int32_t index) {
  if (index < 0 || index >= kRateControllerCount) return nullptr;
  return controllers_[index];
}

void CActModuleActionMotNode::StopRateControllers() {
  for (CFRateController* controller : controllers_) {
    if (controller != nullptr) controller->Stop();
  }
}

// ---------------------------------------------------------------- life cycle

void CActModuleActionMotNode::Setup() {
  // The position in this list is the controller's index, and other code relies on it:
  // EnterNodeSteps stops 0, 2 and 5 by number.
  static constexpr ControllerType kTypes[kRateControllerCount] = {
      ControllerType::kPlain,  ControllerType::kPushButton, ControllerType::kDamage, ControllerType::kDamage,
      ControllerType::kDamage, ControllerType::kPlain,      ControllerType::kValue};
  for (int32_t i = 0; i < kRateControllerCount; ++i) {
    // Slots meant to be plain are skipped, because the constructor and Reset already leave them
    // plain.
    if (kTypes[i] != ControllerType::kPlain) {
      DestroyController(i);
      BuildController(i, kTypes[i]);
    }
    rateControllerList[i] = controllers_[i];
  }
  // Follows the typing of the controllers, since the start it triggers goes on to stop them.
  LoadNodeTables();
  frameStep = 1.0f;
  const int32_t kind = status != nullptr ? status->kind : -1;
  const uint32_t flags = status != nullptr ? status->FirstFlags() : 0;
  // With no status module the kind is -1 and the flags are 0, which counts as plain and gives
  // facing mode 2. A kind of 70 falls in the 67 to 90 range and gives 0.
  const bool plain = (flags & (kStatusPlayerMask | kStatusOfficer)) == 0 && kind != 43 && kind != 44 &&
                     !(kind >= 67 && kind <= 90);
  actionRequest.facingMode = plain ? 2 : 0;
  // Raised after the start above, whose clearing of flags therefore cannot remove it.
  actionFlags |= kActRequestAutomatic;
}

void CActModuleActionMotNode::LoadNodeTables() {
  // A hidden actor is not started, so its current node and motion packs stay as they were.
  if (status != nullptr && (status->FirstFlags() & kStatusHidden) != 0) return;
  Start();
}

// Drops pointers without releasing what they point to, so anything owned must be let go first. The
// resting values are not all 0: ids and marks use -1, the selector 255 and the speed factors 1.
void CActModuleActionMotNode::ResetOwnFields() {
  for (float& timer : nodeTimers) timer = 0.0f;
  pendingTransition = nullptr;
  heldObject = nullptr;
  for (float& value : aimVector) value = 0.0f;
  for (int32_t& id : slotIds) id = -1;
  for (float& value : anchor) value = 0.0f;
  actionRequest = MotNodeActionRequest{};
  poseLayers = MotNodePoseLayers{};
  holdAngle = 0.0f;
  holdTimer = 0.0f;
  decisionMark = -1;
  for (uint8_t& byte : intakeWord) byte = 0;
  markB = -1;
  ClearAddedStateCounts();
  heightOffset = 0.0f;
  moveB = 0.0f;
  flagWord = 0;
  selector = 255;
  intakeMaskB = 0;
  idA = -1;
  framingWord[0] = framingWord[1] = 0;
  idB = -1;
  scratch = 0.0f;
  for (uint32_t& word : scratchWords) word = 0;
  idC = -1;
  scratchB = 0;
  scratchBHalves[0] = scratchBHalves[1] = 0;
  for (uint8_t& byte : bufferA) byte = 0;
  for (uint8_t& byte : bufferB) byte = 0;
  damageBytes = DamageBytes{};
  for (float& factor : speedFactors) factor = 1.0f;
  for (float& level : dirtLevels) level = 0.0f;
  dirtTimer = 0.0f;
  chargeLevel = 0;
}

void CActModuleActionMotNode::Reset() {
  CActModuleActionMotNodeCommon::Reset();
  // The list goes back to the pool before the record that heads it is
  // cleared.
  ReleaseAllAddStates(this);
  ResetOwnFields();
  StopRateControllers();
  // Plain again until Setup types them: 4, 3, 6, 2, 1 in this order.
  for (int32_t index : {4, 3, 6, 2, 1}) {
    // Slots 0 and 5 are missing from the list because Setup never gives them another type;
    // stopping them above is enough.
    DestroyController(index);
    BuildController(index, ControllerType::kPlain);
  }
  // Readers of this list must accept null until Setup fills it again, as IsHeldByAddedState does.
  for (CFRateController*& entry : rateControllerList) entry = nullptr;
}

// Clears the request fields alone. The facing mode, the target kind and link and the motion packs
// in the same record are kept, so a request can be dropped without disturbing the running node.
void CActModuleActionMotNode::ResetActionRequest() {
  actionRequest.requestDirection = hxgl::kTwoPi;
  actionRequest.requestKind = -1;
  actionRequest.requestHeight = -1.0f;
  actionRequest.requestTarget = -1;
  actionRequest.requestObject = nullptr;
  actionRequest.requestRow = nullptr;
}

// The shared path of Start, StartB and StartC. Whatever belonged to the old course of nodes goes:
// timers, the pending transition with its two flags, the request, the held object and any running
// controller.
void CActModuleActionMotNode::StartAt(int32_t id, bool clearLayers, bool readPacks) {
  ClearNodeTimers();
  StartAtNode(id);
  totalTime = 0.0f;
  pendingTransition = nullptr;
  actionFlags &= ~(kActTimedTransitionPending | kActFireTimedTransition);
  ResetActionRequest();
  StopRateControllers();
  holdTimer = 0.0f;
  actionRequest.targetKind = 0;
  actionRequest.targetLink = nullptr;
  heldObject = nullptr;
  actionRequest.savedMotion.word = 0;
  // Each pack is stored under its table's index, which is how GetCurrentMotionPack finds it. A
  // missing table stores null, so no pack of an earlier table is left behind.
  for (int32_t i = 0; readPacks && i < kMotNodeTableCount; ++i) {
    actionRequest.tableMotionPacks[i] = nodeTables[i] != nullptr ? nodeTables[i]->motionPack : nullptr;
  }
  if (status != nullptr) status->SetDualWeapon(false);
  if (clearLayers) {
    const uint8_t active = poseLayers.maskGroup[MotNodePoseLayers::kActive];
    const uint8_t kept = poseLayers.maskGroup[MotNodePoseLayers::kKept];
    for (int32_t i = 0; i < kPoseLayerCount; ++i) {
      const uint8_t bit = static_cast<uint8_t>(1u << i);
      // Layers already marked as kept are passed over. With active 0101 and kept 0100 in binary,
      // layer 0 is cleared and layer 2 stays.
      if ((active & bit) != 0 && (kept & bit) == 0) ClearPoseLayer(&poseLayers, i);
    }
  }
  actionFlags &= ~kActStartCleared;
}

void CActModuleActionMotNode::Start() { StartAt(0, true); }

// Unlike Start, the starts at nodes 5 and 38 leave the pose layers running.
void CActModuleActionMotNode::StartB() { StartAt(5, false); }

void CActModuleActionMotNode::StartC() { StartAt(38, false); }

void CActModuleActionMotNode::ClearAddedStateCounts() {
  for (uint8_t& count : addedStateCount) count = 0;
}

void CActModuleActionMotNode::ClearNodeTimers() {
  for (float& timer : nodeTimers) timer = 0.0f;
}

// ---------------------------------------------------------------- node entry

void CActModuleActionMotNode::EnterNode(int32_t id) {
  CActModuleActionMotNodeCommon::EnterNode(id);
  EnterNodeSteps();
}

// Compares currentNode with previousNode and queries the new node, so it must run after the common
// entry has switched them.
void CActModuleActionMotNode::EnterNodeSteps() {
  // These masks sit in the upper half of the 64-bit actionFlags, the half that TestActionState
  // reads as ahi.
  constexpr uint64_t kHiStopSpeedOnGround = uint64_t{0x10} << 32;
  constexpr uint64_t kHiStopSpeedInAir = uint64_t{0x20} << 32;
  constexpr uint64_t kEntryClearedLo = 0x100000 | 0xF00 | 0x40;
  constexpr uint64_t kHiEventFlagged = uint64_t{0x1000} << 32;
  actionFlags |= kActNodeEntered;
  if (controllers_[0] != nullptr) controllers_[0]->Stop();
  const MotNodeAttributes* attributes = CurrentAttributes();
  if (attributes != nullptr && AnyBits(attributes->nodeFlagsHi, kExemptNodeHi) && controllers_[5] != nullptr) {
    controllers_[5]->Stop();
  }
  EndAddStateKind(this, 12);
  // The speed controller outlives only a node change within the same
  // ground state that started it.
  if (!TestActionState(10) && controllers_[2] != nullptr) controllers_[2]->Stop();
  // This flag and the next wait over node changes until a fitting node comes. The first stops
  // controller 2 on a node with query 2 true, the second on one with it false, and each is cleared
  // once used.
  if ((actionFlags & kHiStopSpeedOnGround) != 0 && TestActionState(2)) {
    actionFlags &= ~kHiStopSpeedOnGround;
    if (controllers_[2] != nullptr) controllers_[2]->Stop();
  }
  if ((actionFlags & kHiStopSpeedInAir) != 0 && !TestActionState(2)) {
    actionFlags &= ~kHiStopSpeedInAir;
    if (controllers_[2] != nullptr) controllers_[2]->Stop();
  }
  actionFlags &= ~kEntryClearedLo;
  actionRequest.savedMotion.id = -1;

  // Compares ids, so re-entering a node counts as a repeat. From another node, entering ids 10,
  // 10, 10, 12 gives counter values 0, 1, 2, 0; totalTime runs on through the repeats and restarts
  // at each change. The counter stops at kMaxChainCount.
  const bool sameNode = previousNode != nullptr && currentNode != nullptr && previousNode->nodeId == currentNode->nodeId;
  if (sameNode) {
    if (counter < static_cast<int32_t>(kMaxChainCount)) ++counter;
  } else {
    counter = 0;
    totalTime = 0.0f;
  }

  // Guard hold: held while a guarding node goes on, released (with its
  // timer restarted) when one ends.
  const bool guarding = TestActionState(10) || TestActionState(19) || TestActionState(9) || TestActionState(31);
  bool holds = false;
  if (guarding && status != nullptr && status->kind >= 0 && status->kind <= 46) {
    const int32_t subKind = status->GetModelId();
    // A second way to hold, for model ids outside 0 to 99: it needs the officer flag to be clear,
    // query 10 to be true and the model's spare id to be 1.
    const bool officerLike = (status->FirstFlags() & kStatusOfficer) == 0 && TestActionState(10) &&
                             model != nullptr && model->GetSpareId() == 1;
    holds = (subKind >= 0 && subKind <= 99) || officerLike;
  }
  // A guarding node that does not qualify leaves an earlier hold standing. The release is raised
  // just once, on the first node that is not guarding, because the hold bit goes with it.
  if (guarding) {
    if (holds) actionFlags |= kActGuardHold;
  } else if ((actionFlags & kActGuardHold) != 0) {
    actionFlags |= kActGuardRelease;
    actionFlags &= ~kActGuardHold;
    actionRequest.stateTimer = 0.0f;
  }

  // The event rows of the new node that ask for the flagged frame step.
  if (AnyEventRowHas(currentNode, 0x400)) actionFlags |= kHiEventFlagged;
  else actionFlags &= ~kHiEventFlagged;

  // A state of kind 23 normally survives the node change; a 1 in byte 6 of its record ends it
  // here, while kind 12 is ended at every entry.
  if (CActAddStateBase* state = FindAddState(this, 23)) {
    const uint8_t* record = state->GetRecord();
    if (record != nullptr && record[6] == 1) EndAddStateKind(this, 23);
  }
}

// ------------------------------------------------------------- state queries

bool CActModuleActionMotNode::TestActionState(int32_t code) {
  // Without a current node every query is false, even those that read just the actor's own flags,
  // such as 17 and 31.
  if (currentNode == nullptr || code < 0 || code > 59) return false;
  const MotNodeAttributes& n = AttributesOf(currentNode);
  const uint32_t lo = n.nodeFlagsLo;
  const uint32_t hi = n.nodeFlagsHi;
  const uint32_t lo2 = n.nodeFlags2Lo;
  // actionFlags is split into halves so that its bits can be tested with the same 32-bit helpers
  // as the node's words.
  const uint32_t alo = static_cast<uint32_t>(actionFlags);
  const uint32_t ahi = static_cast<uint32_t>(actionFlags >> 32);
  const int32_t id = currentNode->nodeId;
  const uint32_t contacts = actionRequest.contactCount;
  switch (code) {
    case 0: return AnyBits(lo, 0x1000);
    case 1: case 7: return AnyBits(lo, 0x800);
    case 2: return AnyBits(lo, 0x400);
    case 3: return AnyBits(lo, 0x400) || AnyBits(hi, 0x2);
    case 4: return AnyBits(lo, 0x200);
    case 5: case 27: return AnyBits(hi, 0x100000);
    case 6: return n.nodeClass == 3;
    case 9: return AnyBits(hi, 0x8);
    case 10: return AnyBits(lo, 0x40000);
    // Both bits are required, so this equals queries 10 and 2 together; 23 and 26 pair bit 0x400
    // with another in the same way.
    case 11: return AllBits(lo, 0x40000 | 0x400);
    case 12: return AnyBits(hi, 0x80000);
    case 13: {
      if (!AnyBits(lo, 0x400)) return false;
      // Bit 0x400 alone is not enough: the active position must also be moving down, so a vertical
      // speed of exactly 0 gives false.
      CActModulePositionBase* active = FacingModule(this);
      return active != nullptr && active->VerticalSpeed < 0.0f;
    }
    case 14: return id == 3134;
    case 15: return AnyBits(lo, 0x2000);
    case 16: return AnyBits(lo, 0x2000) || id == 3134;
    case 17: return AnyBits(alo, 0x2000);
    case 18: return AnyBits(hi, 0x100);
    case 19: return AnyBits(hi, 0x200);
    case 20: return AnyBits(hi, 0x4000);
    // The mask joins 0x4000, 0x1000, 0x800, 0x200 and 0x100, so it is true whenever query 18, 19
    // or 20 is.
    case 21: return AnyBits(hi, 0x5b00);
    case 22: return AnyBits(lo, 0x2);
    case 23: return AllBits(lo, 0x400 | 0x2);
    case 24: return status != nullptr && status->IsHoldTimeAOver();
    case 25: return AnyBits(lo, 0x80);
    case 26: return AllBits(lo, 0x400 | 0x1);
    // Widens queries 5 and 27: the behavior module is asked just when the node's own bit is clear.
    case 28: return AnyBits(hi, 0x100000) || (behavior != nullptr && behavior->CanStartClimb());
    // True when either query 30 or query 31 is.
    case 29: return AnyBits(alo, 0x10000) || contacts > 0;
    case 30: return contacts > 0;
    case 31: return AnyBits(alo, 0x10000);
    case 32: return AnyBits(hi, 0x20000);
    case 33:
      // Query 17 narrowed to a current transition that carries its own flag.
      return transition != nullptr && AnyBits(transition->transitionFlags, 0x200000) && AnyBits(alo, 0x2000);
    case 34: return status != nullptr && (status->kind == 43 || status->kind == 44) && n.nodeClass == 6;
    case 35: return AnyBits(lo, 0x100);
    case 36: return AnyBits(ahi, 0x100);
    case 37: return AnyBits(alo, 0x40000000) || AnyBits(hi, 0x8000000);
    case 38: return AnyBits(lo2, 0x400);
    case 39: return AnyBits(lo, 0x40);
    case 40: return AnyBits(lo, 0x10000000);
    case 41: return id == 37 || id == 3062;
    case 42: return AnyBits(lo, 0x1);
    case 43: return AnyBits(lo2, 0x200);
    // Looks at the count of held states of kind 7, not at the node.
    case 44: return addedStateCount[7] > 0;
    case 45: return AnyBits(lo2, 0x1);
    case 46: return AnyBits(lo2, 0x80);
    case 47: return AnyBits(lo2, 0x4000);
    case 48: return AnyBits(lo2, 0x2000);
    case 49: return AnyBits(hi, 0x10000);
    case 50: return AnyBits(lo2, 0x8000);
    case 51: return AnyBits(hi, 0x20);
    case 52: return id >= 888 && id <= 917;
    case 53: return id >= 1500 && id <= 1520;
    case 54: return id >= 1521 && id <= 1540;
    case 55: return id >= 3010 && id <= 3012;
    // The id ranges include both ends and may overlap: node 3011 answers true to 55 and to 56, and
    // 3134 to 14, 16 and 56.
    case 56: return id >= 3000 && id <= 3213;
    case 57: return id >= 1700 && id <= 1709;
    case 58: return AnyBits(lo2, 0x20000);
    default: return false;  // 8 and 59 are in the vocabulary and never hold here
  }
}

// The limits belong to the higher level: 59.9 gives 1, 60 gives 2 and 120 gives 3.
int32_t CActModuleActionMotNode::GetHoldLevel() const {
  if (holdTimer <= 0.0f) return 0;
  if (holdTimer < 60.0f) return 1;
  if (holdTimer < 120.0f) return 2;
  return 3;
}

namespace {

// Held by an added state of kind 45 whose hold time the status module says
// is over, while state query 15 is false; the status module is asked only
// when such a state is held.
bool HoldsByKind45(CActModuleActionMotNode* action) {
  if (action->addedStateCount[45] == 0) return false;
  return action->status != nullptr && action->status->IsHoldTimeAOver() && !action->TestActionState(15);
}

// The kinds index the count array directly, so a caller must pass kinds that lie within it.
bool AnyKind(const CActModuleActionMotNode* action, std::initializer_list<int32_t> kinds) {
  for (int32_t kind : kinds) {
    if (action->addedStateCount[kind] != 0) return true;
  }
  return false;
}

// No attributes means no hold, so an actor without a current node is not held by the grouped
// states.
bool NodeLetsHold(const CActModuleActionMotNode* action) {
  const MotNodeAttributes* attributes = action->CurrentAttributes();
  return attributes != nullptr && !AnyBits(attributes->nodeFlagsHi, kExemptNodeHi);
}

}  // namespace

// Kinds 7, 8, 9 and 41, the status flag and an active damage controller hold whatever the node
// says. The group in the middle holds just where the node allows it: kind 1 on an exempt node does
// not hold by itself, but the later tests still run.
bool CActModuleActionMotNode::IsHeldByAddedState() {
  if (AnyKind(this, {7, 8, 9})) return true;
  const bool group = AnyKind(this, {1, 50, 5, 34, 26, 52, 43, 44, 46, 47, 55, 56, 58}) || HoldsByKind45(this);
  if (group && NodeLetsHold(this)) return true;
  if (status != nullptr && (status->FirstFlags() & kHoldTimeStatusFlag) != 0) return true;
  CFRateController* damage = rateControllerList[kDamageController];
  if (damage != nullptr && damage->IsActive()) return true;
  return addedStateCount[41] > 0;
}

// Here the node can overrule every reason, and kinds 7, 8, 9 and 41 are not looked at. Any hold
// timer above 0 counts, as GetHoldLevel then gives 1 to 3.
bool CActModuleActionMotNode::IsHeldByAddedStateInNode() {
  const int32_t level = GetHoldLevel();
  const bool group = AnyKind(this, {0, 49}) || (level >= 1 && level <= 3) || AnyKind(this, {34, 26, 52, 43, 44}) ||
                     HoldsByKind45(this) || AnyKind(this, {46, 47, 55, 56, 58});
  return group && NodeLetsHold(this);
}

// The output is written just before returning true; on false the caller's value is untouched.
bool CActModuleActionMotNode::GetFramingDistanceHint(float* out) {
  if (status != nullptr && (status->FirstFlags() & kStatusHidden) != 0) return false;
  const MotNodeAttributes* attributes = CurrentAttributes();
  if (attributes == nullptr || attributes->framingKind != 5) return false;
  *out = 300.0f;
  return true;
}

bool CActModuleActionMotNode::ClearIntakeMasks() {
  // EnterNodeSteps raises this flag and it is not cleared here, so further calls also return true
  // while it stays set.
  if ((actionFlags & kActNodeEntered) == 0) return false;
  intakeWord[1] = 0;
  intakeMaskB = 0;
  return true;
}

// ------------------------------------------------------- the restart requests

namespace {

// Each restart request starts from here, so the latest one replaces those before it. The pending
// transition and its flag go together, leaving neither without the other.
void ClearRequests(CActModuleActionMotNode* action) {
  action->actionFlags &= ~(kActAllRequests | kActTimedTransitionPending);
  action->pendingTransition = nullptr;
  action->ResetActionRequest();
}

}  // namespace

// Nothing moves to another node here. kActRestartPending accompanies every kind of restart, while
// the other bit tells which one is wanted.
void ResetMotNodeAction(CActModuleActionMotNode* action) {
  ClearRequests(action);
  action->actionFlags |= kActRequestRestart | kActRestartPending;
}

void RequestRestartTo3040(CActModuleActionMotNode* action) {
  ClearRequests(action);
  action->actionFlags |= kActRestartPending | kActRequestNode3040;
}

void RaiseActionRequest10(CActModuleActionMotNode* action) {
  ClearRequests(action);
  action->actionFlags |= kActRequestNode3138 | kActRestartPending;
}

void RequestRecovery(CActModuleActionMotNode* action) {
  ClearRequests(action);
  action->actionFlags |= kActRequestRecovery | kActRestartPending;
}

void RequestRestartHeld(CActModuleActionMotNode* action) {
  ResetMotNodeAction(action);
  // Added after the reset, whose clearing comes first and so cannot remove it.
  action->actionFlags |= kActRestartHeld;
}

// ------------------------------------------------------------- the pose layers

const void* GetCurrentMotionPack(CActModuleActionMotNode* action) {
  if (action->currentNode == nullptr) return nullptr;
  // Query 31 forces table 5 whatever the node's id is. Otherwise the id and the selector choose
  // the table, and an index out of range gives null.
  const int32_t index = action->TestActionState(31) ? 5
                                                     : GetNodeTableIndex(action->nodeTableSelector, action->currentNode->nodeId);
  if (index < 0 || index >= kMotNodeTableCount) return nullptr;
  return action->actionRequest.tableMotionPacks[index];
}

// Slot i belongs to the first group and slot kPoseLayerCount + i to the second, so the arrays must
// hold both. A layer still in the second slot is overwritten. An index out of range is ignored.
void ClearPoseLayer(MotNodePoseLayers* layers, int32_t i) {
  if (i < 0 || i >= kPoseLayerCount) return;
  uint8_t* masks = layers->maskGroup;
  const uint8_t bit = static_cast<uint8_t>(1u << i);
  masks[MotNodePoseLayers::kKept] |= bit;
  // The layer moves to group 2, where it fades out.
  layers->weights[kPoseLayerCount + i] = layers->weights[i];
  layers->layers[kPoseLayerCount + i] = layers->layers[i];
  layers->layers[i] = nullptr;
  layers->times[i] = layers->times[kPoseLayerCount + i] = 0.0f;
  layers->weights[i] = 0.0f;
  masks[MotNodePoseLayers::kActive] &= static_cast<uint8_t>(~bit);
  masks[MotNodePoseLayers::kFirst] &= static_cast<uint8_t>(~bit);
  masks[MotNodePoseLayers::kSecond] &= static_cast<uint8_t>(~bit);
  // Unlike the masks beside it, this entry holds a layer number, with 255 for none. The number is
  // saved as remembered before it is given up.
  if (masks[MotNodePoseLayers::kCurrent] == i) {
    masks[MotNodePoseLayers::kRemembered] = static_cast<uint8_t>(i);
    masks[MotNodePoseLayers::kCurrent] = 255;
  }
}

// The flag a decides for active layers in the kFirst mask and b for the other active ones. With
// active 011, first 001, a true and b false, just layer 0 is cleared.
void ResetPoseLayers(MotNodePoseLayers* layers, bool a, bool b) {
  // Points at the live masks, which ClearPoseLayer changes during the loop; it alters just the bit
  // of the layer in hand, so the tests of later layers still hold.
  const uint8_t* masks = layers->maskGroup;
  for (int32_t i = 0; i < kPoseLayerCount; ++i) {
    const uint8_t bit = static_cast<uint8_t>(1u << i);
    if ((masks[MotNodePoseLayers::kActive] & bit) == 0) continue;
    const bool selected = (masks[MotNodePoseLayers::kFirst] & bit) != 0;
    if (selected ? a : b) ClearPoseLayer(layers, i);
  }
}
