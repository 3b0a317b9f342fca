#pragma once
// The panels that show one weapon or one weapon type: the weapon detail
// panel (name, grade, icons, power, the officer's proficiency bonus, six
// skill plates, picture), the skill panel inside the skill view window
// (the weapon's skills with their descriptions) and the weapon type
// explanation. The weapon page uses all three; other screens (the weapon
// trade among them) fill the first two through the same operations.
//
// Sections: the detail panel, the skill panel and its window, the type
// explanation.
//
// Out-of-range ids (weapon 4944 or more, type 125 or more, officer above
// 2102, skill 50 or more) hide what depends on them. Everything runs on
// the thread that steps the owning screen.

#include <cstdint>

#include "game/data/state/weapon_record.h"
#include "game/modes/infomenu/weapon_draw.h"
#include "game/realm/battle/weapon_grade_stars.h"
#include "game/ui/dominy_window.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/prim_vs_trans_2d.h"
#include "game/ui/weapon_skill_plate.h"
#include "game/ui/window.h"

// ------------------------------------------------------- the detail panel ---

inline constexpr int32_t kWeaponDetailLabelChars = 40;
inline constexpr int32_t kWeaponDetailDefaultSlot = 6;
inline constexpr int32_t kWeaponPanelActive = 3;
// Skill ids 0..49 name a weapon skill; anything else is an empty slot.
inline constexpr int32_t kWeaponSkillIds = 50;
inline constexpr int32_t kWeaponSkillLevelCap = 10;

// Where one skill plate goes and what it shows, as DrawGallerySkillPanel
// is given it (skill -1: the plate's primitives stay hidden).
struct WeaponSkillPlateSlot {
  int32_t skill = -1;
  int32_t level = 0;
  // Set while the slot's marker byte is clear.
  uint8_t flag = 0;
  Point2D position{0.0f, 0.0f};
};

// Queued whenever the panel draws.
struct WeaponDetailFramePrims {
  CPrimFont title;
  CPrimStretch9 frame;
  CPrimStretch9 boxes[3];
  CPrimSprt separator;
  CPrimFont labels[3];
};
// Queued only with a weapon, as one range: the plates draw after the texts
// and before the picture.
struct WeaponDetailIconPrims {
  CPrimSprt grade[kWeaponGradePips];
  CPrimSprt icons[3];
  CPrimFont name;
  CPrimFont power;
  CPrimFont bonus;
  GallerySkillPanel skillPlates[kWeaponSkillSlots];
  CPrimSprt picture;
};

class CWeaponDetail : public CDominyWindowBase {
 public:
  CWeaponDetail();

  // Slot 8: officer and weapon -1, hold byte and record cleared, label
  // empty, flag 0, resource slot 6, skill markers cleared.
  void Reset() override;
  // Slot 9: opening with a valid weapon asks for its picture in the
  // panel's resource slot; the hold byte is cleared and `flag` kept.
  void Open(int32_t open, int32_t immediate, int32_t flag) override;
  void OnActivate() override { active = kWeaponPanelActive; }  // slot 16
  void OnDeactivate() override { active = 0; }                 // slot 17
  void OnUpdate() override {}                                  // slot 18
  void DrawContents() override;                                // slot 19

  // A valid weapon other than the one shown (or any with `force`): the
  // picture hides until the new one arrives and is asked for, officer and
  // weapon kept, the label copied (at most 40 characters; null: empty),
  // the record pointer cleared. Anything else changes nothing.
  void SetWeapon(int32_t officer, int32_t weapon, const char* label, bool force);
  void ClearSkillMarkers();
  // The record drawn: `record` when set, else the table's record of the
  // weapon id; null for neither.
  const WeaponRecord* ShownRecord() const;
  // The plates of the record drawn, as DrawContents places them, each
  // laid out into its primitives (an empty slot's hidden).
  void LayoutSkillPlates(const WeaponRecord* shown);

  int32_t officer = -1;
  int32_t weapon = -1;
  int32_t active = 0;
  // Copied from the page each frame.
  uint8_t hold = 0;
  // When set, drawn instead of the table record of `weapon`.
  const WeaponRecord* record = nullptr;
  WeaponDetailFramePrims framePrims;
  WeaponDetailIconPrims iconPrims;
  char label[kWeaponDetailLabelChars + 1] = {};
  uint8_t openFlag = 0;
  int32_t resourceSlot = kWeaponDetailDefaultSlot;
  uint8_t skillMarkers[kWeaponSkillSlots] = {};
  WeaponSkillPlateSlot plates[kWeaponSkillSlots];
};

// The bonus text of the detail panel: "%+2d" of the officer's proficiency
// in the type's category / 10; empty for an officer outside 0..2102, a
// type outside 0..124 or a type without a category.
void FormatWeaponProficiencyBonus(int32_t officer, int32_t type, char* text, uint32_t size);

// The picture resource of a weapon record (its picture word through the
// item pictures); -1 for a null record or an id the archive cannot hold.
int32_t GetWeaponPictureResource(const WeaponRecord* record);

// ------------------------------------------- the skill panel and its window ---

// Queued as one range.
struct WeaponSkillDetailPrims {
  CPrimStretch9 frame;
  CPrimStretch9 box;
  CPrimSprt separators[5];
  GallerySkillPanel skillPlates[kWeaponSkillSlots];
  CPrimFont descriptions[kWeaponSkillSlots];
};

class CWeaponSkillDetail : public CDominyWindowBase {
 public:
  CWeaponSkillDetail();

  // Slot 8 (the panel's own reset): weapon -1, hold byte cleared, resource
  // slot 6.
  void Reset() override;
  void OnActivate() override { active = kWeaponPanelActive; }  // slot 16
  void OnDeactivate() override { active = 0; }                 // slot 17
  void OnUpdate() override {}                                  // slot 18
  // Slot 19: LayoutContents, then QueueContents.
  void DrawContents() override;
  void DrawLateContents() override {}                          // slot 20
  // The frame, the separators and the rows of the weapon's skills: a set
  // slot's plate and description, an empty slot's row hidden.
  void LayoutContents();
  void QueueContents();

  int32_t weapon = -1;
  int32_t active = 0;
  uint8_t hold = 0;
  WeaponSkillDetailPrims prims;
  WeaponSkillPlateSlot plates[kWeaponSkillSlots];
  int32_t resourceSlot = kWeaponDetailDefaultSlot;
};

// The skill view: a part window around the skill panel.
inline constexpr int32_t kWeaponSkillWinMessageOwner = 1;
inline constexpr float kWeaponSkillWinX = 573.0f;
inline constexpr float kWeaponSkillWinY = 237.0f;
// The part-window motion the view opens with.
inline constexpr int32_t kWeaponSkillWinMotion = 4;

class CInfoWeaponSkillWin : public CPartWindow {
 public:
  // Slot 6: a fresh cancel on the window's pad plays the cancel sound and
  // calls the owner callback; true then. Nothing else is read.
  bool Input() override;
  // Slot 13 (the set-up): the panel reset and placed, the close-all byte
  // and the flag word cleared.
  void OnOpen() override;
  void AfterUpdate() override { panel.OnUpdate(); }  // slot 15
  // Slots 16 and 17: the panel is laid out before the window's transform
  // and queued after it, so that it slides and fades with the window.
  void Prepare() override { panel.LayoutContents(); }
  void QueueContents() override {
    panel.QueueContents();
    panel.DrawLateContents();
  }

  // Help line 1; starts opening unless it already is; a valid `weapon`
  // other than the panel's becomes the panel's; hold and flag bytes
  // cleared. The weapon page sets `weapon` first.
  void OpenInfoWeaponSkillWin();

  uint8_t closeAll = 0;
  uint8_t flagByte = 0;
  int32_t weapon = -1;
  CWeaponSkillDetail panel;
  uint32_t flagWord = 0;
  // The pad whose cancel closes the view.
  int32_t pad = 0;
};

// ------------------------------------------------------- the type explanation ---

inline constexpr int32_t kExplainClosed = 0;
inline constexpr int32_t kExplainOpening = 1;
inline constexpr int32_t kExplainClosing = 2;
inline constexpr int32_t kExplainOpen = 3;
// Dim states: normal, dimming, undimming, dimmed.
inline constexpr int32_t kExplainDimNone = 0;
inline constexpr int32_t kExplainDimming = 1;
inline constexpr int32_t kExplainUndimming = 2;
inline constexpr int32_t kExplainDimmed = 3;

struct WeaponTypeExplainPrims {
  CPrimStretch9 frame;
  CPrimStretch9 boxes[4];
  CPrimSprt typeIcon[3];
  CPrimSprt stars[4];
  CPrimFont labels[3];
  CPrimFont typeName;
  CPrimFont description;
  CPrimFont bonus;
  CPrimFont masteryTitle;
  CPrimFont masteryText;
};

class CWeaponTypeExplain {
 public:
  CWeaponTypeExplain();
  virtual ~CWeaponTypeExplain() = default;

  // The state and dim timers, each frame while not closed: dimming and
  // undimming end after 8 frames (dimmed, normal), opening after 12
  // (open), closing after 8 (closed).
  void Update();
  // Lays the panel out and queues it; nothing while closed.
  void Draw();
  // The brightness 0..255 of the dim state at its timer.
  int32_t Brightness() const;

  int32_t type = -1;
  int32_t state = kExplainClosed;
  int32_t timer = 0;
  float x = 0.0f;
  float y = 0.0f;
  WeaponTypeExplainPrims prims;
  CPrimVSTrans2D transform;
  CPrimVSTrans2D pop;
  int32_t dimState = kExplainDimNone;
  int32_t dimTimer = 0;
};

// Type -1; state, timers and dim cleared.
void ResetWeaponTypeExplain(CWeaponTypeExplain* explain);
