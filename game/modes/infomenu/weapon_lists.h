#pragma once
// The two lists of the weapon page: the weapon types, grouped in category
// tabs, and the owned weapons of the chosen type. Each list window sits in
// a small control window that turns the list's events into the page's
// decisions through the control window's owner callback; the page then
// reads the decided, close-all and hold bytes.
//
// Sections: shared queries, the type list, the owned-weapon list.
//
// Threads: the thread that steps the owning screen.

#include <cstdint>

#include "game/data/state/equipment_predicates.h"
#include "game/realm/realm_shop_rules.h"
#include "game/ui/list_item_ids.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/list_sort/sorting_manager_tmpl.h"
#include "game/ui/list_view.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_line_tmpl.h"
#include "game/ui/ui_tab_tmpl.h"
#include "game/ui/window.h"

// ------------------------------------------------------------ shared queries ---

inline constexpr int32_t kWeaponTypeListItems = 125;
inline constexpr int32_t kOwnWeaponListItems = 4944;
inline constexpr int32_t kWeaponListLines = 10;
inline constexpr float kWeaponListX = 97.0f;
inline constexpr float kWeaponListY = 136.0f;
// Window looks (transition kinds) of the lists: opening, closing.
inline constexpr int32_t kWeaponListOpenLook = 5;
inline constexpr int32_t kWeaponListCloseLook = 18;
// Help lines: the type list, a weapon with skills, one without.
inline constexpr int32_t kWeaponTypeListHelp = 33;
inline constexpr int32_t kOwnWeaponHelpSkills = 55;
inline constexpr int32_t kOwnWeaponHelpPlain = 17;
// The achievement event of opening the owned-weapon list.
inline constexpr int32_t kOwnWeaponListAchievement = 10;
// The category tab the tab keys never stop on.
inline constexpr int32_t kUnreachableWeaponTab = 2;

// Weapon 0..4943 with a skill id below 50 in one of its six slots.
bool OwnWeaponHasSkill(int32_t weapon);
// The person link (-1 without one, or above 2102) of the player officer
// whose weapons the lists show: the info menu's weapon entry while the
// menu is open, else pad 0's (GetPlayerSlotEntry).
int32_t GetWeaponListPerson();
// Pad 0's player officer's person link, -1 without one.
int32_t GetPadZeroPerson();
// The owned count a type line shows: the type record's count, plus the
// three default weapons the realm rule lists for another officer when the
// type is his character's weapon type (see IsEquipWeaponID).
int32_t GetListedWeaponTypeCount(int32_t type);

// ----------------------------------------------------------- the type list ---

// The line's glyph runs: the name in at most 8 sprites fitted to 96, the
// owned count ("%3d") in at most 16.
inline constexpr int32_t kWeaponTypeNameGlyphs = 8;
inline constexpr float kWeaponTypeNameWidth = 96.0f;
inline constexpr int32_t kWeaponTypeCountGlyphs = 16;

// 31 sprites back to back, queued as one range: the type icon (3), the
// name's glyphs (8), the proficiency stars (4) and the owned count's
// glyphs (16).
class CWeaponListLine : public CUiLineTmpl<WEAPONTYPE_ID> {
 public:
  // Icon, name (colour 0 under the cursor, 4 elsewhere), proficiency
  // stars and owned count; nothing for a type outside 0..124.
  void Draw() override;

  CPrimSprt icon[3];
  CPrimSprt name[kWeaponTypeNameGlyphs];
  CPrimSprt stars[4];
  CPrimSprt count[kWeaponTypeCountGlyphs];
};

// Column captions: system text 179, 180, 181 (the fourth entry unused).
class CUiWeaponTypeIndex : public CUiIndexTmpl<4> {
 public:
  void SetUp() override;
  void BeforeDraw() override;
};

// The shop's stock test is the weapon shop's; the weapon page keeps it
// disabled.
using CWeaponTypeFiltering =
    CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::Weapon::IsMatchCategory, 0, 7, 0>,
                          CFilterTmpl<&UiFilteringFunc::IsShopStockWeaponType, 0, 0, 1>,
                          CFilterTmpl<&UiFilteringFunc::IsEquipWeaponType, 0, 0, 1>>;
inline constexpr int32_t kWeaponTypeCategorySlot = 0;
inline constexpr int32_t kWeaponTypeShopStockSlot = 1;
inline constexpr int32_t kWeaponTypeEquipSlot = 2;
using CWeaponTypeList = CListMVCTmpl<kWeaponTypeListItems, kWeaponListLines, CWeaponListLine, CWeaponTabWeaponType,
                                     CUiWeaponTypeIndex, CListLayout<4>, CWeaponTypeFiltering, CSortingManagerTmpl<>>;

class CWeaponTypeListWin : public CListWindow<CWeaponTypeList, WEAPONTYPE_ID> {
 public:
  // Slot 14: the owned weapons counted by type, the managers bound, the
  // list rebuilt and its lines copied.
  void SetUp() override;
  // The pause button (trigger bit 8) reaches the owner as event 11; the
  // owner plays its sound.
  bool OnPadBit3() override { return true; }
  void GetPadBit3Sound(int32_t* sound) override { *sound = -1; }
};

class CInfoWeaponTypeListWin : public CCtrlWindow {
 public:
  // Slot 14: both filters enabled, the inner list set up as the only
  // child and input child, listened to, and tab 2 made unreachable.
  void SetUp() override;

  // Cursor look open, help line 33, placed at (97, 136), the list shown.
  void OpenWeaponTypeList();
  void CloseWeaponTypeList();
  // Owned counts recounted, the list rebuilt, the cursor on `type` (the
  // first line when it is not listed).
  void RefreshAndSelect(int32_t type);
  // The inner list's listener.
  void OnWeaponTypeListEvent(int32_t code);
  // The decided type: the one under the cursor when decided, else -1.
  int32_t DecidedType() const;

  uint8_t closeAll = 0;
  uint8_t preparation = 0;
  int32_t officer = -1;
  CWeaponTypeListWin list;
  int32_t baseWord = 0;
  uint8_t mode = 0;
  uint8_t decided = 0;
  // The cursor look the page gives the list (look, flag word); the hold
  // byte keeps the chosen line marked while the owned list is open.
  int32_t look = 0;
  uint32_t lookFlags = 0;
  uint8_t hold = 0;
};

// ----------------------------------------------------- the owned-weapon list ---

class CEquipWeaponListLine : public CUiLineTmpl<WEAPON_ID> {
 public:
  // Equipped marker on a disabled line, grade icon, name, skill count and
  // affinity; nothing for a weapon outside 0..4943.
  void Draw() override;
  // Colour 0 under the cursor, 4 elsewhere, 5 for a disabled weapon.
  int32_t LineColour(bool weaponDisabled) const;

  CPrimSprt marker;
  CPrimSprt grade;
  CPrimFont name;
  CPrimSprt skillCount;
  CPrimSprt affinity;
};

// The header of the owned list: the filtered type (the tab's value) in a
// 402-wide frame with its icon and name; nothing outside 0..124.
class CUiEquipWeaponTab : public CUiTabTmpl<int32_t> {
 public:
  void Draw() override;

  CPrimStretch9 frame;
  CPrimSprt icon[3];
  CPrimFont label;
};

// Column captions: system text 182 at x 71, 257 at x 277, 184 at x 335.
class CUiEquipWeaponIndex : public CUiIndexTmpl<4> {
 public:
  void SetUp() override;
  void BeforeDraw() override;
};

using CEquipWeaponFiltering = CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::IsMatchWeaponType, -1, 125, 1>,
                                                    CFilterTmpl<&UiFilteringFunc::IsEquipWeaponID, 0, 0, 1>>;
inline constexpr int32_t kEquipWeaponTypeSlot = 0;
using CEquipWeaponList =
    CListMVCTmpl<kOwnWeaponListItems, kWeaponListLines, CEquipWeaponListLine, CUiEquipWeaponTab, CUiEquipWeaponIndex,
                 CListLayout<31>, CEquipWeaponFiltering, CSortingManagerTmpl<>, &IsDisableEquipWeapon>;

class CEquipWeaponDisplayListWin : public CListWindow<CEquipWeaponList, WEAPON_ID> {
 public:
  // Trigger bit 0x100000 (pressed or held) as event 3 and the pause button
  // as event 11; the owner plays their sounds, pad bit 23 stays silent.
  bool OnPadBit20(bool) override { return true; }
  void GetPadBit20Sound(int32_t* sound) override { *sound = -1; }
  void GetPadBit23Sound(int32_t* sound) override { *sound = -1; }
  bool OnPadBit3() override { return true; }
  void GetPadBit3Sound(int32_t* sound) override { *sound = -1; }
};

class CInfoOwnWeaponListWin : public CCtrlWindow {
 public:
  // Slot 14: the inner list set up as the only child and input child,
  // listened to; the bytes cleared, officer and type -1.
  void SetUp() override;

  // Counts recounted, the type filter set to `type` (clamped to -1..125),
  // the list rebuilt, the cursor on the weapon in slot `slot` of the
  // equip officer (`slotWeapon`; the first line when absent) and the
  // achievement event reported.
  void SetUpOwnWeaponList(int32_t slotWeapon);
  void OpenOwnWeaponList();
  void CloseOwnWeaponList();
  // The help line for the weapon under the cursor (not while held), set
  // only when it changes.
  void RefreshOwnWeaponHelp();
  void OnOwnWeaponListEvent(int32_t code);
  // The decided weapon: the one under the cursor when decided, else -1.
  int32_t DecidedWeapon() const;

  uint8_t closeAll = 0;
  uint8_t preparation = 0;
  uint8_t refresh = 0;
  // Called on trigger bit 0x100000 over a weapon with skills.
  WindowHandler skillView;
  uint8_t hold = 0;
  int32_t baseWord = 0;
  int32_t officer = -1;
  int32_t type = -1;
  CEquipWeaponDisplayListWin list;
  uint8_t equipMode = 0;
  uint8_t mode = 0;
  uint8_t decided = 0;
};
