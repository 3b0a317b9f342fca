/*
 * Shows one character's name picture in a frame, in two steps: the update asks for the picture in
 * a shared resource slot, and the draw pushes the frame straight away but the picture only once
 * that slot is ready.
 */
#include "game/modes/gallery/screens/gallery_chara_name.h"

#include "game/modes/gallery/screens/gallery_chara.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/resource_slots.h"
#include "game/ui/texture_slots.h"
#include "game/ui/window_sheet.h"

namespace {

CGalleryCharaName* g_plate = nullptr;

constexpr int32_t kLayer = 0;
constexpr float kPictureX = 12.0f;
constexpr float kPictureY = 2.0f;

}  // namespace

CGalleryCharaName* GetGalleryCharaName() { return g_plate; }
void SetGalleryCharaName(CGalleryCharaName* plate) { g_plate = plate; }

void PlaceGalleryCharaName(float x, float y) {
  // With no plate registered the move is dropped, not kept for a later one.
  if (g_plate == nullptr) return;
  g_plate->x = x;
  g_plate->y = y;
}

CGalleryCharaName::CGalleryCharaName() { slideKind = kGallerySlidePlate; }

void CGalleryCharaName::UpdateContents() {
  // The slot keeps a picture it already holds, so asking every frame
  // starts a read only when the character changed.
  if (IsGalleryCharacter(character)) SetResourceSlot(kGalleryNamePlateSlot, GetOfficerKindResourceId(character));
}

void CGalleryCharaName::DrawContents() {
  if (!IsGalleryCharacter(character)) {
    frame.SetHidden(true);
    picture.SetHidden(true);
    return;
  }
  SetupSheetSprite152(&frame, {x, y}, {kGalleryNamePlateWidth, kGalleryNamePlateHeight});
  PushDrawEntry(&frame, &frame + 1, kLayer);
  // Hidden first, so both early returns below leave the frame without a stale picture.
  picture.SetHidden(true);
  if (!IsResourceSlotReady(kGalleryNamePlateSlot)) return;
  SpriteSheetRecord sheet;
  const hxgl::CDX9TexContext* context = GetTextureSlotSheet(&sheet, kGalleryNamePlateSlot);
  if (context == nullptr) return;
  // At the default place (930, 65) the picture lands at (942, 67).
  picture.SetSprite(context, sheet, x + kPictureX, y + kPictureY);
  picture.SetHidden(false);
  PushDrawEntry(&picture, &picture + 1, kLayer);
}
