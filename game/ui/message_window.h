#pragma once
// CMessageWindow: the process-wide dialogue window of the event, demo and
// strategy screens. Its text fades in glyph by glyph once the message sheet
// is in its resource slot, and the window itself fades in, out, or to half
// brightness while a choice is made over it. One exists at a time, created
// on demand and kept.
//
// Sections: the states, the class, the shared window.
//
// Stepped and drawn by the thread that steps the screen.

#include <cstdint>

#include "game/ui/prim_sprt.h"
#include "game/ui/prim_vs_trans_2d.h"
#include "game/ui/window.h"

// ------------------------------------------------------------- the states ---

// Window states (msgState).
inline constexpr int32_t kMsgClosed = 0;
inline constexpr int32_t kMsgOpening = 1;
inline constexpr int32_t kMsgClosing = 2;
inline constexpr int32_t kMsgOpen = 3;
inline constexpr int32_t kMsgDimming = 5;
inline constexpr int32_t kMsgBrightening = 6;
inline constexpr int32_t kMsgDimmed = 7;
// Closing before the window was fully open.
inline constexpr int32_t kMsgClosingEarly = 9;

// Text states (textState).
inline constexpr int32_t kMsgTextNone = 0;
inline constexpr int32_t kMsgTextRevealing = 1;
inline constexpr int32_t kMsgTextFading = 2;
inline constexpr int32_t kMsgTextShown = 3;
inline constexpr int32_t kMsgTextWaitingSheet = 11;

inline constexpr int32_t kMsgGlyphs = 128;
// The resource slot and id of the message sheet.
inline constexpr int32_t kMsgSheetSlot = 4;
inline constexpr int32_t kMsgSheetResource = 28668;
inline constexpr int32_t kMsgDrawLayer = 4;
// Ticks one glyph's fade-in starts after the previous one, and how long it
// takes.
inline constexpr int32_t kMsgGlyphStagger = 3;
inline constexpr int32_t kMsgGlyphFadeTicks = 6;
inline constexpr int32_t kMsgTextFadeOutTicks = 8;
// Ticks a held message stays after its voice ended.
inline constexpr int32_t kMsgHoldTicks = 121;

// ---------------------------------------------------------------- the class ---

class CMessageWindow : public CUIWindow {
 public:
  // Closed, no text, both transforms reset (scale 1, eye height 170).
  CMessageWindow();

  // Slot 1: the opening, closing, dimming and brightening counters.
  void Update() override;
  // Slot 2: steps the text, then lays the window transform out for the
  // state and queues the window on layer 4. Nothing while closed.
  void Draw() override;
  // Slot 4: moving, or a voice still speaks on channel 0.
  bool IsInTransition() override;
  // Slot 9: opens (`open` non-zero) or closes; `instant` skips the
  // animation; `withOwner` takes the screen's message owner (2) on opening
  // and gives it back on closing.
  void Open(int32_t open, int32_t instant, int32_t withOwner) override;

  // One step of the text: the sheet request, the reveal and fade counters
  // and the glyph alphas. Draw runs it.
  void StepText(int32_t ticks);
  // Sets each glyph's hidden bit and alpha from the text state.
  void ApplyGlyphAlphas();
  // The ticks after which a text of `glyphs` glyphs (0..128 count) is
  // fully shown.
  static int32_t RevealTicks(int32_t glyphs) {
    const int32_t count = glyphs < 0 ? 0 : (glyphs > kMsgGlyphs ? kMsgGlyphs : glyphs);
    return kMsgGlyphStagger * count + kMsgGlyphStagger;
  }

  int32_t msgState = kMsgClosed;
  int32_t stateTicks = 0;
  int32_t textState = kMsgTextNone;
  int32_t textTicks = 0;
  int32_t glyphCount = 0;  // 0..128
  // One range: the window transform, the glyphs, the closing transform.
  CPrimVSTrans2D windowTransform;
  CPrimSprt glyphs[kMsgGlyphs];
  CPrimVSTrans2D closingTransform;
  uint8_t drawn = 0;
  int32_t revealTicks = 0;
  uint8_t sheetRequested = 0;
  uint8_t revealing = 0;
  uint8_t useCharacterTexture = 0;
  uint8_t hold = 0;
  int32_t holdTicks = 0;
  int32_t voiceParam = -1;

 private:
  void RequestSheet();
};

// ----------------------------------------------------------- the shared window ---

// Creates the single message window; null when one exists already or no
// memory is left.
CMessageWindow* CreateMessageWindow();
// Puts a window just made by CreateMessageWindow into the state the first
// message expects: closed, no text, no voice held, every counter 0, the
// reveal timer running and the character sheet chosen (showing a message
// sets both again from its own flags). Returns the window; null stays null.
CMessageWindow* ResetMessageWindowState(CMessageWindow* window);
// The window, null before CreateMessageWindow and after the release.
CMessageWindow* GetMessageWindow();
void ReleaseMessageWindow();
