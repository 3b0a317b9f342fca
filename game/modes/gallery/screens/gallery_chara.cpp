#include "game/modes/gallery/screens/gallery_chara.h"

#include <algorithm>

namespace {

int32_t g_selectedCharacter = -1;

}  // namespace

int32_t GetSelectedGalleryCharacter() { return g_selectedCharacter; }
void SetSelectedGalleryCharacter(int32_t officer) { g_selectedCharacter = officer; }
bool IsGalleryCharacter(int32_t officer) { return officer >= 0 && officer < kGalleryNoCharacter; }

int32_t GalleryKingdomTab(int8_t kingdom) { return kingdom >= 0 && kingdom <= 3 ? kingdom : 4; }

bool StepGalleryCursorRest(int32_t* counter, bool sameOfficer, int32_t ticks, bool inTransition) {
  if (counter == nullptr) return false;
  // Held at the threshold: a window that stays in its transition keeps a
  // resting cursor counting, and the count must not run past int32.
  *counter = sameOfficer ? std::min(*counter, kGalleryCursorRestTicks) + ticks : 0;
  if (*counter > kGalleryCursorRestTicks) *counter = kGalleryCursorRestTicks;
  if (inTransition || *counter < kGalleryCursorRestTicks) return false;
  *counter = 0;
  return true;
}

int32_t GalleryCostumePreview::Step(int32_t costumeUnderCursor, int32_t ticks) {
  if (costumeUnderCursor != lastCostume) {
    lastCostume = costumeUnderCursor;
    pending = 1;
    counter = 0;
    return -1;
  }
  if (pending == 0) return -1;
  counter += ticks;
  if (counter <= kGalleryCostumePreviewTicks) return -1;
  pending = 0;
  return costumeUnderCursor >= 0 && costumeUnderCursor < kGalleryCostumeCount ? costumeUnderCursor : -1;
}
