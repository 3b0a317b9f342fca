/*
 * Holds the info menu's one shared state and answers its callers from that state, the battle
 * request and the battle set-up. The reset writes both the window and the shared state, while the
 * message callback changes only the shared open byte. Officer lookups go from a player index to an
 * id to a realm record, and use the shared player when the index names neither player.
 */
#include "game/modes/infomenu/info_menu_state.h"

#include "game/app/frame.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/stage_info_record.h"
#include "game/modes/infomenu/info_menu_win.h"
#include "game/realm/realm_accessors.h"

// Sections: the shared state, the menu's reset and tests, the battle's
// officers, the screen-guide entry.

namespace {

constexpr int32_t kLastOfficer = 2102;
// The frame message's wait state once the player has answered it.
constexpr int32_t kMessageAnswered = 2;

bool IsPlayerIndex(int32_t index) { return index == 0 || index == 1; }
bool IsOfficerId(int32_t id) { return id >= 0 && id <= kLastOfficer; }

}  // namespace

// ------------------------------------------------------------ the shared state ---

InfoMenuState& GetInfoMenuState() {
  static InfoMenuState state;
  return state;
}

// ------------------------------------------------------- the menu's reset and tests ---

void ResetInfoMenu(CInfoMenuWin* menu) {
  if (menu != nullptr) {
    menu->open = 0;
    // This opens nothing: it zeroes the open timer and decides afresh whether the order-army
    // command is greyed.
    menu->topMenu.OnActivate();
    menu->onlineSubCommand = 0;
    menu->bushou.ReleaseSetUp();
    ResetDetailPanelTexts(&menu->detailPanel);
    menu->pendingWord = 0;
    // The false makes it a one-pad menu, so InfoMenuAllPlayersDone is true until a two-pad set-up;
    // padReady is left as it stands.
    ResetInfoMenuBattleState(menu, false);
  }
  // The member initialisers supply the values, which is how the ids become -1 and not 0.
  GetInfoMenuState() = InfoMenuState{};
}

bool InfoMenuAllPlayersDone(const CInfoMenuWin* menu) {
  if (menu == nullptr) return false;
  return menu->twoPads == 0 || (menu->padReady[0] != 0 && menu->padReady[1] != 0);
}

int32_t InfoMenuMessageDone(void* /*object*/) {
  const CFrame* frame = CurrentFrame();
  if (frame == nullptr || frame->GetMessageWaitState() != kMessageAnswered) return 1;
  GetInfoMenuState().open = 0;
  return 0;
}

// ------------------------------------------------------------- the battle's officers ---

int32_t GetBattleOfficerId(int32_t index) {
  // Read unchecked the index would run past the two player words.
  return IsPlayerIndex(index) ? GetBattleRequest()->playerOfficer[index] : -1;
}

OfficerRecord* GetBattleOfficerRecord(int32_t index) {
  // A shared player outside 0..1 yields id -1 below and so ends at player 0.
  if (!IsPlayerIndex(index)) index = GetInfoMenuState().player;
  int32_t id = GetBattleOfficerId(index);
  if (!IsOfficerId(id)) id = GetBattleOfficerId(0);
  if (!IsOfficerId(id)) id = 0;
  return GetRealmOfficer(id);
}

// ------------------------------------------------------------ the screen-guide entry ---

int32_t GetInfoMenuEntryId() {
  const BattleSetup* setup = GetBattleSetup();
  if (setup == nullptr) return 0;
  const int32_t kind = GetBattleType(setup);
  const int32_t land = GetSetupParamSecondWord(setup);
  const bool homeLand = land >= 0 && land <= 23;
  const bool specialLand = land >= 140 && land <= 149;
  switch (kind) {
    case 0:
    case 4:
    case 6:
      if (homeLand) return 286 + land;
      // Land 140 gives 461 and 149 gives 470, directly after the 451..460 of the default case.
      if (specialLand) return 321 + land;
      return 0;
    case 10:
      return homeLand ? 400 + land : 0;
    case 11:
    case 12: {
      const int32_t stage = GetSetupParamFirstWord(setup);
      if (stage < 0 || stage >= kStageInfoRecordCount) return 0;
      return GetStageWord15OrZero(GetStageInfoRecord(GetStageInfoTable(), stage));
    }
    default:
      // Kinds 1, 2, 3, 5, 7, 8 and 9 get past this test; land 23 then gives 279.
      if (kind < 0 || kind > 12) return 0;
      if (homeLand) return 256 + land;
      if (specialLand) return 311 + land;
      return 0;
  }
}
