#pragma once
// The pictures that name command menu items. A menu item has no text: its
// bar carries a picture, named by a code 0..156 that picks one picture of
// one of three icon sheets (texture holders 19, 21 and 23, each a texture
// with up to 1,024 sprite records). Every code has a normal and a
// highlighted picture.
//
// Sections: codes, drawing.
//
// Threads: the thread that steps the windows; the holders are read as
// they are.

#include <cstdint>

#include "game/ui/emit_2d.h"

class CPrimSprt;
struct LinkTexSet;

// ------------------------------------------------------------------- codes ---

inline constexpr int32_t kMenuIconCodes = 157;
// The code of an item without a picture.
inline constexpr int32_t kMenuIconNone = 157;
// Where a picture's left edge lies from the anchor (the middle of its bar).
inline constexpr float kMenuIconLeft = -160.0f;

// The picture numbers of one code in its sheet: highlighted, then normal.
struct IconCodeEntry {
  uint8_t highlighted;
  uint8_t normal;
};
// One entry per code 0..156.
const IconCodeEntry* IconCodeTable();

// ----------------------------------------------------------------- drawing ---

// Sets `sprite` to the picture of `code` with its top-left corner 160
// units left of `anchor`; drawn in blend mode 0 when `enabled`, in shader
// mode 4 (the greyed look) otherwise. False, with the sprite untouched,
// when the code's sheet is not loaded or the code has none (negative, 26,
// 157 and above); the caller then hides the sprite.
bool DrawIconByCode(int32_t code, Point2D anchor, CPrimSprt* sprite, bool highlighted, bool enabled);

// The bodies per sheet, on a loaded sheet. A code outside 0..156 hides the
// sprite; a table entry equal to the sheet's none value (twice its count
// of normal pictures) answers false.
bool SetIconFromSheet1(int32_t code, const LinkTexSet& sheet, CPrimSprt* sprite, bool highlighted, bool enabled,
                       Point2D anchor);
bool SetIconFromSheet2(int32_t code, const LinkTexSet& sheet, CPrimSprt* sprite, bool highlighted, bool enabled,
                       Point2D anchor);
bool SetIconFromSheet3(int32_t code, const LinkTexSet& sheet, CPrimSprt* sprite, bool highlighted, bool enabled,
                       Point2D anchor);
