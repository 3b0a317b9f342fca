/*
 * Gathers at most one order per army in `pending` and sends them in one pass when the player
 * cancels out of the army list. SetUp registers a static callback for each list, and after Open
 * these callbacks move the focus, record orders and choose what is shown. `explain` holds what the
 * explain window should show, so a change to it takes effect only through SyncExplainWindow. The
 * army list is held once for each level the player goes down, and each way back has to release it
 * as often.
 */
#include "game/modes/infomenu/info_com_order_army.h"

#include "game/app/frame.h"
#include "game/battle/ai/army_services.h"
#include "game/battle/hud/battle_map_window.h"
#include "game/battle/hud/hud_object_table.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_values.h"
#include "game/battle/scene/battle_reduced_step.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/modes/infomenu/info_menu_win.h"

namespace {

// The owner events of the lists.
constexpr int32_t kEventDecide = 1;
constexpr int32_t kEventCancel = 2;
constexpr int32_t kEventUp = 13;
constexpr int32_t kEventRight = 16;

constexpr int32_t kOrderGuide = 234;
constexpr int32_t kOrderHelp = 17;
// The transition the condition and explain windows close with.
constexpr int32_t kWindowsClose = 14;

// Filled by position, so OrderArmyHold becomes `attackArmy` and OrderArmyToRandomBase becomes
// `freeAction`. The first four share one signature, so swapping them would still compile.
const ArmyOrderCalls kBattleCalls = {OrderArmyFollow, OrderArmyHold, OrderArmyToBaseB, OrderArmyToBase,
                                     OrderArmyToRandomBase};

bool IsCursorEvent(int32_t code) { return code >= kEventUp && code <= kEventRight; }

// Whether `target` can be what an order of `kind` aims at: an army for the
// army orders, a base for the base orders; the free action aims at nothing.
bool IsOrderTarget(int32_t kind, int32_t target) {
  // An army target of 249 passes and 250 does not; for bases the last good value is 19. The
  // default also lets the kind of a free entry (6) through, which the switch in CommitArmyOrders
  // then ignores.
  switch (kind) {
    case ARMY_ORDER_FOLLOW:
    case ARMY_ORDER_ATTACK_ARMY:
      return target >= 0 && target < kArmyOrderNoArmy;
    case ARMY_ORDER_ATTACK_BASE:
    case ARMY_ORDER_DEFEND_BASE:
      return target >= 0 && target < kArmyOrderNoBase;
    default:
      return true;
  }
}

CInfoComOrderArmy* Command(void* object) { return static_cast<CInfoComOrderArmy*>(object); }

// An army without a record counts as gone, so an order aimed at it lapses.
bool ArmyGone(int32_t army) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  return record == nullptr || (record->flags & kArmyOutOfPlay) != 0;
}

// A base without a record belongs to no side: an attack on it still stands, while a defence of it
// counts as lapsed.
bool BaseOwnedBy(int32_t base, int32_t side) {
  const BattleBaseRecord* record = GetBaseRecord(base);
  return record != nullptr && record->owner == side;
}

}  // namespace

const ArmyOrderCalls* BattleArmyOrderCalls() { return &kBattleCalls; }

// Reads the battle's own record of the army's last order (its order word)
// against what the army's AI now pursues.
bool HasArmyOrderLapsed(int32_t army) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  const ArmyAiRecord* ai = GetArmyAiRecord(army);
  // Without both records nothing can be judged, and false keeps ShowArmyCurrentOrder from
  // recording a free action for such an army.
  if (record == nullptr || ai == nullptr) return false;
  switch (record->orderWords[0]) {
    case ARMY_ORDER_FOLLOW: {
      // While the follow request runs the AI's order is 7 on the followed
      // army; once it is over the AI's own target army is followed.
      const int32_t followed = ai->order == kAiOrderFollow && ai->orderTargetArmy < kArmyOrderNoArmy
                                   ? ai->orderTargetArmy
                                   : ai->policyTargetArmy;
      return followed >= kArmyOrderNoArmy || ArmyGone(followed);
    }
    case ARMY_ORDER_ATTACK_ARMY:
      return ai->orderTargetArmy >= kArmyOrderNoArmy || ArmyGone(ai->orderTargetArmy);
    case ARMY_ORDER_ATTACK_BASE:
      // An attack is over once the army's own side holds the base; the defence below is over once
      // it does not.
      return ai->policyTargetBase >= kArmyOrderNoBase || BaseOwnedBy(ai->policyTargetBase, record->side);
    case ARMY_ORDER_DEFEND_BASE:
      return ai->policyTargetBase >= kArmyOrderNoBase || !BaseOwnedBy(ai->policyTargetBase, record->side);
    default:
      return false;
  }
}

// ----------------------------------------------------------- pending orders

void CInfoComOrderArmy::ResetPendingOrders() {
  for (ArmyOrderEntry& entry : pending) entry = ArmyOrderEntry{};
}

const ArmyOrderEntry* CInfoComOrderArmy::FindPendingOrder(int32_t army) const {
  for (const ArmyOrderEntry& entry : pending) {
    // The kind test skips free entries, whose army is 250; without it a search for army 250 would
    // return a free entry as if it were an order.
    if (entry.kind >= 0 && entry.kind < ARMY_ORDER_COUNT && entry.army == army) return &entry;
  }
  return nullptr;
}

bool CInfoComOrderArmy::RecordArmyOrder(int32_t kind, int32_t army, int32_t target) {
  // An empty army list (no army under the cursor) has nothing to order,
  // and an entry must stay findable by its army and kind.
  if (army < 0 || army >= kArmyOrderNoArmy || kind < 0 || kind >= ARMY_ORDER_COUNT) return false;
  // The const search is reused for writing. Dropping const is legal here because the entry belongs
  // to this non-const object.
  ArmyOrderEntry* slot = const_cast<ArmyOrderEntry*>(FindPendingOrder(army));
  if (slot == nullptr) {
    // Only an army without an entry takes a new slot, so changing an army's order several times
    // uses one of the 20. With all of them taken, an order for a 21st army fails.
    for (ArmyOrderEntry& entry : pending) {
      if (entry.kind < 0 || entry.kind >= ARMY_ORDER_COUNT) {
        slot = &entry;
        break;
      }
    }
  }
  if (slot == nullptr) return false;
  *slot = ArmyOrderEntry{kind, army, target};
  // Only the order half of `explain` changes; mode and item stay, so the new order is visible only
  // while its own army is being detailed.
  explain.kind = kind;
  explain.army = army;
  explain.target = target;
  SyncExplainWindow();
  return true;
}

void CInfoComOrderArmy::ShowPendingArmyOrder(int32_t army) {
  const ArmyOrderEntry* entry = FindPendingOrder(army);
  // With no entry the defaults {6, 250, -1} are copied, which clears the order left by the army
  // shown before.
  const ArmyOrderEntry shown = entry != nullptr ? *entry : ArmyOrderEntry{};
  explain.kind = shown.kind;
  explain.army = shown.army;
  explain.target = shown.target;
  SyncExplainWindow();
}

void CInfoComOrderArmy::ShowArmyCurrentOrder(int32_t army) {
  // A pending order outranks the battle's state. `explain` is left as it is, so the caller has to
  // show that entry itself.
  if (FindPendingOrder(army) != nullptr) return;
  if (HasArmyOrderLapsed(army)) {
    // Merely moving the cursor onto such an army therefore adds an entry, which the next commit
    // sends like an order the player gave.
    RecordArmyOrder(ARMY_ORDER_FREE_ACTION, army, kArmyOrderNoTarget);
    return;
  }
  explain.kind = kArmyOrderNone;
  explain.army = kArmyOrderNoArmy;
  explain.target = kArmyOrderNoTarget;
  SyncExplainWindow();
}

void CInfoComOrderArmy::CommitArmyOrders() {
  for (ArmyOrderEntry& entry : pending) {
    // A target out of range turns the kind into none: attack army (1) with target 250 reaches the
    // default case and sends nothing.
    const int32_t kind = IsOrderTarget(entry.kind, entry.target) ? entry.kind : kArmyOrderNone;
    switch (kind) {
      case ARMY_ORDER_FOLLOW:
        calls->follow(entry.army, entry.target);
        break;
      case ARMY_ORDER_ATTACK_ARMY:
        calls->attackArmy(entry.army, entry.target);
        break;
      case ARMY_ORDER_ATTACK_BASE:
        calls->attackBase(entry.army, entry.target);
        break;
      case ARMY_ORDER_DEFEND_BASE:
        calls->defendBase(entry.army, entry.target);
        break;
      case ARMY_ORDER_FREE_ACTION:
        calls->freeAction(entry.army);
        break;
      default:
        break;
    }
    // The entry is freed whether or not it was sent, so a second commit sends nothing twice.
    entry = ArmyOrderEntry{};
  }
}

// -------------------------------------------------------------- the command

void CInfoComOrderArmy::SetUp() {
  if (TestAppBusyState()) return;
  next = nullptr;
  focusList = nullptr;
  ResetPendingOrders();
  condition.SetUp();
  explainWindow.SetUp();
  explain = ArmyOrderExplain{};
  SyncExplainWindow();
  // In the order of Lists().
  const COrderArmyListWinBase::OwnerEvent events[kOrderLists] = {
      OnOrderArmyListEvent,   OnOrderListEvent,      OnAllyArmyTargetEvent,
      OnEnemyArmyTargetEvent, OnAllyBaseTargetEvent, OnEnemyBaseTargetEvent};
  const std::array<COrderArmyListWinBase*, kOrderLists> lists = Lists();
  for (size_t i = 0; i < lists.size(); ++i) {
    COrderArmyListWinBase* list = lists[i];
    list->chosen = 0;
    list->skipOnce = 0;
    list->inputLock = 0;
    list->Deactivate();
    list->SetLook(kListLookIdle, kListLookIdleFlags, true);
    list->SetOwner(this, events[i]);
    list->SetUpList();
  }
  // Closing the command while an ally is being picked leaves that army's mark set. Clearing the
  // marks here lets the army be chosen as a target on the next visit.
  allyArmyList.marked.reset();
}

void CInfoComOrderArmy::Open(int32_t open, int32_t, int32_t) {
  if (open != 0) {
    if (menuState != kSubMenuClosed) return;
    menuState = kSubMenuOpen;
    closeAll = 0;
    const CInfoMenuWin* menu = GetInfoMenuWin();
    // The guide gets this command's pad only when the menu runs with two pads; with one pad, or no
    // menu window, it gets -1.
    SetScreenGuide(kOrderGuide, 0, menu != nullptr && menu->twoPads != 0 ? pad : -1);
    SetCurFrameMessageOwner(kOrderHelp, false);
    // The map marks the armies in the situation page's layout, and comes
    // up when no page has it shown.
    UpdateArmyTargetRange(GetHudObjectTable(), kInfoMapLayoutSituation);
    ShowBattleMap(GetInfoMenuBattleMap(), false);
    GiveFocus(&armyList);
    armyList.ActivateForPad(pad);
    // The links are made again at each opening: army list, condition, explain window. Deciding an
    // army later hangs the order list on the end.
    armyList.next = &condition;
    condition.next = &explainWindow;
    condition.Activate(1);
    explainWindow.Activate(1);
    ShowItem(kExplainArmy, armyList.current);
    ShowArmyCurrentOrder(armyList.current);
    return;
  }
  if (menuState != kSubMenuOpen) return;
  menuState = kSubMenuClosed;
  armyList.Deactivate();
  condition.Deactivate(kWindowsClose);
  explainWindow.Deactivate(kWindowsClose);
  // Opening switched the map's marker range to the situation layout, so closing has to put the
  // battle layout back.
  UpdateArmyTargetRange(GetHudObjectTable(), kInfoMapLayoutBattle);
}

bool CInfoComOrderArmy::Input() {
  if (!IsCurFrameFocusWindow(this)) return false;
  return RunReturnInput();
}

// The sequence matters in two places: SetUp pairs each list with the event handler at the same
// index, and Draw treats index 0 as the army list.
std::array<COrderArmyListWinBase*, CInfoComOrderArmy::kOrderLists> CInfoComOrderArmy::Lists() {
  return {&armyList, &orderList, &allyArmyList, &enemyArmyList, &allyBaseList, &enemyBaseList};
}

void CInfoComOrderArmy::GiveFocus(COrderArmyListWinBase* list) {
  // The other lists lose their flag before the new one gains it, so two of the six are not left
  // focused together.
  for (COrderArmyListWinBase* other : Lists()) {
    if (other != list) other->focused = 0;
  }
  focusList = list;
  list->SetFocusWindow(true);
}

void CInfoComOrderArmy::ShowItem(int32_t mode, int32_t item) {
  explain.mode = mode;
  explain.item = item;
  SyncExplainWindow();
}

void CInfoComOrderArmy::SyncExplainWindow() {
  explainWindow.tab = explain.mode == kExplainBase        ? kBattleInfoTabBases
                      : explain.mode == kExplainEnemyArmy ? kBattleInfoTabSide1
                                                          : kBattleInfoTabSide0;
  explainWindow.item = explain.item;
  // The window puts the override in place of the order of whatever army it
  // details: only the army the order is for may show it.
  if (explain.mode != kExplainBase && explain.army == explain.item) {
    explainWindow.overrideOrder = {explain.kind, explain.army, explain.target};
  } else {
    explainWindow.ResetOverride();
  }
}

void CInfoComOrderArmy::Update() {
  StepOpenClose();
  for (COrderArmyListWinBase* list : Lists()) list->Update();
  condition.Update();
  explainWindow.Update();
}

void CInfoComOrderArmy::Draw() {
  armyList.Draw();
  condition.Draw();
  explainWindow.Draw();
  // In focus order, so the list in use covers the ones before it.
  const std::array<COrderArmyListWinBase*, kOrderLists> lists = Lists();
  // Starts at 1 because the army list is already drawn, beneath the two windows.
  for (size_t i = 1; i < lists.size(); ++i) lists[i]->Draw();
}

void CInfoComOrderArmy::OnOrderArmyListEvent(void* object, int32_t code) {
  CInfoComOrderArmy* self = Command(object);
  if (code == kEventDecide) {
    // First hold. Deciding an order that needs a target adds a second. Cancelling a target
    // releases one, cancelling the order list or choosing free action releases one, and recording
    // a target releases both, so the count is back at 0 whenever the army list has the focus
    // again.
    self->armyList.Hold();
    self->explainWindow.next = &self->orderList;
    self->GiveFocus(&self->orderList);
    self->orderList.ActivateForPad(self->pad);
  } else if (code == kEventCancel) {
    // The commit comes before the callback, since the owner may set the command up again in
    // response, and that empties the table.
    self->CommitArmyOrders();
    CallWindowCallback(self);
  } else if (IsCursorEvent(code)) {
    const int32_t army = self->armyList.current;
    self->ShowItem(kExplainArmy, army);
    // This runs first so that a pending order is on show when the next call returns early; without
    // one, the next call checks for a lapsed order.
    self->ShowPendingArmyOrder(army);
    self->ShowArmyCurrentOrder(army);
  }
}

void CInfoComOrderArmy::OnOrderListEvent(void* object, int32_t code) {
  CInfoComOrderArmy* self = Command(object);
  // The army being ordered is not stored anywhere: this handler and OnTargetEvent both read it
  // from the army list's cursor, which must stay put until the order is recorded or cancelled.
  const int32_t army = self->armyList.current;
  if (code == kEventCancel) {
    self->orderList.SetLook(kOrderListLookClosed, kOrderListLookClosedFlags, true);
    self->orderList.Deactivate();
    self->GiveFocus(&self->armyList);
    self->armyList.Release();
    return;
  }
  if (code != kEventDecide) return;
  COrderArmyListWinBase* target = nullptr;
  int32_t mode = kExplainArmy;
  // The row number is used directly as an ARMY_ORDER_ID, so the list's rows must follow the enum:
  // row 0 is follow, row 4 free action.
  switch (self->orderList.current) {
    case ARMY_ORDER_FOLLOW:
      target = &self->allyArmyList;
      // The army being ordered cannot follow itself.
      if (army >= 0 && army < kArmyOrderNoArmy) self->allyArmyList.marked.set(static_cast<size_t>(army));
      break;
    case ARMY_ORDER_ATTACK_ARMY:
      target = &self->enemyArmyList;
      mode = kExplainEnemyArmy;
      break;
    case ARMY_ORDER_ATTACK_BASE:
      target = &self->enemyBaseList;
      mode = kExplainBase;
      break;
    case ARMY_ORDER_DEFEND_BASE:
      target = &self->allyBaseList;
      mode = kExplainBase;
      break;
    case ARMY_ORDER_FREE_ACTION:
      // With no target to pick, the order is recorded at once and the focus skips the target step,
      // so only the first hold is released.
      self->RecordArmyOrder(ARMY_ORDER_FREE_ACTION, army, kArmyOrderNoTarget);
      self->orderList.SetLook(kOrderListLookClosed, kOrderListLookClosedFlags, true);
      self->orderList.Deactivate();
      self->GiveFocus(&self->armyList);
      self->armyList.Release();
      return;
    default:
      return;
  }
  self->orderList.SetLook(kListLookChosen, kListLookChosenFlags, false);
  self->armyList.Hold();
  self->GiveFocus(target);
  target->ActivateForPad(self->pad);
  // The cursor is read after the activation, so the window details the item the list points at
  // once it is open.
  self->ShowItem(mode, target->current);
  if (mode == kExplainArmy) self->ShowPendingArmyOrder(target->current);
}

// Serves all four target lists; the small callbacks below supply the list and its order kind. Both
// refusals on decide come before anything changes, so a refused press leaves the list open and the
// focus where it was.
void CInfoComOrderArmy::OnTargetEvent(COrderArmyListWinBase* list, int32_t kind, int32_t code) {
  const int32_t army = armyList.current;
  if (code == kEventDecide) {
    // The ally list's mark is the army being ordered: choosing it would
    // have the army follow itself, so the press does nothing.
    if (list == &allyArmyList && allyArmyList.IsMarked(list->current)) return;
    // A decide on no target (an empty list) would replace the army's
    // pending order with one the commit can only drop.
    if (!IsOrderTarget(kind, list->current)) return;
    RecordArmyOrder(kind, army, list->current);
    orderList.SetLook(kListLookIdle, kListLookIdleFlags, false);
    orderList.Deactivate();
    list->Deactivate();
    if (list == &allyArmyList && army >= 0 && army < kArmyOrderNoArmy) {
      // Left set, the mark would stop this army from being chosen when another army is told to
      // follow.
      allyArmyList.marked.reset(static_cast<size_t>(army));
    }
    GiveFocus(&armyList);
    // Held by its own decision and by the order's.
    armyList.Release();
    armyList.Release();
    // The item has to return to the ordered army first: the override is shown only when item and
    // order name the same army.
    ShowItem(kExplainArmy, army);
    ShowPendingArmyOrder(army);
  } else if (code == kEventCancel) {
    list->Deactivate();
    if (list == &allyArmyList && army >= 0 && army < kArmyOrderNoArmy) {
      allyArmyList.marked.reset(static_cast<size_t>(army));
    }
    GiveFocus(&orderList);
    orderList.SetLook(kListLookIdle, kListLookIdleFlags, true);
    orderList.inputLock = 0;
    // Only the hold added by the order's decision is released; the first stays, because the order
    // list is in use again.
    armyList.Release();
    ShowItem(kExplainArmy, army);
    ShowPendingArmyOrder(army);
  } else if (IsCursorEvent(code)) {
    const int32_t mode = list == &allyArmyList ? kExplainArmy
                         : list == &enemyArmyList ? kExplainEnemyArmy
                                                  : kExplainBase;
    ShowItem(mode, list->current);
    // Pending orders exist only for the player's own armies. Over an enemy or a base, `explain`
    // keeps the order it had.
    if (mode == kExplainArmy) ShowPendingArmyOrder(list->current);
  }
}

// The kind passed by each of these callbacks must match the case in OnOrderListEvent that opens
// the same list, or the order recorded would differ from the one the player picked.
void CInfoComOrderArmy::OnAllyArmyTargetEvent(void* object, int32_t code) {
  CInfoComOrderArmy* self = Command(object);
  self->OnTargetEvent(&self->allyArmyList, ARMY_ORDER_FOLLOW, code);
}

void CInfoComOrderArmy::OnEnemyArmyTargetEvent(void* object, int32_t code) {
  CInfoComOrderArmy* self = Command(object);
  self->OnTargetEvent(&self->enemyArmyList, ARMY_ORDER_ATTACK_ARMY, code);
}

void CInfoComOrderArmy::OnAllyBaseTargetEvent(void* object, int32_t code) {
  CInfoComOrderArmy* self = Command(object);
  self->OnTargetEvent(&self->allyBaseList, ARMY_ORDER_DEFEND_BASE, code);
}

void CInfoComOrderArmy::OnEnemyBaseTargetEvent(void* object, int32_t code) {
  CInfoComOrderArmy* self = Command(object);
  // The kind also sets the range check: a base target must lie in 0 to 19, where an army kind
  // would accept up to 249.
  self->OnTargetEvent(&self->enemyBaseList, ARMY_ORDER_ATTACK_BASE, code);
}
