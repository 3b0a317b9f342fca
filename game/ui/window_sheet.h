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

// The window frame that most panels sit on.
inline constexpr int32_t kWindowFrameRecord = 152;
// Sets `frame` from common record 152 at `position` with `size` (texture,
// texture origin and texture size from the record) and shows it.
void SetupSheetSprite152(CPrimStretch9* frame, Point2D position, Point2D size);

// The pulse of animated widgets over a 60-tick phase: from `base` at phase
// 0 up to base + 0.99 x `range` at 30 and back by 60 (a cosine ease).
int32_t PulseAlpha60(int32_t phase, float base, float range);

// The battle map's base cursor: two nine-slice frames of common record 33
// at `position` with `size`, every slice 16; the second pulses (alpha
// PulseAlpha60(phase, 0, 255)), the first keeps its colour. Both shown.
inline constexpr int32_t kCursorFrameRecord = 33;
void SetupCursorFramePair(CPrimStretch9 frames[2], int32_t phase, Point2D position, Point2D size);
