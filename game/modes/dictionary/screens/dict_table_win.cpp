#include "game/modes/dictionary/screens/dict_table_win.h"

#include <cstdio>
#include <initializer_list>

#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/modes/dictionary/dictionary_data.h"
#include "game/modes/dictionary/screens/dict_menu_win.h"
#include "game/data/tables/text_tables.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/sprite_text.h"
#include "sound/managers/se_manager.h"

namespace {

constexpr int32_t kLayer = 0;
constexpr uint32_t kUpBit = 0x10;
constexpr uint32_t kDownBit = 0x40;
constexpr uint32_t kPageDownBit = 0x20;
constexpr uint32_t kPageUpBit = 0x80;
constexpr int32_t kCloseMotion = 1;
constexpr int32_t kOpenMotion = 0;
constexpr int32_t kYearLabelRow = 332;
constexpr int32_t kStyleFocused = 0;
constexpr int32_t kStyleOther = 4;
constexpr float kLineWidth = 894.0f;
constexpr float kLineHeight = 52.0f;
constexpr float kLineSpacing = 6.0f;
constexpr float kListShiftX = 193.0f;
constexpr float kListShiftY = 204.0f;

int32_t RowIndex(const DictEntry* row) {
  const DictEntry* first = GetDictEntry(DICT_SECTION_TABLE, 0);
  if (row == nullptr || first == nullptr) return -1;
  const auto index = row - first;
  return index >= 0 && index < kDictTableEntryCount ? static_cast<int32_t>(index) : -1;
}

int32_t TabValue(const CTabBase* tab) { return tab != nullptr ? tab->current : 0; }

void SetTabValue(CTabBase* tab, int32_t value) {
  if (tab == nullptr) return;
  tab->current = value;
  tab->firstVisible = value;
  tab->changed = 1;
}

void HideCells(CPrimSprt* cells, int32_t count) {
  for (int32_t i = 0; i < count; ++i) cells[i].SetHidden(true);
}

// The list keys the table needs of the dictionary's list input: the cursor
// and the pages. The tab keys come with the tab rows.
bool HandleTableListKeys(CDictTableList* list) {
  if (list->busy != 0 || list->itemCount == 0) return false;
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads == nullptr) return false;
  const uint32_t repeat = GetRepeat(pads, 0);
  const uint32_t pressed = GetPressed(pads, 0);
  const uint32_t last = list->visibleCount > 0 ? list->visibleCount - 1 : 0;
  bool moved = false;
  if (((repeat & kUpBit) != 0 && list->cursor > 0) || (pressed & kUpBit) != 0) {
    moved = ListCursorPrev(list);
  } else if (((repeat & kDownBit) != 0 && list->cursor < last) || (pressed & kDownBit) != 0) {
    moved = ListCursorNext(list);
  } else if ((repeat & kPageDownBit) != 0 && list->cursor < last) {
    moved = ListPageDown(list);
  } else if ((repeat & kPageUpBit) != 0 && list->cursor > 0) {
    moved = PageUpDictList(list);
  }
  if (moved) (void)PlaySe(0, nullptr, 0, 1.0f, 0.0f, 0.0f);
  return moved;
}

void SetMessageOwnerOnChange(int32_t owner) {
  if (GetCurFrameMessageOwner() != owner) SetCurFrameMessageOwner(owner, false);
}

}  // namespace

// ------------------------------------------------------------------- the line ---

void CDictTableListLine::SetData(void* record) { row = static_cast<const DictEntry*>(record); }

void CDictTableListLine::Layout() {
  const int32_t index = IsActive() ? RowIndex(row) : -1;
  const DictEntry* entry = index >= 0 ? SelectDictEntry(DICT_SECTION_TABLE, index) : nullptr;
  if (entry == nullptr) {
    HideCells(yearCells, kDictTableYearCells);
    labelCell.SetHidden(true);
    HideCells(nameCells, kDictTableNameCells);
    return;
  }
  const int32_t style = (flags & kListLineFocused) != 0 ? kStyleFocused : kStyleOther;
  char year[16];
  std::snprintf(year, sizeof year, "%d", GetDictTableYear());
  const Point2D yearEnd{x + 124.0f, y + 14.0f};
  const TextPoint yearGlyph{24.0f, 24.0f};
  LayOutDictTextCells(yearCells, kDictTableYearCells, year, yearEnd, yearGlyph, style, TEXT_ALIGN_RIGHT, 96.0f);
  LayOutDictTextCells(&labelCell, 1, GetSystemText(kYearLabelRow), yearEnd, yearGlyph, style, TEXT_ALIGN_LEFT, 96.0f);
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
  FilterDictTableList(this, value - 1, TabValue(secondTab) - 1);
}

void CDictTableList::OnKingdomTabChanged(int32_t value) {
  FilterDictTableList(this, TabValue(firstTab) - 1, value - 1);
}

void FilterDictTableList(CDictTableList* list, int32_t event, int32_t kingdom) {
  if (list == nullptr) return;
  ListClear(list, false);
  for (int32_t row = 0; row < kDictTableEntryCount; ++row) {
    const DictEntry* entry = SelectDictEntry(DICT_SECTION_TABLE, row);
    if (entry == nullptr) break;
    if (kingdom != -1 && !IsDictTableKingdom(kingdom)) continue;
    if (event != -1 && !IsDictTableEvent(event)) continue;
    (void)ListAddItem(list, 0, const_cast<DictEntry*>(entry));
  }
  // Every value of both rows stays selectable, whether it holds rows or not.
  for (CTabBase* tab : {list->firstTab, list->secondTab}) {
    if (tab != nullptr && tab->tabCount > 0) tab->enabledTabs = (1u << tab->tabCount) - 1u;
  }
  list->needsLayout = 1;
}

void SetUpDictTableList(CDictTableList* list) {
  if (list == nullptr) return;
  // The block taken once stays with the list across set-ups.
  ListCtrlSetup(list, kDictTableEntryCount);
  ResetDictListLayout(list);
  list->spacing = kLineSpacing;
  for (CDictTableListLine& line : list->lines) {
    // A set-up again finds the lines still linked to the list it emptied.
    line.owner = nullptr;
    line.next = nullptr;
    line.link = nullptr;
    line.x = 0.0f;
    line.y = 0.0f;
    (void)ListAddElement(list, &line);
  }
  list->areaLeft += static_cast<int32_t>(kListShiftX);
  list->areaRight += static_cast<int32_t>(kListShiftX);
  list->areaTop += static_cast<int32_t>(kListShiftY);
  list->areaBottom += static_cast<int32_t>(kListShiftY);
  ListCtrlLayoutElements(list, 0);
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
  list.busy = busy;
  for (CTabBase* tab : {list.firstTab, list.secondTab}) {
    if (tab != nullptr) tab->inactive = busy;
  }
  list.inactive = busy;
  ListCtrlUpdate(&list);
}

void CDictTableWin::QueueContents() { ListCtrlDraw(&list); }

void CDictTableWin::OpenClose(bool open, bool immediate) {
  CDictBaseWindow::OpenClose(open, immediate);
  if (!open) return;
  SetScreenGuide(kDictTableGuide, immediate ? 1 : 0, -1);
  SetTabValue(list.firstTab, 0);
  SetTabValue(list.secondTab, 0);
  FilterDictTableList(&list, -1, -1);
  SetFocusWindow(true);
}

bool CDictTableWin::Run() {
  if (HandleTableListKeys(&list)) return true;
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
  const bool hasLinks = block != nullptr && CountDictLinks(block) > 0;
  CDictBaseWindow* related = GetDictRelatedWindow(this);
  if ((pressed & kDictRelatedButton) != 0 && hasLinks && related != nullptr) {
    (void)SelectDictEntry(DICT_SECTION_TABLE, RowIndex(row));
    PlayUiSe3();
    busy = 1;
    SetWindowCallback(related, this, &ReopenDictTableWin);
    related->OpenClose(true, true);
    ClosePartWindow(this, kCloseMotion, false);
    return true;
  }
  SetMessageOwnerOnChange(hasLinks ? kDictMessageRelated : kDictMessagePlain);
  return false;
}

void ReopenDictTableWin(void* object) {
  auto* window = static_cast<CDictTableWin*>(object);
  if (window == nullptr) return;
  window->busy = 0;
  OpenPartWindow(window, kOpenMotion, false);
}
