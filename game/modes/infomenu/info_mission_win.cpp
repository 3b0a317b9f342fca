/*
 * Reads the battle's four mission slots into panel entries, orders them by time and lays them out
 * beside a bonus panel and a base panel, the three being shown together by one info menu command.
 * Set-up places the panels, so it has to come before the first opening. Opening starts all three,
 * and the mission panel takes its copy of the missions at that moment. Update advances the panels
 * first and calls the command open or closed only once none of them moves. Prepare writes the
 * sprites and texts, and QueueContents hands them to the draw list.
 */
#include "game/modes/infomenu/info_mission_win.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/core/comb_sort.h"
#include "engine/core/format_text.h"
#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_hud_support.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/infomenu/info_menu_state.h"
#include "game/modes/infomenu/info_menu_win.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/pad_event.h"
#include "game/ui/text_layout.h"
#include "game/ui/window_sheet.h"

// Sections: the missions as read here, the panels (opening, the mission
// panel, the member bonus panel, the base information panel), the command.

namespace {

// Mission states and phases as the panel reads them.
constexpr uint8_t kEntryEmpty = 0;
constexpr uint8_t kEntryHidden = 1;
constexpr uint8_t kEntryRunning = 2;
constexpr uint8_t kEntryAchieved = 3;
constexpr uint8_t kEntryFailed = 4;
constexpr int32_t kPhaseNotStarted = 0;
constexpr int32_t kPhaseRunning = 1;
constexpr int32_t kPhaseEnded = 2;
constexpr int32_t kMaxMissionKey = 31;
// The battle's own mission states (battle_missions.h).
constexpr int32_t kBattleMissionRunning = 0;
constexpr int32_t kBattleMissionAchieved = 1;
constexpr int32_t kBattleMissionFailed = 2;
// Turns a mission's time limit into ticks; FormatTimeFigures divides by the same rate, written out
// there as 60 and 3600.
constexpr int32_t kMissionTicksPerSecond = 60;

constexpr int32_t kBonusLateId = 5;
constexpr uint32_t kBonusLateTicks = 7200;
constexpr int32_t kBonusTextRow = 20575;

constexpr int32_t kMissionGuide = 0;
// Room for a composed mission text.
constexpr int32_t kMissionTextBytes = 256;

// Layout (panel-relative pixels).
constexpr float kFrameInset = 32.0f;
constexpr float kInnerTop = 36.0f;
constexpr float kRowPitch = 70.0f;
constexpr float kHeaderY = 47.0f;
constexpr float kHeaderGlyph = 22.0f;
constexpr int32_t kHeaderColour = 7;
constexpr float kSeparatorFirstY = 141.0f;
constexpr float kSeparatorX = 40.0f;
constexpr float kTextWrap = 264.0f;
constexpr float kTextY = 97.0f;
// 13 pixels above the one-line position, which makes room for the further lines of a wrapped text.
constexpr float kTextWrappedY = 84.0f;
constexpr float kTextLineSpacing = 4.0f;
constexpr float kIconY = 90.0f;
constexpr float kRowGlyph = 22.0f;
constexpr int32_t kRunningColour = 1;
constexpr int32_t kEndedColour = 5;
constexpr int32_t kTextShadow = 0;
constexpr int32_t kLayer = kDrawLayerAll;
// Sheet entries of the rows: the separator and the icons of statuses 0..2.
constexpr int32_t kSeparatorEntry = 152;
// Indexed by status, so the order matters: running takes entry 2, achieved entry 1, failed entry
// 3.
constexpr int32_t kStatusIconEntries[3] = {2, 1, 3};

// System texts.
constexpr int32_t kTimeFormatText = 25;
constexpr int32_t kMissionHeaderText = 348;
constexpr int32_t kBonusHeaderText = 347;
constexpr int32_t kBaseHeaderText = 240;

void SetupFrames(MissionPanelFrame* frame, float x, float y, float width, float height) {
  SetupSheetSprite141(&frame->frame, {x, y}, {width, height});
  // The 72 is twice kInnerTop, the inset at top and bottom. A 620 by 178 frame gets an inner panel
  // of 556 by 106.
  SetupSheetSprite142(&frame->inner, {x + kFrameInset, y + kInnerTop}, {width - 2.0f * kFrameInset, height - 72.0f});
}

void QueueFrames(MissionPanelFrame* frame) {
  // The draw list takes a begin and an end pointer, so one primitive is passed as a range of
  // length one.
  PushDrawEntry(&frame->frame, &frame->frame + 1, kLayer);
  PushDrawEntry(&frame->inner, &frame->inner + 1, kLayer);
}

void Queue(CPrimFont* font) { PushDrawEntry(font, font + 1, kLayer); }
void Queue(CPrimSprt* sprite) { PushDrawEntry(sprite, sprite + 1, kLayer); }

// One text at (x, y), glyph size, colour; fitted to `fit` (0: not fitted).
void SetText(CPrimFont* font, const char* text, float x, float y, TextPoint glyph, int32_t colour, float fit) {
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{x, y}, glyph, colour, 0, kTextShadow);
  font->SetString(&context, text != nullptr ? text : "", false, fit);
  // The primitives are reused from one layout to the next, so a text hidden earlier by HideText
  // has to be shown again here.
  font->SetHidden(false);
}

// Empties the string as well as hiding it, so no text of an earlier row stays in the primitive.
void HideText(CPrimFont* font) {
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{0.0f, 0.0f}, TextPoint{kRowGlyph, kRowGlyph}, 0, 0, kTextShadow);
  font->SetString(&context, "", false, 0.0f);
  font->SetHidden(true);
}

// A row's text wrapped at 264: one line sits lower, a wrapped text starts
// higher with line spacing 4.
void SetRowText(CPrimFont* font, const char* text, float x, float rowY, int32_t colour) {
  const char* shown = text != nullptr ? text : "";
  TextSize size{0.0f, 0.0f};
  // Measured first without the 264 limit, since the start height depends on whether the text will
  // wrap. A width of exactly 264 still counts as one line.
  MeasureText(shown, TextPoint{kRowGlyph, kRowGlyph}, 0.0f, 1280.0f, &size);
  const bool wide = size.width > kTextWrap;
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{x, rowY + (wide ? kTextWrappedY : kTextY)}, TextPoint{kRowGlyph, kRowGlyph},
               colour, 0, kTextShadow);
  context.widthLimit = kTextWrap;
  context.wrap = 1;
  if (wide) context.lineSpacing = kTextLineSpacing;
  font->SetString(&context, shown, false, 0.0f);
  font->SetHidden(false);
}

// Row 0 has the header above it and takes no separator. The others sit at 141, 211 and 281 pixels
// below the panel's top for rows 1, 2 and 3.
void SetSeparator(CPrimSprt* separator, int32_t row, float panelX, float panelY, float width) {
  if (row == 0) {
    separator->SetHidden(true);
    return;
  }
  SetSheetSprite(separator, WINDOW_SHEET_COMMON, kSeparatorEntry,
                 {panelX + kSeparatorX, panelY + kSeparatorFirstY + kRowPitch * static_cast<float>(row - 1)}, 1.0f);
  // Stretches the sprite to the asked width by moving its right edge; this has to follow
  // SetSheetSprite, which places x0.
  separator->x1 = separator->x0 + width;
}

void HideRow(MissionPanelRow* row) {
  row->separator.SetHidden(true);
  HideText(&row->time);
  HideText(&row->text);
  row->icon.SetHidden(true);
}

void QueueRow(MissionPanelRow* row) {
  Queue(&row->separator);
  Queue(&row->time);
  Queue(&row->text);
  Queue(&row->icon);
}

}  // namespace

// ---------------------------------------------------- the missions as read here ---

MissionPanelEntry ReadMissionPanelEntry(const BattleMissionEntry& entry) {
  MissionPanelEntry out;
  // The battle keeps no mission under another kind: such an entry is
  // not one to list, whatever its state.
  out.key = entry.kind >= 0 && entry.kind < kBattleMissionKinds ? entry.kind : -1;
  // The battle numbers its states 0, 1 and 2 and the panel 2, 3 and 4, so the values must be
  // translated and never copied across. State and phase are set as matching pairs, because
  // GetMissionStatus accepts no other pairing.
  switch (entry.state) {
    case kBattleMissionRunning:
      out.state = kEntryRunning;
      out.phase = kPhaseRunning;
      break;
    case kBattleMissionAchieved:
      out.state = kEntryAchieved;
      out.phase = kPhaseEnded;
      break;
    case kBattleMissionFailed:
      out.state = kEntryFailed;
      out.phase = kPhaseEnded;
      break;
    default:
      out.state = kEntryEmpty;
      out.phase = kPhaseNotStarted;
      break;
  }
  // Multiplied in 64 bits, as a limit above 35,791,394 seconds would overflow 32 bits. A limit of
  // 90 gives 5,400 ticks.
  const int64_t ticks = static_cast<int64_t>(entry.timeLimit) * kMissionTicksPerSecond;
  out.time = ticks > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                         : static_cast<int32_t>(ticks);
  return out;
}

void ReadBattleMissions(MissionPanelEntry out[kMissionPanelSlots]) {
  const BattleDataBlock* block = GetBattleDataBlock();
  for (int32_t i = 0; i < kMissionPanelSlots; ++i) {
    // Without a block each slot takes the default entry, whose key of -1 makes it invalid, so the
    // collection leaves it out.
    out[i] = block != nullptr ? ReadMissionPanelEntry(block->map.missions[i]) : MissionPanelEntry{};
  }
}

bool IsMissionEntryValid(const MissionPanelEntry& entry) { return entry.key >= 0 && entry.key <= kMaxMissionKey; }

int32_t GetMissionStatus(const MissionPanelEntry entries[kMissionPanelSlots], int32_t index) {
  // Checked before the array is read, so callers may pass kMissionSlotEmpty (4) and get -1.
  if (index < 0 || index >= kMissionPanelSlots) return -1;
  const MissionPanelEntry& entry = entries[index];
  if (!IsMissionEntryValid(entry)) return -1;
  if (entry.state == kEntryRunning && entry.phase == kPhaseRunning) return 0;
  if (entry.state == kEntryAchieved && entry.phase == kPhaseEnded) return 1;
  if (entry.state == kEntryFailed && entry.phase == kPhaseEnded) return 2;
  return -1;
}

bool CompareMissionTime(const MissionPanelEntry entries[kMissionPanelSlots], int32_t a, int32_t b) {
  const auto time = [entries](int32_t slot) -> int64_t {
    if (slot < 0 || slot >= kMissionPanelSlots || !IsMissionEntryValid(entries[slot])) {
      // The 64-bit maximum lies above every 32-bit time, so an invalid slot sorts behind even a
      // mission whose time was capped.
      return std::numeric_limits<int64_t>::max();
    }
    return entries[slot].time;
  };
  // Strictly greater: two equal times ask for no swap, which lets the sort come to an end.
  return time(a) > time(b);
}

MissionTimeFigures FormatMissionTime(const MissionPanelEntry& entry) {
  // An invalid entry is passed on as -1, which FormatTimeFigures shows as dashes.
  return FormatTimeFigures(IsMissionEntryValid(entry) ? entry.time : -1);
}

MissionTimeFigures FormatTimeFigures(int64_t ticks) {
  MissionTimeFigures figures{};
  // The limit also keeps the arithmetic below within 32 bits: the largest time let through,
  // 359,999 ticks, gives 35,999,900 when multiplied by 100.
  if (ticks < 0 || ticks >= kMissionTimeShownLimit) {
    std::strcpy(figures.minutes, "--");
    std::strcpy(figures.seconds, "--");
    std::strcpy(figures.hundredths, "--");
    return figures;
  }
  const int32_t time = static_cast<int32_t>(ticks);
  int32_t minutes = time / 3600;
  if (minutes > 99) minutes = 99;
  const int32_t seconds = time / 60 % 60;
  // Takes the whole seconds off and scales the ticks left over. For 5,430 ticks the minutes are 1
  // and the seconds 30; 543,000 less 540,000 leaves 3,000, and a 60th of that is 50 hundredths.
  const int32_t hundredths = (time * 100 - time / 60 * 6000) / 60;
  // Two digits each: the formatter's "#" flag would lead a decimal figure
  // with a third, octal-style zero.
  FormatText(figures.minutes, sizeof(figures.minutes), "%02d", minutes);
  FormatText(figures.seconds, sizeof(figures.seconds), "%02d", seconds);
  FormatText(figures.hundredths, sizeof(figures.hundredths), "%02d", hundredths);
  return figures;
}

int32_t GetMemberBonusStatus(int32_t bonus) {
  if (bonus < 0 || bonus >= kMemberBonusIds) return -1;
  if (bonus != kBonusLateId) return 0;
  // At exactly 7,200 ticks the status is still 0; it turns to 2 on the next tick. The counter is
  // read on each call, so the answer can change between two layouts.
  return GetModeFrameCounter() > kBonusLateTicks ? 2 : 0;
}

void DrawMissionStatusIcon(CPrimSprt* icon, int32_t status, float x, float y) {
  if (icon == nullptr) return;
  // Besides hiding the icon for a row without a status, this keeps the index inside the
  // three-entry table.
  if (status < 0 || status > 2) {
    icon->SetHidden(true);
    return;
  }
  SetSheetSprite(icon, WINDOW_SHEET_MARK, kStatusIconEntries[status], {x, y}, 1.0f);
}

// -------------------------------------------------------------- the panels ---

void CInfoMissionPanel::OpenPanel(int32_t open, int32_t immediate) {
  if (open != 0) {
    if (immediate != 0) {
      state = kWindowOpen;
      motion = kWindowNoMotion;
      return;
    }
    // A second request during the opening must not set the counter back to 0, or the motion would
    // start over.
    if (state == kWindowOpening) return;
    state = kWindowOpening;
    motion = openMotion;
    counter = 0;
    duration = kWindowOpenTicks;
    // Replaces a style given earlier through ResetPanels; the companion word is kept.
    style = kPanelStyleDefault;
    return;
  }
  if (immediate != 0) {
    state = kWindowClosed;
    motion = kWindowNoMotion;
    return;
  }
  if (state == kWindowClosing) return;
  state = kWindowClosing;
  motion = closeMotion;
  counter = 0;
  duration = kWindowCloseTicks;
}

void CMissionInfoDetail::OpenPanel(int32_t open, int32_t immediate) {
  // Collected before the opening starts, so count, slots and entries already belong to this
  // opening when the panel is laid out. Closing keeps them, and the rows stay filled while the
  // panel slides away.
  if (open != 0) CollectActiveMissions();
  CInfoMissionPanel::OpenPanel(open, immediate);
}

void CMissionInfoDetail::CollectActiveMissions() {
  MissionPanelEntry read[kMissionPanelSlots];
  ReadBattleMissions(read);
  CollectActiveMissions(read);
}

// Works on the given entries alone, so it can run without a battle. All four are copied, and slots
// then lists the indices of those to show; unused places keep kMissionSlotEmpty.
void CMissionInfoDetail::CollectActiveMissions(const MissionPanelEntry read[kMissionPanelSlots]) {
  count = 0;
  for (int32_t i = 0; i < kMissionPanelSlots; ++i) {
    entries[i] = read[i];
    slots[i] = kMissionSlotEmpty;
  }
  for (int32_t i = 0; i < kMissionPanelSlots; ++i) {
    const MissionPanelEntry& entry = entries[i];
    if (!IsMissionEntryValid(entry) || entry.state == kEntryEmpty || entry.state == kEntryHidden ||
        entry.phase == kPhaseNotStarted) {
      continue;
    }
    // count is at most the current index here, so the write stays inside the array.
    slots[count++] = i;
  }
  if (count < 2) return;
  // The sort moves pointers to a copy of the slots; the slots take the
  // order afterwards.
  int32_t values[kMissionPanelSlots];
  int32_t* sorted[kMissionPanelSlots];
  for (int32_t i = 0; i < count; ++i) {
    values[i] = slots[i];
    sorted[i] = &values[i];
  }
  // The test reads the member copy of the entries, so they must be filled before sorting. With
  // times 5,400, 1,800 and 3,600 in slots 0, 2 and 3, slots ends as 2, 3, 0.
  CombSort(sorted, count, [this](const int32_t* a, const int32_t* b) { return CompareMissionTime(entries, *a, *b); });
  for (int32_t i = 0; i < count; ++i) slots[i] = *sorted[i];
}

float CMissionInfoDetail::FrameHeight() const {
  // With no mission the frame keeps the height of one row, 178; four missions give 388.
  const int32_t shown = count < 1 ? 1 : count;
  return 178.0f + kRowPitch * static_cast<float>(shown - 1);
}

void CMissionInfoDetail::Prepare() {
  const float height = FrameHeight();
  SetupFrames(&frame, x, y, 620.0f, height);
  // With nothing to list the frame stays, but the header and the rows are hidden. QueueContents
  // still queues them, so the hidden flags are what keeps them off the screen.
  if (count < 1 || count > kMissionPanelSlots) {
    HideText(&header);
    for (MissionPanelRow& row : rows) HideRow(&row);
    return;
  }
  SetText(&header, GetSystemText(kMissionHeaderText), x + 44.0f, y + kHeaderY, {kHeaderGlyph, kHeaderGlyph},
          kHeaderColour, 506.0f);
  for (int32_t i = 0; i < kMissionPanelRows; ++i) {
    MissionPanelRow& row = rows[i];
    if (i >= count) {
      HideRow(&row);
      continue;
    }
    const int32_t slot = slots[i];
    const float rowY = y + kRowPitch * static_cast<float>(i);
    const MissionPanelEntry entry = slot >= 0 && slot < kMissionPanelSlots ? entries[slot] : MissionPanelEntry{};
    const int32_t status = GetMissionStatus(entries, slot);
    // Any status but running takes the ended colour, -1 included.
    const int32_t colour = status == 0 ? kRunningColour : kEndedColour;
    SetSeparator(&row.separator, i, x, y, 540.0f);
    const MissionTimeFigures figures = FormatMissionTime(entry);
    // The order is fixed by the system text that joins the figures: minutes, seconds, hundredths.
    const char* parts[3] = {figures.minutes, figures.seconds, figures.hundredths};
    char time[32];
    FormatTextWithTexts(time, sizeof(time), GetSystemText(kTimeFormatText), parts, 3);
    SetText(&row.time, time, x + 44.0f, rowY + 82.0f, {16.0f, 22.0f}, colour, 128.0f);
    // A mission without a text (or without its templates) shows an empty
    // row text; the time and icon still show.
    char text[kMissionTextBytes];
    // Asks by the battle's slot and not by the row index, since sorting has moved the missions:
    // the first row may show slot 2.
    GetMissionText(slot, text, kMissionTextBytes);
    SetRowText(&row.text, text, x + 186.0f, rowY, colour);
    DrawMissionStatusIcon(&row.icon, status, x + 474.0f, rowY + kIconY);
  }
}

void CMissionInfoDetail::QueueContents() {
  QueueFrames(&frame);
  Queue(&header);
  for (MissionPanelRow& row : rows) QueueRow(&row);
}

void CMemberBonusDetail::OpenPanel(int32_t open, int32_t immediate) {
  // Bonus ids stored before an opening are lost here, so they have to be set after it.
  if (open != 0) ClearSlots();
  CInfoMissionPanel::OpenPanel(open, immediate);
}

void CMemberBonusDetail::ClearSlots() {
  // The empty value 9 lies just past the last bonus id, 8, so GetMemberBonusStatus answers -1 for
  // it.
  for (int32_t& slot : slots) slot = kMemberBonusEmpty;
}

void CMemberBonusDetail::Prepare() {
  // The height fits three rows: 178 for the first and 70 for each of the other two.
  SetupFrames(&frame, x, y, 514.0f, 318.0f);
  SetText(&header, GetSystemText(kBonusHeaderText), x + 43.0f, y + kHeaderY, {kHeaderGlyph, kHeaderGlyph},
          kHeaderColour, 428.0f);
  for (int32_t i = 0; i < kMemberBonusSlots; ++i) {
    MissionPanelRow& row = rows[i];
    const float rowY = y + kRowPitch * static_cast<float>(i);
    const int32_t bonus = slots[i];
    const int32_t status = GetMemberBonusStatus(bonus);
    SetSeparator(&row.separator, i, x, y, 434.0f);
    HideText(&row.time);
    // An empty slot loses its text and icon but keeps its separator, so the panel shows the same
    // grid whatever it holds.
    if (status < 0) {
      SetRowText(&row.text, "", x + 43.0f, rowY, kEndedColour);
      row.icon.SetHidden(true);
      continue;
    }
    // The bonus texts lie in id order from row 20575; id 5 reads row 20580.
    SetRowText(&row.text, GetMainText(kBonusTextRow + bonus), x + 43.0f, rowY,
               status == 0 ? kRunningColour : kEndedColour);
    DrawMissionStatusIcon(&row.icon, status, x + 363.0f, rowY + kIconY);
  }
}

void CMemberBonusDetail::QueueContents() {
  QueueFrames(&frame);
  Queue(&header);
  for (MissionPanelRow& row : rows) QueueRow(&row);
}

void CBaseInfoDetail::Prepare() {
  SetupFrames(&frame, x, y, 514.0f, 180.0f);
  SetText(&header, GetSystemText(kBaseHeaderText), x + 43.0f, y + kHeaderY, {kHeaderGlyph, kHeaderGlyph},
          kHeaderColour, 428.0f);
  constexpr float kSeparatorXs[2] = {43.0f, 273.0f};
  for (int32_t i = 0; i < 2; ++i) {
    // One line under each column, at 108, between the two text rows at 83 and 113.
    SetSheetSprite(&separators[i], WINDOW_SHEET_COMMON, kSeparatorEntry, {x + kSeparatorXs[i], y + 108.0f}, 1.0f);
    separators[i].x1 = separators[i].x0 + 198.0f;
  }
  // Nothing gives the panel its figures: every figure reads 0.
  char zero[8];
  FormatText(zero, sizeof(zero), "%d", 0);
  const char* pair[2] = {zero, zero};
  char twoFigures[32];
  FormatTextWithTexts(twoFigures, sizeof(twoFigures), GetSystemText(130), pair, 2);
  constexpr float kRowYs[2] = {83.0f, 113.0f};
  for (int32_t i = 0; i < 2; ++i) {
    Row& row = rows[i];
    const float rowY = y + kRowYs[i];
    // Consecutive system texts label the rows: 127 and 128 on the left, 185 and 186 on the right.
    SetText(&row.leftLabel, GetSystemText(127 + i), x + 43.0f, rowY, {kRowGlyph, kRowGlyph}, kRunningColour, 44.0f);
    SetText(&row.rightLabel, GetSystemText(185 + i), x + 273.0f, rowY, {kRowGlyph, kRowGlyph}, kRunningColour,
            88.0f);
    SetText(&row.pair, twoFigures, x + 242.0f, rowY, {16.0f, 22.0f}, kRunningColour, 144.0f);
    SetText(&row.figure, zero, x + 471.0f, rowY, {16.0f, 22.0f}, kRunningColour, 96.0f);
  }
}

void CBaseInfoDetail::QueueContents() {
  QueueFrames(&frame);
  Queue(&header);
  Queue(&separators[0]);
  Queue(&separators[1]);
  for (Row& row : rows) {
    Queue(&row.leftLabel);
    Queue(&row.rightLabel);
    Queue(&row.pair);
    Queue(&row.figure);
  }
}

// ------------------------------------------------------------- the command ---

CInfoMissionPanel* CInfoMissionWin::Panels(int32_t i) {
  switch (i) {
    case 0: return &memberBonus;
    case 1: return &baseInfo;
    case 2: return &missions;
    default: return nullptr;
  }
}

void CInfoMissionWin::Update() {
  // The panels advance before the test below, so the command settles in the same update in which
  // the last panel stops.
  for (int32_t i = 0; i < 3; ++i) Panels(i)->Update();
  if (menuState != kSubMenuOpening && menuState != kSubMenuClosing) return;
  for (int32_t i = 0; i < 3; ++i) {
    if (Panels(i)->IsInTransition()) return;
  }
  menuState = menuState == kSubMenuOpening ? kSubMenuOpen : kSubMenuClosed;
}

void CInfoMissionWin::Draw() {
  for (int32_t i = 0; i < 3; ++i) Panels(i)->Draw();
}

bool CInfoMissionWin::IsInTransition() {
  for (int32_t i = 0; i < 3; ++i) {
    if (Panels(i)->IsInTransition()) return true;
  }
  return CIMSubMenu::IsInTransition();
}

bool CInfoMissionWin::Input() {
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads == nullptr) return false;
  const int32_t entry = GetInfoMenuState().player;
  // The player word is used as a pad index. With any other value no pad owns the command, and the
  // input is left untaken.
  if (entry != 0 && entry != 1) return false;
  return RunCancelOrLeave(pads, GetPressed(pads, entry));
}

void CInfoMissionWin::Open(int32_t open, int32_t immediate, int32_t notify) {
  if (open != 0) {
    // Opens only from fully closed. A request during the closing motion is dropped whole, its
    // message change included.
    if (menuState != kSubMenuClosed) return;
    closeAll = 0;
    menuState = immediate != 0 ? kSubMenuOpen : kSubMenuOpening;
    for (int32_t i = 0; i < 3; ++i) Panels(i)->OpenPanel(1, immediate);
    const CInfoMenuWin* menu = GetInfoMenuWin();
    // The guide is tied to one player only in a two-pad battle; otherwise, or without a menu
    // window, it gets -1.
    SetScreenGuide(kMissionGuide, 0, menu != nullptr && menu->twoPads != 0 ? GetInfoMenuState().player : -1);
  } else {
    // A close at once (the menu's forced close) also ends an opening or
    // closing under way: left to run, the panels would stay shown under a
    // closed command.
    if (menuState != kSubMenuOpen && (immediate == 0 || menuState == kSubMenuClosed)) return;
    menuState = immediate != 0 ? kSubMenuClosed : kSubMenuClosing;
    for (int32_t i = 0; i < 3; ++i) Panels(i)->OpenPanel(0, immediate);
  }
  // A nonzero notify doubles as the message owner's number on opening; on closing it only asks for
  // the release. Requests turned away above never get here.
  if (notify != 0) OnMessageState(open, notify);
}

void CInfoMissionWin::OnMessageState(int32_t take, int32_t owner) {
  CFrame* frame = CurrentFrame();
  if (frame == nullptr) return;
  if (take != 0) {
    frame->SetMessageOwner(owner, false);
  } else {
    frame->ReleaseMessage(false);
  }
}

void CInfoMissionWin::SetUp() {
  menuState = kSubMenuClosed;
  for (int32_t i = 0; i < 3; ++i) {
    CInfoMissionPanel* panel = Panels(i);
    // Only an idle panel is reset. One in another state keeps its state, motion, style and
    // contents, though it is still placed and chained below.
    if (panel->state == kWindowIdle) {
      panel->state = kWindowClosed;
      panel->motion = kWindowNoMotion;
      panel->style = kPanelStyleDefault;
      panel->SetUpPanel();
    }
  }
  // Fixed places: bonuses at the upper left, bases below them, missions to the right. The 514-wide
  // left frames reach x 600 and so overlap the mission panel's edge at 574 by 26 pixels.
  memberBonus.x = 86.0f;
  memberBonus.y = 146.0f;
  baseInfo.x = 86.0f;
  baseInfo.y = 438.0f;
  missions.x = 574.0f;
  missions.y = 146.0f;
  next = &memberBonus;
  memberBonus.next = &baseInfo;
  baseInfo.next = &missions;
  missions.next = nullptr;
}

// The style lasts until a panel's next animated opening, which puts the default back; the
// companion word stays until the next call.
void CInfoMissionWin::ResetPanels(int32_t style, bool first, bool second) {
  const int32_t companion = first ? (second ? 2 : 0) : (second ? 3 : 1);
  for (int32_t i = 0; i < 3; ++i) {
    Panels(i)->style = style;
    Panels(i)->styleCompanion = companion;
  }
}
