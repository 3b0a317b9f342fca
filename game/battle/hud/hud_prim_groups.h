#pragma once
// The HUD's primitive groups: fixed member groups of 2D primitives that the
// battle HUD's panels own, each drawn as one contiguous range, so the order
// of the members is part of each group. A group constructs its primitives
// in member order (arrays first to last) and destroys them in reverse; the
// scalar fields after the primitives are set once the primitives are made.
// Destroying a group draws nothing and frees nothing but the group.
//
// Sections: the groups, the small records, the pop-in transform, the title
// panel, the marker sprite, the target panels.

#include <cstdint>

#include "game/ui/prim_font.h"
#include "game/ui/prim_line.h"
#include "game/ui/prim_quad.h"
#include "game/ui/prim_scene.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch3.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/prim_vs_trans_2d.h"
#include "game/ui/sprite_sheet.h"

namespace hxgl {
class CDX9TexContext;
}  // namespace hxgl

// ------------------------------------------------------------- the groups ---

// Two runs of five white lines with both ends at (0, 0): a route between
// two bases of the battle map view or a radar (160 of them in each).
struct HudLinePair {
  CPrimLine runs[2][5];
};

// The battle map view's first member.
struct FramedTitleGroup {
  CPrimStretch9 frame;
  CPrimSprt icon;
  CPrimFont lines[4];
  CPrimSprt mark;
  CPrimQuad quads[2];
  CPrimSprt cap;
};

// A render-to-texture pass of the HUD: begin marker (clear flags 15, push
// flag 0), a backdrop, 127 and 100 sprites, end marker (flag 1).
struct ScenePassGroup {
  CPrimBeginScene begin;
  CPrimSprt backdrop;
  CPrimSprt first[127];
  CPrimSprt second[100];
  CPrimEndScene end;
  int32_t field = 0;
};

// A text panel of the battle scene.
struct TextGroup {
  CPrimStretch9 frame;
  CPrimStretch3 bar;
  CPrimStretch9 inner;
  CPrimSprt marks[32];
  CPrimSprt glyphs[256];
};

// The icon group of the notice banner and other windows.
struct IconGroup {
  CPrimStretch3 plate;
  CPrimSprt icon;
  CPrimStretch3 bars[2];
  CPrimSprt cells[28];
  CPrimSprt marks[8];
};
// Hides the group: the hidden bit of every member set.
void HideIconGroup(IconGroup* group);

struct PanelGroupA {
  CPrimSprt sprites[50];
  CPrimVSTrans2D transform;
  CPrimStretch9 frame;
  CPrimVSTrans2D innerTransform;
  CPrimStretch3 bar;
  CPrimSprt cap;
  CPrimSprt marks[6];
  uint8_t flagA = 0;
  void* linkA = nullptr;
  uint8_t flagB = 0;
  void* linkB = nullptr;
  int32_t value = 0;
};

// A gauge: a three-slice bar with its sprites and quads.
struct HudGaugeGroup {
  CPrimStretch3 bar;
  CPrimSprt sprites[2];
  CPrimQuad quads[2];
};

struct PanelGroupB {
  CPrimVSTrans2D transform;
  HudGaugeGroup gauge;
  CPrimSprt icon;
  CPrimSprt marks[4];
  CPrimVSTrans2D closing;
  int32_t value = 0;
};

// Three pairs of a perspective transform (fade 1, scale 1, eye height 170)
// and its sprite.
struct TransformPairs {
  struct Pair {
    CPrimVSTrans2D transform;
    CPrimSprt sprite;
  };
  Pair pairs[3];
  int32_t fields[6] = {};
  int32_t value = 0;
};

struct FivePrimGroup {
  CPrimSprt first[2];
  CPrimQuad quad;
  CPrimSprt last[2];
  int32_t value = 0;
};

struct GaugeLine {
  CPrimStretch3 bar;
  CPrimSprt barSprites[2];
  CPrimSprt sprites[6];
  int32_t value = 0;
};

// The counters' groups: the combo counter (a label and 12 digits), the KO
// counter (17 and 16 sprites) and a pair of sprites.
struct ComboCounterGroup {
  CPrimSprt label;
  CPrimSprt digits[12];
};
struct KoCounterGroup {
  CPrimSprt first[17];
  CPrimSprt second[16];
};
struct SpritePairGroup {
  CPrimSprt sprites[2];
};

// ------------------------------------------------------- the small records ---

// A mark record: every byte 0xFF but its first 16-bit half, 200. Nothing
// for a record shorter than that half.
void InitHudMarkRecord(void* record, uint32_t bytes);

// A pop-up or message request entry and its defaults.
struct HudRequestEntry {
  int32_t target = 250;
  int32_t wordA = 10;
  int32_t wordB = 40;
  int32_t secondTarget = 250;
  uint32_t flags = 5122;
  uint32_t flagsB = 128;
  int32_t kind = 3;
  float scale = 1.0f;
};
struct HudRequestPools {
  HudRequestEntry first[20];
  HudRequestEntry second[100];
  HudRequestEntry third[100];
};

// A player view's rectangle: transparent black, 1,280 wide, rows 0..720 in
// one view, rows 0..360 (player 0) or 360..720 (player 1) in split view.
void SetSplitViewRect(CPrimSprt* rect, int32_t player, bool split);
// The same for up to five rectangles of one player; more are left alone.
void SetSplitViewRects(CPrimSprt* const* rects, int32_t count, int32_t player, bool split);

// --------------------------------------------------- the pop-in transform ---

inline constexpr int32_t kPopInFrames = 8;
// An element's pop-in: state 1 scales in from 0 and fades in over 8
// frames, 3 scales out and fades over 8 frames, 2 and 0 rest.
struct PopInState {
  int32_t state = 0;
  int32_t frame = 0;
};
// The transform of the state's current frame; any other state than 1 or 3
// leaves the identity.
void ApplyPopInTransform(const PopInState& pop, CPrimVSTrans2D* transform);
// One frame by `ticks`: 1 becomes 2 after its 8 frames, 3 becomes 0 after
// its 8 frames; 2 and 0 stay.
void StepPopIn(PopInState* pop, int32_t ticks);

// -------------------------------------------------------- the title panel ---

struct TitlePanel {
  CPrimVSTrans2D transform;
  CPrimSprt sprites[2];
  int32_t state = 0;
  int32_t frame = 0;
};
// Its transform by state (1 moves out like the notice banner's exit, 2 in
// like its entry, others reset), the two sprites from textures 0 and 1 of
// `textures` (null ones leave the sprite without a texture), then the
// range from the transform to the panel's end queued.
void DrawTitlePanel(TitlePanel* panel, const hxgl::CDX9TexContext* textures);

// ------------------------------------------------------- the marker sprite ---

inline constexpr float kMarkerSpriteSize = 88.0f;
inline constexpr int32_t kMarkerSpriteEntry = 64;
// An 88 x 88 square centred on (x, y) at `depth`, its sheet entry 64 + mode
// (modes 0..2; others give mode 0), alpha timer x 255 / 16 below 16 and 255
// after.
void SetMarkerSprite(CPrimSprt* sprite, const SpriteSheetRecord* entries, const hxgl::CDX9TexContext* context,
                     int32_t mode, float x, float y, float depth, int32_t timer);

// ------------------------------------------------------- the target panels ---

struct TargetPanel {
  int32_t unit = 150;
  int32_t secondUnit = 150;
  int32_t id = -1;
  int32_t secondId = -1;
  int32_t person = -1;
  int32_t counters[2] = {};
  int32_t ids[2] = {-1, -1};
  // The gauge's loss segment.
  int32_t maximum = 0;
  int32_t current = 0;
  int32_t previous = 0;
  int32_t loss = 0;
  int32_t recorded = 0;
  int32_t keptUnit = 150;
  int32_t keptId = -1;
};
// Both players' panels (those that exist) back to their defaults.
void ResetTargetPanels(TargetPanel* panels[2]);
// The loss segment's step, once a frame while the person is 0..2269.
void StepTargetPanelGauge(TargetPanel* panel, int32_t ticks);
