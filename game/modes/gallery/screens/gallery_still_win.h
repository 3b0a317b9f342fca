#pragma once
// The gallery's still preview boxes: a framed picture on the right half of
// the screen showing the entry under a sub-screen's cursor. The picture is
// an archive file loaded through the still picture slot (UI resource slot
// 14, 456 x 256, which the gallery screen prepares); it shows once the
// slot holds it.
//
// CGalleryStillWin is the plain box (the movie sub-screen's);
// CGalleryEventStillWin adds the replay-option line under the picture (the
// event and ending sub-screens'); CGalleryWpStillWin draws only once a
// wallpaper has been chosen (the wallpaper sub-screen's).
//
// The owner opens and closes the box and sets its picture id. Threads: the
// thread that steps the gallery screen (the main thread).

#include <cstdint>

#include "game/modes/gallery/screens/gallery_sub_menu_win.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"

struct WallpaperRecord;

inline constexpr int32_t kGalleryStillSlot = 14;
// Archive file ids a still can name.
inline constexpr int32_t kGalleryStillIdLimit = 75607;

// Movie stills: movie m (0..9) unlocked shows its own, anything else the
// locked picture.
inline constexpr int32_t kGalleryMovieStillBase = 28066;
inline constexpr int32_t kGalleryMovieLockedStill = 28114;
inline constexpr int32_t kGalleryMovieCount = 10;

class CGalleryStillWin : public CGallerySubMenuWin {
 public:
  CGalleryStillWin() = default;

  // Slot 15: asks slot 14 for the picture while the id is an archive file
  // id and the slot holds another one.
  void UpdateContents() override;
  // Slot 16: the frame, and the picture once slot 14 holds a loaded one.
  void Prepare() override;
  // Slot 17: the frame and the picture onto the 2D draw list.
  void DrawContents() override;

  float frameX = 652.0f;
  float frameY = 197.0f;
  float frameWidth = 496.0f;
  float frameHeight = 296.0f;
  // -1: none; an id outside 0..75,606 asks for nothing.
  int32_t pictureId = -1;
  CPrimStretch9 frame;
  CPrimSprt picture;
};

class CGalleryEventStillWin : public CGalleryStillWin {
 public:
  CGalleryEventStillWin();

  // Slot 16: the base layout; the replay-option text is laid out when it is
  // queued (the font primitive lays out and queues in one step).
  void Prepare() override;
  // Slot 17: frame and picture, then the text: system text row 1,737 while
  // the gallery request's scene flag is 0, row 1,738 when it is set.
  void DrawContents() override;

  CPrimFont font;
};

class CGalleryWpStillWin : public CGalleryStillWin {
 public:
  // Slot 17: only while a wallpaper is chosen.
  void DrawContents() override;

  // Null until the wallpaper sub-screen chooses one.
  const WallpaperRecord* wallpaper = nullptr;
};

// The system text row of the event still's line for a scene flag.
int32_t GalleryEventStillTextRow(uint8_t sceneFlag);

// Before a sub-screen ends for a request or leaves: when the still's
// picture id is an archive file id that slot 14 does not hold yet, steps
// the resource-slot loader and the background readers (yielding between
// steps) until slot 14 is ready. It gives up, rather than wait for ever,
// once the slot can no longer become ready: no slot table, no texture in
// the slot, no picture asked for, its read failed, or the readers were
// stopped. Main thread (it polls the readers).
void WaitGalleryStillPicture(CGalleryStillWin* still);

// The still of movie m: its own picture when unlocked in the live progress
// copy, else the locked picture.
int32_t GetGalleryMovieStill(int32_t movie);
