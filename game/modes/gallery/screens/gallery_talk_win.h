#pragma once
// CGalleryTalkWin: the gallery's message box. It shows a spoken voice line
// as a message: the speaker's portrait and name plate, the text revealed
// glyph by glyph, and the line's voice, which starts held and is let go
// once the portrait is up; the reveal waits for the voice to be heard (at
// most 120 ticks). The box belongs to the voice play window, which opens
// it through StartGalleryTalk and hides it through Open.
//
// Window states (boxState): 0 closed, 1 opening (12 ticks), 2 closing from
// open (8), 3 open, 5 dimming (12), 6 undimming (8), 7 dimmed, 9 closing
// from another state (8). Message states (message.state): 0 none, 11
// waiting for the portrait, 1 revealing, 3 shown, 2 a final 8-tick fade.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/ui/prim_vs_trans_2d.h"
#include "game/ui/talk_box.h"
#include "game/ui/window.h"

inline constexpr int32_t kTalkBoxClosed = 0;
inline constexpr int32_t kTalkBoxOpening = 1;
inline constexpr int32_t kTalkBoxClosing = 2;
inline constexpr int32_t kTalkBoxOpen = 3;
inline constexpr int32_t kTalkBoxDimming = 5;
inline constexpr int32_t kTalkBoxUndimming = 6;
inline constexpr int32_t kTalkBoxDimmed = 7;
inline constexpr int32_t kTalkBoxClosingEarly = 9;

inline constexpr int32_t kTalkMessageNone = 0;
inline constexpr int32_t kTalkMessageRevealing = 1;
inline constexpr int32_t kTalkMessageFading = 2;
inline constexpr int32_t kTalkMessageShown = 3;
inline constexpr int32_t kTalkMessageWaitingPortrait = 11;

// The box's place on the screen.
inline constexpr float kTalkBoxX = 170.0f;
inline constexpr float kTalkBoxY = 368.0f;
// The portrait's resource slot and the picture shown when the speaker's
// own never comes.
inline constexpr int32_t kTalkPortraitSlot = 4;
inline constexpr int32_t kTalkDefaultPortrait = 28668;
// Ticks the reveal waits for a held voice to be heard.
inline constexpr int32_t kTalkVoiceWaitTicks = 120;
inline constexpr int32_t kTalkMessageOwner = 2;

struct TalkMessageBlock {
  int32_t state = kTalkMessageNone;
  int32_t glyphCount = 0;
  int32_t revealTimer = 0;
  int32_t voiceId = -1;
  uint8_t voiceWait = 0;
  int32_t waitCounter = 0;
  uint8_t portraitShown = 0;
  uint8_t advanceEnabled = 0;
  int32_t advanceCounter = 0;
};

class CGalleryTalkWin : public CUIWindow {
 public:
  CGalleryTalkWin();

  // The box state's timers, then the message step.
  void Update() override;
  // The box transform for the state, then the transforms and the
  // primitives queued (each while the draw list has room).
  void Draw() override;
  // Moving, or voice channel 0 busy starting.
  bool IsInTransition() override;
  // Shown (open at once when `immediate`) or hidden (closed at once, or
  // closing); with `withOwner` the frame's message owner is taken or
  // released.
  void Open(int32_t show, int32_t immediate, int32_t withOwner) override;

  // One message step of `ticks`: the advance icon, the portrait, the
  // reveal, the voice wait and the glyph alphas.
  void StepMessage(int32_t ticks);

  int32_t boxState = kTalkBoxClosed;
  int32_t timer = 0;
  TalkBoxPrims prims;
  TalkMessageBlock message;
  CPrimVSTrans2D boxTransform;
  // Left disabled: queued after the box, it pops the box transform.
  CPrimVSTrans2D textTransform;
  uint8_t drawn = 0;

 private:
  void ShowPortraitWhenReady();
  void ApplyGlyphAlphas();
};

// Looks message `messageId` up (its voice, the voice's speaker, the
// speaker's person, the text) and shows it in `box`.
void StartGalleryTalk(CGalleryTalkWin* box, int32_t messageId);
// Opens the box with the text laid out for the speaker person, asks for
// the speaker's picture in the portrait slot and starts the voice held.
void ShowTalkMessage(CGalleryTalkWin* box, int32_t speaker, int32_t person, const char* text, int32_t voiceId);
