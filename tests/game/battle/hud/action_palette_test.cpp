// The action palette: when it shows, which entries it takes and what it
// copies of them, the current slot, when the icons' effects stop, the fan
// angles and gauge scales of one and two views, the one-shot, and the HUD
// update driving the effects of both players.

#include "game/battle/hud/action_palette.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/math/math_constants.h"
#include "game/battle/hud/hud_update.h"
#include "tests/support/hud_fixture.h"

namespace {

// One call of the icon effects.
struct IconCall {
  std::string op;
  int32_t p = -1;
  int32_t i = -1;
  Effect::ScreenPoint at;
  float angle = 0.0f;
  float scale = 0.0f;
  bool alternate = false;
};

std::vector<IconCall>* g_icons = nullptr;
ActionPaletteSource g_sources[2];
bool g_known[2] = {true, true};

void Log(IconCall call) { g_icons->push_back(call); }

class ActionPaletteTest : public HudFixture {
 protected:
  void SetUp() override {
    HudFixture::SetUp();
    g_icons = &icons_;
    for (int32_t view = 0; view < 2; ++view) {
      g_sources[view] = ActionPaletteSource{};
      g_sources[view].entry = view;
      g_sources[view].downWord = 0;
      g_known[view] = true;
    }
    hud_->update.actionPaletteSource = [](int32_t view, ActionPaletteSource* out) {
      if (!g_known[view]) return false;
      *out = g_sources[view];
      g_sources[view].oneShot = -1;  // handed once
      return true;
    };
    HudIconEffectOps& fx = hud_->iconEffects;
    fx.playOnce = [](int32_t p, int32_t i, const Effect::ScreenPoint& at, bool alt) {
      Log({"once", p, i, at, 0.0f, 0.0f, alt});
    };
    fx.updateLoopA = [](int32_t p, int32_t i, const Effect::ScreenPoint& at, const hxgl::S_VECTOR4& a, bool alt) {
      Log({"loopA", p, i, at, a.x, 0.0f, alt});
    };
    fx.updateLoopB = [](int32_t p, int32_t i, const Effect::ScreenPoint& at, const hxgl::S_VECTOR4& a, bool alt) {
      Log({"loopB", p, i, at, a.x, 0.0f, alt});
    };
    fx.updateScaled = [](int32_t p, int32_t i, const Effect::ScreenPoint& at, const hxgl::S_VECTOR4& a, float s,
                         bool alt) { Log({"scaled", p, i, at, a.x, s, alt}); };
    fx.stopAll = [](int32_t p) { Log({"stop", p, -1, {}, 0.0f, 0.0f, false}); };
  }
  void TearDown() override {
    g_icons = nullptr;
    HudFixture::TearDown();
  }
  ActionPalette& Palette(int32_t view) { return Table().actionPalettes[view]; }
  void Update(int32_t view) {
    icons_.clear();
    UpdateActionPalette(view, &Palette(view));
  }
  std::vector<std::string> Ops() const {
    std::vector<std::string> out;
    for (const IconCall& c : icons_) out.push_back(c.op + " " + std::to_string(c.p) + ":" + std::to_string(c.i));
    return out;
  }
  std::vector<IconCall> icons_;
};

TEST_F(ActionPaletteTest, ShowsOnlyWhileTheDownWordIsZero) {
  g_sources[0].currentAction = 7;
  const struct {
    const char* name;
    bool known;
    int32_t downWord;
    uint8_t active;
    float alpha;
    int32_t currentAction;
  } cases[] = {
      {"down word 0", true, 0, 1, 1.0f, 7},
      {"player down", true, 3, 0, 0.0f, 7},
      {"negative down word", true, -1, 0, 0.0f, 7},
      {"no player", false, 0, 0, 0.0f, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_known[0] = c.known;
    g_sources[0].downWord = c.downWord;
    Update(0);
    EXPECT_EQ(Palette(0).active, c.active);
    EXPECT_EQ(Palette(0).alpha, c.alpha);
    EXPECT_EQ(Palette(0).currentAction, c.currentAction);
  }
}

// Entry 0's slot 2 has a row whose rule is always met; the others' rows
// have no rule.
TEST_F(ActionPaletteTest, TakesTheSixEntriesSkippingEmptyRowsAndFindsTheCurrentSlot) {
  hud_->update.actionRow = [](int32_t entry, int32_t slot, ActionRowRule* out) {
    if (entry != 0 || slot != 2) return false;
    *out = ActionRowRule{-1, 0, 0};
    return true;
  };
  hud_->update.entryArmy = [](int32_t) { return 3; };
  hud_->update.armyPosition = [](int32_t, float out[3]) {
    out[0] = out[1] = out[2] = 0.0f;
    return true;
  };
  hud_->update.armyActionValue = [](int32_t) { return 0; };
  ActionPaletteSource& s = g_sources[0];
  const int32_t rows[kPaletteSlots] = {5, 128, 127, 300, -1, 0};
  for (int32_t i = 0; i < kPaletteSlots; ++i) {
    s.rows[i] = rows[i];
    s.usable[i] = i % 2 == 0;
    s.values[i] = 10 * (i + 1);
    s.areaKinds[i] = i == 5 ? kPaletteSpecialArea : 1;
  }
  s.selectedSlot = 2;
  Update(0);
  const ActionPalette& p = Palette(0);
  const struct {
    int32_t row;
    uint8_t usable, ready, special;
    int32_t value;
  } want[kPaletteSlots] = {{5, 1, 0, 0, 10},  {-1, 0, 0, 0, 0},   {127, 1, 1, 0, 30},
                           {-1, 0, 0, 0, 0},  {-1, 0, 0, 0, 0},   {0, 0, 0, 1, 60}};
  for (int32_t i = 0; i < kPaletteSlots; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(p.slots[i].row, want[i].row);
    EXPECT_EQ(p.slots[i].usable, want[i].usable);
    EXPECT_EQ(p.slots[i].ready, want[i].ready);
    EXPECT_EQ(p.slots[i].special, want[i].special);
    EXPECT_EQ(p.slots[i].value, want[i].value);
  }
  EXPECT_EQ(p.currentSlot, 2);
  // The skipped entries get no effect; the current one loops A.
  EXPECT_EQ(Ops(), (std::vector<std::string>{"loopB 0:0", "loopA 0:2", "scaled 0:5"}));

  // A selection moves; last frame's slot is kept. An entry emptied since
  // shows nothing of what it held, and a selection on an empty entry
  // leaves no current slot.
  s.selectedSlot = 0;
  Update(0);
  EXPECT_EQ(p.currentSlot, 0);
  EXPECT_EQ(p.previousSlot, 2);
  s.rows[0] = kPaletteNoRow;
  Update(0);
  EXPECT_EQ(p.slots[0].row, -1);
  EXPECT_EQ(p.slots[0].usable, 0);
  EXPECT_EQ(p.currentSlot, -1);
  EXPECT_EQ(p.previousSlot, 0);
}

TEST_F(ActionPaletteTest, EffectsStopOnlyWhenThePaletteWasShowing) {
  g_sources[0].rows[0] = 4;
  g_sources[0].usable[0] = true;
  const struct {
    const char* name;
    bool showingBefore;
    uint32_t flags;
    int32_t downWord;
    std::vector<std::string> want;
  } cases[] = {
      {"flag 8 while showing", true, 0x8, 0, {"stop 0:-1"}},
      {"flag 4 while showing", true, 0x4, 0, {"stop 0:-1"}},
      {"flag 4, never shown", false, 0x4, 0, {}},
      {"player goes down", true, 0x0, 1, {"stop 0:-1"}},
      {"player stays down", false, 0x0, 1, {}},
      {"neither flag", true, 0x10, 0, {"loopB 0:0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Palette(0) = ActionPalette{};
    Palette(0).active = c.showingBefore ? 1 : 0;
    SetFlags(c.flags, 0);
    g_sources[0].downWord = c.downWord;
    Update(0);
    EXPECT_EQ(Ops(), c.want);
  }
  // The flags take the effects down every frame they stay set, and the
  // palette's slots are left as they were.
  Palette(0) = ActionPalette{};
  SetFlags(0, 0);
  g_sources[0].downWord = 0;
  Update(0);
  SetFlags(0x8, 0);
  Update(0);
  Update(0);
  EXPECT_EQ(Ops(), (std::vector<std::string>{"stop 0:-1"}));
  EXPECT_EQ(Palette(0).slots[0].row, 4);
}

TEST_F(ActionPaletteTest, FanAnglesRaiseAndGaugeScalesFollowTheViews) {
  for (ActionPaletteSource& s : g_sources) {
    s.rows[0] = s.rows[1] = s.rows[2] = 9;
    s.usable[0] = s.usable[1] = true;
    s.values[2] = 50;
    s.selectedSlot = 0;
  }
  const struct {
    const char* name;
    uint32_t flags;
    int32_t view;
    float fanDegrees;
    float scale;
  } cases[] = {
      {"one view", 0x0, 0, -60.0f, 0.5f},
      {"first of two views", 0x1, 0, -45.0f, 0.4f},
      {"second of two views", 0x1, 1, -65.0f, 0.4f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetFlags(c.flags, 0);
    const int32_t views = c.flags != 0 ? 2 : 1;
    ASSERT_EQ(GetHudViewCount(), views);
    Update(c.view);
    ASSERT_EQ(icons_.size(), 3u);
    const float fan = c.fanDegrees * hxgl::kDegToRad;
    // The current slot loops A at its place, unturned.
    const Effect::ScreenPoint current = ActionPaletteSlotPoint(c.view, views, 0);
    EXPECT_EQ(icons_[0].op, "loopA");
    EXPECT_EQ(icons_[0].p, c.view);
    EXPECT_EQ(icons_[0].at.x, current.x);
    EXPECT_EQ(icons_[0].at.y, current.y);
    EXPECT_EQ(icons_[0].angle, 0.0f);
    // Another usable slot loops B fanned and raised 25 units.
    const Effect::ScreenPoint other = ActionPaletteSlotPoint(c.view, views, 1);
    EXPECT_EQ(icons_[1].op, "loopB");
    EXPECT_FLOAT_EQ(icons_[1].angle, fan);
    EXPECT_EQ(icons_[1].at.x, other.x);
    EXPECT_EQ(icons_[1].at.y, other.y - 25.0f);
    // A slot not usable shows its gauge at its place by value x factor / 100.
    const Effect::ScreenPoint gauge = ActionPaletteSlotPoint(c.view, views, 2);
    EXPECT_EQ(icons_[2].op, "scaled");
    EXPECT_FLOAT_EQ(icons_[2].angle, fan);
    EXPECT_EQ(icons_[2].at.y, gauge.y);
    EXPECT_FLOAT_EQ(icons_[2].scale, c.scale);
  }
  // The icons stay on their view's half of the screen.
  for (int32_t slot = 0; slot < kPaletteSlots; ++slot) {
    EXPECT_LT(ActionPaletteSlotPoint(0, 2, slot).y, 360.0f);
    EXPECT_GT(ActionPaletteSlotPoint(1, 2, slot).y, 360.0f);
    EXPECT_LE(ActionPaletteSlotPoint(0, 1, slot).x, 1280.0f);
  }
}

TEST_F(ActionPaletteTest, APendingOneShotPlaysOnceAtTheCurrentSlot) {
  ActionPaletteSource& s = g_sources[0];
  s.rows[3] = 2;
  s.usable[3] = true;
  s.selectedSlot = 3;
  s.oneShot = 1;
  Update(0);
  EXPECT_EQ(Ops(), (std::vector<std::string>{"loopA 0:3", "once 0:3"}));
  EXPECT_TRUE(icons_.back().alternate);
  EXPECT_EQ(icons_.back().at.y, ActionPaletteSlotPoint(0, 1, 3).y);
  Update(0);
  EXPECT_EQ(Ops(), (std::vector<std::string>{"loopA 0:3"}));
  // Without a current slot there is nowhere to play it.
  s.selectedSlot = 5;
  s.oneShot = 0;
  Update(0);
  EXPECT_EQ(Ops(), (std::vector<std::string>{"loopB 0:3"}));
  EXPECT_EQ(Palette(0).currentSlot, -1);
}

// The HUD update runs each view's palette, which keeps its player's icon
// effects.
TEST_F(ActionPaletteTest, TheHudUpdateDrivesBothPlayersIconEffects) {
  for (ActionPaletteSource& s : g_sources) {
    s.rows[1] = 20;
    s.usable[1] = true;
    s.selectedSlot = 1;
  }
  // The fixture's banners and timer window are markers, not elements.
  hud_->elements.updateNoticeWin = [](CNoticeWin*) {};
  hud_->elements.updateTimerWindow = [](BattleTimerWindow*) {};
  SetFlags(0x1, 0);
  UpdateHud();
  EXPECT_EQ(Ops(), (std::vector<std::string>{"loopA 0:1", "loopA 1:1"}));
  EXPECT_EQ(Table().actionPalettes[1].currentSlot, 1);
  // The second player goes down: only its effects stop.
  g_sources[1].downWord = 1;
  icons_.clear();
  UpdateHud();
  EXPECT_EQ(Ops(), (std::vector<std::string>{"loopA 0:1", "stop 1:-1"}));
}

}  // namespace
