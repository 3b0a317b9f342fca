/*
 * Edits the followers of one officer with two lists that take turns holding the input: the slot
 * list picks the place, the candidate list picks who fills it. Events from each list arrive
 * through static handlers, and inputChild decides which list is listened to. Changes are not made
 * in the slot table itself: they go through the minion routines, after which the table is rebuilt
 * from the officer in slot 0. SetSuperior has to run before Open, which reads the cursor's officer
 * for the detail panel.
 */
#include "game/realm/screens/dominy_command_appoint_minion_sel.h"

#include "game/data/state/officer_record.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/prefect_appointment.h"
#include "game/realm/realm_accessors.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/ui_state.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/widget_frames.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr int32_t kCodeDecide = 1;
constexpr int32_t kCodeCancel = 2;
constexpr int32_t kCodeRelease = 3;
constexpr int32_t kCodeDone = 11;
constexpr int32_t kCodeFirstMove = 13;
constexpr int32_t kCodeLastMove = 16;
constexpr int32_t kColourCursor = 0;
constexpr int32_t kColourLine = 4;
constexpr int32_t kRowLayer = 0;
constexpr float kRowPitch = 38.0f;
constexpr Point2D kRowPanelSize{368.0f, 52.0f};
constexpr Point2D kPositionIconAt{37.0f, 6.0f};
constexpr Point2D kNameAt{120.0f, 14.0f};
constexpr Point2D kLandAt{312.0f, 14.0f};
constexpr int32_t kPositionIconFirst = 6;
constexpr int32_t kPositions = 10;
constexpr int32_t kLastSlot = kMinionSlotCount - 1;
constexpr float kSlotListX = 97.0f;
constexpr float kSlotListY = 136.0f;
constexpr int32_t kListOpenKind = 5;
constexpr int32_t kListCloseKind = 18;
constexpr int32_t kDetailMode = 2;

void OnMinionSlotEvent(void* window, int32_t code) {
  if (window != nullptr) static_cast<CDominyCommandAppointMinionSel*>(window)->OnSlotEvent(code);
}
void OnMinionCandidateEvent(void* window, int32_t code) {
  if (window != nullptr) static_cast<CDominyCommandAppointMinionSel*>(window)->OnCandidateEvent(code);
}

}  // namespace

// ------------------------------------------------------------ the slot list

int32_t CDominyCommandAppointMinionSlotSel::CursorOfficer() const {
  // Both an out-of-range cursor and an empty slot give -1, so callers need one check only.
  if (cursorSlot < 0 || cursorSlot >= kMinionSlotCount) return -1;
  const int32_t officer = slots.slots[cursorSlot].officer;
  return IsOfficer(officer) ? officer : -1;
}

// A held key stops at slot 0, because the move is refused there; a fresh press wraps to the last
// slot. OnDown mirrors this at the other end.
bool CDominyCommandAppointMinionSlotSel::OnUp(bool fresh) {
  if (cursorSlot > 0) {
    --cursorSlot;
    return true;
  }
  if (!fresh) return false;
  cursorSlot = kLastSlot;
  return true;
}

bool CDominyCommandAppointMinionSlotSel::OnDown(bool fresh) {
  if (cursorSlot < kLastSlot) {
    ++cursorSlot;
    return true;
  }
  if (!fresh) return false;
  cursorSlot = 0;
  return true;
}

// Slot 0 is excluded because it holds the superior himself, who is not one of the followers to
// release.
bool CDominyCommandAppointMinionSlotSel::OnPadBit20(bool fresh) {
  return fresh && cursorSlot >= 1 && CursorOfficer() >= 0;
}

// Counts step ticks as the clock for the row frame's blinking in DrawContents.
void CDominyCommandAppointMinionSlotSel::OnUpdate() { frameCounter += GetStepTicks(); }

void CDominyCommandAppointMinionSlotSel::DrawContents() {
  for (int32_t slot = 0; slot < kMinionSlotCount; ++slot) {
    // Everything is hidden first because the whole struct is pushed below, whatever the slot
    // holds. Without this an emptied slot would keep its last officer's texts. The minions and
    // lands parts are not filled in here, so they stay hidden.
    AppointmentPostRowPrims& prims = rowPrims[slot];
    prims.positionIcon.SetHidden(true);
    prims.name.SetHidden(true);
    prims.land.SetHidden(true);
    prims.minions.SetHidden(true);
    prims.lands.SetHidden(true);
    const MinionSlot& entry = slots.slots[slot];
    // Rows are 38 apart, so slot 3 starts 114 below the window's top.
    const Point2D origin{x, y + kRowPitch * static_cast<float>(slot)};
    // An empty slot still shows its panel, so the cursor can rest on it.
    DrawBlinkRowFrame(prims.frames, frameCounter, origin, kRowPanelSize, slot == cursorSlot);
    if (IsOfficer(entry.officer)) {
      auto at = [&origin](Point2D offset) { return Point2D{origin.x + offset.x, origin.y + offset.y}; };
      const int32_t colour = slot == cursorSlot ? kColourCursor : kColourLine;
      if (entry.position >= 0 && entry.position < kPositions) {
        // Positions 0..9 map to sprites 6..15; position 2, for example, uses sprite 8. Outside
        // that range the icon stays hidden.
        SetSheetSprite(&prims.positionIcon, WINDOW_SHEET_MARK, kPositionIconFirst + entry.position,
                       at(kPositionIconAt), 1.0f);
      }
      LayAppointmentText(&prims.name, at(kNameAt), colour, GetAppointmentOfficerName(entry.officer));
      LayAppointmentText(&prims.land, at(kLandAt), colour,
                         entry.land >= 0 && entry.land < kLandCount ? GetLandName(entry.land) : "");
    }
    PushDrawEntry(&prims.frames[0], &prims + 1, kRowLayer);
  }
}

// --------------------------------------------------------------- the window

void CDominyCommandAppointMinionSel::SetUp() {
  // Both lists get the same place, so the candidate list opens where the frozen slot list stands.
  PlaceDominyWindow(&slotSel, kSlotListX, kSlotListY);
  slotSel.eventTarget = this;
  slotSel.eventHandler = &OnMinionSlotEvent;
  list.SetUp();
  // The pointer is copied here, so `help` has to be set before SetUp for the list to receive it.
  list.help = help;
  list.eventTarget = this;
  list.eventHandler = &OnMinionCandidateEvent;
  PlaceDominyWindow(&list, kSlotListX, kSlotListY);
  for (CWindow* child : {static_cast<CWindow*>(&slotSel), static_cast<CWindow*>(&list)}) {
    if (!IsChild(child)) AddChild(child);
  }
  detail.Acquire(this);
}

// Puts the officer in slot 0 with his followers after him, and returns the cursor to slot 0 so
// that it does not point into the previous officer's followers.
void CDominyCommandAppointMinionSel::SetSuperior(int32_t officer) {
  (void)BuildOfficerLinkTable(officer, &slotSel.slots);
  slotSel.cursorSlot = 0;
}

void CDominyCommandAppointMinionSel::Open(int32_t open, int32_t, int32_t) {
  if (open == 0) {
    slotSel.Deactivate(kListCloseKind);
    list.Deactivate(kListCloseKind);
    detail.Open(false);
    ClearInputChild();
    return;
  }
  detail.Show(slotSel.CursorOfficer(), kDetailMode);
  detail.Open(true);
  // The influence is set before the rebuild, since the rebuild is what applies it to the rows.
  list.SetFilterParamAt(kAppointmentSlotInfluence, GetAppointmentListInfluence());
  list.RebuildList();
  slotSel.Activate(kListOpenKind);
  SetInputChild(&slotSel);
  list.addedWord = 0;
  // Starts as the cancelled value; OnSlotEvent writes the real outcome just before the owner's
  // callback.
  list.resultFlag = 1;
  if (help != nullptr) {
    help->text = GetSystemText(kMinionHelpText);
    help->Activate(kTransitionFadeIn);
  }
  ShowGuideBar(kMinionHelpChoose, true);
}

void CDominyCommandAppointMinionSel::BackToSlots() {
  list.Deactivate(kListCloseKind);
  slotSel.Unfreeze();
  SetInputChild(&slotSel);
  ShowGuideBar(kMinionHelpSlots, true);
}

void CDominyCommandAppointMinionSel::OnSlotEvent(int32_t code) {
  // While the candidate list has the input, a slot list event is dropped; OnCandidateEvent has the
  // opposite guard. This keeps a late event from acting on the wrong list.
  if (inputChild != &slotSel) return;
  if (code == kCodeDecide) {
    if (slotSel.cursorSlot < 1 || slotSel.cursorSlot >= kMinionSlotCount) return;
    // Freezing keeps the slot cursor where it is, because OnCandidateEvent uses it to know which
    // slot to fill. BackToSlots undoes it.
    slotSel.Freeze();
    list.Activate(kListOpenKind);
    SetInputChild(&list);
    detail.Show(list.GetCurrentItem(), kDetailMode);
    ShowGuideBar(kMinionHelpChoose, true);
  } else if (code == kCodeCancel || code == kCodeDone) {
    list.resultFlag = code == kCodeCancel ? 1 : 0;
    CallWindowCallback(this);
  } else if (code == kCodeRelease) {
    // The same limits as OnPadBit20 are checked again, so slot 0 or an empty slot releases nobody.
    const int32_t officer = slotSel.cursorSlot >= 1 ? slotSel.CursorOfficer() : -1;
    if (officer < 0) return;
    (void)ReleaseMinionToRuler(officer);
    (void)BuildOfficerLinkTable(slotSel.slots.slots[0].officer, &slotSel.slots);
  } else if (code >= kCodeFirstMove && code <= kCodeLastMove) {
    detail.Show(slotSel.CursorOfficer(), kDetailMode);
  }
}

void CDominyCommandAppointMinionSel::OnCandidateEvent(int32_t code) {
  if (inputChild != &list) return;
  if (code == kCodeDecide) {
    // The superior is read before the table is rebuilt. The cursor slot's present officer is
    // passed along as the one being replaced, or -1 when the slot is empty.
    const int32_t superior = slotSel.slots.slots[0].officer;
    (void)AssignMinion(superior, slotSel.CursorOfficer(), list.GetCurrentItem());
    (void)BuildOfficerLinkTable(superior, &slotSel.slots);
    BackToSlots();
  } else if (code == kCodeCancel) {
    BackToSlots();
    // The detail still shows the candidate last looked at, so after a cancel it is set back to the
    // slot's officer.
    detail.Show(slotSel.CursorOfficer(), kDetailMode);
  } else if (code >= kCodeFirstMove && code <= kCodeLastMove) {
    detail.Show(list.GetCurrentItem(), kDetailMode);
  }
}
