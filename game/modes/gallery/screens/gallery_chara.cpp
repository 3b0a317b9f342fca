/*
 * Runs the character menu of the gallery and holds the officer it is open for. A decide event
 * closes the menu and opens one of three views, and the costume button does the same with the
 * costume list; their end callbacks reopen the menu and return the focus to it. What an event
 * changes for a view, such as the hidden model or the lowered music, is undone in OnCharaViewEnd.
 * While the viewer's content loads, the menu counts as in transition, which holds back its input
 * and its guides.
 */
#include "game/modes/gallery/screens/gallery_chara.h"

#include <algorithm>
#include <array>

#include "game/app/frame.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/ui/command_menu_window.h"
#include "game/ui/shared_ui_records.h"
#include "sound/managers/bgm_manager.h"
#include "sound/managers/se_manager.h"

namespace {

// Stored unchecked by the setter; IsGalleryCharacter is the range test for users of the value.
int32_t g_selectedCharacter = -1;

}  // namespace

int32_t GetSelectedGalleryCharacter() { return g_selectedCharacter; }
void SetSelectedGalleryCharacter(int32_t officer) { g_selectedCharacter = officer; }
bool IsGalleryCharacter(int32_t officer) { return officer >= 0 && officer < kGalleryNoCharacter; }

// The byte is signed, so 0xFF arrives as -1 and falls under tab 4.
int32_t GalleryKingdomTab(int8_t kingdom) { return kingdom >= 0 && kingdom <= 3 ? kingdom : 4; }

bool StepGalleryCursorRest(int32_t* counter, bool sameOfficer, int32_t ticks, bool inTransition) {
  if (counter == nullptr) return false;
  // Held at the threshold: a window that stays in its transition keeps a
  // resting cursor counting, and the count must not run past int32.
  *counter = sameOfficer ? std::min(*counter, kGalleryCursorRestTicks) + ticks : 0;
  // With 14 on the counter and 2 ticks the sum 16 is cut to 15, and the model follows on this
  // call.
  if (*counter > kGalleryCursorRestTicks) *counter = kGalleryCursorRestTicks;
  // During a transition the count is kept, not cleared: a cursor that has rested long enough fires
  // on the first call after the window settles.
  if (inTransition || *counter < kGalleryCursorRestTicks) return false;
  *counter = 0;
  return true;
}

// ------------------------------------------------------- the character menu ---

namespace {

constexpr int32_t kEventDecide = 1;
constexpr int32_t kEventCancel = 2;
constexpr int32_t kEventCostume = 3;
constexpr int32_t kMenuDeactivateKind = 14;
// The music's master fader: the voice window lowers it and its end puts
// it back within one frame.
constexpr int32_t kMusicFader = 0;
constexpr uint32_t kMusicRestoreFrames = 1;
// Given in place of a starting level when the music is put back; lowering it passes the saved
// level there.
constexpr float kFaderCurrent = -1.0f;
constexpr uint32_t kVoiceMusicFadeFrames = 60;
constexpr float kVoiceMusicLevel = 0.707f;

}  // namespace

// The order has to match the item numbers 0 to 2. The costume list is not among them: it has its
// own end callback and never becomes `current`.
std::array<CGallerySubMenuWin*, 3> CGalleryCharaMenuWin::Views() { return {&modelWin, &lookWin, &voiceWin}; }

bool CGalleryCharaMenuWin::Input() {
  if (IsInTransition()) return false;
  return menu.Input();
}

bool CGalleryCharaMenuWin::IsInTransition() {
  // waitingForContent counts as a transition so that Input stays shut until UpdateContents has
  // seen the model loaded.
  return state == kWindowOpening || state == kWindowClosing || state == kWindowBusy || waitingForContent != 0;
}

void CGalleryCharaMenuWin::LinkChildren() {
  slideKind = kGallerySlideSide;
  messageOwner = kGalleryCharaMenuMessage;
  current = nullptr;
  menuActive = 0;
  AppendToChain(this, &menu);
  menu.SetUp();
  menu.eventTarget = this;
  menu.eventHandler = &OnCharaMenuEvent;
  for (CGallerySubMenuWin* view : Views()) {
    AppendToChain(this, view);
    // The callback is what brings the menu back: without it a finished view would leave the menu
    // closed.
    SetWindowCallback(view, this, &OnCharaViewEnd);
    view->LinkChildren();
  }
  costumeList.SetUp();
  costumeList.x = kGalleryListX;
  costumeList.y = kGalleryListY;
  AppendToChain(this, &costumeList);
  SetWindowCallback(&costumeList, this, &OnCharaMenuCostumeEnd);
}

void CGalleryCharaMenuWin::TearDown() {
  for (CGallerySubMenuWin* view : Views()) {
    view->TearDown();
    RemoveFromChain(this, view);
    ClearWindowCallback(view);
  }
  RemoveFromChain(this, &costumeList);
  ClearWindowCallback(&costumeList);
  RemoveFromChain(this, &menu);
  // The menu's listener is taken off as well, so the menu no longer holds a pointer to this
  // window.
  menu.eventTarget = nullptr;
  menu.eventHandler = nullptr;
  current = nullptr;
  waitingForContent = 0;
}

void CGalleryCharaMenuWin::UpdateContents() {
  if (waitingForContent == 0 || IsViewerContentLoading(GetModelViewerContext())) return;
  // Cleared first, so the guides are shown once per wait and the menu accepts input again.
  waitingForContent = 0;
  ApplyGuides(true, false);
}

void CGalleryCharaMenuWin::Open(bool immediate) {
  menu.Activate(kTransitionOpenAtOnce);
  menu.SetCursorLook(true);
  menuActive = 1;
  CGallerySubMenuWin::Open(immediate);
  // The help speaks of the model: it waits until the model stands there.
  if (IsViewerContentLoading(GetModelViewerContext())) {
    waitingForContent = 1;
    return;
  }
  ApplyGuides(true, false);
}

void CGalleryCharaMenuWin::Close(bool immediate) {
  ApplyGuides(false, false);
  CGallerySubMenuWin::Close(immediate);
  // From here OnCharaMenuEvent ignores the menu's events until Open sets the flag again.
  menuActive = 0;
  menu.Deactivate(kMenuDeactivateKind);
  menu.SetCursorLook(false);
}

CGallerySubMenuWin* CGalleryCharaMenuWin::View(int32_t item) {
  switch (item) {
    case kCharaMenuModel: return &modelWin;
    case kCharaMenuPictures: return &lookWin;
    case kCharaMenuVoices: return &voiceWin;
    default: return nullptr;
  }
}

void CGalleryCharaMenuWin::OpenView(CGallerySubMenuWin* view) {
  if (view == nullptr) return;
  PlayUiSe3();
  Close(false);
  // Set after the menu has closed and before the view opens, as OnCharaViewEnd closes whatever
  // `current` names.
  current = view;
  OpenGalleryChild(view);
}

void OnCharaMenuEvent(void* target, int32_t event) {
  auto* window = static_cast<CGalleryCharaMenuWin*>(target);
  if (window == nullptr || window->menuActive == 0) return;
  if (event == kEventCancel) {
    PlayUiSe5();
    window->Finish();
    return;
  }
  if (event == kEventCostume) {
    // The menu's dispatch has played the costume button's decide sound.
    window->Close(false);
    SetCurFrameMessageOwner(kGalleryCostumeMessage, true);
    window->costumeList.Activate(GetMenuCursorKind(true));
    window->costumeList.SetFocusWindow(true);
    SetUpCostumeList(&window->costumeList, GetSelectedGalleryCharacter());
    return;
  }
  if (event != kEventDecide) return;
  const int32_t item = window->menu.GetCurrentItem();
  CGallerySubMenuWin* view = window->View(item);
  // An item without a view is refused before the model, the name plate or the music is touched.
  if (view == nullptr) {
    PlayUiSe7();
    return;
  }
  // The pictures cover the stage: the model is hidden while they show.
  if (item == kCharaMenuPictures) {
    GetModelViewerContext()->visible = 0;
    PlaceGalleryCharaName(kGalleryNamePlateX, kGalleryNamePlateY);
  }
  // The voices are heard over the music: it is lowered while they show and
  // put back by the view's end.
  if (item == kCharaMenuVoices) {
    // The level is saved before the fade starts, since the fader's value changes from then on. A
    // level of 0.8 is lowered to about 0.566.
    window->savedMusicVolume = GetBgmMasterFader();
    SetBgmFader(kMusicFader, kVoiceMusicFadeFrames, window->savedMusicVolume,
                window->savedMusicVolume * kVoiceMusicLevel);
  }
  window->OpenView(view);
}

void OnCharaViewEnd(void* target) {
  auto* window = static_cast<CGalleryCharaMenuWin*>(target);
  if (window == nullptr) return;
  // The view is closed before the menu reopens, and `current` is cleared so that it names no
  // closed view.
  CloseGalleryChild(window->current);
  window->current = nullptr;
  window->Open(false);
  window->SetFocusWindow(true);
  GetModelViewerContext()->visible = 1;
  PlaceGalleryCharaName(kGalleryNamePlateX, kGalleryNamePlateY);
  // Asks for guide 178's picture again only when another guide is up or
  // its slot lost the picture.
  ShowScreenGuideEntry(kGalleryCharaGuideRow);
  // The menu's cursor still stands on the item that opened the view. A saved level of 0 means
  // there is nothing to put back: lowering a silent fader left it at 0. Clearing it below keeps a
  // later end from restoring twice.
  if (window->menu.GetCurrentItem() == kCharaMenuVoices && window->savedMusicVolume != 0.0f) {
    SetBgmFader(kMusicFader, kMusicRestoreFrames, kFaderCurrent, window->savedMusicVolume);
    window->savedMusicVolume = 0.0f;
  }
}

void OnCharaMenuCostumeEnd(void* target) {
  auto* window = static_cast<CGalleryCharaMenuWin*>(target);
  if (window == nullptr) return;
  window->costumeList.Deactivate(GetMenuCursorKind(false));
  window->costumeList.SetFocusWindow(false);
  window->Open(false);
  window->SetFocusWindow(true);
}
