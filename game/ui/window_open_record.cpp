/*
 * Drives the open and close animation of a window record and lends the screen's message owner to a
 * window of the owner-taking kind. Opening stores the kind and then saves the owner into the
 * record; closing needs both again, so the kind has to last until the closing animation ends.
 * Stepping makes the timed transitions between those calls.
 */
#include "game/ui/window_open_record.h"

#include "game/ui/shared_ui_records.h"
#include "game/ui/ui_services.h"

void OpenWindowRecord(WindowOpenRecord* record, int32_t kind, bool instant) {
  if (record->state == kUiShown || record->state == kUiOpening) return;
  if (instant || record->state == kUiHidden) {
    record->counter = 0;
    record->blink = 0;
    record->delay = 0;
  }
  record->state = instant ? kUiShown : kUiOpening;
  // SaveMessageOwner gets the raw argument: an out-of-range kind takes no owner, and the cleared
  // savedOwned then makes the later restore do nothing, even if the kept kind is 1.
  if (kind >= 0 && kind < kWindowKinds) record->kind = kind;
  SaveMessageOwner(kind, record);
}

void CloseWindowRecord(WindowOpenRecord* record, bool instant) {
  if (record->state == kUiHidden || record->state == kUiClosing) return;
  if (instant || record->state == kUiShown) {
    record->counter = 0;
    record->delay = 0;
  }
  record->state = instant ? kUiHidden : kUiClosing;
  RestoreMessageOwner(record, instant);
}

void SaveMessageOwner(int32_t kind, WindowOpenRecord* record) {
  // Cleared ahead of the early returns, so a reused record cannot hand back the owner of an
  // earlier opening.
  record->savedOwned = 0;
  record->savedOwnerId = -1;
  if (kind != kWindowKindTakesOwner) return;
  const UiMessageOwner screen = GetUiServices().currentMessageOwner();
  if (screen.owned == nullptr || screen.ownerId == nullptr) return;
  record->savedOwned = *screen.owned;
  if (record->savedOwned == 0) return;
  record->savedOwnerId = *screen.ownerId;
  // The window speaks for itself while it is open: the panel naming the
  // screen's speaker goes at once.
  if (GuideBar* panel = GetGuideBar()) panel->state = kUiHidden;
  *screen.owned = 0;
  *screen.ownerId = -1;
}

void RestoreMessageOwner(WindowOpenRecord* record, bool immediate) {
  if (record->kind != kWindowKindTakesOwner || record->savedOwned == 0) return;
  GetUiServices().setCurrentMessageOwner(record->savedOwnerId, immediate);
}

void StepWindowRecord(WindowOpenRecord* record, int32_t ticks) {
  switch (record->state) {
    case kUiHidden: break;
    case kUiOpening:
    case kUiClosing:
      // The kind lasts only while the window is open.
      if (StepUiOpenClose(&record->state, &record->counter, ticks)) record->kind = 0;
      break;
    case kUiShown: record->blink = (record->blink + ticks) % kUiBlinkTicks; break;
    default: record->state = kUiHidden; break;
  }
}
