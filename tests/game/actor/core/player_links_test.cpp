// Player links: which touches register a target, the per-player state
// steps; unit group outlines: validity, winding, shape classes and the
// frame roll.

#include "game/actor/core/player_links.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "game/actor/core/actor_manager.h"
#include "game/actor/core/player_link_records.h"
#include "game/actor/core/unit_group_block.h"
#include "tests/game/actor/core/scripted_actor.h"
#include "tests/support/node_place_model.h"

namespace {

int32_t g_linksPlayers[2] = {-1, -1};
uint32_t g_linksUnitFlags = 0;

class PlayerLinksTest : public ScriptedActorTest {
 protected:
  void SetUp() override {
    ScriptedActorTest::SetUp();
    g_linksPlayers[0] = 3;
    g_linksPlayers[1] = 4;
    g_linksUnitFlags = 0x24;
    services_->playerActorIndex = [](int32_t p) { return g_linksPlayers[p]; };
    services_->unitStatusRecord = [](int32_t, ActorUnitStatusRecord* out) {
      out->flags = g_linksUnitFlags;
      return true;
    };
    for (int32_t i : {3, 4, 9}) {
      ScriptedActor* actor = Put(i, i == 9 ? 20 : 5);
      actor->action.accepted = uint64_t{1} << 22;  // ready
    }
  }
  PlayerLinkRecords* Links() { return &manager_->playerLinks; }
  uint32_t HandleOf(int32_t index) {
    uint32_t handle = 0;
    EXPECT_TRUE(MakeActorHandle(index, &handle));
    return handle;
  }
};

TEST_F(PlayerLinksTest, TouchesRegisterOnlyInStateOneAndForQualifyingActors) {
  RegisterPlayerTarget(9, Links(), 0);  // state 0: nothing
  EXPECT_EQ(Links()->targetHandle[0], 0xFFFFFFFFu);
  EXPECT_EQ(Links()->touchFlags, 0u);
  Links()->state[0] = 1;
  Links()->state[1] = 1;
  RegisterPlayerTarget(9, Links(), -1);  // no player side: nothing
  g_linksUnitFlags = 0x1;
  RegisterPlayerTarget(9, Links(), 0);  // a unit without flags 0x24
  EXPECT_EQ(Links()->touchFlags, 0u);
  g_linksUnitFlags = 0x20;
  manager_->actors[9]->GetStatus()->SetFlags(0x10000, 0);  // hidden: not ready
  RegisterPlayerTarget(9, Links(), 0);
  EXPECT_EQ(Links()->touchFlags, 0u);
  manager_->actors[9]->GetStatus()->ClearFlags(0x10000, 0);
  RegisterPlayerTarget(9, Links(), 0);
  EXPECT_EQ(Links()->targetHandle[0], HandleOf(9));
  EXPECT_EQ(Links()->touchFlags, 0x1u);
  // The other player's live target is not taken.
  RegisterPlayerTarget(9, Links(), 1);
  EXPECT_EQ(Links()->targetHandle[1], 0xFFFFFFFFu);
  // Player 0 targets player 1's actor; player 1 touching player 0's actor
  // registers nothing.
  RegisterPlayerTarget(4, Links(), 0);
  EXPECT_EQ(Links()->targetHandle[0], HandleOf(4));
  RegisterPlayerTarget(3, Links(), 1);
  EXPECT_EQ(Links()->targetHandle[1], 0xFFFFFFFFu);
  // A live target is kept against a unit, replaced by a player's actor.
  Links()->targetHandle[0] = HandleOf(9);
  Put(10, 20)->action.accepted = uint64_t{1} << 22;
  RegisterPlayerTarget(10, Links(), 0);
  EXPECT_EQ(Links()->targetHandle[0], HandleOf(9));
}

TEST_F(PlayerLinksTest, StatesStepFromReadyToEngagedAndBack) {
  ScriptedActor* player = static_cast<ScriptedActor*>(manager_->actors[3]);
  ScriptedActor* target = static_cast<ScriptedActor*>(manager_->actors[9]);
  StepPlayerLinks(Links(), 1.0f);
  EXPECT_EQ(Links()->state[0], 1);
  EXPECT_EQ(Links()->state[1], 1);
  // Without a touch this frame the target is dropped.
  Links()->targetHandle[0] = HandleOf(9);
  StepPlayerLinks(Links(), 1.0f);
  EXPECT_EQ(Links()->targetHandle[0], 0xFFFFFFFFu);
  EXPECT_EQ(Links()->state[0], 1);
  // An engagement byte moves the state to 2.
  RegisterPlayerTarget(9, Links(), 0);
  target->action.engagement = 1;
  StepPlayerLinks(Links(), 1.0f);
  EXPECT_EQ(Links()->state[0], 2);
  // Both accept event 20: both take 0x100 high, the target is placed 200
  // to the player's side and told through its input.
  player->action.accepted |= uint64_t{1} << 20;
  target->action.accepted |= uint64_t{1} << 20;
  player->position.Rotation.y = hxgl::kHalfPi;
  StepPlayerLinks(Links(), 1.0f);
  EXPECT_EQ(player->action.actionFlags >> 32, 0x100u);
  EXPECT_EQ(target->action.actionFlags >> 32, 0x100u);
  EXPECT_NEAR(target->position.Position.z, 200.0f, 1e-3f);
  EXPECT_NEAR(target->position.Position.x, 0.0f, 1e-3f);
  EXPECT_EQ(target->input.words, std::vector<uint64_t>{0x4000008});
  target->action.engagement = 0;
  StepPlayerLinks(Links(), 1.0f);
  EXPECT_EQ(Links()->state[0], 0);
  // State 3 counts its timer down by the ticks.
  Links()->state[1] = 3;
  Links()->timer[1][1] = 1.5f;
  StepPlayerLinks(Links(), 1.0f);
  EXPECT_EQ(Links()->state[1], 3);
  StepPlayerLinks(Links(), 1.0f);
  EXPECT_EQ(Links()->state[1], 0);
}

// ------------------------------------------------------------ the outlines

class UnitGroupOutlineTest : public ScriptedActorTest {
 protected:
  void SetUp() override {
    ScriptedActorTest::SetUp();
    SetUpUnitGroupBlock(block_.get());
  }
  GroupOutline* Outline(std::initializer_list<std::pair<float, float>> corners) {
    GroupOutline* outline = &block_->kinds[0].current[0];
    for (const auto& [x, z] : corners) {
      ScriptedActor* corner = Put(next_++, 110, x, z);
      outline->corners.PushBack(reinterpret_cast<uintptr_t>(corner));
    }
    return outline;
  }
  std::unique_ptr<UnitGroupBlock> block_ = std::make_unique<UnitGroupBlock>();
  int32_t next_ = 1300;
};

TEST_F(UnitGroupOutlineTest, TwoCornersHaveNoInsideAndMissingCornersAreInvalid) {
  GroupOutline* outline = Outline({{0.0f, 0.0f}, {100.0f, 100.0f}});
  EXPECT_FALSE(IsGroupOutlineValid(outline));
  EXPECT_FALSE(IsPointInGroupOutline(outline, 50.0f, 50.0f));
  Outline({{0.0f, 100.0f}});
  EXPECT_TRUE(IsGroupOutlineValid(outline));
  outline->corners.PushBack(0);  // a corner naming no object
  EXPECT_FALSE(IsGroupOutlineValid(outline));
}

TEST_F(UnitGroupOutlineTest, WindingCountsConvexAndConcaveOutlines) {
  // A U shape: the notch between the arms is outside.
  GroupOutline* outline = Outline({{0.0f, 0.0f}, {300.0f, 0.0f}, {300.0f, 300.0f}, {200.0f, 300.0f},
                                   {200.0f, 100.0f}, {100.0f, 100.0f}, {100.0f, 300.0f}, {0.0f, 300.0f}});
  struct Case {
    float x, z;
    bool inside;
  } const cases[] = {
      {50.0f, 200.0f, true},  {250.0f, 200.0f, true},  {150.0f, 200.0f, false}, {150.0f, 50.0f, true},
      {-1.0f, 50.0f, false},  {301.0f, 50.0f, false},  {150.0f, -1.0f, false},  {150.0f, 301.0f, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsPointInGroupOutline(outline, c.x, c.z), c.inside) << c.x << " " << c.z;
  // The other winding counts the same.
  SetUpUnitGroupBlock(block_.get());
  GroupOutline* reversed = Outline({{0.0f, 300.0f}, {100.0f, 300.0f}, {100.0f, 100.0f}, {200.0f, 100.0f},
                                    {200.0f, 300.0f}, {300.0f, 300.0f}, {300.0f, 0.0f}, {0.0f, 0.0f}});
  for (const Case& c : cases) EXPECT_EQ(IsPointInGroupOutline(reversed, c.x, c.z), c.inside) << c.x << " " << c.z;
}

// One winding test serves the unit groups' outlines and the enclosures of
// placed objects; the outline adds its own validity check (every corner
// names an object), the ring of points asks only for 3 of them. An
// enclosure's outline is its upper chain then its lower chain reversed, so
// both end corners appear twice; edges between a corner and its copy cross
// nothing. A point on a crossing edge counts as left of it: the lower edge
// of a square is outside and the upper one inside.
TEST_F(UnitGroupOutlineTest, WindingCasesOfGroupOutlinesAndEnclosuresAgree) {
  struct Point {
    float x, z;
    bool inside;
  };
  struct Case {
    const char* name;
    std::initializer_list<std::pair<float, float>> corners;
    std::initializer_list<Point> points;
  } const cases[] = {
      {"square",
       {{0.0f, 0.0f}, {100.0f, 0.0f}, {100.0f, 100.0f}, {0.0f, 100.0f}},
       {{50.0f, 50.0f, true}, {50.0f, 100.0f, true}, {50.0f, 0.0f, false}, {100.0f, 50.0f, true},
        {0.0f, 50.0f, false}, {-0.5f, 50.0f, false}, {100.5f, 50.0f, false}}},
      {"enclosure triangle (upper chain, lower chain reversed)",
       {{0.0f, 0.0f}, {100.0f, 200.0f}, {200.0f, 0.0f}, {200.0f, 0.0f}, {0.0f, 0.0f}},
       {{100.0f, 100.0f, true}, {100.0f, 199.0f, true}, {30.0f, 100.0f, false}, {170.0f, 100.0f, false},
        {100.0f, -1.0f, false}, {100.0f, 201.0f, false}}},
      {"enclosure hull of five objects",
       {{0.0f, 100.0f}, {100.0f, 200.0f}, {200.0f, 100.0f}, {200.0f, 100.0f}, {100.0f, 0.0f}, {0.0f, 100.0f}},
       {{100.0f, 100.0f, true}, {20.0f, 100.0f, true}, {180.0f, 110.0f, true}, {15.0f, 20.0f, false},
        {190.0f, 190.0f, false}}},
      {"three objects in a line",
       {{0.0f, 0.0f}, {100.0f, 0.0f}, {200.0f, 0.0f}, {200.0f, 0.0f}, {100.0f, 0.0f}, {0.0f, 0.0f}},
       {{100.0f, 0.0f, false}, {50.0f, 0.0f, false}, {100.0f, 1.0f, false}, {100.0f, -1.0f, false}}},
      {"slanted line",
       {{0.0f, 0.0f}, {100.0f, 100.0f}, {200.0f, 200.0f}},
       {{100.0f, 100.0f, false}, {50.0f, 50.0f, false}, {40.0f, 60.0f, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUpUnitGroupBlock(block_.get());
    GroupOutline* outline = Outline(c.corners);
    std::vector<hxgl::S_VECTOR4> ring;
    for (const auto& [x, z] : c.corners) ring.push_back(hxgl::S_VECTOR4{x, 0.0f, z, 1.0f});
    for (const Point& p : c.points) {
      EXPECT_EQ(IsPointInGroupOutline(outline, p.x, p.z), p.inside) << p.x << " " << p.z;
      EXPECT_EQ(IsPointInGroundRing(ring.data(), static_cast<uint32_t>(ring.size()), p.x, p.z), p.inside)
          << p.x << " " << p.z;
    }
  }
  // The ring needs only its 3 points, where an outline also wants every
  // corner to name an object.
  const hxgl::S_VECTOR4 triangle[] = {
      {0.0f, 0.0f, 0.0f, 1.0f}, {100.0f, 0.0f, 200.0f, 1.0f}, {200.0f, 0.0f, 0.0f, 1.0f}};
  EXPECT_TRUE(IsPointInGroundRing(triangle, 3, 100.0f, 100.0f));
  EXPECT_FALSE(IsPointInGroundRing(triangle, 2, 100.0f, 1.0f));
  EXPECT_FALSE(IsPointInGroundRing(nullptr, 3, 100.0f, 100.0f));
  SetUpUnitGroupBlock(block_.get());
  GroupOutline* unnamed = Outline({{0.0f, 0.0f}, {100.0f, 200.0f}, {200.0f, 0.0f}});
  unnamed->corners.PushBack(0);
  EXPECT_FALSE(IsPointInGroupOutline(unnamed, 100.0f, 100.0f));
}

TEST_F(UnitGroupOutlineTest, ShapesClassifyBySizeAndOrientation) {
  // Closed rings (the first corner repeated last), measured from the first
  // corner's direction.
  struct Case {
    std::initializer_list<std::pair<float, float>> corners;
    int32_t shapeClass;
  } const cases[] = {
      {{{250, 0}, {500, 250}, {250, 500}, {0, 250}, {250, 0}}, 3},        // 500 x 500
      {{{500, 0}, {1000, 250}, {500, 500}, {0, 250}, {500, 0}}, 1},       // 1,000 across
      {{{1000, 250}, {500, 500}, {0, 250}, {500, 0}, {1000, 250}}, 0},    // 1,000 along
      {{{400, 0}, {800, 350}, {400, 700}, {0, 350}, {400, 0}}, 2},        // 800 x 700
  };
  for (const Case& c : cases) {
    SetUpUnitGroupBlock(block_.get());
    GroupOutline* outline = Outline(c.corners);
    EXPECT_EQ(ClassifyGroupOutline(outline), c.shapeClass);
    PrepareUnitGroups(block_.get());
    EXPECT_EQ(outline->shapeClass, c.shapeClass);
  }
  block_->kinds[0].current[1].scale = 4.0f;
  PrepareUnitGroups(block_.get());
  EXPECT_EQ(block_->kinds[0].current[1].shapeClass, -1);
  EXPECT_EQ(block_->kinds[0].current[1].scale, 1.0f);
}

TEST_F(UnitGroupOutlineTest, RollCopiesTheCurrentOutlineAndEmptiesIt) {
  GroupOutline* outline = Outline({{0.0f, 0.0f}, {10.0f, 0.0f}, {10.0f, 10.0f}});
  outline->word = 7;
  outline->shapeClass = 2;
  outline->corners.cursor = outline->corners.Front()->next;
  block_->kinds[1].passing[2].word = 5;
  block_->indexTables[(1 * kUnitGroupCount + 3) * 2][0] = 4;  // kind 2, group 3: no word, cleared
  block_->indexTables[0][0] = 4;                               // kind 1, group 0: kept
  RollUnitGroupFrame(block_.get());
  const GroupOutline& previous = block_->kinds[0].previous[0];
  EXPECT_EQ(previous.word, 7);
  EXPECT_EQ(previous.shapeClass, 2);
  ASSERT_EQ(previous.corners.count, 3u);
  EXPECT_EQ(previous.corners.cursor, previous.corners.Front()->next);
  EXPECT_EQ(previous.corners.Tail()->value, reinterpret_cast<uintptr_t>(manager_->actors[1302]));
  EXPECT_EQ(outline->corners.count, 0u);
  EXPECT_EQ(outline->word, 0);
  EXPECT_EQ(outline->shapeClass, -1);
  EXPECT_EQ(block_->kinds[1].passing[2].word, 0);
  EXPECT_EQ(block_->indexTables[(1 * kUnitGroupCount + 3) * 2][0], -1);
  EXPECT_EQ(block_->indexTables[0][0], 4);
  // A second roll copies the emptied outline.
  RollUnitGroupFrame(block_.get());
  EXPECT_EQ(block_->kinds[0].previous[0].corners.count, 0u);
  EXPECT_EQ(block_->indexTables[0][0], -1);
}

TEST_F(UnitGroupOutlineTest, RollMovesTheOwnerMapsAndCountsOfBothFamilies) {
  // Maps in the order A, A', C, B, B', D: each map m holds slot m at owner m
  // and its count is 10 + m before the roll.
  for (int32_t m = 0; m < 6; ++m) {
    block_->unitSlots[m][m] = static_cast<int16_t>(m);
    block_->unitSlots[m][149] = static_cast<int16_t>(m);
    block_->counters[m] = 10 + m;
  }
  RollUnitGroupFrame(block_.get());
  struct Case {
    int32_t map, owner, slot, count;
  } const cases[] = {
      {0, 0, -1, 0}, {1, 0, 0, 10}, {1, 1, -1, 10}, {1, 149, 0, 10}, {2, 2, -1, 0},
      {3, 3, -1, 0}, {4, 3, 3, 13}, {4, 4, -1, 13}, {5, 5, -1, 0},   {5, 149, -1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(block_->unitSlots[c.map][c.owner], c.slot) << c.map << " " << c.owner;
    EXPECT_EQ(block_->counters[c.map], c.count) << c.map;
  }
  // A second roll: last frame's maps are this (empty) frame's.
  RollUnitGroupFrame(block_.get());
  EXPECT_EQ(block_->unitSlots[1][0], -1);
  EXPECT_EQ(block_->counters[1], 0);
  EXPECT_EQ(block_->counters[4], 0);

  // Detaching an owner counts down the map it held a slot in.
  block_->unitSlots[0][7] = 2;
  block_->counters[0] = 3;
  block_->unitSlots[3][7] = 1;
  block_->counters[3] = 1;
  block_->counters[1] = 5;
  ClearActorGroupSlot(block_.get(), 7);
  EXPECT_EQ(block_->unitSlots[0][7], -1);
  EXPECT_EQ(block_->unitSlots[3][7], -1);
  EXPECT_EQ(block_->counters[0], 2);
  EXPECT_EQ(block_->counters[3], 0);
  EXPECT_EQ(block_->counters[1], 5);  // last frame's count is left alone
}

}  // namespace

namespace {

struct LinkEffectCalls {
  std::vector<uint32_t> stopped;
  std::vector<uint32_t> ended;
  std::vector<uint32_t> placed;
  std::vector<hxgl::S_VECTOR4> placedFrom;  // each placement's origin
  std::vector<int32_t> created;  // effect ids
  std::vector<int32_t> played;
  std::vector<float> playedScales;
  std::vector<int32_t> restarted;
  std::vector<int32_t> actionEffects;  // actor indices
  uint32_t nextHandle = 500;
};

LinkEffectCalls& LinkEffectLog() {
  static LinkEffectCalls calls;
  return calls;
}

void UseLinkEffectFakes(ActorServices* services) {
  LinkEffectLog() = LinkEffectCalls{};
  services->stopEffect = [](uint32_t handle) { LinkEffectLog().stopped.push_back(handle); };
  services->endEffect = [](uint32_t handle) { LinkEffectLog().ended.push_back(handle); };
  services->placeEffect = [](uint32_t handle, const hxgl::S_MATRIX44* m) {
    LinkEffectLog().placed.push_back(handle);
    LinkEffectLog().placedFrom.push_back(hxgl::S_VECTOR4{m->m[3][0], m->m[3][1], m->m[3][2], 1.0f});
    return handle != 77;  // 77 has gone
  };
  services->createEffect = [](int32_t id, const hxgl::S_MATRIX44*) {
    LinkEffectLog().created.push_back(id);
    return LinkEffectLog().nextHandle++;
  };
  services->playEffectOnce = [](int32_t id, const hxgl::S_MATRIX44* m) {
    LinkEffectLog().played.push_back(id);
    LinkEffectLog().playedScales.push_back(std::sqrt(m->m[2][0] * m->m[2][0] + m->m[2][2] * m->m[2][2]));
  };
  services->startLinkEffects = [](PlayerLinkRecords*, int32_t player) { LinkEffectLog().restarted.push_back(player); };
  services->startActionEffect = [](int32_t, int32_t actor) { LinkEffectLog().actionEffects.push_back(actor); };
}

class LoadedModel : public NodePlaceModel {
 public:
  bool IsLoaded() override { return true; }
};
using LinkedActor = CActDataTmpl<ScriptedAction, ScriptedCollision, ScriptedInput, LoadedModel, CActModuleMotionBase,
                                 ScriptedPosition, ScriptedEffect, ScriptedBehavior, ScriptedStatus>;

TEST_F(PlayerLinksTest, FinishKeepsOrStopsTheLinkEffects) {
  UseLinkEffectFakes(&*services_);
  LinkedActor player;
  LinkedActor target;
  for (LinkedActor* a : {&player, &target}) a->status.owner = a;
  player.status.index = 3;
  target.status.index = 9;
  target.position.Position = hxgl::S_VECTOR4{0.0f, 0.0f, 100.0f, 1.0f};
  target.model.place = hxgl::S_VECTOR4{0.0f, 0.0f, 100.0f, 1.0f};
  CActDataBase* savedPlayer = manager_->actors[3];
  CActDataBase* savedTarget = manager_->actors[9];
  manager_->actors[3] = &player;
  manager_->actors[9] = &target;
  Links()->state[0] = 2;
  Links()->targetHandle[0] = HandleOf(9);
  Links()->partnerHandle[0] = HandleOf(9);
  Links()->linkEffect[0][0] = 41;
  Links()->linkEffect[0][1] = 42;
  Links()->timer[0][0] = 30.0f;
  Links()->timer[0][1] = 30.0f;
  FinishPlayerLinks(Links());
  EXPECT_EQ(LinkEffectLog().placed, (std::vector<uint32_t>{41, 42}));
  // Each beam keeps the span it started on: node 19's for the first, node
  // 20's for the second, from the player's node to the target's.
  ASSERT_EQ(LinkEffectLog().placedFrom.size(), 2u);
  EXPECT_EQ(LinkEffectLog().placedFrom[0].y, 100.0f);
  EXPECT_EQ(LinkEffectLog().placedFrom[1].y, 200.0f);
  EXPECT_EQ(LinkEffectLog().actionEffects, (std::vector<int32_t>{3, 9}));
  // The partner left play: the link effects are started again.
  ScriptedActor* partner = Put(10, 20);
  Links()->partnerHandle[0] = HandleOf(10);
  partner->status.SetFlags(kStatusLeavingPlay, 0);
  Links()->timer[0][1] = 29.0f;  // not the first frame any more
  FinishPlayerLinks(Links());
  EXPECT_EQ(LinkEffectLog().restarted, std::vector<int32_t>{0});
  EXPECT_EQ(LinkEffectLog().actionEffects.size(), 2u);
  // A live partner other than the target: no engagement.
  partner->status.ClearFlags(kStatusLeavingPlay, 0);
  FinishPlayerLinks(Links());
  EXPECT_EQ(Links()->partnerHandle[0], 0xFFFFFFFFu);
  Links()->partnerHandle[0] = HandleOf(9);
  // No engagement: stopped, the partner handle dropped, and the sparks on
  // the end nodes ended with the beams (the target may leave play next).
  Links()->linkEffect[0][0] = 43;
  for (uint32_t i = 0; i < 4; ++i) Links()->actionEffect[0][i] = 61 + i;
  Links()->state[0] = 0;
  FinishPlayerLinks(Links());
  EXPECT_EQ(LinkEffectLog().stopped.back(), 43u);
  EXPECT_EQ(Links()->linkEffect[0][0], 0u);
  EXPECT_EQ(Links()->partnerHandle[0], 0xFFFFFFFFu);
  EXPECT_EQ(LinkEffectLog().ended, (std::vector<uint32_t>{61, 62, 63, 64}));
  for (uint32_t handle : Links()->actionEffect[0]) EXPECT_EQ(handle, 0u);
  manager_->actors[3] = savedPlayer;
  manager_->actors[9] = savedTarget;
}

TEST_F(UnitGroupOutlineTest, FinishPlacesMakesOrStopsEdgeEffects) {
  UseLinkEffectFakes(&*services_);
  GroupOutline* outline = Outline({{0.0f, 0.0f}, {470.0f, 0.0f}, {470.0f, 470.0f}});
  uint32_t* effects = block_->kinds[0].edgeEffects[0];
  // A new count: one new effect per edge of the closed outline.
  FinishUnitGroups(block_.get());
  EXPECT_EQ(LinkEffectLog().created, (std::vector<int32_t>{2441, 2441, 2441}));
  EXPECT_EQ(effects[0], 500u);
  EXPECT_EQ(effects[2], 502u);
  // The same count as the previous copy: moved; a gone handle is dropped.
  RollUnitGroupFrame(block_.get());
  for (const auto& [x, z] : {std::pair{0.0f, 0.0f}, {470.0f, 0.0f}, {470.0f, 470.0f}}) {
    outline->corners.PushBack(reinterpret_cast<uintptr_t>(Put(next_++, 110, x, z)));
  }
  effects[1] = 77;
  FinishUnitGroups(block_.get());
  EXPECT_EQ(LinkEffectLog().placed, (std::vector<uint32_t>{500, 77, 502}));
  EXPECT_EQ(effects[1], 0u);
  // Invalid: stopped.
  RollUnitGroupFrame(block_.get());
  FinishUnitGroups(block_.get());
  EXPECT_EQ(LinkEffectLog().stopped, (std::vector<uint32_t>{500, 502}));
  // A passing outline of kind 2 plays its one-shot effect per edge.
  GroupOutline* passing = &block_->kinds[1].passing[4];
  for (const auto& [x, z] : {std::pair{0.0f, 0.0f}, {470.0f, 0.0f}, {470.0f, 470.0f}}) {
    passing->corners.PushBack(reinterpret_cast<uintptr_t>(Put(next_++, 110, x, z)));
  }
  FinishUnitGroups(block_.get());
  EXPECT_EQ(LinkEffectLog().played, (std::vector<int32_t>{2577, 2577, 2577}));
  EXPECT_NEAR(LinkEffectLog().playedScales[0], 1.0f, 1e-5f);  // (470 + 30) / 500
}

}  // namespace
