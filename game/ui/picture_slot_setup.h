#pragma once
// The picture slots a screen prepares for itself beyond the fourteen that
// start-up makes (the realm residence screen prepares its own when it
// starts), and the castle selection window's pictures.

#include <cstdint>

class DlcRegistry;

// The slot sets a screen can prepare: each makes, for each of its slots, a
// texture of its device format with a one-texture context and records the
// image and texture sizes (LoadTextureSlot). Without the texture-slot table
// nothing is made.
enum PICTURE_SLOT_SET_ID : int32_t {
  PICTURE_SLOT_SET_WIDE_PANEL,        // slot 14: 480 x 236 in 512 x 256, format 1
  PICTURE_SLOT_SET_PORTRAITS,         // slots 14..25: 128 x 180 in 128 x 256
  PICTURE_SLOT_SET_RESIDENCE,         // slot 30: 344 x 268 in 512 x 512
  PICTURE_SLOT_SET_LIFE_TITLE,        // slot 31: 556 x 96 in 1,024 x 128
  PICTURE_SLOT_SET_WAY_OF_LIFE,       // `count` slots from 32 (up to 46): 600 x 128 in 1,024 x 128
  PICTURE_SLOT_SET_SMALL_PICTURE,     // slot 34: 256 x 128 in 256 x 128
  PICTURE_SLOT_SET_CASTLE,            // slot 35: 512 x 320 in 512 x 512
  PICTURE_SLOT_SET_COUNT,
};
// `count` is read by the way-of-life set only. False when a texture could
// not be made (or without a table, or for an unknown set); the slots made
// before it stay.
bool SetupPictureSlots(PICTURE_SLOT_SET_ID set, int32_t count = 0);

// The slot the castle selection window shows its picture in.
inline constexpr int32_t kCastlePictureSlot = 35;
inline constexpr int32_t kCastlePictureCount = 81;
// Castle picture n: 27,605 + n for 0..51; 52..80 are additional-content
// items 6,619 + (n - 52), shown only when registered (null: none is);
// anything else shows the first picture.
int32_t GetCastlePictureResourceId(const DlcRegistry* dlc, int32_t n);
// Asks for castle picture n in the castle slot (SetResourceSlot).
void RequestCastlePicture(int32_t n);

// The life-title picture slot and the two way-of-life picture slots (the
// way-of-life set made with count 2: the old and the new way of life of a
// change, or the way of life alone).
inline constexpr int32_t kLifeTitlePictureSlot = 31;
inline constexpr int32_t kWayoflifePictureSlots = 2;
inline constexpr int32_t kFirstWayoflifePictureSlot = 32;
// Asks for life title t's picture (29,452 + t; the first for t outside
// 0..255) in the life-title slot.
void SetLifeTitlePicture(int32_t title);
// Asks for way of life w's picture (29,708 + w; the first for w outside
// 0..99) in slot 32 + n, for n 0 or 1 and a slot that has its texture.
void SetWayoflifePicture(int32_t n, int32_t way);
// Gives back slots 32 and 33, each only while it holds its texture.
void ReleaseWayoflifePictures();
