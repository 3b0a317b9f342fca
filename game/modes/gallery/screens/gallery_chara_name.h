#pragma once
// CGalleryCharaName: the character gallery's name plate, the name picture
// of a character in a frame. The character gallery owns the one plate and
// names it through a process-wide pointer while it exists, so the
// character menu can move it.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/modes/gallery/screens/gallery_sub_menu_win.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"

// The UI resource slot that holds the plate's name picture.
inline constexpr int32_t kGalleryNamePlateSlot = 15;
inline constexpr float kGalleryNamePlateWidth = 268.0f;
inline constexpr float kGalleryNamePlateHeight = 60.0f;
// Where the plate stands by default and while a view is open.
inline constexpr float kGalleryNamePlateX = 930.0f;
inline constexpr float kGalleryNamePlateY = 65.0f;

class CGalleryCharaName : public CGallerySubMenuWin {
 public:
  // The plate slides in as a plate.
  CGalleryCharaName();

  // Asks for the character's name picture whenever slot 15 holds another.
  void UpdateContents() override;
  // The frame and, once slot 15 is ready, the picture at (x + 12, y + 2);
  // nothing for a character outside 0..99.
  void DrawContents() override;

  // Shown character, -1 none.
  int32_t character = -1;
  float x = kGalleryNamePlateX;
  float y = kGalleryNamePlateY;
  CPrimStretch9 frame;
  CPrimSprt picture;
};

// The character gallery's plate; null while no character gallery exists.
CGalleryCharaName* GetGalleryCharaName();
void SetGalleryCharaName(CGalleryCharaName* plate);
// Puts the plate (when there is one) at (x, y).
void PlaceGalleryCharaName(float x, float y);
