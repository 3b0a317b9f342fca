#pragma once
// COptionDataJointlyList: the plate behind the data-link screen's list, a
// list plate (list_index.h) that adds no primitive of its own. The screen
// sets the nine pieces up; the plate queues them as one range.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/ui/list_index.h"

class COptionDataJointlyList : public CListPlate {
 public:
  // The two-argument query that the plates share with the model and status
  // classes: a plate takes no request, whatever is asked.
  static bool TakesRequest(int32_t, int32_t) { return false; }
};
