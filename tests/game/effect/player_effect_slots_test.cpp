// The HUD's player screen effect slots through the effect root: the screen
// point to world mapping, the ids of a slot, the loops, the one-shot that
// blocks them, the gauge and its scale, the stops, a missing effect, and
// the table's life.

#include <gtest/gtest.h>

#include <cmath>

#include "game/effect/effect_director_helpers.h"
#include "game/effect/effect_handles.h"
#include "game/effect/effect_operations.h"
#include "game/effect/normal_effect_object.h"
#include "game/effect/player_effect_slots.h"
#include "tests/game/effect/effect_scene_fixture.h"

namespace Effect {
namespace {

const hxgl::S_VECTOR4 kNoTurn{0.0f, 0.0f, 0.0f, 0.0f};

// Main and Gauge resolve the slot's handle anew on each call, so they return null both for an
// empty slot and for a handle whose object has gone. A test that wants to look at an object after
// a stop has to fetch its pointer beforehand.
class PlayerEffectSlotsTest : public EffectSceneTest {
 protected:
  void SetUp() override {
    EffectSceneTest::SetUp();
    // Player 0's slot 2 (ids 1944..1948) and player 1's slot 5
    // (2676..2680); the one-shots are single-instance.
    for (int32_t base : {1944, 2676}) {
      // The offsets from a slot's base are 0 for loop B, 1 for loop A, 2 for the one-shot, 3 for
      // the alternate one-shot and 4 for the gauge.
      for (int32_t k = 0; k < 5; ++k) LoadAs(base + k);
      SetSingleInstance(base + 2);
      SetSingleInstance(base + 3);
    }
    ASSERT_NE(CreatePlayerEffectSlots(), nullptr);
  }
  void TearDown() override {
    // Also runs after a test that has destroyed the table itself, so a destroy without a table has
    // to be harmless. The table goes before the scene, the reverse of SetUp.
    DestroyPlayerEffectSlots();
    EffectSceneTest::TearDown();
  }
  PlayerEffectSlots& Slots() { return *g_pPlayerEffectSlots; }
  CNormalEffectObject* Main(int32_t p, int32_t i) {
    const uint32_t* ref = Slots().GetMainHandle(p, i);
    return ref != nullptr ? FindEffectObject(*ref) : nullptr;
  }
  CNormalEffectObject* Gauge(int32_t p, int32_t i) {
    const uint32_t* ref = Slots().GetGaugeHandle(p, i);
    return ref != nullptr ? FindEffectObject(*ref) : nullptr;
  }
  // The screen point of a world point through player p's effect camera.
  hxgl::S_VECTOR4 Project(int32_t p, const hxgl::S_VECTOR4& world) {
    hxgl::S_VECTOR4 clip{};
    const hxgl::S_VECTOR4 w{world.x, world.y, world.z, 1.0f};
    hxgl::Vec4Transform(&clip, &root_->cameras[p].params.viewProjection, &w);
    // Dividing by w turns clip space into the -1 to 1 range on x and y that the mapping test
    // compares with.
    return hxgl::S_VECTOR4{clip.x / clip.w, clip.y / clip.w, clip.z / clip.w, 1.0f};
  }
};

TEST_F(PlayerEffectSlotsTest, AScreenPointMapsThroughTheEffectCameraAtTheSlotsDepth) {
  const float far = root_->cameras[0].params.farPlane;
  const struct {
    ScreenPoint point;
    float ndcX, ndcY;
  } cases[] = {{{640.0f, 360.0f}, 0.0f, 0.0f}, {{0.0f, 0.0f}, -1.0f, 1.0f}, {{1280.0f, 720.0f}, 1.0f, -1.0f},
               {{960.0f, 180.0f}, 0.5f, 0.5f}};
  // Pixels run from the top left of a 1280 by 720 screen while y points up in the projection, so y
  // is flipped. For (960, 180), x is 960 / 1280 * 2 - 1 = 0.5 and y is 1 - 180 / 720 * 2 = 0.5.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.point.x);
    hxgl::S_VECTOR4 world{};
    ASSERT_TRUE(ScreenPointToEffectWorld(0, c.point, &world));
    const hxgl::S_VECTOR4 back = Project(0, world);
    EXPECT_NEAR(back.x, c.ndcX, 1e-4f);
    EXPECT_NEAR(back.y, c.ndcY, 1e-4f);
    // Projected depth is the distance as a share of the far plane, so every point lands at the
    // same z wherever it is on the screen.
    EXPECT_NEAR(back.z, kEffectSlotDepth / far, 1e-4f);
  }
  // The centre lies on the camera's axis, (0, 0, -500) towards the origin.
  hxgl::S_VECTOR4 centre{};
  ASSERT_TRUE(ScreenPointToEffectWorld(1, ScreenPoint{640.0f, 360.0f}, &centre));
  EXPECT_NEAR(centre.x, 0.0f, 1e-2f);
  EXPECT_NEAR(centre.y, 0.0f, 1e-2f);
  EXPECT_GT(centre.z, -500.0f);
  // Just players 0 and 1 have an effect camera here; other indices return false.
  EXPECT_FALSE(ScreenPointToEffectWorld(2, ScreenPoint{}, &centre));
  EXPECT_FALSE(ScreenPointToEffectWorld(-1, ScreenPoint{}, &centre));
}

TEST_F(PlayerEffectSlotsTest, EachOperationPlaysItsIdOfTheSlot) {
  // Each slot takes five ids from its player's first one: 1934 + 5 * 5 = 1959 and 2651 + 5 * 5 =
  // 2676. A player beyond 1 or a slot beyond 5 gives -1.
  EXPECT_EQ(PlayerSlotEffectBase(0, 0), 1934);
  EXPECT_EQ(PlayerSlotEffectBase(0, 5), 1959);
  EXPECT_EQ(PlayerSlotEffectBase(1, 0), 2651);
  EXPECT_EQ(PlayerSlotEffectBase(1, 5), 2676);
  EXPECT_EQ(PlayerSlotEffectBase(2, 0), -1);
  EXPECT_EQ(PlayerSlotEffectBase(0, 6), -1);

  const ScreenPoint at{100.0f, 600.0f};
  Slots().UpdateLoopB(1, 5, at, kNoTurn, false);
  EXPECT_EQ(Main(1, 5)->GetId(), 2676);
  EXPECT_EQ(Slots().GetState(1, 5), PSS_LOOP_B);
  Slots().UpdateLoopA(1, 5, at, kNoTurn, false);
  EXPECT_EQ(Main(1, 5)->GetId(), 2677);
  EXPECT_EQ(Slots().GetState(1, 5), PSS_LOOP_A);
  Slots().UpdateScaled(1, 5, at, kNoTurn, 0.5f, false);
  EXPECT_EQ(Gauge(1, 5)->GetId(), 2680);
  // The gauge has its own handle but shares the slot's state, and it overwrites loop A's state
  // with the value that loop B also uses.
  EXPECT_EQ(Slots().GetState(1, 5), PSS_LOOP_B);
  Slots().PlayOnce(1, 5, at, false);
  EXPECT_EQ(Slots().GetState(1, 5), PSS_ONE_SHOT);
  // The slot keeps no handle to a one-shot, so the test looks it up by its id.
  EXPECT_EQ(Slots().GetMainHandle(1, 5), nullptr);
  ASSERT_NE(GetFirstEffectObject(2678), nullptr);
  EXPECT_TRUE(GetFirstEffectObject(2678)->IsActive());
  EXPECT_EQ(GetFirstEffectObject(2679), nullptr);
  // The last argument picks the alternate one-shot, base + 3 instead of base + 2.
  Slots().PlayOnce(1, 5, at, true);
  ASSERT_NE(GetFirstEffectObject(2679), nullptr);
  EXPECT_TRUE(GetFirstEffectObject(2679)->IsActive());
}

TEST_F(PlayerEffectSlotsTest, ARunningLoopMovesAndASwitchOfStyleStopsItAtOnce) {
  Slots().UpdateLoopA(0, 2, ScreenPoint{640.0f, 360.0f}, kNoTurn, false);
  CNormalEffectObject* loop = Main(0, 2);
  ASSERT_NE(loop, nullptr);
  const uint32_t* ref = Slots().GetMainHandle(0, 2);
  const hxgl::S_VECTOR4 turn{0.0f, 1.0f, 0.0f, 0.0f};
  Slots().UpdateLoopA(0, 2, ScreenPoint{900.0f, 100.0f}, turn, false);
  // The same cell means that the running loop was moved, not stopped and started again.
  EXPECT_EQ(Slots().GetMainHandle(0, 2), ref);
  hxgl::S_VECTOR4 world{};
  ASSERT_TRUE(ScreenPointToEffectWorld(0, ScreenPoint{900.0f, 100.0f}, &world));
  EXPECT_FLOAT_EQ(loop->world.m[3][0], world.x);
  EXPECT_FLOAT_EQ(loop->world.m[3][1], world.y);
  // Turned by the angles: Ry(1) maps +Z towards +X.
  EXPECT_NEAR(loop->world.m[2][0], std::sin(1.0f), 1e-5f);

  Slots().UpdateLoopB(0, 2, ScreenPoint{900.0f, 100.0f}, turn, false);
  EXPECT_FALSE(loop->IsActive());
  // Neither active nor stopping: the old loop is cut without a fade, so the two styles never
  // overlap.
  EXPECT_FALSE(loop->IsStopping());
  ASSERT_NE(Main(0, 2), nullptr);
  EXPECT_EQ(Main(0, 2)->GetId(), 1944);
}

TEST_F(PlayerEffectSlotsTest, AOneShotStopsTheLoopFadesTheGaugeAndBlocksBothUntilItEnds) {
  const ScreenPoint at{300.0f, 650.0f};
  Slots().UpdateLoopA(0, 2, at, kNoTurn, false);
  Slots().UpdateScaled(0, 2, at, kNoTurn, 0.5f, false);
  CNormalEffectObject* loop = Main(0, 2);
  CNormalEffectObject* gauge = Gauge(0, 2);
  ASSERT_NE(loop, nullptr);
  ASSERT_NE(gauge, nullptr);

  Slots().PlayOnce(0, 2, at, false);
  EXPECT_FALSE(loop->IsActive());
  // The gauge fades out while the loop is cut, yet the slot gives up its handle at once and no
  // longer steers the fading object.
  EXPECT_TRUE(gauge->IsStopping());
  EXPECT_EQ(Slots().GetGaugeHandle(0, 2), nullptr);

  CNormalEffectObject* burst = GetFirstEffectObject(1946);
  ASSERT_NE(burst, nullptr);
  // While the burst is in use, both updates are refused on every frame and leave the handles and
  // the state alone.
  for (int frame = 0; frame < 3; ++frame) {
    Slots().UpdateLoopA(0, 2, at, kNoTurn, false);
    Slots().UpdateScaled(0, 2, at, kNoTurn, 0.5f, false);
  }
  EXPECT_EQ(Slots().GetMainHandle(0, 2), nullptr);
  EXPECT_EQ(Slots().GetGaugeHandle(0, 2), nullptr);
  EXPECT_EQ(Slots().GetState(0, 2), PSS_ONE_SHOT);
  // The alternate burst is another object: not in use, so no wait.
  Slots().UpdateScaled(0, 2, at, kNoTurn, 0.5f, true);
  EXPECT_NE(Gauge(0, 2), nullptr);
  // Clears the gauge started just above, so the second burst begins from an empty slot.
  Slots().StopAll(0);

  Slots().PlayOnce(0, 2, at, false);
  // The pointer was fetched during the first burst. It still names the running one because 1946 is
  // single-instance and its object is reused.
  StopEffectObject(burst, false);
  // With the burst no longer in use, the very next update starts the loop.
  Slots().UpdateLoopA(0, 2, at, kNoTurn, false);
  ASSERT_NE(Main(0, 2), nullptr);
  EXPECT_EQ(Slots().GetState(0, 2), PSS_LOOP_A);
}

TEST_F(PlayerEffectSlotsTest, TheGaugeStopsAtANearZeroScaleAndStretchesByTheScale) {
  const ScreenPoint at{640.0f, 360.0f};
  // A scale this close to zero counts as zero, so no gauge is started at all.
  Slots().UpdateScaled(0, 2, at, kNoTurn, 0.00001f, false);
  EXPECT_EQ(Slots().GetGaugeHandle(0, 2), nullptr);
  Slots().UpdateScaled(0, 2, at, kNoTurn, 0.1f, false);
  CNormalEffectObject* gauge = Gauge(0, 2);
  ASSERT_NE(gauge, nullptr);
  // Lowered by 90 along the first angle (0: straight down), scaled on y.
  hxgl::S_VECTOR4 world{};
  ASSERT_TRUE(ScreenPointToEffectWorld(0, at, &world));
  EXPECT_NEAR(gauge->world.m[3][1], world.y - 90.0f, 1e-3f);
  EXPECT_NEAR(gauge->world.m[3][2], world.z, 1e-3f);
  EXPECT_NEAR(gauge->world.m[1][1], 0.1f, 1e-6f);
  Slots().UpdateScaled(0, 2, at, kNoTurn, 0.4f, false);
  // A new scale is written to the running gauge; the object stays the same.
  EXPECT_EQ(Gauge(0, 2), gauge);
  EXPECT_NEAR(gauge->world.m[1][1], 0.4f, 1e-6f);
  // The test is on the magnitude, so a tiny negative scale stops the gauge just as a tiny positive
  // one does. It fades, but the slot is empty at once.
  Slots().UpdateScaled(0, 2, at, kNoTurn, -0.00001f, false);
  EXPECT_TRUE(gauge->IsStopping());
  EXPECT_EQ(Slots().GetGaugeHandle(0, 2), nullptr);
}

TEST_F(PlayerEffectSlotsTest, StopAllStopsOnePlayersSlotsWithoutFade) {
  const ScreenPoint at{640.0f, 360.0f};
  Slots().UpdateLoopA(0, 2, at, kNoTurn, false);
  Slots().UpdateScaled(0, 2, at, kNoTurn, 0.5f, false);
  Slots().UpdateLoopB(1, 5, at, kNoTurn, false);
  // Fetched before the stop, since the handles are null afterwards and Main and Gauge would return
  // null.
  CNormalEffectObject* loop = Main(0, 2);
  CNormalEffectObject* gauge = Gauge(0, 2);
  Slots().StopAll(0);
  EXPECT_FALSE(loop->IsActive());
  EXPECT_FALSE(gauge->IsActive());
  // Unlike the one-shot, which lets the gauge fade, StopAll cuts it off.
  EXPECT_FALSE(gauge->IsStopping());
  EXPECT_EQ(Slots().GetMainHandle(0, 2), nullptr);
  EXPECT_EQ(Slots().GetGaugeHandle(0, 2), nullptr);
  EXPECT_EQ(Slots().GetState(0, 2), PSS_IDLE);
  // The other player's slots run on.
  ASSERT_NE(Main(1, 5), nullptr);
  EXPECT_TRUE(Main(1, 5)->IsActive());
  // Players outside 0 and 1 are ignored and must not reach another player's row.
  Slots().StopAll(2);
  Slots().StopAll(-1);
  EXPECT_TRUE(Main(1, 5)->IsActive());
}

TEST_F(PlayerEffectSlotsTest, AMissingEffectLeavesTheSlotEmptyAndIsTriedAgain) {
  // Player 0's slot 0 (1934..1938) has no effect data.
  const ScreenPoint at{640.0f, 360.0f};
  Slots().UpdateLoopA(0, 0, at, kNoTurn, false);
  EXPECT_EQ(Slots().GetMainHandle(0, 0), nullptr);
  Slots().UpdateScaled(0, 0, at, kNoTurn, 0.5f, false);
  EXPECT_EQ(Slots().GetGaugeHandle(0, 0), nullptr);
  Slots().PlayOnce(0, 0, at, false);
  EXPECT_EQ(GetFirstEffectObject(1936), nullptr);
  // The failed tries left no handle behind, so once the data is there the next update starts the
  // loop by itself.
  LoadAs(1935);
  Slots().UpdateLoopA(0, 0, at, kNoTurn, false);
  ASSERT_NE(Main(0, 0), nullptr);
  EXPECT_EQ(Main(0, 0)->GetId(), 1935);

  // A loop whose object went while its style stays is not restarted.
  const uint32_t* ref = Slots().GetMainHandle(0, 0);
  // Destroyed through the root, so the slot is not told and keeps both its cell and its style.
  root_->DestroyEffectByHandle(*ref);
  // The style already matches, so the update takes the loop as started and only tries to move it,
  // which does nothing without an object.
  Slots().UpdateLoopA(0, 0, at, kNoTurn, false);
  EXPECT_EQ(Slots().GetMainHandle(0, 0), ref);
  EXPECT_EQ(GetFirstEffectObject(1935), nullptr);
}

// A slot keeps the handle cell of a loop or gauge that has gone; once
// another effect takes that cell, the slot must not move or stop it.
TEST_F(PlayerEffectSlotsTest, AGoneEffectsCellTakenByAnotherEffectIsNotTheSlots) {
  const ScreenPoint at{640.0f, 360.0f};
  const ScreenPoint moved{900.0f, 100.0f};
  const hxgl::S_VECTOR4 elsewhere{1.0f, 2.0f, 3.0f, 1.0f};
  for (bool gauge : {false, true}) {
    SCOPED_TRACE(gauge);
    if (gauge) {
      Slots().UpdateScaled(0, 2, at, kNoTurn, 0.5f, false);
    } else {
      Slots().UpdateLoopA(0, 2, at, kNoTurn, false);
    }
    const uint32_t* cell = gauge ? Slots().GetGaugeHandle(0, 2) : Slots().GetMainHandle(0, 2);
    ASSERT_NE(cell, nullptr);
    root_->DestroyEffectByHandle(*cell);
    // Brings the freed cell to the front, so that the next effect created receives it. A fatal
    // assertion inside a helper returns only from that helper, so the wrapper is needed to end the
    // test too.
    ASSERT_NO_FATAL_FAILURE(MakeNextHandleCell(cell));
    const uint32_t* other = root_->CreateAndPlayAtPosition(40, elsewhere, 1.0f);
    // Without the same cell in both hands the checks below would pass for the wrong reason.
    ASSERT_EQ(other, cell);
    CNormalEffectObject* stranger = FindEffectObject(*other);
    ASSERT_NE(stranger, nullptr);

    if (gauge) {
      Slots().UpdateScaled(0, 2, moved, kNoTurn, 0.5f, false);
    } else {
      Slots().UpdateLoopA(0, 2, moved, kNoTurn, false);
    }
    // The slot was asked to move to another screen point. Had it trusted the cell alone, the
    // stranger would have left the position it was created at.
    EXPECT_FLOAT_EQ(stranger->world.m[3][0], elsewhere.x);
    EXPECT_FLOAT_EQ(stranger->world.m[3][1], elsewhere.y);
    Slots().StopAll(0);
    // StopAll must likewise see that the cell no longer holds the slot's own effect.
    EXPECT_TRUE(stranger->IsActive());
    // Removes the stranger, so that the gauge pass does not start with the loop pass's effect
    // still running.
    root_->DestroyEffectByHandle(*other);
  }
}

TEST_F(PlayerEffectSlotsTest, SlotsOutsideTheRowAreIgnoredAndTheTableLivesOnce) {
  const ScreenPoint at{640.0f, 360.0f};
  // One index too high and one too low, for the player and then for the slot, each paired with a
  // valid other index.
  for (const auto& [p, i] : {std::pair{2, 0}, std::pair{-1, 0}, std::pair{0, 6}, std::pair{0, -1}}) {
    Slots().PlayOnce(p, i, at, false);
    Slots().UpdateLoopA(p, i, at, kNoTurn, false);
    Slots().UpdateLoopB(p, i, at, kNoTurn, false);
    Slots().UpdateScaled(p, i, at, kNoTurn, 1.0f, false);
    EXPECT_EQ(Slots().GetMainHandle(p, i), nullptr);
    EXPECT_EQ(Slots().GetState(p, i), PSS_IDLE);
  }
  PlayerEffectSlots* table = g_pPlayerEffectSlots;
  // A second create returns the existing table, so the pointer held by others stays valid.
  EXPECT_EQ(CreatePlayerEffectSlots(), table);
  Slots().UpdateLoopA(0, 2, at, kNoTurn, false);
  ASSERT_NE(Slots().GetMainHandle(0, 2), nullptr);
  ClearSideEffectSlots();
  EXPECT_EQ(Slots().GetMainHandle(0, 2), nullptr);
  EXPECT_EQ(Slots().GetState(0, 2), PSS_IDLE);
  DestroyPlayerEffectSlots();
  EXPECT_EQ(g_pPlayerEffectSlots, nullptr);
  // Clearing and destroying are both accepted when there is no table.
  ClearSideEffectSlots();
  DestroyPlayerEffectSlots();
}

TEST_F(PlayerEffectSlotsTest, ResetEmptiesBothPlayersSlotsAndGivesTheTableBack) {
  const ScreenPoint at{640.0f, 360.0f};
  Slots().UpdateLoopA(0, 2, at, kNoTurn, false);
  Slots().UpdateScaled(1, 5, at, kNoTurn, 0.5f, false);
  ASSERT_NE(Slots().GetMainHandle(0, 2), nullptr);
  ASSERT_NE(Slots().GetGaugeHandle(1, 5), nullptr);
  // A gauge on its own, with no loop ever started, also puts the slot in this state.
  ASSERT_EQ(Slots().GetState(1, 5), PSS_LOOP_B);

  // The reset hands back the pointer it was given, and null simply comes back as null.
  EXPECT_EQ(ResetEffectSlots(g_pPlayerEffectSlots), g_pPlayerEffectSlots);
  for (const auto& [p, i] : {std::pair{0, 2}, std::pair{1, 5}}) {
    EXPECT_EQ(Slots().GetMainHandle(p, i), nullptr);
    EXPECT_EQ(Slots().GetGaugeHandle(p, i), nullptr);
    EXPECT_EQ(Slots().GetState(p, i), PSS_IDLE);
  }
  EXPECT_EQ(ResetEffectSlots(nullptr), nullptr);
}

}  // namespace
}  // namespace Effect
