/*
 * Builds, moves through and draws the list of realm commands in one category, and answers whether
 * a command may be chosen. RebuildCommandList turns the rules' definitions and the player's purse
 * into the listed ids and the shown and refused bytes. The cursor methods, the decide check and
 * DrawContents work from that snapshot, so it has to be rebuilt when the category, the purse or
 * the requirements change. OnUpdate advances the tick counters from which DrawContents derives the
 * fly-in, blink and ease-back. The free functions at the end ask the rules afresh and need no
 * menu.
 */
#include "game/realm/strategy_ctrl/strategy_command_menu.h"

// Sections: the row helpers and drawing, the menu, the rules it answers.

#include <algorithm>

#include "game/app/frame.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/screens/realm_text_lookups.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/easing.h"
#include "game/ui/list_sort/list_sort.h"
#include "game/ui/ui_state.h"
#include "game/ui/widget_frames.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr int32_t kPositions = 10;

bool IsCommand(int32_t k) { return k >= 0 && k < kStrategyCommandCount; }

// Ids outside the range are turned away before the rules are asked, so the -1 of an empty row or
// list may be passed in. Use info only when the result is true.
bool ReadCommand(int32_t k, StrategyCommandInfo* info) {
  return IsCommand(k) && GetStrategyCommandRules().getCommand(k, info);
}

// The sort's keys: the display order key of every listed id. The merge is
// not stable, so the id itself breaks ties: equal keys keep id order.
int32_t g_orderKeys[kStrategyCommandCount];
// Scratch space for the merge, as long as the longest possible list.
int32_t g_sortWork[kStrategyCommandCount];

// True when left belongs after right. It reads the keys of listed ids only; keys of other ids may
// be left over from an earlier rebuild. With equal keys, id 7 goes after id 3.
bool OrderAfter(const int32_t* left, const int32_t* right) {
  const int32_t a = g_orderKeys[*left];
  const int32_t b = g_orderKeys[*right];
  return a != b ? a > b : *left > *right;
}

int32_t PlayerPosition() {
  const int32_t officer = GetPlayerOfficerIndex();
  return officer >= 0 ? GetOfficerPosition(officer) : -1;
}

constexpr float kRowGlyph = 24.0f;
constexpr float kExplanationGlyph = 22.0f;
constexpr float kCaptionGlyph = 20.0f;
constexpr float kRowWidth = 536.0f;
constexpr float kRowHeight = 52.0f;
constexpr float kBlockWidth = 526.0f;
constexpr float kBlockHeight = 36.0f;
constexpr float kBarLength = 30.0f;
constexpr float kNameFitWidth = 156.0f;
constexpr float kExplanationFitWidth = 440.0f;
constexpr int32_t kSignUpSprite = 1;
constexpr int32_t kSignDownSprite = 3;
// The funds columns in the order they are drawn: counters 0, 2, 1, and
// the resource icon heading each.
constexpr int32_t kColumnCounters[kStrategyFundsCounters] = {0, 2, 1};
constexpr float kColumnRight[kStrategyFundsCounters] = {318.0f, 418.0f, 518.0f};
constexpr int32_t kColumnIcons[kStrategyFundsCounters] = {12, 11, 10};
constexpr float kBarX[4] = {175.0f, 223.0f, 323.0f, 423.0f};
// Header decoration: the icons over the columns, the bars as in the rows.
constexpr float kHeaderIconX[kStrategyFundsCounters] = {270.0f, 370.0f, 470.0f};
constexpr float kHeaderIconY = 4.0f;
constexpr float kHeaderBarY = 3.0f;

// Opens a block. Reset comes first so that the values set after it stand; for the same reason
// DrawCommandRow sets fade, scale and offset only after this call.
void Tilt(CPrimVSTrans2D* transform) {
  transform->Reset();
  transform->angleA = kTransitionTilt;
  transform->enable = 1;
  transform->SetHidden(false);
}

// The pop after a block: disabled, shown.
void Close(CPrimVSTrans2D* transform) {
  transform->Reset();
  transform->SetHidden(false);
}

// The row is queued as one memory block, so parts of a command shown there earlier would be drawn
// again unless each is hidden. The row frame stays visible.
void HideRowCommand(StrategyCommandRowPrims* set) {
  set->name.SetHidden(true);
  for (CPrimFont& column : set->funds) column.SetHidden(true);
  set->sign.SetHidden(true);
  for (CPrimStretch3& bar : set->bars) bar.SetHidden(true);
}

// A block from its first primitive to its end, queued as primitives (a
// range queued as plain memory is dropped undrawn).
void Queue(const CPrim* first, const void* end) {
  if (!Is2DDrawListFull()) PushDrawEntry(first, end, kDrawLayerAll);
}

}  // namespace

// --------------------------------------------- the row helpers and drawing ---

StrategyRowMotion GetStrategyRowMotion(int32_t appearance, int32_t leave, bool highlighted) {
  // Halfway in, at appearance 3, m is 0.5: the scale is 1.1 and the row is still 100 to the left,
  // or 125 when highlighted. A negative appearance, a row whose turn has not come, clamps to fade
  // 0.
  const float m = static_cast<float>(std::clamp(appearance, 0, kStrategyRowFlyTicks)) / kStrategyRowFlyTicks;
  const float arrived = EaseInOutLerp(0.0f, 1.0f, m);
  const float easing = static_cast<float>(std::clamp(leave, 0, kStrategyMenuLeaveTicks)) / kStrategyMenuLeaveTicks;
  // A leave count of 4 gives the full -25, the highlighted position, so a row losing the cursor
  // starts back without a jump and reaches 0 as the count does.
  const float stand = highlighted ? -25.0f : EaseInOutLerp(0.0f, -25.0f, easing);
  StrategyRowMotion motion;
  motion.fade = m;
  motion.scale = 1.2f - 0.2f * m;
  motion.offsetX = stand - 200.0f * (1.0f - arrived);
  return motion;
}

int32_t FormatStrategyFundsCell(int32_t cost, int32_t yield, char* out, int32_t size) {
  if (cost != 0 && yield == 0) {
    FormatTextTo(out, size, "-%d", cost);
    return kStrategyCostColour;
  }
  if (yield != 0 && cost == 0) {
    FormatTextTo(out, size, "%d", yield);
    return kStrategyYieldColour;
  }
  FormatTextTo(out, size, "", 0);
  return kStrategyPlainColour;
}

int32_t GetStrategyNameColour(bool highlighted, bool refused) {
  // Refusal outranks the highlight: a refused row under the cursor keeps colour 5.
  if (refused) return 5;
  return highlighted ? 0 : 4;
}

void DrawCommandName(CPrimFont* font, int32_t k, bool highlighted, bool refused, Point2D at) {
  const char* text = IsCommand(k) ? GetSystemText(kStrategyNameTextBase + k) : "";
  LayFontText(font, at.x + 16.0f, at.y + 14.0f, kRowGlyph, GetStrategyNameColour(highlighted, refused),
              TEXT_ALIGN_LEFT, text, kNameFitWidth);
}

void DrawCommandRow(StrategyCommandRowPrims* set, const StrategyRowContent& row, int32_t appearance, int32_t leave,
                    int32_t blink, Point2D at) {
  const StrategyRowMotion motion = GetStrategyRowMotion(appearance, leave, row.highlighted);
  Tilt(&set->transform);
  set->transform.fade = motion.fade;
  set->transform.scale = motion.scale;
  set->transform.offsetX = motion.offsetX;
  Close(&set->close);
  DrawBlinkRowFrame(set->frames, blink, at, Point2D{kRowWidth, kRowHeight}, row.highlighted);
  if (!IsCommand(row.command)) {
    HideRowCommand(set);
    return;
  }
  DrawCommandName(&set->name, row.command, row.highlighted, row.refused, at);
  for (int32_t c = 0; c < kStrategyFundsCounters; ++c) {
    const int32_t counter = kColumnCounters[c];
    // Room for the minus sign, any 32-bit number with its own sign, and the terminator: 13
    // characters at most.
    char text[16];
    const int32_t colour = FormatStrategyFundsCell(row.costs[counter], row.yields[counter], text, sizeof text);
    LayFontText(&set->funds[c], at.x + kColumnRight[c], at.y + 14.0f, kRowGlyph, colour, TEXT_ALIGN_RIGHT, text);
  }
  for (int32_t b = 0; b < 4; ++b) {
    SetupSheetBar223(&set->bars[b], Point2D{at.x + kBarX[b], at.y + 11.0f}, kBarLength);
    set->bars[b].SetHidden(false);
  }
  if (row.sign == 0) {
    set->sign.SetHidden(true);
  } else {
    SetSheetSprite(&set->sign, WINDOW_SHEET_COMMON, row.sign > 0 ? kSignUpSprite : kSignDownSprite,
                   Point2D{at.x + 186.0f, at.y + 12.0f}, 1.0f);
    set->sign.SetHidden(false);
  }
}

void DrawCommandExplanation(StrategyCommandExplanationPrims* set, int32_t k, Point2D at) {
  // The transform and its pop are hidden along with the contents, because the menu may still queue
  // this block while the list is empty.
  if (!IsCommand(k)) {
    set->transform.SetHidden(true);
    set->frame.SetHidden(true);
    set->text.SetHidden(true);
    set->close.SetHidden(true);
    return;
  }
  Tilt(&set->transform);
  Close(&set->close);
  SetupSheetSprite152(&set->frame, at, Point2D{kBlockWidth, kBlockHeight});
  set->frame.SetHidden(false);
  const int32_t textRow = kStrategyExplanationTextBase + k;
  const char* text = textRow <= kStrategyExplanationLastRow ? GetSystemText(textRow) : "";
  LayFontText(&set->text, at.x + 11.0f, at.y + 7.0f, kExplanationGlyph, kStrategyPlainColour, TEXT_ALIGN_LEFT, text,
              kExplanationFitWidth);
}

// ---------------------------------------------------------------- the menu ---

CStrategyCommandMenu::CStrategyCommandMenu() : CDominyWindowBase(true) {
  x = 100.0f;
  y = 240.0f;
  width = 300.0f;
  height = 400.0f;
}

void CStrategyCommandMenu::SetUp() {
  std::fill(std::begin(shown), std::end(shown), uint8_t{1});
  std::fill(std::begin(refused), std::end(refused), uint8_t{0});
  listedCount = 0;
  cursor = 0;
  highlight = 0;
  details = 0;
  RebuildCommandList();
  std::fill(std::begin(leaveCounters), std::end(leaveCounters), 0);
}

void CStrategyCommandMenu::OnUpdate() {
  const int32_t ticks = GetStepTicks();
  // The counter only has to pass the fly-in's end; held there it cannot
  // overflow however long the menu stays open.
  slideIn = std::min(slideIn + ticks, kStrategyMenuSlideInDone);
  blink = (blink + ticks) % kStrategyMenuBlinkTicks;
  for (int32_t& counter : leaveCounters) counter = std::max(counter - ticks, 0);
}

// The counters belong to list positions, not command ids, so previous is the old cursor value.
void CStrategyCommandMenu::MarkLeft(int32_t previous) {
  if (previous >= 0 && previous < kStrategyCommandCount) leaveCounters[previous] = kStrategyMenuLeaveTicks;
}

bool CStrategyCommandMenu::OnUp(bool fresh) {
  // Done even when the cursor cannot move, so any up press ends the fly-in.
  slideIn = kStrategyMenuSlideInDone;
  const int32_t previous = cursor;
  if (cursor > 0) {
    --cursor;
  } else if (fresh && listedCount > 0) {
    // With five commands listed, a fresh press on row 0 goes to row 4; a held button stops at the
    // top. The count check keeps an empty list from setting the cursor to -1.
    cursor = listedCount - 1;
  }
  if (cursor == previous) return false;
  MarkLeft(previous);
  return true;
}

bool CStrategyCommandMenu::OnDown(bool fresh) {
  slideIn = kStrategyMenuSlideInDone;
  const int32_t previous = cursor;
  if (cursor < listedCount - 1) {
    ++cursor;
  } else if (fresh) {
    // An empty or one-row list also ends up here; the cursor stays 0, so the method reports no
    // move.
    cursor = 0;
  }
  if (cursor == previous) return false;
  MarkLeft(previous);
  return true;
}

void CStrategyCommandMenu::RebuildCommandList() {
  const StrategyCommandRules& rules = GetStrategyCommandRules();
  listedCount = 0;
  for (int32_t k = 0; k < kStrategyCommandCount; ++k) {
    StrategyCommandInfo info;
    const bool known = ReadCommand(k, &info);
    shown[k] = known && rules.isCommandAvailable(k) && info.category == category ? 1 : 0;
    // Worked out for unlisted commands too, so IsCommandRefused can answer for any id, not just
    // those on display.
    refused[k] = CanAffordCommand(k) ? 0 : 1;
    if (shown[k] == 0) continue;
    // The key is read as a signed byte: 255 counts as -1 and sorts ahead of 0.
    g_orderKeys[k] = static_cast<int8_t>(info.displayOrder);
    listed[listedCount++] = k;
  }
  // The sort takes the index of the last element, not a count. For an empty list listedCount - 1
  // would wrap to a huge unsigned value, so short lists skip it.
  if (listedCount >= 2) {
    MergeSortIds(0, static_cast<uint32_t>(listedCount - 1), listed, g_sortWork, &OrderAfter, false);
  }
  // The positions may now hold other commands, so neither the old cursor nor a running ease-back
  // would fit them.
  cursor = 0;
  std::fill(std::begin(leaveCounters), std::end(leaveCounters), 0);
}

void CStrategyCommandMenu::DrawContents() {
  // The categories without a list.
  if (category == 7 || category == 8) return;
  StrategyCommandHeaderPrims& h = header;
  Tilt(&h.transform);
  Close(&h.close);
  SetupSheetSprite152(&h.frame, Point2D{x + 5.0f, y}, Point2D{kBlockWidth, kBlockHeight});
  h.frame.SetHidden(false);
  for (int32_t c = 0; c < kStrategyFundsCounters; ++c) {
    SetSheetSprite(&h.icons[c], WINDOW_SHEET_COMMON, kColumnIcons[c], Point2D{x + kHeaderIconX[c], y + kHeaderIconY},
                   1.0f);
    h.icons[c].SetHidden(false);
  }
  for (int32_t b = 0; b < 4; ++b) {
    SetupSheetBar223(&h.bars[b], Point2D{x + kBarX[b], y + kHeaderBarY}, kBarLength);
    h.bars[b].SetHidden(false);
  }
  LayFontText(&h.caption, x + 181.0f, y + 10.0f, kCaptionGlyph, kStrategyPlainColour, TEXT_ALIGN_LEFT,
              GetSystemText(kStrategyCaptionText));

  // Every listed command gets its row set up, also past the tenth, which
  // is never queued: the list does not scroll.
  const int32_t count = std::clamp(listedCount, 0, kStrategyCommandCount);
  // At least ten rows are set up even for a short list; those past the count keep command -1 and
  // show as empty frames.
  for (int32_t i = 0; i < std::max(count, kStrategyMenuVisibleRows); ++i) {
    StrategyRowContent row;
    if (i < count) {
      StrategyCommandInfo info;
      row.command = listed[i];
      row.highlighted = highlight != 0 && i == cursor;
      row.refused = IsCommandRefused(row.command);
      if (ReadCommand(row.command, &info)) {
        std::copy(std::begin(info.costs), std::end(info.costs), row.costs);
        std::copy(std::begin(info.yields), std::end(info.yields), row.yields);
        row.sign = info.sign;
      }
    }
    // Row 0 starts 38 below the header's top and row 9 at 380; with its height of 52 it ends at
    // 432, where the explanation begins.
    const Point2D at{x, y + kStrategyMenuRowPitch * static_cast<float>(i + 1)};
    DrawCommandRow(&rows[i], row, slideIn - kStrategyRowStagger * i, leaveCounters[i], blink, at);
  }
  DrawCommandExplanation(&explanation, GetCurrentCommand(), Point2D{x + 5.0f, y + 432.0f});

  // Each range runs from the set's first member past its last, so the order of members in the
  // structs is the order within the block: transform first, close last.
  if (details != 0) Queue(&explanation.transform, &explanation + 1);
  for (int32_t i = 0; i < kStrategyMenuVisibleRows; ++i) Queue(&rows[i].transform, &rows[i] + 1);
  Queue(&header.transform, &header + 1);
}

// The -1 of an empty list counts as refused in IsCommandRefused, so a decide with nothing listed
// is refused too.
int32_t CStrategyCommandMenu::GetCurrentCommand() const {
  if (cursor < 0 || cursor >= listedCount || listedCount > kStrategyCommandCount) return -1;
  return listed[cursor];
}

bool CStrategyCommandMenu::IsCommandRefused(int32_t k) const { return !IsCommand(k) || refused[k] != 0; }

// ------------------------------------------------------ the rules it answers ---

bool CanAffordCommand(int32_t k) {
  StrategyCommandInfo info;
  if (!ReadCommand(k, &info)) return false;
  const StrategyCommandRules& rules = GetStrategyCommandRules();
  for (const int32_t id : info.requirements) {
    if (!rules.checkRequirement(id)) return false;
  }
  const CounterBlock* purse = GetPlayerPurse();
  const CounterBlock empty{0, 0, 0};
  if (purse == nullptr) purse = &empty;
  // Holding exactly the cost is enough. Without a purse the counters read 0, so a command that
  // costs nothing still passes.
  return purse->counter0 >= info.costs[0] && purse->counter2 >= info.costs[2] && purse->counter1 >= info.costs[1];
}

// Meant for a command already known to be refused: an affordable one would also get the cost row.
// If requirement 4 fails first, the row is 2392. A failing id above 31 has no row of its own and
// is passed over.
int32_t CommandRefusalText(int32_t k) {
  StrategyCommandInfo info;
  if (!ReadCommand(k, &info)) return -1;
  const StrategyCommandRules& rules = GetStrategyCommandRules();
  for (const int32_t id : info.requirements) {
    if (id >= 0 && id <= kStrategyRefusalLastId && !rules.checkRequirement(id)) return kStrategyRefusalTextBase + id;
  }
  return kStrategyRefusalCostText;
}

void ShowCommandRefusal(int32_t k) {
  const int32_t row = CommandRefusalText(k);
  if (row < 0) return;
  (void)OpenFrameMessageAndWait(GetSystemText(row), 0, 0, nullptr);
}

// Looks at unlocking and position only; cost, requirements and category play no part, so a command
// found here may still be refused in the menu.
bool HasUsableCommandOfKind(int32_t key) {
  const int32_t position = PlayerPosition();
  if (position < 0 || position >= kPositions) return false;
  const StrategyCommandRules& rules = GetStrategyCommandRules();
  for (int32_t k = 0; k < kStrategyCommandCount; ++k) {
    StrategyCommandInfo info;
    if (!ReadCommand(k, &info) || info.kindKey != key || !rules.isCommandUnlocked(k)) continue;
    // Bit n of the mask stands for position n: a mask of 5 admits positions 0 and 2. The range
    // check above also keeps the shift valid.
    if ((info.positionMask >> position & 1u) != 0) return true;
  }
  return false;
}
