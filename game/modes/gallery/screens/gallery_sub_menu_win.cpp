/*
 * Gives the gallery's sub-windows their shared opening, closing, guide and focus steps.
 */
#include "game/modes/gallery/screens/gallery_sub_menu_win.h"

#include "game/app/frame.h"
#include "game/ui/shared_ui_records.h"

// Each slide kind owns two motion numbers, 2k to open and 2k + 1 to close, so kind 1 uses 2 and 3.
void CGallerySubMenuWin::Open(bool immediate) { OpenPartWindow(this, 2 * slideKind, immediate); }

void CGallerySubMenuWin::Close(bool immediate) { ClosePartWindow(this, 2 * slideKind + 1, immediate); }

void CGallerySubMenuWin::ApplyGuides(bool show, bool) {
  if (show) {
    if (messageOwner != -1) SetCurFrameMessageOwner(messageOwner, false);
    if (guideRow != -1) SetScreenGuide(guideRow, 0, -1);
    return;
  }
  // The same -1 tests as when showing, so a window without a message or guide leaves the current
  // one alone.
  if (messageOwner != -1) ReleaseCurFrameMessage(false);
  if (guideRow != -1) CloseScreenGuide(false);
}

void CGallerySubMenuWin::ResetWindowState(int32_t toState) {
  state = toState;
  motion = kWindowNoMotion;
  counter = 0;
  duration = 0;
  // Any other slide kind must be set again after a reset.
  slideKind = kGallerySlideFade;
}

void OpenGalleryChild(CGallerySubMenuWin* child) {
  if (child == nullptr) return;
  child->SetFocusWindow(true);
  child->Open(false);
}

void CloseGalleryChild(CGallerySubMenuWin* child) {
  if (child == nullptr) return;
  // Mirrors OpenGalleryChild: focus is given before opening and taken away after closing.
  child->Close(false);
  child->SetFocusWindow(false);
}
