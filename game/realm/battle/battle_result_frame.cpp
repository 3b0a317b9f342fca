/*
 * Runs the screen that follows a battle as two nested state machines: the frame's own three
 * states, and within the middle one a step record that opens the result controller, waits for it,
 * applies the outcome and then presents the aftermath items. Data passes through the shared
 * aftermath record, which the apply step clears and hands out to be filled and the next-item step
 * scans until no kind is left. Message items go to the info control and events to the realm
 * services, and both come back to the next-item step. The resume marker lives outside the frame,
 * so a later frame can pick up at the scan.
 */
#include "game/realm/battle/battle_result_frame.h"

#include <cstring>

#include "engine/gfx/dx9_tex_context.h"
#include "game/app/game_system.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_services.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/message_window.h"
#include "game/ui/ui_services.h"

namespace {

constexpr int32_t kKindEventBattle = 11;
constexpr int32_t kLastSystemTextRow = 3685;
// What the current screen's result code becomes when an aftermath event
// leaves for another screen.
constexpr int32_t kLeaveForEvent = 1;

// Consumed by StartBattleResultSteps, set to 0 by the event step of StepBattleResult.
int32_t g_resumeMarker = -1;

constexpr int32_t kAffinityLowest = 1;
constexpr int32_t kAffinityHighest = 10;
constexpr int32_t kParamSide0Affinity = 71;
constexpr int32_t kParamSide1Affinity = 72;
constexpr int32_t kParamSecondAffinity = 73;

bool RaisesLandValue(int32_t kind) { return kind == 0 || kind == 1 || kind == 10; }

void CopyText(char* destination, const char* source) {
  // strncpy writes no terminator when the source fills the whole count, so the last byte is set
  // separately. A null source becomes an empty text.
  std::strncpy(destination, source != nullptr ? source : "", kAftermathTextBytes - 1);
  destination[kAftermathTextBytes - 1] = '\0';
}

// The first item still to present: an event starts here, a message item
// goes to the info control. False when none is left.
bool PresentNextItem(BattleResultStepRecord* record) {
  BattleAftermathItems* items = GetBattleAftermathItems();
  for (int32_t i = 0; i < kAftermathItems; ++i) {
    const int32_t kind = items->kinds[i];
    if (kind == kAftermathItemMessage || kind == kAftermathItemMapMessage) {
      // The kind stays set here: the info control finds the item with the same scan and clears it
      // itself. Clearing it at this point would leave the control nothing to show.
      record->info->state = kResultInfoStart;
      record->state = kResultStepMessage;
      return true;
    }
    if (kind == kAftermathItemEvent) {
      // Cleared before the event starts. If the event leaves for another screen, the resumed scan
      // then passes over it and goes on with the items behind it.
      items->kinds[i] = kAftermathItemNone;
      GetUiServices().releaseCurrentMessage(true);
      GetRealmServices().startAftermathEvent(items->events[i][0], &items->events[i][1]);
      record->state = kResultStepEvent;
      return true;
    }
  }
  return false;
}

}  // namespace

int32_t GetBattleResultResumeMarker() { return g_resumeMarker; }
void SetBattleResultResumeMarker(int32_t marker) { g_resumeMarker = marker; }

// The numbers have gaps, so 16 gives 3 but 15 gives -1. ApplyBattleResult answers -1 by skipping
// the rule lookup and queuing a plain message with an empty text.
int32_t EventBattleRuleOf(int32_t number) {
  switch (number) {
    case 10: return 0;
    case 12: return 1;
    case 14: return 2;
    case 16: return 3;
    case 17: return 4;
    case 30: return 5;
    case 120: return 6;
    default: return -1;
  }
}

bool StartBattleResultSteps(BattleResultStepRecord* record, CDominyBattleResultCtrl* ctrl,
                            CDominyBattleResultInfoCtrl* info) {
  if (record == nullptr || ctrl == nullptr || info == nullptr) return false;
  record->ctrl = ctrl;
  record->info = info;
  GetRealmServices().dropAftermathEvent();
  // The resumed path skips the apply step, so the outcome is not applied twice and the items still
  // waiting are not cleared. The marker is used up here; left at 0, it would make the next
  // battle's screen skip its result windows too.
  if (g_resumeMarker == 0) {
    record->state = kResultStepNextItem;
    g_resumeMarker = -1;
  } else {
    record->state = kResultStepOpen;
  }
  return true;
}

bool StepBattleResult(BattleResultStepRecord* record) {
  // True means finished, so a record that was never started ends the frame instead of holding it
  // in the stepping state.
  if (record == nullptr || record->ctrl == nullptr || record->info == nullptr) return true;
  switch (record->state) {
    case kResultStepOpen:
      OpenBattleResult(record->ctrl);
      record->state = kResultStepWaitCtrl;
      return false;
    case kResultStepWaitCtrl:
      if (record->ctrl->currentState == kBattleResultFinished) record->state = kResultStepApply;
      return false;
    case kResultStepApply: {
      BattleAftermathItems* items = GetBattleAftermathItems();
      // Must come before the two calls that receive the record: kinds left from an earlier battle
      // would be presented again, and clearing later would wipe what the calls wrote.
      ClearBattleAftermathItems(items);
      GetRealmServices().settleRequestBattle(items);
      ApplyBattleResult(items);
      record->state = kResultStepNextItem;
      return false;
    }
    case kResultStepNextItem:
      if (PresentNextItem(record)) return false;
      record->state = kResultStepDone;
      return true;
    case kResultStepMessage: {
      const int32_t info = record->info->state;
      // Closed still counts as busy. The info control's next update turns it into idle, and only
      // then does the scan for the next item go on.
      if (info != kResultInfoStart && info != kResultInfoShowing && info != kResultInfoClosed) {
        record->state = kResultStepNextItem;
      }
      return false;
    }
    case kResultStepEvent: {
      const RealmServices& services = GetRealmServices();
      if (services.stepStrategyEventContext()) {
        record->state = kResultStepNextItem;
        return false;
      }
      // An event that moves to another screen leaves this record in the event step. IsDone watches
      // the result code, so storing it below is what ends the screen, while the marker lets the
      // next one resume.
      if (services.strategyEventLeftScreen()) {
        g_resumeMarker = 0;
        if (GameSystem* system = GetGameSystem()) {
          if (CFrame* frame = system->currentFrame.load()) frame->resultCode.store(kLeaveForEvent);
        }
      }
      return false;
    }
    default: return true;
  }
}

void ApplyBattleResult(BattleAftermathItems* items) {
  if (items == nullptr) return;
  const RealmServices& services = GetRealmServices();
  const BattleSetup* setup = GetBattleSetup();
  const int32_t kind = GetBattleType(setup);
  const AftermathSideRecords* sides = GetAftermathSideRecords();
  // The realm battle path returns on its own, so the event battle part below runs only when this
  // flag is zero.
  if (sides->realmBattle != 0) {
    services.resolveSplitInfluences();
    services.applyCapturedOfficerOutcome(items);
    services.resolveDestroyedInfluences();
    UpdateOfficerAffinityAfterBattle();
    services.composeBattleOutcomeMessage(items);
    if (RaisesLandValue(kind)) RaiseLandLevel(sides->land, GetSetupLandIncrement(setup));
    return;
  }
  if (kind != kKindEventBattle) return;
  // An outcome of 0 in the setup is passed to the rule as a win, and every other value as a loss.
  const bool won = GetSetupOutcome(setup) == 0;
  const int32_t rule = EventBattleRuleOf(GetSetupEventBattleNumber(setup));
  int32_t lands[kLandMapLands] = {};
  int32_t count = 0;
  const int32_t row = rule >= 0 ? services.eventBattleRule(rule, won, lands, &count) : -1;
  // The count bounds the loop over lands below, so it is held to 0..kLandMapLands whatever the
  // rule wrote.
  if (count < 0) count = 0;
  if (count > kLandMapLands) count = kLandMapLands;
  CopyText(items->texts[0], row >= 0 && row <= kLastSystemTextRow ? GetSystemText(row) : "");
  if (count == 0) {
    items->kinds[0] = kAftermathItemMessage;
    return;
  }
  items->kinds[0] = kAftermathItemMapMessage;
  // The second index is the item, so only item 0's column is reset and the marks of the other
  // items stay.
  for (int32_t land = 0; land < kLandMapLands; ++land) items->landMarks[land][0] = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (lands[i] >= 0 && lands[i] < kLandMapLands) items->landMarks[lands[i]][0] = 1;
  }
}

// A delta of -5 on 3 gives -2 and returns 1; a delta of 4 on 8 gives 12 and returns 10. A delta of
// 0 on a stored 0 falls through to the last line and returns 0, so a value outside the range is
// not pulled in by itself.
int32_t AddAffinityDelta(int32_t affinity, int32_t delta) {
  const int32_t result = affinity + delta;
  if (delta < 0 && result <= 0) return kAffinityLowest;
  if (delta > 0 && result > kAffinityHighest) return kAffinityHighest;
  return result >= kAffinityLowest && result <= kAffinityHighest ? result : affinity;
}

void UpdateOfficerAffinityAfterBattle() {
  const BattleSetup* setup = GetBattleSetup();
  if (setup == nullptr) return;
  const int32_t player = GetPlayerOfficerIndex();
  int32_t commander = -1;
  int32_t secondSlot = -1;
  // The first slot of each role on side 0 wins, later ones being ignored. The commander is kept as
  // an officer, but the second role as a slot, since the loop below compares slots.
  for (int32_t slot = 0; slot < kBattleSideSlots; ++slot) {
    const int32_t role = GetSlotKind(setup, 0, slot);
    if (role == 1 && commander < 0) commander = GetSlotOfficer(setup, 0, slot);
    if (role == 2 && secondSlot < 0) secondSlot = slot;
  }
  // The IsOfficer test matters when there is no commander: both values could be -1 and would
  // compare equal.
  const bool playerCommanded = IsOfficer(player) && commander == player;
  const int32_t sideDelta[2] = {GetParameterAInt(kParamSide0Affinity), GetParameterAInt(kParamSide1Affinity)};
  const int32_t secondDelta = GetParameterAInt(kParamSecondAffinity);
  for (int32_t side = 0; side < kBattleSides; ++side) {
    for (int32_t slot = 0; slot < kBattleSideSlots; ++slot) {
      const int32_t officer = GetSlotOfficer(setup, side, slot);
      OfficerRecord* record = IsOfficer(officer) ? GetRealmOfficer(officer) : nullptr;
      // The player's own affinity is not his towards himself.
      if (record == nullptr || officer == player) continue;
      // The affinity is read from the live rank byte and written back to it at the end of the
      // pass.
      int32_t affinity = record->live.rank;
      // Each addition is limited before the next, so the order counts: 9 with +3 and then -2 goes
      // to 10 and then 8, whereas the summed +1 would give 10.
      affinity = AddAffinityDelta(affinity, sideDelta[side]);
      if (side == 0 && slot == secondSlot) affinity = AddAffinityDelta(affinity, secondDelta);
      if (playerCommanded) affinity = AddAffinityDelta(affinity, GetSlotLastByte(setup, side, slot));
      record->live.rank = static_cast<uint8_t>(affinity);
    }
  }
}

// ------------------------------------------------------------------ the frame ---

CDominyBattleResultFrame::~CDominyBattleResultFrame() {
  ReleaseOwnMessageWindow();
  if (direction != nullptr) {
    DetachWindow(direction);
    GetRealmServices().releaseDirectionManager(direction);
    direction = nullptr;
  }
  hxgl::HoldTexContext(&background, nullptr);
}

void CDominyBattleResultFrame::ReleaseOwnMessageWindow() {
  // OnLeave and the destructor both come here; the flag makes the second call do nothing and keeps
  // a window made elsewhere untouched.
  if (ownsMessageWindow_ == 0) return;
  ReleaseMessageWindow();
  ownsMessageWindow_ = 0;
}

void CDominyBattleResultFrame::OnEnter() {
  // Another screen's window is left to that screen.
  if (ownsMessageWindow_ == 0 && ResetMessageWindowState(CreateMessageWindow()) != nullptr) ownsMessageWindow_ = 1;
  ctrl.SetUp();
  info.SetUp();
  AttachWindow(&ctrl);
  AttachWindow(&info);
  // Made once: the manager made last is the current one, so the scenes
  // the controller and the aftermath events start play here. Set up only
  // when made, since its set-up adds its panels as children.
  if (direction == nullptr) {
    direction = GetRealmServices().createDirectionManager();
    if (direction != nullptr) {
      AttachWindow(direction);
      direction->SetUp();
    }
  } else {
    AttachWindow(direction);
  }
  if (background == nullptr) LoadMenuBackground(backgroundSprites, &background, kResultFrameBackgroundFile);
  // Each entry starts the steps afresh, and the resume marker then decides whether they begin at
  // the result windows or at the items.
  frameState = kResultFrameStart;
}

void CDominyBattleResultFrame::PrepareDraw() {
  // A full list takes nothing more (PushDrawEntry refuses).
  (void)PushDrawEntry(&backgroundSprites[0], &backgroundSprites[kTiledBackgroundTiles], kResultFrameLayer);
  if (CMessageWindow* window = GetMessageWindow()) window->Draw();
}

void CDominyBattleResultFrame::Draw() {
  // The background goes first so that the message window's layer is drawn over it.
  Flush2DDrawList(kResultFrameLayer);
  Flush2DDrawList(kMsgDrawLayer);
}

void CDominyBattleResultFrame::OnLeave() {
  ctrl.TearDown();
  DetachWindow(&ctrl);
  DetachWindow(&info);
  // Detached but kept, since OnEnter attaches the same manager again; the destructor is what
  // releases it.
  if (direction != nullptr) DetachWindow(direction);
  ReleaseOwnMessageWindow();
}

void CDominyBattleResultFrame::Update() {
  // Ending takes one more update: finishing or failing to start only changes the state, and the
  // following call sets ended_, which IsDone reads.
  switch (frameState) {
    case kResultFrameStart:
      frameState = StartBattleResultSteps(&steps, &ctrl, &info) ? kResultFrameStepping : kResultFrameEnded;
      break;
    case kResultFrameStepping:
      if (StepBattleResult(&steps)) frameState = kResultFrameEnded;
      break;
    default: ended_ = 1; break;
  }
  if (CMessageWindow* window = GetMessageWindow()) window->Update();
}
