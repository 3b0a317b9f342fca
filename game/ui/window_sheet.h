#pragma once
// The window sprite sheet: the user interface's two shared sheets of
// frames, bars, gauges and marks, which start-up loads into texture holder
// 11 (the common sheet: texture file 11 with its records in file 12; the
// mark sheet: file 13 with file 14). Windows take their frames from it by
// record number.

#include <cstdint>

#include "game/ui/emit_2d.h"
#include "game/ui/sprite_sheet.h"

namespace hxgl {
class CDX9TexContext;
}  // namespace hxgl

class CPrimStretch9;

inline constexpr int32_t kWindowSheetRecords = 1024;

enum WINDOW_SHEET_ID : int32_t {
  WINDOW_SHEET_COMMON = 0,
  WINDOW_SHEET_MARK = 1,
};

// Record `index` of sheet `sheet` and the sheet's texture context. False,
// with a zero record and no context, while the holder does not exist or
// for a sheet or index out of range; a primitive set from that record draws
// nothing useful but stays safe.
bool GetWindowSheetRecord(int32_t sheet, int32_t index, SpriteSheetRecord* record,
                          const hxgl::CDX9TexContext** context);
// The same record and context as one value, for the callers that lay a
// primitive out from them and need not know whether the lookup succeeded.
struct WindowSheetEntry {
  SpriteSheetRecord record;
  const hxgl::CDX9TexContext* context = nullptr;
};
WindowSheetEntry GetWindowSheetEntry(int32_t sheet, int32_t index);

// Whether the holder of both sheets exists (start-up loaded it).
bool IsWindowSheetLoaded();

// The window frame that most panels sit on.
inline constexpr int32_t kWindowFrameRecord = 152;
// Sets `frame` from common record 152 at `position` with `size` (texture,
// texture origin and texture size from the record) and shows it.
void SetupSheetSprite152(CPrimStretch9* frame, Point2D position, Point2D size);

// The message window's plate: common record 35 at `position` with `size`,
// a fixed border of 44 around a middle of 8 (source and destination), shown.
inline constexpr int32_t kPlateFrameRecord = 35;
void SetupPlateFrame35(CPrimStretch9* frame, Point2D position, Point2D size);

// The pulse of animated widgets over a 60-tick phase: from `base` at phase
// 0 up to base + 0.99 x `range` at 30 and back by 60 (a cosine ease).
int32_t PulseAlpha60(int32_t phase, float base, float range);

// The same over 120 ticks, from 0 at phase 0 up to 253 at 60 and back.
int32_t PulseAlpha120(int32_t phase);

// A nine-slice frame from common record `entry` laid over layout record
// `layoutRecord` (layout_table.h): texture and texture origin from the
// entry, the rectangle (position, position + size), the record's
// horizontal lengths as left, middle and right widths and its vertical
// ones as top, middle and bottom heights (source and destination alike),
// the entry's texture size; shown.
void SetupSheetFrame(CPrimStretch9* frame, int32_t entry, int32_t layoutRecord, Point2D position, Point2D size);

class CPrimStretch3;
struct LayoutSlices;
// A three-slice bar from common record `entry`: texture and texture
// rectangle from the entry; from `position` it runs `length` along its
// orientation and the entry's height (a horizontal bar) or width (a
// vertical one) across; the triple and the orientation go into both the
// source and the destination slices; the entry's texture size. The hidden
// bit is left as it is.
void SetupStretch3FromSheet(int32_t entry, CPrimStretch3* bar, const LayoutSlices& slices, Point2D position,
                            float length);

// The width and height of record `index` of `sheet` (0 while absent).
Point2D GetSheetEntrySize(int32_t sheet, int32_t index);
// Texture origin (x / texture width, y / texture height) and extent
// (width / texture width, height / texture height) of a record; 0 for a
// texture size of 0.
struct SheetUVExtent {
  float u = 0.0f, v = 0.0f, width = 0.0f, height = 0.0f;
};
SheetUVExtent CalcSheetUVExtent(int32_t sheet, int32_t index);

// The battle map's base cursor: two nine-slice frames of common record 33
// at `position` with `size`, every slice 16; the second pulses (alpha
// PulseAlpha60(phase, 0, 255)) and blends over the first (output preset
// 1); the first keeps its colour. Both shown.
inline constexpr int32_t kCursorFrameRecord = 33;
void SetupCursorFramePair(CPrimStretch9 frames[2], int32_t phase, Point2D position, Point2D size);

class CPrimSprt;

// Sets `sprite` from record `index` of sheet `sheet` at `position`, `scale`
// times the record's size, and shows it.
void SetSheetSprite(CPrimSprt* sprite, int32_t sheet, int32_t index, Point2D position, float scale);
// The same in the argument order the item icons and lines use: entry
// `entry` of `sheet` with its top-left corner at `position`, `scale` times
// the entry's width and height, shown. The texture is the sheet's texture
// of the entry's index, none when that index is past the sheet's count.
void PlaceSheetSpriteScaled(CPrimSprt* sprite, int32_t sheet, Point2D position, int32_t entry, float scale);

// The wait cursor's three sprites: a banner, a glint sweeping over it and
// the mark. `variant` 0..4 places the mark (mark sheet record 0, half as
// large again for variant 0); its alpha dips over each 60 ticks of `phase`
// (255 at phase 0); it blends over what lies under it (output preset 1).
// Variant 1 alone shows the banner (common record 55 at (717, 651)) and,
// for phases 30..59, the glint (common record 54) sweeping right from
// x = 604 at y = 659: its alpha eases up to 128 by phase 33, holds until 49
// and falls to 0 by 59. Any other variant, and the glint outside that
// window, are hidden. A variant outside 0..4 lays out nothing.
inline constexpr int32_t kWaitCursorVariants = 5;
void DrawWaitCursor(int32_t variant, CPrimSprt sprites[3], int32_t phase);
// The corner indicator's sprites: the same banner and glint, always shown,
// with mark sheet record 14 as the mark at (1014, 627).
void LayoutCornerIndicator(int32_t variant, CPrimSprt sprites[3], int32_t phase);

// The settings windows' frame: common record 141 at `position` with
// `size`, set as SetupSheetSprite152 sets record 152, and shown.
inline constexpr int32_t kSettingFrameRecord = 141;
void SetupSheetSprite141(CPrimStretch9* frame, Point2D position, Point2D size);

// The inner frames of the tutorial pages (picture and text): common record
// 142 at `position` with `size`, set as SetupSheetSprite141 sets record
// 141, and shown.
inline constexpr int32_t kInnerFrameRecord142 = 142;
void SetupSheetSprite142(CPrimStretch9* frame, Point2D position, Point2D size);

// The boxes set into the land pages: common record 149 at `position` with
// `size`, set as SetupSheetSprite141 sets record 141, and shown.
inline constexpr int32_t kLayoutBoxRecord149 = 149;
void DrawLayoutSprite149(CPrimStretch9* frame, Point2D position, Point2D size);
