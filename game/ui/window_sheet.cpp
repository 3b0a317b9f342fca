#include "game/ui/window_sheet.h"

#include <cmath>
#include <cstring>

#include "engine/core/math/math_constants.h"
#include "game/data/state/link_tex_set.h"
#include "game/ui/prim_stretch9.h"

bool GetWindowSheetRecord(int32_t sheet, int32_t index, SpriteSheetRecord* record,
                          const hxgl::CDX9TexContext** context) {
  *record = SpriteSheetRecord{};
  *context = nullptr;
  static_assert(LinkTexSet::kDataBytes == kWindowSheetRecords * sizeof(SpriteSheetRecord));
  const LinkTexSet* set = GetLinkTexSet(LINK_TEX_SET_11);
  if (set == nullptr || index < 0 || index >= kWindowSheetRecords) return false;
  if (sheet != WINDOW_SHEET_COMMON && sheet != WINDOW_SHEET_MARK) return false;
  const uint8_t* data = sheet == WINDOW_SHEET_MARK ? set->dataB : set->dataA;
  std::memcpy(record, data + static_cast<size_t>(index) * sizeof(SpriteSheetRecord), sizeof(*record));
  *context = sheet == WINDOW_SHEET_MARK ? set->textureB : set->textureA;
  return true;
}

void SetupSheetSprite152(CPrimStretch9* frame, Point2D position, Point2D size) {
  SpriteSheetRecord record;
  const hxgl::CDX9TexContext* context = nullptr;
  GetWindowSheetRecord(WINDOW_SHEET_COMMON, kWindowFrameRecord, &record, &context);
  SetStretchFromSheet(record, frame, context, position, size);
  frame->textureWidth = record.textureWidth;
  frame->textureHeight = record.textureHeight;
  frame->SetHidden(false);
}

int32_t PulseAlpha60(int32_t phase, float base, float range) {
  const int32_t u = ((phase % 60) + 60) % 60;
  const float tri = static_cast<float>(u < 30 ? u : 60 - u) / 30.0f;
  const float k = (1.0f - std::cos(hxgl::kPi * tri)) * 0.99f * 0.5f;
  return static_cast<int32_t>(base + range * k);
}

void SetupCursorFramePair(CPrimStretch9 frames[2], int32_t phase, Point2D position, Point2D size) {
  SpriteSheetRecord record;
  const hxgl::CDX9TexContext* context = nullptr;
  GetWindowSheetRecord(WINDOW_SHEET_COMMON, kCursorFrameRecord, &record, &context);
  for (int32_t i = 0; i < 2; ++i) {
    CPrimStretch9& frame = frames[i];
    SetStretchFromSheet(record, &frame, context, position, size);
    frame.textureWidth = record.textureWidth;
    frame.textureHeight = record.textureHeight;
    for (float& slice : frame.slices) slice = 16.0f;
    frame.SetHidden(false);
  }
  frames[1].colour.a = static_cast<uint8_t>(PulseAlpha60(phase, 0.0f, 255.0f));
}
