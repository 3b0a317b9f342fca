/*
 * Places a region window, pivots both its transition parts on that point, and passes decide and
 * cancel to listeners.
 */
#include "game/realm/strategy/region_info_base.h"

CDominyRegionWindowBase::CDominyRegionWindowBase(float atX, float atY) {
  x = atX;
  y = atY;
  showPart.pivotX = freezePart.pivotX = x;
  showPart.pivotY = freezePart.pivotY = y;
}

bool CDominyRegionWindowBase::OnDecide() {
  decideListener.Call();
  return true;
}

bool CDominyRegionWindowBase::OnCancel() {
  cancelListener.Call();
  return true;
}
