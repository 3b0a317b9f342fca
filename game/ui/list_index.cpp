/*
 * Places a list's column-head strip from the list's area, builds it on Update from the stored
 * position and width, and queues it on Draw, so a new placement shows only after the next Update.
 */
#include "game/ui/list_index.h"

#include "game/ui/draw_list_2d.h"
#include "game/ui/list_ctrl.h"
#include "game/ui/widget_frames.h"

void CListIndexCtrl::Place(CListBase* list) {
  if (list == nullptr) return;
  x = static_cast<float>(list->areaLeft) + 2.0f;
  y = static_cast<float>(list->areaTop) - 30.0f;
  const float lineWidth = ListFirstLineWidth(list);
  width = lineWidth - 4.0f;
}

void CListIndexCtrl::PlaceBesideTabs(const CListBase* list) {
  // Place or Clear decides the width kept here.
  if (list == nullptr) return;
  x = static_cast<float>(list->areaLeft) + 19.0f;
  y = static_cast<float>(list->areaTop) - 40.0f;
}

void CListIndexCtrl::Update() { SetupSheetStrip1(&strip, Point2D{x, y}, width); }

void CListIndexCtrl::Draw() { PushDrawEntry(&strip, &strip + 1, kDrawLayerAll); }

void CListPlate::Draw() { PushDrawEntry(&pieces[0], &pieces[9], kDrawLayerAll); }
