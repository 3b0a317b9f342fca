#include "game/app/loading_pictures.h"

#include "engine/core/memory/program_heap.h"
#include "engine/core/memory/render_lock.h"
#include "engine/core/shared_random.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_surface.h"
#include "engine/gfx/dx9_tex_context.h"
#include "game/app/game_system.h"
#include "game/app/main_window.h"
#include "game/app/menu_background_cycle.h"
#include "game/app/texture_quality.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/archive/linkdata_archive.h"
#include "game/data/state/wallpaper_record.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/sprite_sheet.h"
#include "game/ui/tiled_background.h"

namespace {

// While this game-mode flag is set the saved progress copy is the one that
// counts.
constexpr uint32_t kFlagSavedProgress = 0x2000000u;

// The index ranges and the offsets that map them onto resource ids; the
// second and fourth ranges are checked against the picture table.
struct PictureRange {
  int32_t first, last, offset;
  bool checked;
};
constexpr PictureRange kPictureRanges[] = {
    {0, 161, 28295, false},
    {162, 498, 37423, true},
    {499, 512, 27958, false},
    {513, 999, 47869, true},
};

const PictureRange* FindRange(int32_t index) {
  for (const PictureRange& range : kPictureRanges) {
    if (index >= range.first && index <= range.last) return &range;
  }
  return nullptr;
}

bool IsPictureUsable(int32_t index) {
  const WallpaperTable* table = GetWallpaperTable();
  return table != nullptr && IsWallpaperValid(GetWallpaperRecord(table, index));
}

// Removes every copy of `value`; the new count.
int32_t RemoveAll(int32_t* list, int32_t count, int32_t value) {
  int32_t kept = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (list[i] != value) list[kept++] = list[i];
  }
  return kept;
}

// The 2D layer the loading picture's tiles are queued and flushed on.
constexpr int32_t kLoadingPictureLayer = 1;
constexpr uint32_t kLoadingClearAll = 63;
// Frames presented after the picture is drawn before the caller goes on.
constexpr int32_t kLoadingPictureFrames = 2;

// Clears the back buffer, draws the tiles into it and presents it; nothing
// while the device is lost or another scene is open. The picture is
// presented here: blank frames presented after it would clear the back
// buffer first, and the picture would never be seen. The flush draws from
// the live list whatever thread calls it, so the entry pushed here is drawn
// and removed before the tiles go out of scope.
void DrawPictureTiles(CPrimSprt* tiles) {
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr) return;
  const Scoped2DFlushSource live(Flush2DSource::kLiveList);
  LockRender();
  hxgl::S_DX9_GD_TARGET_SET* defaults = device->GetDefaultTargets();
  hxgl::CDX9Surface* back = defaults != nullptr ? defaults->Color(0) : nullptr;
  const hxgl::S_DX9_GD_COLOR black{0, 0, 0, 255};
  if (back != nullptr && !device->ResetFailed() && !device->InScene() &&
      device->BeginScene(kLoadingClearAll, black, 1.0f, 0)) {
    if (device->SetColorTargets(1, &back, hxgl::kClearColorTargets, black)) {
      if (!Is2DDrawListFull()) PushDrawEntry(&tiles[0], &tiles[kTiledBackgroundTiles], kLoadingPictureLayer);
      Flush2DDrawList(kLoadingPictureLayer);
      device->PopRenderTargets();
    }
    device->EndScene();
    device->Present();
  }
  UnlockRender();
}

}  // namespace

int32_t CollectLoadingTipCandidates(int32_t* out) {
  const WallpaperTable* table = GetWallpaperTable();
  GameProgressData* progress = GetGameProgressData();
  if (out == nullptr || table == nullptr || progress == nullptr) return 0;
  const GameProgressCopy* copy = SelectProgressCopy(progress, TestGameModeFlags(kFlagSavedProgress, 0));
  if (copy == nullptr) return 0;
  int32_t count = 0;
  for (int32_t j = 0; j < kLoadingPictureCount; ++j) {
    if (!IsWallpaperValid(GetWallpaperRecord(table, j))) continue;
    if (TestProgressFlag1000(copy, j)) out[count++] = j;
  }
  return count;
}

int32_t GetLoadingPictureResourceId(int32_t index) {
  const PictureRange* range = FindRange(index);
  return range != nullptr ? index + range->offset : -1;
}

LoadingPictureChoice ChooseLoadingPicture(int32_t* candidates, int32_t count) {
  while (count > 0) {
    const int32_t index = candidates[RandomInt(static_cast<uint32_t>(count))];
    const PictureRange* range = FindRange(index);
    if (range != nullptr && (!range->checked || IsPictureUsable(index))) {
      return {index + range->offset, range->checked};
    }
    count = RemoveAll(candidates, count, index);
  }
  return {kDefaultLoadingPicture, false};
}

void DrawLoadingPicture() {
  int32_t candidates[kLoadingPictureCount];
  const int32_t count = CollectLoadingTipCandidates(candidates);
  const LoadingPictureChoice choice = ChooseLoadingPicture(candidates, count);
  hxgl::CDX9TexContext* texture = LoadTextureFromMemory(choice.resourceId);
  if (texture == nullptr) {
    // Only a gallery still falls back; a picture of the fixed ranges that
    // is missing leaves the screen as it is.
    const GameSystem* system = GetGameSystem();
    if (!choice.galleryStill || (system != nullptr && system->IsQuitting())) return;
    texture = LoadTextureFromMemory(kDefaultLoadingPicture);
    if (texture == nullptr) return;
  }
  // On the stack: DrawPictureTiles flushes its entry from the live list, so
  // none is left pointing at them once it returns.
  CPrimSprt tiles[kTiledBackgroundTiles];
  SetTiledBackground(tiles, texture);
  // Two frames, each followed by a message pass so the window stays
  // responsive while the caller loads; a quit found set stops before the
  // next frame. The picture is drawn again for each frame: a cleared frame
  // would hide it.
  for (int32_t frame = 0; frame < kLoadingPictureFrames; ++frame) {
    const GameSystem* system = GetGameSystem();
    if (system != nullptr && system->IsQuitting()) break;
    DrawPictureTiles(tiles);
    PumpMessages();
  }
  SetTiledBackground(tiles, nullptr);
  hxgl::HoldTexContext(&texture, nullptr);
}
