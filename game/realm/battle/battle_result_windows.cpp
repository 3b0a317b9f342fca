/*
 * Fills, steps and draws the panels of the realm battle's result screen: purposes and their
 * detail, the request, the allies, the booty, the captured officer, the points, and the dismiss
 * and recruit lists. On activation the purpose, request, ally and booty panels copy what they need
 * from the battle set-up, the land's request and the live tables into their own fields.
 * DrawContents then lays those fields out and queues one contiguous range of prims, so a hidden
 * prim must be marked hidden, not just skipped. The dismiss list keeps its marks as bits by
 * officer id, with their number in the shared FireMarkCount.
 */
#include "game/realm/battle/battle_result_windows.h"

#include <algorithm>

#include "engine/core/format_text.h"
#include "engine/core/pad_state_block.h"
#include "game/data/state/battle_purpose_record.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/land_record.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/weapon_record.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/battle/battle_result_ctrl.h"
#include "game/realm/battle/battle_result_lines.h"
#include "game/realm/battle/battle_window_layout.h"
#include "game/realm/battle/confess_bushou_face_window.h"
#include "game/realm/battle/item_icons.h"
#include "game/realm/battle/scramble_ally_bushou_list.h"
#include "game/realm/battle/war_council_stratagem_select.h"
#include "game/realm/land_request_assignment.h"
#include "game/realm/land_requests.h"
#include "game/realm/realm_accessors.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/pad_event.h"
#include "game/ui/ui_state.h"
#include "game/ui/window_sheet.h"

namespace {

// Indices into one purpose's record of the battle set-up, whose value 0 is the purpose's id. The
// reward value counts only while the state equals kRewardedState.
constexpr int32_t kStateValue = 1;
constexpr int32_t kRewardValue = 6;
constexpr int32_t kRewardedState = 1;
constexpr int32_t kTreatmentBlinkTicks = 60;
// Recruit, release and execute: rows 2242..2244 by treatment.
constexpr int32_t kTreatmentTextRow = 2242;
constexpr int32_t kRequestBlinkTicks = 60;
// The request kinds' names.
constexpr int32_t kRequestKindNameRow = 2890;
// The set-up's outcome byte: 0 and 2 won, 1 and 3 lost.
constexpr int32_t kOutcomeWon = 0;
// The outcome codes are not grouped by value, so won and lost are each tested against two codes; a
// comparison such as "below 2" would mix them.
constexpr int32_t kOutcomeLost = 1;
constexpr int32_t kOutcomeWonToo = 2;
constexpr int32_t kOutcomeLostToo = 3;
// Compared with the request kind of the battle request, not with that of the land's request, which
// has its own numbering starting at kRequestKindNameRow.
constexpr int32_t kFreeBattleRequestKind = 2;
// The panels' texts.
constexpr int32_t kPanelTextColour = 1;
constexpr float kPanelGlyph = 22.0f;
// The margin inside a panel's frame. Twice this value indents the rows that belong to a label, and
// also sets texts in from the purpose detail's edges.
constexpr float kPanelInset = 16.0f;
constexpr int32_t kPointCaptionRow = 982;
constexpr int32_t kPointLabelRows[2] = {983, 984};
constexpr float kPointFirstRowY = 56.0f;
constexpr float kPointRowPitch = 38.0f;
constexpr int32_t kArrestCaptionRow = 709;
// The allies' panel: caption, labels, the sides' percentage rows with
// their unit, the land value's rows.
constexpr int32_t kAllyCaptionRow = 958;
constexpr int32_t kAllyLabelRows[2] = {715, 959};
constexpr int32_t kAllyShareRows[2] = {705, 706};
constexpr int32_t kShareUnitRow = 509;
constexpr int32_t kAllyLandRows[3] = {109, 710, 696};
// Rows: the shares' label, both shares, the land value's label, the land
// value.
constexpr float kAllyFirstRowY = 56.0f;
constexpr float kAllyRowPitch = 34.0f;
// The rows missing here are those of the two shares, which use side + 1. With a first row at 56
// and a pitch of 34, the labels stand at 56 and 158, the shares at 90 and 124 and the land value
// at 192.
constexpr int32_t kAllyLabelRowIndex[2] = {0, 3};
constexpr int32_t kAllyLandRowIndex = 4;
constexpr float kArrestCaptionWidth = 420.0f;
constexpr float kArrestCaptionHeight = 56.0f;
// The portrait stands centred under the caption.
constexpr float kArrestPortraitDx = (kArrestCaptionWidth - kConfessFaceWidth) * 0.5f;
constexpr float kArrestPortraitDy = kArrestCaptionHeight + 8.0f;
// The booty list's events its window passes on: the refused decide and
// the decide.
constexpr int32_t kBootyListRefused = 0;
constexpr int32_t kBootyListDecide = 1;
// Set-up kinds whose battle raises its land's value, and the realm
// parameter the value stays below.
constexpr int32_t kLandGainKinds[3] = {0, 1, 10};
constexpr int32_t kLandValueTopParameter = 153;
// A purpose's setting values as the controller copies them, and the main
// text rows of purpose names and descriptions.
constexpr int32_t kSettingPurpose = 0;
// These index the detail window's `setting` copy, whose order differs from the set-up record: the
// purpose's number is value 4 here but value 3 (kPurposeValue) in the record.
constexpr int32_t kSettingOfficerB = 2;
constexpr int32_t kSettingOfficerC = 3;
constexpr int32_t kSettingNumber = 4;
constexpr int32_t kSettingTimeLimit = 5;
constexpr int32_t kSettingCount = 6;
constexpr int32_t kPurposeCountRow = 710;
// The request panel's texts and where they stand.
constexpr int32_t kRequestCaptionRow = 727;
constexpr int32_t kRequestRewardLabelRow = 726;
constexpr int32_t kSpecialWeaponBit = 3;
constexpr float kRequestFirstRowY = 56.0f;
constexpr float kRequestRowPitch = 40.0f;
constexpr float kRequestRankX = 320.0f;
constexpr float kRequestRewardX = 180.0f;
// The five reward numbers are right-aligned, so these give right edges: 180, 256, 332, 408 and 484
// from the panel's left margin.
constexpr float kRequestRewardPitch = 76.0f;
constexpr float kRequestItemNameX = 40.0f;
constexpr float kRequestStarsX = 340.0f;
// Item icons are drawn larger than the panel's text line: shrunk to fit.
constexpr float kRequestEquipIconScale = 0.73f;
// The purpose window's texts and where its columns (name, value, reward)
// and rows stand.
constexpr int32_t kPurposeCaptionRow = 403;
constexpr int32_t kPurposeHeadingRows[2] = {710, 711};
constexpr int32_t kPurposeSummaryRow = 714;
constexpr int32_t kPurposeSummaryLabelRows[3] = {113, 114, 702};
// The two headings stand over columns 1 and 2, as the name column has none; the three summary
// labels use all three columns.
constexpr float kPurposeColumnX[3] = {0.0f, 300.0f, 480.0f};
constexpr float kPurposeHeadingY = 52.0f;
constexpr float kPurposeFirstLineY = 88.0f;
constexpr float kPurposeLinePitch = 40.0f;

// Emptied and hidden, so that a line gone since the last draw shows
// nothing it held.
void HidePurposeText(CPrimFont* font) {
  // The text is emptied first and hidden last, so that the hidden flag stands whatever the layout
  // call does to it.
  LayOutWindowText(font, Point2D{0.0f, 0.0f}, kPanelGlyph, kPanelTextColour, TEXT_ALIGN_LEFT, "");
  font->SetHidden(true);
}
constexpr int32_t kPurposeTitleColour = 3;
constexpr int32_t kPurposeNameRow = 20678;
constexpr int32_t kPurposeDescriptionRow = 20778;
// The purpose's value (fourth value of its set-up record), the first row of
// the unit texts and the definition word naming the unit.
constexpr int32_t kPurposeValue = 3;
constexpr int32_t kPurposeUnitRow = 508;
constexpr int32_t kDefinitionUnitWord = 1;
// Purpose states 0..2 and outcomes 0..3 are shown by icons of the mark
// sheet, the states' as the in-battle purpose list shows them.
constexpr int32_t kPurposeStateIconEntry = 3;
constexpr int32_t kPurposeOutcomeIconEntry = 6;
// A purpose's progress texts, by state kind.
constexpr int32_t kPurposeStateTextRow = 1283;
// Both bases take the same state kind: kind 1 reads its state text from row 1284 and its progress
// line from row 1287.
constexpr int32_t kPurposeStateLineRow = 1286;
constexpr int32_t kSettingStateValue = 1;
constexpr int32_t kSettingStateArgument = 7;
// The purposes whose progress says nothing more once their state is set.
constexpr int32_t kPurposeStateSilentIds[2] = {8, 20};
constexpr float kPurposeStateIconX = 560.0f;
// The purpose detail's cancel: UI sound 5 and window event 2.
constexpr int32_t kPurposeStateCancelSound = 5;
constexpr int32_t kPurposeStateCancelEvent = 2;

}  // namespace

// Writes the number with its unit directly behind it. The unit is found through the purpose's
// definition: a unit word of 1 gives system text row 509. An id out of range or without a
// definition gives the bare number, and a null or zero-sized buffer is left alone.
void FormatPurposeValue(char* out, uint32_t size, int32_t id, int32_t value) {
  if (out == nullptr || size == 0) return;
  const BattlePurposeRecord* definition =
      id >= 0 && id < kBattleResultPurposeIds ? GetBattlePurposeRecord(GetBattlePurposeTable(), id) : nullptr;
  const char* unit =
      definition != nullptr ? GetSystemText(kPurposeUnitRow + GetBattlePurposeWord(definition, kDefinitionUnitWord))
                            : "";
  FormatText(out, size, "%w%s", value, unit);
}

// The kind is an offset into two blocks of text rows, so it is limited here once for its callers.
// An unknown purpose and a kind out of range both give -1, on which UpdatePurposeStateTexts leaves
// the state text and line empty.
int32_t GetPurposeStateKind(int32_t id) {
  const BattlePurposeRecord* definition =
      id >= 0 && id < kBattleResultPurposeIds ? GetBattlePurposeRecord(GetBattlePurposeTable(), id) : nullptr;
  if (definition == nullptr) return -1;
  // Rows 1,286.. follow the three state texts: a kind past 2 would read a
  // line as a state text, so it counts as none.
  const int32_t kind = GetBattlePurposeWord(definition, kPurposeDefinitionStateWord);
  return kind >= 0 && kind < kPurposeStateKinds ? kind : -1;
}

// A state without an icon hides the sprite. The purpose window relies on this and passes -1 for
// rows that hold no line. State 2 shows entry 5 of the mark sheet.
void DrawPurposeStateIcon(CPrimSprt* icon, int32_t state, Point2D position) {
  if (icon == nullptr) return;
  if (state < 0 || state >= kPurposeStateIcons) {
    icon->SetHidden(true);
    return;
  }
  SetSheetSprite(icon, WINDOW_SHEET_MARK, kPurposeStateIconEntry + state, position, 1.0f);
}

// Puts the cursor on the first line and turns the highlight off. The outcome, the counters and the
// percentages are written by FillPurposeLines on activation.
void CDominyBattleResultPurposeWindow::SetUp() {
  for (BattleResultPurposeLine& line : lines) line = BattleResultPurposeLine{};
  lineCount = 0;
  cursor = 0;
  stateShown = 0;
}

void CDominyBattleResultPurposeWindow::OnActivate() { FillPurposeLines(this, GetBattleSetup()); }

void FillPurposeLines(CDominyBattleResultPurposeWindow* window, BattleSetup* setup) {
  if (window == nullptr) return;
  for (BattleResultPurposeLine& line : window->lines) line = BattleResultPurposeLine{};
  window->lineCount = 0;
  for (int32_t record = 0; setup != nullptr && record < kBattleResultPurposeLines; ++record) {
    const int32_t* values = GetSetupParamGroup(setup, record);
    // Value 0 is the purpose's id, and an id out of range marks an unused record. Skipping it
    // without raising lineCount is what closes the gaps.
    if (values == nullptr || values[0] < 0 || values[0] >= kBattleResultPurposeIds) continue;
    BattleResultPurposeLine& line = window->lines[window->lineCount++];
    line.record = record;
    line.state = values[kStateValue];
    // In any other state the reward is kept as 0, and the panel draws that 0 instead of the amount
    // that was on offer.
    line.reward = line.state == kRewardedState ? values[kRewardValue] : 0;
    line.name = GetMainText(kPurposeNameRow + values[0]);
    FormatPurposeValue(line.text, sizeof line.text, values[0], values[kPurposeValue]);
  }
  // The cursor survives a new activation as long as it still points at a line. For an empty list
  // it becomes 0, which equals lineCount, so the highlight test in DrawContents still fails.
  if (window->cursor >= window->lineCount || window->cursor < 0) window->cursor = 0;
  window->outcome = GetSetupOutcome(setup);
  window->summaryCounters[0] = setup != nullptr ? setup->params.pairA[0] : 0;
  window->summaryCounters[1] = setup != nullptr ? setup->params.pairA[1] : 0;
  for (int32_t side = 0; side < kBattleSides; ++side) window->percentages[side] = GetSideShare(side, setup);
}

// Gives the texts a purpose's description takes, in the order its row uses them. The order is the
// contract: UpdatePurposeStateTexts fills them by position, so purpose 21 gets its number, then
// officer B, then officer C. Ids not listed take no text, and a null `args` returns 0.
int32_t GetPurposeDescriptionArgs(int32_t id, PurposeDescriptionArg args[kPurposeDescriptionArgsMax]) {
  struct Form {
    int32_t count;
    PurposeDescriptionArg args[kPurposeDescriptionArgsMax];
  };
  constexpr Form kNone{0, {}};
  constexpr Form kMinutesOfficerNumber{3, {kPurposeArgMinutes, kPurposeArgOfficerB, kPurposeArgNumber}};
  constexpr Form kMinutesNumber{2, {kPurposeArgMinutes, kPurposeArgNumber}};
  constexpr Form kOfficerNumber{2, {kPurposeArgOfficerB, kPurposeArgNumber}};
  constexpr Form kNumber{1, {kPurposeArgNumber}};
  constexpr Form kMinutesOfficer{2, {kPurposeArgMinutes, kPurposeArgOfficerB}};
  constexpr Form kNumberTwoOfficers{3, {kPurposeArgNumber, kPurposeArgOfficerB, kPurposeArgOfficerC}};
  constexpr Form kOfficer{1, {kPurposeArgOfficerB}};
  Form form = kNone;
  switch (id) {
    case 0: case 1: case 2: case 3: case 6: case 7:
    case 15: case 16: case 17: case 18: case 19: form = kMinutesOfficerNumber; break;
    case 4: case 5: case 8: case 14: case 20: form = kMinutesNumber; break;
    case 9: case 10: case 48: case 50: case 51: form = kOfficerNumber; break;
    case 11: case 13: case 40: case 42: case 46: form = kNumber; break;
    case 12: case 22: form = kMinutesOfficer; break;
    case 21: form = kNumberTwoOfficers; break;
    case 49: form = kOfficer; break;
    default: break;
  }
  // Only the first `count` entries are written. The rest of the caller's array stays as it was, so
  // it must be read no further than the returned count.
  for (int32_t i = 0; args != nullptr && i < form.count; ++i) args[i] = form.args[i];
  return args != nullptr ? form.count : 0;
}

// Looks for a press of the cancel button among the accepted pads, lowest pad first, and reports it
// to the listener. The window does not close itself. The press counts as handled even when no
// listener is set, and nothing is read while the window is frozen.
bool CDominyBattleResultPurposeStateWindow::Input() {
  if (frozen != 0) return false;
  const PadStateBlock* pads = GetPadStateBlock();
  const uint32_t cancel = GetButtonMaskB(pads);
  for (int32_t pad = 0; pad < kDominyPadCount; ++pad) {
    if (!IsPadAccepted(pad) || (GetPressed(pads, pad) & cancel) == 0) continue;
    // Stored before the listener is called, so that a handler can already see which pad cancelled.
    currentPad = pad;
    PlayUiSe(kPurposeStateCancelSound);
    if (eventTarget != nullptr && eventHandler != nullptr) eventHandler(eventTarget, kPurposeStateCancelEvent);
    return true;
  }
  return false;
}

// The texts are rebuilt at each update, so a change to `setting` shows without a new activation.
void CDominyBattleResultPurposeStateWindow::OnUpdate() { UpdatePurposeStateTexts(this); }

// Turns the values in `setting` into the window's five texts. They are emptied first, so a purpose
// id out of range leaves a blank panel and not the texts of the purpose shown before.
void UpdatePurposeStateTexts(CDominyBattleResultPurposeStateWindow* window) {
  if (window == nullptr) return;
  window->name = "";
  window->title[0] = '\0';
  window->description[0] = '\0';
  window->stateText = "";
  window->stateLine[0] = '\0';
  const int32_t* values = window->setting;
  const int32_t id = values[kSettingPurpose];
  if (id < 0 || id >= kBattleResultPurposeIds) return;
  window->name = GetMainText(kPurposeNameRow + id);
  // `title` holds the purpose's number with its unit, for instance the number 300 followed by the
  // unit's text; the purpose's name is in `name`.
  FormatPurposeValue(window->title, sizeof window->title, id, values[kSettingNumber]);
  const int32_t stateKind = GetPurposeStateKind(id);
  // For purposes 8 and 20 the state text and line are shown only while the state is 0; for the
  // others the state does not matter here.
  const bool silent = (id == kPurposeStateSilentIds[0] || id == kPurposeStateSilentIds[1]) &&
                      values[kSettingStateValue] != 0;
  if (stateKind >= 0 && !silent) {
    window->stateText = GetSystemText(kPurposeStateTextRow + stateKind);
    char argument[16];
    FormatText(argument, sizeof argument, "%w", values[kSettingStateArgument]);
    const char* text = argument;
    // The row comes from the text tables: it is given the one text only.
    FormatTextWithTexts(window->stateLine, sizeof window->stateLine, GetSystemText(kPurposeStateLineRow + stateKind),
                        &text, 1);
  }
  // `texts` below points into these two local buffers, so the description must be formatted before
  // the function returns. The result is copied into the window and the pointers are not kept.
  char minutes[16];
  char number[16];
  // Whole division drops the remainder: a limit of 150 reads as 2.
  FormatText(minutes, sizeof minutes, "%w", values[kSettingTimeLimit] / 60);
  FormatText(number, sizeof number, "%w", values[kSettingNumber]);
  PurposeDescriptionArg args[kPurposeDescriptionArgsMax];
  const int32_t count = GetPurposeDescriptionArgs(id, args);
  // Only the first `count` pointers are set, and the same count goes to the formatter, so the null
  // ones behind them are not used.
  const char* texts[kPurposeDescriptionArgsMax] = {};
  for (int32_t i = 0; i < count; ++i) {
    switch (args[i]) {
      case kPurposeArgMinutes: texts[i] = minutes; break;
      case kPurposeArgOfficerB: texts[i] = GetOfficerNameAlt(values[kSettingOfficerB]); break;
      case kPurposeArgOfficerC: texts[i] = GetOfficerNameAlt(values[kSettingOfficerC]); break;
      case kPurposeArgNumber: texts[i] = number; break;
    }
  }
  // The row comes from the text tables: it takes texts only, and no more
  // than the purpose gives.
  FormatTextWithTexts(window->description, sizeof window->description, GetMainText(kPurposeDescriptionRow + id),
                      texts, count);
}

// The panel is a snapshot: a change to the request or to the requester's rank after this call
// shows only at the next activation.
void CDominyBattleResultRequestInfo::OnActivate() { FillRequestInfo(this, GetBattleSetup()); }

void CDominyBattleResultRequestInfo::OnUpdate() { blinkTimer = StepPhase(blinkTimer, kRequestBlinkTicks); }

// Clears the panel, then fills it in stages and returns as soon as nothing more is known. A free
// battle gets only its result and a land without a slot gets nothing. A lost battle adds the names
// and the unchanged rank, and a won one adds the gains and the reward. It writes to the window
// alone and books nothing.
void FillRequestInfo(CDominyBattleResultRequestInfo* window, const BattleSetup* setup) {
  if (window == nullptr) return;
  // Empty strings and not null, since DrawContents passes these four on as texts on each of the
  // paths below.
  window->kindName = window->requesterName = window->rankBefore = window->rankAfter = "";
  window->result = 0;
  window->merit = window->virtue = 0;
  for (int32_t& fund : window->funds) fund = 0;
  window->rewardKind = kRequestRewardItemNone;
  window->rewardId = -1;
  const int32_t outcome = GetSetupOutcome(setup);
  const bool lost = outcome == kOutcomeLost || outcome == kOutcomeLostToo;
  // A free battle's request holds no realm request to read: only whether
  // it was won.
  if (GetBattleRequest()->requestKind == kFreeBattleRequestKind) {
    // Here whatever is not lost counts as won, while a realm request below needs one of the two
    // won codes.
    window->result = lost ? kRequestResultFailure : kRequestResultSuccess;
    return;
  }
  const int32_t cell = setup != nullptr ? GetSetupParamThirdWord(setup) : -1;
  const RealmCalendarSlot* slot = GetLandSlot(cell);
  if (slot == nullptr) return;
  const LandRequestFields request = ReadLandRequest(slot);
  // The kind is added to a text row, so it is checked first: kind 3 reads row 2893, and an unknown
  // kind shows no name and later pays nothing.
  const bool knownKind = request.requestKind >= 0 && request.requestKind < kLandRequestKinds;
  window->kindName = knownKind ? GetSystemText(kRequestKindNameRow + request.requestKind) : "";
  window->requesterName = GetOfficerNameAlt(request.requester);
  const OfficerRecord* requester = GetRealmOfficer(request.requester);
  const int32_t friendship = requester != nullptr ? requester->live.rank : 0;
  if (lost) {
    window->result = kRequestResultFailure;
    // A lost battle shows the same grade before and after, as this panel counts no change of
    // friendship for it.
    window->rankBefore = window->rankAfter = GetSystemText(GradeText(friendship));
    return;
  }
  // An outcome that is neither won nor lost stops here: the names are already set, but the result
  // stays 0 and both grades stay empty.
  if (outcome != kOutcomeWon && outcome != kOutcomeWonToo) return;
  window->result = kRequestResultSuccess;
  RequestKindChanges changes{};
  // The kind is tested first, so that the table is not read with an unknown kind. `changes` is
  // used below only when the read succeeded.
  const bool paid = knownKind && ReadRequestKindChanges(request.requestKind, &changes);
  window->rankBefore = GetSystemText(GradeText(friendship));
  // The new grade is worked out from the current friendship plus the change. If the gain were
  // already booked on the requester when this runs, it would be counted twice.
  window->rankAfter = GetSystemText(GradeText(friendship + (paid ? changes.friendship : 0)));
  if (paid) {
    window->merit = changes.merit;
    window->virtue = changes.virtue;
    window->funds[0] = changes.reward.counter0;
    window->funds[1] = changes.reward.counter1;
    window->funds[2] = changes.reward.counter2;
  }
  // The land request and the window each have their own value for "no reward", so it is translated
  // here. Other kinds pass through and must match the ones DrawContents tests.
  window->rewardKind = request.rewardKind == kRequestRewardNone ? kRequestRewardItemNone : request.rewardKind;
  // The id is kept only together with a kind; without a reward it is -1.
  window->rewardId = window->rewardKind == kRequestRewardItemNone ? -1 : request.rewardId;
}

// Adds the points to two counters of the live progress copy and returns the balance reported by
// the first. Each call adds again, so it must run once per award and cannot serve to read the
// balance. Without progress data nothing is added and the result is 0, the same as an empty
// balance.
int32_t AddBattlePrivilegePoints(int32_t points) {
  GameProgressData* progress = GetGameProgressData();
  GameProgressCopy* live = progress != nullptr ? SelectProgressCopy(progress, false) : nullptr;
  if (live == nullptr) return 0;
  const uint32_t balance = AddProgressCount999999(live, points);
  AddProgressCountUncapped(live, points);
  return static_cast<int32_t>(balance);
}

bool SelectPrevPurposeLine(CDominyBattleResultPurposeWindow* window) {
  if (window == nullptr || window->lineCount <= 0) return false;
  window->cursor = (window->cursor + window->lineCount - 1) % window->lineCount;
  return true;
}

bool SelectNextPurposeLine(CDominyBattleResultPurposeWindow* window) {
  if (window == nullptr || window->lineCount <= 0) return false;
  window->cursor = (window->cursor + 1) % window->lineCount;
  return true;
}

// ------------------------------------------ the realm result screen's windows ---

namespace {

// The list's decide and refused decide, for the booty window's listener.
void OnBootyListInput(void* target, int32_t code) {
  // SetUp registers the window itself as the list's target, so the type named here must stay the
  // one that was registered.
  auto* window = static_cast<CDominyBattleResultBootyWindow*>(target);
  // Other list events stop here. The two that pass keep their code, so the window's listener sees
  // the list's own numbering.
  if (window == nullptr || (code != kBootyListRefused && code != kBootyListDecide)) return;
  if (window->eventHandler != nullptr) window->eventHandler(window->eventTarget, code);
}

}  // namespace

CUiBootyListWin::CUiBootyListWin() = default;
CUiBootyListWin::~CUiBootyListWin() = default;

// Steps the list, then follows its cursor: when it rests on another valid weapon, the detail's
// weapon and officer are replaced. This comes after list.Update, so a cursor move is picked up in
// the same step.
void CDominyBattleResultBootyWindow::Update() {
  CDominyWindowBase::Update();
  list.Update();
  const int32_t weapon = static_cast<int32_t>(list.GetCurrentItem());
  // An invalid item, as an empty list may give, leaves the last detail in place. An unchanged
  // weapon returns too, so the officer is looked up only when the weapon changes.
  if (weapon < 0 || weapon >= kBattleResultWeapons || weapon == detailWeapon) return;
  const int32_t officer = GetBattleRequest()->playerOfficer[0];
  // The detail needs a valid officer; if the request's first player officer is not one, officer 0
  // stands in.
  detailOfficer = IsOfficer(officer) ? officer : 0;
  detailWeapon = weapon;
}

void CDominyBattleResultBootyWindow::Draw() {
  CDominyWindowBase::Draw();
  list.Draw();
}

// The detail starts at -1, which differs from each valid weapon, so the first Update with a weapon
// under the cursor sets it. The list's position and listener are assigned after its own SetUp, so
// that they are the values that remain.
void CDominyBattleResultBootyWindow::SetUp() {
  count = 0;
  detailOfficer = detailWeapon = -1;
  list.SetUp();
  list.x = kBootyListX;
  list.y = kBootyListY;
  list.eventTarget = this;
  list.eventHandler = &OnBootyListInput;
}

void CDominyBattleResultBootyWindow::OnActivate() {
  // The weapons are collected and the list rebuilt before the list is activated, so it opens with
  // the finished battle's contents.
  FillBootyWeapons(this, GetBattleSetup());
  list.RebuildList();
  list.Activate(kTransitionFadeIn);
}

void CDominyBattleResultBootyWindow::OnDeactivate() { list.Deactivate(kTransitionCloseAtOnce); }

// Packs the valid weapon ids of the set-up's booty into `weapons`, in their order. Duplicates are
// kept: ids 12, -1 and 12 give two entries and a count of 2. The array therefore needs room for
// kBattleResultBootyIds entries.
void FillBootyWeapons(CDominyBattleResultBootyWindow* window, const BattleSetup* setup) {
  if (window == nullptr) return;
  window->count = 0;
  for (int32_t i = 0; setup != nullptr && i < kBattleResultBootyIds; ++i) {
    const int32_t weapon = GetSetupParamWord(setup, i);
    if (weapon >= 0 && weapon < kBattleResultWeapons) window->weapons[window->count++] = weapon;
  }
}

int32_t CountBootyWeapons(const BattleSetup* setup) {
  // A local window serves only as the buffer for the fill, so this count follows the same rule as
  // the panel, duplicates included. It is neither set up nor activated.
  CDominyBattleResultBootyWindow window;
  FillBootyWeapons(&window, setup);
  return window.count;
}

// Also the reset at the start of FillAllyInfo, so whatever the fill adds to should be cleared
// here.
void CDominyBattleResultAllyInfoWindow::SetUp() {
  for (BattleResultAllyEntry& entry : entries) entry = BattleResultAllyEntry{};
  for (int32_t& officer : officers) officer = -1;
  count = 0;
  percentages[0] = percentages[1] = 0;
  landBefore = landAfter = 0;
}

void CDominyBattleResultAllyInfoWindow::OnActivate() { FillAllyInfo(this, GetBattleSetup()); }

// Lists the officers of side 0 without gaps: entries[k] and officers[k] belong to the same ally,
// and `count` covers both arrays. The sides' shares and the land's value before and after the
// battle follow. A null set-up leaves the state of SetUp.
void FillAllyInfo(CDominyBattleResultAllyInfoWindow* window, const BattleSetup* setup) {
  if (window == nullptr) return;
  window->SetUp();
  if (setup == nullptr) return;
  for (int32_t slot = 0; slot < kBattleSideSlots; ++slot) {
    const BattleResultAllyRow row = ReadBattleResultAllyRow(setup, slot);
    if (row.officer < 0) continue;
    window->officers[window->count] = row.officer;
    // The values are matched to the entry's members by position, so this order must follow their
    // declaration. The row's third counter, `score`, is not carried over.
    window->entries[window->count] = {GetOfficerNameAlt(row.officer), row.first, row.second, row.status};
    ++window->count;
  }
  for (int32_t side = 0; side < kBattleSides; ++side) window->percentages[side] = GetSideShare(side, setup);
  const LandRecord* land = GetLandRecord(GetBattleSetupLand(setup));
  window->landBefore = land != nullptr ? land->bytes[0] : 0;
  window->landAfter = window->landBefore;
  const int32_t kind = GetBattleType(setup);
  if (kind == kLandGainKinds[0] || kind == kLandGainKinds[1] || kind == kLandGainKinds[2]) {
    // The value stays below the parameter, hence the minus 1, and the limit itself is at least 0.
    // With a parameter of 100 and a land at 95, an increment of 2 gives 97 and one of 10 stops at
    // 99. Nothing is written to the land record here.
    const int32_t top = std::max(GetParameterAInt(kLandValueTopParameter) - 1, 0);
    window->landAfter = std::min(window->landBefore + GetSetupLandIncrement(setup), top);
  }
}

// Offers the three treatments until the first OnUpdate, where RebuildEntries narrows them by its
// flags.
void CDominyBattleResultArrestShoguuSelWindow::SetUp() {
  entries[0] = kTreatmentRecruit;
  entries[1] = kTreatmentRelease;
  entries[2] = kTreatmentExecute;
  entryCount = 3;
}

// Builds the choices from the two flags. Release needs no flag, so there is at least one entry and
// the cursor has a valid place. The cursor is a position in `entries`, not a treatment: without
// recruit, position 0 means release.
void CDominyBattleResultArrestShoguuSelWindow::RebuildEntries() {
  entryCount = 0;
  if (recruitOffered != 0) entries[entryCount++] = kTreatmentRecruit;
  entries[entryCount++] = kTreatmentRelease;
  if (executeAllowed != 0) entries[entryCount++] = kTreatmentExecute;
  // When the list gets shorter, the cursor moves to the last entry: at position 2 of three, losing
  // execute leaves two entries and the cursor at 1.
  if (cursor >= entryCount) cursor = entryCount - 1;
  if (cursor < 0) cursor = 0;
}

// Rebuilt at each update, so a change of recruitOffered or executeAllowed takes effect at the next
// one without a call from outside.
void CDominyBattleResultArrestShoguuSelWindow::OnUpdate() {
  blinkTimer = StepPhase(blinkTimer, kTreatmentBlinkTicks);
  RebuildEntries();
}

void CDominyBattleResultArrestShoguuSelWindow::DrawContents() {
  const char* texts[3] = {};
  // The count is limited to the size of `texts`, which the loop fills and DrawChoiceBox reads.
  const int32_t count = std::clamp(entryCount, 0, 3);
  // The treatment's value is the offset of its text row, so the text follows the treatment and not
  // the entry's position.
  for (int32_t i = 0; i < count; ++i) texts[i] = GetSystemText(kTreatmentTextRow + entries[i]);
  DrawChoiceBox(&box, texts, count, cursor, blinkTimer);
}

// Returns whether the cursor moved. From the first entry it goes to the last only when `fresh` is
// set; otherwise it stops there. With fewer than two entries there is nowhere to go, and the
// cursor is put back to 0.
bool CDominyBattleResultArrestShoguuSelWindow::OnUp(bool fresh) {
  if (entryCount < 2) {
    cursor = 0;
    return false;
  }
  if (cursor > 0) {
    --cursor;
    return true;
  }
  if (!fresh) return false;
  cursor = entryCount - 1;
  return true;
}

// The mirror of OnUp: it stops at the last entry unless `fresh` is set, and then goes on to the
// first.
bool CDominyBattleResultArrestShoguuSelWindow::OnDown(bool fresh) {
  if (entryCount < 2) {
    cursor = 0;
    return false;
  }
  if (cursor < entryCount - 1) {
    ++cursor;
    return true;
  }
  if (!fresh) return false;
  cursor = 0;
  return true;
}

// ------------------------------------------------ the dismiss and recruit lists ---

int32_t FireMarkCount = 0;

namespace {

constexpr int32_t kOfficerListHeadRow = 2250;
constexpr int32_t kOfficerListSeparatorRow = 237;
constexpr int32_t kOfficerListCheckOff = 1;
constexpr int32_t kOfficerListCheckOn = 2;
constexpr int32_t kOfficerListColour = 0;
// This colour serves both the disabled lines of the dismiss list and the caption of the two list
// heads.
constexpr int32_t kOfficerListGreyed = 4;
constexpr int32_t kOfficerListLayer = 0;
constexpr float kOfficerListGlyph = 24.0f;
constexpr Point2D kOfficerListHeadSize{288.0f, 34.0f};

// Officer ids double as bit numbers in the list's mark bits, so this test stands before each use
// of an id taken from a list item.
bool IsListOfficer(int32_t officer) { return officer >= 0 && officer < kBattleResultListItems; }

const char* OfficerListName(int32_t officer) {
  const char* text = GetOfficerNameAlt(officer);
  return text != nullptr ? text : "";
}

// The framed head text and `number` of a list header at (x, y).
void LayOfficerListHead(FramedTextPrim* caption, CPrimFont* count, float x, float y, const char* number) {
  // Positions are relative to the head's top left corner. The number is right-aligned at 268 of
  // the frame's 288, so it grows to the left and keeps the same 20 margin as the caption.
  SetupSheetSprite152(&caption->frame, Point2D{x, y}, kOfficerListHeadSize);
  (void)LayOutWindowText(&caption->text, Point2D{x + 20.0f, y + 6.0f}, kOfficerListGlyph, kOfficerListGreyed, TEXT_ALIGN_LEFT,
                         GetSystemText(kOfficerListHeadRow));
  (void)LayOutWindowText(count, Point2D{x + 268.0f, y + 6.0f}, kOfficerListGlyph, kOfficerListColour,
                         TEXT_ALIGN_RIGHT, number);
  // The queued range runs from the caption's frame to one past `count`, although they come in as
  // separate pointers. Both heading classes must therefore keep `count` directly behind `caption`,
  // with no other member between them.
  if (!Is2DDrawListFull()) PushDrawEntry(&caption->frame, count + 1, kOfficerListLayer);
}

}  // namespace

void CUiLineFireAllyBushouSelect::Draw() {
  const int32_t officer = static_cast<int32_t>(item);
  // An item that is no officer queues nothing, so a blank line does not show the prims of an
  // earlier officer.
  if (!IsListOfficer(officer)) return;
  const int32_t colour = disabled ? kOfficerListGreyed : kOfficerListColour;
  SetSheetSprite(&checkMark, WINDOW_SHEET_COMMON, marked ? kOfficerListCheckOn : kOfficerListCheckOff,
                 Point2D{x + 11.0f, y + 14.0f}, 1.0f);
  PlaceOfficerPositionIcon(&positionIcon, officer, Point2D{x + 47.0f, y + 6.0f});
  (void)LayOutWindowText(&name, Point2D{x + 130.0f, y + 14.0f}, kOfficerListGlyph, colour, TEXT_ALIGN_LEFT,
                         OfficerListName(officer));
  // The range covers the members from checkMark to name, so their declaration order matters, and a
  // prim added between them is drawn as well.
  if (!Is2DDrawListFull()) PushDrawEntry(&checkMark, &name + 1, kOfficerListLayer);
}

void CUiLineRecruitAllyBushou::Draw() {
  const int32_t officer = static_cast<int32_t>(item);
  if (!IsListOfficer(officer)) return;
  // Laid out like the dismiss line but without a check mark, with icon and name 10 further to the
  // left.
  PlaceOfficerPositionIcon(&positionIcon, officer, Point2D{x + 37.0f, y + 6.0f});
  (void)LayOutWindowText(&name, Point2D{x + 120.0f, y + 14.0f}, kOfficerListGlyph, kOfficerListColour,
                         TEXT_ALIGN_LEFT, OfficerListName(officer));
  if (!Is2DDrawListFull()) PushDrawEntry(&positionIcon, &name + 1, kOfficerListLayer);
}

void CUiFireAllyBushouListIndex::BeforeDraw() {
  // The text is made anew at each draw, so the head follows the marks and the officer count
  // without being told of a change.
  char number[64];
  FormatText(number, sizeof number, "%w%s%w", CountOfficersAfterDismissal(), GetSystemText(kOfficerListSeparatorRow),
             kInfluenceOfficerLimit);
  LayOfficerListHead(&caption, &count, x, y, number);
}

void CUiRecruitAllyBushouListIndex::BeforeDraw() {
  char number[32];
  FormatText(number, sizeof number, "%w", CountRecruitableOfficers());
  LayOfficerListHead(&caption, &count, x, y, number);
}

// The marks go before the list is rebuilt, so an officer marked earlier does not stay marked in
// the new list.
void CUiFireAllyBushouListWin::Rebuild() {
  ClearMarks();
  RebuildList();
}

void CUiFireAllyBushouListWin::ClearMarks() {
  if (CUiListBase* data = Data()) {
    // Clears the whole range of ids, not just those listed, since a mark may belong to an officer
    // the list no longer shows.
    for (int32_t k = 0; k < kBattleResultListItems; ++k) SetListBit(*data, data->markedBits, k, false);
  }
  // Set even when the list has no data, so that the shared number does not outlive the marks it
  // counts.
  FireMarkCount = 0;
}

// Toggles the mark of the officer under the cursor. It returns false when the cursor is on no
// officer, so that the press is not reported as used.
bool CUiFireAllyBushouListWin::OnPadBit23(bool) {
  const int32_t officer = GetCurrentItem();
  if (!IsListOfficer(officer)) return false;
  ToggleMark(officer);
  return true;
}

bool CUiFireAllyBushouListWin::IsMarked(int32_t officer) const {
  const CUiListBase* data = Data();
  return data != nullptr && IsListOfficer(officer) && TestListBit(*data, data->markedBits, officer);
}

// Flips one mark and then counts them all again. A recount keeps FireMarkCount equal to the bits,
// where adding or subtracting 1 would carry on any earlier difference.
void CUiFireAllyBushouListWin::ToggleMark(int32_t officer) {
  CUiListBase* data = Data();
  if (data == nullptr || !IsListOfficer(officer)) return;
  SetListBit(*data, data->markedBits, officer, !TestListBit(*data, data->markedBits, officer));
  int32_t marks = 0;
  for (int32_t k = 0; k < kBattleResultListItems; ++k) marks += TestListBit(*data, data->markedBits, k) ? 1 : 0;
  FireMarkCount = marks;
}

// ----------------------------------------------------------------- drawing ---

void CDominyBattleResultPrivikegePointWindow::DrawContents() {
  // Tested before the layout, because without room for an entry nothing laid out here could be
  // shown.
  if (Is2DDrawListFull()) return;
  PrivilegePointPrims& p = prims;
  SetupSheetSprite152(&p.frame, Point2D{x, y}, Point2D{kPrivilegePointWidth, kPrivilegePointHeight});
  LayOutWindowText(&p.caption, Point2D{x + kPanelInset, y + kPanelInset}, kPanelGlyph, kPanelTextColour,
                   TEXT_ALIGN_LEFT, GetSystemText(kPointCaptionRow));
  const int32_t values[2] = {earnedPoints, pointBalance};
  for (int32_t i = 0; i < 2; ++i) {
    const float rowY = y + kPointFirstRowY + kPointRowPitch * static_cast<float>(i);
    LayOutWindowText(&p.labels[i], Point2D{x + kPanelInset, rowY}, kPanelGlyph, kPanelTextColour, TEXT_ALIGN_LEFT,
                     GetSystemText(kPointLabelRows[i]));
    // 16 characters hold any 32-bit number: the longest, -2147483648, takes 11 and the terminator.
    char number[16];
    FormatText(number, sizeof number, "%d", values[i]);
    LayOutWindowText(&p.values[i], Point2D{x + kPrivilegePointWidth - kPanelInset, rowY}, kPanelGlyph,
                     kPanelTextColour, TEXT_ALIGN_RIGHT, number);
  }
  // Queues everything from the frame to the end of the struct, so the frame must stay its first
  // member. A prim added to the struct is queued too and has to be laid out or hidden in this
  // function.
  PushDrawEntry(&p.frame, &p + 1, kDrawLayerAll);
}

void CDominyBattleResultAllyInfoWindow::DrawContents() {
  if (Is2DDrawListFull()) return;
  AllyInfoPrims& p = prims;
  SetupSheetSprite152(&p.frame, Point2D{x, y}, Point2D{kAllyInfoWidth, kAllyInfoHeight});
  LayOutWindowText(&p.caption, Point2D{x + kPanelInset, y + kPanelInset}, kPanelGlyph, kPanelTextColour,
                   TEXT_ALIGN_LEFT, GetSystemText(kAllyCaptionRow));
  for (int32_t i = 0; i < 2; ++i) {
    const float rowY = y + kAllyFirstRowY + kAllyRowPitch * static_cast<float>(kAllyLabelRowIndex[i]);
    LayOutWindowText(&p.labels[i], Point2D{x + kPanelInset, rowY}, kPanelGlyph, kPanelTextColour, TEXT_ALIGN_LEFT,
                     GetSystemText(kAllyLabelRows[i]));
  }
  for (int32_t side = 0; side < kBattleSides; ++side) {
    const float rowY = y + kAllyFirstRowY + kAllyRowPitch * static_cast<float>(side + 1);
    char number[16];
    FormatText(number, sizeof number, "%d", percentages[side]);
    const char* parts[3] = {GetSystemText(kAllyShareRows[side]), number, GetSystemText(kShareUnitRow)};
    // Each layout call returns where its text ends, and the next part starts there. The label, the
    // number and the unit thus stay together whatever the length of the text or the number of
    // digits.
    float penX = x + kPanelInset * 2.0f;
    for (int32_t k = 0; k < 3; ++k) {
      penX = LayOutWindowText(&p.shares[side][k], Point2D{penX, rowY}, kPanelGlyph, kPanelTextColour,
                              TEXT_ALIGN_LEFT, parts[k]);
    }
  }
  const float landY = y + kAllyFirstRowY + kAllyRowPitch * static_cast<float>(kAllyLandRowIndex);
  landBands[0] = GetValueBand5(landBefore);
  landBands[1] = GetValueBand5(landAfter);
  float penX = x + kPanelInset * 2.0f;
  for (int32_t k = 0; k < 3; ++k) {
    penX = LayOutWindowText(&p.landTexts[k], Point2D{penX, landY}, kPanelGlyph, kPanelTextColour, TEXT_ALIGN_LEFT,
                            GetSystemText(kAllyLandRows[k]));
    // These two sprites lie within the queued range, so they are hidden here rather than left as
    // they were.
    if (k < 2) p.landBands[k].SetHidden(true);
  }
  PushDrawEntry(&p.frame, &p + 1, kDrawLayerAll);
}

void CDominyBattleResultRequestInfo::DrawContents() {
  if (Is2DDrawListFull()) return;
  RequestInfoPrims& p = prims;
  SetupSheetSprite152(&p.frame, Point2D{x, y}, Point2D{kRequestInfoWidth, kRequestInfoHeight});
  const float left = x + kPanelInset;
  LayOutWindowText(&p.caption, Point2D{left, y + kPanelInset}, kPanelGlyph, kPanelTextColour, TEXT_ALIGN_LEFT,
                   GetSystemText(kRequestCaptionRow));
  const char* names[2] = {kindName, requesterName};
  const char* ranks[2] = {rankBefore, rankAfter};
  // Row 0 pairs the request's kind with the grade before the battle, row 1 the requester with the
  // grade after it.
  for (int32_t i = 0; i < 2; ++i) {
    const float rowY = y + kRequestFirstRowY + kRequestRowPitch * static_cast<float>(i);
    LayOutWindowText(&p.names[i], Point2D{left, rowY}, kPanelGlyph, kPanelTextColour, TEXT_ALIGN_LEFT, names[i]);
    LayOutWindowText(&p.ranks[i], Point2D{left + kRequestRankX, rowY}, kPanelGlyph, kPanelTextColour,
                     TEXT_ALIGN_LEFT, ranks[i]);
  }
  const float rewardY = y + kRequestFirstRowY + kRequestRowPitch * 2.0f;
  LayOutWindowText(&p.rewardLabel, Point2D{left, rewardY}, kPanelGlyph, kPanelTextColour, TEXT_ALIGN_LEFT,
                   GetSystemText(kRequestRewardLabelRow));
  const int32_t values[5] = {merit, virtue, funds[0], funds[1], funds[2]};
  for (int32_t i = 0; i < 5; ++i) {
    char number[16];
    FormatText(number, sizeof number, "%d", values[i]);
    LayOutWindowText(&p.rewards[i], Point2D{left + kRequestRewardX + kRequestRewardPitch * static_cast<float>(i), rewardY},
                     kPanelGlyph, kPanelTextColour, TEXT_ALIGN_RIGHT, number);
  }
  const float itemY = rewardY + kRequestRowPitch;
  const Point2D iconAt{left, itemY};
  const Point2D nameAt{left + kRequestItemNameX, itemY};
  const char* itemName = "";
  // The icon and the stars are hidden first, as they are part of the queued range. The branches
  // below then set only what their kind of reward has, so nothing of an earlier reward remains.
  p.itemIcon.SetHidden(true);
  HideSprites(p.stars, kWeaponGradePips);
  if (rewardKind == kRequestRewardKindWeapon) {
    // A weapon id outside the table gives no record, and the row then stays without icon, stars
    // and name.
    if (const WeaponRecord* record = GetResultWeapon(rewardId)) {
      DrawAffinityIcon(GetStyleFromBits(record), iconAt, WINDOW_SHEET_COMMON, &p.itemIcon);
      DrawStarRow(p.stars, TestWeaponRecordFlag(record, kSpecialWeaponBit),
                  Point2D{left + kRequestStarsX, itemY}, WINDOW_SHEET_COMMON, record->grade);
      itemName = GetWeaponName(rewardId);
    }
  } else if (rewardKind == kRequestRewardKindStratagem) {
    SetStratagemIcon(&p.itemIcon, GetStratagemIconCode(rewardId), iconAt);
    itemName = GetStratagemName(rewardId);
  } else if (rewardKind == kRequestRewardKindEquipment) {
    PlaceEquipItemIcon(&p.itemIcon, rewardId, iconAt, kRequestEquipIconScale);
    itemName = GetEquipItemName(rewardId);
  }
  LayOutWindowText(&p.itemName, nameAt, kPanelGlyph, kPanelTextColour, TEXT_ALIGN_LEFT, itemName);
  PushDrawEntry(&p.frame, &p + 1, kDrawLayerAll);
}

void CDominyBattleResultPurposeWindow::DrawContents() {
  if (Is2DDrawListFull()) return;
  PurposeWindowPrims& p = prims;
  SetupSheetSprite152(&p.frame, Point2D{x, y}, Point2D{kPurposeWindowWidth, kPurposeWindowHeight});
  const float left = x + kPanelInset;
  LayOutWindowText(&p.caption, Point2D{left, y + kPanelInset}, kPanelGlyph, kPanelTextColour, TEXT_ALIGN_LEFT,
                   GetSystemText(kPurposeCaptionRow));
  for (int32_t i = 0; i < 2; ++i) {
    LayOutWindowText(&p.headings[i], Point2D{left + kPurposeColumnX[i + 1], y + kPurposeHeadingY}, kPanelGlyph,
                     kPanelTextColour, TEXT_ALIGN_LEFT, GetSystemText(kPurposeHeadingRows[i]));
  }
  // Goes through all the rows the window has, not just the filled ones: their prims are queued
  // regardless, so a row without a line must be emptied.
  for (int32_t i = 0; i < kBattleResultPurposeLines; ++i) {
    PurposeLinePrims& line = p.lines[i];
    const float rowY = y + kPurposeFirstLineY + kPurposeLinePitch * static_cast<float>(i);
    DrawPurposeStateIcon(&p.stateIcons[i], i < lineCount ? lines[i].state : -1,
                         Point2D{left + kPurposeStateIconX, rowY - 6.0f});
    if (i >= lineCount) {
      HidePurposeText(&line.name);
      HidePurposeText(&line.value);
      HidePurposeText(&line.reward);
      continue;
    }
    char reward[16];
    FormatText(reward, sizeof reward, "%d", lines[i].reward);
    LayOutWindowText(&line.name, Point2D{left + kPurposeColumnX[0], rowY}, kPanelGlyph, kPanelTextColour,
                     TEXT_ALIGN_LEFT, lines[i].name);
    LayOutWindowText(&line.value, Point2D{left + kPurposeColumnX[1], rowY}, kPanelGlyph, kPanelTextColour,
                     TEXT_ALIGN_LEFT, lines[i].text);
    LayOutWindowText(&line.reward, Point2D{left + kPurposeColumnX[2], rowY}, kPanelGlyph, kPanelTextColour,
                     TEXT_ALIGN_LEFT, reward);
  }
  // The summary stands below the last possible row, so it keeps its place however many lines are
  // filled.
  const float summaryY = y + kPurposeFirstLineY + kPurposeLinePitch * static_cast<float>(kBattleResultPurposeLines);
  LayOutWindowText(&p.summaryCaption, Point2D{left, summaryY}, kPanelGlyph, kPanelTextColour, TEXT_ALIGN_LEFT,
                   GetSystemText(kPurposeSummaryRow));
  for (int32_t i = 0; i < 3; ++i) {
    LayOutWindowText(&p.summaryLabels[i], Point2D{left + kPurposeColumnX[i], summaryY + kPurposeLinePitch},
                     kPanelGlyph, kPanelTextColour, TEXT_ALIGN_LEFT, GetSystemText(kPurposeSummaryLabelRows[i]));
  }
  if (outcome >= 0 && outcome < kPurposeOutcomeIcons) {
    SetSheetSprite(&p.outcomeIcon, WINDOW_SHEET_MARK, kPurposeOutcomeIconEntry + outcome,
                   Point2D{left + kPurposeStateIconX, summaryY - 6.0f}, 1.0f);
  } else {
    p.outcomeIcon.SetHidden(true);
  }
  // The counters stand under the first two labels, each with its unit.
  for (int32_t i = 0; i < 2; ++i) {
    char number[16];
    FormatText(number, sizeof number, "%d", summaryCounters[i]);
    // The unit starts where the number ends, as the width depends on the digits.
    const float penX = LayOutWindowText(&p.summaryCounts[i][0],
                                        Point2D{left + kPurposeColumnX[i], summaryY + kPurposeLinePitch * 2.0f},
                                        kPanelGlyph, kPanelTextColour, TEXT_ALIGN_LEFT, number);
    LayOutWindowText(&p.summaryCounts[i][1], Point2D{penX, summaryY + kPurposeLinePitch * 2.0f}, kPanelGlyph,
                     kPanelTextColour, TEXT_ALIGN_LEFT, GetSystemText(kPurposeUnitRow));
  }
  // The highlight marks the line whose detail is open. The cursor is checked against lineCount
  // because it is 0 even when the list is empty.
  if (stateShown != 0 && cursor >= 0 && cursor < lineCount) {
    const float rowY = y + kPurposeFirstLineY + kPurposeLinePitch * static_cast<float>(cursor);
    // The bar reaches 4 beyond the text margins on both sides, which is why it starts 4 further
    // left and is 8 wider than the inner width.
    SetupSheetSprite142(&p.highlight, Point2D{left - 4.0f, rowY - 6.0f},
                        Point2D{kPurposeWindowWidth - kPanelInset * 2.0f + 8.0f, kPurposeLinePitch});
  } else {
    p.highlight.SetHidden(true);
  }
  PushDrawEntry(&p.frame, &p + 1, kDrawLayerAll);
}

void CDominyBattleResultPurposeStateWindow::DrawContents() {
  if (Is2DDrawListFull()) return;
  PurposeStatePrims& p = prims;
  SetupSheetSprite141(&p.frames[0], Point2D{x, y}, Point2D{kPurposeStateWidth, kPurposeStateHeight});
  const float innerWidth = kPurposeStateWidth - kPanelInset * 2.0f;
  // Inside the outer frame stand the name's bar at 16, the number's bar at 64 and the
  // description's box from 112 to 284. The text positions below are fixed to match, so moving a
  // frame means moving its texts as well.
  SetupSheetSprite142(&p.frames[1], Point2D{x + kPanelInset, y + kPanelInset}, Point2D{innerWidth, 40.0f});
  SetupSheetSprite142(&p.frames[2], Point2D{x + kPanelInset, y + 64.0f}, Point2D{innerWidth, 40.0f});
  SetupSheetSprite142(&p.frames[3], Point2D{x + kPanelInset, y + 112.0f}, Point2D{innerWidth, 172.0f});
  const float textX = x + kPanelInset * 2.0f;
  LayOutWindowText(&p.name, Point2D{textX, y + 24.0f}, kPanelGlyph, kPanelTextColour, TEXT_ALIGN_LEFT, name);
  char count[16];
  FormatText(count, sizeof count, "%d", setting[kSettingCount]);
  const float penX = LayOutWindowText(&p.countLabel, Point2D{textX, y + 72.0f}, kPanelGlyph, kPanelTextColour,
                                      TEXT_ALIGN_LEFT, GetSystemText(kPurposeCountRow));
  LayOutWindowText(&p.count, Point2D{penX + kPanelInset, y + 72.0f}, kPanelGlyph, kPanelTextColour,
                   TEXT_ALIGN_LEFT, count);
  // The title shares the bar with the count but is right-aligned at its far end, so the two grow
  // towards each other.
  LayOutWindowText(&p.title, Point2D{x + kPurposeStateWidth - kPanelInset * 2.0f, y + 72.0f}, kPanelGlyph,
                   kPurposeTitleColour, TEXT_ALIGN_RIGHT, title);
  LayOutWindowText(&p.description, Point2D{textX, y + 120.0f}, kPanelGlyph, kPanelTextColour, TEXT_ALIGN_LEFT,
                   description);
  // The state sits at the foot of the description's frame.
  LayOutWindowText(&p.stateText, Point2D{textX, y + 212.0f}, kPanelGlyph, kPanelTextColour, TEXT_ALIGN_LEFT,
                   stateText);
  LayOutWindowText(&p.stateLine, Point2D{textX, y + 246.0f}, kPanelGlyph, kPanelTextColour, TEXT_ALIGN_LEFT,
                   stateLine);
  DrawPurposeStateIcon(&p.stateIcon, setting[kSettingStateValue],
                       Point2D{x + kPurposeStateWidth - kPanelInset * 2.0f - 48.0f, y + 206.0f});
  PushDrawEntry(&p.frames[0], &p + 1, kDrawLayerAll);
}

// Puts the officer's name into the caption's text row. The caption is emptied first, so an invalid
// officer shows none rather than the name of the one before.
void FormatArrestCaption(CDominyBattleResultArrestInfoWindow* window) {
  if (window == nullptr) return;
  window->caption[0] = '\0';
  if (!IsOfficer(window->officer)) return;
  const char* name = GetOfficerNameAlt(window->officer);
  // The row comes from the text tables: it is given the name and nothing
  // else.
  FormatTextWithTexts(window->caption, sizeof window->caption, GetSystemText(kArrestCaptionRow), &name, 1);
}

void CDominyBattleResultArrestInfoWindow::DrawContents() {
  // Formatted again at each draw, so the caption follows a change of `officer` without a separate
  // call.
  FormatArrestCaption(this);
  DrawOfficerFace(&portrait, officer, Point2D{x + kArrestPortraitDx, y + kArrestPortraitDy},
                  Point2D{kConfessFaceWidth, kConfessFaceHeight});
  // Only the caption depends on captionShown; the portrait has been handled above and shows
  // without it.
  if (captionShown == 0 || Is2DDrawListFull()) return;
  SetupSheetSprite152(&captionPrims.frame, Point2D{x, y}, Point2D{kArrestCaptionWidth, kArrestCaptionHeight});
  // For centred text the position is the middle of the line, hence half the caption's width.
  LayOutWindowText(&captionPrims.text, Point2D{x + kArrestCaptionWidth * 0.5f, y + kPanelInset}, kPanelGlyph,
                   kPanelTextColour, TEXT_ALIGN_CENTRE, caption);
  PushDrawEntry(&captionPrims.frame, &captionPrims + 1, kDrawLayerAll);
}

