/*
 * Makes the textures of a screen's picture slots from a table of shapes, and turns picture numbers
 * into resource requests for those slots. Setup comes first: the setters ask for a picture in a
 * slot, and the way-of-life release gives back slots that are filled. Castle numbers pass through
 * the content registry, so an unregistered picture falls back to the first one.
 */
#include "game/ui/picture_slot_setup.h"

#include <algorithm>

#include "game/data/dlc/dlc_registry.h"
#include "game/ui/resource_slots.h"
#include "game/ui/texture_slots.h"
#include "game/ui/ui_resource_routines.h"

namespace {

// Device format codes of the slot textures.
constexpr uint32_t kWidePanelFormat = 1;
constexpr uint32_t kPictureFormat = 8;
constexpr int32_t kLastWayOfLifeSlot = 46;

struct SlotShape {
  int32_t firstSlot;
  int32_t slots;
  uint32_t format;
  uint32_t imageWidth, imageHeight, textureWidth, textureHeight;
};
// Indexed by the set's enum value, so the rows must keep the enum's order. The way-of-life row has
// 0 slots because its count comes from the caller.
constexpr SlotShape kSlotSets[PICTURE_SLOT_SET_COUNT] = {
    {14, 1, kWidePanelFormat, 480, 236, 512, 256},  {14, 12, kPictureFormat, 128, 180, 128, 256},
    {30, 1, kPictureFormat, 344, 268, 512, 512},    {31, 1, kPictureFormat, 556, 96, 1024, 128},
    {32, 0, kPictureFormat, 600, 128, 1024, 128},   {34, 1, kPictureFormat, 256, 128, 256, 128},
    {35, 1, kPictureFormat, 512, 320, 512, 512},
};

constexpr int32_t kCastlePictureBase = 27605;
constexpr int32_t kCastlePicturesOwn = 52;
constexpr uint32_t kCastleFirstItem = 6619;
constexpr int32_t kCastleItemBaseA = 71816;
// Counts from item 0 as well, although it serves items from 20 up: picture 72 is item 20 and gives
// 73,180.
constexpr int32_t kCastleItemBaseB = 73160;
constexpr int32_t kCastleItemsInA = 20;

}  // namespace

bool SetupPictureSlots(PICTURE_SLOT_SET_ID set, int32_t count) {
  if (set < 0 || set >= PICTURE_SLOT_SET_COUNT || GetTextureSlotTable() == nullptr) return false;
  const SlotShape& shape = kSlotSets[set];
  int32_t last = shape.firstSlot + shape.slots - 1;
  // A count of 2 gives last = 33; a count of 20 is cut to 15 slots and ends at 46.
  if (set == PICTURE_SLOT_SET_WAY_OF_LIFE) {
    if (count <= 0) return true;
    // Clamped before it is added, so that no count runs past the last slot
    // by wrapping round.
    last = shape.firstSlot + std::min(count, kLastWayOfLifeSlot - shape.firstSlot + 1) - 1;
  }
  bool ok = true;
  for (int32_t slot = shape.firstSlot; slot <= last; ++slot) {
    // The load stands left of && so that it still runs after an earlier slot has failed.
    ok = LoadTextureSlot(shape.format, slot, shape.imageWidth, shape.imageHeight, shape.textureWidth,
                         shape.textureHeight) &&
         ok;
  }
  return ok;
}

int32_t GetCastlePictureResourceId(const DlcRegistry* dlc, int32_t n) {
  if (n >= 0 && n < kCastlePicturesOwn) return kCastlePictureBase + n;
  if (n < kCastlePicturesOwn || n >= kCastlePictureCount || dlc == nullptr) return kCastlePictureBase;
  const int32_t item = n - kCastlePicturesOwn;
  if (!dlc->IsItemRegistered(kCastleFirstItem + static_cast<uint32_t>(item))) return kCastlePictureBase;
  return item < kCastleItemsInA ? kCastleItemBaseA + item : kCastleItemBaseB + item;
}

void RequestCastlePicture(int32_t n) {
  SetResourceSlot(kCastlePictureSlot, GetCastlePictureResourceId(&GetDlcRegistry(), n));
}

void SetLifeTitlePicture(int32_t title) { RequestSlot31Picture(title); }

void SetWayoflifePicture(int32_t n, int32_t way) { RequestSlotPicture(n, way); }

void ReleaseWayoflifePictures() {
  for (int32_t n = 0; n < kWayoflifePictureSlots; ++n) {
    if (IsTextureSlotFilled(kFirstWayoflifePictureSlot + n)) ReleaseTextureSlot(kFirstWayoflifePictureSlot + n);
  }
}
