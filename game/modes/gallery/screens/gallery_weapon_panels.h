#pragma once
// The two panels of the weapon gallery: the detail panel beside the weapon
// list (picture, grade stars, name, value and the six skills of the weapon
// under the cursor) and the skill panel that opens over the screen with
// each skill's level and description. Both are fed a GalleryWeaponEntry by
// the weapon list window and draw only 2D primitives.
//
// Sections: the entry, the detail panel, the skill panel.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/modes/gallery/screens/gallery_sub_menu_win.h"
#include "game/ui/emit_2d.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_line.h"
#include "game/ui/prim_quad.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/weapon_skill_plate.h"

struct WeaponRecord;

// --------------------------------------------------------------- the entry ---

// One listed weapon: its record and a flag byte (0 in the gallery).
struct GalleryWeaponEntry {
  WeaponRecord* record = nullptr;
  uint8_t flag = 0;
  uint8_t spare[3] = {};
};

// The weapon records the gallery reads, ids 0..4,943, and the record flag
// bit that gives a weapon its gallery look.
inline constexpr int32_t kGalleryWeaponRecords = 4944;
inline constexpr int32_t kGalleryWeaponDisplayBit = 3;
inline constexpr int32_t kGalleryWeaponSkillRows = 6;
// Skill ids from this one up are no skill.
inline constexpr int32_t kGalleryWeaponSkillIds = 50;
inline constexpr int32_t kGalleryWeaponGradeStars = 8;
inline constexpr int32_t kGalleryWeaponPictureSprites = 3;

// The record id (0..4,943) of the entry's weapon; -1 for a null entry or
// record and an id out of range.
int32_t GetGalleryWeaponId(const GalleryWeaponEntry* entry);
// The first skill id of the entry's weapon when below 50, else -1.
int32_t GetGalleryWeaponFirstSkill(const GalleryWeaponEntry* entry);

// The grade stars: `shown` stars (0 for a grade outside 0..7, else grade +
// 1) from `firstX` on, 12 apart, so the row stays centred on x = 881; the
// sheet record of each star (10 for an entry with flag 0 whose weapon has
// its gallery display bit, else 8).
struct GalleryStarRow {
  int32_t shown = 0;
  float firstX = 0.0f;
  int32_t sheetRecord = 8;
};
GalleryStarRow GetGalleryWeaponStars(const GalleryWeaponEntry* entry);

// -------------------------------------------------------- the detail panel ---

class CGalleryWeaponDetailWin : public CGallerySubMenuWin {
 public:
  // Slide kind 2; no entry.
  void LinkChildren() override;
  // While an entry is set: the panel laid out for it and queued.
  void DrawContents() override;

  const GalleryWeaponEntry* entry = nullptr;
  CPrimStretch9 panelFrame;
  CPrimStretch9 boxes[3];
  CPrimSprt picture[kGalleryWeaponPictureSprites];
  CPrimSprt stars[kGalleryWeaponGradeStars];
  CPrimFont name;
  CPrimFont valueLabel;
  CPrimFont value;
  CPrimFont skillLabel;
  GallerySkillPanel skills[kGalleryWeaponSkillRows];
};

// The place of skill row j (0..5) in the detail panel: two columns of
// three rows.
Point2D GalleryDetailSkillPosition(int32_t row);

// --------------------------------------------------------- the skill panel ---

inline constexpr int32_t kGallerySkillSeparators = 5;
inline constexpr int32_t kGallerySkillMessage = 1;

class CGalleryWeaponSkillWin : public CGallerySubMenuWin {
 public:
  // Slot 6: cancel plays sound 5 and ends the panel through its owner.
  bool Input() override;
  // The input step on this frame's pressed bits and cancel mask; true
  // when it took the input.
  bool StepInput(uint32_t pressed, uint32_t cancelMask);
  // Message owner 1.
  void LinkChildren() override;
  // The base's open, then the guides shown; the guides hidden, then the
  // base's close.
  void Open(bool immediate) override;
  void Close(bool immediate) override;
  // Every draw: the dimmed screen, the frame, the box, the separators and
  // one row per skill slot (a slot without a skill, or no entry, leaves its
  // row empty at its place).
  void DrawContents() override;

  const GalleryWeaponEntry* entry = nullptr;
  CPrimQuad dim;
  CPrimStretch9 panelFrame;
  CPrimStretch9 box;
  CPrimLine separators[kGallerySkillSeparators];
  GallerySkillPanel skills[kGalleryWeaponSkillRows];
  CPrimFont descriptions[kGalleryWeaponSkillRows];
  // Rows laid out by the last draw (for the screen's tests of the rows).
  uint8_t rowShown[kGalleryWeaponSkillRows] = {};
};

// The description text of skill `skillId` (0..49): main text row 13,113 +
// the skill's description index; the empty text for another skill, an
// index of 50 or more, or without the skill table.
const char* GetGallerySkillDescription(int32_t skillId);
