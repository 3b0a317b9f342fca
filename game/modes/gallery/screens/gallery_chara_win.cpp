/*
 * Runs the gallery's character screen: a select window with an officer list and a costume list,
 * and a parent that switches between that window and the character menu. Pad input goes to the
 * list first, then to the select window's step, which cancels, opens the costume list or lets the
 * model follow a resting cursor. Windows report their end through callbacks that get the owner as
 * a void pointer. The selected character is shared state: the listeners write it before they
 * finish the select window, and the parent reads it to choose between the menu and the end.
 */
#include "game/modes/gallery/screens/gallery_chara_win.h"

#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/record_text_getters.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/modes/gallery/screens/gallery_chara_model_win.h"
#include "game/ui/command_menu_window.h"
#include "game/ui/ui_state.h"
#include "sound/managers/se_manager.h"

namespace {

constexpr int32_t kEventDecide = 1;
constexpr int32_t kEventCancel = 2;
constexpr float kNameX = 131.0f;
constexpr float kNameY = 14.0f;
constexpr float kNameGlyph = 24.0f;
constexpr float kSecondX = 178.0f;
constexpr float kSecondY = 24.0f;
constexpr float kSecondGlyph = 14.0f;

uint32_t PressedButtons() {
  const PadStateBlock* pads = GetPadStateBlock();
  return pads != nullptr ? GetPressed(pads, 0) : 0;
}

// A window that is already closed or idle is left alone, so Close does not run on it a second
// time.
void CloseIfOpen(CGallerySubMenuWin* window) {
  if (window->state == kWindowClosed || window->state == kWindowIdle) return;
  window->Close(false);
}

}  // namespace

// ------------------------------------------------------------- the officer list ---

void CUiGalleryLineBushou::Update() {
  // A line past the officers keeps what it showed; it has no item to show.
  if (!IsOfficer(static_cast<int32_t>(item))) return;
  text = GetOfficerName(GetOfficerRecord(GetOfficerTable(), static_cast<int32_t>(item)));
  fitWidth = 0.0f;
  second = "";
}

void CUiGalleryLineBushou::Draw() {
  // Both texts take the same colour, so the whole line changes together. A line at (100, 200) puts
  // the name at (231, 214).
  const int32_t lineColour = TextColour();
  QueueFontText(&font, x + kNameX, y + kNameY, kNameGlyph, lineColour, TEXT_ALIGN_CENTRE, text, 0.0f);
  QueueFontText(&secondFont, x + kSecondX, y + kSecondY, kSecondGlyph, lineColour, TEXT_ALIGN_CENTRE, second, 0.0f);
}

// ------------------------------------------------------------ the select window ---

void ShowGalleryOfficer(int32_t officer) {
  // An empty list gives -1 as its officer; it stops here and the model stays as it was.
  if (officer < 0 || officer >= kGalleryCharacterCount) return;
  ModelViewerContext* viewer = GetModelViewerContext();
  viewer->visible = 1;
  SetViewerPerson(viewer, officer, false, false);
}

CGalleryCharaSelWin::CGalleryCharaSelWin() {
  slideKind = kGallerySlideSide;
  messageOwner = kGalleryCharaSelectMessage;
}

void CGalleryCharaSelWin::LinkChildren() {
  costumeList.SetUp();
  costumeList.x = kGalleryListX;
  costumeList.y = kGalleryListY;
  AppendToChain(this, &costumeList);
  // The costume list reports only its end, through the window callback, while the officer list
  // below sends numbered events to a handler.
  SetWindowCallback(&costumeList, this, &OnCharaSelCostumeEnd);
  officerList.SetUp();
  officerList.x = kGalleryListX;
  officerList.y = kGalleryListY;
  officerList.eventTarget = this;
  officerList.eventHandler = &OnGalleryOfficerDecided;
  AppendToChain(this, &officerList);
  restCounter = 0;
  lastOfficer = -1;
}

void CGalleryCharaSelWin::TearDown() {
  RemoveFromChain(this, &costumeList);
  ClearWindowCallback(&costumeList);
  RemoveFromChain(this, &officerList);
  // The list's way back to this window is cut, so no later event reaches a window that has been
  // taken apart.
  officerList.eventTarget = nullptr;
  officerList.eventHandler = nullptr;
}

void CGalleryCharaSelWin::Open(bool immediate) {
  // The list is rebuilt before the cursor is read further down, so the officer remembered and
  // shown comes from the new rows.
  officerList.RebuildList();
  officerList.Activate(GetMenuCursorKind(true));
  CGallerySubMenuWin::Open(immediate);
  ApplyGuides(true, false);
  // Remembering the officer now makes the first step count as one without a move. He is shown at
  // once instead of after a rest.
  lastOfficer = CursorOfficer();
  restCounter = 0;
  ShowGalleryOfficer(lastOfficer);
}

void CGalleryCharaSelWin::Close(bool immediate) {
  ApplyGuides(false, false);
  CGallerySubMenuWin::Close(immediate);
  officerList.Deactivate(GetMenuCursorKind(false));
}

bool CGalleryCharaSelWin::Input() {
  // The list has the first claim on the pad. StepInput runs even when the list took the input,
  // because it must notice that the cursor moved.
  const bool took = officerList.Input();
  const PadStateBlock* pads = GetPadStateBlock();
  return StepInput(took, PressedButtons(), GetButtonMaskB(pads), GetStepTicks()) || took;
}

bool CGalleryCharaSelWin::StepInput(bool listTook, uint32_t pressed, uint32_t cancelMask, int32_t ticks) {
  const int32_t officer = CursorOfficer();
  if (!listTook) {
    // Cancel is tested before the costume button, so it wins when both are pressed in one step. It
    // goes through the list's own listener, which keeps a single way of cancelling.
    if ((pressed & cancelMask) != 0) {
      OnGalleryOfficerDecided(this, kEventCancel);
      return true;
    }
    // An empty list has no officer to dress.
    if ((pressed & kGalleryCostumeButton) != 0 && officer >= 0 && officer < kGalleryCharacterCount) {
      PlayUiSe3();
      // The window is closed rather than finished, because the costume list is only a detour:
      // OnCharaSelCostumeEnd opens this window again.
      Close(false);
      SetCurFrameMessageOwner(kGalleryCostumeMessage, true);
      SetSelectedGalleryCharacter(officer);
      costumeList.Activate(GetMenuCursorKind(true));
      costumeList.SetFocusWindow(true);
      SetUpCostumeList(&costumeList, officer);
      ShowGalleryOfficer(officer);
      return true;
    }
  }
  // The previous step's officer stands for the one remembered before the
  // list moved: a step in which the list moved the cursor restarts the
  // rest.
  const bool same = officer == lastOfficer;
  // Stored after the comparison. If the cursor goes from officer 5 to 6, this step sees a change;
  // the next one compares 6 with 6 and the rest can begin to count.
  lastOfficer = officer;
  // On an empty list the officer is -1, which ShowGalleryOfficer ignores. Following the cursor
  // uses up no input, hence the false below.
  if (StepGalleryCursorRest(&restCounter, same, ticks, IsInTransition())) ShowGalleryOfficer(officer);
  return false;
}

void OnGalleryOfficerDecided(void* target, int32_t event) {
  auto* window = static_cast<CGalleryCharaSelWin*>(target);
  if (window == nullptr) return;
  if (event == kEventDecide) {
    const int32_t officer = window->CursorOfficer();
    // A decide on an empty list selects nobody, which ends the gallery as
    // a cancel does rather than opening a menu without a character.
    SetSelectedGalleryCharacter(officer);
    // The cursor may not have rested yet, so the model could still be an earlier officer; the
    // decided one is shown without waiting.
    ShowGalleryOfficer(officer);
    window->Finish();
    return;
  }
  if (event == kEventCancel) {
    // Cleared before Finish, because OnCharaSelectEnd looks at the selection to decide whether the
    // gallery ends.
    SetSelectedGalleryCharacter(-1);
    PlayUiSe5();
    window->Finish();
  }
}

void OnCharaSelCostumeEnd(void* target) {
  auto* window = static_cast<CGalleryCharaSelWin*>(target);
  if (window == nullptr) return;
  // The costume list gives up the pad and the focus before Open activates the officer list again,
  // so the two are not active together.
  window->costumeList.Deactivate(GetMenuCursorKind(false));
  window->costumeList.SetFocusWindow(false);
  window->Open(false);
  window->SetFocusWindow(true);
}

// -------------------------------------------------------- the character gallery ---

CGalleryCharaWin::CGalleryCharaWin() { SetGalleryCharaName(&namePlate); }

CGalleryCharaWin::~CGalleryCharaWin() {
  // The registration is cleared only while it still points to this plate; another plate registered
  // since then stays in place.
  if (GetGalleryCharaName() == &namePlate) SetGalleryCharaName(nullptr);
}

void CGalleryCharaWin::LinkChildren() {
  guideRow = kGalleryCharaGuideRow;
  AppendToChain(this, &selWin);
  SetWindowCallback(&selWin, this, &OnCharaSelectEnd);
  selWin.LinkChildren();
  AppendToChain(this, &menuWin);
  SetWindowCallback(&menuWin, this, &OnCharaMenuEnd);
  menuWin.LinkChildren();
  AppendToChain(this, &loading);
  AppendToChain(this, &namePlate);
}

void CGalleryCharaWin::TearDown() {
  // The select window lets go of its own lists before it leaves the chain, and the menu below
  // follows the same order.
  selWin.TearDown();
  RemoveFromChain(this, &selWin);
  ClearWindowCallback(&selWin);
  menuWin.TearDown();
  RemoveFromChain(this, &menuWin);
  ClearWindowCallback(&menuWin);
  RemoveFromChain(this, &loading);
  RemoveFromChain(this, &namePlate);
}

// The name is taken from the list, not from the model, so it changes with the cursor while the
// model still waits for the rest.
void CGalleryCharaWin::UpdateContents() { namePlate.character = selWin.CursorOfficer(); }

void CGalleryCharaWin::Open(bool immediate) {
  CGallerySubMenuWin::Open(immediate);
  OpenGalleryChild(&selWin);
  namePlate.Open(false);
  loading.Open(false);
  ApplyGuides(true, false);
}

void CGalleryCharaWin::Close(bool immediate) {
  CloseIfOpen(&loading);
  CloseIfOpen(&namePlate);
  GetModelViewerContext()->visible = 0;
  CGallerySubMenuWin::Close(immediate);
  ApplyGuides(false, false);
}

void OnCharaSelectEnd(void* target) {
  auto* window = static_cast<CGalleryCharaWin*>(target);
  if (window == nullptr) return;
  CloseGalleryChild(&window->selWin);
  // After a cancel the selection is -1, and the gallery ends here instead of opening a menu
  // without a character.
  if (!IsGalleryCharacter(GetSelectedGalleryCharacter())) {
    window->Finish();
    return;
  }
  OpenGalleryChild(&window->menuWin);
}

void OnCharaMenuEnd(void* target) {
  auto* window = static_cast<CGalleryCharaWin*>(target);
  if (window == nullptr) return;
  CloseGalleryChild(&window->menuWin);
  // Leaving the menu leads back to the officer list; the gallery itself is left from there.
  OpenGalleryChild(&window->selWin);
}
