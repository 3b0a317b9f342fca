#pragma once
// Captions of the realm screens: a message box laid out for its text and
// set 100 pixels above the bottom of the 1280 x 720 screen, and the
// waiting message shown there whose close goes to its owner.
//
// Threads: the thread that steps the realm screens.

#include "game/app/frame.h"
#include "game/ui/free_win.h"

inline constexpr float kCaptionScreenWidth = 1280.0f;
inline constexpr float kCaptionScreenHeight = 720.0f;
inline constexpr float kCaptionBottomMargin = 100.0f;

// Whom a caption's close reaches; a pair without a function is not
// called.
struct CaptionOwner {
  void* object = nullptr;
  CFrame::Callback onClose = nullptr;
};

// The place of a caption of `text` (the empty text for null): the size of
// its message box (CalcMessageBoxLayout), centred across and its bottom
// 100 pixels above the bottom of the screen. Without an anchor frame the
// place is (1280, 720) with the same size, which a frame reads as centred
// both ways.
// Nothing when `out` is null.
void PlaceCaption(const CFrame* anchor, const char* text, FrameRect* out);
// Opens `text` on the current frame at the caption's place as a message
// that waits for confirmation, and registers the owner's close callback.
// False, with nothing opened or registered, without a current frame.
bool ShowCenteredMessage(const char* text, const CaptionOwner& owner);
