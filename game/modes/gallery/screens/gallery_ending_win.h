#pragma once
// The gallery's ending sub-screen. An ending plays five events in a row:
// the first and the last are fixed (events 16 and 17), the three between
// are chosen by the player among the unlocked events, by hand or at
// random. Each event of the ending is cast like a single event, in the
// ending's own casting tables. Starting leaves an ending request (five
// events, five casts) for the mode and ends the sub-screen; the mode plays
// the sequence and a new gallery screen reopens this sub-screen.
//
// List states: 0 slots, 1 choosing the event of slot 1..3, 2 the positions
// of the slot's event, 3 the officers. 0 <-> 1; 0 -> 2 by the cast action
// <-> 3.
//
// Sections: the ending slots, lines, lists, the window.
//
// Threads: the thread that steps the gallery screen (the main thread).

#include <cstdint>

#include "game/modes/gallery/screens/gallery_event_cast.h"
#include "game/modes/gallery/screens/gallery_event_win.h"
#include "game/modes/gallery/screens/gallery_still_win.h"
#include "game/modes/gallery/screens/gallery_sub_menu_win.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/list_sort/sorting_manager_tmpl.h"
#include "game/ui/list_view.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_line_tmpl.h"
#include "game/ui/ui_tab_tmpl.h"

// ------------------------------------------------------- the ending slots ---

inline constexpr int32_t kGalleryEndingSlots = 5;
inline constexpr int32_t kGalleryEndingSlotLines = 5;
inline constexpr int32_t kGalleryEndingSlotLayout = 55;
inline constexpr int32_t kGalleryEndingMessage = 115;
inline constexpr int32_t kGalleryEndingGuideRow = 179;
inline constexpr int32_t kGalleryEndingCastMessage = 8;
inline constexpr int32_t kGalleryEndingChoiceMessage = 387;
inline constexpr int32_t kGalleryEndingFreeSlotMessage = 338;
inline constexpr int32_t kGalleryEndingFixedSlotMessage = 378;
// The empty slot i shows system text row 1,786 + i; a filled slot's hint.
inline constexpr int32_t kGalleryEndingEmptySlotRow = 1786;
inline constexpr int32_t kGalleryEndingHintRow = 829;
inline constexpr int32_t kGalleryEndingStateSlots = 0;
inline constexpr int32_t kGalleryEndingStateChoice = 1;
inline constexpr int32_t kGalleryEndingStatePositions = 2;
inline constexpr int32_t kGalleryEndingStateOfficers = 3;
// Pad actions of the slot list.
inline constexpr uint32_t kGalleryEndingRandomAction = 0x1;
inline constexpr uint32_t kGalleryEndingCastAction = 0x800000;

// The event of slot 0..4; -1 outside (and for an empty slot).
int32_t GetGalleryEndingSlot(int32_t slot);
// Stores `event` into slot 1..3; false, nothing changed, for another slot.
bool SetGalleryEndingSlot(int32_t slot, int32_t event);
// The slot under the slot list's cursor, refreshed every frame.
int32_t GetGalleryEndingCurrentSlot();
void SetGalleryEndingCurrentSlot(int32_t slot);
// The event of the current slot; -1 when the slot is empty or outside 0..4.
int32_t GetGalleryEndingCurrentEvent();
// Slots 16, -1, -1, -1, 17 and the ending casting tables built, when the
// ending tables are not built in this visit yet.
void EnsureGalleryEndingTables();

// The events a slot may be given at random: 0..15 and 18 that are
// unlocked, in that order.
struct GalleryEndingCandidates {
  int32_t events[kGalleryEventIds];
  int32_t count;
};
void BuildGalleryEndingCandidates(GalleryEndingCandidates* candidates);
// Slots 1, 2 and 3 in turn, while the candidate count reaches the slot's
// number, take a drawn candidate, each different from the slots drawn
// before it; slots beyond the count keep their event. Steps the shared
// random generator.
void RandomizeGalleryEnding(const GalleryEndingCandidates* candidates);

namespace UiFilteringFunc {
namespace EndingTitle {
bool IsOwn(int32_t slot, int32_t parameter);
}  // namespace EndingTitle
namespace EndingEvent {
// Events 0..18 but 16 and 17 and those standing in a slot already.
bool IsOwn(int32_t event, int32_t parameter);
}  // namespace EndingEvent
namespace EndingPosition {
// A row with a role of the current slot's event in the ending tables.
bool IsOwn(int32_t row, int32_t parameter);
}  // namespace EndingPosition
}  // namespace UiFilteringFunc

// ------------------------------------------------------------------ lines ---

// A slot: its event's title (the empty slot's own text), and on the
// cursor line of a filled slot a hint box with a mark and the cast hint.
class CUiGalleryLineEndingTitle : public CUiLineTmpl<EVENT_ID> {
 public:
  void Update() override;
  void Draw() override;

  // The slot holds an event.
  bool reached = false;
  const char* title = "";
  const char* hint = "";
  // Queued as one range, in this order.
  CPrimStretch9 hintFrame;
  CPrimSprt mark;
  CPrimFont titleFont;
  CPrimFont hintFont;
};

class CUiGalleryLineEndingEventPosition : public CUiGalleryLinePositionBase {
 protected:
  int32_t EventOfRow() const override { return GetGalleryEndingCurrentEvent(); }
  const GalleryCastTables* Tables() const override { return GetGalleryEndingCastTables(); }
};

// ------------------------------------------------------------------ lists ---

using CGalleryEndingSlotList =
    CListMVCTmpl<kGalleryEndingSlots, kGalleryEndingSlotLines, CUiGalleryLineEndingTitle, CUiTabTmpl<int>,
                 CUiIndexTmpl<0>, CListLayout<kGalleryEndingSlotLayout>,
                 CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::EndingTitle::IsOwn, 0, 0, 0>>,
                 CSortingManagerTmpl<>>;
using CGalleryEndingEventList =
    CListMVCTmpl<kGalleryCatalogueEvents, kGalleryEventTitleLines, CUiGalleryLineEventTitle, CUiTabTmpl<int>,
                 CUiIndexTmpl<0>, CListLayout<kGalleryEventTitleLayout>,
                 CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::EndingEvent::IsOwn, 0, 0, 0>>,
                 CSortingManagerTmpl<>>;
using CGalleryEndingPositionList =
    CListMVCTmpl<kGalleryCastRows, kGalleryEventPositionLines, CUiGalleryLineEndingEventPosition, CUiTabTmpl<int>,
                 CUiIndexTmpl<0>, CListLayout<kGalleryEventPositionLayout>,
                 CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::EndingPosition::IsOwn, 0, 0, 0>>,
                 CSortingManagerTmpl<>>;

using CGalleryEndingSlotListWin = CListWindow<CGalleryEndingSlotList, EVENT_ID>;
using CGalleryEndingEventListWin = CListWindow<CGalleryEndingEventList, EVENT_ID>;
using CGalleryEndingPositionListWin = CListWindow<CGalleryEndingPositionList, POSITION_ID>;

// ------------------------------------------------------------- the window ---

class CGalleryEndingWin : public CGallerySubMenuWin {
 public:
  CGalleryEndingWin();
  ~CGalleryEndingWin() override = default;

  // Slot 6: the input step of the list state.
  bool Input() override;
  // Slot 13: list state 0; the four lists set up, placed, listened to and
  // linked; the ending tables built once per visit; the candidates
  // gathered; the still linked.
  void LinkChildren() override;
  void TearDown() override;
  // Slot 15: the current slot follows the slot cursor.
  void UpdateContents() override;
  void DrawContents() override {}
  // Slot 18: the still opening on the slot under the cursor, the focus,
  // the slot list active, the guides.
  void Open(bool immediate) override;
  // Slot 19: the still settled and closing, the slot list inactive, the
  // guides hidden.
  void Close(bool immediate) override;

  CGalleryEndingSlotListWin slotList;
  CGalleryEndingEventListWin eventList;
  CGalleryEndingPositionListWin positionList;
  CGalleryEventOfficerListWin officerList;
  CGalleryEventStillWin still;
  int32_t listState = kGalleryEndingStateSlots;
  GalleryEndingCandidates candidates{};
};

// The five slots' events and their casts from the ending tables (nine -1
// for an empty slot) become a pending ending request; the sub-screen ends.
void StartGalleryEnding(CGalleryEndingWin* window);
// The lists' listeners (target: the sub-screen).
void OnGalleryEndingSlotEvent(void* window, int32_t event);
void OnGalleryEndingEventEvent(void* window, int32_t event);
void OnGalleryEndingPositionEvent(void* window, int32_t event);
void OnGalleryEndingOfficerEvent(void* window, int32_t event);
