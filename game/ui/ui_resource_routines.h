#pragma once
// Routines screens of several modes call around their 2D drawing: picture
// requests and readiness tests on the texture-slot table, hiding short
// runs of primitives and tinting a sprite by a channel number. (The glyph
// pages are glyph_pages.h.)
//
// Sections: resource slots, primitives.

#include <cstdint>

#include "game/ui/picture_slot_setup.h"

struct TextureSlotTable;
class CPrim;
class CPrimSprt;

// ----------------------------------------------------------- resource slots ---

// Slot 34's ready byte; false without a table (the residence frame).
bool IsResourceSlot34Ready(const TextureSlotTable* table);
bool IsResourceSlot34Ready();
// Slot 32 + n (n 0 or 1; nothing for another n, nor while the slot has no
// texture of its own) asks for way-of-life picture `picture`: 29708 +
// picture for 0..99, 29708 for any other value (the strategic-plan and
// objection windows of the residence; SetWayoflifePicture is the same).
void RequestSlotPicture(TextureSlotTable* table, int32_t n, int32_t picture);
void RequestSlotPicture(int32_t n, int32_t picture);
// Slot 31 asks for life-title picture `picture`: 29452 + picture for
// 0..255, 29452 otherwise; nothing without a table (the life-title report;
// SetLifeTitlePicture is the same).
void RequestSlot31Picture(TextureSlotTable* table, int32_t picture);
void RequestSlot31Picture(int32_t picture);

// --------------------------------------------------------------- primitives ---

// Hides the primitives from `first` that lie within one sprite's span
// (HidePrimRange): the sprite itself when `first` is one. Nothing for null.
void HidePrimsSpan56(CPrim* first);
// Hides the eight sprites that start the block.
inline constexpr uint32_t kHidePrimsBlock = 8;
void HidePrims8(CPrimSprt* block);
// Red, green and blue 255, 128, 128 for channel 0; 128, 255, 128 for 1;
// 128, 128, 255 for 2; 128, 128, 128 otherwise; each through ToLinearColor,
// the alpha kept (the battle HUD).
void TintSpriteByChannel(int32_t channel, CPrimSprt* sprite);
