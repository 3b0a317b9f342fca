/*
 * Runs the dictionary menu and owns the life of its entry windows. OnOpen links each child, gives
 * it ReturnToDictionaryMenu as back callback and sets it up; OnClose undoes this. A decide event
 * opens the chosen entry window and slides the menu out, with `current` remembering which one is
 * open. When that window goes back, ReturnToDictionaryMenu closes it and brings the menu in again.
 * The portrait and war picture slots are loaded and released here, so they last as long as the
 * menu's set-up does.
 */
#include "game/modes/dictionary/screens/dict_menu_win.h"

#include "game/app/frame.h"
#include "game/ui/dominy_window.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/texture_slots.h"
#include "sound/managers/se_manager.h"

namespace {

constexpr int32_t kEventDecide = 1;
constexpr int32_t kEventCancel = 2;
constexpr int32_t kMenuDeactivateKind = 14;
constexpr float kMenuX = 100.0f;
constexpr float kMenuY = 200.0f;

struct PictureSlot {
  int32_t slot;
  uint32_t format;
  uint32_t imageWidth, imageHeight, textureWidth, textureHeight;
};
// Character portraits (22, and 24 for the related-entries detail) and war
// pictures (21, and 23 for the related-entries detail).
constexpr PictureSlot kPictureSlots[] = {
    {22, 1, 200, 376, 256, 512},
    {24, 1, 200, 376, 256, 512},
    {21, 8, 480, 236, 512, 256},
    {23, 8, 480, 236, 512, 256},
};
constexpr int32_t kReleaseOrder[] = {23, 21, 24, 22};

// Opening takes the focus and sets the menu's guide and help text; closing gives up both, which is
// why OnDictMenuItem does not use it when an entry window takes over.
void SetMenuActive(CDictMenuWin* window, bool active, bool immediate) {
  if (active) {
    window->SetFocusWindow(true);
    window->menu.Activate(kTransitionOpenAtOnce);
    window->menu.SetCursorLook(true);
    SetScreenGuide(kDictMenuGuide, immediate ? 1 : 0, -1);
    SetCurFrameMessageOwner(kDictMenuMessage, false);
    return;
  }
  window->menu.Deactivate(kMenuDeactivateKind);
  window->menu.SetCursorLook(false);
  CloseScreenGuide(immediate);
  (void)ReleaseCurFrameMessage(immediate);
}

void TearDownChild(CWindow* child) {
  // An idle child has no set-up to undo, so CloseToIdle is skipped for it.
  if (child == nullptr || child->IsIdle()) return;
  child->CloseToIdle();
}

}  // namespace

CDictMenuWin::CDictMenuWin() {
  menu.x = kMenuX;
  menu.y = kMenuY;
  SetEntryWindow(kDictItemCharacters, &charaWin);
  SetEntryWindow(kDictItemWars, &warWin);
  SetEntryWindow(kDictItemWords, &wordWin);
  SetEntryWindow(kDictItemStories, &storyWin);
  SetEntryWindow(kDictItemTables, &tableWin);
}

bool CDictMenuWin::Input() {
  // Input is ignored while the menu slides, so an item cannot be decided twice during one closing
  // motion.
  if (IsInTransition()) return false;
  return menu.Input();
}

void CDictMenuWin::OnOpen() {
  current = nullptr;
  menu.SetUp();
  AppendToChain(this, &menu);
  menu.eventTarget = this;
  menu.eventHandler = &OnDictMenuItem;
  // The pool is in place before any child is restarted below, because their set-up builds the
  // lists that draw on it.
  SetListElementPool(pool, kDictListPoolSize);
  CDictBaseWindow* children[kDictMenuItemCount + 1] = {entries[0], entries[1], entries[2], entries[3], entries[4],
                                                        related};
  for (CDictBaseWindow* child : children) {
    // A child that is not idle is already set up; skipping it avoids linking it and running its
    // set-up a second time.
    if (child == nullptr || !child->IsIdle()) continue;
    AppendToChain(this, child);
    // The related window gets this callback too, but an entry window puts its own in place before
    // opening it.
    SetWindowCallback(child, this, &ReturnToDictionaryMenu);
    // Its own set-up (slot 13) links its children behind it; the tear-down
    // below undoes both.
    child->RestartFromIdle();
  }
  for (const PictureSlot& slot : kPictureSlots) {
    (void)LoadTextureSlot(slot.format, slot.slot, slot.imageWidth, slot.imageHeight, slot.textureWidth,
                          slot.textureHeight);
  }
}

void CDictMenuWin::OnClose() {
  menu.eventTarget = nullptr;
  menu.eventHandler = nullptr;
  RemoveFromChain(this, &menu);
  CDictBaseWindow* children[kDictMenuItemCount + 1] = {entries[0], entries[1], entries[2], entries[3], entries[4],
                                                        related};
  for (CDictBaseWindow* child : children) {
    if (child == nullptr) continue;
    // Torn down while still linked and with its callback set; the link and the callback go
    // afterwards.
    TearDownChild(child);
    RemoveFromChain(this, child);
    ClearWindowCallback(child);
  }
  for (const int32_t slot : kReleaseOrder) ReleaseTextureSlot(slot);
  // The lists' elements were the menu's own: nothing may take them now.
  SetListElementPool(nullptr, 0);
  current = nullptr;
}

void CDictMenuWin::OpenClose(bool open, bool immediate) {
  CDictBaseWindow::OpenClose(open, immediate);
  SetMenuActive(this, open, immediate);
}

CDictBaseWindow* CDictMenuWin::EntryWindow(int32_t item) const {
  // An index outside the menu's items gives null, which OnDictMenuItem answers with a sound and no
  // window.
  return item >= 0 && item < kDictMenuItemCount ? entries[item] : nullptr;
}

void CDictMenuWin::SetEntryWindow(int32_t item, CDictBaseWindow* window) {
  if (item >= 0 && item < kDictMenuItemCount) entries[item] = window;
}

void OnDictMenuItem(void* target, int32_t event) {
  auto* window = static_cast<CDictMenuWin*>(target);
  if (window == nullptr) return;
  if (event == kEventCancel) {
    window->GoBack();
    return;
  }
  if (event != kEventDecide) return;
  CDictBaseWindow* entry = window->EntryWindow(window->menu.GetCurrentItem());
  window->current = entry;
  if (entry == nullptr) {
    PlayUiSe7();
    return;
  }
  entry->OpenClose(true, false);
  // The steps are done singly and not through OpenClose(false), which would also close the guide
  // and release the help text after the entry window has set its own.
  window->menu.Deactivate(kMenuDeactivateKind);
  window->menu.SetCursorLook(false);
  ClosePartWindow(window, kDictCloseMotion, false);
}

void ReturnToDictionaryMenu(void* target) {
  auto* window = static_cast<CDictMenuWin*>(target);
  if (window == nullptr) return;
  // The entry window closes first, so the focus, guide and help text set at the end are the
  // menu's.
  if (window->current != nullptr) window->current->OpenClose(false, false);
  window->current = nullptr;
  OpenPartWindow(window, 0, false);
  SetMenuActive(window, true, false);
}
