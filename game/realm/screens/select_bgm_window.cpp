/*
 * Turns a decided list item into a track, records the result and plays it, or falls back to the
 * residence scene's own music. List events arrive through the handler set in SetUp: decide leads
 * to Choose and leaves the control open, while cancel closes it before the window callback runs.
 */
#include "game/realm/screens/select_bgm_window.h"

#include "game/data/state/realm_player_record.h"
#include "game/realm/screens/residence_scene_ops.h"
#include "game/realm/screens/select_castle_window.h"
#include "game/ui/ui_services.h"
#include "sound/managers/bgm_manager.h"

namespace {

constexpr int32_t kBgmDecide = 1;
constexpr int32_t kBgmCancel = 2;

int32_t lastChosenMusic = -1;

bool IsTrack(int32_t n) { return n >= 0 && n < kBgmTrackCount; }

void PlayResidenceTrack(int32_t track) { PlayBgm(track, 1, nullptr, kResidenceMusicVolume); }

}  // namespace

int32_t ResolveResidenceMusicItem(int32_t item) {
  // The residence belongs to a realm game: its own music rules apply.
  if (item == kLoadingBgmRandomItem) return PickPlayableBgm(false);
  // Item 12 comes back as 12; item 850 lies past the last track and becomes -1.
  return IsTrack(item) ? item : -1;
}

int32_t GetLastChosenMusic() { return lastChosenMusic; }

void CSelectBGMWindow::SetUp() {
  panel.x = 634.0f;
  panel.y = 402.0f;
  panel.width = 550.0f;
  panel.height = 130.0f;
  list.x = 97.0f;
  list.y = 136.0f;
  list.eventTarget = this;
  list.eventHandler = [](void* target, int32_t code) { static_cast<CSelectBGMWindow*>(target)->OnListEvent(code); };
  list.SetUp();
  AddChild(&panel);
  AddChild(&list);
}

void CSelectBGMWindow::TearDown() {
  RemoveChild(&panel);
  RemoveChild(&list);
}

void CSelectBGMWindow::Open(int32_t open, int32_t, int32_t) {
  if (open != 0) {
    list.SetFocusWindow(true);
    list.SetDefaultFilterParam();
    list.Activate(1);
    panel.Activate(2);
  } else {
    list.Deactivate(14);
    panel.Deactivate(15);
  }
  GetUiServices().setCurrentMessageOwner(kAppearanceMessageOwner, false);
}

void CSelectBGMWindow::OnListEvent(int32_t code) {
  if (code == kBgmCancel) {
    Open(0, 1, 0);
    CallWindowCallback(this);
  } else if (code == kBgmDecide) {
    Choose(static_cast<int32_t>(list.GetCurrentItem()));
  }
}

void CSelectBGMWindow::Choose(int32_t item) {
  const int32_t track = ResolveResidenceMusicItem(item);
  chosenTrack = track;
  lastChosenMusic = track;
  // Stored ahead of the range test, so a choice of none is kept as -1 and not as the fallback
  // track that plays in its place.
  SetLastWord(GetRealmPlayerRecord(), track);
  if (IsTrack(track)) {
    PlayResidenceTrack(track);
    playingChosen = 1;
    return;
  }
  // Without an installed residence this answers -1, so choosing none then fades the music out over
  // 500 ms.
  const int32_t fallback = GetResidenceSceneOps().defaultMusic();
  if (IsTrack(fallback)) {
    PlayResidenceTrack(fallback);
  } else {
    StopBgm(kResidenceMusicFadeMs);
  }
  playingChosen = 0;
}
