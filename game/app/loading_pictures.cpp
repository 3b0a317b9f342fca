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
#include "game/app/device_lost_resolver.h"
#include "game/app/texture_quality.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/archive/linkdata_archive.h"
#include "game/data/state/wallpaper_record.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/prim.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/resource_slots.h"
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

LoadingRecord* g_loadingRecord = nullptr;

// The tiles' layout, in layout units: the backing over the whole column,
// the portrait square at its top, the name plate under the portrait.
constexpr float kTileHeight = 720.0f;
constexpr float kTilePortraitSide = 210.0f;
constexpr float kTilePlateHeight = 60.0f;
constexpr int32_t kLastOfficerKind = 82;

void PlaceTileSprite(CPrimSprt* sprite, const hxgl::S_DX9_GD_TEX_SLOT* texture, float x, float y, float height) {
  CPrimSprt& s = *sprite;
  s.texture = texture;
  s.u0 = 0.0f;
  s.v0 = 0.0f;
  s.u1 = 1.0f;
  s.v1 = 1.0f;
  s.x0 = x;
  s.y0 = y;
  s.x1 = x + kLoadingTileStride;
  s.y1 = y + height;
  s.header = WithScaleMode(s.header, 0);
  // A part without a texture is left out rather than drawn with whatever
  // the draw list bound last.
  s.SetHidden(texture == nullptr);
}

// Whether the tiles may draw into the frame: not while the device is lost
// or a reset is pending.
bool CanTilesDraw(const hxgl::CDX9GraphicsDevice* device) {
  if (device->ResetFailed()) return false;
  const CDeviceLostResolver* context = GetDeviceContext();
  return context == nullptr || context->resetPending == 0;
}

// One frame of sprites straight into the back buffer, presented: under the
// render lock, nothing while another scene is open; the scene begun with
// the whole target cleared black, the colour targets cleared, each range of
// `perRange` sprites queued on the live list and flushed (the flush draws
// from the live list whatever thread calls it, so no entry is left
// pointing at the caller's sprites once it returns); the scene ended and
// presented. The picture skips the whole frame while the device is lost;
// the tiles show a black frame then, and also while a reset is pending.
// Presented here: blank frames presented after it would clear the back
// buffer first, and the sprites would never be seen.
enum class LoadingFrame { kPicture, kTiles };
void DrawLoadingFrame(CPrimSprt* sprites, int32_t ranges, int32_t perRange, LoadingFrame kind) {
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr) return;
  const Scoped2DFlushSource live(Flush2DSource::kLiveList);
  LockRender();
  hxgl::S_DX9_GD_TARGET_SET* defaults = device->GetDefaultTargets();
  hxgl::CDX9Surface* back = defaults != nullptr ? defaults->Color(0) : nullptr;
  const hxgl::S_DX9_GD_COLOR black{0, 0, 0, 255};
  const bool tiles = kind == LoadingFrame::kTiles;
  if (back != nullptr && (tiles || !device->ResetFailed()) && !device->InScene() &&
      device->BeginScene(kLoadingClearAll, black, 1.0f, 0)) {
    if ((!tiles || CanTilesDraw(device)) && device->SetColorTargets(1, &back, hxgl::kClearColorTargets, black)) {
      for (int32_t i = 0; i < ranges; ++i) {
        CPrimSprt* first = &sprites[i * perRange];
        PushDrawEntry(first, first + perRange, kLoadingPictureLayer);
      }
      Flush2DDrawList(kLoadingPictureLayer);
      device->PopRenderTargets();
    }
    device->EndScene();
    device->Present();
  }
  UnlockRender();
}

}  // namespace

LoadingRecord* GetLoadingRecord() { return g_loadingRecord; }
void SetLoadingRecord(LoadingRecord* record) { g_loadingRecord = record; }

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
  // On the stack: DrawLoadingFrame flushes its entry from the live list, so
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
    DrawLoadingFrame(tiles, 1, kTiledBackgroundTiles, LoadingFrame::kPicture);
    PumpMessages();
  }
  SetTiledBackground(tiles, nullptr);
  hxgl::HoldTexContext(&texture, nullptr);
}

void DrawLoadingTiles(LoadingRecord* record) {
  if (record == nullptr || record->sheet == nullptr) return;
  const int32_t tiles = record->kindCount < 0                   ? 0
                        : record->kindCount > kLoadingTileKinds ? kLoadingTileKinds
                                                                : record->kindCount;
  hxgl::CDX9TexContext* pictures[kLoadingTileKinds] = {};
  bool loaded = true;
  for (int32_t i = 0; i < tiles && loaded; ++i) {
    const int32_t kind = record->kinds[i];
    if (kind < 0 || kind > kLastOfficerKind) continue;
    pictures[i] = LoadTextureFromMemory(GetOfficerKindResourceId(kind));
    loaded = pictures[i] != nullptr;
  }
  if (loaded) {
    // On the stack: every frame flushes its entries from the live list.
    CPrimSprt sprites[kLoadingTileKinds * kLoadingTileSprites];
    const hxgl::CDX9TexContext* sheet = record->sheet;
    for (int32_t i = 0; i < tiles; ++i) {
      const float x = kLoadingTileStride * static_cast<float>(i);
      CPrimSprt* tile = &sprites[i * kLoadingTileSprites];
      PlaceTileSprite(&tile[0], sheet->GetSlotCount() > 0 ? sheet->GetSlot(0) : nullptr, x, 0.0f, kTileHeight);
      PlaceTileSprite(&tile[1], pictures[i] != nullptr ? pictures[i]->GetSlot(0) : nullptr, x, 0.0f,
                      kTilePortraitSide);
      PlaceTileSprite(&tile[2], sheet->GetSlotCount() > 1 ? sheet->GetSlot(1) : nullptr, x, kTilePortraitSide,
                      kTilePlateHeight);
    }
    // As the picture: each frame drawn and presented, then a message pass;
    // a quit found set stops before the next frame.
    for (int32_t frame = 0; frame < kLoadingPictureFrames; ++frame) {
      const GameSystem* system = GetGameSystem();
      if (system != nullptr && system->IsQuitting()) break;
      DrawLoadingFrame(sprites, tiles, kLoadingTileSprites, LoadingFrame::kTiles);
      PumpMessages();
    }
  }
  for (hxgl::CDX9TexContext*& picture : pictures) hxgl::HoldTexContext(&picture, nullptr);
  hxgl::HoldTexContext(&record->sheet, nullptr);
}

void DrawLoadingScreen(LoadingRecord* record) {
  DrawLoadingPicture();
  DrawLoadingTiles(record);
}
