/*
 * Runs a list window over the dictionary's table rows, narrowed by two tab rows. Opening the
 * window zeroes both tabs and rebuilds the list; a tab move rebuilds it with both tabs' values.
 * The rebuild and the line layout share the dictionary's current entry: they select a row first,
 * then ask for its event, kingdom or year without naming it. SetUpDictTableList comes before that
 * use, as it links the tabs and lines to the list. Input hands a row's links to the
 * related-entries window and keeps the table busy until ReopenDictTableWin runs.
 */
#include "game/modes/dictionary/screens/dict_table_win.h"

#include <cstdio>
#include <initializer_list>

#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/modes/dictionary/dictionary_data.h"
#include "game/modes/dictionary/screens/dict_entry_panel.h"
#include "game/modes/dictionary/screens/dict_relative_win.h"
#include "game/data/tables/text_tables.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "sound/managers/se_manager.h"

namespace {

constexpr int32_t kLayer = 0;
constexpr float kLineSpacing = 6.0f;
constexpr float kListShiftX = 193.0f;
constexpr float kListShiftY = 204.0f;

// The index is the row's distance from entry 0 of the section, so the row has to lie in that same
// array. A null row, absent data or a distance outside the table gives -1.
int32_t RowIndex(const DictEntry* row) {
  const DictEntry* first = GetDictEntry(DICT_SECTION_TABLE, 0);
  if (row == nullptr || first == nullptr) return -1;
  const auto index = row - first;
  return index >= 0 && index < kDictTableEntryCount ? static_cast<int32_t>(index) : -1;
}

int32_t TabValue(const CTabBase* tab) { return tab != nullptr ? tab->current : 0; }

// Writes the tab's fields without filtering here, so OpenClose rebuilds the list itself
// afterwards.
void SetTabValue(CTabBase* tab, int32_t value) {
  if (tab == nullptr) return;
  tab->current = value;
  tab->firstVisible = value;
  tab->changed = 1;
}

void HideCells(CPrimSprt* cells, int32_t count) {
  for (int32_t i = 0; i < count; ++i) cells[i].SetHidden(true);
}

// The event tab places its arrows from its origin while it labels its
// columns: the origin comes first.
void SetUpTab(CDictListTabCtrl* tab, Point2D origin) {
  PlaceDictTab(tab, origin, kDictTableTabSize, kDictTableTabColumnWidth, kDictTableTabColumnSpacing);
  tab->LinkColumns();
}

void SetMessageOwnerOnChange(int32_t owner) {
  if (GetCurFrameMessageOwner() != owner) SetCurFrameMessageOwner(owner, false);
}

}  // namespace

// ------------------------------------------------------------------- the line ---

void CDictTableListLine::SetData(void* record) { row = static_cast<const DictEntry*>(record); }

void CDictTableListLine::Layout() {
  const int32_t index = IsActive() ? RowIndex(row) : -1;
  // Selecting comes before GetDictTableYear, which takes no row and reads the current entry. An
  // inactive line skips the selection and hides its cells, so no earlier text stays on it.
  const DictEntry* entry = index >= 0 ? SelectDictEntry(DICT_SECTION_TABLE, index) : nullptr;
  if (entry == nullptr) {
    HideCells(yearCells, kDictTableYearCells);
    labelCell.SetHidden(true);
    HideCells(nameCells, kDictTableNameCells);
    return;
  }
  const int32_t style = TextColour();
  char year[16];
  std::snprintf(year, sizeof year, "%d", GetDictTableYear());
  // Year and label share this point: the year is right-aligned and grows leftwards from it, the
  // label starts at it. With x at 100 they meet at 224, however many digits the year has.
  const Point2D yearEnd{x + 124.0f, y + 14.0f};
  const TextPoint yearGlyph{24.0f, 24.0f};
  LayOutDictTextCells(yearCells, kDictTableYearCells, year, yearEnd, yearGlyph, style, TEXT_ALIGN_RIGHT, 96.0f);
  LayOutDictTextCells(&labelCell, 1, GetSystemText(kDictYearLabelRow), yearEnd, yearGlyph, style, TEXT_ALIGN_LEFT, 96.0f);
  LayOutDictTextCells(nameCells, kDictTableNameCells, entry->name, Point2D{x + 156.0f, y + 16.0f},
                      TextPoint{22.0f, 22.0f}, style, TEXT_ALIGN_LEFT, 704.0f);
}

void CDictTableListLine::Draw() {
  CListLineCtrl::Draw();
  PushDrawEntry(&yearCells[0], &yearCells[kDictTableYearCells], kLayer);
  PushDrawEntry(&labelCell, &labelCell + 1, kLayer);
  PushDrawEntry(&nameCells[0], &nameCells[kDictTableNameCells], kLayer);
}

// ------------------------------------------------------------------- the list ---

void CDictTableList::OnEventTabChanged(int32_t value) {
  // Tab value 0 means all and the filter's value for that is -1, hence the subtraction. Event tab
  // 3 with kingdom tab 0 filters by event 2 and any kingdom.
  FilterDictTableList(this, value - 1, TabValue(secondTab) - 1);
}

void CDictTableList::OnKingdomTabChanged(int32_t value) {
  FilterDictTableList(this, TabValue(firstTab) - 1, value - 1);
}

void FilterDictTableList(CDictTableList* list, int32_t event, int32_t kingdom) {
  if (list == nullptr) return;
  ListClear(list, false);
  for (int32_t row = 0; row < kDictTableEntryCount; ++row) {
    // The two tests below look at the current entry, so each row is selected before them. The last
    // row tested stays current, which is why Layout and Input select their own row again.
    const DictEntry* entry = SelectDictEntry(DICT_SECTION_TABLE, row);
    if (entry == nullptr) break;
    if (kingdom != -1 && !IsDictTableKingdom(kingdom)) continue;
    if (event != -1 && !IsDictTableEvent(event)) continue;
    (void)ListAddItem(list, 0, const_cast<DictEntry*>(entry));
  }
  // Every value of both rows stays selectable, whether it holds rows or not.
  for (CTabBase* tab : {list->firstTab, list->secondTab}) {
    // One bit per tab: a count of 4 gives 16 - 1 = 15, bits 0 to 3. The count has to stay below 32
    // for the shift to be defined.
    if (tab != nullptr && tab->tabCount > 0) tab->enabledTabs = (1u << tab->tabCount) - 1u;
  }
  list->needsLayout = 1;
}

void SetUpDictTableList(CDictTableList* list) {
  if (list == nullptr) return;
  // The block taken once stays with the list across set-ups.
  ListCtrlSetup(list, kDictTableEntryCount);
  ResetDictListLayout(list);
  SetUpTab(&list->eventTab, kDictTableEventTabOrigin);
  list->firstTab = &list->eventTab;
  // Has to follow SetUpTab, whose labelling places the arrows too and would undo this spacing.
  LayOutDictTabArrows(&list->eventTab, kDictTableTabArrowWidth, true);
  SetUpTab(&list->kingdomTab, kDictTableKingdomTabOrigin);
  list->secondTab = &list->kingdomTab;
  LayOutDictTabArrows(&list->kingdomTab, kDictTableTabArrowWidth, true);
  AttachDictListLines(list, list->lines, kLineSpacing, Point2D{kListShiftX, kListShiftY});
  // Comes last because the filter needs the list's elements and reaches the tabs through firstTab
  // and secondTab.
  FilterDictTableList(list, -1, -1);
}

const DictEntry* GetDictTableCurrentRow(const CDictTableList* list) {
  return list != nullptr ? static_cast<const DictEntry*>(ListCurrentRecord(list)) : nullptr;
}

// ----------------------------------------------------------------- the window ---

void CDictTableWin::OnOpen() { SetUpDictTableList(&list); }

void CDictTableWin::OnClose() {
  // The menu lends its pool anew at its next set-up, from the same fill
  // level, and sets this window up again: a block kept past this point
  // would be handed out twice.
  ListCtrlReset(&list);
}

void CDictTableWin::AfterUpdate() {
  // Copied before the list's step, so a change of busy takes effect in that same step.
  list.busy = busy;
  list.inactive = busy;
  // The list's step runs UpdateDictList as its scroll-geometry slot, which
  // hands the busy byte on to both tab rows and steps them.
  ListCtrlUpdate(&list);
}

void CDictTableWin::QueueContents() { DrawDictList(&list); }

void CDictTableWin::OpenClose(bool open, bool immediate) {
  CDictBaseWindow::OpenClose(open, immediate);
  if (!open) return;
  SetScreenGuide(kDictTableGuide, immediate ? 1 : 0, -1);
  SetTabValue(list.firstTab, 0);
  SetTabValue(list.secondTab, 0);
  FilterDictTableList(&list, -1, -1);
  SetFocusWindow(true);
}

bool CDictTableWin::Input() {
  if (HandleDictListInput(&list)) return true;
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads == nullptr) return false;
  const uint32_t pressed = GetPressed(pads, 0);
  if ((pressed & GetButtonMaskB(pads)) != 0) {
    PlayUiSe5();
    GoBack();
    return true;
  }
  const DictEntry* row = GetDictTableCurrentRow(&list);
  const uint8_t* block = row != nullptr ? row->linkBlock : nullptr;
  // Decides both the related button and the help message. An empty list has no row, so it counts
  // as having no links.
  const bool hasLinks = block != nullptr && CountDictLinks(block) > 0;
  CDictBaseWindow* related = GetDictRelatedWindow(this);
  // If any condition fails, the press is not consumed and control falls through to the message
  // update. The row is selected again since laying out other lines may have moved the current
  // entry.
  if ((pressed & kDictRelatedButton) != 0 && hasLinks && related != nullptr) {
    (void)SelectDictEntry(DICT_SECTION_TABLE, RowIndex(row));
    PlayUiSe3();
    busy = 1;
    FillDictRelatedWindow(related, block);
    SetWindowCallback(related, this, &ReopenDictTableWin);
    related->OpenClose(true, true);
    ClosePartWindow(this, kDictCloseMotion, false);
    return true;
  }
  SetMessageOwnerOnChange(hasLinks ? kDictMessageRelated : kDictMessagePlain);
  return false;
}

// Clears the busy byte set by Input; left at 1, AfterUpdate would keep the list inactive. The cast
// is unchecked, so the object has to be the table window that Input registered.
void ReopenDictTableWin(void* object) {
  auto* window = static_cast<CDictTableWin*>(object);
  if (window == nullptr) return;
  window->busy = 0;
  OpenPartWindow(window, kDictOpenMotion, false);
}
