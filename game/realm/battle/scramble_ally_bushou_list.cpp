/*
 * Builds the battle officer candidate list: its lines, its column heads and the window that hides,
 * marks and filters officers. Update turns a line's officer id into texts, numbers and a colour,
 * and Draw only lays those stored values out, so a change to the battle slots shows after the next
 * Update. The window keeps its state in the list data's disabled, marked and hidden bits and in
 * the filter slots. Its setters change one of these and then rebuild the list, while OnDecide
 * changes bits without a rebuild.
 */
#include "game/realm/battle/scramble_ally_bushou_list.h"

#include "engine/core/format_text.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_stat_scaling.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/battle/battle_bushou_sel_window.h"
#include "game/realm/battle/battle_window_layout.h"
#include "game/realm/realm_accessors.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/list_data_base.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr int32_t kCandidateIconFirst = 6;
constexpr int32_t kCandidatePositions = 10;
constexpr int32_t kSeparatorText = 237;
constexpr int32_t kIndexTitleText = 728;
constexpr int32_t kIndexCaptionTexts[3] = {729, 237, 730};
constexpr int32_t kIndexColour = 4;
constexpr int32_t kLineMaxTroopsFactor = 10;
constexpr float kCandidateGlyph = 24.0f;
constexpr int32_t kCandidateLayer = 0;

constexpr Point2D kIconAt{37.0f, 6.0f};
constexpr Point2D kNameAt{120.0f, 14.0f};
constexpr Point2D kStrengthAt{360.0f, 14.0f};
constexpr Point2D kLabelAt{372.0f, 14.0f};
constexpr Point2D kValueAt{470.0f, 14.0f};
constexpr Point2D kFrameAt{0.0f, 0.0f};
constexpr Point2D kFrameSize{488.0f, 34.0f};
constexpr Point2D kTitleAt{120.0f, 6.0f};
constexpr float kCaptionX[3] = {360.0f, 372.0f, 470.0f};
constexpr float kCaptionY = 6.0f;
constexpr TEXT_ALIGN_ID kCaptionAlign[3] = {TEXT_ALIGN_RIGHT, TEXT_ALIGN_LEFT, TEXT_ALIGN_RIGHT};

// Searches the shared battle slots from the first on, so the answer follows the slots as they
// stand at the call.
bool OfficerHoldsSlot(int32_t officer) {
  const int32_t* slots = BattleOfficerSlots();
  for (int32_t i = 0; i < kBattleOfficerSlotCount; ++i) {
    if (slots[i] == officer) return true;
  }
  return false;
}

}  // namespace

void PlaceOfficerPositionIcon(CPrimSprt* icon, int32_t officer, Point2D at) {
  const int32_t position = GetOfficerPosition(officer);
  // Position 0 takes entry 6 and position 9 takes entry 15; the range check keeps other positions
  // from picking unrelated marks of the sheet.
  if (position >= 0 && position < kCandidatePositions) {
    SetSheetSprite(icon, WINDOW_SHEET_MARK, kCandidateIconFirst + position, at, 1.0f);
  } else {
    icon->SetHidden(true);
  }
}

// ------------------------------------------------------------- the line ---

void CUiLineScrambleAllyBushouSelect::Update() {
  const int32_t officer = static_cast<int32_t>(item);
  // Cleared first, so a line reused for an id that is no officer does not keep the previous
  // officer's values.
  nameText = "";
  strengthScore = 0;
  maxTroops = 0;
  colour = kScrambleColourLine;
  if (!IsOfficer(officer)) return;
  const char* text = GetOfficerNameAlt(officer);
  // Draw hands nameText straight to the text layout, so a missing name becomes an empty string
  // here. Only the pointer is kept, not a copy of the text.
  nameText = text != nullptr ? text : "";
  strengthScore = GetOfficerStrengthScore(officer);
  // A scaled stat of 85 gives a maximum of 850.
  maxTroops = kLineMaxTroopsFactor * GetOfficerScaledStat(officer);
  // Holding a slot outranks being disabled: an officer who is both gets colour 11, not 4.
  if (OfficerHoldsSlot(officer)) {
    colour = kScrambleColourInSlot;
  } else if (disabled) {
    colour = kScrambleColourDisabled;
  }
}

void CUiLineScrambleAllyBushouSelect::Draw() {
  const int32_t officer = static_cast<int32_t>(item);
  if (!IsOfficer(officer)) return;
  auto at = [this](Point2D offset) { return Point2D{x + offset.x, y + offset.y}; };
  PlaceOfficerPositionIcon(&positionIcon, officer, at(kIconAt));
  // One buffer serves both numbers, so the strength has to be laid out before maxTroops is
  // formatted over it. Sixteen bytes hold any 32-bit value with its sign and terminator.
  char number[16];
  (void)LayOutWindowText(&name, at(kNameAt), kCandidateGlyph, colour, TEXT_ALIGN_LEFT, nameText);
  FormatText(number, sizeof number, "%d", strengthScore);
  (void)LayOutWindowText(&strength, at(kStrengthAt), kCandidateGlyph, colour, TEXT_ALIGN_RIGHT, number);
  (void)LayOutWindowText(&label, at(kLabelAt), kCandidateGlyph, colour, TEXT_ALIGN_LEFT, GetSystemText(kSeparatorText));
  FormatText(number, sizeof number, "%d", maxTroops);
  (void)LayOutWindowText(&value, at(kValueAt), kCandidateGlyph, colour, TEXT_ALIGN_RIGHT, number);
  // The entry is a range of members from positionIcon up to and including value. These five
  // primitives must stay declared next to each other in this order, with no other field between
  // them.
  if (!Is2DDrawListFull()) PushDrawEntry(&positionIcon, &value + 1, kCandidateLayer);
}

// ------------------------------------------------------------ the index ---

void CUiScrambleAllyBushouListIndex::BeforeDraw() {
  SetupSheetSprite152(&frame, Point2D{x + kFrameAt.x, y + kFrameAt.y}, kFrameSize);
  (void)LayOutWindowText(&title, Point2D{x + kTitleAt.x, y + kTitleAt.y}, kCandidateGlyph, kIndexColour, TEXT_ALIGN_LEFT,
                         GetSystemText(kIndexTitleText));
  for (int32_t i = 0; i < 3; ++i) {
    (void)LayOutWindowText(&captions[i], Point2D{x + kCaptionX[i], y + kCaptionY}, kCandidateGlyph, kIndexColour,
                           kCaptionAlign[i], GetSystemText(kIndexCaptionTexts[i]));
  }
  // As with the line, one range covers frame, title and the three captions, so their declaration
  // order in the class matters.
  if (!Is2DDrawListFull()) PushDrawEntry(&frame, &captions[2] + 1, kCandidateLayer);
}

// ------------------------------------------------------------- the list ---

CScrambleAllyBushouListWindow::CScrambleAllyBushouListWindow() = default;
CScrambleAllyBushouListWindow::~CScrambleAllyBushouListWindow() = default;

bool CScrambleAllyBushouListWindow::IsDecideRefused() {
  const CUiListBase* data = Data();
  // Without list data nothing is refused.
  return data != nullptr && TestListBit(*data, data->disabledBits, static_cast<int32_t>(GetCurrentItem()));
}

bool CScrambleAllyBushouListWindow::OnDecide() {
  // Only the bits: a rebuild here would move the cursor off the officer
  // the listener is about to read as the choice.
  CUiListBase* data = Data();
  const int32_t officer = static_cast<int32_t>(GetCurrentItem());
  if (data != nullptr && IsOfficer(officer)) {
    // SetOfficerHidden later clears only the hidden bit, so an officer who is shown again still
    // carries this mark.
    SetListBit(*data, data->markedBits, officer, true);
    SetListBit(*data, data->hiddenBits, officer, true);
  }
  return true;
}

void CScrambleAllyBushouListWindow::SetInfluence(int32_t influence) {
  CUiListBase* data = Data();
  if (data == nullptr || data->filtering == nullptr) return;
  // The filter has to hold the new influence before RebuildList runs, since the rebuild is what
  // applies it.
  if (CFilter* filter = data->filtering->GetFilter(kScrambleSlotInfluence)) filter->parameter = influence;
  RebuildList();
}

void CScrambleAllyBushouListWindow::EnableFilter(int32_t slot, bool enabled) {
  CUiListBase* data = Data();
  if (data == nullptr || data->filtering == nullptr) return;
  if (CFilter* filter = data->filtering->GetFilter(slot)) filter->enabled = enabled;
  RebuildList();
}

// Each accepted call rebuilds the list, even if the bit already had this value, and a rebuild can
// move the cursor. Read the current item before calling this.
void CScrambleAllyBushouListWindow::SetOfficerHidden(int32_t officer, bool hidden) {
  CUiListBase* data = Data();
  if (data == nullptr || !IsOfficer(officer)) return;
  SetListBit(*data, data->hiddenBits, officer, hidden);
  RebuildList();
}

bool CScrambleAllyBushouListWindow::IsOfficerHidden(int32_t officer) const {
  const CUiListBase* data = Data();
  // Tests the hidden bit alone: an officer kept out by a filter is not reported, and one just
  // decided on is reported although his line stays until the next rebuild.
  return data != nullptr && IsOfficer(officer) && TestListBit(*data, data->hiddenBits, officer);
}
