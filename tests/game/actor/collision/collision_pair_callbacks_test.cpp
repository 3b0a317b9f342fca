// The collision pair callbacks: the pair filter's marks by kinds and
// owners, the contact handler's actor commands and gimmick notes for solid
// and trigger pairs, the object actor's trigger mark, and both running in
// the collision step of the game world (also after the world is emptied).

#include "game/actor/collision/collision_pair_callbacks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/collision/collision_object.h"
#include "engine/collision/narrow_phase.h"
#include "engine/collision/pairs/geometry_records.h"
#include "game/actor/action/act_module_action_aad.h"
#include "game/actor/collision/collision_world_context.h"
#include "game/actor/core/actor_contact_lists.h"
#include "game/actor/core/actor_contacts.h"
#include "tests/engine/collision/vector_expect.h"
#include "tests/game/actor/core/scripted_actor.h"

namespace {

using hxgl::S_CE_OBJECT;
using hxgl::S_VECTOR4;

struct GimmickNote {
  int32_t stageObject, id, kindIndex;
  S_VECTOR4 vector;
  bool trigger;
};

struct StageLog {
  std::vector<GimmickNote> notes;
  int32_t blocking = 7;  // the stage object that stops characters
};

StageLog& Stage() {
  static StageLog log;
  return log;
}

// A shot actor: the shot action with a bound row, the rest scripted.
using ScriptedShot = CActDataTmpl<CActModuleActionAAD, ScriptedCollision, ScriptedInput, ScriptedModel,
                                  CActModuleMotionBase, ScriptedPosition, ScriptedEffect, ScriptedBehavior,
                                  ScriptedStatus>;

class CollisionPairCallbacksTest : public ScriptedActorTest {
 protected:
  void SetUp() override {
    ScriptedActorTest::SetUp();
    Stage() = StageLog{};
    services_->stageObjectBlocksCharacters = [](int32_t n) { return n == Stage().blocking; };
    services_->queueGimmickContact = [](int32_t n, int32_t id, int32_t kind, const S_VECTOR4* v) {
      Stage().notes.push_back({n, id, kind, *v, false});
    };
    services_->queueGimmickTrigger = [](int32_t n, int32_t id, int32_t kind) {
      Stage().notes.push_back({n, id, kind, {}, true});
    };
    rowTables_.reserve(32);  // shots keep a pointer to the row table
    CreateCollisionWorldContext();
    ASSERT_NE(GetCollisionWorld(), nullptr) << "the heap needs room for the world's arena";
  }
  void TearDown() override {
    DestroyCollisionWorldContext();
    for (const std::unique_ptr<ScriptedShot>& shot : shots_) {
      if (manager_->actors[shot->status.index] == shot.get()) manager_->actors[shot->status.index] = nullptr;
    }
    ScriptedActorTest::TearDown();
  }

  // A sphere of the kind owned by `owner`, in the table only (mode 3)
  // unless a mode is given.
  S_CE_OBJECT* Make(int32_t kind, int32_t owner, const S_VECTOR4& centre = {0, 0, 0, 1}, int32_t mode = 3) {
    const hxgl::S_CE_SPHERE sphere = {centre, 50.0f};
    const int32_t id = AddCollisionSphere(&sphere, kind, mode);
    EXPECT_GE(id, 0);
    SetCollisionOwner(id, static_cast<uint32_t>(owner));
    return GetCollisionObject(id);
  }

  ScriptedShot* PutShot(int32_t index, int32_t kind, float speed, uint32_t rowWord1) {
    shots_.push_back(std::make_unique<ScriptedShot>());
    ScriptedShot* shot = shots_.back().get();
    shot->status.kind = kind;
    shot->status.index = index;
    shot->status.owner = shot;
    shot->action.status = &shot->status;
    shot->position.MoveSpeed = speed;
    rows_.push_back(std::make_unique<uint8_t[]>(160));
    std::memset(rows_.back().get(), 0, 160);
    std::memcpy(rows_.back().get() + 4, &rowWord1, 4);
    rowTables_.push_back(rows_.back().get());
    manager_->actors[index] = shot;
    return shot;
  }

  std::vector<std::unique_ptr<ScriptedShot>> shots_;
  std::vector<std::unique_ptr<uint8_t[]>> rows_;
  std::vector<const uint8_t*> rowTables_;
};

int32_t Filter(S_CE_OBJECT* a, S_CE_OBJECT* b, int32_t state = hxgl::kCePairUnmarked) {
  hxgl::CCollisionBpPair pair = {a, b, nullptr, state};
  EXPECT_EQ(PairFilter(&pair), 0u);
  return pair.queryKind;
}

constexpr int32_t kNone = hxgl::kCePairUnmarked;
constexpr int32_t kTrigger = kPairStateTrigger;
constexpr int32_t kSolid = kPairStateSolid;

TEST_F(CollisionPairCallbacksTest, PairFilterMarksByKindsAndOwners) {
  ActorContactLists* lists = &manager_->contacts;
  RegisterContactObject(lists, 1260, 3);
  RegisterContactObject(lists, 1261, 3);
  RegisterContactObject(lists, 1262, 4);
  SetActorMark(lists, 12);  // actor 12 is not available to rider bodies
  struct Case {
    int32_t kindA, ownerA, kindB, ownerB;
    int32_t state;
  };
  const Case cases[] = {
      {0, 1, 0, 2, kSolid},             // two actor bodies
      {0, 1, 4, 1260, kTrigger},        // body and object actor, either order
      {4, 1260, 0, 1, kTrigger},
      {0, 530, 4, 1260, kNone},         // a summon ignores everything
      {0, 5, 0, 5, kSolid},             // bodies of one actor: the rule does not ask
      {4, 1260, 4, 1261, kTrigger},     // objects of one group
      {4, 1260, 4, 1262, kNone},        // of two groups
      {0, 1, 6, 2, kTrigger},           // other actor bodies
      {10, 2, 0, 1, kTrigger},
      {0, 1, 5, 2, kNone},              // kind 5 (physics boxes) never
      {0, 1, 9, 2, kTrigger},           // a rider's third body: the body's owner available
      {0, 12, 9, 2, kNone},
      {9, 2, 0, 12, kNone},
      {9, 12, 0, 1, kTrigger},
      {0, 530, 9, 2, kTrigger},         // ids 525..554 are always available
      {0, 1, 2, 7, kSolid},             // stage objects that stop characters, either order
      {2, 7, 0, 1, kSolid},
      {11, 7, 0, 1, kSolid},
      {0, 1, 2, 8, kTrigger},           // a kind-2 object that lets them through
      {2, 8, 0, 1, kNone},
      {3, 8, 0, 1, kTrigger},           // gimmicks report in both orders
      {0, 1, 11, 8, kTrigger},
      {3, 8, 4, 1260, kTrigger},        // gimmicks and object actors
      {4, 1260, 11, 8, kTrigger},
      {2, 8, 4, 1260, kNone},
      {1, 1, 0, 1, kNone},              // stage meshes are no rule's
      {6, 1, 7, 2, kNone},
  };
  for (const Case& c : cases) {
    S_CE_OBJECT* a = Make(c.kindA, c.ownerA);
    S_CE_OBJECT* b = Make(c.kindB, c.ownerB);
    EXPECT_EQ(Filter(a, b), c.state) << c.kindA << "/" << c.ownerA << " " << c.kindB << "/" << c.ownerB;
    ClearAllCollisionObjects();
  }
}

TEST_F(CollisionPairCallbacksTest, AMarkIsNeverDowngradedAndMissingObjectsAreLeftAlone) {
  S_CE_OBJECT* body = Make(0, 1);
  S_CE_OBJECT* other = Make(0, 2);
  S_CE_OBJECT* object = Make(4, 1260);
  EXPECT_EQ(Filter(body, object, kSolid), kSolid);    // a trigger rule after a solid mark
  EXPECT_EQ(Filter(body, other, kTrigger), kSolid);   // a solid rule upgrades a trigger
  EXPECT_EQ(Filter(body, body), kNone);
  EXPECT_EQ(Filter(body, nullptr), kNone);
  EXPECT_EQ(Filter(nullptr, body), kNone);
  hxgl::CCollisionBpPair pair = {body, other, &pair, kNone};
  PairFilter(&pair);
  EXPECT_EQ(pair.extraData, nullptr) << "a marked record is (a, b, 0, state)";
}

hxgl::S_CE_BNP_OUTPUT Touching(const S_VECTOR4& pointA, const S_VECTOR4& pointB, int32_t result = 1) {
  hxgl::S_CE_BNP_OUTPUT output;
  std::memset(&output, 0, sizeof output);
  output.pair.pointA = pointA;
  output.pair.pointB = pointB;
  output.pair.result = result;
  return output;
}

void Deliver(S_CE_OBJECT* a, S_CE_OBJECT* b, int32_t state, hxgl::S_CE_BNP_OUTPUT output, void* extra = nullptr) {
  hxgl::S_CE_BNP_INPUT input = {a, b, extra, state};
  EXPECT_EQ(ContactHandler(&input, &output), 0u);
}

TEST_F(CollisionPairCallbacksTest, SolidContactsPushBodiesAndNameTheActorFirstAgainstTheStage) {
  ScriptedActor* one = Put(1, 20);
  ScriptedActor* two = Put(2, 20);
  S_CE_OBJECT* bodyOne = Make(0, 1);
  S_CE_OBJECT* bodyTwo = Make(0, 2);
  S_CE_OBJECT* gate = Make(3, 7);
  S_CE_OBJECT* wall = Make(2, 9);
  const S_VECTOR4 actorPoint = {10, 0, 0, 1};
  const S_VECTOR4 stagePoint = {14, 0, 3, 1};

  // Two bodies: equal weights, half the vector each, in opposite directions.
  Deliver(bodyOne, bodyTwo, kSolid, Touching(actorPoint, stagePoint));
  ASSERT_EQ(one->collision.pushes.size(), 1u);
  ASSERT_EQ(two->collision.pushes.size(), 1u);
  EXPECT_TRUE(VecEq(one->collision.pushes[0], {2, 0, 1.5f, 1}));
  EXPECT_TRUE(VecEq(two->collision.pushes[0], {-2, 0, -1.5f, 1}));

  // Whichever order the engine offers them in, the actor is named first
  // and the vector runs from the actor's point to the stage object's; the
  // gimmick hears the actor's id and kind.
  for (const bool actorFirst : {true, false}) {
    SCOPED_TRACE(actorFirst);
    Stage().notes.clear();
    one->collision.notified.clear();
    if (actorFirst) {
      Deliver(bodyOne, gate, kSolid, Touching(actorPoint, stagePoint));
    } else {
      Deliver(gate, bodyOne, kSolid, Touching(stagePoint, actorPoint));
    }
    ASSERT_EQ(one->collision.notified.size(), 1u);
    EXPECT_EQ(one->collision.notified[0], 7);
    ASSERT_EQ(Stage().notes.size(), 1u);
    EXPECT_EQ(Stage().notes[0].stageObject, 7);
    EXPECT_EQ(Stage().notes[0].id, GetCollisionId(bodyOne));
    EXPECT_EQ(Stage().notes[0].kindIndex, 0);
    EXPECT_FALSE(Stage().notes[0].trigger);
    EXPECT_TRUE(VecEq(Stage().notes[0].vector, {4, 0, 3, 1}));
  }

  // A kind-2 wall stops the actor but takes no gimmick note.
  Stage().notes.clear();
  one->collision.notified.clear();
  Deliver(wall, bodyOne, kSolid, Touching(stagePoint, actorPoint));
  EXPECT_EQ(one->collision.notified, std::vector<int32_t>{9});
  EXPECT_TRUE(Stage().notes.empty());
}

TEST_F(CollisionPairCallbacksTest, TriggerContactsListActorsAndNoteGimmicks) {
  Put(1, 20);
  Put(2, 20);
  ScriptedShot* shot = PutShot(1260, 110, 5.0f, 0x1000);
  shot->action.BindParamRecord(rowTables_.data(), 0);
  S_CE_OBJECT* body = Make(0, 1);
  S_CE_OBJECT* horse = Make(6, 2);
  S_CE_OBJECT* object = Make(4, 1260);
  S_CE_OBJECT* gate = Make(3, 7);
  S_CE_OBJECT* door = Make(11, 8);
  const hxgl::S_CE_BNP_OUTPUT touch = Touching({1, 2, 3, 1}, {4, 5, 6, 1});
  ActorContactLists* lists = &manager_->contacts;

  Deliver(body, horse, kTrigger, touch);
  ASSERT_EQ(lists->count, 1);
  EXPECT_EQ(lists->contacts[0][0], 1);
  EXPECT_EQ(lists->contacts[0][1], 2);

  Deliver(object, body, kTrigger, touch);
  EXPECT_EQ(lists->damage.pairCount, 1) << "an object meeting a body is a damage pair";

  Deliver(gate, object, kTrigger, touch);
  ASSERT_EQ(Stage().notes.size(), 1u);
  EXPECT_TRUE(Stage().notes[0].trigger);
  EXPECT_EQ(Stage().notes[0].stageObject, 7);
  EXPECT_EQ(Stage().notes[0].id, GetCollisionId(object));
  EXPECT_EQ(Stage().notes[0].kindIndex, 4);
  EXPECT_NE(shot->action.actionFlags & kShotFlagEndEventA, 0u) << "the shot ends on the gimmick";

  Stage().notes.clear();
  Deliver(door, body, kTrigger, touch);
  Deliver(body, door, kTrigger, touch);
  ASSERT_EQ(Stage().notes.size(), 2u);
  for (const GimmickNote& note : Stage().notes) {
    EXPECT_FALSE(note.trigger);
    EXPECT_EQ(note.stageObject, 8);
    EXPECT_EQ(note.kindIndex, 0);
    EXPECT_TRUE(VecEq(note.vector, {0, 0, 0, 0}));
  }
}

TEST_F(CollisionPairCallbacksTest, ContactsWithoutATouchOrFromAnotherUserAreIgnored) {
  ScriptedActor* one = Put(1, 20);
  Put(2, 20);
  S_CE_OBJECT* a = Make(0, 1);
  S_CE_OBJECT* b = Make(0, 2);
  int32_t other = 0;
  Deliver(a, b, kSolid, Touching({0, 0, 0, 1}, {1, 0, 0, 1}, 0));
  Deliver(a, b, kSolid, Touching({0, 0, 0, 1}, {1, 0, 0, 1}), &other);  // a requested contact set
  Deliver(a, b, kNone, Touching({0, 0, 0, 1}, {1, 0, 0, 1}));
  hxgl::S_CE_BNP_OUTPUT output = Touching({0, 0, 0, 1}, {1, 0, 0, 1});
  EXPECT_EQ(ContactHandler(nullptr, &output), 0u);
  hxgl::S_CE_BNP_INPUT input = {a, nullptr, nullptr, kSolid};
  EXPECT_EQ(ContactHandler(&input, &output), 0u);
  EXPECT_TRUE(one->collision.pushes.empty());
}

TEST_F(CollisionPairCallbacksTest, ObjectTriggeredOnlyWhenMovingOwnedAndAskedByItsRow) {
  struct Case {
    const char* name;
    int32_t kind;
    float speed;
    uint32_t rowWord1;
    bool owned, bound;
    bool ends;
  };
  const Case cases[] = {
      {"moving shot with the row bit", 110, 5.0f, 0x1000, true, true, true},
      {"backwards counts as moving", 107, -1.0f, 0x1000, true, true, true},
      {"standing still", 110, 1e-6f, 0x1000, true, true, false},
      {"row without the bit", 110, 5.0f, 0x800, true, true, false},
      {"no owner", 110, 5.0f, 0x1000, false, true, false},
      {"no row", 110, 5.0f, 0x1000, true, false, false},
      {"not an object kind", 100, 5.0f, 0x1000, true, true, false},
  };
  int32_t index = 1260;
  for (const Case& c : cases) {
    ScriptedShot* shot = PutShot(index, c.kind, c.speed, c.rowWord1);
    if (!c.owned) shot->status.owner = nullptr;
    if (c.bound) shot->action.BindParamRecord(rowTables_.data(), static_cast<int32_t>(rowTables_.size()) - 1);
    MarkObjectTriggered(index);
    EXPECT_EQ((shot->action.actionFlags & kShotFlagEndEventA) != 0, c.ends) << c.name;
    ++index;
  }
  MarkObjectTriggered(1500);  // an empty slot
  MarkObjectTriggered(-1);
}

TEST_F(CollisionPairCallbacksTest, TheStepRunsBothCallbacksAlsoAfterTheWorldWasEmptied) {
  ScriptedActor* one = Put(1, 20);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Stage().notes.clear();
    one->collision.notified.clear();
    // Overlapping spheres in the world: an actor body and a blocking gate.
    S_CE_OBJECT* body = Make(0, 1, {0, 0, 0, 1}, 0);
    S_CE_OBJECT* gate = Make(3, 7, {60, 0, 0, 1}, 0);
    S_CE_OBJECT* far = Make(0, 2, {5000, 0, 0, 1}, 0);
    ASSERT_NE(far, nullptr);
    BeginCollisionWorldUpdate();
    EXPECT_EQ(one->collision.notified, std::vector<int32_t>{7});
    ASSERT_EQ(Stage().notes.size(), 1u);
    EXPECT_EQ(Stage().notes[0].id, GetCollisionId(body));
    // The gate's deepest point (x 10) less the body's (x 50): the push
    // that takes the body out of the gate, by the 40 they overlap.
    EXPECT_FLOAT_EQ(Stage().notes[0].vector.x, -40.0f);
    EXPECT_FLOAT_EQ(Stage().notes[0].vector.y, 0.0f);
    (void)gate;
    ClearAllCollisionObjects();  // the stage is rebuilt
  }
}

}  // namespace
