#include "game/modes/gallery/screens/gallery_loading.h"

#include "game/modes/edit/model_viewer_context.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/ui_state.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr int32_t kWaitCursorVariant = 0;
constexpr int32_t kLayer = 0;
// The cursor's look repeats every 60 ticks.
constexpr int32_t kWaitCursorCycleTicks = 60;

void HideSprites(CPrimSprt (&sprites)[kGalleryLoadingSprites]) {
  for (CPrimSprt& sprite : sprites) sprite.SetHidden(true);
}

}  // namespace

void CGalleryLoading::UpdateContents() {
  if (state != kWindowOpen) {
    HideSprites(sprites);
    return;
  }
  DrawWaitCursor(kWaitCursorVariant, sprites, counter);
  // Kept within one cycle of the cursor's look, so a long wait never runs
  // the counter past int32.
  counter = (counter + GetStepTicks()) % kWaitCursorCycleTicks;
}

void CGalleryLoading::DrawContents() {
  const ModelViewerContext* viewer = GetModelViewerContext();
  if (viewer->visible == 0 || !IsViewerContentLoading(viewer)) {
    HideSprites(sprites);
    return;
  }
  PushDrawEntry(&sprites[0], &sprites[kGalleryLoadingSprites], kLayer);
}
