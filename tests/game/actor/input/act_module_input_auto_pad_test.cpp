/*
 * Checks the pad filter that turns attack presses, on buttons 0 and 1, into automatic combos.
 * FilterPadWord passes a word on, swaps the attack press for a situational button, or lets the
 * running string press in its place. The string is held in comboIndex: ChooseCombo picks it by a
 * weighted random draw, and StepString reads it together with the action's chain count to find the
 * next press. The doubles supply the states and flags behind these choices, and the actor is wired
 * and started with the option on before a word is filtered.
 */
#include "game/actor/input/act_module_input_auto_pad.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/pad_state_block.h"
#include "engine/core/shared_random.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/input/act_module_input_pad_view_tmpl.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/system_option_record.h"
#include "tests/game/actor/input/pad_options_fixture.h"
#include "tests/support/scoped_services.h"

namespace {

// A press sets two bits, n and n + 23, so button 1 gives bits 1 and 24. The filter takes out both
// bits of a replaced press but sets only the low bit of the button it puts in.
constexpr uint64_t AutoPress(int32_t n) { return (uint64_t{1} << n) | (uint64_t{1} << (n + 23)); }

class AutoActionDouble : public CActModuleActionBase {
 public:
  // The range check keeps the shift within the 32 bits of the mask; a code outside it reads as not
  // set.
  bool TestActionState(int32_t code) override { return code >= 0 && code < 32 && (states & (1u << code)) != 0; }
  uint32_t GetChainCount() override { return chain; }
  float GetCurrentNodeValue() override { return nodeValue; }
  uint32_t states = 0;
  uint32_t chain = 0;
  float nodeValue = 0.0f;
};

class AutoStatusDouble : public CActModuleStatusBase {
 public:
  int32_t GetCharaId() override { return 2308; }
  bool HasCounterPartner(bool) override { return counter; }
  // Null unless a test sets it, and with no target ChooseCombo uses table A.
  CActDataBase* GetHitTarget() override { return target; }
  bool counter = false;
  CActDataBase* target = nullptr;
};

using AutoActor = CActDataTmpl<AutoActionDouble, CActModuleCollisionBase, CActModuleInputAutoPad, CActModuleModelBase,
                               CActModuleMotionBase, CActModulePositionBase, CActModuleEffectBase,
                               CActModuleBehaviorBase, AutoStatusDouble>;

constexpr uint32_t State(int32_t code) { return 1u << code; }

// Player 0's actor on pad 0 with the automatic combos on; the random seed,
// the pad block and the options on a heap of their own.
class AutoPadTest : public PadOptionsFixture {
 protected:
  AutoPadTest() : savedSeed_(GetRandomSeed()) {}
  void SetUp() override {
    PadOptionsFixture::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so without this check the
    // setup would go on with options that may not exist.
    if (HasFatalFailure()) return;
    GetSystemOptionRecord()->padMaps[0].bytes[4] = 1;
    actor_.status.owner = &actor_;
    actor_.input.status = &actor_.status;
    actor_.input.Start();
  }
  void TearDown() override {
    // The seed is shared state that the tests overwrite, so it is put back for whatever runs next.
    SetRandomSeed(savedSeed_);
    PadOptionsFixture::TearDown();
  }
  uint64_t Filter(uint64_t word) { return actor_.input.FilterPadWord(word); }
  // A seed whose first draw gives `r` mod 100.
  static uint32_t SeedForDraw(int32_t r) {
    // Repeats the generator's own first step and has to stay in line with it. Seed 1 gives
    // 1103527590, whose upper 16 bits are 16838, so a draw of 38 finds seed 1. The search ends
    // only for an r from 0 to 99.
    for (uint32_t seed = 1;; ++seed) {
      if (static_cast<int32_t>(((seed * 1103515245u + 12345u) >> 16) % 100) == r) return seed;
    }
  }

  uint32_t savedSeed_;
  AutoActor actor_;
  ScopedServices<&GetActorServices, &InstallActorServices> services_;
};

TEST_F(AutoPadTest, OptionOffOrNoAttackPressPassesTheWord) {
  EXPECT_TRUE(actor_.input.IsAutoPad());
  actor_.action.states = State(21);
  EXPECT_EQ(Filter(AutoPress(2)), AutoPress(2)) << "no attack press";
  GetSystemOptionRecord()->padMaps[0].bytes[4] = 0;
  EXPECT_EQ(Filter(AutoPress(0)), AutoPress(0));
  GetSystemOptionRecord()->padMaps[0].bytes[4] = -2;  // reads as 0
  EXPECT_EQ(Filter(AutoPress(0)), AutoPress(0));
  EXPECT_EQ(actor_.input.comboIndex, CActModuleInputAutoPad::kNoCombo);
  // The option still reads as off here, yet with this flag the whole word comes back empty.
  GetGameModeState()->flagsA.store(0x80000);
  EXPECT_EQ(Filter(AutoPress(0)), 0u);
  GetGameModeState()->flagsA.store(0);
}

TEST_F(AutoPadTest, OutsideAStringThePressPassesAndButton1PrimesString0) {
  EXPECT_EQ(Filter(AutoPress(0)), AutoPress(0));
  EXPECT_EQ(actor_.input.comboIndex, -1);
  EXPECT_EQ(Filter(AutoPress(1)), AutoPress(1));
  EXPECT_EQ(actor_.input.comboIndex, 0);
}

TEST_F(AutoPadTest, SituationalButtonsReplaceTheAttackPress) {
  const uint64_t word = AutoPress(0) | AutoPress(3);
  const uint64_t without = AutoPress(3);
  // State 21, which keeps a string going, is set as well, but neither string button shows up in
  // the results: the situational button comes first.
  actor_.action.states = State(10) | State(2) | State(25) | State(21);
  actor_.action.nodeValue = -1.0f;
  EXPECT_EQ(Filter(word), without | 0x20) << "button 5";
  actor_.action.nodeValue = 0.0f;
  actor_.status.counter = true;
  EXPECT_EQ(Filter(word), without | 0x10) << "a counter partner: button 4";
  // The node value again asks for button 5, so only the dead flag can be what rules it out.
  actor_.action.nodeValue = -1.0f;
  actor_.status.SetFlags(kStatusDead, 0);
  EXPECT_EQ(Filter(AutoPress(1)), uint64_t{0x10}) << "dead: no button 5, the counter instead";
}

TEST_F(AutoPadTest, StringStepPressesByTheChainCount) {
  struct Case {
    int32_t combo;
    uint32_t chain;
    bool state18, busy;
    uint64_t pressed;
  };
  // In state 18, string 2 presses button 0 up to chain count 2, button 1 at 3 and nothing from 4
  // on. Outside that state the same string presses button 1 at counts 0 and 3 but nothing at 1.
  // The busy flag or a missing string gives no press at all.
  const Case cases[] = {
      {2, 0, true, false, 0x1},  {2, 2, true, false, 0x1}, {2, 3, true, false, 0x2}, {2, 4, true, false, 0x0},
      {2, 0, false, false, 0x2}, {2, 1, false, false, 0x0}, {2, 3, false, false, 0x2},
      {2, 0, true, true, 0x0},   {6, 9, false, false, 0x1}, {6, 0, true, true, 0x0},  {-1, 0, true, false, 0x0},
  };
  for (const Case& c : cases) {
    actor_.input.comboIndex = c.combo;
    actor_.action.chain = c.chain;
    actor_.action.states = c.state18 ? State(18) : 0;
    actor_.action.actionFlags = c.busy ? 0x1000 : 0;
    uint64_t w = 0;
    actor_.input.StepString(&actor_.action, &w);
    EXPECT_EQ(w, c.pressed) << "combo " << c.combo << " chain " << c.chain << " 18 " << c.state18;
  }
}

TEST_F(AutoPadTest, ARunningStringReplacesTheAttackPresses) {
  actor_.action.states = State(21) | State(18);
  actor_.input.comboIndex = 1;  // twice button 0, then button 1
  actor_.action.chain = 1;
  // The chain count picks the button, not the player: button 1 is pressed here and button 0 comes
  // out, and the next check is the reverse. Button 7 is no attack and keeps both its bits.
  EXPECT_EQ(Filter(AutoPress(1) | AutoPress(7)), AutoPress(7) | 0x1);
  actor_.action.chain = 2;
  EXPECT_EQ(Filter(AutoPress(0)), uint64_t{0x2});
  EXPECT_EQ(actor_.input.comboIndex, 1) << "the string lasts while state 21 holds";
}

TEST_F(AutoPadTest, TheChoiceFollowsTheWeightTables) {
  struct Case {
    const char* name;
    int32_t draw;
    bool tableB, ownWeapon;
    int32_t favourite;
    int32_t expected;  // -2: the uniform redraw
  };
  // Table A's weights add up to 85, so draws from 85 on match no entry. The own weapon bonus adds
  // 15 to the entry after the favourite byte: byte 2 widens entry 3 up to draw 41, moves the start
  // of entry 4 from 27 to 42 and fills the table to 100.
  const Case cases[] = {
      {"A first", 0, false, false, -1, 1},   {"A last", 84, false, false, -1, 6},
      {"A falls through", 85, false, false, -1, -2}, {"A falls through", 99, false, false, -1, -2},
      // Own weapon, favourite byte 2: entry 3 gains the bonus.
      {"A bonus", 27, false, true, 2, 3},    {"A bonus end", 41, false, true, 2, 3},
      {"A bonus past", 42, false, true, 2, 4}, {"A bonus top", 99, false, true, 2, 6},
      // No favourite: the bonus goes to entry 0.
      {"A bonus on 0", 14, false, true, -1, 0},
      // A favourite past the table: applied nowhere, and no redraw.
      {"A bonus lost", 90, false, true, 8, -1},
      {"B", 4, true, false, -1, 2},          {"B", 5, true, false, -1, 3},  {"B", 74, true, false, -1, 5},
      {"B", 79, true, false, -1, 6},         {"B falls through", 80, true, false, -1, -2},
      // Table B's bonus of 20 on entry 3 fills it to 100.
      {"B bonus", 54, true, true, 2, 3},     {"B bonus", 99, true, true, 2, 6},
  };
  AutoActor target;
  // State 3 on the hit target is what selects table B.
  target.action.states = State(3);
  for (const Case& c : cases) {
    // The unary plus turns each lambda into a function pointer; two different closure types would
    // give the conditional no common type.
    services_->isUsingOwnWeapon = c.ownWeapon ? +[](CActDataBase*) { return true; } : +[](CActDataBase*) { return false; };
    // Static storage lets the lambda below read the value without capturing it.
    static int32_t favourite;
    favourite = c.favourite;
    services_->favouriteString = [](int32_t player) { return player == 0 ? favourite : -1; };
    actor_.status.target = c.tableB ? &target : nullptr;
    SetRandomSeed(SeedForDraw(c.draw));
    // Cleared so that a string left from the case before cannot pass for this one's choice.
    actor_.input.comboIndex = -1;
    actor_.input.ChooseCombo();
    int32_t expected = c.expected;
    if (expected == -2) {
      // Replays the draws from the same seed: the first was spent on the weight table, the second
      // modulo 7 picks evenly among strings 0 to 6. This has to come after ChooseCombo, since both
      // use the shared seed.
      SetRandomSeed(SeedForDraw(c.draw));
      NextRandom();
      expected = static_cast<int32_t>(NextRandom() % 7);
    }
    EXPECT_EQ(actor_.input.comboIndex, expected) << c.name << " draw " << c.draw;
  }
}

TEST_F(AutoPadTest, ResetEndsTheStringAndTheViewTemplateIsAnAutoPad) {
  actor_.input.comboIndex = 4;
  actor_.input.Reset();
  EXPECT_EQ(actor_.input.comboIndex, -1);
  EXPECT_EQ(actor_.input.padIndex, CActModuleInputPad::kUnboundPad);
  // Wrapping the auto pad in the view template must keep its IsAutoPad answer while making the pad
  // view relative.
  CActModuleInputPadViewTmpl<CActModuleInputAutoPad> viewPad;
  EXPECT_TRUE(viewPad.IsAutoPad());
  EXPECT_TRUE(viewPad.IsViewRelative());
}

}  // namespace
