/*
 * Runs the character list and its detail panel as one window. Input handles the list first, then
 * cancel, the related button and the help text; Prepare then compares the list's current item with
 * the one the panel shows and rebuilds the panel when they differ. While the related-entries
 * window is open, `busy` stops that rebuild, and OnDictRelativeClosed undoes what opening it
 * changed. OnOpen must have linked the list and the detail before OpenClose activates them.
 */
#include "game/modes/dictionary/screens/dict_chara_win.h"

#include <cstdint>
#include <cstring>

#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/dictionary/screens/dict_entry_panel.h"
#include "game/modes/dictionary/screens/dict_relative_win.h"
#include "game/modes/dictionary/screens/dict_word_win.h"
#include "game/ui/font_system.h"
#include "game/ui/list_data_base.h"
#include "game/ui/prim_font.h"
#include "game/ui/ui_services.h"
#include "sound/managers/se_manager.h"

namespace {

constexpr float kListX = 97.0f;
constexpr float kListY = 136.0f;
constexpr float kLineWidth = 262.0f;
constexpr float kLineHeight = 52.0f;
// Show kinds (cursor looks) of the list and the detail.
constexpr int32_t kListOpenKind = 5;
constexpr int32_t kOpenAtOnceKind = 4;
constexpr int32_t kDetailOpenKind = 0;
constexpr int32_t kListCloseKind = 18;
constexpr int32_t kDetailCloseKind = 13;
constexpr int32_t kCloseAtOnceKind = 17;

// Records the item even when the build returns false, so `built` alone tells Prepare to try again.
void ShowPanel(CDictCharaWin* window, int32_t item) {
  window->detail.hidden = 0;
  window->detail.built = BuildDictCharaPanel(item, &window->detail.panel, false, false, kDictPanelOrigin) ? 1 : 0;
  window->detail.shownItem = item;
}

}  // namespace

// ------------------------------------------------------------------ the detail ---

void CDictCharaDetailWin::DrawContents() {
  if (hidden == 0) QueueDictCharaPanel(&panel);
}

// ------------------------------------------------------------------ the window ---

void CDictCharaWin::OnOpen() {
  list.SetUp();
  list.x = kListX;
  list.y = kListY;
  list.width = kLineWidth;
  list.height = kLineHeight;
  list.RebuildList();
  AppendToChain(this, &list);
  detail.SetUp();
  detail.x = kDictPanelOrigin.x;
  detail.y = kDictPanelOrigin.y;
  message = -1;
  ShowPanel(this, 0);
  AppendToChain(this, &detail);
}

void CDictCharaWin::OnClose() {
  RemoveFromChain(this, &list);
  RemoveFromChain(this, &detail);
}

void CDictCharaWin::Prepare() {
  // ShowPanel clears `hidden`, so a rebuild here would bring the panel back while the
  // related-entries window is open.
  if (busy != 0) return;
  const int32_t item = static_cast<int32_t>(list.GetCurrentItem());
  // An unchanged item is skipped only once its build succeeded; until then the panel is built
  // again on each call.
  if (item == detail.shownItem && detail.built != 0) return;
  if (item < 0) {
    detail.shownItem = -1;
    detail.hidden = 1;
    return;
  }
  ShowPanel(this, item);
}

void CDictCharaWin::QueueContents() { list.DrawLate(); }

void CDictCharaWin::OpenClose(bool open, bool immediate) {
  CDictBaseWindow::OpenClose(open, immediate);
  // The menu set its own help text meanwhile: the entry's is set afresh.
  message = -1;
  if (!open) {
    list.Deactivate(immediate ? kCloseAtOnceKind : kListCloseKind);
    detail.Deactivate(immediate ? kCloseAtOnceKind : kDetailCloseKind);
    return;
  }
  list.Activate(immediate ? kOpenAtOnceKind : kListOpenKind);
  detail.Activate(immediate ? kOpenAtOnceKind : kDetailOpenKind);
  SetScreenGuide(kDictCharaGuide, immediate ? 1 : 0, -1);
  // The list may have no data yet; the filters below are still set in that case.
  if (CUiListBase* data = list.Data()) {
    data->top = 0;
    data->cursor = 0;
    data->scrollStage = 0;
    data->scrollState = kListScrollIdle;
  }
  list.SetFilterParamAt(kDictCharaCategorySlot, kDictCharaCategoryAll);
  list.SetFilterParamAt(kDictCharaInitialSlot, kDictCharaInitialAll);
  SetFocusWindow(true);
}

bool CDictCharaWin::Input() {
  if (list.Input()) return true;
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads != nullptr && IsMaskBPressed(pads)) {
    PlayUiSe5();
    // GoBack runs the owner's callback at once, which for the menu closes this very window.
    // Returning straight after keeps the help text code below from running on a closing window.
    GoBack();
    return true;
  }
  const int32_t item = static_cast<int32_t>(list.GetCurrentItem());
  if (pads != nullptr && (GetPressed(pads, 0) & kDictRelatedButton) != 0 && item >= 0) {
    const DictEntry* entry = SelectDictEntry(DICT_SECTION_CHARA, item);
    CDictBaseWindow* related = GetDictRelatedWindow(this);
    // With no links or no related window the press is ignored, and control falls through to the
    // help text.
    if (entry != nullptr && CountDictLinks(entry->linkBlock) > 0 && related != nullptr) {
      PlayUiSe3();
      busy = 1;
      FillDictRelatedWindow(related, entry->linkBlock);
      // Replaces the callback the menu gave the related window, so cancelling there comes back to
      // this window and not to the menu.
      SetWindowCallback(related, this, &CDictCharaWin::OnDictRelativeClosed);
      related->OpenClose(true, true);
      detail.hidden = 1;
      list.Freeze();
      return true;
    }
  }
  const int32_t owner = DictEntryMessage(DICT_SECTION_CHARA, item);
  // Set only on a change; OpenClose resets `message` to -1 so that the first pass after opening
  // compares as changed.
  if (owner != message) {
    message = owner;
    SetCurFrameMessageOwner(owner, false);
  }
  return false;
}

void CDictCharaWin::OnDictRelativeClosed(void* target) {
  auto* window = static_cast<CDictCharaWin*>(target);
  if (window == nullptr) return;
  window->busy = 0;
  window->detail.hidden = 0;
  window->list.Unfreeze();
}
