// The player tethers' effects of one side on a real actor manager: the two
// beams between the models' nodes, the four sparks on the end nodes, the
// other side untouched, refused effects, and bad sides and actors.

#include "game/actor/effect/player_tether_effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "engine/core/math/matrix44.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/player_link_records.h"
#include "tests/support/node_place_model.h"
#include "tests/support/pooled_actor_manager_test.h"

namespace {

// Each model's nodes 19 and 20 sit 100 and 200 above the actor's place.
class TetherModel : public NodePlaceModel {
 public:
  // Returns whatever the test has set. Null stands for a model that has no main object, and the
  // sparks need one to attach to.
  CActModelObjectBase* GetModelObject() override { return object; }
  CActModelObjectBase* object = nullptr;
};

using TetherActor = CActDataTmpl<CActModuleActionBase, CActModuleCollisionBase, CActModuleInputBase, TetherModel,
                                 CActModuleMotionBase, CActModulePositionBase, CActModuleEffectBase,
                                 CActModuleBehaviorBase, CActModuleStatusBase>;

// A beam is read back from its placement matrix: the start from the translation row, the stretch
// from the length of the z axis row.
struct BeamCall {
  int32_t id;
  hxgl::S_VECTOR4 from;
  float length;
};
// The offset is judged during the call and kept as a bool, so the pointer is not needed later.
struct SparkCall {
  int32_t effect;
  CActModelObjectBase* object;
  int32_t node;
  float scale;
  bool zeroOffset;
};

struct TetherWorld {
  int32_t players[2] = {-1, -1};
  bool beamLoaded = true;
  // Beams and sparks draw from the same counter, so the numbers show the order of creation: a
  // first start gives the beams 100 and 101 and the sparks 102 to 105.
  uint32_t nextHandle = 100;
  std::vector<BeamCall> beams;
  std::vector<SparkCall> sparks;
  std::vector<uint32_t> stopped;
  std::vector<uint32_t> ended;
};

// This object lives as long as the program, so SetUp overwrites it with a fresh one before
// anything else.
TetherWorld& World() {
  static TetherWorld world;
  return world;
}

class PlayerTetherTest : public PooledActorManagerTest {
 protected:
  void SetUp() override {
    World() = TetherWorld{};
    // Sides other than 0 and 1 get -1 instead of a read past the two-entry array, which the bad
    // side cases rely on.
    services_->playerActorIndex = [](int32_t p) { return p == 0 || p == 1 ? World().players[p] : -1; };
    services_->createEffect = [](int32_t id, const hxgl::S_MATRIX44* m) -> uint32_t {
      const float length = std::sqrt(m->m[2][0] * m->m[2][0] + m->m[2][1] * m->m[2][1] + m->m[2][2] * m->m[2][2]);
      World().beams.push_back({id, hxgl::S_VECTOR4{m->m[3][0], m->m[3][1], m->m[3][2], 1.0f}, length});
      return World().beamLoaded ? World().nextHandle++ : 0u;
    };
    services_->playEffectOnModelAtOffset = [](const hxgl::S_VECTOR4* offset, int32_t effect,
                                              CActModelObjectBase* object, int32_t node, float scale) -> uint32_t {
      const bool zero = offset != nullptr && offset->x == 0.0f && offset->y == 0.0f && offset->z == 0.0f;
      World().sparks.push_back({effect, object, node, scale, zero});
      return World().nextHandle++;
    };
    // Beams are let go with stopEffect and sparks with endEffect. The separate lists let a test
    // see that the two were not mixed up.
    services_->stopEffect = [](uint32_t handle) { World().stopped.push_back(handle); };
    services_->endEffect = [](uint32_t handle) { World().ended.push_back(handle); };
    // Every kind of actor is built as a TetherActor in a block of just that size, which is what
    // makes the static_casts in this fixture valid.
    StartManager([](int32_t) -> uint32_t { return sizeof(TetherActor); },
                 [](int32_t, void* block) -> CActDataBase* { return new (block) TetherActor(); });
    // A fatal failure inside StartManager only leaves that function, so SetUp has to check for it
    // before it uses the manager.
    if (HasFatalFailure()) return;
    // Player 0 at 3, player 1 at 4, targets at 9 and 10.
    World().players[0] = 3;
    World().players[1] = 4;
    for (int32_t i : {3, 4, 9, 10}) {
      auto* actor = static_cast<TetherActor*>(PlaceTestActor(manager_, 0, i));
      ASSERT_NE(actor, nullptr);
      // The index sets the place: actor 4 stands at x 400 and actor 10 at 1000. Either player is
      // 600 away from its own target, the length the beams should have.
      actor->model.place = hxgl::S_VECTOR4{static_cast<float>(i) * 100.0f, 0.0f, 0.0f, 1.0f};
      // Each actor gets a different address, so a spark can be traced to its model. The pointers
      // are only compared, never followed.
      actor->model.object = reinterpret_cast<CActModelObjectBase*>(&tokens_[i]);
    }
    std::memset(Links(), 0, sizeof(PlayerLinkRecords));
    // Handles are made from the live actors, so this has to come after they are placed.
    Links()->targetHandle[0] = MakeActorHandle(manager_->actors[9]);
    Links()->targetHandle[1] = MakeActorHandle(manager_->actors[10]);
    // All bits set means no actor, so a partner written by a start is easy to tell from an
    // untouched one.
    Links()->partnerHandle[0] = Links()->partnerHandle[1] = 0xFFFFFFFFu;
  }

  PlayerLinkRecords* Links() { return &manager_->playerLinks; }
  TetherActor* At(int32_t index) { return static_cast<TetherActor*>(manager_->actors[index]); }

  int tokens_[16] = {};
};

TEST_F(PlayerTetherTest, StartingOneSideRequestsItsSixEffectsAndLeavesTheOtherAlone) {
  // Side 0 gets odd values in several fields, so that a write to the wrong side would show.
  Links()->state[0] = 2;
  Links()->linkEffect[0][1] = 7;
  Links()->actionEffect[0][2] = 8;
  PlayerLinkRecords before;
  std::memcpy(&before, Links(), sizeof before);
  ASSERT_EQ(StartPlayerTetherEffects(Links(), 1), TetherStart::kStarted);

  // Beams from the player's node 19 and node 20 to the target's, each
  // stretched by the nodes' distance (player at 400, target at 1,000).
  ASSERT_EQ(World().beams.size(), 2u);
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(World().beams[i].id, kTetherBeamEffect);
    EXPECT_FLOAT_EQ(World().beams[i].from.x, 400.0f);
    EXPECT_FLOAT_EQ(World().beams[i].from.y, i == 0 ? 100.0f : 200.0f);
    EXPECT_NEAR(World().beams[i].length, 600.0f, 1e-2f);
  }
  EXPECT_EQ(Links()->linkEffect[1][0], 100u);
  EXPECT_EQ(Links()->linkEffect[1][1], 101u);
  // Sparks: player 19, player 20, target 19, target 20, attached at no
  // offset with scale 1.
  struct Spark {
    int32_t actor, node;
  } const order[] = {{4, 19}, {4, 20}, {10, 19}, {10, 20}};
  ASSERT_EQ(World().sparks.size(), 4u);
  for (int32_t i = 0; i < 4; ++i) {
    const SparkCall& call = World().sparks[i];
    EXPECT_EQ(call.effect, kTetherNodeEffect);
    EXPECT_EQ(call.object, At(order[i].actor)->model.object) << i;
    EXPECT_EQ(call.node, order[i].node) << i;
    EXPECT_EQ(call.scale, 1.0f);
    EXPECT_TRUE(call.zeroOffset);
    EXPECT_EQ(Links()->actionEffect[1][i], 102u + static_cast<uint32_t>(i));
  }
  // A successful start also records the side's target as its partner.
  EXPECT_EQ(Links()->partnerHandle[1], Links()->targetHandle[1]);
  // Side 0's fields and everything else of the record as they were.
  EXPECT_EQ(Links()->targetHandle[0], before.targetHandle[0]);
  EXPECT_EQ(Links()->state[0], 2);
  EXPECT_EQ(Links()->linkEffect[0][0], 0u);
  EXPECT_EQ(Links()->linkEffect[0][1], 7u);
  EXPECT_EQ(Links()->actionEffect[0][2], 8u);
  EXPECT_EQ(Links()->partnerHandle[0], 0xFFFFFFFFu);
  EXPECT_TRUE(World().stopped.empty());
  EXPECT_TRUE(World().ended.empty());
}

TEST_F(PlayerTetherTest, RefusedEffectsLeaveNoHandleAndTheSparksStillStart) {
  World().beamLoaded = false;
  // The target still has its nodes, so both beams are requested, but its two sparks have nothing
  // to attach to and are never asked for.
  At(9)->model.object = nullptr;  // a target without a main model object
  ASSERT_EQ(StartPlayerTetherEffects(Links(), 0), TetherStart::kStarted);
  EXPECT_EQ(World().beams.size(), 2u);
  EXPECT_EQ(Links()->linkEffect[0][0], 0u);
  EXPECT_EQ(Links()->linkEffect[0][1], 0u);
  ASSERT_EQ(World().sparks.size(), 2u);  // the player's two
  EXPECT_NE(Links()->actionEffect[0][0], 0u);
  EXPECT_NE(Links()->actionEffect[0][1], 0u);
  EXPECT_EQ(Links()->actionEffect[0][2], 0u);
  EXPECT_EQ(Links()->actionEffect[0][3], 0u);
  EXPECT_EQ(Links()->partnerHandle[0], Links()->targetHandle[0]);
}

TEST_F(PlayerTetherTest, AStartAgainEndsWhatTheLastStartLeft) {
  ASSERT_EQ(StartPlayerTetherEffects(Links(), 0), TetherStart::kStarted);
  // The old handles are copied first because the second start writes its own into the same fields.
  // Expected are 100 and 101 stopped, and 102 to 105 ended.
  const std::vector<uint32_t> beams{Links()->linkEffect[0][0], Links()->linkEffect[0][1]};
  const std::vector<uint32_t> sparks(std::begin(Links()->actionEffect[0]), std::end(Links()->actionEffect[0]));
  ASSERT_EQ(StartPlayerTetherEffects(Links(), 0), TetherStart::kStarted);
  EXPECT_EQ(World().stopped, beams);
  EXPECT_EQ(World().ended, sparks);
  EXPECT_EQ(World().sparks.size(), 8u);
}

TEST_F(PlayerTetherTest, BadSidesAndMissingActorsChangeNothing) {
  World().players[1] = 1802;  // an empty slot
  // The generation sits from bit 24 upwards, so adding 1 << 24 keeps the index of actor 9 but no
  // longer matches the actor living there.
  const uint32_t dead = Links()->targetHandle[0] + (1u << 24);  // a later generation's handle
  struct Case {
    const char* name;
    PlayerLinkRecords* records;
    int32_t side;
    uint32_t target0;
    TetherStart result;
  } const cases[] = {
      {"no record", nullptr, 0, Links()->targetHandle[0], TetherStart::kBadSide},
      {"side -1", Links(), -1, Links()->targetHandle[0], TetherStart::kBadSide},
      {"side 2", Links(), 2, Links()->targetHandle[0], TetherStart::kBadSide},
      {"side far out", Links(), 1 << 30, Links()->targetHandle[0], TetherStart::kBadSide},
      {"no player actor", Links(), 1, Links()->targetHandle[0], TetherStart::kNoPlayer},
      {"no target", Links(), 0, 0xFFFFFFFFu, TetherStart::kNoTarget},
      {"a stale target", Links(), 0, dead, TetherStart::kNoTarget},
      {"a target index beyond the table", Links(), 0, 0x00FFFFFFu, TetherStart::kNoTarget},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The target is written before the snapshot is taken, so the comparison sees only what the
    // start itself changed. This covers the null record case too, where the real record must also
    // stay as it was.
    Links()->targetHandle[0] = c.target0;
    PlayerLinkRecords before;
    std::memcpy(&before, Links(), sizeof before);
    EXPECT_EQ(StartPlayerTetherEffects(c.records, c.side), c.result);
    EXPECT_EQ(std::memcmp(&before, Links(), sizeof before), 0);
    EXPECT_TRUE(World().beams.empty());
    EXPECT_TRUE(World().sparks.empty());
  }
}

TEST_F(PlayerTetherTest, TheLinksReachTheStartThroughTheirServices) {
  // The tether entries go into a copy, which leaves the fixture's own services as they were.
  ActorServices services = *services_;
  InstallPlayerTetherServices(&services);
  InstallActorServices(&services);
  GetActorServices().startLinkEffects(Links(), 1);
  // The copy is a local, so the fixture's services must be installed again before it goes out of
  // scope. Otherwise later calls would use a dead table.
  InstallActorServices(&*services_);
  EXPECT_EQ(World().sparks.size(), 4u);
  EXPECT_EQ(Links()->partnerHandle[1], Links()->targetHandle[1]);
}

}  // namespace
