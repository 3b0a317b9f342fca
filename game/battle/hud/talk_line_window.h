#pragma once
// The subtitle windows of spoken lines: one per talk side, sliding in at the
// lower left with the speaker's picture, six style cells and the line.
// Sections: the record, showing, the per-frame step, the draw.

#include <cstdint>

#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch3.h"

struct TextSize;

inline constexpr int32_t kSubtitleCells = 6;
inline constexpr int32_t kSubtitleGlyphs = 50;
// Room for 50 double-byte glyphs and their colour codes.
inline constexpr int32_t kSubtitleTextBytes = 160;
// Slide-in and slide-out take this many ticks; a shown window stays at
// least kSubtitleShowTicks.
inline constexpr int32_t kSubtitleSlideTicks = 8;
inline constexpr int32_t kSubtitleShowTicks = 128;
// Resource slot of the picture of side 0; side 1 uses the next.
inline constexpr int32_t kSubtitlePictureSlot = 4;

enum SUBTITLE_STATE_ID : int32_t {
  SUBTITLE_HIDDEN = 0,
  SUBTITLE_SLIDING_IN = 1,
  SUBTITLE_SHOWN = 2,
  SUBTITLE_SLIDING_OUT = 3,
};

struct SubtitleWindow {
  CPrimStretch3 frame;
  CPrimSprt picture;
  CPrimSprt cells[kSubtitleCells];
  CPrimFont text;
  uint8_t splitView = 0;
  int32_t state = SUBTITLE_HIDDEN;
  int32_t side = 0;
  // Set by ShowSubtitle; clear when the window was last set up by the
  // other message kind, whose own code draws it.
  uint8_t subtitle = 0;
  int32_t tick = 0;
  int32_t style = 0;
  int32_t cellsIndex = 0;
  uint16_t cellCoords[kSubtitleCells] = {};
  float textWidth = 0.0f;
  float layoutWidth = 0.0f;
  float textY = 0.0f;
  int32_t glyphCount = 0;
  char line[kSubtitleTextBytes] = {};
};
// The HUD object table's name for it.
using TalkLineWindow = SubtitleWindow;

// Battle start: hidden, nothing shown.
void ResetTalkLineWindow(SubtitleWindow* window);

// The layout width of a text w wide: the window never gets narrower than
// the 154 units its picture and cells take.
float SubtitleLayoutWidth(float textWidth);
// The base line: lower with one view, or while the subtitle-only flag
// (game-mode 0x400000) keeps the second view's HUD off.
float SubtitleBaseLine(uint8_t splitView);
// The window's x offset x0 for its state and tick (0..8).
float SubtitleSlideOffset(int32_t state, int32_t tick, float layoutWidth);
// The layout the other message kind's draw shares with the subtitle's:
// the frame placed where the window stands for its state and tick at
// layout width `layoutWidth` (answers the frame's left edge); a line
// measured and laid out in the windows' glyphs (22, spaced 6; style 14,
// colour 1, from x 223), lines breaking at `widthLimit` and with `wrap`
// wrapping (no glyphs without a font); and the top of a line `textHeight`
// high centred on the window's base line.
float PlaceSubtitleFrame(const SubtitleWindow& window, float layoutWidth, CPrimStretch3* frame);
int32_t MeasureSubtitleLine(const char* text, float widthLimit, TextSize* size);
void LayOutSubtitleLine(CPrimFont* glyphs, const char* text, float top, float widthLimit, bool wrap);
float SubtitleLineTop(float textHeight, uint8_t splitView);

// Asks for the speaker's picture in the window's resource slot: the
// picture file of (speaker row, the voice's picture), or the speaker's
// character image when that file id is not valid.
void RequestSpeakerPicture(SubtitleWindow* window, int32_t voiceId, int32_t speakerRow);
// Lays the window out for `text` (cells from entry `cellsIndex`, style
// 0..2) and starts its slide-in.
void ShowSubtitle(SubtitleWindow* window, int32_t style, const char* text, int32_t cellsIndex);
void ShowTalkSubtitle(SubtitleWindow* window, int32_t voiceId, int32_t speakerRow, int32_t style, const char* text,
                      int32_t cellsIndex);
// Sets the window up for a line of the other message kind, which lays its
// line out and draws it: subtitle byte clear, sliding in from tick 0.
void ShowSubtitleMessage(SubtitleWindow* window);
// Once a frame (the HUD update). A subtitle window steps 1 a frame and
// leaves its shown state only once its side's line no longer shows
// (`lineShowing`); a window of the other message kind steps `ticks`.
void StepSubtitleWindow(SubtitleWindow* window, bool lineShowing, int32_t ticks);
// Queues the window's primitives (nothing while hidden).
void DrawSubtitleWindow(SubtitleWindow* window);
inline void DrawTalkLineWindow(SubtitleWindow* window) { DrawSubtitleWindow(window); }
