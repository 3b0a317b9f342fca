#pragma once
// CInfoComOrderArmy: the info menu's army orders. The commander of side 0
// picks one of the side's armies, one of five orders and, for four of them,
// a target. Orders wait in a table of 20 pending entries while the command
// is open and go to the battle AI when the player leaves it through cancel
// in the army list; a visit that ends otherwise (a forced close of the
// menu) drops them at the next set-up.
//
// Sections: the orders and the pending table, the battle AI's calls, the
// command.
//
// Focus runs army list -> order list -> target list -> army list.

#include <array>
#include <cstdint>

#include "game/modes/infomenu/im_sub_menu.h"
#include "game/modes/infomenu/info_com_battle.h"
#include "game/modes/infomenu/order_army_list_win.h"

// ------------------------------------------- the orders and the pending table

enum ARMY_ORDER_ID : int32_t {
  ARMY_ORDER_FOLLOW,       // an allied army
  ARMY_ORDER_ATTACK_ARMY,  // an enemy army
  ARMY_ORDER_ATTACK_BASE,  // an enemy base
  ARMY_ORDER_DEFEND_BASE,  // an allied base
  ARMY_ORDER_FREE_ACTION,  // no target
  ARMY_ORDER_COUNT
};
// The kind of a free entry, and of "no order shown".
inline constexpr int32_t kArmyOrderNone = 6;
inline constexpr int32_t kArmyOrderNoArmy = 250;
inline constexpr int32_t kArmyOrderNoTarget = -1;
inline constexpr int32_t kArmyOrderNoBase = 20;
inline constexpr int32_t kArmyOrderEntries = 20;

struct ArmyOrderEntry {
  int32_t kind = kArmyOrderNone;
  int32_t army = kArmyOrderNoArmy;
  int32_t target = kArmyOrderNoTarget;
};

// What the explain window shows: the order being given or pending (kind,
// army, target; {6, 250, -1} none) and what it details (mode 0 an army, 1
// an enemy army, 2 a base; the item).
struct ArmyOrderExplain {
  int32_t kind = kArmyOrderNone;
  int32_t army = kArmyOrderNoArmy;
  int32_t target = kArmyOrderNoTarget;
  int32_t mode = 0;
  int32_t item = kArmyOrderNoArmy;
};
inline constexpr int32_t kExplainArmy = 0;
inline constexpr int32_t kExplainEnemyArmy = 1;
inline constexpr int32_t kExplainBase = 2;

// ------------------------------------------------------ the battle AI's calls

// The orders the commit hands to the battle AI; each refuses (false) an
// army that cannot take orders. Production uses BattleArmyOrderCalls().
struct ArmyOrderCalls {
  bool (*follow)(int32_t army, int32_t targetArmy);
  bool (*attackArmy)(int32_t army, int32_t targetArmy);
  bool (*attackBase)(int32_t army, int32_t base);
  bool (*defendBase)(int32_t army, int32_t base);
  bool (*freeAction)(int32_t army);
};
const ArmyOrderCalls* BattleArmyOrderCalls();

// ---------------------------------------------------------------- the command

class CInfoComOrderArmy : public CIMSubMenu {
 public:
  // Slot 1: the plain opening and closing, then the open lists and the
  // condition and explain windows.
  void Update() override;
  // The open lists, the condition and the explain windows (the battle
  // map's markers join with the battle map window, which the command does
  // not hold).
  void Draw() override;
  // Slot 6: cancel and the pause button, only while the command itself
  // holds the focus (the lists take the pads once they have it).
  bool Input() override;
  // Slot 9: opening from 0 (state 3 at once) and closing from 3 (0).
  void Open(int32_t open, int32_t immediate, int32_t flag) override;
  // Slot 13: unless the application is busy, the pending table and every
  // list back to their first state, with this command as their owner.
  void SetUp() override;

  // The owner's events, one per list (the list window's event code).
  static void OnOrderArmyListEvent(void* command, int32_t code);
  static void OnOrderListEvent(void* command, int32_t code);
  static void OnAllyArmyTargetEvent(void* command, int32_t code);
  static void OnEnemyArmyTargetEvent(void* command, int32_t code);
  static void OnAllyBaseTargetEvent(void* command, int32_t code);
  static void OnEnemyBaseTargetEvent(void* command, int32_t code);

  // The entry of `army` (or the first free one) becomes {kind, army,
  // target} and is shown; false, with nothing recorded, for an army
  // outside 0..249 or a kind outside 0..4, and when the army has no entry
  // and none is free.
  bool RecordArmyOrder(int32_t kind, int32_t army, int32_t target);
  // The army's entry in the pending table; null when it has none.
  const ArmyOrderEntry* FindPendingOrder(int32_t army) const;
  // Shows the army's pending order, or {6, 250, -1}.
  void ShowPendingArmyOrder(int32_t army);
  // Without a pending entry for the army, a current order that has lapsed
  // in the battle becomes a pending free action; then as
  // ShowPendingArmyOrder.
  void ShowArmyCurrentOrder(int32_t army);
  // Every pending entry to the battle AI (targets out of range dropped),
  // then the table is empty again.
  void CommitArmyOrders();
  void ResetPendingOrders();

  COrderArmyOrderArmyListWin armyList;
  CBattleConditionInfoWin condition;
  // Shows `explain`: the army or base it details, with the order being
  // given or pending in place of the battle's own.
  CBattleInfoExplainWin explainWindow;
  COrderArmyOrderListWin orderList;
  COrderArmyAllyArmyListWin allyArmyList;
  COrderArmyEnemyArmyListWin enemyArmyList;
  COrderArmyAllyBaseListWin allyBaseList;
  COrderArmyEnemyBaseListWin enemyBaseList;

  ArmyOrderEntry pending[kArmyOrderEntries];
  ArmyOrderExplain explain;
  // The chain link: the list that has the focus (null before the set-up).
  COrderArmyListWinBase* focusList = nullptr;
  const ArmyOrderCalls* calls = BattleArmyOrderCalls();

 private:
  static constexpr size_t kOrderLists = 6;
  // The six lists: army, order, then the four target lists.
  std::array<COrderArmyListWinBase*, kOrderLists> Lists();
  void OnTargetEvent(COrderArmyListWinBase* list, int32_t kind, int32_t code);
  void GiveFocus(COrderArmyListWinBase* list);
  void ShowItem(int32_t mode, int32_t item);
  // `explain` into the explain window.
  void SyncExplainWindow();
};

// Whether the command's current army order has lapsed (see the source).
bool HasArmyOrderLapsed(int32_t army);
