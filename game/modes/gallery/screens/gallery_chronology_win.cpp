/*
 * Shows the kept chronicles beside the realm's chronology display and passes the pad between the
 * two lists. Both report to one listener, which tells them apart by displayOpen and not by the
 * sender. While the record list has the pad, moving its cursor rebuilds the display; decide enters
 * the display and cancel there comes back. LinkChildren has to run before Open, since it sets up
 * both lists.
 */
#include "game/modes/gallery/screens/gallery_chronology_win.h"

#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/realm/chronology/chronology_build.h"
#include "game/ui/command_menu_window.h"
#include "sound/managers/se_manager.h"

namespace {

constexpr int32_t kEventDecide = 1;
constexpr int32_t kEventCancel = 2;
constexpr int32_t kEventUp = 13;
constexpr int32_t kEventDown = 14;
// Show-part kinds of the two lists: the display's plain activation, the
// record list's return from the display and the display's deactivation.
constexpr int32_t kListActivateKind = 0;
constexpr int32_t kListReturnKind = 1;
constexpr int32_t kListDeactivateKind = 13;
}  // namespace

const PlayerBlock* GetGalleryChronicle(int32_t record) { return GetChronologySlot(record); }

// ----------------------------------------------------------------- the window ---

void CGalleryChronologyWin::LinkChildren() {
  slideKind = kGallerySlideSide;
  messageOwner = kGalleryChronologyMessage;
  guideRow = kGalleryChronologyGuideRow;
  recordList.SetUp();
  recordList.x = kGalleryChronologyListX;
  recordList.y = kGalleryChronologyListY;
  recordList.eventTarget = this;
  recordList.eventHandler = &OnGalleryChronologyEvent;
  recordList.RebuildList();
  AppendToChain(this, &recordList);
  display.SetUp();
  display.eventTarget = this;
  display.eventHandler = &OnGalleryChronologyEvent;
  AppendToChain(this, &display);
  // The listener rebuilds the display only when the cursor moves, so the first chronicle has to be
  // built here.
  BuildChronology(GetGalleryChronicle(0), &display.listObject);
  displayOpen = 0;
}

void CGalleryChronologyWin::TearDown() {
  RemoveFromChain(this, &recordList);
  RemoveFromChain(this, &display);
  recordList.eventTarget = nullptr;
  recordList.eventHandler = nullptr;
  display.eventTarget = nullptr;
  display.eventHandler = nullptr;
}

void CGalleryChronologyWin::Open(bool immediate) {
  recordList.Activate(GetMenuCursorKind(true));
  CGallerySubMenuWin::Open(immediate);
  ApplyGuides(true, false);
  SetCurFrameMessageOwner(kGalleryChronologyListMessage, false);
}

void CGalleryChronologyWin::Close(bool immediate) {
  ApplyGuides(false, false);
  CGallerySubMenuWin::Close(immediate);
  recordList.Deactivate(GetMenuCursorKind(false));
}

bool CGalleryChronologyWin::Input() {
  // When the list takes the press the step stops here, so the cancel check below cannot finish the
  // window for a press already handled.
  if (recordList.Input()) return true;
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads == nullptr || !IsMaskBPressed(pads)) return false;
  PlayUiSe5();
  Finish();
  return true;
}

// displayOpen is left to the caller, which sets it to 1 right after this returns.
void OpenGalleryChronicleDisplay(CGalleryChronologyWin* window) {
  if (window == nullptr) return;
  window->recordList.Deactivate(GetMenuCursorKind(false));
  window->display.Activate(kListActivateKind);
  window->display.SetFocusWindow(true);
  SetCurFrameMessageOwner(kGalleryChronologyDisplayMessage, false);
}

void OnGalleryChronologyEvent(void* target, int32_t event) {
  auto* window = static_cast<CGalleryChronologyWin*>(target);
  if (window == nullptr) return;
  switch (event) {
    case kEventDecide:
      // A decide inside the display has nothing further to open.
      if (window->displayOpen != 0) return;
      OpenGalleryChronicleDisplay(window);
      window->displayOpen = 1;
      return;
    case kEventCancel:
      // Cancel depends on the flag: 1 hands the pad back to the record list and keeps the window,
      // 0 finishes it.
      if (window->displayOpen != 0) {
        window->displayOpen = 0;
        window->recordList.Activate(kListReturnKind);
        window->recordList.SetFocusWindow(true);
        window->display.Deactivate(kListDeactivateKind);
        SetCurFrameMessageOwner(kGalleryChronologyListMessage, false);
        return;
      }
      PlayUiSe5();
      window->Finish();
      return;
    case kEventUp:
    case kEventDown:
      // With the display open these events come from scrolling, and a rebuild would replace the
      // list being read. Otherwise a cursor on record 2 builds chronicle 2.
      if (window->displayOpen == 0) {
        BuildChronology(GetGalleryChronicle(window->recordList.GetCurrentItem()), &window->display.listObject);
      }
      return;
    default: return;
  }
}
