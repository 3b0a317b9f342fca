/*
 * Steps the costume list of one gallery character: the cursor feeds a preview timer, and a decided
 * costume goes into the live progress copy. Ending takes two steps: decide or cancel sets
 * finished, and the next step dresses the model in the stored costume and calls the owner.
 * SetUpCostumeList must name a character first, or nothing is stored or put back.
 */
#include "game/modes/gallery/screens/gallery_costume_list.h"

#include "engine/core/pad_state_block.h"
#include "game/data/state/content_availability.h"
#include "game/data/state/game_progress_data.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/modes/gallery/screens/gallery_chara.h"
#include "game/modes/gallery/screens/gallery_chara_model_win.h"
#include "game/ui/list_data_base.h"
#include "game/ui/ui_state.h"
#include "sound/managers/se_manager.h"

namespace {

GameProgressCopy* LiveProgress() { return SelectProgressCopy(GetGameProgressData(), false); }

}  // namespace

int32_t GalleryCostumePreview::Step(int32_t costumeUnderCursor, int32_t ticks) {
  if (costumeUnderCursor != lastCostume) {
    lastCostume = costumeUnderCursor;
    pending = 1;
    counter = 0;
    return -1;
  }
  if (pending == 0) return -1;
  counter += ticks;
  // At one tick a step, the 15 steps after a move bring the counter to 15 and still give -1; the
  // 16th gives the costume.
  if (counter <= kGalleryCostumePreviewTicks) return -1;
  // Cleared so that one rest gives its costume once, not in each later step.
  pending = 0;
  return costumeUnderCursor >= 0 && costumeUnderCursor < kCostumeCount ? costumeUnderCursor : -1;
}

int32_t CUiChangeCostumeListWindow::StoredCostume() const {
  if (!IsGalleryCharacter(character)) return -1;
  return GetAvailableCostumeOf(character, LiveProgress());
}

bool CUiChangeCostumeListWindow::Input() {
  // The dispatch is skipped in the step that reports the end, so the cursor cannot move any more.
  const bool took = finished == 0 && DispatchPadInput();
  const PadStateBlock* pads = GetPadStateBlock();
  const uint32_t pressed = pads != nullptr ? GetPressed(pads, 0) : 0;
  return StepInput(took, pressed, GetButtonMaskA(pads), GetButtonMaskB(pads), GetStepTicks()) || took;
}

bool CUiChangeCostumeListWindow::StepInput(bool listTook, uint32_t pressed, uint32_t decideMask, uint32_t cancelMask,
                                           int32_t ticks) {
  if (finished != 0) {
    // The model wears what is stored, whatever the preview left on it (a
    // list never set up for a character leaves the model alone).
    if (const int32_t stored = StoredCostume(); stored >= 0) SetGalleryCostume(GetModelViewerContext(), stored);
    // Cleared before the callback, so the list is ready if the owner sets it up again from there.
    finished = 0;
    CallWindowCallback(this);
    return true;
  }
  const int32_t underCursor = GetCurrentItem();
  bool took = false;
  if (!listTook) {
    if ((pressed & decideMask) != 0) {
      if (IsGalleryCharacter(character) && underCursor >= 0 && underCursor < kCostumeCount) {
        SetCostumeOf(LiveProgress(), character, underCursor);
      }
      // Decide ends the list even when there was no valid costume to store.
      finished = 1;
      took = true;
    } else if ((pressed & cancelMask) != 0) {
      const int32_t stored = StoredCostume();
      // If the cursor is back on the stored costume while the model still wears a preview, the
      // finishing step puts it right.
      if (stored >= 0 && underCursor != stored) SetGalleryCostume(GetModelViewerContext(), stored);
      finished = 1;
      PlayUiSe5();
      took = true;
    }
  }
  if (finished == 0) {
    const int32_t shown = preview.Step(underCursor, ticks);
    if (shown >= 0) SetGalleryCostume(GetModelViewerContext(), shown);
  }
  return took;
}

void SetUpCostumeList(CUiChangeCostumeListWindow* list, int32_t character) {
  if (list == nullptr || !IsGalleryCharacter(character)) return;
  list->SetFilterParam(character);
  // Set before StoredCostume is called below, which reads it.
  list->character = character;
  SetCostumeListSubject(character);
  UiListBase::SelectId(list->Data(), list->StoredCostume());
  list->finished = 0;
  list->preview = GalleryCostumePreview{};
  // With lastCostume left at -1, the first step would take the opening cursor for a move and start
  // a wait.
  list->preview.lastCostume = list->GetCurrentItem();
}
