#include "game/modes/gallery/screens/gallery_wp_play_win.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/memory/program_heap.h"
#include "engine/core/pad_state_block.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_tex_slot.h"
#include "game/app/frame.h"
#include "game/app/loading_pictures.h"
#include "game/data/archive/back_readers.h"
#include "game/data/archive/linkdata_archive.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/sprite_sheet.h"
#include "game/ui/ui_state.h"
#include "pf/os/time.h"
#include "sound/managers/se_manager.h"

namespace {

constexpr uint32_t kBufferAlignment = 16;
constexpr int32_t kTileLayer = 0;
// Linear magnification and minification; the mip filter stays.
constexpr uint16_t kFilterKeep = 0xFF11;
constexpr uint16_t kFilterLinear = 0x11;
constexpr float kHalfPi = 1.5707964f;

// Our load is at reader 0 and may still write into the buffer.
bool IsReadInFlight(const CGalleryWpPlayWin& window) {
  return window.read == GALLERY_WP_READ_QUEUED && HasBackReadRequest(0, &BackgroundFileLoadJob) &&
         GetBackReadResult(0, &BackgroundFileLoadJob) != kBackReadDone;
}

// Waits until our load has ended, then takes it off the reader. Readers
// that do not run would never end it: there is nothing to wait for then,
// the job never having started.
void SettleRead(CGalleryWpPlayWin* window) {
  if (window->read != GALLERY_WP_READ_QUEUED) return;
  while (IsReadInFlight(*window) && GetBackReader(0).lock != nullptr) {
    PollBackReaders();
    pf::os::Sleep(0);
  }
  CancelBackgroundFileLoad();
}

// Queues our load unless reader 0 holds the process-wide one already.
void QueueRead(CGalleryWpPlayWin* window) {
  if (RequestBackgroundFileLoad(window->pictureId, window->buffer)) window->read = GALLERY_WP_READ_QUEUED;
}

void ApplyPictureFilter(hxgl::CDX9TexContext* context) {
  if (context == nullptr) return;
  for (uint32_t i = 0; i < context->GetSlotCount(); ++i) {
    if (hxgl::S_DX9_GD_TEX_SLOT* slot = context->GetSlot(i)) {
      slot->sampler.filter = static_cast<uint16_t>((slot->sampler.filter & kFilterKeep) | kFilterLinear);
    }
  }
}

}  // namespace

int32_t GetGalleryWallpaperPicture(int32_t wallpaper) {
  const int32_t id = GetLoadingPictureResourceId(wallpaper);
  return id >= 0 ? id : kGalleryWallpaperPictureBase;
}

uint8_t GalleryWallpaperFadeAlpha(int32_t counter) {
  if (counter <= 0) return 0;
  if (counter >= kGalleryWallpaperFadeTicks) return 255;
  const float t = static_cast<float>(counter) / static_cast<float>(kGalleryWallpaperFadeTicks);
  return static_cast<uint8_t>((1.0f - std::cos(t * kHalfPi)) * 255.0f);
}

CGalleryWpPlayWin::~CGalleryWpPlayWin() {
  SettleRead(this);
  read = GALLERY_WP_READ_NONE;
  hxgl::HoldTexContext(&texture, nullptr);
  if (buffer != nullptr) GetProgramHeap().heap.Free(buffer);
  buffer = nullptr;
}

void CGalleryWpPlayWin::OnOpen() {
  if (buffer != nullptr) return;
  const uint32_t bytes = GetLinkDataFileSize(kGalleryWallpaperPictureBase);
  if (bytes == 0) return;
  buffer = static_cast<uint8_t*>(GetProgramHeap().heap.AllocAligned(bytes, kBufferAlignment));
  bufferBytes = buffer != nullptr ? bytes : 0;
}

bool CGalleryWpPlayWin::Input() {
  if (loaded == 0 && read != GALLERY_WP_READ_FAILED) return false;
  if (!IsMaskBPressed(GetPadStateBlock())) return false;
  PlayUiSe5();
  CallWindowCallback(this);
  return true;
}

void CGalleryWpPlayWin::AfterUpdate() {
  if (IsInTransition()) return;
  if (loaded != 0) {
    fadeCounter = std::min(fadeCounter + GetStepTicks(), kGalleryWallpaperFadeTicks);
    return;
  }
  if (read == GALLERY_WP_READ_WAITING) QueueRead(this);
  if (read != GALLERY_WP_READ_QUEUED) return;
  uint32_t state = 0;
  if (!PollBackgroundFileLoad(&state)) return;
  // Done, or gone from the reader (a stop of the readers drops it).
  const bool done = state == kBackReadDone;
  CancelBackgroundFileLoad();
  read = GALLERY_WP_READ_FAILED;
  if (texture == nullptr && done && GetBackgroundFileLoadBuffer() == buffer && buffer != nullptr) {
    hxgl::AdoptTexContext(&texture, CreateTexContextFromMemory(buffer, pictureBytes));
  }
  if (texture == nullptr) return;
  read = GALLERY_WP_READ_NONE;
  loaded = 1;
  fadeCounter = 0;
  ApplyPictureFilter(texture);
}

void CGalleryWpPlayWin::Prepare() {
  if (loaded == 0) return;
  SetTiledBackground(tiles, texture);
  SetSpriteAlpha(tiles, kTiledBackgroundTiles, GalleryWallpaperFadeAlpha(fadeCounter));
}

void CGalleryWpPlayWin::QueueContents() {
  if (loaded == 0) return;
  (void)PushDrawEntry(&tiles[0], &tiles[kTiledBackgroundTiles], kTileLayer);
}

void OpenGalleryWallpaperView(int32_t wallpaper, CGalleryWpPlayWin* window) {
  if (window == nullptr) return;
  // A view still reading (an open without a close between) keeps its read.
  if (window->read != GALLERY_WP_READ_QUEUED) {
    window->pictureId = GetGalleryWallpaperPicture(wallpaper);
    window->pictureBytes = GetLinkDataFileSize(window->pictureId);
    // The read writes the whole file into the buffer: one that does not
    // fit is never read.
    if (window->buffer == nullptr || window->pictureBytes == 0 || window->pictureBytes > window->bufferBytes) {
      window->read = GALLERY_WP_READ_FAILED;
    } else {
      window->read = GALLERY_WP_READ_WAITING;
      QueueRead(window);
    }
  }
  CloseScreenGuide(false);
  if (window->state != kWindowOpening) OpenPartWindow(window, 0, false);
}

void CloseGalleryWallpaperView(CGalleryWpPlayWin* window) {
  if (window == nullptr) return;
  SettleRead(window);
  window->read = GALLERY_WP_READ_NONE;
  SetScreenGuide(kGalleryWallpaperGuideRow, 0, -1);
  hxgl::HoldTexContext(&window->texture, nullptr);
  window->fadeCounter = 0;
  window->loaded = 0;
  if (window->state != kWindowClosing) ClosePartWindow(window, 1, false);
}
