#pragma once
// CPersonalWpnEquip: the weapon page of the player's officer. It shows the
// two weapons the officer carries and, in the equip mode, lets the player
// replace either by another owned weapon: slot, then type, then weapon,
// each step backed out of with cancel. The officer command opens it in the
// equip mode during the battle's preparation and in the view mode during
// the battle; the realm's player information always opens it in the
// equip mode. A decided weapon is written into the officer record's
// weapon slot and the info menu is asked to reload the officer's
// resources when it closes.
//
// Pages: 0 slot menu, 1 type list, 2 owned weapons, 3 skill view, 4
// leaving, 5 closing. State word (CIMSubMenu): 0 closed, 1 opening, 2
// closing, 3 open on the slot menu, 6 passing to the type list, 7 choosing
// a type or a weapon.
//
// Sections: the officer and his weapons, the page.
//
// Threads: the thread that steps the owning screen.

#include <cstdint>

#include "game/modes/infomenu/im_sub_menu.h"
#include "game/modes/infomenu/weapon_detail.h"
#include "game/modes/infomenu/weapon_lists.h"
#include "game/ui/command_menus.h"
#include "game/ui/prim_sprt.h"

// ------------------------------------------------ the officer and his weapons ---

// The officer whose weapons the page shows: on the realm screen the realm
// player's officer (-1 without the realm player record), else the officer
// of pad `pad`'s player in the battle request.
int32_t GetEquipOfficer(int32_t pad);
// Weapon slot `slot` (0 or 1) of that officer: on the realm screen from the
// equip officer's record, else from the record of pad `pad`'s battle
// officer. -1 for an empty slot, another slot or without an officer.
int32_t GetEquippedWeapon(int32_t pad, int32_t slot);
// The pad messages wait for: 0 on the realm screen, else `pad`.
int32_t GetEquipPad(int32_t pad);
// The weapon slot the player of pad `pad` holds (pad 0 on the realm
// screen); 0 without a battle record.
int32_t GetHeldWeaponSlot(int32_t pad);

// --------------------------------------------------------------------- the page ---

inline constexpr int32_t kWpnPageSlots = 0;
inline constexpr int32_t kWpnPageTypes = 1;
inline constexpr int32_t kWpnPageWeapons = 2;
inline constexpr int32_t kWpnPageSkills = 3;
inline constexpr int32_t kWpnPageLeaving = 4;
inline constexpr int32_t kWpnPageClosing = 5;
inline constexpr int32_t kWpnStateToTypes = 6;
inline constexpr int32_t kWpnStateChoosing = 7;
inline constexpr int32_t kWpnMarkerCycle = 60;
// Help lines and guides.
inline constexpr int32_t kWpnHelpPlain = 17;
inline constexpr int32_t kWpnHelpSkillsEquip = 55;
inline constexpr int32_t kWpnHelpSkillsView = 94;
inline constexpr int32_t kWpnHelpView = 14;
inline constexpr int32_t kWpnGuideEquip = 240;
inline constexpr int32_t kWpnGuideView = 241;
// The system text of the same-affinity warning, and the equipment sound.
inline constexpr int32_t kWpnSameAffinityText = 1194;
inline constexpr int32_t kWpnEquipSound = 16;

class CPersonalWpnEquip : public CIMSubMenu {
 public:
  CPersonalWpnEquip();

  // The opener's entry, after SetUp: the mode bytes, the base word and the
  // controlling pad handed to the page and its lists, then the opening
  // (focus taken).
  void OpenPage(int32_t controllingPad, bool equip, bool inPreparation, int32_t base, bool immediate);
  // The same hand-over without the opening: the owning command (or the
  // realm's player pages) prepares its own child page and then opens it
  // through its own opening sequence. A plain downward call on a member
  // page, not a way up.
  void PrepareOpening(int32_t controllingPad, bool equip, bool inPreparation, int32_t base);
  // The controlling pad on the page and the base word before it on the
  // page and its two lists: what the officer command hands over each time
  // it opens, page open or not.
  void SetPadAndBase(int32_t controllingPad, int32_t base);

  void Update() override;                                         // slot 1
  void Draw() override;                                           // slot 2
  void DrawLate() override {}                                     // slot 3
  bool Input() override;                                            // slot 6
  void Open(int32_t open, int32_t immediate, int32_t focus) override;  // slot 9
  // Slot 10: the help line of the slot menu's item (show), or the frame
  // message released (hide); `immediate` passed on.
  void UpdateHelp(bool show, bool immediate);
  void SetUp() override;  // slot 13
  // Slot 14: the explanation panel's dim state.
  void SetDim(bool dim, bool immediate);
  // Slot 15: everything closed at once; with `unfocus` the lists lose the
  // focus too.
  void CloseNow() override { CloseAtOnce(false); }
  void CloseAtOnce(bool unfocus);

  // The children's listeners.
  static void OnWeaponSlotMenuEvent(void* page, int32_t code);
  static void OnWeaponTypeListReturn(void* page);
  static void OnOwnWeaponDecided(void* page);
  static void OnOwnWeaponSkillView(void* page);
  static void OnWeaponSkillWinReturn(void* page);
  void OpenWeaponSkillView(int32_t weapon, int32_t backPage);

  int32_t page = kWpnPageSlots;
  int32_t returnPage = kWpnPageSlots;
  int32_t chosenSlot = 0;
  int32_t skillWeapon = -1;
  int32_t markerPhase = 0;
  // Set while the skill view is open over the owned list: the marker
  // stops, and the panels and the skill view are told.
  uint8_t hold = 0;
  uint8_t equipMode = 0;
  uint8_t preparation = 0;
  int32_t baseWord = 0;

  COwnWeaponEquipMenu slotMenu;
  CInfoWeaponTypeListWin typeList;
  CInfoOwnWeaponListWin ownList;
  CInfoWeaponSkillWin skillView;
  CWeaponDetail panelA;
  CWeaponDetail panelB;
  CWeaponTypeExplain explain;
  CPrimSprt marker;

 private:
  void ShowPanel(CWeaponDetail* panel);
  void HidePanel(CWeaponDetail* panel, bool immediate);
  void PageWork();
  void StepState();
  // Back to the slot menu with the opening transition.
  void ReturnToSlots();
  // The decide of weapon `weapon` in the owned list.
  void EquipWeapon(int32_t weapon);
};
