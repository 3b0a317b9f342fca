#include "game/realm/battle/screens/dominy_online_window.h"

#include "game/data/tables/text_tables.h"
#include "game/ui/ui_services.h"

void CDominyOnlineWindow::SetUp() {
  waiting.SetUp();
  waiting.x = kOnlineWaitingX;
  waiting.y = kOnlineWaitingY;
  if (!IsChild(&waiting)) AddChild(&waiting);
}

void CDominyOnlineWindow::TearDown() { RemoveChild(&waiting); }

bool CDominyOnlineWindow::OnInput() {
  switch (state) {
    case ONLINE_WINDOW_CLOSE:
      // Idle before the owner hears of it, so that a state the owner sets
      // from its listener (waiting again) is the one the next step runs.
      state = ONLINE_WINDOW_IDLE;
      cancelListener.Call();
      waiting.Deactivate(kTransitionFadeOut);
      break;
    case ONLINE_WINDOW_CLOSE_NEXT: state = ONLINE_WINDOW_CLOSE; break;
    case ONLINE_WINDOW_SHOW_WAITING:
      waiting.Activate(kTransitionFadeIn);
      state = ONLINE_WINDOW_WAITING;
      break;
    case ONLINE_WINDOW_SHOW_MESSAGE: {
      waiting.Activate(kTransitionFadeIn);
      const UiServices& ui = GetUiServices();
      (void)ui.openFrameNotice(GetSystemText(kOnlineWaitTextRow), 0);
      ui.setFrameMessageCallback(this, &OnWaitMessageEnd);
      state = ONLINE_WINDOW_MESSAGE_SHOWN;
      break;
    }
    default: break;  // idle, waiting, ended, shown and held take no step
  }
  return false;
}

void CDominyOnlineWindow::OnWaitMessageEnd(void* window) {
  if (window != nullptr) static_cast<CDominyOnlineWindow*>(window)->state = ONLINE_WINDOW_MESSAGE_ENDED;
}
