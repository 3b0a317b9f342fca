/*
 * Measures a message box for its text, derives a rectangle from that size and opens a waiting
 * message there on the current frame.
 */
#include "game/realm/screens/realm_captions.h"

#include "game/ui/sprite_text.h"

void PlaceCaption(const CFrame* anchor, const char* text, FrameRect* out) {
  if (out == nullptr) return;
  TextPoint position{};
  TextPoint size{};
  CalcMessageBoxLayout(text != nullptr ? text : "", false, &position, &size);
  // Without an anchor only the measured size is used; with one, a box 120 high lands at y = 720 -
  // 120 - 100 = 500.
  if (anchor == nullptr) {
    *out = FrameRect{kCaptionScreenWidth, kCaptionScreenHeight, size.x, size.y};
    return;
  }
  *out = FrameRect{position.x, kCaptionScreenHeight - size.y - kCaptionBottomMargin, size.x, size.y};
}

bool ShowCenteredMessage(const char* text, const CaptionOwner& owner) {
  CFrame* frame = CurrentFrame();
  if (frame == nullptr) return false;
  FrameRect place;
  PlaceCaption(frame, text, &place);
  frame->OpenMessageAndWait(text != nullptr ? text : "", 0, 0, &place);
  if (owner.onClose != nullptr) frame->SetMessageCallback(owner.object, owner.onClose);
  return true;
}
