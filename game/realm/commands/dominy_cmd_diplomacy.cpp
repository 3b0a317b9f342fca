/*
 * Plays a diplomatic mission between the player's influence and another as a chain of strategy
 * events, then writes the outcome into both influence records. Execute prepares the controller and
 * attaches it to the frame, and OnUpdate steps the mission until its owner callback reaches
 * FinishDiplomacy. That applies the result and, on success, shows a message over the land map
 * until CloseDiplomacyResult ends the command. Success lives in ctrl.succeeded: RollSuccess sets
 * it, and a mission made in person rolls it again after the talk or the gift choice. Without a
 * frame, Execute goes straight to FinishDiplomacy.
 */
#include "game/realm/commands/dominy_cmd_diplomacy.h"

// Sections: the tables, the step look-ups, the controller, the command,
// the results.

#include <algorithm>
#include <cstring>

#include "engine/core/format_text.h"
#include "engine/core/shared_random.h"
#include "game/app/frame.h"
#include "game/data/state/clamped_counter.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/command_definition.h"
#include "game/realm/events/strategy_event_rules.h"
#include "game/realm/events/strategy_event_table.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_campaigns.h"
#include "game/realm/realm_influence_changes.h"
#include "game/realm/realm_screen_values.h"
#include "game/realm/realm_services.h"

namespace {

// Descriptor kinds the look-ups search for in a command's definition. They are not step positions:
// the position found is what indexes elementResults.
constexpr int32_t kEnvoyStep = 3;
constexpr int32_t kInfluenceStep = 4;
constexpr int32_t kLandStep = 5;
constexpr int32_t kLands = 24;
constexpr int32_t kOfficers = 2103;
constexpr int32_t kPercent = 100;
constexpr int32_t kAmountLimit = 999999;

// Guards the four-entry mode tables, including the success texts. A command built with a kind
// outside 10..13 has mode -1 and fails here.
bool IsMode(int32_t mode) { return mode >= 0 && mode < kDiplomacyModes; }
bool IsTalkClass(int32_t talkClass) { return talkClass >= 0 && talkClass <= 2; }
bool IsOfficerId(int32_t officer) { return officer >= 0 && officer < kOfficers; }

// The step of the command's definition whose descriptor has `kind`; -1
// without one (or without the definition).
int32_t FirstStepOfKind(const CDominyCmdBase* command, int32_t kind) {
  if (command == nullptr) return -1;
  const WorkRecord220* row = GetCommandDefinition(command->commandId);
  if (row == nullptr) return -1;
  for (int32_t i = 0; i < kCommandSteps; ++i) {
    // The first match wins, so a later step of the same kind is never consulted.
    if (ReadStepDescriptor(row, i).kind == kind) return i;
  }
  return -1;
}

// A strategy event forced on the realm's context with the given officers
// in its officer slots; an id without an event starts nothing.
void StartMissionEvent(int32_t id, const int32_t* officers, int32_t count) {
  StrategyEventContext* context = GetStrategyEventContext();
  if (context == nullptr || id < 0 || id > kLastStrategyEvent) return;
  // The offer comes before the writes, so a refused event leaves eventId and the officer slots as
  // they were. Slots from `count` on are not written here.
  if (!OfferStrategyEvent(-1, context, id, true)) return;
  context->state.eventId = id;
  for (int32_t i = 0; i < count && i < kEventOfficerSlots; ++i) context->state.officerSlots[i] = officers[i];
}

// An event that names its officers in the first action slot.
void StartEventWithSlot(int32_t id, const int32_t (&words)[kActionParamWords]) {
  StartMissionEvent(id, nullptr, 0);
  StrategyEventContext* context = GetStrategyEventContext();
  // StartMissionEvent reports no failure, so the pending id is compared instead. Without this test
  // the officers could land in the action slot of a different event.
  if (context == nullptr || context->state.pendingEvent != id) return;
  std::memcpy(context->paramSlots[0].words, words, sizeof words);
}

// Each record keeps its own entry for the other side, so the amount is added twice, once per
// direction. Both records must be non-null; ApplyDiplomacyResult checks that first.
void ChangeMutualRelation(InfluenceRecord* a, int32_t ia, InfluenceRecord* b, int32_t ib, int32_t amount) {
  AddClampedByte(&GetInfluenceRelation(a, ib)->relation, amount);
  AddClampedByte(&GetInfluenceRelation(b, ia)->relation, amount);
}

// A front of `influence` aimed at a land of `other` is called off.
void CallOffFrontAgainst(int32_t influence, int32_t other) {
  const int32_t land = GetInfluenceCampaignLand(influence);
  // The range test must come before the holder look-up, since the campaign land can lie outside
  // 0..23. A front aimed at a third influence stays.
  if (land >= 0 && land < kLands && GetLandHolderInfluence(land) == other) ClearInfluenceCampaign(influence);
}

// A null name becomes an empty string, and longer names are cut to the 64-byte buffer.
void CopyName(char* out, const char* name) {
  FormatText(out, kDiplomacyNameBytes, "%s", name != nullptr ? name : "");
}

}  // namespace

// ------------------------------------------------------------------ the tables

int32_t DiplomacyEnvoyEvent(int32_t mode, bool success) {
  // Indexed by mode. A failure in mode 2 gives 418, while failures in modes 0, 1 and 3 share 417.
  constexpr int32_t kSuccess[kDiplomacyModes] = {414, 414, 415, 416};
  constexpr int32_t kFailure[kDiplomacyModes] = {417, 417, 418, 417};
  if (!IsMode(mode)) return kDiplomacyNoEvent;
  return success ? kSuccess[mode] : kFailure[mode];
}

int32_t DiplomacyTalkClass(int32_t mode, int32_t giftClass) {
  constexpr int32_t kClasses[6] = {0, 1, 1, 2, 2, 0};
  if (!IsMode(mode) || giftClass < 0 || giftClass > 5) return -1;
  // A tribute cannot be bought with the plain gifts.
  if (mode == 2 && giftClass == 1) return -1;
  // Mode 0 with gift class 3 gives talk class 2, so a successful talk is event 456 and a failed
  // one 458. A result of -1 passes through the event look-ups as kDiplomacyNoEvent.
  return kClasses[giftClass];
}

int32_t DiplomacyGiftEvent(int32_t talkClass) {
  constexpr int32_t kEvents[3] = {449, 450, 454};
  return IsTalkClass(talkClass) ? kEvents[talkClass] : kDiplomacyNoEvent;
}

int32_t DiplomacyTalkEvent(int32_t talkClass, bool success) {
  constexpr int32_t kSuccess[3] = {455, 455, 456};
  constexpr int32_t kFailure[3] = {457, 457, 458};
  if (!IsTalkClass(talkClass)) return kDiplomacyNoEvent;
  return success ? kSuccess[talkClass] : kFailure[talkClass];
}

bool IsDiplomacyGiftAllowed(int32_t gift) { return gift != 5 && gift != 7 && gift != 9 && gift != 11; }

// ------------------------------------------------------------ the step look-ups

int32_t GetCommandEnvoyOfficer(const CDominyCmdBase* command) {
  const int32_t step = FirstStepOfKind(command, kEnvoyStep);
  // Falling back to the player's officer is what makes a mission without an envoy step a personal
  // one, because IsPersonal compares against the same officer.
  return step >= 0 ? command->elementResults[step].officer : GetPlayerOfficerIndex();
}

int32_t GetCommandTargetInfluence(const CDominyCmdBase* command) {
  const int32_t step = FirstStepOfKind(command, kInfluenceStep);
  return step >= 0 ? command->elementResults[step].influence : -1;
}

int32_t GetCommandTargetRuler(const CDominyCmdBase* command) {
  const int32_t influence = GetCommandTargetInfluence(command);
  return influence >= 0 && influence < kInfluenceCount ? GetInfluenceRuler(influence) : -1;
}

int32_t GetCommandResultLand(const CDominyCmdBase* command) {
  const int32_t step = FirstStepOfKind(command, kLandStep);
  return step >= 0 ? command->elementResults[step].land : -1;
}

int32_t GetCommandLandHolderInfluence(const CDominyCmdBase* command) {
  const int32_t land = GetCommandResultLand(command);
  return land >= 0 && land < kLands ? GetLandHolderInfluence(land) : -1;
}

// -------------------------------------------------------------- the controller

CDominyCmdDiplomacyCtrl::CDominyCmdDiplomacyCtrl() = default;

void CDominyCmdDiplomacyCtrl::SetUp() {
  window.SetUp();
  // The child test lets SetUp run again without adding the window twice. The callback keeps a raw
  // pointer to this controller, so the controller must not move while the window can call it.
  if (!IsChild(&window)) AddCtrlChild(&window);
  SetWindowCallback(&window, this,
                    [](void* ctrl) { static_cast<CDominyCmdDiplomacyCtrl*>(ctrl)->FinishDiplomacyGift(); });
}

void CDominyCmdDiplomacyCtrl::SetMode(int32_t mode) {
  ctrlMode = mode;
}

bool CDominyCmdDiplomacyCtrl::IsPersonal() const { return envoy == GetPlayerOfficerIndex(); }

bool CDominyCmdDiplomacyCtrl::HasOfferedGift() const {
  for (int32_t gift = 0; gift < kNegotiationItems; ++gift) {
    // A bonus of -1 marks a gift as not offered at this grade. The answer depends on window.grade,
    // which the start state sets before the choices state asks.
    if (IsDiplomacyGiftAllowed(gift) && GetNegotiationBonus(gift, window.grade) != -1) return true;
  }
  return false;
}

// Asking also advances the event by one step, so call it at most once per update.
bool CDominyCmdDiplomacyCtrl::IsEventPlaying() const {
  // The context's own state only says an event was started: whoever plays
  // it steps it here, and without such a player the mission goes on rather
  // than wait for an event that nothing will ever finish.
  return !GetRealmServices().stepStrategyEventContext();
}

// Reads chosenGift and succeeded, so both must be settled before the call. The ruler takes the
// first officer slot and the envoy the second.
void CDominyCmdDiplomacyCtrl::StartTalkEvent() {
  const int32_t talkClass = DiplomacyTalkClass(ctrlMode, DiplomacyGiftClass(chosenGift));
  const int32_t officers[2] = {targetRuler, envoy};
  StartMissionEvent(DiplomacyTalkEvent(talkClass, succeeded != 0), officers, 2);
}

void CDominyCmdDiplomacyCtrl::OnUpdate() {
  const RealmServices& services = GetRealmServices();
  if (!services.residenceInCommandState()) return;
  // A state requests its successor through nextState, which takes effect on the next update.
  // Waiting states leave it at -1 and run again, and FinishDiplomacyGift uses the same field to
  // move the mission on from outside.
  if (nextState >= 0) {
    missionState = nextState;
    nextState = -1;
  }
  switch (missionState) {
    case kMissionStart: {
      const OfficerRecord* ruler = GetRealmOfficer(targetRuler);
      // The ruler's level sets the grade of the talk; the window knows
      // grades 0..3 only.
      window.grade = ruler != nullptr ? std::min<int32_t>(ruler->live.rank, kNegotiationGrades - 1) : 0;
      // The grade is passed on here, so it has to be set first.
      window.info.SetNegotiationTexts(GetOfficerNameText(envoy), GetOfficerNameText(targetRuler),
                                      FormatInfluenceName(targetInfluence), window.info.friendship, window.grade);
      services.setResidenceMissionFlag(true);
      if (IsPersonal()) {
        nextState = kMissionChoices;
        StartEventWithSlot(personalEventId, {targetRuler, envoy, -1, -1, -1, -1, -1, -1, -1, -1});
      } else {
        nextState = kMissionReport;
        // The envoy's report already tells the outcome, so it relies on the roll made before the
        // mission started. No gift window and no second roll follow on this path.
        StartEventWithSlot(DiplomacyEnvoyEvent(ctrlMode, succeeded != 0),
                           {envoy, targetRuler, -1, envoy, targetRuler, -1, -1, -1, -1, -1});
      }
      break;
    }
    case kMissionChoices:
      if (IsEventPlaying()) break;
      services.setResidenceMissionFlag(true);
      if (IsPersonal() && HasOfferedGift()) {
        window.Open(1, 0, 0);
        // Only the frame's focus window hears the pad.
        window.SetFocusWindow(true);
        nextState = kMissionGiftWindow;
        break;
      }
      // With no gift to offer, the roll happens here at the window's current rate, before
      // StartTalkEvent picks the event by outcome.
      succeeded = RandomPercent(static_cast<uint32_t>(window.GetSuccessRate())) ? 1 : 0;
      nextState = kMissionTalk;
      StartTalkEvent();
      break;
    case kMissionGiftWindow: break;  // FinishDiplomacyGift moves on
    case kMissionTalk:
      if (IsEventPlaying()) break;
      nextState = kMissionReport;
      StartTalkEvent();
      break;
    case kMissionReport:
      if (IsEventPlaying()) break;
      nextState = kMissionHandBack;
      break;
    case kMissionHandBack:
      // State and flag are settled before the call, because FinishDiplomacy takes this controller
      // off the frame.
      nextState = kMissionDone;
      services.setResidenceMissionFlag(false);
      owner.Call();
      break;
    default: break;
  }
}

void CDominyCmdDiplomacyCtrl::FinishDiplomacyGift() {
  // The choice and its rate are read before the window is closed below, so both belong to the
  // moment the player chose.
  const int32_t gift = window.GetChosenItem();
  const int32_t rate = window.GetSuccessRate();
  window.Open(0, 0, 0);
  window.SetFocusWindow(false);
  chosenGift = gift;
  // The draw is 0..99: a rate of 30 succeeds on 0..29, a rate of 0 never and a rate of 100 always.
  // This replaces the earlier outcome.
  succeeded = static_cast<int32_t>(NextRandom() % kPercent) < rate ? 1 : 0;
  if (gift >= -1 && gift < kNegotiationItems) {
    // Without a purse nothing is paid, but the gift's event still starts.
    if (CounterBlock* purse = GetPlayerPurse()) {
      int32_t* amounts[3] = {&purse->counter0, &purse->counter1, &purse->counter2};
      int32_t costs[3] = {};
      GetNegotiationItemCosts(gift, costs);
      for (int32_t k = 0; k < 3; ++k) {
        // An amount the gift does not cost keeps its debt; a payment stops
        // at 0 and a cost below 0 (a refund) at the purse's top.
        if (costs[k] == 0) continue;
        // Worked in 64 bits so the subtraction cannot overflow. Holding 300 against a cost of 500
        // gives -200, stored as 0; holding 999900 with a cost of -200 gives 1000100, stored as
        // 999999.
        int64_t left = static_cast<int64_t>(*amounts[k]) - costs[k];
        if (costs[k] > 0 && left < 0) left = 0;
        *amounts[k] = static_cast<int32_t>(std::min<int64_t>(left, kAmountLimit));
      }
    }
    const int32_t officers[2] = {targetRuler, envoy};
    // The gift's event plays first. The talk state waits for it to finish and then starts the talk
    // event with the outcome rolled above.
    StartMissionEvent(DiplomacyGiftEvent(DiplomacyTalkClass(ctrlMode, DiplomacyGiftClass(gift))), officers, 2);
    nextState = kMissionTalk;
    return;
  }
  StartTalkEvent();
  nextState = kMissionReport;
}

// ------------------------------------------------------------------ the command

CDominyCmdDiplomacy::CDominyCmdDiplomacy(int32_t kind_) : CDominyCmdBase(kind_) {
  // Kind 12 becomes mode 2. With -1 the mission changes no influence, because ApplyDiplomacyResult
  // has no case for it.
  mode = kind_ >= kCommandKindDiplomacyFirst && kind_ <= kCommandKindDiplomacyLast ? kind_ - kCommandKindDiplomacyFirst
                                                                                    : -1;
  // The result starts zeroed, but 0 is a valid land, so "no land" has to be set explicitly.
  result.resultLand = -1;
}

CDominyCmdDiplomacy::~CDominyCmdDiplomacy() {
  // The controller and the land map are members of the command, so the frame must let go of both
  // before they are destroyed.
  CFrame* frame = CurrentFrame();
  if (frame != nullptr && frame->FindWindow(&ctrl)) frame->DetachWindow(&ctrl);
  if (frame != nullptr && frame->FindWindow(&landMap)) frame->DetachWindow(&landMap);
}

bool CDominyCmdDiplomacy::RollSuccess(float rate) {
  // Drawn before the rate is looked at, so the shared generator advances by one step even for a
  // zero or NaN rate. A rate of 45.9 becomes 45 and succeeds on draws 0..44.
  const uint32_t draw = NextRandom() % kPercent;
  // A NaN rate never succeeds; others are truncated, not clamped to
  // 0..100 (only kept where an integer holds them, so a huge rate still
  // always succeeds).
  const int32_t r = rate == rate ? static_cast<int32_t>(std::clamp(rate, -2.0e9f, 2.0e9f)) : 0;
  ctrl.window.baseRate = r;
  ctrl.window.info.successRate = r;
  ctrl.succeeded = static_cast<int32_t>(draw) < r ? 1 : 0;
  return ctrl.succeeded != 0;
}

void CDominyCmdDiplomacy::Execute() {
  ctrl.SetUp();
  landMap.SetUp();
  landMap.x = kDiplomacyWindowX;
  landMap.y = kDiplomacyWindowY;
  const int32_t envoy = GetCommandEnvoyOfficer(this);
  // An id outside 0..2102 is stored as -1, so the controller later works with either a valid
  // officer or none.
  ctrl.envoy = IsOfficerId(envoy) ? envoy : -1;
  ctrl.SetMode(mode);
  ctrl.targetInfluence = GetCommandLandHolderInfluence(this);
  ctrl.SetPersonalEventId(parameter);
  const int32_t ruler = GetCommandTargetRuler(this);
  ctrl.targetRuler = IsOfficerId(ruler) ? ruler : -1;
  PayCommandCost(this);
  CFrame* frame = CurrentFrame();
  if (frame == nullptr) {
    // With no frame to step the controller, no event plays and the outcome already held in
    // ctrl.succeeded is applied at once.
    FinishDiplomacy(this);
    return;
  }
  // Set before the controller is attached, so the hand-back state has its target once updates
  // begin.
  ctrl.owner = WindowHandler{this, &FinishDiplomacy};
  (void)frame->AttachWindow(&ctrl);
}

void CDominyCmdDiplomacy::Resolve() {
  const RealmServices& services = GetRealmServices();
  for (int32_t effect = 0; effect < kCommandEffectCount; ++effect) services.applyCommandEffect(this, effect);
}

void FinishDiplomacy(void* object) {
  auto* command = static_cast<CDominyCmdDiplomacy*>(object);
  if (command == nullptr) return;
  CFrame* frame = CurrentFrame();
  if (frame != nullptr && frame->FindWindow(&command->ctrl)) frame->DetachWindow(&command->ctrl);
  // Must run before the message is built: it fills the names and the land mask used below, and it
  // runs for failed missions too.
  ApplyDiplomacyResult(command);
  // A failure, a missing frame or an invalid mode ends the command without a message. The mode
  // test also protects the index into kDiplomacySuccessText.
  if (!command->IsSucceeded() || frame == nullptr || !IsMode(command->mode)) {
    CloseDiplomacyResult(command);
    return;
  }
  const DiplomacyResult& r = command->result;
  // Mode 0 names the partner and the alliance's term, mode 1 the partner
  // and the holder of the attacked land; the others the prepared names.
  FormatTextArg args[3] = {{r.names[0], 0}, {r.names[1], 0}, {r.names[2], 0}};
  if (command->mode == 0) {
    args[0] = FormatTextArg{r.names[1], 0};
    args[1] = FormatTextArg{nullptr, GetParameterAInt(kParamAllianceTerm)};
  } else if (command->mode == 1) {
    args[0] = FormatTextArg{r.names[1], 0};
    args[1] = FormatTextArg{r.names[2], 0};
  }
  FormatTextWithArgs(command->followUpText, kFollowUpTextBytes, GetSystemText(kDiplomacySuccessText[command->mode]),
                     args, 3);
  command->landMap.view.glowLands = r.landMask;
  command->landMap.highlightMode = 1;
  (void)frame->AttachWindow(&command->landMap);
  command->landMap.Activate(kTransitionFadeIn);
  frame->OpenMessageAndWait(command->followUpText, 0, 0, nullptr);
  // The command is not marked ended until this callback runs, so it stays active while the message
  // is open.
  SetCurFrameMessageCallback(command, &CloseDiplomacyResult);
}

void CloseDiplomacyResult(void* object) {
  auto* command = static_cast<CDominyCmdDiplomacy*>(object);
  if (command == nullptr) return;
  command->ended = 1;
  CFrame* frame = CurrentFrame();
  // The early exits of FinishDiplomacy arrive here with no map attached, hence the test before
  // closing it.
  if (frame != nullptr && frame->FindWindow(&command->landMap)) {
    command->landMap.Deactivate(kTransitionFadeOut);
    frame->DetachWindow(&command->landMap);
  }
}

// ------------------------------------------------------------------ the results

void ApplyDiplomacyResult(CDominyCmdDiplomacy* command) {
  if (command == nullptr) return;
  DiplomacyResult& r = command->result;
  const bool s = command->IsSucceeded();
  const int32_t p = GetPlayerOfficerValue();
  const int32_t t = GetCommandTargetInfluence(command);
  const int32_t g = command->ctrl.chosenGift;
  // Cleared first so that an early return below leaves no lands to light up.
  r.landMask = 0;
  r.playerInfluence = p;
  r.targetInfluence = t;
  r.resultLand = -1;
  r.success = s ? 1 : 0;
  CopyName(r.names[0], FormatInfluenceName(p));
  CopyName(r.names[1], FormatInfluenceName(t));
  InfluenceRecord* recordP = GetRealmInfluence(p);
  InfluenceRecord* recordT = GetRealmInfluence(t);
  // Where a record is missing or both sides are the same influence, the modes return without
  // changing a relation or a purse. The ids and names above are filled in regardless.
  const bool both = recordP != nullptr && recordT != nullptr && p != t;
  switch (command->mode) {
    case 0:
      if (!both) return;
      // Applied on failure as well, so a refused offer still moves the relation. On success the
      // alliance term below overwrites this change in both directions.
      ChangeMutualRelation(recordP, p, recordT, t, GetRelationChange(g, 0, s));
      if (!s) return;
      {
        // A row beyond a signed byte is held at its end, not wrapped into
        // hostility.
        const int8_t term = static_cast<int8_t>(std::clamp(GetParameterAInt(kParamAllianceTerm), -128, 127));
        GetInfluenceRelation(recordP, t)->relation = term;
        GetInfluenceRelation(recordT, p)->relation = term;
      }
      // Called for both directions, since either new ally may have a front running against the
      // other.
      CallOffFrontAgainst(p, t);
      CallOffFrontAgainst(t, p);
      r.landMask = GetLandsOfInfluence(t);
      return;
    case 1: {
      r.resultLand = GetCommandResultLand(command);
      CopyName(r.names[2], FormatInfluenceName(GetCommandLandHolderInfluence(command)));
      if (!both) return;
      ChangeMutualRelation(recordP, p, recordT, t, GetRelationChange(g, 1, s));
      if (!s) return;
      // The target influence is the one that marches, against the requested land. A negative start
      // means no campaign was scheduled, and the mask stays 0.
      const int32_t start = ScheduleRequestedCampaign(t, r.resultLand);
      if (start >= 0) r.landMask = RealmLandBit(start) | RealmLandBit(r.resultLand);
      return;
    }
    case 2: {
      if (!both) return;
      const int32_t percent = GetParameterAInt(kParamTributePercent);
      const int32_t purse[3] = {recordT->resources.counter0, recordT->resources.counter1, recordT->resources.counter2};
      for (int32_t k = 0; k < 3; ++k) {
        // Multiplied in 64 bits before dividing, so small purses keep their share: 5000 at 30
        // percent gives 1500. A debt of -200 gives -60, which is stored as 0.
        const int64_t amount = static_cast<int64_t>(purse[k]) * percent / kPercent;
        // A share of a debt (or a negative percentage) would make the
        // demander pay the target: such a share is nothing.
        r.amounts[k] = amount >= 0 && amount <= kAmountLimit ? static_cast<int32_t>(amount) : 0;
      }
      // The shares are computed whatever the outcome, and `s` tells the call which result to
      // apply. The land mask is read only afterwards.
      ApplyTributeResult(p, g, t, r.amounts, s);
      if (s) r.landMask = GetLandsOfInfluence(t);
      return;
    }
    case 3:
      if (!both) return;
      // The target influence comes first here and the player last, the reverse of the tribute call
      // above.
      ApplySubmissionResult(t, g, p, s);
      if (s) r.landMask = GetLandsOfInfluence(t);
      return;
    default: return;
  }
}
