// The army-order command: the pending table (one entry per army, 20 at
// most), the commit to the battle AI with its range checks, the walk
// army list -> order list -> target list and back with the lists' holds,
// and the orders that lapsed in the battle.

#include "game/modes/infomenu/info_com_order_army.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/pad_state_block.h"
#include "game/battle/ai/army_services.h"
#include "game/battle/hud/battle_map_window.h"
#include "game/battle/hud/hud_object_table.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/data/state/character_record.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/stratagem_effect_record.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/list_data_base.h"
#include "game/ui/list_model/list_window.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/battle_sim_block.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_hud_parts.h"
#include "tests/support/scoped_program_heap.h"

namespace {

// Drives the army-order command through its lists and checks what reaches the battle. Most tests
// swap in a call table that logs orders as text in g_orderCalls; one keeps the production calls
// and inspects the battle and AI records instead. The tests either send Notify codes straight to a
// list or feed pad bits through Input, and both routes move the focus between lists, fill the
// pending table and end in a commit. The log is global, so it has to be emptied before a test
// compares against it.
std::vector<std::string> g_orderCalls;

// Builds the log line as name, army and target with single spaces, for example "defendBase 3 1".
// The tests compare whole strings, so a change of format here has to be repeated in their expected
// texts.
std::string Call(const char* name, int32_t army, int32_t target) {
  return std::string(name) + " " + std::to_string(army) + " " + std::to_string(target);
}

// Initialised by position, so the lambdas must stay in the member order of ArmyOrderCalls;
// swapping two of the same signature would still compile and log the wrong name. The comma
// operator lets each one log first and then return true. The last call takes no target and logs -1
// in its place, as in "free 11 -1".
const ArmyOrderCalls kRecordingOrderCalls = {
    [](int32_t a, int32_t t) { return g_orderCalls.push_back(Call("follow", a, t)), true; },
    [](int32_t a, int32_t t) { return g_orderCalls.push_back(Call("attackArmy", a, t)), true; },
    [](int32_t a, int32_t t) { return g_orderCalls.push_back(Call("attackBase", a, t)), true; },
    [](int32_t a, int32_t t) { return g_orderCalls.push_back(Call("defendBase", a, t)), true; },
    [](int32_t a) { return g_orderCalls.push_back(Call("free", a, -1)), true; },
};

// These codes go to Notify directly, which lets a test decide, cancel or report a cursor move
// without a pad block or a simulated button.
constexpr int32_t kOrderDecide = 1;
constexpr int32_t kOrderCancel = 2;
constexpr int32_t kOrderCursorDown = 14;

class InfoComOrderArmyTest : public ::testing::Test {
 protected:
  // The recording table goes in after command_.SetUp(), which otherwise leaves the production
  // calls in place. Army 3 is put under the cursor before Open, because opening copies the
  // cursor's army into the explain state. Pad 1 rather than 0 lets a test tell the command's pad
  // from the first one.
  void SetUp() override {
    g_orderCalls.clear();
    command_.SetUp();
    command_.calls = &kRecordingOrderCalls;
    // The callback gets the address of returns_ as a void pointer and adds one each time the
    // command goes back, so returns_ must remain an int32_t for the cast to hold.
    SetWindowCallback(&command_, &returns_, [](void* count) { ++*static_cast<int32_t*>(count); });
    command_.pad = 1;
    command_.armyList.current = 3;
    command_.Open(1, 0, 1);
  }
  // Decides order `order` for the army under the army list's cursor.
  void DecideOrder(int32_t order) {
    // The army decision has to come first: it holds the army list and hands the focus to the order
    // list. The second decision then either finishes at once, for a free action, or moves the
    // focus to the target list that belongs to the order.
    command_.armyList.Notify(kOrderDecide);
    command_.orderList.current = order;
    command_.orderList.Notify(kOrderDecide);
  }

  // Declared before command_, so the battle data is built before the command and outlives it.
  ScopedBattleData data_;  // no army has a lapsed order
  CInfoComOrderArmy command_;
  int32_t returns_ = 0;
};

TEST_F(InfoComOrderArmyTest, OpeningHandsTheArmyListThePadAndShowsNoOrder) {
  EXPECT_EQ(command_.menuState, kSubMenuOpen);
  EXPECT_EQ(command_.focusList, &command_.armyList);
  EXPECT_EQ(command_.armyList.active, 1);
  EXPECT_EQ(command_.armyList.padWord, 1);
  EXPECT_EQ(command_.explain.kind, kArmyOrderNone);
  EXPECT_EQ(command_.explain.army, kArmyOrderNoArmy);
  EXPECT_EQ(command_.explain.item, 3);
  // A zero first argument closes the command, which also has to take the input away from the army
  // list.
  command_.Open(0, 0, 0);
  EXPECT_EQ(command_.menuState, kSubMenuClosed);
  EXPECT_EQ(command_.armyList.active, 0);
}

// Opening brings the scene's battle map up in the situation layout unless
// it is already up; closing puts the battle's own layout back.
TEST(InfoComOrderArmyMap, OpeningShowsTheBattleMapAndClosingRestoresItsLayout) {
  // The heap is the first local, so it is destroyed last, after the battle data, the HUD parts and
  // the command.
  ScopedProgramHeap heap{48u << 20};
  ASSERT_TRUE(heap.ok());
  ScopedBattleData data;
  ScopedHudParts parts;
  ASSERT_TRUE(parts.ok());
  CInfoMap* map = GetHudObjectTable()->infoMap;
  ASSERT_NE(map, nullptr);
  CInfoComOrderArmy command;
  command.SetUp();
  command.Open(1, 0, 1);
  EXPECT_EQ(map->state, kWindowOpening);
  EXPECT_EQ(map->motion, kBattleMapShowMotion);
  EXPECT_EQ(map->layout, kInfoMapLayoutSituation);
  command.Open(0, 0, 0);
  EXPECT_EQ(map->layout, kInfoMapLayoutBattle);

  // The state and the counter are set by hand to values a fresh opening would disturb. If Open
  // restarted the map, the state would go back to kWindowOpening, as in the first half of the
  // test.
  map->state = kWindowOpen;
  map->counter = 4;
  command.SetUp();
  command.Open(1, 0, 1);
  EXPECT_EQ(map->state, kWindowOpen) << "a map already up is left as it is";
  EXPECT_EQ(map->counter, 4);
}

TEST_F(InfoComOrderArmyTest, EachArmyKeepsOnlyItsLastOrderAndTwentyArmiesFillTheTable) {
  ASSERT_TRUE(command_.RecordArmyOrder(ARMY_ORDER_ATTACK_ARMY, 3, 260));
  ASSERT_TRUE(command_.RecordArmyOrder(ARMY_ORDER_DEFEND_BASE, 3, 4));
  int32_t entriesOfArmy3 = 0;
  // Counts the table directly, since FindPendingOrder returns a single entry and would hide a
  // duplicate left by the second call.
  for (const ArmyOrderEntry& entry : command_.pending) entriesOfArmy3 += entry.army == 3 ? 1 : 0;
  EXPECT_EQ(entriesOfArmy3, 1);
  EXPECT_EQ(command_.FindPendingOrder(3)->kind, ARMY_ORDER_DEFEND_BASE);
  EXPECT_EQ(command_.FindPendingOrder(3)->target, 4);

  // Army 3 already holds one entry and armies 10 to 28 add nineteen more, which makes 20. Army 40
  // then finds no free entry.
  for (int32_t army = 10; army < 29; ++army) {
    ASSERT_TRUE(command_.RecordArmyOrder(ARMY_ORDER_FREE_ACTION, army, -1)) << army;
  }
  EXPECT_FALSE(command_.RecordArmyOrder(ARMY_ORDER_FREE_ACTION, 40, -1)) << "a 21st army";
  EXPECT_EQ(command_.FindPendingOrder(40), nullptr);
  // A full table must refuse new armies only. The search for the army's existing entry therefore
  // has to come before the search for a free one.
  EXPECT_TRUE(command_.RecordArmyOrder(ARMY_ORDER_FOLLOW, 3, 12)) << "an army with an entry still changes it";
  EXPECT_EQ(command_.FindPendingOrder(3)->kind, ARMY_ORDER_FOLLOW);
}

TEST_F(InfoComOrderArmyTest, NoArmyOrNoKindRecordsNothing) {
  struct Case {
    int32_t kind;
    int32_t army;
  };
  // 250 is the first army number past the valid range 0 to 249, and -1 lies below it. The last two
  // cases pair a valid army with a kind that is no order, so each argument is shown to be refused
  // by itself.
  for (const Case c : {Case{ARMY_ORDER_FREE_ACTION, -1}, Case{ARMY_ORDER_FREE_ACTION, 250},
                       Case{kArmyOrderNone, 3}, Case{-1, 3}}) {
    EXPECT_FALSE(command_.RecordArmyOrder(c.kind, c.army, -1)) << c.kind << " " << c.army;
  }
  for (const ArmyOrderEntry& entry : command_.pending) {
    EXPECT_EQ(entry.kind, kArmyOrderNone);
  }
  // An empty army list: order 4 decided on no army gives nothing to commit.
  command_.armyList.current = -1;
  DecideOrder(ARMY_ORDER_FREE_ACTION);
  command_.CommitArmyOrders();
  EXPECT_TRUE(g_orderCalls.empty());
}

TEST_F(InfoComOrderArmyTest, TheCommitCallsTheAiForOrdersInRangeAndEmptiesTheTable) {
  struct Case {
    int32_t kind;
    int32_t army;
    int32_t target;
    const char* call;  // null: dropped
  };
  // The cases sit on the edges of the ranges: army target 249 passes and 250 is dropped, base 19
  // passes and 20 is dropped. Every case uses a different army, because a repeated one would
  // overwrite its earlier entry and change the expected calls.
  const Case cases[] = {
      {ARMY_ORDER_FOLLOW, 1, 249, "follow 1 249"},
      {ARMY_ORDER_FOLLOW, 2, 250, nullptr},
      {ARMY_ORDER_ATTACK_ARMY, 4, 0, "attackArmy 4 0"},
      {ARMY_ORDER_ATTACK_ARMY, 5, -1, nullptr},
      {ARMY_ORDER_ATTACK_BASE, 6, 19, "attackBase 6 19"},
      {ARMY_ORDER_ATTACK_BASE, 7, 20, nullptr},
      {ARMY_ORDER_DEFEND_BASE, 8, 0, "defendBase 8 0"},
      {ARMY_ORDER_DEFEND_BASE, 9, 25, nullptr},
      {ARMY_ORDER_FREE_ACTION, 11, -1, "free 11 -1"},
  };
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    // Recording succeeds even for the targets that are out of range. RecordArmyOrder checks the
    // kind and the army, while the target is checked at the commit.
    ASSERT_TRUE(command_.RecordArmyOrder(c.kind, c.army, c.target));
    if (c.call != nullptr) expected.push_back(c.call);
  }
  command_.CommitArmyOrders();
  // Nine orders are recorded and five calls are expected. The vectors are compared in sequence, so
  // the commit must also keep the order in which the armies were recorded.
  EXPECT_EQ(g_orderCalls, expected);
  for (const ArmyOrderEntry& entry : command_.pending) {
    // The four dropped orders must be cleared as well as the five that were called, or they would
    // go on occupying entries in the table.
    EXPECT_EQ(entry.kind, kArmyOrderNone);
    EXPECT_EQ(entry.army, kArmyOrderNoArmy);
    EXPECT_EQ(entry.target, kArmyOrderNoTarget);
  }
  g_orderCalls.clear();
  command_.CommitArmyOrders();
  EXPECT_TRUE(g_orderCalls.empty()) << "a commit hands each order over once";
}

TEST_F(InfoComOrderArmyTest, FreeActionIsRecordedAtOnceAndGivesTheArmyListBack) {
  DecideOrder(ARMY_ORDER_FREE_ACTION);
  // A free action needs no target, so the decision in the order list already writes the entry for
  // army 3 and no target list is opened.
  ASSERT_NE(command_.FindPendingOrder(3), nullptr);
  EXPECT_EQ(command_.FindPendingOrder(3)->kind, ARMY_ORDER_FREE_ACTION);
  EXPECT_EQ(command_.explain.kind, ARMY_ORDER_FREE_ACTION);
  EXPECT_EQ(command_.focusList, &command_.armyList);
  EXPECT_EQ(command_.armyList.chosen, 0) << "released";
  EXPECT_EQ(command_.armyList.inputLock, 0);
  EXPECT_EQ(command_.orderList.active, 0);
}

TEST_F(InfoComOrderArmyTest, ATargetDecisionRecordsTheOrderAndReleasesTheArmyListTwice) {
  struct Case {
    int32_t order;
    // A plain function pointer selects the target list for the case. The lambdas capture nothing
    // and spell out the base pointer as their return type, so that they convert to this one type.
    COrderArmyListWinBase* (*list)(CInfoComOrderArmy&);
    int32_t target;
    int32_t explainMode;
  };
  const Case cases[] = {
      {ARMY_ORDER_FOLLOW, [](CInfoComOrderArmy& c) -> COrderArmyListWinBase* { return &c.allyArmyList; }, 7,
       kExplainArmy},
      {ARMY_ORDER_ATTACK_ARMY, [](CInfoComOrderArmy& c) -> COrderArmyListWinBase* { return &c.enemyArmyList; }, 8,
       kExplainEnemyArmy},
      {ARMY_ORDER_ATTACK_BASE, [](CInfoComOrderArmy& c) -> COrderArmyListWinBase* { return &c.enemyBaseList; }, 2,
       kExplainBase},
      {ARMY_ORDER_DEFEND_BASE, [](CInfoComOrderArmy& c) -> COrderArmyListWinBase* { return &c.allyBaseList; }, 5,
       kExplainBase},
  };
  // The command is not reset between rounds. Each round starts with army 3's entry from the one
  // before and must replace both its kind and its target.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    COrderArmyListWinBase& list = *c.list(command_);
    // The target is put under the cursor before the orders are decided, because the explain state
    // picks it up as soon as the target list receives the focus.
    list.current = c.target;
    DecideOrder(c.order);
    EXPECT_EQ(command_.focusList, &list);
    EXPECT_EQ(list.active, 1);
    EXPECT_EQ(command_.explain.mode, c.explainMode);
    EXPECT_EQ(command_.explain.item, c.target);
    EXPECT_EQ(command_.armyList.chosen, 1);
    EXPECT_EQ(command_.armyList.skipOnce, 1) << "held by its own decision and by the order's";

    list.Notify(kOrderDecide);
    const ArmyOrderEntry* entry = command_.FindPendingOrder(3);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->kind, c.order);
    EXPECT_EQ(entry->target, c.target);
    EXPECT_EQ(command_.focusList, &command_.armyList);
    // One target decision has to undo both holds. A single release would only clear skipOnce and
    // leave chosen at 1, with the army list still locked.
    EXPECT_EQ(command_.armyList.chosen, 0);
    EXPECT_EQ(command_.armyList.inputLock, 0);
    EXPECT_EQ(command_.armyList.look, kListLookIdle);
    EXPECT_EQ(list.active, 0);
    EXPECT_EQ(command_.explain.mode, kExplainArmy);
    EXPECT_EQ(command_.explain.item, 3);
  }
}

TEST_F(InfoComOrderArmyTest, ADecideOnNoTargetKeepsTheArmysPendingOrder) {
  struct Case {
    int32_t order;
    COrderArmyListWinBase* (*list)(CInfoComOrderArmy&);
    int32_t target;
  };
  // Two cases use the named "none" values and two use plain numbers outside the range, -1 for an
  // army and 30 for a base. The decision has to test the range and not just compare with one
  // constant.
  const Case cases[] = {
      {ARMY_ORDER_FOLLOW, [](CInfoComOrderArmy& c) -> COrderArmyListWinBase* { return &c.allyArmyList; },
       kArmyOrderNoArmy},
      {ARMY_ORDER_ATTACK_ARMY, [](CInfoComOrderArmy& c) -> COrderArmyListWinBase* { return &c.enemyArmyList; }, -1},
      {ARMY_ORDER_ATTACK_BASE, [](CInfoComOrderArmy& c) -> COrderArmyListWinBase* { return &c.enemyBaseList; },
       kArmyOrderNoBase},
      {ARMY_ORDER_DEFEND_BASE, [](CInfoComOrderArmy& c) -> COrderArmyListWinBase* { return &c.allyBaseList; }, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    // Gives army 3 a known order, defend base 1, before each round, so that any write by the
    // refused decision shows up.
    ASSERT_TRUE(command_.RecordArmyOrder(ARMY_ORDER_DEFEND_BASE, 3, 1));
    COrderArmyListWinBase& list = *c.list(command_);
    list.current = c.target;
    DecideOrder(c.order);
    list.Notify(kOrderDecide);
    const ArmyOrderEntry* entry = command_.FindPendingOrder(3);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->kind, ARMY_ORDER_DEFEND_BASE) << "the earlier order stays";
    // In the defend-base round the kind alone proves nothing, since the refused order is of the
    // same kind. The target tells them apart: 1 is the earlier order, 30 the refused one.
    EXPECT_EQ(entry->target, 1);
    EXPECT_EQ(command_.focusList, &list) << "the press does nothing";
    // The way back takes two cancels, from the target list to the order list and from there to the
    // army list. Without them the next round would start with the army list still held.
    list.Notify(kOrderCancel);
    command_.orderList.Notify(kOrderCancel);
    ASSERT_EQ(command_.focusList, &command_.armyList);
  }
  command_.armyList.Notify(kOrderCancel);
  // Four rounds recorded the same order for army 3, but they share one entry, so the commit makes
  // a single call.
  EXPECT_EQ(g_orderCalls, std::vector<std::string>{"defendBase 3 1"});
}

TEST_F(InfoComOrderArmyTest, AnArmyCannotFollowItselfAndCancelRecordsNothing) {
  DecideOrder(ARMY_ORDER_FOLLOW);
  EXPECT_TRUE(command_.allyArmyList.marked.test(3)) << "the ordered army is marked in the ally list";
  command_.allyArmyList.current = 3;
  command_.allyArmyList.Notify(kOrderDecide);
  EXPECT_EQ(command_.FindPendingOrder(3), nullptr) << "deciding the marked army does nothing";
  EXPECT_EQ(command_.focusList, &command_.allyArmyList);
  EXPECT_EQ(command_.allyArmyList.active, 1);
  // Notify reports a move that has already been made: the cursor is set to 9 first, and the code
  // makes the command read it. The item shown is 9, so the call does not step the cursor itself.
  command_.allyArmyList.current = 9;
  command_.allyArmyList.Notify(kOrderCursorDown);
  EXPECT_EQ(command_.explain.item, 9);

  command_.allyArmyList.Notify(kOrderCancel);
  EXPECT_EQ(command_.FindPendingOrder(3), nullptr);
  // The mark belongs to this visit to the ally list. If it stayed after the cancel, army 3 could
  // not be chosen as the target when another army is ordered to follow it.
  EXPECT_FALSE(command_.allyArmyList.marked.test(3));
  EXPECT_EQ(command_.focusList, &command_.orderList);
  EXPECT_EQ(command_.orderList.inputLock, 0);
  EXPECT_EQ(command_.armyList.chosen, 1) << "released once: still held by its own decision";
  EXPECT_EQ(command_.explain.item, 3);

  command_.orderList.Notify(kOrderCancel);
  EXPECT_EQ(command_.focusList, &command_.armyList);
  EXPECT_EQ(command_.armyList.chosen, 0);
  // Two cancels have only walked back to the army list. The return callback runs on a further
  // cancel there.
  EXPECT_EQ(returns_, 0) << "still in the command";
}

TEST_F(InfoComOrderArmyTest, CancelInTheArmyListCommitsAndGoesBack) {
  command_.RecordArmyOrder(ARMY_ORDER_DEFEND_BASE, 3, 1);
  command_.armyList.Notify(kOrderCancel);
  EXPECT_EQ(g_orderCalls, std::vector<std::string>{"defendBase 3 1"});
  EXPECT_EQ(returns_, 1);
  // A visit that ends otherwise drops what it collected.
  command_.RecordArmyOrder(ARMY_ORDER_FREE_ACTION, 4, -1);
  // SetUp empties the pending table without committing it, so army 4's free action never becomes a
  // call.
  command_.SetUp();
  EXPECT_EQ(command_.FindPendingOrder(4), nullptr);
}

TEST_F(InfoComOrderArmyTest, TheFocusedListTakesItsPadUnlessItsInputIsLocked) {
  ScopedProgramHeap heap(8u << 20);
  ASSERT_TRUE(heap.ok());
  ASSERT_NE(CreatePadStateBlock(), nullptr);
  PadStateBlock* pads = GetPadStateBlock();
  // Sets the bits for one Input call on one pad and clears them afterwards. A press left standing
  // would also be seen by the list that takes the focus next.
  const auto press = [&](COrderArmyListWinBase& list, int32_t pad, uint32_t bits) {
    pads->pads[pad].pressed = bits;
    const bool taken = list.Input();
    pads->pads[pad].pressed = 0;
    return taken;
  };
  EXPECT_FALSE(press(command_.armyList, 0, GetButtonMaskA(pads))) << "the command's pad is 1";
  EXPECT_TRUE(press(command_.armyList, 1, GetButtonMaskA(pads)));
  EXPECT_EQ(command_.focusList, &command_.orderList);
  // The B press would cancel the army list and commit if it got through. The lock set by the hold
  // stops it while the order list has the focus.
  EXPECT_FALSE(press(command_.armyList, 1, GetButtonMaskB(pads))) << "a held list is locked";
  command_.orderList.current = ARMY_ORDER_DEFEND_BASE;
  command_.allyBaseList.current = 2;
  EXPECT_TRUE(press(command_.orderList, 1, GetButtonMaskA(pads)));
  EXPECT_TRUE(press(command_.allyBaseList, 1, GetButtonMaskA(pads)));
  // The same button on the same list is taken now, because the decision in the base list has
  // released both holds. It commits "defendBase 3 2" and leaves the command.
  EXPECT_TRUE(press(command_.armyList, 1, GetButtonMaskB(pads)));
  EXPECT_EQ(g_orderCalls, std::vector<std::string>{"defendBase 3 2"});
  EXPECT_EQ(returns_, 1);
  DestroyPadStateBlock();
}

// The hold is two levels deep and kept in two flags. The first Hold sets chosen and inputLock, the
// second only skipOnce; the first Release then clears skipOnce and the second one frees the list.
// Code that holds twice must therefore release twice.
TEST(OrderArmyListWin, ASecondHoldOnlySkipsTheNextRelease) {
  COrderArmyListWinBase list;
  list.Release();
  EXPECT_EQ(list.look, kListLookIdle) << "releasing a free list does nothing";
  list.Hold();
  EXPECT_EQ(list.chosen, 1);
  EXPECT_EQ(list.inputLock, 1);
  EXPECT_EQ(list.look, kListLookChosen);
  EXPECT_EQ(list.lookFlags, kListLookChosenFlags);
  list.Hold();
  EXPECT_EQ(list.skipOnce, 1);
  list.Release();
  EXPECT_EQ(list.chosen, 1);
  EXPECT_EQ(list.skipOnce, 0);
  list.Release();
  EXPECT_EQ(list.chosen, 0);
  EXPECT_EQ(list.inputLock, 0);
  EXPECT_EQ(list.look, kListLookIdle);
  EXPECT_EQ(list.lookFlags, kListLookIdleFlags);
  EXPECT_EQ(list.cursorShown, 1);
}

// ------------------------------------------------------------ lapsed orders

class LapsedOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_NE(AllocSimBlock(), nullptr);
    InitSimBlock();
    // Both armies start on side 0 with no flags set, so each case changes only the one condition
    // it names.
    for (int32_t army : {kArmy, kOther}) {
      data_->armies[army].index = army;
      data_->armies[army].side = 0;
      data_->armies[army].flags = 0;
    }
    // Base 2 belongs to the other side. The same base therefore serves as a valid target to attack
    // and as a lost base to defend.
    data_->bases[2].owner = 1;
  }
  // Runs before the members are destroyed, so the sim block is given back while heap_ still
  // exists.
  void TearDown() override { FreeSimBlock(); }
  static constexpr int32_t kArmy = 5;
  static constexpr int32_t kOther = 6;
  ScopedProgramHeap heap_{32u << 20};
  ScopedBattleData data_;
};

TEST_F(LapsedOrderTest, ALapsedOrderBecomesAPendingFreeActionAndAnOtherOrderShowsNone) {
  struct Case {
    const char* name;
    int32_t orderWord;
    int32_t aiOrder;
    int32_t orderTarget;
    int32_t policyTarget;
    uint8_t base;
    uint32_t otherFlags;
    bool lapsed;
  };
  // In the target columns 250 means no army and 20 no base. The follow rows show where the
  // followed army is read: with AI order 7 it is orderTarget, with AI order 3 it is policyTarget.
  // So the third row, with orderTarget 250 and policyTarget 6, still stands, while the fourth,
  // with 250 in both, has lapsed.
  const Case cases[] = {
      {"follow, request running", 0, 7, kOther, 250, 20, 0, false},
      {"follow, followed army gone", 0, 7, kOther, 250, 20, 0x4, true},
      {"follow, over: the AI's own target", 0, 3, 250, kOther, 20, 0, false},
      {"follow, nobody", 0, 3, 250, 250, 20, 0, true},
      {"attack army", 1, 3, kOther, 250, 20, 0, false},
      {"attack army, none", 1, 3, 250, 250, 20, 0, true},
      {"attack army, beaten", 1, 3, kOther, 250, 20, 0x1, true},
      {"attack base, still the enemy's", 2, 4, 250, 250, 2, 0, false},
      {"attack base, none", 2, 4, 250, 250, 20, 0, true},
      {"defend base, lost to the enemy", 3, 6, 250, 250, 2, 0, true},
      {"free action", 4, 4, 250, 250, 20, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data_->armies[kArmy].orderWords[0] = c.orderWord;
    data_->armies[kOther].flags = c.otherFlags;
    ArmyAiRecord& ai = GetBattleSimBlock()->armies[kArmy];
    ai.order = c.aiOrder;
    ai.orderTargetArmy = c.orderTarget;
    ai.policyTargetArmy = c.policyTarget;
    ai.policyTargetBase = c.base;
    // A new command for each case starts with an empty table. An entry left from the previous case
    // would count as pending and keep the lapse from being recorded.
    CInfoComOrderArmy command;
    command.SetUp();
    // Starts from a kind that is neither of the two expected results, so the check below proves
    // that ShowArmyCurrentOrder wrote the field.
    command.explain.kind = 0;
    command.ShowArmyCurrentOrder(kArmy);
    const ArmyOrderEntry* entry = command.FindPendingOrder(kArmy);
    EXPECT_EQ(entry != nullptr, c.lapsed);
    if (entry != nullptr) {
      EXPECT_EQ(entry->kind, ARMY_ORDER_FREE_ACTION);
    }
    EXPECT_EQ(command.explain.kind, c.lapsed ? ARMY_ORDER_FREE_ACTION : kArmyOrderNone);

    // A pending order is never replaced.
    command.RecordArmyOrder(ARMY_ORDER_ATTACK_BASE, kArmy, 1);
    command.ShowArmyCurrentOrder(kArmy);
    EXPECT_EQ(command.FindPendingOrder(kArmy)->kind, ARMY_ORDER_ATTACK_BASE);
  }
}

// The production calls on a battle: the committed orders land in the army
// records and the AI's request area; an army off the field and a target
// out of range change nothing.
TEST_F(LapsedOrderTest, TheCommitWritesTheBattleRecordsThroughTheBattleAi) {
  constexpr int32_t kTarget = 7;
  constexpr int32_t kOffField = 8;
  for (int32_t army : {kTarget, kOffField}) {
    data_->armies[army].index = army;
    data_->armies[army].side = army == kTarget ? 1 : 0;
  }
  data_->armies[kOffField].flags = 0x1u;
  GetBattleSimBlock()->armies[kTarget].flags |= kArmyAiActive;
  GetBattleSimBlock()->armies[kTarget].node = 1;
  // 9 is not an order word; those run from 0 to 4. Follow is stored as 0, so starting from zero
  // would not show whether the commit wrote it.
  constexpr int32_t kUntouched = 9;
  for (int32_t army : {kArmy, kOther, kOffField}) data_->armies[army].orderWords[0] = kUntouched;

  CInfoComOrderArmy command;
  command.SetUp();
  // The recording table is not installed here, so the commit goes through the real battle AI.
  ASSERT_EQ(command.calls, BattleArmyOrderCalls());
  ASSERT_TRUE(command.RecordArmyOrder(ARMY_ORDER_FOLLOW, kArmy, kOther));
  ASSERT_TRUE(command.RecordArmyOrder(ARMY_ORDER_ATTACK_ARMY, kOther, kTarget));
  ASSERT_TRUE(command.RecordArmyOrder(ARMY_ORDER_ATTACK_ARMY, kOffField, kTarget));
  command.CommitArmyOrders();

  EXPECT_EQ(data_->armies[kArmy].orderWords[0], 0) << "follow";
  const AiRequestArea& requests = GetBattleSimBlock()->requests;
  // The follow order is looked for in all three request lists, as the test does not depend on
  // which one takes it. Army, order and target must match in the same request.
  bool followPosted = false;
  const auto look = [&](const auto& entries) {
    for (const AiRequestRecord& request : entries) {
      followPosted |= request.army == kArmy && request.order == kAiOrderFollow && request.targetArmy == kOther;
    }
  };
  look(requests.requests);
  look(requests.firstSecondary);
  look(requests.secondSecondary);
  EXPECT_TRUE(followPosted);
  EXPECT_EQ(data_->armies[kOther].orderWords[0], 1) << "attack army";
  // The attack is checked in the army's own AI record, unlike the follow order, which is checked
  // as a posted request.
  EXPECT_EQ(GetBattleSimBlock()->armies[kOther].orderTargetArmy, kTarget);
  EXPECT_EQ(data_->armies[kOffField].orderWords[0], kUntouched) << "an army off the field is skipped";
  EXPECT_EQ(command.FindPendingOrder(kArmy), nullptr) << "the table is empty after the commit";

  // A target outside its range never reaches the battle.
  data_->armies[kArmy].orderWords[0] = kUntouched;
  // The entries are written straight into the table. RecordArmyOrder keeps one entry per army and
  // could not leave two for army 5. Both targets are the "none" values, so the commit must drop
  // both and leave the order word at 9.
  command.pending[0] = ArmyOrderEntry{ARMY_ORDER_DEFEND_BASE, kArmy, kArmyOrderNoBase};
  command.pending[1] = ArmyOrderEntry{ARMY_ORDER_ATTACK_ARMY, kArmy, kArmyOrderNoArmy};
  command.CommitArmyOrders();
  EXPECT_EQ(data_->armies[kArmy].orderWords[0], kUntouched);
}

// ------------------------------------------------------------ the list models

// Side 0 lists armies 4, 5 and 6 (6 withdrawn, so listed but disabled),
// side 1 army 7; base 0 is side 0's, base 1 side 1's, both in the world.
class OrderArmyListModelTest : public ::testing::Test {
 protected:
  // All four armies point at this one character record, so preparing the single row is enough for
  // the whole fixture.
  static constexpr int32_t kListedRow = 70;
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(InitGameState());
    InitGameModeState();
    CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), kListedRow);
    SetCharacterFlag(row, 1, true);
    row->marker = 0;
    ClearCurrentBattlePlayerBlock();
    for (int32_t army : {4, 5, 6, 7}) {
      BattleArmyRecord& record = data_->armies[army];
      record.index = army;
      record.masterRow = kListedRow;
      record.side = army == 7 ? 1 : 0;
      record.state = 10;
      record.flags = army == 6 ? 0x10000u : 0;
      // The order of adding is the order of the list: side 0 gets 4, 5, 6, so item 0 is army 4 and
      // item 1 is army 5.
      data_->sides[record.side].regularArmies.Add(army);
    }
    for (int32_t base : {0, 1}) {
      BattleBaseRecord& record = data_->bases[base];
      record.position[0] = 500.0f;
      record.position[2] = 500.0f;
      // The base number doubles as the side number here, which gives each side exactly one base.
      record.owner = base;
    }
    ASSERT_NE(CreatePadStateBlock(), nullptr);
  }
  // The game state, the player block and the pad block are reached through global functions, so
  // they are released here before the next test sets up its own.
  void TearDown() override {
    DestroyPadStateBlock();
    ClearCurrentBattlePlayerBlock();
    ReleaseGameState();
    ReleaseStratagemEffectTable();
  }
  // One frame of `list` with `bits` newly pressed on pad 0.
  void Press(COrderArmyListWinBase& list, uint32_t bits) {
    PadStateBlock* pads = GetPadStateBlock();
    pads->pads[0].pressed = pads->pads[0].repeat = bits;
    list.Input();
    pads->pads[0].pressed = pads->pads[0].repeat = 0;
    // A one-line scroll runs its stages before the list takes input again.
    if (CUiListBase* data = list.ListData()) {
      while (UiListBase::IsScrolling(*data)) UiListBase::StepScroll(data);
    }
  }
  ScopedBattleData data_;
  ScopedProgramHeap heap_{32u << 20};
};

TEST_F(OrderArmyListModelTest, EachItemTurnsIntoTheValueTheCommandWorksWith) {
  struct Case {
    int32_t item;
    int32_t army;
    int32_t base;
    int32_t order;
  };
  // Items 0 to 249 index side 0's armies, 250 to 499 side 1's, and 500 to 519 are bases 0 to 19.
  // The same number can also be an order: item 4 is past side 0's three armies and gives 250, yet
  // as an order it is 4. Item 251 gives no army because side 1 has just one.
  const Case cases[] = {
      {0, 4, 20, 0},       {1, 5, 20, 1},         {4, 250, 20, 4},   {5, 250, 20, -1},
      {250, 7, 20, -1},    {251, 250, 20, -1},    {499, 250, 20, -1}, {500, 250, 0, -1},
      {519, 250, 19, -1},  {520, 250, 20, -1},    {-1, 250, 20, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OrderArmyItemArmy(c.item), c.army) << c.item;
    EXPECT_EQ(OrderArmyItemBase(c.item), c.base) << c.item;
    EXPECT_EQ(OrderArmyItemOrder(c.item), c.order) << c.item;
  }
}

TEST_F(OrderArmyListModelTest, TheListsPickArmiesOrdersAndTargetsFromTheBattle) {
  CInfoComOrderArmy command;
  command.calls = &kRecordingOrderCalls;
  command.SetUp();
  command.pad = 0;
  command.Open(1, 0, 1);
  // Opening puts each cursor on the first entry of its list: army 4 and army 7 for the two sides,
  // base 0 and base 1, and the first order.
  EXPECT_EQ(command.armyList.current, 4);
  EXPECT_EQ(command.allyArmyList.current, 4);
  EXPECT_EQ(command.enemyArmyList.current, 7);
  EXPECT_EQ(command.allyBaseList.current, 0);
  EXPECT_EQ(command.enemyBaseList.current, 1);
  EXPECT_EQ(command.orderList.current, ARMY_ORDER_FOLLOW);

  // 0x40 steps the cursor down, here from army 4 to 5, and 0x10 further below steps it back up.
  Press(command.armyList, 0x40);
  EXPECT_EQ(command.armyList.current, 5);
  EXPECT_EQ(command.explain.item, 5) << "the cursor move reaches the explain window";
  Press(command.armyList, 0x40);
  ASSERT_EQ(command.armyList.current, 6);
  PadStateBlock* pads = GetPadStateBlock();
  Press(command.armyList, GetButtonMaskA(pads));
  EXPECT_EQ(command.armyList.chosen, 0) << "a withdrawn army is refused";
  EXPECT_EQ(command.focusList, &command.armyList);
  // The refused decision must not have held the list, or this step back to army 5 would be
  // ignored.
  Press(command.armyList, 0x10);
  Press(command.armyList, GetButtonMaskA(pads));
  EXPECT_EQ(command.focusList, &command.orderList);
  Press(command.orderList, 0x40);
  EXPECT_EQ(command.orderList.current, ARMY_ORDER_ATTACK_ARMY);
  Press(command.orderList, GetButtonMaskA(pads));
  ASSERT_EQ(command.focusList, &command.enemyArmyList);
  EXPECT_EQ(command.explainWindow.tab, kBattleInfoTabSide1) << "the explain window details the enemy";
  EXPECT_EQ(command.explainWindow.item, 7);
  Press(command.enemyArmyList, GetButtonMaskA(pads));
  EXPECT_EQ(command.explainWindow.tab, kBattleInfoTabSide0) << "back on the ordered army";
  EXPECT_EQ(command.explainWindow.item, 5);
  EXPECT_EQ(command.explainWindow.overrideOrder.kind, ARMY_ORDER_ATTACK_ARMY) << "with its pending order";
  EXPECT_EQ(command.explainWindow.overrideOrder.target, 7);

  // Choosing again for army 5: the enemy detailed shows its own order, not
  // the one army 5 has pending.
  Press(command.armyList, GetButtonMaskA(pads));
  // No cursor move is needed: the order list still stands on attack army from the first round.
  Press(command.orderList, GetButtonMaskA(pads));
  ASSERT_EQ(command.focusList, &command.enemyArmyList);
  EXPECT_EQ(command.explainWindow.item, 7);
  // The pending order shown in place of the real one belongs to army 5. It has to be taken away
  // while army 7 is detailed, or the enemy would appear to have orders to attack itself.
  EXPECT_EQ(command.explainWindow.overrideOrder.kind, kArmyOrderNone);
  const ArmyOrderEntry* entry = command.FindPendingOrder(5);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->kind, ARMY_ORDER_ATTACK_ARMY);
  EXPECT_EQ(entry->target, 7);
}

// The open lists are on screen: each is placed where the command shows
// its lists and queues its lines; a closed one shows nothing.
TEST_F(OrderArmyListModelTest, TheOpenListsArePlacedAndDrawn) {
  ASSERT_TRUE(Create2DDrawList());
  CInfoComOrderArmy command;
  command.calls = &kRecordingOrderCalls;
  command.SetUp();
  command.pad = 0;
  command.Open(1, 0, 1);
  // Runs one frame and returns how many entries it added. Taking the difference keeps the entries
  // of earlier frames out of the result.
  const auto drawn = [&] {
    const int32_t before = Get2DDrawListCount();
    command.Update();
    command.Draw();
    return Get2DDrawListCount() - before;
  };
  const int32_t withArmies = drawn();
  // The view is read after a full frame has run, so the checks see the placed position and size.
  const CListViewBase* armies = GetListObjectView(command.armyList.listObject);
  ASSERT_NE(armies, nullptr);
  EXPECT_EQ(armies->viewX, 97.0f);
  EXPECT_EQ(armies->viewY, 136.0f);
  EXPECT_EQ(armies->viewWidth, 290.0f);
  EXPECT_EQ(armies->viewHeight, 428.0f);

  Press(command.armyList, GetButtonMaskA(GetPadStateBlock()));
  ASSERT_EQ(command.focusList, &command.orderList);
  const int32_t withOrders = drawn();
  const CListViewBase* orders = GetListObjectView(command.orderList.listObject);
  EXPECT_EQ(orders->viewX, 97.0f);
  EXPECT_EQ(orders->viewWidth, 192.0f);
  EXPECT_EQ(orders->viewHeight, 204.0f);
  EXPECT_GT(withOrders, withArmies) << "the order list's lines join the army list's";

  command.armyList.Deactivate();
  command.orderList.Deactivate();
  // Compared with the first frame rather than with zero, so the check does not depend on what else
  // the command may draw.
  EXPECT_LT(drawn(), withArmies) << "closed lists queue nothing";
  DestroyDrawList();
}

}  // namespace
