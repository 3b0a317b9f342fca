/*
 * Turns records of the two shared sprite sheets into primitives ready to draw: nine-slice frames,
 * three-slice bars and plain sprites. The setup functions look a record up through
 * GetWindowSheetEntry, let a sheet helper place texture and rectangle, and then add slices, alpha
 * or an output preset. A failed lookup is not reported to them; they carry on with a zero record
 * and a null context. Pulses and the glint are computed from the caller's phase alone, so no
 * animation state is kept here.
 */
#include "game/ui/window_sheet.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "engine/core/math/math_constants.h"
#include "game/data/state/link_tex_set.h"
#include "game/ui/easing.h"
#include "game/ui/layout_table.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch3.h"
#include "game/ui/prim_stretch9.h"

bool GetWindowSheetRecord(int32_t sheet, int32_t index, SpriteSheetRecord* record,
                          const hxgl::CDX9TexContext** context) {
  *record = SpriteSheetRecord{};
  *context = nullptr;
  // The index check below compares against kWindowSheetRecords only, so the copy stays inside the
  // data block just as long as this equality holds.
  static_assert(LinkTexSet::kDataBytes == kWindowSheetRecords * sizeof(SpriteSheetRecord));
  const LinkTexSet* set = GetLinkTexSet(LINK_TEX_SET_11);
  if (set == nullptr || index < 0 || index >= kWindowSheetRecords) return false;
  if (sheet != WINDOW_SHEET_COMMON && sheet != WINDOW_SHEET_MARK) return false;
  const uint8_t* data = sheet == WINDOW_SHEET_MARK ? set->dataB : set->dataA;
  // The block is plain bytes; copying the record out avoids reading it through a cast pointer,
  // which would depend on alignment.
  std::memcpy(record, data + static_cast<size_t>(index) * sizeof(SpriteSheetRecord), sizeof(*record));
  *context = sheet == WINDOW_SHEET_MARK ? set->textureB : set->textureA;
  return true;
}

WindowSheetEntry GetWindowSheetEntry(int32_t sheet, int32_t index) {
  WindowSheetEntry entry;
  GetWindowSheetRecord(sheet, index, &entry.record, &entry.context);
  return entry;
}

bool IsWindowSheetLoaded() { return GetLinkTexSet(LINK_TEX_SET_11) != nullptr; }

namespace {

// A common-sheet record stretched over `position` and `size`, with the
// texture size the slices are measured against, shown.
void SetupCommonStretch(CPrimStretch9* frame, int32_t index, Point2D position, Point2D size) {
  const WindowSheetEntry entry = GetWindowSheetEntry(WINDOW_SHEET_COMMON, index);
  SetStretchFromSheet(entry.record, frame, entry.context, position, size);
  frame->textureWidth = entry.record.textureWidth;
  frame->textureHeight = entry.record.textureHeight;
  frame->SetHidden(false);
}

}  // namespace

void SetupPlateFrame35(CPrimStretch9* frame, Point2D position, Point2D size) {
  SetupCommonStretch(frame, kPlateFrameRecord, position, size);
  constexpr float kBorder = 44.0f;
  constexpr float kMiddle = 8.0f;
  // Each constant is the first of three neighbouring slices, so the loop writes twelve lengths; 44
  // + 8 + 44 spans 96 units each way.
  for (uint32_t first : {uint32_t{CPrimStretch9::SLICE_DST_LEFT}, uint32_t{CPrimStretch9::SLICE_DST_TOP},
                         uint32_t{CPrimStretch9::SLICE_SRC_LEFT}, uint32_t{CPrimStretch9::SLICE_SRC_TOP}}) {
    frame->slices[first] = kBorder;
    frame->slices[first + 1] = kMiddle;
    frame->slices[first + 2] = kBorder;
  }
}

// No slice lengths are written here, unlike in the plate and the layout frames: the frame keeps
// what SetupCommonStretch leaves in them. The same goes for records 141, 142 and 149 below.
void SetupSheetSprite152(CPrimStretch9* frame, Point2D position, Point2D size) {
  SetupCommonStretch(frame, kWindowFrameRecord, position, size);
}

namespace {

// The cosine ease from `base` up to base + 0.99 x `range` at half of
// `period` ticks and back; `period` is even.
int32_t PulseAlpha(int32_t phase, int32_t period, float base, float range) {
  const int32_t half = period / 2;
  // The second modulo brings a negative phase into range: with period 60, phase -10 becomes -10,
  // then 50, and stays 50.
  const int32_t u = ((phase % period) + period) % period;
  // A triangle wave from 0 to 1 and back: u = 45 of 60 gives 15 / 30 = 0.5, and the ease below
  // then yields k = 0.495.
  const float tri = static_cast<float>(u < half ? u : period - u) / static_cast<float>(half);
  // The factor 0.99 keeps the peak under base + range: with base 0 and range 256 it is 253.44, cut
  // to 253, which still fits the byte an alpha is stored in.
  const float k = (1.0f - std::cos(hxgl::kPi * tri)) * 0.99f * 0.5f;
  return static_cast<int32_t>(base + range * k);
}

}  // namespace

int32_t PulseAlpha60(int32_t phase, float base, float range) { return PulseAlpha(phase, 60, base, range); }

int32_t PulseAlpha120(int32_t phase) { return PulseAlpha(phase, 120, 0.0f, 256.0f); }

void SetupSheetFrame(CPrimStretch9* frame, int32_t entry, int32_t layoutRecord, Point2D position, Point2D size) {
  SetupCommonStretch(frame, entry, position, size);
  const LayoutRecord layout = GetLayoutRecord(layoutRecord);
  for (uint32_t i = 0; i < 3; ++i) {
    const float across = static_cast<float>(layout.horizontal[i]);
    const float down = static_cast<float>(layout.vertical[i]);
    frame->slices[CPrimStretch9::SLICE_DST_LEFT + i] = across;
    frame->slices[CPrimStretch9::SLICE_DST_TOP + i] = down;
    frame->slices[CPrimStretch9::SLICE_SRC_LEFT + i] = across;
    frame->slices[CPrimStretch9::SLICE_SRC_TOP + i] = down;
  }
}

void SetupStretch3FromSheet(int32_t entry, CPrimStretch3* bar, const LayoutSlices& slices, Point2D position,
                            float length) {
  const auto [record, context] = GetWindowSheetEntry(WINDOW_SHEET_COMMON, entry);
  const bool horizontal = slices.horizontal != 0;
  const Point2D size = horizontal ? Point2D{length, static_cast<float>(record.height)}
                                  : Point2D{static_cast<float>(record.width), length};
  SetStretchFromSheet(record, bar, context, position, size);
  const float triple[3] = {slices.first, slices.middle, slices.last};
  for (uint32_t i = 0; i < 3; ++i) {
    bar->slices[CPrimStretch3::SLICE_DST_FIRST + i] = triple[i];
    bar->slices[CPrimStretch3::SLICE_SRC_FIRST + i] = triple[i];
  }
  bar->SetHorizontal(horizontal);
  bar->textureWidth = record.textureWidth;
  bar->textureHeight = record.textureHeight;
}

Point2D GetSheetEntrySize(int32_t sheet, int32_t index) {
  const SpriteSheetRecord record = GetWindowSheetEntry(sheet, index).record;
  return {static_cast<float>(record.width), static_cast<float>(record.height)};
}

SheetUVExtent CalcSheetUVExtent(int32_t sheet, int32_t index) {
  const SpriteSheetRecord record = GetWindowSheetEntry(sheet, index).record;
  const float tw = record.textureWidth;
  const float th = record.textureHeight;
  // A failed lookup gives a zero record, so this also covers an absent sheet or a bad index before
  // the divisions.
  if (tw == 0.0f || th == 0.0f) return {};
  return {record.x / tw, record.y / th, record.width / tw, record.height / th};
}

void SetupCursorFramePair(CPrimStretch9 frames[2], int32_t phase, Point2D position, Point2D size) {
  for (int32_t i = 0; i < 2; ++i) {
    SetupCommonStretch(&frames[i], kCursorFrameRecord, position, size);
    for (float& slice : frames[i].slices) slice = 16.0f;
  }
  // The peak is 0.99 x 255 = 252.45, cut to 252, so the cast to a byte cannot wrap.
  frames[1].colour.a = static_cast<uint8_t>(PulseAlpha60(phase, 0.0f, 255.0f));
  frames[1].header = WithOutputPreset(frames[1].header, 1);
}

void SetSheetSprite(CPrimSprt* sprite, int32_t sheet, int32_t index, Point2D position, float scale) {
  const auto [record, context] = GetWindowSheetEntry(sheet, index);
  SetSpriteFromSheetSized(record, sprite, position, context, {scale * record.width, scale * record.height});
  sprite->SetHidden(false);
}

void PlaceSheetSpriteScaled(CPrimSprt* sprite, int32_t sheet, Point2D position, int32_t entry, float scale) {
  // A null sprite is skipped here, while SetSheetSprite needs a real one.
  if (sprite != nullptr) SetSheetSprite(sprite, sheet, entry, position, scale);
}

namespace {

constexpr int32_t kWaitMarkRecord = 0;
constexpr int32_t kCornerMarkRecord = 14;
constexpr int32_t kBannerRecord = 55;
constexpr int32_t kGlintRecord = 54;
constexpr Point2D kWaitMarkPositions[kWaitCursorVariants] = {
    {487.0f, 318.0f}, {990.0f, 627.0f}, {538.0f, 332.0f}, {764.0f, 332.0f}, {921.0f, 332.0f}};
constexpr Point2D kCornerMarkPosition = {1014.0f, 627.0f};
constexpr Point2D kBannerPosition = {717.0f, 651.0f};
// The glint sweeps 680 units in its 30 ticks.
constexpr float kGlintStartX = 604.0f;
constexpr float kGlintY = 659.0f;
// 680 / 30. At the last visible phase, 59, the glint stands at 604 + 29 x 22.67, about x = 1261.
constexpr float kGlintPace = 22.666666f;

void LayoutMark(CPrimSprt* mark, int32_t record, Point2D position, float scale, int32_t phase) {
  SetSheetSprite(mark, WINDOW_SHEET_MARK, record, position, scale);
  const int32_t u = ((phase % 60) + 60) % 60;
  // Half a sine wave is taken off full alpha: phase 15 gives 255 - 90.5, cut to 164, and phase 30
  // gives the low point of 127.
  mark->colour.a = phase != 0
                       ? static_cast<uint8_t>(255.0f - 128.0f * std::sin(hxgl::kPi * static_cast<float>(u) / 60.0f))
                       : 255;
  mark->header = WithOutputPreset(mark->header, 1);
}

// The phase is used as it comes, whereas LayoutMark wraps it at 60: over a cycle of 120 ticks the
// mark dips twice but the glint sweeps once.
void LayoutBannerAndGlint(CPrimSprt sprites[3], int32_t phase) {
  SetSheetSprite(&sprites[0], WINDOW_SHEET_COMMON, kBannerRecord, kBannerPosition, 1.0f);
  CPrimSprt& glint = sprites[1];
  if (phase < 30 || phase >= 60) {
    // Position and alpha stay stale while hidden; SetSheetSprite places and shows the glint again
    // at phase 30.
    glint.SetHidden(true);
    return;
  }
  const Point2D at{kGlintStartX + kGlintPace * static_cast<float>(phase - 30), kGlintY};
  SetSheetSprite(&glint, WINDOW_SHEET_COMMON, kGlintRecord, at, 1.0f);
  float alpha = 128.0f;
  // The divisors let both ramps end on a drawn phase: (33 - 30) / 3 = 1 and (59 - 50) / 9 = 1.
  // Dividing by 10 in the second would leave the glint faintly visible at its last phase.
  if (phase <= 33) {
    alpha = EaseOutLerp(0.0f, 128.0f, static_cast<float>(phase - 30) / 3.0f);
  } else if (phase >= 50) {
    alpha = LerpF(128.0f, 0.0f, static_cast<float>(phase - 50) / 9.0f);
  }
  glint.colour.a = static_cast<uint8_t>(alpha);
}

}  // namespace

void DrawWaitCursor(int32_t variant, CPrimSprt sprites[3], int32_t phase) {
  // Guards the position table. All three sprites stay as the last call left them, hidden bits
  // included.
  if (variant < 0 || variant >= kWaitCursorVariants) return;
  LayoutMark(&sprites[2], kWaitMarkRecord, kWaitMarkPositions[variant], variant == 0 ? 1.5f : 1.0f, phase);
  if (variant == 1) {
    LayoutBannerAndGlint(sprites, phase);
  } else {
    // Hidden on each call, because the same sprites may have shown the banner for variant 1
    // before.
    sprites[0].SetHidden(true);
    sprites[1].SetHidden(true);
  }
}

// The variant only chooses the mark's scale and indexes no table, so it needs no range check: 0
// gives 1.5, other values 1.0.
void LayoutCornerIndicator(int32_t variant, CPrimSprt sprites[3], int32_t phase) {
  LayoutMark(&sprites[2], kCornerMarkRecord, kCornerMarkPosition, variant == 0 ? 1.5f : 1.0f, phase);
  LayoutBannerAndGlint(sprites, phase);
}

void SetupSheetSprite141(CPrimStretch9* frame, Point2D position, Point2D size) {
  SetupCommonStretch(frame, kSettingFrameRecord, position, size);
}

void SetupSheetSprite142(CPrimStretch9* frame, Point2D position, Point2D size) {
  SetupCommonStretch(frame, kInnerFrameRecord142, position, size);
}

void DrawLayoutSprite149(CPrimStretch9* frame, Point2D position, Point2D size) {
  SetupCommonStretch(frame, kLayoutBoxRecord149, position, size);
}
