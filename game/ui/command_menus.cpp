/*
 * Decides which commands a menu shows, which picture each gets and when some of its pad buttons
 * are accepted. CCommandMenuWindow::SetUp first makes every item shown, calls ApplyItemRule and
 * then builds the visible list from what the rule left. Flags and services a rule reads are
 * sampled at that moment, so a later change shows only after another set-up. Pictures are looked
 * up on each draw instead: the enumeration type selects the MenuIconCodes overload, whose table
 * CodeOf indexes by the item's value.
 */
#include "game/ui/command_menus.h"

#include <cstddef>

#include "engine/core/pad_state_block.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/growth_rules.h"
#include "game/data/state/land_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/ui/list_filter_predicates.h"
#include "game/ui/ui_services.h"

namespace {

// The table's position is the item's value, so entries must stay in enumeration order. The length
// comes from the array itself: an item below 0 or past the end, such as the -1 of GetCurrentItem,
// gets no picture instead of reading outside the table.
template <size_t N>
int32_t CodeOf(const int32_t (&codes)[N], int32_t item) {
  return item >= 0 && static_cast<size_t>(item) < N ? codes[item] : kMenuIconNone;
}

// Game-mode flags of the first and of the second word.
bool FirstWordFlag(uint32_t mask) { return HasGameModeFlags(mask, 0); }
bool SecondWordFlag(uint32_t mask) { return HasGameModeFlags(0, mask); }

constexpr int32_t kSiegeBattleKind = 12;
constexpr int32_t kInfoComRequestKind = 2;
constexpr uint8_t kSlotCommander = 0x02;
constexpr int32_t kPlayerInfoOfficers = 100;

// The first slot of `side` whose kind is `kind`, or null.
const BattleSlot* FirstSlotOfKind(const BattleSide& side, int32_t kind) {
  // Later slots of the same kind are not looked at, even if they carry the commander flag. The
  // pointer leads into `side` and is good only as long as that is.
  for (const BattleSlot& slot : side.slots) {
    if (slot.kind == kind) return &slot;
  }
  return nullptr;
}

// Takes null as "does not command", so the answer of FirstSlotOfKind can be passed straight in.
bool CommandsSide(const BattleSlot* slot) { return slot != nullptr && (slot->flags & kSlotCommander) != 0; }

// Button 3 of the editors: refused only on the menu's last item.
bool AcceptUnlessLast(int32_t current, int32_t last) { return current != last; }

}  // namespace

int32_t MenuIconCodes(DOMINY_INFO_ID item) {
  static constexpr int32_t kCodes[] = {37, 27, 28, 29, 51, 44};
  return CodeOf(kCodes, item);
}

int32_t MenuIconCodes(DOMINY_PLAYER_INFO_MENU_ID item) {
  static constexpr int32_t kCodes[] = {15, 19, 10, 0, 46};
  return CodeOf(kCodes, item);
}

// Items 5 and 6 keep their entries although CDominySystemMenu leaves them out; removing them would
// shift item 7 off its code 30.
int32_t MenuIconCodes(DOMINY_SYSTEM_MENU_ID item) {
  static constexpr int32_t kCodes[] = {53, 54, 52, 42, 45, 47, 48, 30};
  return CodeOf(kCodes, item);
}

int32_t MenuIconCodes(DOMINY_SYSTEM_SETTING_MENU_ID item) {
  static constexpr int32_t kCodes[] = {6, 5, 13};
  return CodeOf(kCodes, item);
}

int32_t MenuIconCodes(STRATEGY_TYPE_ID item) {
  static constexpr int32_t kCodes[] = {36, 34, 39, 41, 31, 32, 43, 35, 40};
  return CodeOf(kCodes, item);
}

int32_t MenuIconCodes(ZVT_ONLINE_BATTLE_ID item) {
  static constexpr int32_t kCodes[] = {50, 49};
  return CodeOf(kCodes, item);
}

int32_t MenuIconCodes(CONFIG_JOINTLY_ID item) {
  static constexpr int32_t kCodes[] = {155, 146};
  return CodeOf(kCodes, item);
}

int32_t MenuIconCodes(WEAPONSHOP_MENU_ID item) {
  static constexpr int32_t kCodes[] = {28};
  return CodeOf(kCodes, item);
}

// Items 7 to 11 share code 157, and IsInfoComItemShown shows none of them. InfoComIconCode takes
// the first commands from the list kinds and comes here only for the rest.
int32_t MenuIconCodes(INFOCOM_ID item) {
  static constexpr int32_t kCodes[] = {7, 2, 25, 15, 12, 8, 16, 157, 157, 157, 157, 157, 1, 23, 17, 3};
  return CodeOf(kCodes, item);
}

// Item 5 has a code but IsBushouComItemShown never shows it.
int32_t MenuIconCodes(BUSHOU_COM_ID item) {
  static constexpr int32_t kCodes[] = {19, 20, 10, 11, 0, 157};
  return CodeOf(kCodes, item);
}

int32_t MenuIconCodes(OWNWEAOPN_EQUIP_COM_ID item) {
  static constexpr int32_t kCodes[] = {21, 22, 3};
  return CodeOf(kCodes, item);
}

int32_t MenuIconCodes(CONFIG_COM_ID item) {
  static constexpr int32_t kCodes[] = {6, 5, 13, 18, 17};
  return CodeOf(kCodes, item);
}

int32_t MenuIconCodes(OPTION_COM_ID item) {
  static constexpr int32_t kCodes[] = {145, 143, 153, 142, 152, 156, 147};
  return CodeOf(kCodes, item);
}

int32_t MenuIconCodes(OPTION_CONTROL_MENU_ID item) {
  static constexpr int32_t kCodes[] = {140, 141};
  return CodeOf(kCodes, item);
}

int32_t MenuIconCodes(OPTION_SAVELOAD_ID item) {
  static constexpr int32_t kCodes[] = {151, 149};
  return CodeOf(kCodes, item);
}

int32_t MenuIconCodes(OPTION_SC_ID item) {
  static constexpr int32_t kCodes[] = {150, 154};
  return CodeOf(kCodes, item);
}

int32_t MenuIconCodes(OPTION_SP_POINT_ID item) {
  static constexpr int32_t kCodes[] = {151, 149, 144};
  return CodeOf(kCodes, item);
}

int32_t MenuIconCodes(EDIT_MENU_ID item) {
  static constexpr int32_t kCodes[] = {79, 87, 70, 73, 86, 85};
  return CodeOf(kCodes, item);
}

// The last entry, 68, is also the last one of the soldier, horse and army tables; button 3 is
// refused on that item in each of these menus. The scenario menu ends on 101 instead.
int32_t MenuIconCodes(EDIT_BUSHOU_MENU_ID item) {
  static constexpr int32_t kCodes[] = {78, 95, 83, 67, 63, 96, 101, 68};
  return CodeOf(kCodes, item);
}

int32_t MenuIconCodes(EDIT_BUSHOU_SEX_MENU_ID item) {
  static constexpr int32_t kCodes[] = {81, 80};
  return CodeOf(kCodes, item);
}

int32_t MenuIconCodes(EDIT_SOLDIER_MENU_ID item) {
  static constexpr int32_t kCodes[] = {67, 83, 68};
  return CodeOf(kCodes, item);
}

int32_t MenuIconCodes(EDIT_HORSE_MENU_ID item) {
  static constexpr int32_t kCodes[] = {75, 74, 62, 68};
  return CodeOf(kCodes, item);
}

int32_t MenuIconCodes(EDIT_ARMY_MENU_ID item) {
  static constexpr int32_t kCodes[] = {90, 91, 88, 89, 92, 68};
  return CodeOf(kCodes, item);
}

int32_t MenuIconCodes(EDIT_SCENARIO_MENU_ID item) {
  static constexpr int32_t kCodes[] = {64, 84, 69, 105, 101};
  return CodeOf(kCodes, item);
}

int32_t MenuIconCodes(EDIT_SCENARIO_AREA_MENU_ID item) {
  static constexpr int32_t kCodes[] = {61, 99, 100};
  return CodeOf(kCodes, item);
}

int32_t MenuIconCodes(EDIT_SCENARIO_UNIOFF_MENU_ID item) {
  static constexpr int32_t kCodes[] = {97, 98, 94};
  return CodeOf(kCodes, item);
}

int32_t MenuIconCodes(FREE_BATTLETYPE_MENU_ID item) {
  static constexpr int32_t kCodes[] = {107, 108, 109, 106};
  return CodeOf(kCodes, item);
}

int32_t MenuIconCodes(ONLINEMATCHING_MENU_ID item) {
  static constexpr int32_t kCodes[] = {112, 111};
  return CodeOf(kCodes, item);
}

int32_t MenuIconCodes(ONLINEJOIN_MENU_ID item) {
  static constexpr int32_t kCodes[] = {139, 138, 137};
  return CodeOf(kCodes, item);
}

int32_t MenuIconCodes(GALLERY_MENU_ID item) {
  static constexpr int32_t kCodes[] = {120, 127, 123, 121, 136, 135, 129};
  return CodeOf(kCodes, item);
}

int32_t MenuIconCodes(GALLERY_BUSHOU_LIST_MENU_ID item) {
  static constexpr int32_t kCodes[] = {126, 124, 134};
  return CodeOf(kCodes, item);
}

int32_t MenuIconCodes(GALLERY_VOICE_LIST_MENU_ID item) {
  static constexpr int32_t kCodes[] = {130, 118};
  return CodeOf(kCodes, item);
}

int32_t MenuIconCodes(GALLERY_NOTE_MENU_ID item) {
  static constexpr int32_t kCodes[] = {132, 129};
  return CodeOf(kCodes, item);
}

int32_t MenuIconCodes(GALLERY_TREASUREHOUSE_MENU_ID item) {
  static constexpr int32_t kCodes[] = {136};
  return CodeOf(kCodes, item);
}

int32_t MenuIconCodes(DICT_MENU_ID item) {
  static constexpr int32_t kCodes[] = {59, 57, 56, 60, 58};
  return CodeOf(kCodes, item);
}

// --------------------------------------------------------------- item rules ---

bool IsBushouComItemShown(int32_t item, bool modeA, bool modeB) {
  // Items 0 and 2 need `modeA` without `modeB`, and item 1 takes their place otherwise. With
  // `modeA` alone the menu shows 0, 2 and 4; with both flags 1 and 4; without `modeA` 1, 3 and 4.
  const bool attacking = modeA && !modeB;
  switch (item) {
    case 0:
    case 2:
      return attacking;
    case 1:
      return !attacking;
    case 3:
      return !modeA;
    case 4:
      return true;
    default:
      return false;
  }
}

// Gathers all the state the rule needs in one place, so that IsInfoComItemShown depends on nothing
// but its arguments.
InfoComConditions ReadInfoComConditions() {
  InfoComConditions c;
  c.modeA = FirstWordFlag(0x80);
  c.modeB = SecondWordFlag(0x400);
  c.modeC = FirstWordFlag(0x800000);
  c.modeD = FirstWordFlag(0x200);
  c.modeE = SecondWordFlag(0x2000);
  const BattleSetup* setup = GetBattleSetup();
  // Without a battle setup, `siegeKind` and `playerCommands` keep the values the structure starts
  // with.
  if (setup != nullptr) {
    c.siegeKind = setup->params.battleType == kSiegeBattleKind;
    // Kinds 1 and 2 are the slots of pads 0 and 1, as in IsPadPlayerSideCommander, but here the
    // slot's own flag decides. Either of them commanding is enough.
    c.playerCommands = CommandsSide(FirstSlotOfKind(setup->sides[0], 1)) ||
                       CommandsSide(FirstSlotOfKind(setup->sides[0], 2));
  }
  const BattleRequest* request = GetBattleRequest();
  c.requestKind2 = request != nullptr && request->requestKind == kInfoComRequestKind;
  return c;
}

// With every condition false the menu shows 0, 1, 3, 4, 6, 12 and 13. Setting `modeA` alone gives
// 0, 1, 2, 3, 4, 6 and 15. Items 13 and 15 therefore never appear together, and neither do 2 and
// 5. An item without a case is not shown.
bool IsInfoComItemShown(int32_t item, const InfoComConditions& c) {
  switch (item) {
    case 0:
      return !c.siegeKind && !c.modeB && !c.modeD;
    case 1:
    case 4:
    case 6:
      return true;
    case 2:
      return !c.siegeKind && !c.modeB && !c.requestKind2 && c.modeA && !c.modeC;
    case 3:
      return !c.modeB;
    case 5:
      return !c.modeA && !c.siegeKind && !c.modeB && c.playerCommands && !c.modeC;
    case 12:
      return !c.modeA && !c.modeD && !c.modeC && !c.modeB && !c.modeE;
    case 13:
      return !c.modeA;
    case 15:
      return c.modeA;
    default:
      return false;
  }
}

int32_t InfoComIconCode(int32_t item) {
  // The first seven commands open the battle lists of the same kinds, so
  // they show the kinds' pictures, which follow the screen alike.
  if (item >= 0 && item < kListKindIcons) return GetListKindIconCode(item);
  // A negative item also ends up here and gets no picture from CodeOf.
  return MenuIconCodes(static_cast<INFOCOM_ID>(item));
}

bool IsPadPlayerSideCommander(int32_t pad) {
  const BattleSetup* setup = GetBattleSetup();
  // The pad is checked because pad + 1 is the slot kind searched for: pad 0 looks for kind 1, pad
  // 1 for kind 2.
  if (setup == nullptr || pad < 0 || pad > 1) return false;
  // The army orders go to side 0's armies: a player who leads side 1 gives
  // them none. The player's officer is compared, so a second slot of the
  // commanding officer counts as his.
  const BattleSlot* slot = FirstSlotOfKind(setup->sides[0], pad + 1);
  const int32_t commander = GetSideCommander(0, setup);
  // The test on `commander` keeps a negative answer from matching a slot whose officer is the same
  // negative number.
  return slot != nullptr && commander >= 0 && slot->officer == commander;
}

bool IsGalleryExtraUnlocked() {
  return TestProgressFlag(SelectProgressCopy(GetGameProgressData(), false), PROGRESS_SET_128, 0);
}

// ---------------------------------------------------------------- the menus ---

bool CDominyPlayerInfoMenuWindow::OnPadBit20(bool) {
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  // Accepts officers 0 to 99; 100 is already refused, and so is a missing player record.
  return player != nullptr && player->playerOfficer >= 0 && player->playerOfficer < kPlayerInfoOfficers;
}

// The cursor counts positions, not items: with these two gone, position 5 is item 7.
void CDominySystemMenu::ApplyItemRule() {
  LeaveOut(5);
  LeaveOut(6);
}

void CStrategyTypeMenu::ApplyItemRule() {
  // Clears the shown flags directly instead of calling LeaveOut, which would also grey the items;
  // a type shown again below would then still refuse a decide.
  for (int32_t i = 0; i < kItemCount; ++i) m_shown[i] = 0;
  const UiServices& services = GetUiServices();
  for (int32_t row = 0; row < kCommandRows; ++row) {
    const int32_t type = services.commandStrategyType(row);
    // Several command rows can map to one type, and a single available row is enough to show it.
    // Once a type is shown its further rows are skipped without asking for their availability. A
    // type outside the menu is ignored, which also guards the index.
    if (type < 0 || type >= kItemCount || m_shown[type] != 0) continue;
    if (services.isCommandAvailable(row)) m_shown[type] = 1;
  }
  // Its set-up also gives the bar its width back, whatever an owner set.
  m_itemWidth = kItemWidth;
}

// Between scenes the record holds none: the status control opens then as
// well, not only once a scene has played to its end.
bool CStrategyTypeMenu::OnPadBit3() { return GetUiServices().demoRequestIdle(); }

// SetUp has just made every item shown, so the rule only has to take items away. Both flags are
// read once, before the loop, so that all items are judged by the same mode.
void CBushouMenu::ApplyItemRule() {
  const bool modeA = FirstWordFlag(0x80);
  const bool modeB = SecondWordFlag(0x400);
  for (int32_t i = 0; i < kItemCount; ++i) {
    if (!IsBushouComItemShown(i, modeA, modeB)) LeaveOut(i);
  }
}

bool COptionControlMenu::DrawMenuItemIcon(int32_t item, Point2D anchor, CPrimSprt* sprite, bool highlighted,
                                          bool enabled) {
  // Answering false makes DrawCommandMenuRows hide the label and leave the row as a turned bar at
  // half fade. Only the picture is withheld: neither the shown nor the greyed flag of the item
  // changes here.
  if (item == OPTION_CONTROL_MENU_1 && !IsPadConnected(GetPadStateBlock())) return false;
  return CCommandMenuWindow::DrawMenuItemIcon(item, anchor, sprite, highlighted, enabled);
}

// Answers false only while the model viewer exists, is loaded and is shown, all three at once; a
// viewer that is still loading does not hold the decide back.
bool CEditBushouMenu::OnDecide() {
  const UiModelViewerState viewer = GetUiServices().modelViewer();
  return !(viewer.exists && viewer.loaded && viewer.show);
}

// The item is compared, not the cursor position, so the test still holds if items are left out.
// The -1 of a menu with nothing shown differs from the last item and passes.
bool CEditBushouMenu::OnPadBit3() { return AcceptUnlessLast(GetCurrentItem(), EDIT_BUSHOU_MENU_7); }
bool CEditSoldierMenu::OnPadBit3() { return AcceptUnlessLast(GetCurrentItem(), EDIT_SOLDIER_MENU_2); }
bool CEditHorseMenu::OnPadBit3() { return AcceptUnlessLast(GetCurrentItem(), EDIT_HORSE_MENU_3); }
bool CEditArmyMenu::OnPadBit3() { return AcceptUnlessLast(GetCurrentItem(), EDIT_ARMY_MENU_5); }
bool CEditScenarioMenu::OnPadBit3() { return AcceptUnlessLast(GetCurrentItem(), EDIT_SCENARIO_MENU_4); }

bool CEditArmyMenu::OnPadBit20(bool) {
  const int32_t item = GetCurrentItem();
  // Only items 2 to 4 start an action. The range test also drops the -1 of an empty menu before it
  // reaches the service, whose answer is otherwise passed on.
  if (item < EDIT_ARMY_MENU_2 || item > EDIT_ARMY_MENU_4) return false;
  return GetUiServices().startEditArmyAction(item);
}

bool CEditScenarioAreaMenuWindow::IsPadBit23Refused(bool fresh) {
  int32_t lands[kLandCount];
  // `fresh` is tested first, so the lands are gathered only on a new press, and a press that is
  // not fresh is never refused here. The buffer holds every land; only the count is used.
  return fresh && CollectUnheldLands(lands) == 0;
}

void CGalleryMenu::ApplyItemRule() {
  // The items behind it move up one position: while 3 is locked, position 3 holds item 4. The
  // progress flag is read at each set-up, so an unlock appears the next time the menu is set up.
  if (!IsGalleryExtraUnlocked()) LeaveOut(3);
}
