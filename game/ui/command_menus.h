#pragma once
// The game's command menus: the command enumeration of each menu with the
// picture of each item, the rules that decide at set-up which items a menu
// offers, and the menus that answer a window operation otherwise than the
// plain menu (their own buttons, a menu that cannot be cancelled, a silent
// decide). A menu's items have no names of their own here: the screens
// that own the menus give them their meaning.
//
// Sections: items and pictures, item rules, the menus.
//
// Threads: the thread that steps the owning screen.

#include <cstdint>

#include "game/ui/command_menu_window.h"

// ------------------------------------------------------ items and pictures ---
// One enumeration per menu, its values the items in display order, and
// the picture code of each item (kMenuIconNone: no picture).

enum DOMINY_INFO_ID : int32_t {
  DOMINY_INFO_0, DOMINY_INFO_1, DOMINY_INFO_2, DOMINY_INFO_3, DOMINY_INFO_4, DOMINY_INFO_5
};
int32_t MenuIconCodes(DOMINY_INFO_ID item);
enum DOMINY_PLAYER_INFO_MENU_ID : int32_t {
  DOMINY_PLAYER_INFO_MENU_0, DOMINY_PLAYER_INFO_MENU_1, DOMINY_PLAYER_INFO_MENU_2, DOMINY_PLAYER_INFO_MENU_3,
  DOMINY_PLAYER_INFO_MENU_4
};
int32_t MenuIconCodes(DOMINY_PLAYER_INFO_MENU_ID item);
enum DOMINY_SYSTEM_MENU_ID : int32_t {
  DOMINY_SYSTEM_MENU_0, DOMINY_SYSTEM_MENU_1, DOMINY_SYSTEM_MENU_2, DOMINY_SYSTEM_MENU_3, DOMINY_SYSTEM_MENU_4,
  DOMINY_SYSTEM_MENU_5, DOMINY_SYSTEM_MENU_6, DOMINY_SYSTEM_MENU_7
};
int32_t MenuIconCodes(DOMINY_SYSTEM_MENU_ID item);
enum DOMINY_SYSTEM_SETTING_MENU_ID : int32_t {
  DOMINY_SYSTEM_SETTING_MENU_0, DOMINY_SYSTEM_SETTING_MENU_1, DOMINY_SYSTEM_SETTING_MENU_2
};
int32_t MenuIconCodes(DOMINY_SYSTEM_SETTING_MENU_ID item);
enum STRATEGY_TYPE_ID : int32_t {
  STRATEGY_TYPE_0, STRATEGY_TYPE_1, STRATEGY_TYPE_2, STRATEGY_TYPE_3, STRATEGY_TYPE_4, STRATEGY_TYPE_5,
  STRATEGY_TYPE_6, STRATEGY_TYPE_7, STRATEGY_TYPE_8
};
int32_t MenuIconCodes(STRATEGY_TYPE_ID item);
enum ZVT_ONLINE_BATTLE_ID : int32_t { ZVT_ONLINE_BATTLE_0, ZVT_ONLINE_BATTLE_1 };
int32_t MenuIconCodes(ZVT_ONLINE_BATTLE_ID item);
enum CONFIG_JOINTLY_ID : int32_t { CONFIG_JOINTLY_0, CONFIG_JOINTLY_1 };
int32_t MenuIconCodes(CONFIG_JOINTLY_ID item);
enum WEAPONSHOP_MENU_ID : int32_t { WEAPONSHOP_MENU_0 };
int32_t MenuIconCodes(WEAPONSHOP_MENU_ID item);
enum INFOCOM_ID : int32_t {
  INFOCOM_0, INFOCOM_1, INFOCOM_2, INFOCOM_3, INFOCOM_4, INFOCOM_5, INFOCOM_6, INFOCOM_7, INFOCOM_8, INFOCOM_9,
  INFOCOM_10, INFOCOM_11, INFOCOM_12, INFOCOM_13, INFOCOM_14, INFOCOM_15
};
int32_t MenuIconCodes(INFOCOM_ID item);
enum BUSHOU_COM_ID : int32_t { BUSHOU_COM_0, BUSHOU_COM_1, BUSHOU_COM_2, BUSHOU_COM_3, BUSHOU_COM_4, BUSHOU_COM_5 };
int32_t MenuIconCodes(BUSHOU_COM_ID item);
enum OWNWEAOPN_EQUIP_COM_ID : int32_t { OWNWEAOPN_EQUIP_COM_0, OWNWEAOPN_EQUIP_COM_1, OWNWEAOPN_EQUIP_COM_2 };
int32_t MenuIconCodes(OWNWEAOPN_EQUIP_COM_ID item);
enum CONFIG_COM_ID : int32_t { CONFIG_COM_0, CONFIG_COM_1, CONFIG_COM_2, CONFIG_COM_3, CONFIG_COM_4 };
int32_t MenuIconCodes(CONFIG_COM_ID item);
enum OPTION_COM_ID : int32_t {
  OPTION_COM_0, OPTION_COM_1, OPTION_COM_2, OPTION_COM_3, OPTION_COM_4, OPTION_COM_5, OPTION_COM_6
};
int32_t MenuIconCodes(OPTION_COM_ID item);
enum OPTION_CONTROL_MENU_ID : int32_t { OPTION_CONTROL_MENU_0, OPTION_CONTROL_MENU_1 };
int32_t MenuIconCodes(OPTION_CONTROL_MENU_ID item);
enum OPTION_SAVELOAD_ID : int32_t { OPTION_SAVELOAD_0, OPTION_SAVELOAD_1 };
int32_t MenuIconCodes(OPTION_SAVELOAD_ID item);
enum OPTION_SC_ID : int32_t { OPTION_SC_0, OPTION_SC_1 };
int32_t MenuIconCodes(OPTION_SC_ID item);
enum OPTION_SP_POINT_ID : int32_t { OPTION_SP_POINT_0, OPTION_SP_POINT_1, OPTION_SP_POINT_2 };
int32_t MenuIconCodes(OPTION_SP_POINT_ID item);
enum EDIT_MENU_ID : int32_t { EDIT_MENU_0, EDIT_MENU_1, EDIT_MENU_2, EDIT_MENU_3, EDIT_MENU_4, EDIT_MENU_5 };
int32_t MenuIconCodes(EDIT_MENU_ID item);
enum EDIT_BUSHOU_MENU_ID : int32_t {
  EDIT_BUSHOU_MENU_0, EDIT_BUSHOU_MENU_1, EDIT_BUSHOU_MENU_2, EDIT_BUSHOU_MENU_3, EDIT_BUSHOU_MENU_4,
  EDIT_BUSHOU_MENU_5, EDIT_BUSHOU_MENU_6, EDIT_BUSHOU_MENU_7
};
int32_t MenuIconCodes(EDIT_BUSHOU_MENU_ID item);
enum EDIT_BUSHOU_SEX_MENU_ID : int32_t { EDIT_BUSHOU_SEX_MENU_0, EDIT_BUSHOU_SEX_MENU_1 };
int32_t MenuIconCodes(EDIT_BUSHOU_SEX_MENU_ID item);
enum EDIT_SOLDIER_MENU_ID : int32_t { EDIT_SOLDIER_MENU_0, EDIT_SOLDIER_MENU_1, EDIT_SOLDIER_MENU_2 };
int32_t MenuIconCodes(EDIT_SOLDIER_MENU_ID item);
enum EDIT_HORSE_MENU_ID : int32_t { EDIT_HORSE_MENU_0, EDIT_HORSE_MENU_1, EDIT_HORSE_MENU_2, EDIT_HORSE_MENU_3 };
int32_t MenuIconCodes(EDIT_HORSE_MENU_ID item);
enum EDIT_ARMY_MENU_ID : int32_t {
  EDIT_ARMY_MENU_0, EDIT_ARMY_MENU_1, EDIT_ARMY_MENU_2, EDIT_ARMY_MENU_3, EDIT_ARMY_MENU_4, EDIT_ARMY_MENU_5
};
int32_t MenuIconCodes(EDIT_ARMY_MENU_ID item);
enum EDIT_SCENARIO_MENU_ID : int32_t {
  EDIT_SCENARIO_MENU_0, EDIT_SCENARIO_MENU_1, EDIT_SCENARIO_MENU_2, EDIT_SCENARIO_MENU_3, EDIT_SCENARIO_MENU_4
};
int32_t MenuIconCodes(EDIT_SCENARIO_MENU_ID item);
enum EDIT_SCENARIO_AREA_MENU_ID : int32_t {
  EDIT_SCENARIO_AREA_MENU_0, EDIT_SCENARIO_AREA_MENU_1, EDIT_SCENARIO_AREA_MENU_2
};
int32_t MenuIconCodes(EDIT_SCENARIO_AREA_MENU_ID item);
enum EDIT_SCENARIO_UNIOFF_MENU_ID : int32_t {
  EDIT_SCENARIO_UNIOFF_MENU_0, EDIT_SCENARIO_UNIOFF_MENU_1, EDIT_SCENARIO_UNIOFF_MENU_2
};
int32_t MenuIconCodes(EDIT_SCENARIO_UNIOFF_MENU_ID item);
enum FREE_BATTLETYPE_MENU_ID : int32_t {
  FREE_BATTLETYPE_MENU_0, FREE_BATTLETYPE_MENU_1, FREE_BATTLETYPE_MENU_2, FREE_BATTLETYPE_MENU_3
};
int32_t MenuIconCodes(FREE_BATTLETYPE_MENU_ID item);
enum ONLINEMATCHING_MENU_ID : int32_t { ONLINEMATCHING_MENU_0, ONLINEMATCHING_MENU_1 };
int32_t MenuIconCodes(ONLINEMATCHING_MENU_ID item);
enum ONLINEJOIN_MENU_ID : int32_t { ONLINEJOIN_MENU_0, ONLINEJOIN_MENU_1, ONLINEJOIN_MENU_2 };
int32_t MenuIconCodes(ONLINEJOIN_MENU_ID item);
enum GALLERY_MENU_ID : int32_t {
  GALLERY_MENU_0, GALLERY_MENU_1, GALLERY_MENU_2, GALLERY_MENU_3, GALLERY_MENU_4, GALLERY_MENU_5, GALLERY_MENU_6
};
int32_t MenuIconCodes(GALLERY_MENU_ID item);
enum GALLERY_BUSHOU_LIST_MENU_ID : int32_t {
  GALLERY_BUSHOU_LIST_MENU_0, GALLERY_BUSHOU_LIST_MENU_1, GALLERY_BUSHOU_LIST_MENU_2
};
int32_t MenuIconCodes(GALLERY_BUSHOU_LIST_MENU_ID item);
enum GALLERY_VOICE_LIST_MENU_ID : int32_t { GALLERY_VOICE_LIST_MENU_0, GALLERY_VOICE_LIST_MENU_1 };
int32_t MenuIconCodes(GALLERY_VOICE_LIST_MENU_ID item);
enum GALLERY_NOTE_MENU_ID : int32_t { GALLERY_NOTE_MENU_0, GALLERY_NOTE_MENU_1 };
int32_t MenuIconCodes(GALLERY_NOTE_MENU_ID item);
enum GALLERY_TREASUREHOUSE_MENU_ID : int32_t { GALLERY_TREASUREHOUSE_MENU_0 };
int32_t MenuIconCodes(GALLERY_TREASUREHOUSE_MENU_ID item);
enum DICT_MENU_ID : int32_t { DICT_MENU_0, DICT_MENU_1, DICT_MENU_2, DICT_MENU_3, DICT_MENU_4 };
int32_t MenuIconCodes(DICT_MENU_ID item);

// --------------------------------------------------------------- item rules ---

// The officer command menu (in-battle information menu): with A the
// game-mode flag 0x80 of the first word and B the flag 0x400 of the
// second, items 0 and 2 need A without B, item 1 anything but that, item 3
// no A; item 4 is always offered and item 5 never.
bool IsBushouComItemShown(int32_t item, bool modeA, bool modeB);

// What the in-battle information menu's rule reads.
struct InfoComConditions {
  bool modeA = false;  // game-mode flag 0x80, first word
  bool modeB = false;  // 0x400, second word
  bool modeC = false;  // 0x800000, first word
  bool modeD = false;  // 0x200, first word
  bool modeE = false;  // 0x2000, second word
  bool siegeKind = false;       // a battle set-up of battle kind 12
  bool playerCommands = false;  // a player's first slot on side 0 commands it
  bool requestKind2 = false;    // the battle request's kind is 2
};
// The conditions from the game-mode state, the battle set-up and the
// battle request as they are now.
InfoComConditions ReadInfoComConditions();
// Whether the in-battle information menu offers `item` (0..15); items 1, 4
// and 6 always, 7 to 11 and 14 never.
bool IsInfoComItemShown(int32_t item, const InfoComConditions& conditions);
// The picture of an in-battle information menu item: item 3 shows code 14
// while neither game-mode flag 0x80 nor 0x1000 of the first word is set.
int32_t InfoComIconCode(int32_t item);
// Whether the player of `pad` (0 or 1) commands side 0 of the battle
// set-up: the officer of its first slot there (slot kind pad + 1) is the
// officer of side 0's first commander slot (GetSideCommander). False
// without a set-up, a commander or such a slot on side 0.
bool IsPadPlayerSideCommander(int32_t pad);

// The extras' unlock flag that offers the gallery menu's item 3: flag 0 of
// the 128-flag set of the current progress copy.
bool IsGalleryExtraUnlocked();

// ---------------------------------------------------------------- the menus ---
// Menus without a rule or answers of their own (the realm status menu and
// the options' save-or-load menu are declared beside their screens).
using CDominySystemSettingMenu = CCommandMenuWindow<DOMINY_SYSTEM_SETTING_MENU_ID, 3>;
using CWeaponShopMenu = CCommandMenuWindow<WEAPONSHOP_MENU_ID, 1>;
using COptionComMenu = CCommandMenuWindow<OPTION_COM_ID, 7>;
using COptionScMenu = CCommandMenuWindow<OPTION_SC_ID, 2>;
using COptionSpPointMenu = CCommandMenuWindow<OPTION_SP_POINT_ID, 3>;
using CEditBushouSexMenu = CCommandMenuWindow<EDIT_BUSHOU_SEX_MENU_ID, 2>;
using CFreeBattleTypeMenu = CCommandMenuWindow<FREE_BATTLETYPE_MENU_ID, 4>;
using COnlineMatchingMenu = CCommandMenuWindow<ONLINEMATCHING_MENU_ID, 2>;
using CGalleryVoiceListMenu = CCommandMenuWindow<GALLERY_VOICE_LIST_MENU_ID, 2>;
using CGalleryNoteMenu = CCommandMenuWindow<GALLERY_NOTE_MENU_ID, 2>;
using CGalleryTreasureHouseMenu = CCommandMenuWindow<GALLERY_TREASUREHOUSE_MENU_ID, 1>;
using CDictMenu = CCommandMenuWindow<DICT_MENU_ID, 5>;

// The menu of the online battle check; the same as the plain menu.
class CDominyOnlineBattleMenuWindow : public CCommandMenuWindow<ZVT_ONLINE_BATTLE_ID, 2> {};
// The data-sharing choice of the options; the same as the plain menu.
class CDataJointlyMenu : public CCommandMenuWindow<CONFIG_JOINTLY_ID, 2> {};

// The realm's player information: button 20 (any press) while the realm
// player plays one of the officers 0..99.
class CDominyPlayerInfoMenuWindow : public CCommandMenuWindow<DOMINY_PLAYER_INFO_MENU_ID, 5> {
 public:
  bool OnPadBit20(bool fresh) override;
};

// The realm's system menu: items 5 and 6 are never offered.
class CDominySystemMenu : public CCommandMenuWindow<DOMINY_SYSTEM_MENU_ID, 8> {
 protected:
  void ApplyItemRule() override;
};

// The realm's choice of strategy type, bars half as wide. It offers a type
// only when one of the realm's command definitions of that type is
// available to the player (UiServices::commandStrategyType and
// isCommandAvailable over rows 0..99), so it may offer nothing. It cannot
// be cancelled; button 20 takes a fresh press, button 0 any, button 3 only
// while the demo request's record leaves the pad free (demoRequestIdle).
class CStrategyTypeMenu : public CCommandMenuWindow<STRATEGY_TYPE_ID, 9> {
 public:
  static constexpr int32_t kCommandRows = 100;
  CStrategyTypeMenu() : CCommandMenuWindow(kItemWidth) {}
  bool OnCancel() override { return false; }
  bool OnPadBit20(bool fresh) override { return fresh; }
  bool OnPadBit3() override;
  bool OnPadBit0() override { return true; }

 protected:
  static constexpr float kItemWidth = 120.0f;
  void ApplyItemRule() override;
};

// The in-battle information menu's officer commands (IsBushouComItemShown).
class CBushouMenu : public CCommandMenuWindow<BUSHOU_COM_ID, 6> {
 protected:
  void ApplyItemRule() override;
};
// The weapon equipment commands: item 2 never offered; a decide is silent.
// The pause button (button 3) reaches the owner, silently, so that it can
// leave the whole info menu.
class COwnWeaponEquipMenu : public CCommandMenuWindow<OWNWEAOPN_EQUIP_COM_ID, 3> {
 public:
  void GetDecideSound(int32_t* sound) override { *sound = -1; }
  bool OnPadBit3() override { return true; }
  void GetPadBit3Sound(int32_t* sound) override { *sound = -1; }

 protected:
  void ApplyItemRule() override { LeaveOut(2); }
};
// The in-battle configuration commands: item 3 never offered. Button 3
// (the start button) is answered, so its owner can leave the whole info
// menu from here.
class CConfigMenu : public CCommandMenuWindow<CONFIG_COM_ID, 5> {
 public:
  bool OnPadBit3() override { return true; }

 protected:
  void ApplyItemRule() override { LeaveOut(3); }
};

// The controller choice: the second controller's item has no picture while
// no second pad is connected.
class COptionControlMenu : public CCommandMenuWindow<OPTION_CONTROL_MENU_ID, 2> {
 protected:
  bool DrawMenuItemIcon(int32_t item, Point2D anchor, CPrimSprt* sprite, bool highlighted, bool enabled) override;
};

// The edit mode's menus, most with bars of their own width.
class CEditMenu : public CCommandMenuWindow<EDIT_MENU_ID, 6> {
 public:
  CEditMenu() : CCommandMenuWindow(288.0f) {}
};
// The officer editor: decide and button 0 wait while the model viewer
// shows loaded content; button 3 is refused on the last item.
class CEditBushouMenu : public CCommandMenuWindow<EDIT_BUSHOU_MENU_ID, 8> {
 public:
  CEditBushouMenu() : CCommandMenuWindow(288.0f) {}
  bool OnDecide() override;
  bool OnPadBit3() override;
  bool OnPadBit0() override { return OnDecide(); }
};
// The soldier, horse, army and scenario editors refuse button 3 on their
// last item (and accept it with no item shown).
class CEditSoldierMenu : public CCommandMenuWindow<EDIT_SOLDIER_MENU_ID, 3> {
 public:
  CEditSoldierMenu() : CCommandMenuWindow(288.0f) {}
  bool OnPadBit3() override;
};
class CEditHorseMenu : public CCommandMenuWindow<EDIT_HORSE_MENU_ID, 4> {
 public:
  CEditHorseMenu() : CCommandMenuWindow(288.0f) {}
  bool OnPadBit3() override;
};
// Button 20 (any press) starts the army editor's action of item 2, 3 or 4
// when that action may start (UiServices::startEditArmyAction).
class CEditArmyMenu : public CCommandMenuWindow<EDIT_ARMY_MENU_ID, 6> {
 public:
  CEditArmyMenu() : CCommandMenuWindow(168.0f) {}
  bool OnPadBit20(bool fresh) override;
  bool OnPadBit3() override;
};
// Button 20 takes a fresh press.
class CEditScenarioMenu : public CCommandMenuWindow<EDIT_SCENARIO_MENU_ID, 5> {
 public:
  CEditScenarioMenu() : CCommandMenuWindow(268.0f) {}
  bool OnPadBit20(bool fresh) override { return fresh; }
  bool OnPadBit3() override;
};
// The scenario's lands: button 23 (fresh) is refused while every land has
// a ruling officer and accepted otherwise; button 20 takes a fresh press.
class CEditScenarioAreaMenuWindow : public CCommandMenuWindow<EDIT_SCENARIO_AREA_MENU_ID, 3> {
 public:
  bool IsPadBit23Refused(bool fresh) override;
  bool OnPadBit23(bool fresh) override { return fresh; }
  bool OnPadBit20(bool fresh) override { return fresh; }
};
class CEditScenarioUnionMenu : public CCommandMenuWindow<EDIT_SCENARIO_UNIOFF_MENU_ID, 3> {
 public:
  CEditScenarioUnionMenu() : CCommandMenuWindow(248.0f) {}
};
class COnlineJoinMenu : public CCommandMenuWindow<ONLINEJOIN_MENU_ID, 3> {
 public:
  COnlineJoinMenu() : CCommandMenuWindow(268.0f) {}
};

// The gallery's main menu: item 3 only once the extras are unlocked
// (IsGalleryExtraUnlocked).
class CGalleryMenu : public CCommandMenuWindow<GALLERY_MENU_ID, 7> {
 protected:
  void ApplyItemRule() override;
};
// The gallery's officer list menu: button 20, any press.
class CGalleryBushouListMenuWindow : public CCommandMenuWindow<GALLERY_BUSHOU_LIST_MENU_ID, 3> {
 public:
  bool OnPadBit20(bool) override { return true; }
};
