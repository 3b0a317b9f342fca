#include "game/modes/edit/edit_page_support.h"

#include "game/actor/resource/chara_rsc_loader.h"
#include "game/modes/edit/model_viewer_context.h"

bool IsEditViewerBusy() { return IsViewerContentLoading(GetModelViewerContext()); }

bool EditModelWait::Step() {
  if (waiting == 0) return false;
  ++frames;
  if (frames < kEditModelWaitMinFrames) return true;
  const bool ready = !IsEditViewerBusy() && IsCharaRscLoaderIdle();
  // A model that never reports ready does not hold the page for ever.
  if (!ready && frames < kEditModelWaitMaxFrames) return true;
  waiting = 0;
  MarkViewerActor(GetModelViewerContext());
  return true;
}
