#pragma once
// Small drawing routines that screens of the realm mode, the info menu and
// the battle HUD, the gallery, the message window and the online waiting
// windows share: sprites from sheets and marker codes, groups of a
// window's primitives hidden at once, UI resource slots given back, and a
// few shaped figures (a pulsing two-state button, an outlined leader line,
// a three-piece arrow, a rotating spinner, two portrait panels, single
// glyphs). They only fill primitives; DrawSpinner alone also queues one.
//
// Sections: sheet sprites, hidden groups, resource slots, figures, glyphs.
//
// A record a sheet does not have, or a marker code outside the table,
// hides the primitive instead of showing whatever it held before.

#include <cstdint>

#include "game/ui/emit_2d.h"
#include "game/ui/prim.h"
#include "game/ui/sheet_sprites.h"
#include "game/ui/sprite_sheet.h"

namespace hxgl {
class CDX9TexContext;
struct S_DX9_GD_TEX_SLOT;
}  // namespace hxgl

class CPrimLine;
class CPrimQuad;
class CPrimSprt;
struct TextureSlotTable;

// ------------------------------------------------------------ sheet sprites ---

// Marker codes 0..51 to sheet record numbers.
inline constexpr int32_t kMarkerSpriteCount = 52;
extern const uint32_t MarkerSpriteTable[kMarkerSpriteCount];

// Texture and texture rectangle of the record, the rectangle (position,
// position + size); the hidden bit stays as it is.
void SetSheetSprite(const SheetSpriteSheet& sheet, int32_t record, Point2D position, Point2D size,
                    CPrimSprt* sprite);
void SetSheetSpriteByMarker(const SheetSpriteSheet& sheet, int32_t marker, Point2D position, Point2D size,
                            CPrimSprt* sprite);
// From the common UI sheet (window_sheet.h); hidden while it is not loaded.
void SetCommonSheetSpriteByMarker(int32_t marker, Point2D position, Point2D size, CPrimSprt* sprite);

// ------------------------------------------------------------ hidden groups ---

inline constexpr uint32_t kSpriteRange29 = 29;
inline constexpr uint32_t kSpriteRange17 = 17;
void HideSpriteRange29(CPrimSprt* first);
// The gallery weapon detail window's sprites.
void HideSpriteRange17(CPrimSprt* first);

// Where the skill panel's 39 primitives lie in the window that draws it
// (the skill list and skill detail windows, one battle-screen panel): three
// single primitives, a run of 28 sprites and a run of 8. A null member is
// skipped.
inline constexpr uint32_t kSkillPanelSingles = 3;
inline constexpr uint32_t kSkillPanelRunA = 28;
inline constexpr uint32_t kSkillPanelRunB = 8;
struct SkillPanelPrimitives {
  CPrim* singles[kSkillPanelSingles] = {};
  CPrimSprt* runA = nullptr;
  CPrimSprt* runB = nullptr;
};
void HideSkillPanelPrimitives(const SkillPanelPrimitives& window);

// ----------------------------------------------------------- resource slots ---
// Each gives its slots back (ReleaseTextureSlot); nothing without a table.
// Only slots 14..46 are given back: the slots below own the textures made
// at start-up.

inline constexpr int32_t kFirstReleasableSlot = 14;
void ReleaseResourceSlot14(TextureSlotTable* table);
void ReleaseResourceSlots14To25(TextureSlotTable* table);
void ReleaseResourceSlot30(TextureSlotTable* table);
void ReleaseResourceSlot31(TextureSlotTable* table);
// Slots 32 and 33, each only while it holds both its texture and its
// texture context (the way-of-life frame and a residence screen).
void ReleaseResourceSlots32To33(TextureSlotTable* table);
void ReleaseResourceSlot34(TextureSlotTable* table);
void ReleaseResourceSlot35(TextureSlotTable* table);
// The forms on the process-wide table.
void ReleaseResourceSlot14();
void ReleaseResourceSlots14To25();
void ReleaseResourceSlot30();
void ReleaseResourceSlot31();
void ReleaseResourceSlots32To33();
void ReleaseResourceSlot34();
void ReleaseResourceSlot35();

// The first texture of slot 34's context; null without a table, while the
// slot is not ready, has no context or the context is empty (the
// residence frame).
const hxgl::S_DX9_GD_TEX_SLOT* GetResourceSlot34Texture(const TextureSlotTable* table);
const hxgl::S_DX9_GD_TEX_SLOT* GetResourceSlot34Texture();

// ------------------------------------------------------------------ figures ---

// Modes the figures set: the first mode field is the output preset, the
// second the scale mode (prim.h).
inline constexpr uint32_t kFigureGlowPreset = 1;
inline constexpr uint32_t kFigureScaleMode = 2;

// The pulse of the two-state button's glow over 60 frames: t = frame mod
// 60 folded to 60 - t from 30, alpha trunc(255 x 0.5 x 0.99 x (1 - cos(pi
// t / 30))): 0 at t = 0, 252 at t = 30.
int32_t TwoStateButtonAlpha(int32_t frame);
// Two 100 x 40 sprites at `position` from record 13 of the sheet holder's
// second record table: the picture origin moves 100 right when selected
// and 40 down when not active. The first is shown; the second (the glow)
// is shown only while active, with output preset 1 and the pulse alpha.
// Both hidden when the holder lacks the record.
inline constexpr int32_t kTwoStateButtonRecord = 13;
void SetTwoStateButtonSprites(CPrimSprt sprites[2], const SheetSpriteRecord* sheet, Point2D position, bool selected,
                              bool active, int32_t frame);

// Ten lines: a bar of five from position along x for `length` (the two
// outer ones in black from one unit further left, at y - 2 and y + 2, then
// the main colour at y - 1, y and y + 1), and a leader of five from
// position to target, offset along its unit normal by -2 and 2 (black)
// and -1, 0, 1 (main colour). The main colour is entry 40 +
// colourIndex of the colour table, that is text colour colourIndex of the
// services (opaque black while the table is absent or outside 0..39);
// dimmed makes both alphas 80. Every line is shown with scale mode 2.
inline constexpr int32_t kLeaderLineCount = 10;
inline constexpr uint8_t kDimmedLeaderAlpha = 80;
void SetOutlinedLeaderLine(CPrimLine lines[kLeaderLineCount], Point2D position, float length, Point2D target,
                           int32_t colourIndex, bool dimmed);

// A three-piece arrow (tail, stretched shaft, head) of sheet record 218, a
// strip 24 units wide whose start edge is centred on start + (12, 12),
// running to end + (12, 12). Coincident points give three quads folded
// onto that centre rather than undefined corners. Hidden when the sheet
// lacks the record.
inline constexpr int32_t kArrowRecord = 218;
inline constexpr int32_t kArrowQuads = 3;
void SetArrowQuads(CPrimQuad quads[kArrowQuads], Point2D start, Point2D end, const SheetSpriteSheet& sheet);

// The land map's cursor: sheet record 206 centred on `centre`, turned by
// (counter x 3) mod 360 degrees, shown. Hidden when the sheet lacks the
// record.
inline constexpr int32_t kRotatingCursorRecord = 206;
void SetupRotatingCursorSprite(const SheetSpriteSheet& sheet, CPrimQuad* quad, int32_t counter, Point2D centre);

// Sheet record 224 centred on position + (96, 96), turned by counter x 5
// degrees, shown. Hidden when the sheet lacks the record.
inline constexpr int32_t kSpinnerRecord = 224;
void SetSpinnerQuad(CPrimQuad* quad, const SheetSpriteSheet& sheet, Point2D position, uint32_t counter);
// The same from the common UI sheet, then the quad alone queued on the 2D
// draw list (nothing queued while the list is full).
void DrawSpinner(CPrimQuad* quad, Point2D position, uint32_t counter);
// The corners centre + R(angle) (+-width / 2 x scale, +-height / 2 x
// scale), in the order (+, +), (-, +), (+, -), (-, -).
void SetRotatedQuadCorners(CPrimQuad* quad, Point2D size, Point2D centre, float angle, float scale);

// The two 196 x 256 portrait panels of the message window and the
// gallery, at position + (2, 0) and position + (742, 0). The texture
// rectangle runs from (0, 0) to the record's width and height over its
// texture size (its origin and texture index unused), or to (0.765625, 1)
// without a record. A panel without a context, or whose context has no
// first texture, is hidden.
void SetPortraitPanels(CPrimSprt panels[2], const SpriteSheetRecord* record, Point2D position,
                       const hxgl::CDX9TexContext* left, const hxgl::CDX9TexContext* right);

// ------------------------------------------------------------------- glyphs ---

// One double-byte character in `colour`: from the glyph page holder while
// it holds its pages, else from the page picture in slot 11. True when the
// sprite now shows the glyph.
bool SetGlyphSprite(const char* text, Point2D position, Point2D size, PrimColor colour, CPrimSprt* sprite);
// From the glyph page holder: page lead - 0xA1 for a lead 0xA1..0xFA (page
// 0 for any other), the trail's 16 x 16 cell; output preset 8, scale mode
// 0. False, the sprite untouched, for a text other than two bytes.
bool SetGlyphSpriteFromPages(const char* text, Point2D position, Point2D size, PrimColor colour, CPrimSprt* sprite);
// From slot 11's page picture (an 8 x 8 cell sheet, glyph_pages.h): only
// while the slot is ready with the text's page and has a context; output
// preset 8, the scale mode left alone.
bool SetGlyphSpriteFromSlot11(const TextureSlotTable* table, const char* text, Point2D position, Point2D size,
                              PrimColor colour, CPrimSprt* sprite);
bool SetGlyphSpriteFromSlot11(const char* text, Point2D position, Point2D size, PrimColor colour, CPrimSprt* sprite);
