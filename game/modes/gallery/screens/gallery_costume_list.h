#pragma once
// CUiChangeCostumeListWindow: the costume list of the character gallery.
// It lists the costumes the character may wear (the costume lists' shared
// filter, lines and model), shows the costume under the cursor on the
// gallery's model once the cursor rests on it, stores a decided costume as
// the character's costume in the progress data, and on cancel puts the
// stored costume back on the model. Its end is reported once through the
// owner callback (userData, callback), one step after the decision.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/realm/screens/change_costume_list_window.h"

// The costume preview follows once its counter exceeds this.
inline constexpr int32_t kGalleryCostumePreviewTicks = 15;

// The costume list's preview: a costume change under the cursor starts a
// new wait; while it waits the counter grows by `ticks`. The costume to
// show (0..63) once the counter has exceeded 15, else -1.
struct GalleryCostumePreview {
  int32_t lastCostume = -1;
  uint8_t pending = 0;
  int32_t counter = 0;

  int32_t Step(int32_t costumeUnderCursor, int32_t ticks);
};

class CUiChangeCostumeListWindow : public CListWindow<CChangeCostumeListMVC> {
 public:
  // Slot 6: the pad step of the list, then decide, cancel and the preview
  // (see StepInput).
  bool Input() override;
  // One step on this frame's input: `listTook` the list's own dispatch
  // took it, `pressed` the pressed buttons, `decideMask` and `cancelMask`
  // the pad state's masks, `ticks` the frame's step count. True when the
  // step took the input.
  bool StepInput(bool listTook, uint32_t pressed, uint32_t decideMask, uint32_t cancelMask, int32_t ticks);

  // Decide and cancel are read by the input step itself, so the dispatch
  // only moves the cursor.
  bool IsDecideRefused() override { return false; }
  bool OnDecide() override { return false; }
  bool OnCancel() override { return false; }

  // The costume the character has stored (-1 for no character).
  int32_t StoredCostume() const;

  int32_t character = -1;
  uint8_t finished = 0;
  GalleryCostumePreview preview;
};

// Fills the list for `character`: nothing for no character (below 0 or
// from 100 up); else the list filtered for the character, the character
// stored in it and named as the lines' subject, the cursor put on the
// character's stored costume, the preview waiting for a cursor move.
void SetUpCostumeList(CUiChangeCostumeListWindow* list, int32_t character);
