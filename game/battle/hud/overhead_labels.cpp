/*
 * Fills fixed pools of 2D primitives with names, gauges and pop-up numbers and queues the used
 * parts. Within a frame BeginLabelFrame zeroes a label layer's counts, AddNameLabel and AddGauge
 * append at them, and DrawLabelLayer pushes what was added. Gauge memory outlives the frame:
 * AddGauge notes lost pips there and AdvanceGaugeFlashes ages them. Pop-ups take another path, in
 * which UpdatePlayerPopups fetches the camera, anchor and glyph sheet, and UpdatePopups lays out,
 * projects and pushes each live record itself.
 */
#include "game/battle/hud/overhead_labels.h"

// Sections: names, gauges, pop-up glyphs, pop-up placing, projection.

#include <algorithm>

#include "game/battle/hud/hud_draw_push.h"
#include "game/battle/hud/hud_layer_draw.h"
#include "game/battle/hud/hud_services.h"
#include "game/battle/hud/hud_sheets.h"
#include "game/render/manager/render_mgr.h"
#include "game/ui/font_system.h"
#include "game/ui/sprite_sheet.h"

namespace {

// A gauge queues as one range from its sprite through its pips.
static_assert(alignof(CPrimQuad) == alignof(CPrimSprt) && sizeof(CPrimSprt) % alignof(CPrimQuad) == 0);

// Sheet A entries of the gauges: the simple gauge, the six pip frames,
// and the lit and unlit pip.
constexpr int32_t kSimpleGaugeEntry = 56;
constexpr int32_t kPipFrameEntry = 57;
constexpr int32_t kLitPipEntry = 63;
constexpr int32_t kUnlitPipEntry = 64;
constexpr float kPipSize = 8.0f;
// Where each pip sits from (x - 24, y - 72): one row, the left three
// mirrored.
constexpr float kPipOffsets[kGaugePips][2] = {{0, 0}, {8, 0}, {16, 0}, {24, 0}, {32, 0}, {40, 0}};
// Pip 0, the leftmost, needs a full gauge, so a gauge empties from the left. LitGaugePips does not
// compare with the last entry: it tests that pip with r > 0.
constexpr float kPipThresholds[kGaugePips] = {1.0f, 0.8f, 0.6f, 0.4f, 0.2f, 0.0f};

PrimColor WithAlpha(PrimColor c, uint8_t alpha) {
  c.a = alpha;
  return c;
}

void SetSheetEntry(CPrimQuad* quad, int32_t entry, bool mirrored) {
  SpriteSheetRecord r;
  const LinkTexSet* sheet = GetHudSheetA();
  GetHudSheetEntry(sheet, 0, entry, &r);
  const SheetUV uv = CalcSheetUV(r);
  // Turned by pi: both axes of the texture run backwards.
  const float u0 = mirrored ? uv.u1 : uv.u0, u1 = mirrored ? uv.u0 : uv.u1;
  const float v0 = mirrored ? uv.v1 : uv.v0, v1 = mirrored ? uv.v0 : uv.v1;
  quad->texcoords[0] = {u0, v0};
  quad->texcoords[1] = {u1, v0};
  quad->texcoords[2] = {u0, v1};
  quad->texcoords[3] = {u1, v1};
}

GaugeMemory* FindGaugeMemory(LabelLayer* layer, int32_t key) {
  // -1 marks a free entry: a gauge without a key has no memory and never
  // flashes.
  if (key == -1) return nullptr;
  GaugeMemory* free = nullptr;
  for (GaugeMemory& m : layer->gaugeMemory) {
    // The search for the key goes on past a free entry; stopping there could give a key that sits
    // further on a second entry.
    if (m.key == key) return &m;
    if (free == nullptr && m.key == -1) free = &m;
  }
  if (free != nullptr) {
    *free = GaugeMemory{};
    free->key = key;
  }
  return free;
}

}  // namespace

// ------------------------------------------------------------------- names ---

void BeginLabelFrame(LabelLayer* layer) {
  if (layer == nullptr) return;
  // The primitives are overwritten as new labels arrive, and gaugeMemory is left alone because the
  // next AddGauge compares against it.
  layer->nameGlyphCount = 0;
  layer->gaugeCount = 0;
}

void ClearGaugeMemory(LabelLayer* layer) {
  if (layer == nullptr) return;
  for (GaugeMemory& m : layer->gaugeMemory) m = GaugeMemory{};
}

void AddNameLabel(LabelLayer* layer, int32_t person, int32_t colourIndex, LabelPoint at, uint8_t alpha) {
  const FontSystem* font = GetFontSystem();
  if (layer == nullptr || font == nullptr || person < 0 || person >= kNameCacheRows) return;
  const int32_t n = std::min<int32_t>(font->nameCache.counts[person], kNameCacheGlyphs);
  PrimColor main{0, 0, 0, 255}, outline{0, 0, 0, 255};
  const auto colours = GetHudServices().talk.labelColours;
  if (colours == nullptr || !colours(colourIndex, &main, &outline)) main = outline = PrimColor{0, 0, 0, 255};
  // Centres the name on at.x: four glyphs start two glyph sizes to its left.
  const float left = at.x - static_cast<float>(n) * kNameGlyphSize / 2.0f;
  for (int32_t i = 0; i < n && layer->nameGlyphCount < kNameGlyphs; ++i) {
    CPrimSprt& g = layer->nameGlyphs[layer->nameGlyphCount++];
    SetGlyphCellSprite(&g, *font, font->nameCache.glyphs[person][i]);
    g.x0 = left + kNameGlyphSize * static_cast<float>(i);
    g.x1 = g.x0 + kNameGlyphSize;
    g.y0 = at.y - 29.0f;
    g.y1 = at.y - 1.0f;
    g.depth = at.depth;
    g.colour = WithAlpha(main, alpha);
    g.shadowColour = WithAlpha(outline, alpha);
    g.SetHidden(false);
  }
}

// ------------------------------------------------------------------ gauges ---

uint32_t LitGaugePips(int32_t maximum, int32_t current) {
  if (maximum <= 0) return 0;
  const float r = static_cast<float>(current) / static_cast<float>(maximum);
  uint32_t lit = 0;
  for (int32_t i = 0; i < kGaugePips; ++i) {
    // The last pip stays lit for any positive value. Example: 50 of 100 gives r = 0.5, which
    // lights pips 3, 4 and 5, so the mask is 0x38; 1 of 100 lights pip 5 alone.
    const bool on = i == kGaugePips - 1 ? r > 0.0f : r >= kPipThresholds[i];
    if (on) lit |= 1u << i;
  }
  return lit;
}

void AddGauge(LabelLayer* layer, int32_t style, LabelPoint at, int32_t maximum, int32_t current, bool shown,
              uint8_t alpha, int32_t key) {
  // A gauge turned away here leaves its memory untouched, so a loss suffered meanwhile flashes
  // when the gauge is next laid out in pips.
  if (layer == nullptr || maximum <= 0 || !shown || layer->gaugeCount >= kLabelGauges) return;
  LabelGauge& g = layer->gauges[layer->gaugeCount++];
  if (style == GAUGE_SIMPLE) {
    SpriteSheetRecord r;
    const LinkTexSet* sheet = GetHudSheetA();
    GetHudSheetEntry(sheet, 0, kSimpleGaugeEntry, &r);
    CalcSpriteUV(r, &g.sprite);
    const float w = r.width, h = r.height;
    g.sprite.x0 = at.x - w / 2.0f;
    g.sprite.x1 = at.x + w / 2.0f;
    g.sprite.y0 = at.y - 48.0f - h;
    g.sprite.y1 = at.y - 48.0f;
    g.sprite.depth = at.depth;
    g.sprite.colour.a = alpha;
    g.sprite.SetHidden(false);
    // DrawLabelLayer pushes the whole gauge whatever its style, so pips left from an earlier use
    // of this slot must be hidden.
    for (int32_t i = 0; i < kGaugePips; ++i) {
      g.frames[i].SetHidden(true);
      g.pips[i].SetHidden(true);
    }
    return;
  }
  g.sprite.SetHidden(true);
  const uint32_t lit = LitGaugePips(maximum, current);
  GaugeMemory* memory = FindGaugeMemory(layer, key);
  if (memory != nullptr) {
    // Both masks use the current maximum. Example: 50 falling to 30 of 100 goes from 0x38 to 0x30,
    // so pip 3 is marked lost and its timer restarts.
    const uint32_t before = LitGaugePips(maximum, memory->value);
    for (int32_t i = 0; i < kGaugePips; ++i) {
      if ((before & (1u << i)) != 0 && (lit & (1u << i)) == 0) {
        memory->lost[i] = 1;
        memory->timers[i] = 0;
      }
    }
    memory->value = current;
  }
  for (int32_t i = 0; i < kGaugePips; ++i) {
    const float x = at.x - 24.0f + kPipOffsets[i][0];
    const float y = at.y - 72.0f + kPipOffsets[i][1];
    const bool mirrored = i < 3;
    CPrimQuad& frame = g.frames[i];
    frame.SetRect(x, y, x + kPipSize, y + kPipSize);
    SetSheetEntry(&frame, kPipFrameEntry + i, mirrored);
    frame.SetColour(PrimColor{255, 255, 255, alpha});
    frame.SetHidden(false);
    CPrimQuad& pip = g.pips[i];
    pip.SetRect(x, y, x + kPipSize, y + kPipSize);
    const bool on = (lit & (1u << i)) != 0;
    // A lost pip keeps the lit picture until its timer reaches kGaugeFlashTicks, then turns unlit.
    const bool flash = memory != nullptr && memory->lost[i] != 0 && memory->timers[i] < kGaugeFlashTicks;
    SetSheetEntry(&pip, on || flash ? kLitPipEntry : kUnlitPipEntry, mirrored);
    pip.SetColour(PrimColor{255, 255, 255, alpha});
    pip.SetHidden(false);
  }
}

void AdvanceGaugeFlashes(LabelLayer* layer, int32_t ticks) {
  if (layer == nullptr) return;
  for (GaugeMemory& m : layer->gaugeMemory) {
    if (m.key == -1) continue;
    for (int32_t i = 0; i < kGaugePips; ++i) {
      // A timer stops once it reaches the limit, so it cannot grow without end. The lost mark
      // stays set, and the flash test relies on the timer to end the flash.
      if (m.lost[i] != 0 && m.timers[i] < kGaugeFlashTicks) m.timers[i] += ticks;
    }
  }
}

void DrawLabelLayer(LabelLayer* layer) {
  if (layer == nullptr) return;
  const int32_t names = std::clamp(layer->nameGlyphCount, 0, kNameGlyphs);
  PushHudPrims(&layer->nameGlyphs[0], &layer->nameGlyphs[0] + names);
  for (int32_t i = 0; i < std::clamp(layer->gaugeCount, 0, kLabelGauges); ++i) {
    LabelGauge& g = layer->gauges[i];
    // The range runs from the sprite to one past the last pip, so whatever LabelGauge holds
    // between them is queued too and must be a primitive.
    PushHudPrims(&g.sprite, &g.pips[0] + kGaugePips);
  }
}

// ------------------------------------------------------------ pop-up glyphs ---

namespace {

// Digits units first: pop-ups lay their second line right to left.
int32_t WriteDigits(int32_t value, uint8_t codes[kPopupGlyphs], int32_t from) {
  // Clamping to 65535 limits the output to five digits, and a negative value shows as 0.
  uint32_t v = static_cast<uint32_t>(std::clamp(value, 0, 0xFFFF));
  int32_t at = from;
  do {
    if (at < kPopupGlyphs) codes[at] = static_cast<uint8_t>(kPopupDigitZero + v % 10);
    ++at;
    v /= 10;
  } while (v != 0);
  return at;
}

}  // namespace

void BuildPopupGlyphs(int32_t kind, int32_t value, uint8_t codes[kPopupGlyphs]) {
  // Blank first, so a kind the switch does not know gives a pop-up without visible glyphs.
  for (int32_t i = 0; i < kPopupGlyphs; ++i) codes[i] = kPopupBlank;
  auto head = [&](uint8_t a, uint8_t b, uint8_t c) {
    codes[0] = a;
    codes[1] = b;
    codes[2] = c;
  };
  constexpr uint8_t B = kPopupBlank;
  // Line 1 (codes 0..2) names the pop-up; line 2 (from code 3) carries a
  // mark and the digits.
  switch (kind) {
    case 0:
    case 7:
    case 8:
    case 19: {
      const uint8_t second = kind == 0 ? 7 : kind == 7 ? 11 : kind == 8 ? 15 : 29;
      head(kind == 0 ? 0 : 2, second, B);
      // Code 3 is laid first from the right, so this mark stands to the right of the digits. Kind
      // 7 with value 25 gives 2, 11, blank, 14, then the digits 5 and 2.
      codes[3] = 14;
      WriteDigits(value, codes, 4);
      break;
    }
    case 1:
      head(3, 7, B);
      codes[3] = 14;
      codes[4] = 20;
      break;
    case 2:
    case 3:
      head(kind == 2 ? 3 : 6, 7, B);
      codes[3] = 9;
      break;
    case 4:
    case 5:
    case 6: {
      head(kind == 4 ? 1 : kind == 5 ? 4 : 5, kind == 6 ? 8 : 13, B);
      const int32_t end = WriteDigits(value, codes, 3);
      // Follows the highest digit, so on screen it stands left of the number.
      if (end < kPopupGlyphs) codes[end] = 10;
      break;
    }
    case 9:
    case 10:
      head(2, 12, B);
      break;
    case 11:
      head(2, 16, B);
      break;
    case 12:
      head(2, 17, 18);
      break;
    case 13:
      head(2, 12, 18);
      break;
    default:
      break;
  }
}

// Holds at 48, then falls by 2 per step of age: 46 at 65, 44 at 66. The branches meet without a
// jump, as 176 - 2 * 64 is 48.
float PopupLineOneTop(int32_t age) { return age < 65 ? 48.0f : 176.0f - 2.0f * static_cast<float>(age); }
// Starts falling 8 steps before line one: 46 at age 57.
float PopupLineTwoTop(int32_t age) { return age < 57 ? 48.0f : 160.0f - 2.0f * static_cast<float>(age); }

// Fades in by 15 per step to 225 at age 15, then jumps to 255. Past age 80 line two vanishes at
// once while line one stays opaque.
void PopupAlphas(int32_t age, uint8_t* lineOne, uint8_t* lineTwo) {
  if (age <= 15) {
    *lineOne = *lineTwo = static_cast<uint8_t>(15 * std::max(age, 0));
  } else if (age <= 80) {
    *lineOne = *lineTwo = 255;
  } else {
    *lineOne = 255;
    *lineTwo = 0;
  }
}

// ----------------------------------------------------------- pop-up placing ---

void ResetPopups(PopupSet* set) {
  if (set == nullptr) return;
  set->start = 0;
  set->second = -1;
  set->popupCount = 0;
  for (PopupRecord& r : set->records) r = PopupRecord{};
}

bool IsOutsideViewVolume(const float point[3], const float m[4][4], float* depth) {
  float c[4];
  for (int32_t k = 0; k < 4; ++k) c[k] = point[0] * m[0][k] + point[1] * m[1][k] + point[2] * m[2][k] + m[3][k];
  // The replacement for a zero w serves the depth division alone; the volume test below uses the
  // real w.
  const float w = c[3] == 0.0f ? kFocusZeroW : c[3];
  if (depth != nullptr) *depth = c[2] / w;
  // Clip-space limits with z in 0..w. Behind the camera w is negative, so -w <= x <= w cannot hold
  // and the point counts as outside.
  const bool inside = -c[3] <= c[0] && c[0] <= c[3] && -c[3] <= c[1] && c[1] <= c[3] && 0.0f <= c[2] && c[2] <= c[3];
  return !inside;
}

namespace {

constexpr float kPlaneScale = 0.7f;

// A point of the pop-up's plane (`px` along the camera's first axis, `py`
// along its second) on the 1280 x 720 screen.
void PlanePoint(const float anchor[3], const float right[3], const float up[3], const float m[4][4], float px,
                float py, float* sx, float* sy) {
  float p[3];
  for (int32_t k = 0; k < 3; ++k) p[k] = anchor[k] + right[k] * kPlaneScale * px + up[k] * kPlaneScale * py;
  float ndc[3];
  ProjectFocusPoint(m, p, ndc);
  *sx = (ndc[0] + 1.0f) * 640.0f;
  *sy = (1.0f - ndc[1]) * 360.0f;
}

float GlyphWidth(const SpriteSheetRecord* sheet, int32_t count, uint8_t code) {
  return code != kPopupBlank && sheet != nullptr && code < count ? static_cast<float>(sheet[code].width) : 0.0f;
}

}  // namespace

int32_t UpdatePopups(PopupSet* set, const float anchor[3], const float right[3], const float up[3],
                     const float viewProjection[4][4], const SpriteSheetRecord* sheet, int32_t sheetCount) {
  if (set == nullptr || anchor == nullptr || right == nullptr || up == nullptr || viewProjection == nullptr) return 0;
  set->popupCount = 0;
  const float raised[3] = {anchor[0], anchor[1] + 10.0f, anchor[2]};
  float depth = 0.0f;
  // One point decides for the whole set, and its depth serves for the glyphs of each pop-up.
  if (IsOutsideViewVolume(raised, viewProjection, &depth)) return 0;
  for (int32_t n = 0; n < kPopups; ++n) {
    // Walks the ring from start. Adding kPopups keeps a negative start in range: -1 begins at the
    // last record.
    const int32_t index = ((set->start % kPopups) + kPopups + n) % kPopups;
    const PopupRecord& r = set->records[index];
    if (r.active == 0 || r.age >= kPopupLife) continue;
    uint8_t codes[kPopupGlyphs];
    BuildPopupGlyphs(r.kind, r.value, codes);
    float w1 = 0.0f, w2 = 0.0f;
    for (int32_t i = 0; i < 3; ++i) w1 += GlyphWidth(sheet, sheetCount, codes[i]);
    for (int32_t i = 3; i < kPopupGlyphs; ++i) w2 += GlyphWidth(sheet, sheetCount, codes[i]);
    // The lines share the wider width: with 40 and 100, line one begins at -50 and line two ends
    // at 50, so one is flush left and the other flush right.
    const float W = std::max(w1, w2);
    uint8_t a1 = 0, a2 = 0;
    PopupAlphas(r.age, &a1, &a2);
    const float U = PopupLineOneTop(r.age);
    const float V = PopupLineTwoTop(r.age);
    CPrimSprt* glyphs = set->glyphs[set->popupCount];
    float pen1 = -W / 2.0f, pen2 = W / 2.0f;
    for (int32_t i = 0; i < kPopupGlyphs; ++i) {
      CPrimSprt& g = glyphs[i];
      const bool first = i < 3;
      const float gw = GlyphWidth(sheet, sheetCount, codes[i]);
      g.SetHidden(codes[i] == kPopupBlank);
      if (codes[i] == kPopupBlank) continue;
      if (sheet != nullptr && codes[i] < sheetCount) CalcSpriteUV(sheet[codes[i]], &g);
      float left, top, bottom;
      if (first) {
        left = pen1;
        pen1 += gw;
        top = U;
        // Line one covers U down to U - 32 and line two V - 32 down to V - 64: before age 57 that
        // is 48..16 and 16..-16, one directly beneath the other.
        bottom = U - 32.0f;
      } else {
        pen2 -= gw;
        left = pen2;
        top = V - 32.0f;
        bottom = V - 64.0f;
      }
      // Two opposite corners are projected, which is enough for an upright rectangle when right
      // and up are the camera's own axes.
      PlanePoint(raised, right, up, viewProjection, left, top, &g.x0, &g.y0);
      PlanePoint(raised, right, up, viewProjection, left + gw, bottom, &g.x1, &g.y1);
      g.depth = depth;
      g.colour.a = first ? a1 : a2;
    }
    PushHudPrims(&glyphs[0], &glyphs[0] + kPopupGlyphs);
    ++set->popupCount;
  }
  return set->popupCount;
}

int32_t UpdatePlayerPopups(PopupSet* set) {
  const HudTalkOps& ops = GetHudServices().talk;
  const RenderMgr* manager = GetRenderMgr();
  // The player number also indexes cameraSlots, so it is checked before use.
  if (set == nullptr || manager == nullptr || set->player < 0 || set->player >= kCameraSlotCount) return 0;
  float anchor[3];
  const SpriteSheetRecord* sheet = nullptr;
  int32_t count = 0;
  if (ops.popupAnchor == nullptr || !ops.popupAnchor(set->player, anchor)) return 0;
  if (ops.popupGlyphSheet == nullptr || !ops.popupGlyphSheet(&sheet, &count)) return 0;
  const hxgl::S_CAMERA& camera = manager->cameraSlots[set->player].params;
  // The camera's first two axes: the view matrix's first two columns.
  const float right[3] = {camera.view.m[0][0], camera.view.m[1][0], camera.view.m[2][0]};
  const float up[3] = {camera.view.m[0][1], camera.view.m[1][1], camera.view.m[2][1]};
  return UpdatePopups(set, anchor, right, up, camera.viewProjection.m, sheet, count);
}
