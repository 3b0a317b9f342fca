#pragma once
// CGallerySubMenuWin: the base of every gallery window. It opens and closes
// with a slide chosen by its slide kind, shows its own help message and
// screen guide while it has the screen, and reports its end through the
// owner's callback pair (CUIWindow::userData and callback).
//
// States (CWindow::state): 6 closed (idle), 1 opening over 12 ticks, 2 open,
// 3 closing over 8 ticks, 0 reset. Threads: the thread that steps the screen.

#include <cstdint>

#include "game/ui/dominy_window.h"
#include "game/ui/window.h"

// Slide kinds: the opening motion is 2 x kind, the closing one 2 x kind + 1.
inline constexpr int32_t kGallerySlideFade = 0;
inline constexpr int32_t kGallerySlideSide = 1;
inline constexpr int32_t kGallerySlidePlate = 2;

// The show kinds the weapon and wallpaper screens hand their lists when
// one list gives way to the next: the plain opening and closing motions,
// whatever the command menus' cursor style.
inline constexpr int32_t kGalleryListShownKind = 1;
inline constexpr int32_t kGalleryListHiddenKind = 14;

class CGallerySubMenuWin : public CPartWindow {
 public:
  using CUIWindow::Open;

  CGallerySubMenuWin() = default;

  // Builds the window's chain of children with their end callbacks.
  virtual void LinkChildren() {}
  // Takes the chain apart again.
  virtual void TearDown() {}
  // The per-step contents of an opening, open or closing window.
  virtual void UpdateContents() {}
  // Queues the window's primitives.
  virtual void DrawContents() {}
  // Opening with the slide's motion; at rest at once when immediate.
  virtual void Open(bool immediate);
  // Closing with the slide's motion, ended at once when immediate; nothing
  // while closing already.
  virtual void Close(bool immediate);
  // Shown: the message owner made current and the guide row shown; hidden:
  // the frame message released and the screen guide closed. -1 skips.
  virtual void ApplyGuides(bool show, bool flag);

  void AfterUpdate() override { UpdateContents(); }
  void QueueContents() override { DrawContents(); }

  // Calls the owner's end callback with the owner.
  void Finish() { CallWindowCallback(this); }
  // `toState` (0 reset, 6 closed) without motion, counters 0, slide 0.
  void ResetWindowState(int32_t toState);

  int32_t slideKind = kGallerySlideFade;
  int32_t messageOwner = -1;
  int32_t guideRow = -1;
};

// Helpers of the owners: the child opened and given the focus; closed and
// the focus taken from it.
void OpenGalleryChild(CGallerySubMenuWin* child);
void CloseGalleryChild(CGallerySubMenuWin* child);
// The list activated or deactivated with the menus' cursor look (its show
// kind doubles as the look: the fade-in kind would leave the view passive);
// nothing for null.
void SetGalleryListActive(CDominyWindowBase* list, bool active);
