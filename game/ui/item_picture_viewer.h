#pragma once
// The item picture viewer: a program-wide overlay that shows one item's
// picture and its panel over a darkened screen and lets the player step
// through a list of up to 50 items with the pad.
//
// A screen fills the list (SetItemPictureList and its variants), which opens
// the viewer, sets browseMode to 2 to let the pad browse it, reads
// browseMode 3 once the player decided, and closes the viewer
// (CloseItemPictureViewer). The frame updates the viewer once a step and
// queues its drawing with the screen's overlays.
//
// Sections: the viewer, the list, the step, the draw.
//
// Used only by the thread that steps the screen.

#include <cstdint>

#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/ui_state.h"

// ------------------------------------------------------------- the viewer ---

inline constexpr int32_t kItemPictureListCapacity = 50;
// The UI resource slot the viewer's picture is loaded into, and the
// resource id of picture 0 (picture p is id + p).
inline constexpr int32_t kItemPictureSlot = 12;
inline constexpr int32_t kItemPictureResourceBase = 27865;

// browseMode: the screen lets the pad browse (2); the player decided (3).
inline constexpr int32_t kItemBrowseNone = 0;
inline constexpr int32_t kItemBrowsing = 2;
inline constexpr int32_t kItemBrowseDecided = 3;

// The pad bits that step back and forward through the list.
inline constexpr uint32_t kItemPicturePrevBit = 0x40000;
inline constexpr uint32_t kItemPictureNextBit = 0x80000;

// The panel's primitives, queued as one range in this order.
struct ItemPicturePanelPrims {
  enum FRAME_ID : int32_t { FRAME_PANEL = 0, FRAME_PICTURE = 1, FRAME_TEXT = 2, kFrames = 3 };
  enum ARROW_ID : int32_t { ARROW_LEFT = 0, ARROW_RIGHT = 1, kArrows = 2 };
  CPrimStretch9 frames[kFrames];
  CPrimSprt arrows[kArrows];
  // The item's name and description lines; they stay empty while the item
  // texts are not part of the game data.
  CPrimFont texts[2];
  CPrimSprt picture;
};

struct ItemPictureViewer {
  using CloseCallback = void (*)(void* object);

  // Closed, no item, an empty list, every counter 0; the backdrop built.
  ItemPictureViewer();

  CPrimSprt backdrop;
  ItemPicturePanelPrims panel;
  int32_t state = kUiHidden;  // kUi... numbering: 0 closed, 1 opening, 2 closing, 3 open
  int32_t current = -1;       // item code shown
  int32_t list[kItemPictureListCapacity];
  int32_t timer = 0;    // ticks in the opening or closing state
  int32_t elapsed = 0;  // the panel's animation phase
  int32_t browseMode = kItemBrowseNone;
  int32_t presses = 0;  // open steps spent browsing
  int32_t index = 0;
  int32_t pad = 0;  // the pad that browses
  void* closeObject = nullptr;
  CloseCallback closeFunction = nullptr;
  int32_t size = 0;  // 0..50
  uint8_t drawn = 0;
};

// Start-up: makes the viewer on the program heap (nothing when it exists);
// false when the heap has no room.
bool CreateItemPictureViewer();
// Shutdown: resets the primitives and frees the viewer.
void ReleaseItemPictureViewer();
// Null before CreateItemPictureViewer and after ReleaseItemPictureViewer.
ItemPictureViewer* GetItemPictureViewer();

// --------------------------------------------------------------- the list ---
// Every operation below does nothing (answers -1) without the viewer.

// Asks resource slot 12 for the picture of item `code` when the item is
// 0..255 and has a picture (0..49); otherwise nothing is asked.
void SelectItemPicture(int32_t code);
// Shows the first of `count` codes and lists up to 50 of them (-1 after);
// every listed code 0..255 is marked seen. Unless the viewer is open it
// starts opening, with no close callback. A count of 0 or less (or no
// codes) lists nothing and shows no item.
void SetItemPictureList(const int32_t* codes, int32_t count);
// The same for one item, which is not marked seen.
void SetItemPictureSingle(int32_t code);
// Lists every item of `kind` at its order within the kind and answers the
// first entry (-1 when the list starts empty). Items whose order falls
// outside the 50 places are left out.
int32_t BuildItemPictureListByKind(int32_t kind);
// The same over `n` kinds, each kind's items after the previous kinds'.
int32_t BuildItemPictureListFromKinds(const int32_t* kinds, int32_t n);
// The close callback that runs once when the viewer has closed.
void SetItemPictureCloseCallback(void* object, ItemPictureViewer::CloseCallback function);

// --------------------------------------------------------------- the step ---

// One step of GetStepTicks ticks: opening and closing run (the close
// callback runs once closed); an open viewer in browse mode 2 reads its
// pad: decide plays sound 3 and sets browse mode 3, else 0x40000 steps
// back and 0x80000 forward; the panel's animation runs while the list holds
// more than one item.
void UpdateItemPictureViewer();
// Forward and back through the list with sound 1; nothing at its end.
void ItemPictureNext();
void ItemPicturePrev();
// Starts closing an opening or open viewer.
void CloseItemPictureViewer();

// --------------------------------------------------------------- the draw ---

// Unless closed: the backdrop over the whole layout space in black at
// alpha 160, and the panel at (342, 114) with the item's picture, or at
// (342, 209) without it, with an arrow to each side the list goes on;
// both queued on the layer override, else -1.
void DrawItemPictureViewer();

// The panel's top-left corner with and without a picture.
inline constexpr float kItemPanelX = 342.0f;
inline constexpr float kItemPanelPictureY = 114.0f;
inline constexpr float kItemPanelPlainY = 209.0f;
