#include "game/realm/screens/honor_list_window.h"

#include "game/data/state/work_record28.h"

namespace {

constexpr float kHonourTextSize = 16.0f;

// The rank of title `title`: -1 without the table, past it, or for a rank
// word outside 0..4.
int32_t HonourRank(const WorkRecord28Table* table, int32_t title) {
  const WorkRecord28* record = GetWorkRecord28(table, title);
  return record != nullptr ? GetWorkRecord28Field(record, WORK_RECORD28_KIND) : -1;
}

}  // namespace

CDominyHonorListWindow::CDominyHonorListWindow() {
  for (int32_t& item : items) item = -1;
}

void CDominyHonorListWindow::SetUp() {
  textSize = kHonourTextSize;
  for (int32_t& word : positionWords) word = 0;
  visibleRows = kHonourListVisibleRows;
  refresh = 1;
  wantedRank = 0;
  shownRank = 0;
  FilterHonourList(0);
}

void CDominyHonorListWindow::ShowRank() {
  refresh = 1;
  shownRank = wantedRank;
  FilterHonourList(wantedRank);
}

int32_t CDominyHonorListWindow::CursorItem() const {
  const int32_t cursor = positionWords[kHonourListCursorWord];
  return cursor >= 0 && cursor < kHonourListItems ? items[cursor] : -1;
}

void CDominyHonorListWindow::FilterHonourList(int32_t rank) {
  const WorkRecord28Table* table = GetWorkRecord28Table();
  itemCount = 0;
  for (int32_t title = 0; title < kHonourListItems; ++title) {
    const int32_t titleRank = HonourRank(table, title);
    items[title] = -1;
    if (titleRank == rank) items[itemCount++] = title;
  }
  rowCount = (itemCount + kHonourListColumns - 1) / kHonourListColumns;
  for (int32_t& word : positionWords) word = 0;
}
