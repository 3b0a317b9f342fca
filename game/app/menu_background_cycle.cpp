#include "game/app/menu_background_cycle.h"

#include <cmath>

#include "engine/core/frame_timer.h"
#include "engine/core/memory/render_lock.h"
#include "engine/gfx/dx9_tex_context.h"
#include "game/app/game_settings.h"
#include "game/app/platform_utilities.h"
#include "game/ui/draw_list_2d.h"

namespace {

constexpr int32_t kBackgroundLayer = 1;
// pi / 2 in single precision.
constexpr float kQuarterTurn = 1.5707963705062866f;

void HideGroup(CPrimSprt* group) { SetBackgroundPicture(nullptr, group); }

void AdvanceLocked(MenuBackgroundCycle* cycle) {
  // With no picture the next one would be taken modulo 0: an empty cycle
  // counts as inactive.
  if ((cycle->flags & kMenuBackgroundActive) == 0 || cycle->count == 0) return;
  const uint32_t count = cycle->count < kMenuBackgroundPictures ? cycle->count : kMenuBackgroundPictures;
  const uint32_t period = GetGameSettings().texture.load() == 0 ? 2u : 12u;
  const uint32_t current = cycle->phase / period;
  const float fraction = static_cast<float>(cycle->phase % period) / static_cast<float>(period);
  const uint32_t next = (current + 1) % count;
  const auto alpha = static_cast<int32_t>(255.0f * cosf(fraction * kQuarterTurn));
  const auto shown = [current, next](int32_t group) {
    return group >= 0 && (static_cast<uint32_t>(group) == current || static_cast<uint32_t>(group) == next);
  };
  if (cycle->shownCount != count) {
    // Another set of pictures: every group below the count is hidden once.
    for (uint32_t i = 0; i < count; ++i) {
      if (i != current && i != next) HideGroup(cycle->sprites[i]);
    }
    // Groups shown under a larger count are past the new one's loop.
    for (const int32_t group : {cycle->shownCurrent, cycle->shownNext}) {
      if (group >= 0 && static_cast<uint32_t>(group) >= count && static_cast<uint32_t>(group) < kMenuBackgroundPictures) {
        HideGroup(cycle->sprites[group]);
      }
    }
    cycle->shownCount = count;
  } else {
    // Only the groups that showed a picture can need hiding.
    for (const int32_t group : {cycle->shownCurrent, cycle->shownNext}) {
      if (group >= 0 && static_cast<uint32_t>(group) < count && !shown(group)) HideGroup(cycle->sprites[group]);
    }
  }
  cycle->shownCurrent = -1;
  if (current < count) {
    SetBackgroundPicture(cycle->pictures[current], cycle->sprites[current]);
    SetSpriteAlpha(cycle->sprites[current], kTiledBackgroundTiles, static_cast<uint8_t>(alpha));
    cycle->shownCurrent = static_cast<int32_t>(current);
  }
  if (next != current) {
    SetBackgroundPicture(cycle->pictures[next], cycle->sprites[next]);
    SetSpriteAlpha(cycle->sprites[next], kTiledBackgroundTiles, static_cast<uint8_t>(255 - alpha));
  }
  cycle->shownNext = static_cast<int32_t>(next);
  const int32_t ticks = GetCurrentTicksPerFrame();
  cycle->phase = (cycle->phase + static_cast<uint32_t>(ticks > 0 ? ticks : 1)) % kMenuBackgroundCycleTicks;
}

}  // namespace

MenuBackgroundCycle::MenuBackgroundCycle() {
  for (CPrimSprt* group : sprites) HideGroup(group);
}

MenuBackgroundCycle* GetMenuBackgroundCycle() {
  static MenuBackgroundCycle cycle;
  return &cycle;
}

void SetBackgroundPicture(const hxgl::CDX9TexContext* picture, CPrimSprt* group) {
  SetTiledBackground(group, picture);
  for (uint32_t t = 0; t < kTiledBackgroundTiles; ++t) {
    group[t].header = WithOutputPreset(group[t].header, kMenuBackgroundOutputPreset);
  }
}

void AdvanceMenuBackgroundCycle(MenuBackgroundCycle* cycle) {
  if (cycle == nullptr) return;
  // The message pump runs on the frame-step worker too. Under the render
  // lock (a recursive lock: the main thread's pump already holds it when it
  // presents) so that a drawer of these sprites, once one draws them, takes
  // the same lock; nothing draws the cycle yet.
  LockRender();
  AdvanceLocked(cycle);
  UnlockRender();
}

void DrawMenuBackgroundCycle(MenuBackgroundCycle* cycle) {
  if (cycle == nullptr || (cycle->flags & kMenuBackgroundActive) == 0 || cycle->count == 0) return;
  // A full list drops the background; the flush runs all the same.
  const CPrimSprt* first = &cycle->sprites[0][0];
  PushDrawEntry(first, first + kMenuBackgroundPictures * kTiledBackgroundTiles, kBackgroundLayer);
  Flush2DDrawList(kBackgroundLayer);
}

void ReleaseMenuBackgroundCycle(MenuBackgroundCycle* cycle) {
  if (cycle == nullptr) return;
  // The pump may be advancing the cycle on the worker: the same lock.
  LockRender();
  for (CPrimSprt* group : cycle->sprites) HideGroup(group);
  for (hxgl::CDX9TexContext*& picture : cycle->pictures) hxgl::HoldTexContext(&picture, nullptr);
  cycle->count = 0;
  cycle->shownCurrent = cycle->shownNext = -1;
  cycle->shownCount = 0;
  UnlockRender();
}

void StopMenuBackgroundCycle(MenuBackgroundCycle* cycle) {
  if (cycle == nullptr) return;
  ReleaseMenuBackgroundCycle(cycle);
  cycle->flags = 0;
  PresentBlankFramesOnMain(2);
}
