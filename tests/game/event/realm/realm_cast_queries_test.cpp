/*
 * Checks the per-actor questions asked about a realm event's cast, such as motion, facing, talk
 * and reach. The fixture puts a playing request with a three-member record into the global
 * gDemoRequest; some queries take a record or request as an argument, the others reach the cast
 * through that global. A query turns a demo actor index into the cast member bound to it and reads
 * one of its fields, or gives a neutral answer (false, 0 or -1) when a gate refuses it. The tests
 * open and close these gates by changing the request's state, the record's slot or the global
 * event scene in place. SetUp and TearDown save and restore the three globals, so no test leaves
 * its own objects behind in them.
 */
#include "game/event/realm/realm_cast_queries.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "game/event/demo/demo_event_scene.h"
#include "game/event/demo/demo_object_tables.h"
#include "game/event/realm/realm_event_cast.h"
#include "game/event/realm/realm_event_player.h"

namespace {

// A realm event playing (state 7) on a record in slot 3 whose cast binds
// actors 300 (cast id 1, the player), 301 (cast id 2) and 449 (cast id 3),
// with one prop on actor 302.
class RealmCastQueries : public ::testing::Test {
 protected:
  void SetUp() override {
    savedRequest_ = gDemoRequest;
    savedScene_ = gDemoEventScene;
    savedDemoId_ = DemoRequestedDemoId;
    // The vector gets its final size before record_.cast borrows its data below. A test that grows
    // cast_ later would leave the record pointing at freed storage.
    cast_.resize(3);
    const int32_t actors[] = {300, 301, 449};
    for (int32_t i = 0; i < 3; ++i) {
      InitEventCastEntry(&cast_[i]);
      cast_[i].head.actorIndex = actors[i];
      cast_[i].head.indexAssigned = 1;
      cast_[i].source.castId = static_cast<int16_t>(i + 1);
      cast_[i].source.group = -1;
      // Each motion id names its member and its place in the list: word 7 of the third member is
      // 100 * 3 + 7 = 307. Links and params are the same for all members, 10 + n and 20 + n.
      for (int32_t n = 0; n < 8; ++n) {
        cast_[i].head.motionIds[n] = 100 * (i + 1) + n;
        cast_[i].head.motionLinks[n] = 10 + n;
        cast_[i].head.motionParams[n] = 20 + n;
      }
    }
    // 2308 is the row the player query accepts. 2309 sits right beside it to show that a
    // neighbouring row is refused, and 500 is the row the left cast is searched for in the last
    // test.
    cast_[0].head.characterRow = 2308;
    cast_[1].head.characterRow = 500;
    cast_[2].head.characterRow = 2309;
    record_.cast = cast_.data();
    record_.castCount = 3;
    record_.castCapacity = 3;
    prop_.actorIndex = 302;
    prop_.rotation[1] = 0.75f;
    record_.props = &prop_;
    record_.propCount = 1;
    record_.slot = 3;
    request_->current = &record_;
    request_->state = kRealmEventPlaying;
    gDemoRequest = request_.get();
    gDemoEventScene = nullptr;
  }
  void TearDown() override {
    // The global must let go of request_ here, because the fixture frees it right after.
    gDemoRequest = savedRequest_;
    gDemoEventScene = savedScene_;
    DemoRequestedDemoId = savedDemoId_;
  }

  std::unique_ptr<DemoRequest> request_ = std::make_unique<DemoRequest>();
  RealmEventRecord record_;
  std::vector<EventCastEntry> cast_;
  EventPropEntry prop_{};
  DemoRequest* savedRequest_ = nullptr;
  DemoEventScene* savedScene_ = nullptr;
  int32_t savedDemoId_ = -1;
};

TEST_F(RealmCastQueries, NeutralWithoutThePlayer) {
  gDemoRequest = nullptr;
  // The cast's lowest and highest bound actors, and the indices just outside them.
  for (int32_t actor : {299, 300, 449, 450}) {
    SCOPED_TRACE(actor);
    EXPECT_FALSE(IsCastPlayerCharacter(nullptr, actor));
    EXPECT_FALSE(IsCastUnseen(nullptr, actor));
    EXPECT_FALSE(IsCastArrived(nullptr, actor));
    EXPECT_FALSE(IsCastTurning(actor));
    EXPECT_FLOAT_EQ(GetCastFacing(actor), 0.0f);
    EXPECT_EQ(GetCastTalkValue(actor), -1);
    EXPECT_FLOAT_EQ(GetCastHoldTime(actor), 0.0f);
    EXPECT_EQ(GetCastMotion(actor), -1);
    EXPECT_FLOAT_EQ(GetCastStepFacing(actor), 0.0f);
    EXPECT_FALSE(IsCastTalking(actor));
    EXPECT_FALSE(IsCastStill(actor));
    EXPECT_EQ(GetCastMotionId(actor, 0), -1);
    EXPECT_EQ(GetCastMotionLink(actor, 0), -1);
    EXPECT_EQ(GetCastMotionParam(actor, 0), -1);
    EXPECT_FLOAT_EQ(GetLeftCastActionValue(nullptr, actor), 0.0f);
  }
}

TEST_F(RealmCastQueries, GivenRecordQueries) {
  EXPECT_TRUE(IsCastPlayerCharacter(&record_, 300));
  EXPECT_FALSE(IsCastPlayerCharacter(&record_, 449));  // 2309 is not the player entry
  EXPECT_FALSE(IsCastPlayerCharacter(&record_, 299));
  cast_[1].unseen = 1;
  // Walk state 3 is the one that counts as arrived. Member 300 keeps the state of a fresh entry
  // and so has not.
  cast_[1].walk.state = 3;
  EXPECT_TRUE(IsCastUnseen(&record_, 301));
  EXPECT_TRUE(IsCastArrived(&record_, 301));
  EXPECT_FALSE(IsCastArrived(&record_, 300));
  EXPECT_FALSE(IsCastUnseen(&record_, 450));
}

TEST_F(RealmCastQueries, TurningNeedsACurrentTalkAndOneTurn) {
  EventTalkEntry& talk = record_.tables.talks[0];
  // Speaker and listener are cast ids, not actor indices: 1 is actor 300 and 2 is actor 301. Actor
  // 449 has id 3 and takes no part in the talk.
  talk.speaker = 1;
  talk.listener = 2;
  // With the same counter on everyone, the differing answers below can only come from the talk
  // roles.
  for (EventCastEntry& member : cast_) member.turnCounter = 1;
  record_.talk.current = -1;
  EXPECT_FALSE(IsCastTurning(300));
  record_.talk.current = 0;
  EXPECT_TRUE(IsCastTurning(300));   // the speaker
  EXPECT_FALSE(IsCastTurning(301));  // the listener
  EXPECT_TRUE(IsCastTurning(449));   // neither
  cast_[0].turnCounter = 2;
  EXPECT_FALSE(IsCastTurning(300));
}

TEST_F(RealmCastQueries, FacingTalkValueAndTheSlotGate) {
  // The source holds degrees while the query answers in radians, so 90 comes back as pi / 2.
  cast_[1].source.facing = 90;
  cast_[1].source.talk = 6;
  EXPECT_NEAR(GetCastFacing(301), 1.5707963f, 1e-5f);
  EXPECT_EQ(GetCastTalkValue(301), 6);
  // Slots run from 0 to 49, so 50 is the first one refused.
  record_.slot = 50;
  EXPECT_EQ(GetCastTalkValue(301), -1);
  EXPECT_NEAR(GetCastFacing(301), 1.5707963f, 1e-5f);  // no slot gate
}

TEST_F(RealmCastQueries, FullGateQueries) {
  cast_[1].motion = 42;
  cast_[1].stepFacing = 2.0f;
  cast_[1].talkState = 2;
  cast_[2].talkState = 1;
  // Actor 301 has group -1 and answers with its own 300. Actor 449 is in group 4, so
  // groupReach[4], 120, is used instead of its own reach.
  cast_[1].reach = 300.0f;
  cast_[2].source.group = 4;
  record_.groupReach[4] = 120.0f;
  EXPECT_EQ(GetCastMotion(301), 42);
  EXPECT_FLOAT_EQ(GetCastStepFacing(301), 2.0f);
  EXPECT_FLOAT_EQ(GetCastStepFacing(302), 0.75f);  // the prop's facing
  EXPECT_EQ(GetCastMotion(302), -1);
  EXPECT_TRUE(IsCastTalking(301));
  EXPECT_FALSE(IsCastStill(301));
  EXPECT_TRUE(IsCastStill(449));
  EXPECT_FLOAT_EQ(GetCastHoldTime(301), 300.0f);  // no group: its own reach
  EXPECT_FLOAT_EQ(GetCastHoldTime(449), 120.0f);  // its group's reach
  request_->state = 5;
  EXPECT_FLOAT_EQ(GetCastHoldTime(301), 0.0f);  // only in states 7, 8 and 10
  EXPECT_EQ(GetCastMotion(301), 42);

  // An idle or between-scenes player, or a record without a slot, answers
  // neutrally.
  for (int32_t state : {-1, 15}) {
    request_->state = state;
    EXPECT_EQ(GetCastMotion(301), -1);
    EXPECT_FALSE(IsCastTalking(301));
  }
  // Back to a state that answers, so that the missing slot alone causes the refusal.
  request_->state = kRealmEventPlaying;
  record_.slot = -1;
  EXPECT_EQ(GetCastMotion(301), -1);
}

TEST_F(RealmCastQueries, AnIndexTheEventSceneOwnsIsNotTheRealmEventsToAnswer) {
  cast_[1].motion = 42;
  auto table = std::make_unique<DemoActorTable>();
  DemoActorHead sceneHead;
  sceneHead.listKind = 0;
  for (int32_t n = 0; n < 8; ++n) sceneHead.motionIds[n] = 900 + n;
  // The table is indexed from demo actor 300, so entry 1 claims actor 301, which is also bound to
  // the realm cast's second member.
  table->byIndex[1] = &sceneHead;
  DemoSceneEntry entry;
  DemoEventScene scene;
  scene.entries = &entry;
  scene.currentEntry = 0;
  scene.state = kDemoScenePlaying;
  scene.actorTable = table.get();
  gDemoEventScene = &scene;
  DemoRequestedDemoId = 3;

  EXPECT_EQ(GetCastMotion(301), -1);
  EXPECT_FALSE(IsCastTalking(301));
  // The motion words come from the scene's entry itself.
  EXPECT_EQ(GetCastMotionId(301, 7), 907);
  // The scene still owns the index here, so the answer is -1 and does not fall back to the cast
  // member's own word, 100 * 2 + 7 = 207.
  DemoRequestedDemoId = 40;
  EXPECT_EQ(GetCastMotionId(301, 7), -1);
  DemoRequestedDemoId = 3;
  scene.currentEntry = -1;
  EXPECT_EQ(GetCastMotionId(301, 7), -1);

  // A scene that does not run leaves the index to the realm event.
  scene.currentEntry = 0;
  scene.state = kDemoSceneStateNone;
  EXPECT_EQ(GetCastMotion(301), 42);
}

TEST_F(RealmCastQueries, MotionWordsOfTheCastMember) {
  // Lists hold eight words, 0 to 7. Word 0 of the third member is 300, link 3 is 10 + 3 and param
  // 5 is 20 + 5; 8 and -1 fall outside the list.
  EXPECT_EQ(GetCastMotionId(449, 0), 300);
  EXPECT_EQ(GetCastMotionId(449, 7), 307);
  EXPECT_EQ(GetCastMotionLink(300, 3), 13);
  EXPECT_EQ(GetCastMotionParam(301, 5), 25);
  EXPECT_EQ(GetCastMotionId(449, 8), -1);
  EXPECT_EQ(GetCastMotionId(449, -1), -1);
  record_.slot = 50;
  EXPECT_EQ(GetCastMotionId(449, 0), -1);
}

TEST_F(RealmCastQueries, LeftCastActionValueMatchesRowAndMotion) {
  EXPECT_FLOAT_EQ(GetLeftCastActionValue(request_.get(), 301), 0.0f);  // no previous cast
  std::vector<EventCastEntry> left(2);
  for (EventCastEntry& e : left) InitEventCastEntry(&e);
  // Both left members share row 500 with actor 301, so the row alone cannot decide. Motion 42
  // picks the second one and its 8.0; once the member's motion is 10, neither matches and the
  // value is 0.
  left[0].head.characterRow = 500;
  left[0].motion = 9;
  left[0].actionValue = 4.0f;
  left[1].head.characterRow = 500;
  left[1].motion = 42;
  left[1].actionValue = 8.0f;
  RealmEventRecord before;
  before.cast = left.data();
  before.castCount = 2;
  request_->previousCast = &before;
  cast_[1].motion = 42;
  EXPECT_FLOAT_EQ(GetLeftCastActionValue(request_.get(), 301), 8.0f);
  cast_[1].motion = 10;
  EXPECT_FLOAT_EQ(GetLeftCastActionValue(request_.get(), 301), 0.0f);
  EXPECT_FLOAT_EQ(GetLeftCastActionValue(request_.get(), 450), 0.0f);
}

}  // namespace
