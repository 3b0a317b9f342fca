/*
 * Fills two parallel arrays up to count, once, in the constructor; the flag word is not read again
 * while the window lives.
 */
#include "game/realm/strategy/handle_window.h"

#include "game/data/state/realm_calendar_block.h"
#include "game/data/tables/text_tables.h"

namespace {

// The realm's setting that lets a plant be handled the second way.
constexpr uint32_t kSecondHandlingBit = 1u;

}  // namespace

CDominyHandleWindow::CDominyHandleWindow() : CDominyWindowBase(false) {
  optionIds[0] = 0;
  optionTexts[0] = GetSystemText(kHandleOptionText0);
  count = 1;
  const RealmCalendarBlock* calendar = GetRealmCalendarBlock();
  if (calendar != nullptr && (calendar->flagWord & kSecondHandlingBit) != 0) AddSecondOption();
}

void CDominyHandleWindow::AddSecondOption() {
  if (count >= kHandleOptions) return;
  optionIds[count] = 1;
  optionTexts[count] = GetSystemText(kHandleOptionText1);
  ++count;
}

// Tested against count as well as the array size: with one option, a cursor of 1 gives -1 and
// OnDecide refuses.
int32_t CDominyHandleWindow::CursorOption() const {
  return cursor >= 0 && cursor < count && cursor < kHandleOptions ? optionIds[cursor] : -1;
}
