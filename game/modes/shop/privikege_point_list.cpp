/*
 * Names the shop menu's lines from consecutive system text rows and lets every item through the
 * list's filter.
 */
#include "game/modes/shop/privikege_point_list.h"

#include "game/data/tables/text_tables.h"

namespace UiFilteringFunc {
namespace PrivikegePoint {

bool IsOwn(int32_t, int32_t) { return true; }

}  // namespace PrivikegePoint
}  // namespace UiFilteringFunc

namespace {

bool IsPrivikegePointItem(int32_t item) { return item >= 0 && item < kPrivikegePointItems; }

}  // namespace

const char* GetPrivikegePointText(int32_t item) {
  // Item 2 reads row 2750; -1 or 3 falls back to row 2748.
  return GetSystemText(kPrivikegePointTextRow + (IsPrivikegePointItem(item) ? item : 0));
}

void CUiSimpleLinePrivikegePoint::Update() {
  if (!IsPrivikegePointItem(static_cast<int32_t>(item))) item = OPTION_SP_POINT_0;
  text = GetPrivikegePointText(static_cast<int32_t>(item));
  fitWidth = 0.0f;
}
