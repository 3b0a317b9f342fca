/*
 * Shows a framed preview picture that is loaded through one shared resource slot. UpdateContents
 * requests the picture named by pictureId, Prepare lays out the frame and hides the picture until
 * the slot is ready, and DrawContents queues both. The event variant adds a line of text, and the
 * wallpaper variant draws nothing until a wallpaper is set. WaitGalleryStillPicture drives the
 * loader by hand so that a sub-screen can end with no read of the slot left running.
 */
#include "game/modes/gallery/screens/gallery_still_win.h"

#include <cstdint>

#include "game/data/archive/back_readers.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/gallery/screens/gallery_movie_win.h"
#include "game/modes/gallery/screens/gallery_request.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/resource_slots.h"
#include "game/ui/sprite_sheet.h"
#include "game/ui/texture_slots.h"
#include "game/ui/window_sheet.h"
#include "pf/os/time.h"

namespace {

// The picture sits 20 inside the default frame: 652 + 20 = 672 on the left and 652 + 496 - 20 =
// 1128 on the right. These are fixed screen positions and do not follow frameX or frameY.
constexpr float kPictureLeft = 672.0f;
constexpr float kPictureTop = 217.0f;
constexpr float kPictureRight = 1128.0f;
constexpr float kPictureBottom = 473.0f;
constexpr float kEventStillHeight = 326.0f;
constexpr float kEventTextX = 809.0f;
constexpr float kEventTextY = 483.0f;
constexpr float kEventTextGlyph = 22.0f;
constexpr int32_t kEventTextColour = 2;
constexpr int32_t kEventTextRowOff = 1737;
constexpr int32_t kEventTextRowOn = 1738;
constexpr int32_t kStillLayer = 0;

bool IsStillId(int32_t id) { return id >= 0 && id < kGalleryStillIdLimit; }

// Whether slot 14 can still become ready for what it asks: a slot without
// a texture, without a picture, or whose read failed last waits for
// nothing the loader will bring.
bool CanStillSlotSettle() {
  const TextureSlotTable* table = GetTextureSlotTable();
  if (table == nullptr) return false;
  const TextureSlot& slot = table->slots[kGalleryStillSlot];
  if (slot.texture == nullptr || !IsStillId(slot.resourceId)) return false;
  const ResourceLoaderState& loader = GetResourceLoaderState();
  // Slot and id must both match, so a failure recorded for an earlier picture does not end the
  // wait for this one.
  if (loader.failedSlot == kGalleryStillSlot && loader.failedId == slot.resourceId) return false;
  // Readers that are not running (or are stopping) never finish the read.
  return GetBackReader(kResourceSlotReader).lock != nullptr && !IsBackReadStopPending();
}

}  // namespace

void CGalleryStillWin::UpdateContents() {
  if (!IsStillId(pictureId)) return;
  // Without this test the same picture would be requested again at every step.
  if (IsResourceSlotHolding(kGalleryStillSlot, pictureId)) return;
  SetResourceSlot(kGalleryStillSlot, pictureId);
}

void CGalleryStillWin::Prepare() {
  SetupSheetSprite141(&frame, Point2D{frameX, frameY}, Point2D{frameWidth, frameHeight});
  const TextureSlotTable* table = GetTextureSlotTable();
  if (table == nullptr || !IsResourceSlotReady(table, kGalleryStillSlot)) {
    // The frame is already laid out, so an empty box shows while the picture loads.
    picture.SetHidden(true);
    return;
  }
  SpriteSheetRecord sheet;
  const hxgl::CDX9TexContext* context = GetTextureSlotSheet(&sheet, kGalleryStillSlot, table);
  picture.SetSprite(context, sheet, kPictureLeft, kPictureTop);
  picture.x0 = kPictureLeft;
  picture.y0 = kPictureTop;
  picture.x1 = kPictureRight;
  picture.y1 = kPictureBottom;
  picture.SetHidden(false);
}

void CGalleryStillWin::DrawContents() {
  (void)PushDrawEntry(&frame, &frame + 1, kStillLayer);
  (void)PushDrawEntry(&picture, &picture + 1, kStillLayer);
}

// The frame's bottom moves from 197 + 296 = 493 to 197 + 326 = 523, making room for the text line
// at y 483, below the picture's bottom at 473.
CGalleryEventStillWin::CGalleryEventStillWin() { frameHeight = kEventStillHeight; }

int32_t GalleryEventStillTextRow(uint8_t sceneFlag) { return sceneFlag == 0 ? kEventTextRowOff : kEventTextRowOn; }

void CGalleryEventStillWin::Prepare() { CGalleryStillWin::Prepare(); }

void CGalleryEventStillWin::DrawContents() {
  CGalleryStillWin::DrawContents();
  // With the draw list full, the text is dropped for this frame.
  if (Get2DDrawListCount() >= kDrawListCapacity) return;
  const GalleryRequest* request = GetGalleryRequest();
  const uint8_t flag = request != nullptr ? request->sceneFlag : 0;
  QueueFontText(&font, kEventTextX, kEventTextY, kEventTextGlyph, kEventTextColour, TEXT_ALIGN_LEFT,
                GetSystemText(GalleryEventStillTextRow(flag)), 0.0f);
}

void CGalleryWpStillWin::DrawContents() {
  // Prepare is not overridden, so the layout goes on without a wallpaper and just the drawing is
  // held back.
  if (wallpaper == nullptr) return;
  CGalleryStillWin::DrawContents();
}

void WaitGalleryStillPicture(CGalleryStillWin* still) {
  if (still == nullptr || !IsStillId(still->pictureId)) return;
  // Returns at once when the slot already holds this picture. The function never requests
  // pictureId itself; it waits for whatever the slot was last asked to load.
  if (IsResourceSlotHolding(kGalleryStillSlot, still->pictureId)) return;
  // Slot 14 loads the id it was last asked for; waiting for that read to
  // end leaves no read of the slot in flight when the screen goes.
  while (!IsResourceSlotReady(kGalleryStillSlot) && CanStillSlotSettle()) {
    // The loader and the readers have to be stepped here, since this loop blocks the thread that
    // polls them. CanStillSlotSettle is tested again on every turn, so a read that fails midway
    // ends the wait.
    UpdateResourceSlotsIfPresent();
    PollBackReaders();
    pf::os::Sleep(0);
  }
}

int32_t GetGalleryMovieStill(int32_t movie) {
  if (movie < 0 || movie >= kGalleryMovieCount) return kGalleryMovieLockedStill;
  // Unlocked movie 3 gives 28066 + 3 = 28069; an id such as 10 has already returned the locked
  // picture without a flag lookup.
  return IsGalleryMovieUnlocked(movie) ? kGalleryMovieStillBase + movie : kGalleryMovieLockedStill;
}
