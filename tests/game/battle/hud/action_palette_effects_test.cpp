// The action palette over the effect library's own player effect slots,
// on an effect root with the icons' effects loaded: the current icon
// loops A, another usable one loops B, one not usable shows its gauge,
// and game-mode flag 8 takes them all down.

#include <gtest/gtest.h>

#include "game/battle/hud/action_palette.h"
#include "game/battle/hud/hud_services.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/effect/player_effect_slots.h"
#include "tests/game/effect/effect_scene_fixture.h"

namespace {

ActionPaletteSource g_slotSource;

class PaletteEffectSlotsTest : public Effect::EffectSceneTest {
 protected:
  void SetUp() override {
    EffectSceneTest::SetUp();
    // Player 0's slots 0..2 (ids 1934..1948); the one-shots are
    // single-instance.
    for (int32_t slot = 0; slot < 3; ++slot) {
      const int32_t base = Effect::PlayerSlotEffectBase(0, slot);
      for (int32_t k = 0; k < 5; ++k) LoadAs(base + k);
      SetSingleInstance(base + 2);
      SetSingleInstance(base + 3);
    }
    ASSERT_NE(Effect::CreatePlayerEffectSlots(), nullptr);
    GetGameModeState()->flagsA.store(0);
    g_slotSource = ActionPaletteSource{};
    g_slotSource.downWord = 0;
    hud_->update.actionPaletteSource = [](int32_t view, ActionPaletteSource* out) {
      if (view != 0) return false;
      *out = g_slotSource;
      return true;
    };
  }
  void TearDown() override {
    GetGameModeState()->flagsA.store(0);
    Effect::DestroyPlayerEffectSlots();
    EffectSceneTest::TearDown();
  }
  ScopedServices<&GetHudServices, &InstallHudServices> hud_;
};

TEST_F(PaletteEffectSlotsTest, ThePaletteKeepsAndStopsThePlayersSlotEffects) {
  const int32_t rows[3] = {1, 2, 3};
  for (int32_t i = 0; i < 3; ++i) g_slotSource.rows[i] = rows[i];
  g_slotSource.usable[0] = g_slotSource.usable[1] = true;
  g_slotSource.values[2] = 50;
  g_slotSource.selectedSlot = 0;
  ActionPalette palette;
  UpdateActionPalette(0, &palette);
  const Effect::PlayerEffectSlots& slots = *Effect::g_pPlayerEffectSlots;
  EXPECT_EQ(slots.GetState(0, 0), Effect::PSS_LOOP_A);
  EXPECT_NE(slots.GetMainHandle(0, 0), nullptr);
  EXPECT_EQ(slots.GetState(0, 1), Effect::PSS_LOOP_B);
  EXPECT_NE(slots.GetMainHandle(0, 1), nullptr);
  EXPECT_EQ(slots.GetState(0, 2), Effect::PSS_LOOP_B);
  EXPECT_EQ(slots.GetMainHandle(0, 2), nullptr);
  EXPECT_NE(slots.GetGaugeHandle(0, 2), nullptr);
  // The other player's slots are left alone.
  EXPECT_EQ(slots.GetState(1, 0), Effect::PSS_IDLE);

  GetGameModeState()->flagsA.store(0x8);
  UpdateActionPalette(0, &palette);
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(slots.GetState(0, i), Effect::PSS_IDLE);
    EXPECT_EQ(slots.GetMainHandle(0, i), nullptr);
    EXPECT_EQ(slots.GetGaugeHandle(0, i), nullptr);
  }
}

}  // namespace
