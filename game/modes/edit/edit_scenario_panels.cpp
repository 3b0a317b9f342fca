/*
 * Draws the scenario editor's panels and officer card, and serves the officer chooser with its
 * lines, tab captions and hidden officers. The card and the lines hold officer ids and look up
 * names again at each draw, and an id outside the realm officers draws as empty text. The chooser
 * keeps its hidden flags and filters apart from the rows it shows, so a change to them takes
 * effect when the list is rebuilt.
 */
#include "game/modes/edit/edit_scenario_panels.h"

// Sections: the panels, the officer card, the officer chooser.

#include "game/data/tables/text_tables.h"
#include "game/modes/edit/edit_bushou_file_windows.h"
#include "game/realm/realm_accessors.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/map_colour_tables.h"
#include "game/ui/list_data_base.h"

namespace {

constexpr float kPanelGlyph = 22.0f;
constexpr int32_t kPanelColour = 0;
// The ruler overview's colour swatch, left of each influence's name.
constexpr float kSwatchSize = 18.0f;
constexpr float kSwatchGap = 8.0f;
constexpr float kSnrLineGlyph = 24.0f;
constexpr float kSnrLineFitWidth = 144.0f;
constexpr int32_t kSnrFirstKindText = 8;
constexpr int32_t kSnrAllFamousText = 71;
constexpr int32_t kSnrSoldierTypeCategories = 5;
constexpr int32_t kSnrFirstCreatedCategory = 6;

bool IsSnrRealmOfficer(int32_t officer) { return officer >= 0 && officer < kScenarioOfficerCount; }

}  // namespace

// ---------------------------------------------------------------- the panels

void CEditScenarioScenarioExplWin::DrawContents() {
  QueueFontText(&title_, x + 16.0f, y + 13.0f, kPanelGlyph, kPanelColour, TEXT_ALIGN_LEFT, title, width - 32.0f);
  QueueFontText(&explanation_, x + 16.0f, y + 53.0f, kPanelGlyph, kPanelColour, TEXT_ALIGN_LEFT, explanation,
                width - 32.0f);
}

void CEditScenarioRulerInfoWin::DrawContents() {
  QueueFontText(&title_, x + 16.0f, y + 13.0f, kPanelGlyph, kPanelColour, TEXT_ALIGN_LEFT, title, width - 32.0f);
  int32_t influences[kRulerOverviewInfluences];
  const int32_t count = ListRulerOverviewInfluences(influences);
  for (int32_t v = 0; v < kRulerOverviewInfluences; ++v) {
    // Cells fill row by row, four to a row. Entry 5 falls in column 1 of row 1, at x + 234 and y +
    // 81, with its swatch from x + 208 to x + 226.
    const float cellX = x + 40.0f + kRulerOverviewColumnPitch * static_cast<float>(v % kRulerOverviewColumns);
    const float cellY = y + 53.0f + kRulerOverviewRowPitch * static_cast<float>(v / kRulerOverviewColumns);
    RulerOverviewCell cell;
    // The count test comes first because entries past count are not part of the list, and cell is
    // read further down just when listed is true.
    const bool listed = v < count && GetRulerOverviewCell(influences[v], &cell);
    CPrimQuad& swatch = swatches_[v];
    if (listed) {
      swatch.SetRect(cellX - kSwatchGap - kSwatchSize, cellY + 2.0f, cellX - kSwatchGap, cellY + 2.0f + kSwatchSize);
      swatch.SetColour(GetInfluenceColour(cell.swatch));
      // No texture: the colour alone, or the quad samples whatever the
      // draw before it bound.
      swatch.header = WithShaderMode(swatch.header, kPrimShaderModeUntextured);
      swatch.SetHidden(false);
      PushDrawEntry(&swatch, &swatch + 1, kDrawLayerAll);
    }
    QueueFontText(&names_[v], cellX, cellY, kPanelGlyph, listed ? cell.textColour : kPanelColour, TEXT_ALIGN_LEFT,
                  listed ? cell.name : "", kRulerOverviewColumnPitch - 40.0f);
  }
}

// ----------------------------------------------------------- the officer card

void CEditCharacterSelectInfoWin::Show(int32_t shown, int32_t caption, int32_t influence, int32_t inSlot) {
  // Ids out of range are stored as -1, so DrawContents needs a single test before it looks up a
  // name.
  officer = IsSnrRealmOfficer(shown) ? shown : -1;
  captionOfficer = IsSnrRealmOfficer(caption) ? caption : -1;
  captionInfluence = influence >= 0 && influence < 58 ? influence : -1;
  slot = inSlot >= 0 && inSlot < kPlacementSlots ? inSlot : -1;
}

void CEditCharacterSelectInfoWin::DrawContents() {
  QueueFontText(&texts_[0], x + 16.0f, y + 13.0f, kPanelGlyph, kPanelColour, TEXT_ALIGN_LEFT,
                captionOfficer == -1 ? "" : GetScenarioOfficerName(captionOfficer), width - 32.0f);
  QueueFontText(&texts_[1], x + 16.0f, y + 53.0f, kPanelGlyph, kPanelColour, TEXT_ALIGN_LEFT,
                officer == -1 ? "" : GetScenarioOfficerName(officer), width - 32.0f);
  QueueFontText(&texts_[2], x + 16.0f, y + 87.0f, kPanelGlyph, kPanelColour, TEXT_ALIGN_LEFT,
                officer == -1 ? "" : GetPositionName(GetOfficerPosition(officer)), width - 32.0f);
}

// ------------------------------------------------------- the officer chooser

void CUiEditSnrBushouSelLine::Draw() {
  if (!active) return;
  QueueFontText(&font, x + 22.0f, y + 14.0f, kSnrLineGlyph, GetEditOfficerLineColour(item, cursor, false),
                TEXT_ALIGN_LEFT, IsSnrRealmOfficer(item) ? GetScenarioOfficerName(item) : "", kSnrLineFitWidth);
}

const char* GetEditSnrCategoryTitle(int32_t category, char* buffer, int32_t bytes) {
  // Category 3 gives system text 11. The text comes straight from the table, and buffer is left
  // alone.
  if (category >= 0 && category < kSnrSoldierTypeCategories) return GetSystemText(kSnrFirstKindText + category);
  if (category == kSnrSoldierTypeCategories) return GetSystemText(kSnrAllFamousText);
  // Null makes the tab keep its label, while the empty string returned below would replace it.
  // Past this test category 6 stands for created block 0 and category 8 for block 2.
  if (category < kSnrFirstCreatedCategory || category >= kScenarioCharaCategories) return nullptr;
  if (buffer == nullptr || bytes <= 0) return "";
  // Emptied first, so the caller gets a valid string even if the name lookup writes nothing.
  buffer[0] = '\0';
  GetEditFileCategoryName(category - kSnrFirstCreatedCategory, buffer, bytes);
  return buffer;
}

void CEditSnrBushouSelListWin::SetUp() {
  CListWindow::SetUp();
  RebuildList();
}

void CEditSnrBushouSelListWin::Hide(int32_t officer, bool hidden) {
  CUiListBase* data = Data();
  if (data == nullptr || !IsSnrRealmOfficer(officer)) return;
  // Just the officer's bit changes here, so a caller can hide several officers and then rebuild
  // once.
  SetListBit(*data, data->hiddenBits, officer, hidden);
}

bool CEditSnrBushouSelListWin::IsHidden(int32_t officer) const {
  const CUiListBase* data = Data();
  // An unbound list or an id out of range answers false, the same as an officer who is not hidden.
  return data != nullptr && IsSnrRealmOfficer(officer) && TestListBit(*data, data->hiddenBits, officer);
}

void CEditSnrBushouSelListWin::ResetPlaceFilters() {
  SetFilterParamAt(kEditSnrLandSlot, -1);
  SetFilterParamAt(kEditSnrInfluenceSlot, -1);
  // Rebuilt once after both filters are set, so the list is not built from one old and one new
  // filter.
  RebuildList();
}

void CEditSnrBushouSelListWin::FindOfficer(int32_t officer) {
  CUiListBase* data = Data();
  if (data == nullptr) return;
  // SelectId moves the selection in the list data; the visible ids are copied after it so that the
  // rows shown follow the new position.
  UiListBase::SelectId(data, officer);
  UiListBase::CopyVisibleIds(data);
}
