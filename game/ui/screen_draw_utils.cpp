/*
 * Fills 2D primitives that the caller owns with positions, texture rectangles, colours and modes,
 * and gives UI texture slots back to their table. Sheet pictures start with a record lookup, and a
 * failed lookup travels on as a null record, which the shared helpers turn into a hidden
 * primitive. The slot functions without a table argument fetch the process-wide table and leave
 * its null test to the form they call. Glyphs come from one of two sources, chosen on each call by
 * whether the page holder is ready.
 */
#include "game/ui/screen_draw_utils.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "engine/core/math/math_constants.h"
#include "engine/gfx/dx9_tex_context.h"
#include "game/data/state/link_tex_set.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/glyph_pages.h"
#include "game/ui/prim_line.h"
#include "game/ui/prim_quad.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/texture_slots.h"
#include "game/ui/ui_services.h"
#include "game/ui/window_sheet.h"

// ------------------------------------------------------------ sheet sprites ---

const uint32_t MarkerSpriteTable[kMarkerSpriteCount] = {
    273, 274, 283, 281, 264, 265, 266, 268, 269, 270, 267, 280, 279, 276, 272, 275, 277, 282,
    271, 264, 262, 273, 274, 241, 242, 244, 243, 246, 245, 247, 248, 254, 254, 256, 236, 240,
    237, 238, 239, 249, 253, 250, 251, 252, 260, 257, 258, 259, 255, 281, 283, 261,
};

namespace {

const SpriteSheetRecord* SheetRecord(const SheetSpriteSheet& sheet, int64_t record) {
  // The index is 64 bits wide so that an unsigned value from the marker table and the -1 of a
  // failed marker lookup both arrive unchanged; -1 ends here as null.
  if (sheet.entries == nullptr || record < 0 || record >= sheet.entryCount) return nullptr;
  return &sheet.entries[record];
}

void SetSpriteFromRecord(const SpriteSheetRecord* record, const hxgl::CDX9TexContext* context, Point2D position,
                         Point2D size, CPrimSprt* sprite) {
  if (sprite == nullptr) return;
  if (record == nullptr) {
    sprite->SetHidden(true);
    return;
  }
  // Nothing on this path shows the sprite again, so one hidden earlier for want of a record stays
  // hidden until the caller clears the bit itself.
  SetSpriteTextureAndUV(*record, sprite, context);
  sprite->x0 = position.x;
  sprite->y0 = position.y;
  sprite->x1 = position.x + size.x;
  sprite->y1 = position.y + size.y;
}

// Several markers may share a record: 4 and 19 both give 264. A code outside the table gives -1,
// which no sheet accepts as a record number.
int64_t MarkerRecord(int32_t marker) {
  if (marker < 0 || marker >= kMarkerSpriteCount) return -1;
  return MarkerSpriteTable[marker];
}

}  // namespace

void SetSheetSprite(const SheetSpriteSheet& sheet, int32_t record, Point2D position, Point2D size,
                    CPrimSprt* sprite) {
  SetSpriteFromRecord(SheetRecord(sheet, record), sheet.textures, position, size, sprite);
}

void SetSheetSpriteByMarker(const SheetSpriteSheet& sheet, int32_t marker, Point2D position, Point2D size,
                            CPrimSprt* sprite) {
  SetSpriteFromRecord(SheetRecord(sheet, MarkerRecord(marker)), sheet.textures, position, size, sprite);
}

void SetCommonSheetSpriteByMarker(int32_t marker, Point2D position, Point2D size, CPrimSprt* sprite) {
  const int64_t index = MarkerRecord(marker);
  SpriteSheetRecord record;
  const hxgl::CDX9TexContext* context = nullptr;
  // The sign test runs first, so -1 never reaches the sheet lookup. The record is a local here, so
  // its address serves only for the call below.
  const bool found =
      index >= 0 && GetWindowSheetRecord(WINDOW_SHEET_COMMON, static_cast<int32_t>(index), &record, &context);
  SetSpriteFromRecord(found ? &record : nullptr, context, position, size, sprite);
}

// ------------------------------------------------------------ hidden groups ---

void HideSpriteRange29(CPrimSprt* first) {
  // The caller must own 29 sprites in a row from this pointer, as only the first one and the count
  // are passed on.
  if (first != nullptr) HideSprites(first, kSpriteRange29);
}

void HideSpriteRange17(CPrimSprt* first) {
  if (first != nullptr) HideSprites(first, kSpriteRange17);
}

void HideSkillPanelPrimitives(const SkillPanelPrimitives& window) {
  for (CPrim* single : window.singles) {
    if (single != nullptr) single->SetHidden(true);
  }
  // Each run is tested by itself, so a window may supply one without the other, but a run that is
  // given must hold its full count of consecutive sprites.
  if (window.runA != nullptr) HideSprites(window.runA, kSkillPanelRunA);
  if (window.runB != nullptr) HideSprites(window.runB, kSkillPanelRunB);
}

// ----------------------------------------------------------- resource slots ---

namespace {

void ReleaseSlots(TextureSlotTable* table, int32_t first, int32_t last) {
  if (table == nullptr) return;
  for (int32_t slot = first; slot <= last; ++slot) {
    // Both ends of the range are included, so 14 to 25 covers twelve slots. The test is made per
    // slot, so a range reaching outside the releasable part is trimmed, not refused.
    if (slot >= kFirstReleasableSlot && slot < kTextureSlotCount) ReleaseTextureSlot(slot, table);
  }
}

}  // namespace

void ReleaseResourceSlot14(TextureSlotTable* table) { ReleaseSlots(table, 14, 14); }
void ReleaseResourceSlots14To25(TextureSlotTable* table) { ReleaseSlots(table, 14, 25); }
void ReleaseResourceSlot30(TextureSlotTable* table) { ReleaseSlots(table, 30, 30); }
void ReleaseResourceSlot31(TextureSlotTable* table) { ReleaseSlots(table, 31, 31); }
void ReleaseResourceSlot34(TextureSlotTable* table) { ReleaseSlots(table, 34, 34); }
void ReleaseResourceSlot35(TextureSlotTable* table) { ReleaseSlots(table, 35, 35); }

void ReleaseResourceSlots32To33(TextureSlotTable* table) {
  if (table == nullptr) return;
  for (int32_t slot : {32, 33}) {
    // The two slots are judged separately: when 32 lacks its context and 33 is complete, only 33
    // is released. That extra condition is why this function does not go through ReleaseSlots.
    const TextureSlot& s = table->slots[slot];
    if (s.texture != nullptr && s.context != nullptr) ReleaseTextureSlot(slot, table);
  }
}

void ReleaseResourceSlot14() { ReleaseResourceSlot14(GetTextureSlotTable()); }
void ReleaseResourceSlots14To25() { ReleaseResourceSlots14To25(GetTextureSlotTable()); }
void ReleaseResourceSlot30() { ReleaseResourceSlot30(GetTextureSlotTable()); }
void ReleaseResourceSlot31() { ReleaseResourceSlot31(GetTextureSlotTable()); }
void ReleaseResourceSlots32To33() { ReleaseResourceSlots32To33(GetTextureSlotTable()); }
void ReleaseResourceSlot34() { ReleaseResourceSlot34(GetTextureSlotTable()); }
void ReleaseResourceSlot35() { ReleaseResourceSlot35(GetTextureSlotTable()); }

const hxgl::S_DX9_GD_TEX_SLOT* GetResourceSlot34Texture(const TextureSlotTable* table) {
  if (table == nullptr) return nullptr;
  const TextureSlot& s = table->slots[34];
  // The context is tested for null before its count is read, and an empty context is turned away
  // before its first texture is asked for.
  if (s.ready == 0 || s.context == nullptr || s.context->GetSlotCount() == 0) return nullptr;
  return s.context->GetSlot(0);
}

const hxgl::S_DX9_GD_TEX_SLOT* GetResourceSlot34Texture() { return GetResourceSlot34Texture(GetTextureSlotTable()); }

// ------------------------------------------------------------------ figures ---

namespace {

constexpr PrimColor kOpaqueBlack{0, 0, 0, 255};
constexpr PrimColor kOpaqueWhite{255, 255, 255, 255};

// Showing is part of the helper because the same primitives may have been hidden by an earlier
// call, as the arrow's quads are when its record is missing.
void ShowFigure(CPrim* prim) {
  prim->header = WithScaleMode(prim->header, kFigureScaleMode);
  prim->SetHidden(false);
}

}  // namespace

int32_t TwoStateButtonAlpha(int32_t frame) {
  // The second modulo lifts negative frames into 0..59. Frame -10 becomes 50 and then folds to 10,
  // the same brightness as frame 10.
  int32_t t = ((frame % 60) + 60) % 60;
  if (t >= 30) t = 60 - t;
  // The cosine term runs from 0 to 2, so the eased value stays within 0..0.99 and the alpha always
  // fits a byte. At t = 15 it is 0.495, which gives 126.
  const float eased = 0.5f * 0.99f * (1.0f - std::cos(hxgl::kPi * static_cast<float>(t) / 30.0f));
  return static_cast<int32_t>(255.0f * eased);
}

void SetTwoStateButtonSprites(CPrimSprt sprites[2], const SheetSpriteRecord* sheet, Point2D position, bool selected,
                              bool active, int32_t frame) {
  const SpriteSheetRecord* record = sheet != nullptr ? SheetRecord(sheet->sheets[1], kTwoStateButtonRecord) : nullptr;
  if (record == nullptr) {
    HideSprites(sprites, 2);
    return;
  }
  constexpr float kWidth = 100.0f;
  constexpr float kHeight = 40.0f;
  // The record supplies only the origin and the texture size; its own width and height are not
  // used. The four states are neighbouring 100 x 40 blocks. With the record at (0, 0) of a 512 x
  // 256 texture, selected and not active starts at (100, 40), so u runs from 100/512 to 200/512
  // and v from 40/256 to 80/256.
  const float originX = static_cast<float>(record->x) + (selected ? kWidth : 0.0f);
  const float originY = static_cast<float>(record->y) + (active ? 0.0f : kHeight);
  const float texW = static_cast<float>(record->textureWidth);
  const float texH = static_cast<float>(record->textureHeight);
  const hxgl::S_DX9_GD_TEX_SLOT* texture = SheetTexture(sheet->sheets[1].textures, *record);
  for (int32_t i = 0; i < 2; ++i) {
    CPrimSprt& s = sprites[i];
    s.texture = texture;
    // A texture size of 0 gives coordinate 0 instead of a division by zero.
    s.u0 = texW != 0.0f ? originX / texW : 0.0f;
    s.v0 = texH != 0.0f ? originY / texH : 0.0f;
    s.u1 = texW != 0.0f ? (originX + kWidth) / texW : 0.0f;
    s.v1 = texH != 0.0f ? (originY + kHeight) / texH : 0.0f;
    s.x0 = position.x;
    s.y0 = position.y;
    s.x1 = position.x + kWidth;
    s.y1 = position.y + kHeight;
  }
  sprites[0].SetHidden(false);
  CPrimSprt& glow = sprites[1];
  // Only the hidden bit matters on this path: the glow keeps the preset and alpha of its last
  // active call, and both are set again before it next shows.
  if (!active) {
    glow.SetHidden(true);
    return;
  }
  glow.SetHidden(false);
  // The glow has the same picture and rectangle as the first sprite and differs by preset and
  // alpha. Its red, green and blue are not written here, so they stay as the caller set them.
  glow.header = WithOutputPreset(glow.header, kFigureGlowPreset);
  glow.colour.a = static_cast<uint8_t>(TwoStateButtonAlpha(frame));
}

void SetOutlinedLeaderLine(CPrimLine lines[kLeaderLineCount], Point2D position, float length, Point2D target,
                           int32_t colourIndex, bool dimmed) {
  // The services hand over the 40 colours from entry 40 of the colour
  // table on, so leader colour n (entry 40 + n) is their entry n.
  constexpr int32_t kLeaderColourCount = 40;
  PrimColor main = kOpaqueBlack;
  const uint32_t* table = GetUiServices().textColours();
  if (table != nullptr && colourIndex >= 0 && colourIndex < kLeaderColourCount) {
    uint8_t bytes[4];
    // The bytes are taken in memory order, with the fourth as alpha. On a little-endian machine
    // the entry 0x80FF0000 gives the colour bytes 0, 0, 255 and alpha 128.
    std::memcpy(bytes, &table[colourIndex], sizeof(bytes));
    main = PrimColor{bytes[0], bytes[1], bytes[2], bytes[3]};
  }
  PrimColor outline = kOpaqueBlack;
  // Dimming replaces the alpha that came from the colour table; it does not scale it.
  if (dimmed) main.a = outline.a = kDimmedLeaderAlpha;

  // The outer lines go first so the main colour lies over them.
  struct Offset {
    float k;
    bool outer;
  };
  constexpr Offset kOffsets[5] = {{-2.0f, true}, {2.0f, true}, {-1.0f, false}, {0.0f, false}, {1.0f, false}};
  for (int32_t i = 0; i < 5; ++i) {
    CPrimLine& bar = lines[i];
    bar.colour = kOffsets[i].outer ? outline : main;
    // Only the left end is moved. With position.x = 50 and length 80, the outer lines run from 49
    // to 130 and the inner ones from 50 to 130.
    bar.x0 = kOffsets[i].outer ? position.x - 1.0f : position.x;
    bar.x1 = position.x + length;
    bar.y0 = bar.y1 = position.y + kOffsets[i].k;
    ShowFigure(&bar);
  }
  const float dx = target.x - position.x;
  const float dy = target.y - position.y;
  const float span = std::sqrt(dx * dx + dy * dy);
  // The unit normal is the direction turned by a quarter. For a target 30 right and 40 further in
  // y, span is 50 and the normal (0.8, -0.6), so offset 2 shifts a line by (1.6, -1.2). When both
  // points coincide the normal is zero and the five lines fall on one point.
  const float nx = span > 0.0f ? dy / span : 0.0f;
  const float ny = span > 0.0f ? -dx / span : 0.0f;
  for (int32_t i = 0; i < 5; ++i) {
    CPrimLine& leader = lines[5 + i];
    const float k = kOffsets[i].k;
    leader.colour = kOffsets[i].outer ? outline : main;
    leader.x0 = position.x + k * nx;
    leader.y0 = position.y + k * ny;
    leader.x1 = target.x + k * nx;
    leader.y1 = target.y + k * ny;
    ShowFigure(&leader);
  }
}

void SetArrowQuads(CPrimQuad quads[kArrowQuads], Point2D start, Point2D end, const SheetSpriteSheet& sheet) {
  const SpriteSheetRecord* record = SheetRecord(sheet, kArrowRecord);
  if (record == nullptr) {
    for (int32_t i = 0; i < kArrowQuads; ++i) quads[i].SetHidden(true);
    return;
  }
  const float dx = end.x - start.x;
  const float dy = end.y - start.y;
  const float d = std::sqrt(dx * dx + dy * dy);
  float angle = 0.0f;
  // A (nearly) vertical arrow takes its quarter turn directly, since dy / dx would divide by zero
  // or by a tiny number.
  if (std::fabs(dx) <= hxgl::kSmallLength) {
    angle = dy > 0.0f ? hxgl::kHalfPi : (dy < 0.0f ? -hxgl::kHalfPi : 0.0f);
  } else {
    angle = std::atan(dy / dx);
    // atan only covers the half circle facing right, so an arrow pointing left needs another half
    // turn. For (-10, 10) it gives -45 degrees, and adding 180 makes the correct 135.
    if (dx < 0.0f) angle += hxgl::kPi;
  }
  const float ax = std::cos(angle), ay = std::sin(angle);  // along the arrow
  const float nx = -ay, ny = ax;                           // across it
  constexpr float kHalfWidth = 12.0f;
  constexpr float kTail = 3.2f;
  constexpr float kHead = 16.64f;
  const Point2D origin{start.x + kHalfWidth, start.y + kHalfWidth};
  // Lengths along the arrow where the pieces meet; a zero length folds all
  // three onto the origin instead of dividing by it.
  const float tailEnd = d > 0.0f ? kTail : 0.0f;
  // The tail and the head keep fixed lengths and the shaft takes up the rest. At a distance of 100
  // the pieces meet at 3.2 and 83.36.
  const float headStart = d > 0.0f ? d - kHead : 0.0f;
  const float along[kArrowQuads + 1] = {0.0f, tailEnd, headStart, d};
  const SheetUV uv = CalcSheetUV(*record);
  const float uw = uv.u1 - uv.u0;
  // These cuts must match the lengths above. The tail shows 0.1 of the picture over 3.2 units and
  // the head 0.52 over 16.64, both the scale of a picture 32 units long, so only the shaft's part
  // is stretched.
  const float uSplit[kArrowQuads + 1] = {uv.u0, uv.u0 + 0.1f * uw, uv.u0 + 0.48f * uw, uv.u1};
  const hxgl::S_DX9_GD_TEX_SLOT* texture = SheetTexture(sheet.textures, *record);
  for (int32_t i = 0; i < kArrowQuads; ++i) {
    CPrimQuad& q = quads[i];
    const float s0 = along[i], s1 = along[i + 1];
    // Corners go start and end on one side, then start and end on the other, and the texture
    // coordinates below follow the same order. Neighbouring pieces share their along value, which
    // leaves no gap. A horizontal arrow from (0, 0) has its first corner at (12, 0) and its third
    // at (12, 24).
    q.positions[0] = {origin.x + s0 * ax - kHalfWidth * nx, origin.y + s0 * ay - kHalfWidth * ny};
    q.positions[1] = {origin.x + s1 * ax - kHalfWidth * nx, origin.y + s1 * ay - kHalfWidth * ny};
    q.positions[2] = {origin.x + s0 * ax + kHalfWidth * nx, origin.y + s0 * ay + kHalfWidth * ny};
    q.positions[3] = {origin.x + s1 * ax + kHalfWidth * nx, origin.y + s1 * ay + kHalfWidth * ny};
    q.texcoords[0] = {uSplit[i], uv.v0};
    q.texcoords[1] = {uSplit[i + 1], uv.v0};
    q.texcoords[2] = {uSplit[i], uv.v1};
    q.texcoords[3] = {uSplit[i + 1], uv.v1};
    q.texture = texture;
    q.SetColour(kOpaqueWhite);
    ShowFigure(&q);
  }
}

namespace {

// The record's picture centred on `centre`, turned by `degrees`, shown.
void SetTurnedRecordQuad(CPrimQuad* quad, const SpriteSheetRecord* record, const hxgl::CDX9TexContext* context,
                         Point2D centre, uint32_t degrees) {
  if (quad == nullptr) return;
  if (record == nullptr) {
    quad->SetHidden(true);
    return;
  }
  quad->texture = SheetTexture(context, *record);
  // The turned corners are written after this call, so they are what the quad ends up with.
  InitSpriteFromSheet(quad, *record);
  const float angle = static_cast<float>(degrees) * hxgl::kDegToRad;
  const float c = std::cos(angle), s = std::sin(angle);
  const float hx = static_cast<float>(record->width) * 0.5f;
  const float hy = static_cast<float>(record->height) * 0.5f;
  const Point2D corners[CPrimQuad::kCorners] = {{-hx, -hy}, {hx, -hy}, {-hx, hy}, {hx, hy}};
  for (int32_t i = 0; i < CPrimQuad::kCorners; ++i) {
    // A plain rotation about the centre: at 90 degrees the corner (-hx, -hy) lands on (hy, -hx)
    // from the centre.
    quad->positions[i] = {centre.x + c * corners[i].x - s * corners[i].y,
                          centre.y + s * corners[i].x + c * corners[i].y};
  }
  quad->SetHidden(false);
}

void SetSpinnerFromRecord(CPrimQuad* quad, const SpriteSheetRecord* record, const hxgl::CDX9TexContext* context,
                          Point2D position, uint32_t counter) {
  constexpr float kCentreOffset = 96.0f;
  constexpr uint32_t kStepsPerTurn = 72;  // 5 degrees a step
  // The counter is reduced before it is multiplied, so the product stays at 355 or less and cannot
  // overflow. Counter 73 gives step 1, which is 5 degrees.
  SetTurnedRecordQuad(quad, record, context, Point2D{position.x + kCentreOffset, position.y + kCentreOffset},
                      (counter % kStepsPerTurn) * 5u);
}

}  // namespace

void SetSpinnerQuad(CPrimQuad* quad, const SheetSpriteSheet& sheet, Point2D position, uint32_t counter) {
  SetSpinnerFromRecord(quad, SheetRecord(sheet, kSpinnerRecord), sheet.textures, position, counter);
}

void SetupRotatingCursorSprite(const SheetSpriteSheet& sheet, CPrimQuad* quad, int32_t counter, Point2D centre) {
  // The 64-bit type keeps the tripled counter from overflowing at the ends of the 32-bit range.
  constexpr int64_t kTurn = 360;
  // Three degrees a step; a negative counter turns the other way round
  // the same circle.
  const int64_t degrees = ((static_cast<int64_t>(counter) * 3) % kTurn + kTurn) % kTurn;
  // The angle is within 0..359 by now, so the cast to unsigned keeps its value: counter -1 gives
  // 357 and counter 120 gives 0.
  SetTurnedRecordQuad(quad, SheetRecord(sheet, kRotatingCursorRecord), sheet.textures, centre,
                      static_cast<uint32_t>(degrees));
}

void DrawSpinner(CPrimQuad* quad, Point2D position, uint32_t counter) {
  if (quad == nullptr) return;
  SpriteSheetRecord record;
  const hxgl::CDX9TexContext* context = nullptr;
  const bool found = GetWindowSheetRecord(WINDOW_SHEET_COMMON, kSpinnerRecord, &record, &context);
  // A missing record hides the quad but does not end the function, so the hidden quad is still
  // handed to the draw list.
  SetSpinnerFromRecord(quad, found ? &record : nullptr, context, position, counter);
  // The entry takes the list's layer override. Without a list the call below still gets a valid
  // layer value, so no null pointer is read here.
  const DrawList* list = GetDrawList();
  // PushDrawEntry stores nothing while the list is full.
  PushDrawEntry(quad, quad + 1, list != nullptr ? list->layerOverride : kDrawLayerAll);
}

// The angle is in radians, unlike the degrees of SetTurnedRecordQuad, and the corners start from
// the opposite one, so with the same texture coordinates the picture appears half a turn further
// round. Only positions are written; the texture, its coordinates and the hidden bit stay as they
// were.
void SetRotatedQuadCorners(CPrimQuad* quad, Point2D size, Point2D centre, float angle, float scale) {
  if (quad == nullptr) return;
  const float hx = size.x * 0.5f * scale;
  const float hy = size.y * 0.5f * scale;
  const float c = std::cos(angle), s = std::sin(angle);
  const Point2D corners[CPrimQuad::kCorners] = {{hx, hy}, {-hx, hy}, {hx, -hy}, {-hx, -hy}};
  for (int32_t i = 0; i < CPrimQuad::kCorners; ++i) {
    quad->positions[i] = {centre.x + c * corners[i].x - s * corners[i].y,
                          centre.y + s * corners[i].x + c * corners[i].y};
  }
}

void SetPortraitPanels(CPrimSprt panels[2], const SpriteSheetRecord* record, Point2D position,
                       const hxgl::CDX9TexContext* left, const hxgl::CDX9TexContext* right) {
  // The default width share equals 196 / 256, the panel's own width over a texture 256 wide.
  float u1 = 0.765625f, v1 = 1.0f;
  if (record != nullptr) {
    u1 = record->textureWidth != 0 ? static_cast<float>(record->width) / static_cast<float>(record->textureWidth) : 0.0f;
    v1 = record->textureHeight != 0 ? static_cast<float>(record->height) / static_cast<float>(record->textureHeight)
                                    : 0.0f;
  }
  constexpr float kPanelWidth = 196.0f;
  constexpr float kPanelHeight = 256.0f;
  // With position.x = 0 the left panel covers 2 to 198 and the right one 742 to 938.
  const float offsets[2] = {2.0f, 742.0f};
  const hxgl::CDX9TexContext* contexts[2] = {left, right};
  for (int32_t i = 0; i < 2; ++i) {
    CPrimSprt& panel = panels[i];
    const hxgl::S_DX9_GD_TEX_SLOT* texture = contexts[i] != nullptr ? contexts[i]->GetSlot(0) : nullptr;
    panel.u0 = panel.v0 = 0.0f;
    panel.u1 = u1;
    panel.v1 = v1;
    panel.x0 = position.x + offsets[i];
    panel.y0 = position.y;
    panel.x1 = panel.x0 + kPanelWidth;
    panel.y1 = panel.y0 + kPanelHeight;
    panel.texture = texture;
    // The bit is written in both directions, so a panel hidden for want of a texture comes back by
    // itself once its context supplies one.
    panel.SetHidden(texture == nullptr);
  }
}

// ------------------------------------------------------------------- glyphs ---

namespace {

// The sprite is used untested: both callers have already refused a null one.
void SetGlyphRect(Point2D position, Point2D size, PrimColor colour, CPrimSprt* sprite) {
  sprite->x0 = position.x;
  sprite->y0 = position.y;
  sprite->x1 = position.x + size.x;
  sprite->y1 = position.y + size.y;
  sprite->colour = colour;
}

constexpr uint32_t kGlyphOutputPreset = 8;

}  // namespace

bool SetGlyphSprite(const char* text, Point2D position, Point2D size, PrimColor colour, CPrimSprt* sprite) {
  // The choice is final for the call: if the page version returns false, slot 11 is not tried.
  if (IsLinkTexSet36Ready()) return SetGlyphSpriteFromPages(text, position, size, colour, sprite);
  return SetGlyphSpriteFromSlot11(text, position, size, colour, sprite);
}

bool SetGlyphSpriteFromPages(const char* text, Point2D position, Point2D size, PrimColor colour, CPrimSprt* sprite) {
  // The length test must come before the two bytes are read below.
  if (sprite == nullptr || !IsTwoByteGlyphText(text)) return false;
  constexpr int32_t kFirstPageLead = 0xA1;
  constexpr int32_t kLastPageLead = 0xFA;
  constexpr float kCell = 1.0f / 16.0f;
  // Plain char may be signed, and a lead such as 0xB0 would then be negative and miss the page
  // range; the cast keeps it at 176.
  const int32_t lead = static_cast<uint8_t>(text[0]);
  const int32_t trail = static_cast<uint8_t>(text[1]);
  // Lead 0xB0 selects page 15 and the last lead, 0xFA, page 89.
  const int32_t page = lead >= kFirstPageLead && lead <= kLastPageLead ? lead - kFirstPageLead : 0;
  const LinkTexSet* set = GetLinkTexSet(LINK_TEX_SET_36);
  sprite->texture = set != nullptr && set->textureA != nullptr ? set->textureA->GetSlot(static_cast<uint32_t>(page))
                                                                : nullptr;
  // The trail's low four bits are the column and its high four the row. Trail 0xC4 is column 4,
  // row 12, so the cell starts at (0.25, 0.75).
  sprite->u0 = static_cast<float>(trail % 16) * kCell;
  sprite->v0 = static_cast<float>(trail / 16) * kCell;
  sprite->u1 = sprite->u0 + kCell;
  sprite->v1 = sprite->v0 + kCell;
  SetGlyphRect(position, size, colour, sprite);
  sprite->header = WithScaleMode(WithOutputPreset(sprite->header, kGlyphOutputPreset), 0);
  return true;
}

bool SetGlyphSpriteFromSlot11(const TextureSlotTable* table, const char* text, Point2D position, Point2D size,
                              PrimColor colour, CPrimSprt* sprite) {
  if (sprite == nullptr || table == nullptr || !IsTwoByteGlyphText(text)) return false;
  // This and the other tests come before the first write, so a false result leaves the sprite as
  // it was.
  if (!IsGlyphPageReady(table, text)) return false;
  const hxgl::CDX9TexContext* context = table->slots[kGlyphPageSlot].context;
  if (context == nullptr) return false;
  int32_t row = 0, column = 0;
  if (!DecodeGlyphCell(text, nullptr, &row, &column)) return false;
  constexpr float kCell = 1.0f / 8.0f;
  sprite->texture = context->GetSlot(0);
  // Column 3, row 5 gives a cell from (0.375, 0.625) to (0.5, 0.75).
  sprite->u0 = static_cast<float>(column) * kCell;
  sprite->v0 = static_cast<float>(row) * kCell;
  sprite->u1 = sprite->u0 + kCell;
  sprite->v1 = sprite->v0 + kCell;
  SetGlyphRect(position, size, colour, sprite);
  sprite->header = WithOutputPreset(sprite->header, kGlyphOutputPreset);
  return true;
}

bool SetGlyphSpriteFromSlot11(const char* text, Point2D position, Point2D size, PrimColor colour, CPrimSprt* sprite) {
  // Without a process-wide table the null test in the called form returns false.
  return SetGlyphSpriteFromSlot11(GetTextureSlotTable(), text, position, size, colour, sprite);
}
