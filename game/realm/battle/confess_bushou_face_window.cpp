/*
 * Turns an officer into a character, the character into an image in a shared UI slot, and the slot
 * into a placed sprite. Nothing waits for the image: until the slot is ready the draw gives up
 * with the face hidden, and a later draw tries again.
 */
#include "game/realm/battle/confess_bushou_face_window.h"

#include "game/data/state/game_state_root.h"
#include "game/data/state/officer_record.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/resource_slots.h"
#include "game/ui/sprite_sheet.h"
#include "game/ui/texture_slots.h"

namespace {

constexpr int32_t kCharacters = 2360;
constexpr int32_t kFaceVariant = 0;

}  // namespace

int32_t ConfessFaceCharacter(int32_t officer) {
  if (officer < 0 || officer > kLastOfficer) return -1;
  const int32_t character = GetRootOfficerCharacter(officer);
  return character >= 0 && character < kCharacters ? character : -1;
}

bool DrawOfficerFace(CPrimSprt* face, int32_t officer, Point2D position, Point2D size) {
  if (face == nullptr) return false;
  // Hidden first, so each early return below leaves no face of an earlier officer showing.
  face->SetHidden(true);
  const int32_t character = ConfessFaceCharacter(officer);
  if (character < 0) return false;
  const int32_t picture = GetCharacterImageResourceId(character, kFaceVariant);
  if (picture < 0) {
    // An edited character's face is drawn into the slot.
    if (!IsCharacterSlotHolding(character)) SetResourceSlotCharacter(kConfessFaceSlot, character);
  } else if (!IsResourceSlotHolding(kConfessFaceSlot, picture)) {
    SetResourceSlot(kConfessFaceSlot, picture);
  }
  if (!IsResourceSlotReady(kConfessFaceSlot)) return false;
  SpriteSheetRecord sheet;
  const hxgl::CDX9TexContext* context = GetTextureSlotSheet(&sheet, kConfessFaceSlot);
  if (context == nullptr) return false;
  face->SetSprite(context, sheet, position.x, position.y);
  // SetSprite has to come first: the far corner is measured from the near one it places, which
  // stretches the image to the wanted size.
  face->x1 = face->x0 + size.x;
  face->y1 = face->y0 + size.y;
  face->SetHidden(false);
  if (!Is2DDrawListFull()) PushDrawEntry(face, face + 1, kDrawLayerAll);
  return true;
}

void CDominyConfessBushouFaceWindow::DrawContents() {
  DrawOfficerFace(&face, faceOfficer, Point2D{x + kConfessFaceDx, y}, Point2D{kConfessFaceWidth, kConfessFaceHeight});
}
