/*
 * Runs the single event sub-screen, where the player picks an event, recasts its positions and
 * starts it. Three lists hand the input to one another: titles, then positions, then officers,
 * with cancel stepping back. The list state names the list that is fed each frame, and the lists
 * answer through event handlers that switch the state, so active list, state and message must
 * change together. Casts are written to the event casting tables, from which the lines redraw and
 * the start copies them into the gallery request. Some line, list and input helpers are plain
 * functions taking their list or owner, not tied to this window.
 */
#include "game/modes/gallery/screens/gallery_event_win.h"

#include <cstdint>

#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/gallery/screens/gallery_movie_win.h"
#include "game/modes/gallery/screens/gallery_request.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "sound/managers/se_manager.h"

namespace {

constexpr int32_t kEventDecide = 1;
constexpr int32_t kEventCancel = 2;
// Cursor looks of the lists that hand the input over.
constexpr int32_t kPlainDeactivate = 14;
constexpr int32_t kPlainActivate = 1;
constexpr float kListX = 97.0f;
constexpr float kListY = 136.0f;
constexpr float kLabelX = 70.0f;
constexpr float kNameX = 214.0f;
constexpr float kTextY = 14.0f;
constexpr float kGlyph = 24.0f;
constexpr int32_t kShadowColour = 14;
constexpr int32_t kPositionItems = 10;

// The owner is stored before the guides are applied, so the guides are refreshed with the new
// message already in place.
void ShowMessage(CGalleryEventWin* window, int32_t owner) {
  window->messageOwner = owner;
  window->ApplyGuides(true, false);
}

// Only the picture id changes here. A locked event under the cursor gives the locked still, so
// browsing does not reveal its picture.
void FollowTitleCursor(CGalleryEventWin* window) {
  window->still.pictureId = GetGalleryEventStill(static_cast<int32_t>(window->titleList.GetCurrentItem()));
}

// Shared by decide and cancel of the officer list. The position list is not set up again, because
// the event, and with it the set of rows, has not changed.
void BackToPositions(CGalleryEventWin* window) {
  window->officerList.Deactivate(kPlainDeactivate);
  window->positionList.Activate(kPlainActivate);
  window->listState = kGalleryEventStatePositions;
  ShowMessage(window, kGalleryEventPositionMessage);
}

}  // namespace

// ---------------------------------------------------------- lines and tab ---

void LayGalleryLineText(CPrimFont* font, float x, float y, int32_t colour, const char* text) {
  if (font == nullptr) return;
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{x, y}, TextPoint{kGlyph, kGlyph}, colour, 0, kShadowColour);
  context.alignment = TEXT_ALIGN_CENTRE;
  font->SetString(&context, text != nullptr ? text : "", true, 0.0f);
  font->SetHidden(false);
}

// Reads pad 0 only; without a pad block no action counts as pressed.
uint32_t GetGalleryPressedActions() {
  const PadStateBlock* pads = GetPadStateBlock();
  return pads != nullptr ? GetPressed(pads, 0) : 0;
}

void CUiGalleryLineEventTitle::Update() {
  const int32_t event = static_cast<int32_t>(item);
  // An item out of range leaves the line's previous text standing.
  if (event < 0 || event >= kGalleryEventIds) return;
  text = GetGalleryEventTitle(event);
  fitWidth = 0.0f;
}

void CUiGalleryLineEventBushou::Update() {
  text = GetGalleryCastName(static_cast<int32_t>(item));
  fitWidth = 0.0f;
}

void CUiGalleryLinePositionBase::Update() {
  const int32_t row = static_cast<int32_t>(item);
  // Row 9 passes this test but lies past the nine casting rows. The table getters answer -1 for
  // it, so its label and name come out empty.
  if (row < 0 || row >= kPositionItems) return;
  const int32_t event = EventOfRow();
  if (event < 0 || event >= kGalleryEventIds) return;
  const GalleryCastTables* tables = Tables();
  const int32_t role = GetGalleryCastRole(tables, event, row);
  label = role >= kGalleryRoleTextFirst ? GetSystemText(role) : "";
  const int32_t position = GetGalleryCastRowPosition(tables, event, row);
  // Goes from row to position to officer to name. Reading the tables on each update is what makes
  // a new cast appear without rebuilding the list; a position with nobody gives -1 and an empty
  // name.
  text = GetGalleryCastName(GetGalleryCastOfficer(tables, event, position));
  fitWidth = 0.0f;
}

void CUiGalleryLinePositionBase::Draw() {
  const int32_t colour = TextColour();
  LayGalleryLineText(&labelFont, x + kLabelX, y + kTextY, colour, label);
  LayGalleryLineText(&nameFont, x + kNameX, y + kTextY, colour, text);
  // Label and name sit next to each other, so they are queued as one range.
  (void)PushDrawEntry(&labelFont, &nameFont + 1, 0);
}

void CUiSimpleAssignTab::Update() {
  // A tab number out of range returns null and the old title is kept.
  if (const char* label = GetGalleryOfficerTabTitle(static_cast<int32_t>(value))) title = label;
}

// -------------------------------------------------------------- the lists ---

bool CUiGalleryEventTitleListWin::IsDecideRefused() {
  // Exact opposite of the decide test below: negative ids are refused as well, because they never
  // count as unlocked. Keep the two in step.
  const int32_t event = static_cast<int32_t>(GetCurrentItem());
  return event >= kGalleryEventIds || !IsGalleryEventUnlocked(event);
}

bool CUiGalleryEventTitleListWin::OnDecide() {
  const int32_t event = static_cast<int32_t>(GetCurrentItem());
  return event >= 0 && event < kGalleryEventIds && IsGalleryEventUnlocked(event);
}

// ------------------------------------------------------------- the window ---

CGalleryEventWin::CGalleryEventWin() {
  slideKind = kGallerySlideSide;
  messageOwner = kGalleryEventMessage;
  guideRow = kGalleryEventGuideRow;
}

// Set up comes before the placing and the handler, and linking into the owner's chain comes last,
// when the list is complete.
void LinkGalleryList(CGallerySubMenuWin* owner, CDominyWindowBase* list, DominyEventHandler handler) {
  list->SetUp();
  list->x = kListX;
  list->y = kListY;
  list->eventTarget = owner;
  list->eventHandler = handler;
  AppendToChain(owner, list);
}

// The candidates depend on the current event and row, so both must be set before this call; the
// rebuild then runs with the filter switched on.
void RebuildGalleryOfficerList(CGalleryEventOfficerListWin* list) {
  if (CFilter* filter = list->listObject.filteringManager.GetFilter(0)) filter->enabled = true;
  list->RebuildList();
}

// Puts back the slide, message, guide row and list state, since the message and state change as
// the lists switch. Tables already built are kept, so earlier casts survive a new window.
void CGalleryEventWin::LinkChildren() {
  slideKind = kGallerySlideSide;
  messageOwner = kGalleryEventMessage;
  guideRow = kGalleryEventGuideRow;
  listState = kGalleryEventStateTitles;
  SetGalleryCurrentEvent(0);
  for (int32_t event = 0; event < kGalleryEventIds; ++event) titleIds[event] = event;
  LinkGalleryList(this, &titleList, &OnGalleryEventTitleEvent);
  LinkGalleryList(this, &positionList, &OnGalleryEventPositionEvent);
  LinkGalleryList(this, &officerList, &OnGalleryEventOfficerEvent);
  RebuildGalleryOfficerList(&officerList);
  EnsureGalleryCastTables(GetGalleryEventCastTables());
  if (!IsPartWindowShown(&still)) AppendToChain(this, &still);
}

void CGalleryEventWin::TearDown() {
  RemoveFromChain(this, &still);
  // Lists leave in the reverse of their linking order, and their target and handler are cleared so
  // that they no longer point at this window.
  for (CDominyWindowBase* list : {static_cast<CDominyWindowBase*>(&officerList),
                                  static_cast<CDominyWindowBase*>(&positionList),
                                  static_cast<CDominyWindowBase*>(&titleList)}) {
    RemoveFromChain(this, list);
    list->eventTarget = nullptr;
    list->eventHandler = nullptr;
  }
}

void CGalleryEventWin::Open(bool immediate) {
  CGallerySubMenuWin::Open(immediate);
  SetGalleryListActive(&titleList, true);
  still.Open(false);
  GalleryRequest* request = GetGalleryRequest();
  // A request still naming an event puts the cursor on it, so the player returns to the event just
  // played. It is cleared after its id is used, and the still is chosen afterwards, from the final
  // cursor.
  if (request != nullptr && request->sceneIds[0] >= 0 && request->sceneIds[0] < kGalleryEventIds) {
    UiListBase::SelectId(titleList.Data(), request->sceneIds[0]);
    ClearGalleryRequest(request);
  }
  FollowTitleCursor(this);
  ShowMessage(this, kGalleryEventMessage);
}

void CGalleryEventWin::Close(bool immediate) {
  ApplyGuides(false, false);
  // The still's picture is waited for before the still begins to close.
  WaitGalleryStillPicture(&still);
  still.Close(false);
  // All three lists are deactivated, because closing can happen in any list state.
  SetGalleryListActive(&positionList, false);
  SetGalleryListActive(&officerList, false);
  SetGalleryListActive(&titleList, false);
  CGallerySubMenuWin::Close(immediate);
}

bool CGalleryEventWin::Input() {
  const uint32_t pressed = GetGalleryPressedActions();
  bool taken = false;
  if (listState == kGalleryEventStateTitles) {
    // The list gets the input first; the start action and the still update run only when it took
    // nothing.
    taken = titleList.Input();
    if (!taken) {
      if ((pressed & kGalleryEventStartAction) != 0) {
        const bool unlocked = IsGalleryEventUnlocked(static_cast<int32_t>(titleList.GetCurrentItem()));
        if (unlocked && StartGalleryEvent(this)) {
          PlayUiSe3();
        } else {
          PlayUiSe7();
        }
      } else {
        FollowTitleCursor(this);
      }
    }
  } else if (listState == kGalleryEventStatePositions) {
    taken = positionList.Input();
    if (!taken) {
      if ((pressed & kGalleryEventStartAction) != 0) {
        // No unlock test or refusal sound here, unlike in the title state: this state is entered
        // by deciding a title, and the title list, inactive meanwhile, still holds that event.
        if (StartGalleryEvent(this)) PlayUiSe3();
      } else {
        FollowTitleCursor(this);
      }
    }
  } else if (listState == kGalleryEventStateOfficers) {
    taken = officerList.Input();
  }
  // Checked in every list state, whether or not a list took the input.
  if ((pressed & kGallerySceneFlagAction) != 0) FlipGallerySceneFlag();
  return taken;
}

void FlipGallerySceneFlag() {
  PlayUiSe3();
  // Any non-zero flag goes to 0 and 0 goes to 1. The sound plays even without a request.
  if (GalleryRequest* request = GetGalleryRequest()) request->sceneFlag = request->sceneFlag == 0 ? 1 : 0;
}

// False means only that the window is null or the item is no event id; unlocking is the caller's
// check. True means the sub-screen was ended.
bool StartGalleryEvent(CGalleryEventWin* window) {
  if (window == nullptr) return false;
  const int32_t event = static_cast<int32_t>(window->titleList.GetCurrentItem());
  if (event < 0 || event >= kGalleryEventIds) return false;
  GalleryRequest* request = GetGalleryRequest();
  if (request != nullptr) {
    const GalleryCastTables* tables = GetGalleryEventCastTables();
    request->sceneIds[0] = event;
    // Casts are copied by position, not by list row, with -1 for positions nobody plays. The
    // request is posted only after its event and all nine casts are filled in.
    for (int32_t position = 0; position < kGalleryCastRows; ++position) {
      request->casts[0][position] = GetGalleryCastOfficer(tables, event, position);
    }
    PostGalleryRequest(request, kGalleryRequestEvent);
  }
  window->Finish();
  return true;
}

void OnGalleryEventTitleEvent(void* target, int32_t event) {
  auto* window = static_cast<CGalleryEventWin*>(target);
  if (window == nullptr) return;
  if (event == kEventDecide) {
    // The event must be set before the position list is set up, because the row filter reads it.
    // Setting up again replaces the rows of the event chosen before.
    SetGalleryCurrentEvent(static_cast<int32_t>(window->titleList.GetCurrentItem()));
    window->titleList.Deactivate(kPlainDeactivate);
    window->positionList.SetUp();
    window->positionList.Activate(kPlainActivate);
    window->listState = kGalleryEventStatePositions;
    ShowMessage(window, kGalleryEventPositionMessage);
  } else if (event == kEventCancel) {
    PlayUiSe5();
    // Backing out drops the request, so no event is left in it when the sub-screen ends.
    ClearGalleryRequest(GetGalleryRequest());
    window->Finish();
  }
}

void OnGalleryEventPositionEvent(void* target, int32_t event) {
  auto* window = static_cast<CGalleryEventWin*>(target);
  if (window == nullptr) return;
  if (event == kEventDecide) {
    const int32_t row = static_cast<int32_t>(window->positionList.GetCurrentItem());
    // Set before the officer list is rebuilt below, since a restricted row narrows its candidates.
    SetGalleryCurrentPositionRow(row);
    const GalleryCastTables* tables = GetGalleryEventCastTables();
    const int32_t current = GetGalleryCurrentEvent();
    // A position nobody was cast into by default stays uncast.
    const int32_t officer = GetGalleryCastOfficer(tables, current, GetGalleryCastRowPosition(tables, current, row));
    // The position list stays active and the state unchanged. The same exit covers a row without a
    // position.
    if (officer == -1) return;
    window->positionList.Deactivate(kPlainDeactivate);
    RebuildGalleryOfficerList(&window->officerList);
    // Puts the cursor on the officer now playing the position; this has to follow the rebuild,
    // which renews the list's items.
    UiListBase::SelectId(window->officerList.Data(), officer);
    window->officerList.Activate(kPlainActivate);
    window->listState = kGalleryEventStateOfficers;
    ShowMessage(window, kGalleryEventOfficerMessage);
  } else if (event == kEventCancel) {
    PlayUiSe5();
    window->positionList.Deactivate(kPlainDeactivate);
    SetGalleryListActive(&window->titleList, true);
    window->listState = kGalleryEventStateTitles;
    ShowMessage(window, kGalleryEventMessage);
  }
}

void OnGalleryEventOfficerEvent(void* target, int32_t event) {
  auto* window = static_cast<CGalleryEventWin*>(target);
  if (window == nullptr) return;
  if (event == kEventDecide) {
    GalleryCastTables* tables = GetGalleryEventCastTables();
    const int32_t current = GetGalleryCurrentEvent();
    // The position is found again from the row stored when the officer list opened. Only decide
    // writes the cast; cancel leaves the tables untouched.
    const int32_t position = GetGalleryCastRowPosition(tables, current, GetGalleryCurrentPositionRow());
    (void)SetGalleryCastOfficer(tables, current, position,
                                static_cast<int32_t>(window->officerList.GetCurrentItem()));
    BackToPositions(window);
  } else if (event == kEventCancel) {
    PlayUiSe5();
    BackToPositions(window);
  }
}
