#pragma once
// CInfoComSelectStratagem: the info menu's stratagem command. It shows the
// controlling pad's six stratagem slots; in the battle's preparation phase
// and on the realm screen the player fills a slot from the owned
// stratagems (the list takes the slot window's place meanwhile), or
// empties it. During the battle the slots can only be viewed.
//
// A decision writes the slot table, the player's army entry of the battle
// (outside the realm screen) and the player officer's record. The copy in
// the battle set-up of the modes that keep one is not written here yet: it
// waits for the set-up's owner.

#include <cstdint>

#include "game/modes/infomenu/im_sub_menu.h"
#include "game/modes/infomenu/select_stratagem_win.h"

// The stratagem points the gauge shows for pad `pad`: on the realm screen
// the level of the pad's player officer (GetOfficerLevelC: 1..8), else the
// level the battle gave the pad's player record; 0 without either.
int32_t ReadStratagemGaugeValue(int32_t pad, bool realm);

class CInfoComSelectStratagem : public CIMSubMenu {
 public:
  // Slot 1: detail window A follows the slot under the cursor, B the
  // list's current item.
  void Update() override;
  // Slot 9: opening from 0 (state 3 at once) and closing from 3 (0).
  void Open(int32_t open, int32_t immediate, int32_t flag) override;
  // Slot 13: unless the application is busy, every window back to its
  // first state, chained slot window -> list -> gauge -> A -> B -> arrow.
  void SetUp() override;

  // The slot window's events (1 decide, 2 cancel, 3 button 0x100000).
  static void OnStratagemSlotEvent(void* command, int32_t event);
  // The list's events (1 decide, 2 cancel).
  static void OnStratagemListEvent(void* command, int32_t event);

  // Writes stratagem `stratagem` (-1 empty) for slot `slot` where the
  // slot lives beside the table (see the file comment).
  void WriteStratagemSlot(int32_t slot, int32_t stratagem);
  // The mark set from the player's slots, and the gauge's value.
  void FillMarks();

  CSelectStratagemWin slotWin;
  CSelectStratagemListWin listWin;
  CStratagemParaGaugeWin gaugeWin;
  CStratagemInfoWin detailA;
  CStratagemInfoWin detailB;
  CStratagemArrowWin arrowWin;
  // True while the list has the page (a slot is being filled).
  uint8_t choosing = 0;
};
