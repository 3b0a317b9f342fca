/*
 * Runs the officer command as a small state machine. The menu's listener picks and prepares a
 * page, StepSubPage opens it on a later input step, and the page's return callback starts its
 * closing. subPageStep says who has the pad, while currentPage is the page that Update, Draw and
 * the step work on, so the two have to change together. Opening and closing the command itself
 * runs apart from this, through menuState. SetUp must come first, as it wires the pages to the
 * return callback.
 */
#include "game/modes/infomenu/info_com_bushou.h"

#include "game/app/frame.h"
#include "game/modes/infomenu/info_menu_state.h"
#include "game/modes/infomenu/info_menu_win.h"
#include "game/ui/pad_event.h"

// Sections: the command, the sub-page step, the events.

namespace {

constexpr int32_t kEventDecide = 1;
constexpr int32_t kEventCancel = 2;

CInfoComBushou* Command(void* object) { return static_cast<CInfoComBushou*>(object); }

}  // namespace

// ---------------------------------------------------------------- the command ---

CInfoComBushou::CInfoComBushou() {
  menu.eventTarget = this;
  menu.eventHandler = OnBushouMenuEvent;
}

void CInfoComBushou::Update() {
  // Open only requests the change and this settles it, so Input stays shut until the first update
  // after an opening.
  if (menuState == kSubMenuOpening) {
    menuState = kSubMenuOpen;
  } else if (menuState == kSubMenuClosing) {
    menuState = kSubMenuClosed;
  }
  detail.Update();
  equipSummary.Update();
  menu.Update();
  // The pages hang off the command: the menu steps and draws only it.
  if (currentPage != nullptr) currentPage->Update();
  itemPage.control.Update();
}

// The late parts of the panels and the menu wait until all three have had their normal draw, so
// they land on top of the neighbouring windows. The page follows with both its passes and covers
// them.
void CInfoComBushou::Draw() {
  detail.Draw();
  equipSummary.Draw();
  menu.Draw();
  detail.DrawLate();
  equipSummary.DrawLate();
  menu.DrawLate();
  if (currentPage != nullptr) {
    currentPage->Draw();
    currentPage->DrawLate();
  }
  itemPage.control.Draw();
  itemPage.control.DrawLate();
}

bool CInfoComBushou::Input() {
  // Opening or closing the command takes no input.
  if (menuState != kSubMenuOpen) return false;
  switch (subPageStep) {
    case kBushouSubPageNone:
      return menu.Input();
    case kBushouSubPageDecided:
    case kBushouSubPageOpen:
    case kBushouSubPageClosing:
      // True is returned even when the step only waits, so the pad counts as taken for as long as
      // a page is involved.
      StepSubPage();
      return true;
    default:
      subPageStep = kBushouSubPageNone;
      return false;
  }
}

void CInfoComBushou::Open(int32_t open, int32_t immediate, int32_t message) {
  // Zeroed before HandPadToWeaponPage below, which passes this value on to the weapon page.
  timer = 0;
  if (open != 0) {
    // A repeated opening stops here, as does a repeated closing below, so neither reaches the
    // message call at the end.
    if (menuState != kSubMenuClosed) return;
    menuState = kSubMenuOpening;
    closeAll = 0;
    // Only the opening pad drives the menu: pad 1 sets padEnabled[1] to 1 and padEnabled[0] to 0.
    // Any other value leaves both flags as they were.
    if (pad == 0 || pad == 1) {
      menu.padEnabled[pad] = 1;
      menu.padEnabled[1 - pad] = 0;
    }
    // Activating clears the menu's open timer.
    menu.Activate(kBushouMenuActiveLook);
    menu.SetCursorLook(true);
    ActivatePanels(true);
    ShowPadOfficer(GetInfoMenuState().player);
    HandPadToWeaponPage();
    SetScreenGuide(kBushouGuide, 0, GuidePad());
  } else {
    if (menuState == kSubMenuClosed) return;
    // Closed at once the command never shows its closing: the info menu
    // reads 0 and returns to the top.
    menuState = immediate != 0 ? kSubMenuClosed : kSubMenuClosing;
    menu.Deactivate(kBushouMenuCoveredLook);
    menu.SetCursorLook(false);
    ActivatePanels(false);
  }
  if (message != 0) OnMessageState(open, 1);
}

void CInfoComBushou::OnMessageState(int32_t open, int32_t flag) {
  if (open != 0) {
    SetCurFrameMessageOwner(kBushouHelp, flag != 0);
  } else {
    ReleaseCurFrameMessage(false);
  }
}

void CInfoComBushou::SetUp() {
  // A second run would clear currentPage and the step under an open page. ReleaseSetUp lowers the
  // flag so that the next set-up runs in full.
  if (setUpDone != 0) return;
  subPageStep = kBushouSubPageNone;
  menuState = kSubMenuClosed;
  setUpDone = 1;
  currentPage = nullptr;
  pageWord = 0;
  next = &menu;
  menu.SetUp();
  menu.eventTarget = this;
  menu.eventHandler = OnBushouMenuEvent;
  detail.SetUp();
  detail.x = kBushouDetailX;
  detail.y = kBushouDetailY;
  detail.width = kBushouDetailWindowWidth;
  detail.height = kOfficerDetailHeight;
  equipSummary.x = kBushouSummaryX;
  equipSummary.y = kBushouSummaryY;
  equipSummary.width = kBushouSummaryWidth;
  equipSummary.height = kOfficerDetailHeight;
  ForEachPage([this](CIMSubMenu* page) {
    page->SetUp();
    // One callback serves all the pages; it receives the command and finds the returning page
    // through currentPage.
    SetWindowCallback(page, this, OnBushouSubPageReturn);
  });
  menu.SetUp();
}

void CInfoComBushou::ReleaseSetUp() {
  if (setUpDone == 0) return;
  setUpDone = 0;
  detail.SetUp();
  equipSummary.SetUp();
  // A page still open at the teardown is closed at once, without its
  // closing running into a menu that is gone.
  ForEachPage([](CIMSubMenu* page) {
    if (page->menuState != kSubMenuClosed) page->CloseNow();
  });
  itemPage.control.TearDown();
  currentPage = nullptr;
  subPageStep = kBushouSubPageNone;
}

// Commands 0 and 1 share a page, as do 2 and 3. PreparePage tells the page which of the two was
// decided.
CIMSubMenu* CInfoComBushou::SubPageFor(int32_t command) {
  switch (command) {
    case BUSHOU_COM_0:
    case BUSHOU_COM_1: return &weaponPage;
    case BUSHOU_COM_2:
    case BUSHOU_COM_3: return &itemPage;
    case BUSHOU_COM_4: return &actionInfo;
    default: return nullptr;
  }
}

void CInfoComBushou::HandPadToWeaponPage() {
  weaponPage.SetPadAndBase(pad, timer);
}

// Must run before the page opens. Deciding BUSHOU_COM_3, for example, leads to the item page with
// equipEnabled 0, while BUSHOU_COM_2 gives the same page with 1.
void CInfoComBushou::PreparePage(int32_t command, int32_t deciding) {
  const bool preparation = InPreparation();
  switch (command) {
    case BUSHOU_COM_0:
    case BUSHOU_COM_1:
      weaponPage.PrepareOpening(deciding, command == BUSHOU_COM_0, preparation, timer);
      // The skill page's no-exit byte is the fourth the weapon pages share.
      skillPage.noExit = preparation ? 1 : 0;
      break;
    case BUSHOU_COM_2:
    case BUSHOU_COM_3: itemPage.control.equipEnabled = command == BUSHOU_COM_2 ? 1 : 0; break;
    default: break;
  }
}

void CInfoComBushou::ShowPadOfficer(int32_t whose) {
  detail.SetOfficer(GetBattleOfficerId(whose), kOfficerDetailModeShared, whose);
}

int32_t CInfoComBushou::GuidePad() const {
  const CInfoMenuWin* owner = GetInfoMenuWin();
  // Without an info menu window, or with twoPads at 0, the result is -1, which stands for any pad.
  return owner != nullptr && owner->twoPads != 0 ? GetInfoMenuState().player : -1;
}

void CInfoComBushou::ActivatePanels(bool active) {
  // The casts give both panels one element type, which the braced list needs.
  for (CDominyWindowBase* panel : {static_cast<CDominyWindowBase*>(&detail), static_cast<CDominyWindowBase*>(&equipSummary)}) {
    if (active) {
      panel->Activate(kOfficerDetailOpenKind);
    } else {
      panel->Deactivate(kOfficerDetailCloseKind);
    }
  }
}

// ------------------------------------------------------------- the sub-page step ---

void CInfoComBushou::StepSubPage() {
  if (currentPage == nullptr) {
    subPageStep = kBushouSubPageNone;
    return;
  }
  // A page still sliding in or out holds the step where it is, so the switch below acts on settled
  // pages only.
  if (currentPage->IsInTransition()) return;
  switch (subPageStep) {
    case kBushouSubPageDecided:
      // The menu and panels step back before the page opens, and next then points at the page
      // instead of the menu.
      menu.Deactivate(kBushouMenuCoveredLook);
      menu.SetCursorLook(false);
      ActivatePanels(false);
      next = currentPage;
      currentPage->SetFocusWindow(true);
      currentPage->Open(1, 0, 1);
      subPageStep = kBushouSubPageOpen;
      break;
    case kBushouSubPageClosing:
      // currentPage is kept until the page reads closed, because Update and Draw reach the page
      // through it. Clearing it sooner would cut its closing short.
      if (currentPage->menuState != kSubMenuClosed) return;
      currentPage = nullptr;
      next = &menu;
      menu.Activate(kBushouMenuActiveLook);
      menu.SetCursorLook(true);
      SetCurFrameMessageOwner(kBushouHelp, false);
      menu.m_padLocked[0] = 0;
      subPageStep = kBushouSubPageNone;
      break;
    default:
      // Step 2: the page has the pad until it hands back.
      break;
  }
}

// ---------------------------------------------------------------- the events ---

void CInfoComBushou::OnBushouMenuEvent(void* object, int32_t event) {
  CInfoComBushou* self = Command(object);
  if (self == nullptr) return;
  if (event == kEventCancel) {
    // The sound is played here because CInfoBushouMenu reports -1 for its own decide and cancel
    // sounds.
    PlayUiSe(kUiSeCancel);
    CallWindowCallback(self);
    return;
  }
  if (event != kEventDecide) return;
  // Inside the listener the handled pad is the deciding one.
  const int32_t command = self->menu.GetCurrentItem();
  CIMSubMenu* page = self->SubPageFor(command);
  // A refused command leaves the step at 0, so the menu simply keeps the pad.
  if (page == nullptr) {
    PlayUiSe(kUiSeRefused);
    return;
  }
  const int32_t deciding = CommandMenuPad(self->menu.currentPad);
  self->PreparePage(command, deciding);
  page->pad = deciding;
  page->timer = 0;
  self->currentPage = page;
  PlayUiSe(kUiSeDecide);
  // Nothing opens inside the listener; the next Input call does it. A full round trip takes the
  // step from 0 to 1 here, 2 when the page opens, 3 when it returns, and 0 once it has closed.
  self->subPageStep = kBushouSubPageDecided;
}

void CInfoComBushou::OnBushouSubPageReturn(void* object) {
  CInfoComBushou* self = Command(object);
  if (self == nullptr || self->currentPage == nullptr) return;
  CIMSubMenu* page = self->currentPage;
  // The page asked to leave the whole info menu, so it closes at once and the menu is not
  // activated again.
  if (page->closeAll != 0) {
    page->Open(0, 1, 0);
    // Raised before the owner's callback so that the owner can already read it there.
    self->closeAll = 1;
    CallWindowCallback(self);
    self->currentPage = nullptr;
    self->pageWord = 0;
    self->next = &self->menu;
    self->subPageStep = kBushouSubPageNone;
    return;
  }
  page->Open(0, 0, 0);
  // Read again: the page may have changed what the panel shows.
  self->ShowPadOfficer(GetInfoMenuState().player);
  // The panels come back while the page is still closing; the menu waits for StepSubPage to see
  // the page closed.
  self->ActivatePanels(true);
  SetScreenGuide(kBushouGuide, 0, self->GuidePad());
  self->subPageStep = kBushouSubPageClosing;
  self->SetFocusWindow(true);
}
