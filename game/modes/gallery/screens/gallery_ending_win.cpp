/*
 * Lets the player put together an ending: the first and last slots hold fixed events, slots 1 to 3
 * are free, and an event's positions can be given officers. listState says which of four lists has
 * the pad, and the listeners change it together with the active list. The slots and the current
 * slot are globals shared by the filters, the lines and the window, so they outlast it. The start
 * action copies the slots and casts into the gallery request and finishes the window.
 * UpdateContents must keep the current slot in step with the cursor, because input and casting
 * read it.
 */
#include "game/modes/gallery/screens/gallery_ending_win.h"

#include <cstdint>

#include "engine/core/shared_random.h"
#include "game/app/frame.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/gallery/screens/gallery_movie_win.h"
#include "game/modes/gallery/screens/gallery_request.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/window_sheet.h"
#include "sound/managers/se_manager.h"

namespace {

constexpr int32_t kEventDecide = 1;
constexpr int32_t kEventCancel = 2;
constexpr int32_t kPlainDeactivate = 14;
constexpr int32_t kPlainActivate = 1;
constexpr int32_t kFirstFreeSlot = 1;
constexpr int32_t kLastFreeSlot = 3;
constexpr int32_t kLastSlot = kGalleryEndingSlots - 1;
constexpr int32_t kLastEndingEvent = 18;
constexpr int32_t kLastMainCandidate = 15;
// The slot line's geometry.
constexpr float kTitleX = 142.0f;
constexpr float kTextY = 14.0f;
constexpr int32_t kCursorColour = 0;
constexpr int32_t kLineColour = 4;
constexpr float kHintFrameX = 284.0f;
constexpr float kHintFrameY = 8.0f;
constexpr float kHintFrameWidth = 182.0f;
constexpr float kHintFrameHeight = 36.0f;
constexpr float kMarkX = 292.0f;
constexpr float kMarkY = 10.0f;
constexpr int32_t kMarkEntry = 281;
constexpr float kHintX = 407.0f;

// -1 marks a free slot that has no event yet.
int32_t g_slots[kGalleryEndingSlots] = {kGalleryEndingFirstEvent, -1, -1, -1, kGalleryEndingLastEvent};
int32_t g_currentSlot = 0;

bool IsFreeSlot(int32_t slot) { return slot >= kFirstFreeSlot && slot <= kLastFreeSlot; }

// One candidate index drawn as the shared generator draws it.
int32_t DrawCandidate(const GalleryEndingCandidates& candidates) {
  // RandomizeGalleryEnding returns early on a count of 0 or less, so the cast never turns a
  // negative count into a huge range.
  return candidates.events[RandomInt(static_cast<uint32_t>(candidates.count))];
}

void BackToSlots(CGalleryEndingWin* window, CDominyWindowBase* from) {
  // Input picks the list to feed by listState, so it has to change together with the active list.
  // `from` is whichever list is being left.
  window->listState = kGalleryEndingStateSlots;
  from->Deactivate(kPlainDeactivate);
  window->slotList.Activate(kPlainActivate);
}

void BackToPositions(CGalleryEndingWin* window) {
  window->listState = kGalleryEndingStatePositions;
  window->officerList.Deactivate(kPlainDeactivate);
  window->positionList.Activate(kPlainActivate);
}

}  // namespace

// ------------------------------------------------------- the ending slots ---

int32_t GetGalleryEndingSlot(int32_t slot) {
  // A slot out of range reads as -1, the same as an empty one, so callers need a single test.
  return slot >= 0 && slot < kGalleryEndingSlots ? g_slots[slot] : -1;
}

bool SetGalleryEndingSlot(int32_t slot, int32_t event) {
  // The fixed slots are refused. The event is stored as given, so checking that it is unlocked is
  // up to the caller.
  if (!IsFreeSlot(slot)) return false;
  g_slots[slot] = event;
  return true;
}

int32_t GetGalleryEndingCurrentSlot() { return g_currentSlot; }
void SetGalleryEndingCurrentSlot(int32_t slot) { g_currentSlot = slot; }
int32_t GetGalleryEndingCurrentEvent() { return GetGalleryEndingSlot(g_currentSlot); }

void EnsureGalleryEndingTables() {
  GalleryCastTables* tables = GetGalleryEndingCastTables();
  // Once the tables are built the slots are left alone too, so opening the window again keeps the
  // chosen events.
  if (tables->built) return;
  g_slots[0] = kGalleryEndingFirstEvent;
  for (int32_t slot = kFirstFreeSlot; slot <= kLastFreeSlot; ++slot) g_slots[slot] = -1;
  g_slots[kLastSlot] = kGalleryEndingLastEvent;
  EnsureGalleryCastTables(tables);
}

void BuildGalleryEndingCandidates(GalleryEndingCandidates* candidates) {
  if (candidates == nullptr) return;
  for (int32_t& event : candidates->events) event = -1;
  candidates->count = 0;
  for (int32_t event = 0; event <= kLastEndingEvent; ++event) {
    // Events 0 to 15 and 18 can be drawn; 16 and 17 are passed over.
    if (event > kLastMainCandidate && event != kLastEndingEvent) continue;
    // Unlocked events are packed from the front in rising order: with 0, 3 and 18 unlocked, the
    // array starts 0, 3, 18 and the count is 3.
    if (IsGalleryEventUnlocked(event)) candidates->events[candidates->count++] = event;
  }
}

void RandomizeGalleryEnding(const GalleryEndingCandidates* candidates) {
  // With nothing to draw from, the slots keep their events.
  if (candidates == nullptr || candidates->count <= 0) return;
  // The candidates are distinct events, so every redraw below ends: the
  // generator's full period reaches every index.
  if (candidates->count >= 1) g_slots[1] = DrawCandidate(*candidates);
  // A slot is drawn only when there are enough candidates for it to differ from those before it;
  // otherwise the loop could not end. With a count of 2, slots 1 and 2 are drawn and slot 3 keeps
  // what it had.
  if (candidates->count >= 2) {
    do {
      g_slots[2] = DrawCandidate(*candidates);
    } while (g_slots[2] == g_slots[1]);
  }
  if (candidates->count >= 3) {
    do {
      g_slots[3] = DrawCandidate(*candidates);
    } while (g_slots[3] == g_slots[1] || g_slots[3] == g_slots[2]);
  }
}

namespace UiFilteringFunc {
namespace EndingTitle {

// Empty slots need their row too, since that is where the player fills them, so no row is filtered
// out.
bool IsOwn(int32_t, int32_t) { return true; }

}  // namespace EndingTitle

namespace EndingEvent {

bool IsOwn(int32_t event, int32_t) {
  if (event < 0 || event > kLastEndingEvent) return false;
  if (event == kGalleryEndingFirstEvent || event == kGalleryEndingLastEvent) return false;
  // An event that is already in a slot is not offered, and that includes the one in the slot being
  // changed. The answer follows g_slots at the time of the call.
  for (const int32_t slotEvent : g_slots) {
    if (slotEvent == event) return false;
  }
  return true;
}

}  // namespace EndingEvent

namespace EndingPosition {

bool IsOwn(int32_t row, int32_t) {
  // The roles are those of the current slot's event, so the rows that pass change when the slot
  // does.
  return GetGalleryCastRole(GetGalleryEndingCastTables(), GetGalleryEndingCurrentEvent(), row) >=
         kGalleryRoleTextFirst;
}

}  // namespace EndingPosition
}  // namespace UiFilteringFunc

// ------------------------------------------------------------------ lines ---

void CUiGalleryLineEndingTitle::Update() {
  const int32_t slot = static_cast<int32_t>(item);
  if (slot < 0 || slot >= kGalleryEndingSlots) return;
  const int32_t event = GetGalleryEndingSlot(slot);
  // Slot 2 holding event 7 takes the title row plus 7 from the main texts; empty, it takes the
  // empty-slot row plus 2 from the system texts.
  if (event >= 0) {
    title = GetMainText(kGalleryEventTitleRow + event);
    reached = true;
  } else {
    title = GetSystemText(kGalleryEndingEmptySlotRow + slot);
    reached = false;
  }
  hint = GetSystemText(kGalleryEndingHintRow);
}

void CUiGalleryLineEndingTitle::Draw() {
  LayGalleryLineText(&titleFont, x + kTitleX, y + kTextY, cursor ? kCursorColour : kLineColour, title);
  // The hint needs both the cursor and an event, so an empty slot under the cursor goes without
  // it.
  if (cursor && reached) {
    SetupSheetSprite152(&hintFrame, {x + kHintFrameX, y + kHintFrameY}, {kHintFrameWidth, kHintFrameHeight});
    hintFrame.SetHidden(false);
    SetSheetSprite(&mark, WINDOW_SHEET_COMMON, kMarkEntry, {x + kMarkX, y + kMarkY}, 1.0f);
    mark.SetHidden(false);
    LayGalleryLineText(&hintFont, x + kHintX, y + kTextY, kCursorColour, hint);
  } else {
    // The push below covers the range from hintFrame through hintFont on each line, so parts not
    // in use are hidden instead of left out. Members placed between those two would fall into that
    // range.
    hintFrame.SetHidden(true);
    mark.SetHidden(true);
    hintFont.SetHidden(true);
  }
  (void)PushDrawEntry(&hintFrame, &hintFont + 1, 0);
}

// ------------------------------------------------------------- the window ---

CGalleryEndingWin::CGalleryEndingWin() {
  messageOwner = kGalleryEndingMessage;
  guideRow = kGalleryEndingGuideRow;
}

void CGalleryEndingWin::LinkChildren() {
  listState = kGalleryEndingStateSlots;
  LinkGalleryList(this, &slotList, &OnGalleryEndingSlotEvent);
  LinkGalleryList(this, &eventList, &OnGalleryEndingEventEvent);
  LinkGalleryList(this, &positionList, &OnGalleryEndingPositionEvent);
  LinkGalleryList(this, &officerList, &OnGalleryEndingOfficerEvent);
  RebuildGalleryOfficerList(&officerList);
  EnsureGalleryEndingTables();
  // Gathered here and not at each draw, so the random action works with the events unlocked when
  // the window was linked.
  BuildGalleryEndingCandidates(&candidates);
  if (!IsPartWindowShown(&still)) AppendToChain(this, &still);
  messageOwner = kGalleryEndingMessage;
  guideRow = kGalleryEndingGuideRow;
}

void CGalleryEndingWin::TearDown() {
  RemoveFromChain(this, &still);
  // The casts give the differing list types one pointer type, which the braced list needs. The
  // order is the reverse of LinkChildren.
  for (CDominyWindowBase* list :
       {static_cast<CDominyWindowBase*>(&officerList), static_cast<CDominyWindowBase*>(&positionList),
        static_cast<CDominyWindowBase*>(&eventList), static_cast<CDominyWindowBase*>(&slotList)}) {
    RemoveFromChain(this, list);
    list->eventTarget = nullptr;
    list->eventHandler = nullptr;
  }
}

void CGalleryEndingWin::UpdateContents() {
  // After a cursor move this has to run before the filters, the cast listener and Input see the
  // new slot.
  SetGalleryEndingCurrentSlot(static_cast<int32_t>(slotList.GetCurrentItem()));
}

void CGalleryEndingWin::Open(bool immediate) {
  CGallerySubMenuWin::Open(immediate);
  still.Open(false);
  SetFocusWindow(true);
  // The list is asked directly, because the current slot may still be the one from before
  // UpdateContents ran.
  still.pictureId = GetGalleryEventStill(GetGalleryEndingSlot(static_cast<int32_t>(slotList.GetCurrentItem())));
  SetGalleryListActive(&slotList, true);
  ApplyGuides(true, false);
}

void CGalleryEndingWin::Close(bool immediate) {
  WaitGalleryStillPicture(&still);
  still.Close(false);
  CGallerySubMenuWin::Close(immediate);
  SetGalleryListActive(&slotList, false);
  ApplyGuides(false, false);
}

bool CGalleryEndingWin::Input() {
  const uint32_t pressed = GetGalleryPressedActions();
  if (listState == kGalleryEndingStateSlots) {
    if (slotList.Input()) return true;
    const int32_t slot = GetGalleryEndingCurrentSlot();
    const int32_t event = GetGalleryEndingSlot(slot);
    // One action is carried out per step; when two are pressed together the earlier branch wins,
    // so random goes before start.
    if ((pressed & kGalleryEndingRandomAction) != 0) {
      RandomizeGalleryEnding(&candidates);
      PlayUiSe3();
    } else if ((pressed & kGalleryEventStartAction) != 0) {
      StartGalleryEnding(this);
      PlayUiSe3();
      PlayUiSe7();
    } else if ((pressed & kGalleryEndingCastAction) != 0) {
      // An empty slot has no event and so no positions to cast.
      if (event < 0) return false;
      SetGalleryCurrentEvent(event);
      slotList.Deactivate(kPlainDeactivate);
      positionList.Activate(kPlainActivate);
      listState = kGalleryEndingStatePositions;
      positionList.SetUp();
      PlayUiSe3();
      SetCurFrameMessageOwner(kGalleryEndingCastMessage, true);
    } else if ((pressed & kGallerySceneFlagAction) != 0) {
      FlipGallerySceneFlag();
    } else {
      // Without an action the help text and the still follow the cursor; an empty slot passes -1
      // as its event.
      SetCurFrameMessageOwner(IsFreeSlot(slot) ? kGalleryEndingFreeSlotMessage : kGalleryEndingFixedSlotMessage, true);
      still.pictureId = GetGalleryEventStill(event);
    }
    // False even after an action: in this state only input taken by the list itself is reported as
    // taken.
    return false;
  }
  if (listState == kGalleryEndingStateChoice) {
    if (eventList.Input()) return true;
    // Start does nothing while an event is being chosen, so the ending cannot begin with the
    // choice still open.
    if ((pressed & kGalleryEventStartAction) != 0) return false;
    if ((pressed & kGallerySceneFlagAction) != 0) {
      FlipGallerySceneFlag();
    } else {
      // Here the still previews the event under the cursor, not the one held by the slot.
      still.pictureId = GetGalleryEventStill(static_cast<int32_t>(eventList.GetCurrentItem()));
    }
    return false;
  }
  if (listState == kGalleryEndingStatePositions) return positionList.Input();
  if (listState == kGalleryEndingStateOfficers) return officerList.Input();
  return false;
}

void StartGalleryEnding(CGalleryEndingWin* window) {
  if (window == nullptr) return;
  GalleryRequest* request = GetGalleryRequest();
  // Without a request nothing is posted, but the window finishes all the same.
  if (request != nullptr) {
    const GalleryCastTables* tables = GetGalleryEndingCastTables();
    for (int32_t slot = 0; slot < kGalleryEndingSlots; ++slot) {
      const int32_t event = GetGalleryEndingSlot(slot);
      request->sceneIds[slot] = event;
      // An event outside 0..39 reads -1 for every position.
      for (int32_t position = 0; position < kGalleryCastRows; ++position) {
        request->casts[slot][position] = GetGalleryCastOfficer(tables, event, position);
      }
    }
    // Posted after all slots and casts are written, so a reader of the request finds it complete.
    PostGalleryRequest(request, kGalleryRequestEnding);
  }
  window->Finish();
}

void OnGalleryEndingSlotEvent(void* target, int32_t event) {
  auto* window = static_cast<CGalleryEndingWin*>(target);
  if (window == nullptr) return;
  if (event == kEventDecide) {
    // A decide on a fixed slot is ignored without a sound.
    if (!IsFreeSlot(static_cast<int32_t>(window->slotList.GetCurrentItem()))) return;
    PlayUiSe3();
    window->listState = kGalleryEndingStateChoice;
    window->eventList.SetUp();
    window->slotList.Deactivate(kPlainDeactivate);
    window->eventList.Activate(kPlainActivate);
    SetCurFrameMessageOwner(kGalleryEndingChoiceMessage, true);
  } else if (event == kEventCancel) {
    PlayUiSe5();
    // The request is cleared before the window finishes, so a cancel does not leave an ending
    // asked for.
    ClearGalleryRequest(GetGalleryRequest());
    window->Finish();
  }
}

void OnGalleryEndingEventEvent(void* target, int32_t event) {
  auto* window = static_cast<CGalleryEndingWin*>(target);
  if (window == nullptr) return;
  const int32_t slot = static_cast<int32_t>(window->slotList.GetCurrentItem());
  // The slot list is inactive during the choice, so its cursor still marks the slot that opened
  // it.
  if (!IsFreeSlot(slot)) return;
  if (event == kEventDecide) {
    const int32_t chosen = static_cast<int32_t>(window->eventList.GetCurrentItem());
    // If the event is not unlocked the choice stays open and nothing is stored.
    if (!IsGalleryEventUnlocked(chosen)) return;
    PlayUiSe3();
    BackToSlots(window, &window->eventList);
    (void)SetGalleryEndingSlot(slot, chosen);
  } else if (event == kEventCancel) {
    PlayUiSe5();
    BackToSlots(window, &window->eventList);
  }
}

void OnGalleryEndingPositionEvent(void* target, int32_t event) {
  auto* window = static_cast<CGalleryEndingWin*>(target);
  if (window == nullptr) return;
  if (event == kEventDecide) {
    PlayUiSe3();
    window->listState = kGalleryEndingStateOfficers;
    window->positionList.Deactivate(kPlainDeactivate);
    window->officerList.Activate(kPlainActivate);
    // The row is remembered because the officer listener needs it later to find the position being
    // cast.
    SetGalleryCurrentPositionRow(static_cast<int32_t>(window->positionList.GetCurrentItem()));
    RebuildGalleryOfficerList(&window->officerList);
  } else if (event == kEventCancel) {
    PlayUiSe5();
    BackToSlots(window, &window->positionList);
  }
}

void OnGalleryEndingOfficerEvent(void* target, int32_t event) {
  auto* window = static_cast<CGalleryEndingWin*>(target);
  if (window == nullptr) return;
  if (event == kEventDecide) {
    GalleryCastTables* tables = GetGalleryEndingCastTables();
    const int32_t current = GetGalleryEndingCurrentEvent();
    // The remembered row is not yet a position: it is first translated for the current event, and
    // the officer is stored under the result.
    const int32_t position = GetGalleryCastRowPosition(tables, current, GetGalleryCurrentPositionRow());
    (void)SetGalleryCastOfficer(tables, current, position, static_cast<int32_t>(window->officerList.GetCurrentItem()));
    PlayUiSe3();
    // Decide and cancel both return to the positions and not to the slots, so several can be cast
    // in a row.
    BackToPositions(window);
  } else if (event == kEventCancel) {
    PlayUiSe5();
    BackToPositions(window);
  }
}
