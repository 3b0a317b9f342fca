/*
 * The tests set up a small cast on an event record and check how its members are found by cast id,
 * by bound actor or by position in the cast, and what comes back when nothing is found. Some
 * functions take a record, some take a request and read its current record, and the "Current" ones
 * go through the global request, so the fixture links all three. A test then alters a few fields
 * and calls the lookups. A miss gives -1 for numbers, false for questions and the origin with w 1
 * for positions.
 */
#include "game/event/realm/realm_event_lookups.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "game/actor/core/actor_factory.h"
#include "game/event/demo/demo_services.h"
#include "game/event/realm/realm_event_cast.h"
#include "game/event/realm/realm_event_player.h"
#include "tests/game/actor/core/actor_fixture.h"
#include "tests/support/scoped_services.h"

namespace {

void ExpectVector(const hxgl::S_VECTOR4& v, float x, float y, float z, float w) {
  EXPECT_FLOAT_EQ(v.x, x);
  EXPECT_FLOAT_EQ(v.y, y);
  EXPECT_FLOAT_EQ(v.z, z);
  EXPECT_FLOAT_EQ(v.w, w);
}

// The global player on a record in slot 3 whose cast binds actors 300 (cast
// id 1, row 2308), 301 (cast id 2, row 500) and 449 (cast id 3, row 2309).
// The actor manager is up so that an unbound member can take an index.
class RealmEventLookups : public ActorCoreTest {
 protected:
  void SetUp() override {
    ActorCoreTest::SetUp();
    ResetPool2IndexRing(manager_);
    // Saved before the global is overwritten below, since tests also set it to null or to a local
    // request, and TearDown must put the earlier pointer back.
    savedRequest_ = gDemoRequest;
    const int32_t actors[] = {300, 301, 449};
    const int32_t rows[] = {2308, 500, 2309};
    for (int32_t i = 0; i < 3; ++i) {
      InitEventCastEntry(&cast_[i]);
      cast_[i].head.actorIndex = actors[i];
      cast_[i].head.indexAssigned = 1;
      cast_[i].head.characterRow = rows[i];
      // x is 10, 20 and 30 and the motion 40, 41 and 42, so a returned value tells which member
      // answered.
      cast_[i].head.position = {10.0f * static_cast<float>(i + 1), 0.0f, 5.0f, 1.0f};
      cast_[i].source.castId = static_cast<int16_t>(i + 1);
      cast_[i].motion = 40 + i;
    }
    record_.cast = cast_;
    record_.castCount = 3;
    record_.castCapacity = 3;
    record_.slot = 3;
    request_->current = &record_;
    request_->state = kRealmEventPlaying;
    gDemoRequest = request_.get();
  }
  void TearDown() override {
    gDemoRequest = savedRequest_;
    ActorCoreTest::TearDown();
  }

  std::unique_ptr<DemoRequest> request_ = std::make_unique<DemoRequest>();
  RealmEventRecord record_;
  EventCastEntry cast_[3];
  DemoRequest* savedRequest_ = nullptr;
};

TEST_F(RealmEventLookups, CastIdLookupsFindTheFirstMatchingMember) {
  // No member has cast id 70. With chosen slot 4 it resolves to the member whose substitute is 4,
  // which is member 1 with row 500 and actor 301.
  cast_[1].source.substitute = 4;
  struct Case {
    int32_t castId;
    int32_t chosenSlot;
    int32_t row;
    int32_t actor;
  };
  const Case cases[] = {
      {1, -1, 2308, 300}, {3, -1, 2309, 449},
      {9, -1, -1, -1},    {-1, -1, -1, -1},   // none has the id; no id at all
      {70, 4, 500, 301},                      // the chosen substitute slot's member
      {70, -1, -1, -1},                       // no chosen slot names nobody
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.castId);
    // The fixture's request is also the global one, so this slot reaches the record forms and the
    // current forms alike.
    request_->chosenSlot = c.chosenSlot;
    EXPECT_EQ(GetCastRowById(&record_, c.castId), c.row);
    EXPECT_EQ(GetCastActorById(&record_, c.castId), c.actor);
    EXPECT_EQ(GetCurrentCastRowById(c.castId), c.row);
    EXPECT_EQ(GetCurrentCastActorById(c.castId), c.actor);
  }
  EXPECT_EQ(GetCastRowById(nullptr, 1), -1);
  EXPECT_EQ(GetCastActorById(nullptr, 1), -1);
  // The entry with cast id 1 is still in the array; the count alone ends the search.
  record_.castCount = 0;
  EXPECT_EQ(GetCastRowById(&record_, 1), -1);
}

TEST_F(RealmEventLookups, CurrentRowNeedsAnEventSlotButTheActorDoesNot) {
  // Slot 50 is the first one the row lookup refuses and 49 the last it accepts. The actor lookup
  // ignores the slot.
  record_.slot = 50;
  EXPECT_EQ(GetCurrentCastRowById(2), -1);
  EXPECT_EQ(GetCurrentCastActorById(2), 301);
  record_.slot = 49;
  EXPECT_EQ(GetCurrentCastRowById(2), 500);
  gDemoRequest->current = nullptr;
  EXPECT_EQ(GetCurrentCastActorById(2), -1);
  gDemoRequest = nullptr;
  EXPECT_EQ(GetCurrentCastRowById(2), -1);
  EXPECT_EQ(GetCurrentCastActorById(2), -1);
}

TEST_F(RealmEventLookups, ActorLookupBindsAnUnboundMemberOnce) {
  cast_[1].head.actorIndex = -1;
  cast_[1].head.indexAssigned = 0;
  const int32_t actor = GetCastActorById(&record_, 2);
  // A fresh index comes from the range 300 to 449, and the assigned mark set with it makes the
  // second lookup return the same actor.
  EXPECT_GE(actor, 300);
  EXPECT_LE(actor, 449);
  EXPECT_EQ(cast_[1].head.indexAssigned, 1);
  EXPECT_EQ(GetCastActorById(&record_, 2), actor);
}

TEST_F(RealmEventLookups, ViaIdQueriesAnswerForTheFirstMemberWithTheActorsCastId) {
  // Actor 449's member shares cast id 2 with actor 301's, which comes first.
  cast_[2].source.castId = 2;
  // Two steps: actor 449 leads to member 2, whose cast id 2 leads to member 1. The answer is
  // therefore motion 41 and x 20, not member 2's own 42 and 30.
  EXPECT_EQ(GetCastMotionViaId(&record_, 449), 41);
  ExpectVector(GetCastPositionViaId(&record_, 449), 20.0f, 0.0f, 5.0f, 1.0f);
  EXPECT_EQ(GetCastMotionViaId(&record_, 300), 40);
  // An actor no member is bound to, and a member without a cast id.
  EXPECT_EQ(GetCastMotionViaId(&record_, 302), -1);
  ExpectVector(GetCastPositionViaId(&record_, 302), 0.0f, 0.0f, 0.0f, 1.0f);
  // Actor 300 is still bound to member 0, but without a cast id the second step has nothing to
  // search for.
  cast_[0].source.castId = -1;
  EXPECT_EQ(GetCastMotionViaId(&record_, 300), -1);
  ExpectVector(GetCastPositionViaId(&record_, 300), 0.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_EQ(GetCastMotionViaId(nullptr, 300), -1);
}

TEST_F(RealmEventLookups, WalkFacingOfWalkStateZero) {
  cast_[1].walk.state = 0;
  // Member 1 stands at (20, 0, 5), so the offset to the target is 0 in x and 100 in z, which gives
  // facing 0.
  cast_[1].walk.target = {20.0f, 0.0f, 105.0f, 1.0f};  // straight ahead on z
  cast_[0].walk.state = 1;
  // A marker value that shows whether the output was written; a refused query must leave it as it
  // was.
  float facing = -9.0f;
  EXPECT_TRUE(GetCastWalkFacingType0(1, &facing));
  EXPECT_NEAR(facing, 0.0f, 1e-6f);
  for (int32_t position : {0, 2, -1, 3}) {  // walk state 1, at rest, outside the cast
    SCOPED_TRACE(position);
    facing = -9.0f;
    EXPECT_FALSE(GetCastWalkFacingType0(position, &facing));
    EXPECT_FLOAT_EQ(facing, -9.0f);
  }
  gDemoRequest = nullptr;
  EXPECT_FALSE(GetCastWalkFacingType0(1, &facing));
}

TEST_F(RealmEventLookups, RequestFormsReadTheGivenRequestsCurrentRecord) {
  cast_[1].unseen = 1;
  cast_[1].walk.state = 3;
  // The source facing is in degrees and the query answers in radians: 90 becomes 1.5707964.
  cast_[1].source.facing = 90;
  DemoRequest other;
  other.current = &record_;
  gDemoRequest = nullptr;  // the given request, not the global one
  EXPECT_TRUE(IsRequestCastPlayerCharacter(&other, 300));
  EXPECT_FALSE(IsRequestCastPlayerCharacter(&other, 301));
  EXPECT_TRUE(IsRequestCastUnseen(&other, 301));
  EXPECT_TRUE(IsRequestCastArrived(&other, 301));
  EXPECT_NEAR(GetRequestCastFacing(&other, 301), 1.5707964f, 1e-6f);
  // The same members that just answered true through the given request give false here, because
  // the current forms see only the global pointer.
  EXPECT_FALSE(IsCurrentCastPlayerCharacter(300));
  EXPECT_FALSE(IsCurrentCastUnseen(301));
  EXPECT_FALSE(IsCurrentCastArrived(301));
  EXPECT_FLOAT_EQ(GetCurrentLeftCastActionValue(301), 0.0f);
  OpenCurrentEventChoice(0);  // nothing to open it on
  ApplyCurrentEventMove(0);

  gDemoRequest = &other;
  EXPECT_TRUE(IsCurrentCastPlayerCharacter(300));
  EXPECT_TRUE(IsCurrentCastUnseen(301));
  EXPECT_TRUE(IsCurrentCastArrived(301));

  other.current = nullptr;
  // A request without a record and no request at all must give the same answers.
  for (DemoRequest* request : {&other, static_cast<DemoRequest*>(nullptr)}) {
    EXPECT_FALSE(IsRequestCastPlayerCharacter(request, 300));
    EXPECT_FALSE(IsRequestCastUnseen(request, 301));
    EXPECT_FALSE(IsRequestCastArrived(request, 301));
    EXPECT_FALSE(IsRequestCastTurning(request, 301));
    EXPECT_FLOAT_EQ(GetRequestCastFacing(request, 301), 0.0f);
    EXPECT_FALSE(IsRequestCastHandOverPending(request));
    ApplyRequestEventMove(request, 0);
  }
}

TEST_F(RealmEventLookups, TurningNeedsACurrentTalkAndOneTurn) {
  // Speaker and listener are cast ids, so they name members 0 and 1, not array positions 1 and 2.
  record_.tables.talks[5].speaker = 1;
  record_.tables.talks[5].listener = 2;
  cast_[0].turnCounter = 1;  // the speaker
  cast_[1].turnCounter = 1;  // the listener
  cast_[2].turnCounter = 1;  // neither
  EXPECT_FALSE(IsRequestCastTurning(request_.get(), 300));  // no talk is current
  record_.talk.current = 5;
  EXPECT_TRUE(IsRequestCastTurning(request_.get(), 300));
  // All three counters are 1, so only the listener's role makes this false.
  EXPECT_FALSE(IsRequestCastTurning(request_.get(), 301));
  EXPECT_TRUE(IsRequestCastTurning(request_.get(), 449));
  // The counter must be exactly 1; a larger one does not count as turning.
  cast_[2].turnCounter = 2;
  EXPECT_FALSE(IsRequestCastTurning(request_.get(), 449));
  record_.talk.current = 64;
  EXPECT_FALSE(IsRequestCastTurning(request_.get(), 300));
}

struct HandOverCall {
  int32_t unit;
  float x;
};
// The stub lambda captures nothing, so its calls are kept in a static list. That list outlives a
// case, which is why it is cleared before each pass whose calls are counted afresh.
std::vector<HandOverCall>& HandOvers() {
  static std::vector<HandOverCall> calls;
  return calls;
}

TEST_F(RealmEventLookups, HandOverMovesPlayerCharactersToTheirUnitUntilNoneIsPending) {
  ScopedServices<&GetDemoServices, &InstallDemoServices> demo;
  demo->updateEventView = [](int32_t unit, const hxgl::S_VECTOR4& at, float) { HandOvers().push_back({unit, at.x}); };
  struct Case {
    int32_t bindings[3];
    bool pending;
    int32_t after[3];
    int32_t handed;  // members put at their unit
  };
  // Binding 0 is handed over and becomes 1, 1 or 2 ends the pass, and other values are skipped.
  // With {0, 2, 0} the first member is handed over, the second stops the pass and the third keeps
  // its 0. A hand-over made in this very pass already counts as pending.
  const Case cases[] = {
      {{-1, 3, -1}, false, {-1, 3, -1}, 0},
      {{1, 0, 0}, true, {1, 0, 0}, 0},   // a member on its way stops the pass
      {{0, -1, 0}, true, {1, -1, 1}, 2},
      {{0, 2, 0}, true, {1, 2, 0}, 1},
      {{3, 0, 4}, true, {3, 1, 4}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bindings[0] * 100 + c.bindings[1] * 10 + c.bindings[2]);
    HandOvers().clear();
    for (int32_t i = 0; i < 3; ++i) cast_[i].head.unitBinding = c.bindings[i];
    EXPECT_EQ(IsRequestCastHandOverPending(request_.get()), c.pending);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(cast_[i].head.unitBinding, c.after[i]);
    ASSERT_EQ(static_cast<int32_t>(HandOvers().size()), c.handed);
  }
  // Each player character goes to its own unit: row 2308 to the first,
  // row 2309 (member 2 here) to the second.
  HandOvers().clear();
  for (int32_t i = 0; i < 3; ++i) cast_[i].head.unitBinding = i == 1 ? -1 : 0;
  EXPECT_TRUE(IsRequestCastHandOverPending(request_.get()));
  ASSERT_EQ(HandOvers().size(), 2u);
  EXPECT_EQ(HandOvers()[0].unit, 0);
  EXPECT_FLOAT_EQ(HandOvers()[0].x, 10.0f);
  EXPECT_EQ(HandOvers()[1].unit, 1);
  EXPECT_FLOAT_EQ(HandOvers()[1].x, 30.0f);
  // Where the member stands is where its unit goes.
  HandOvers().clear();
  cast_[0].head.unitBinding = -1;
  // Row 500 is not a player character's, yet binding 0 alone is enough to have the member handed
  // over, at its own x of 20.
  cast_[1].head.unitBinding = 0;
  cast_[2].head.unitBinding = -1;
  EXPECT_TRUE(IsRequestCastHandOverPending(request_.get()));
  ASSERT_EQ(HandOvers().size(), 1u);
  EXPECT_FLOAT_EQ(HandOvers()[0].x, 20.0f);
  // The next pass finds the member on its way.
  EXPECT_TRUE(IsRequestCastHandOverPending(request_.get()));
  // The list was not cleared, so a size still at 1 proves the second pass made no new call.
  EXPECT_EQ(HandOvers().size(), 1u);
}

}  // namespace
