/*
 * Checks the lookup from gimmick kind to class, the starting durability, the saved durability
 * record, the base gimmick's defaults, the request protocol and the timer. The durability and
 * attach tests link a definition to an owner record before calling Attach, because Attach reads
 * the durability class through that chain. The protocol tests use a small bridge class: a request
 * sets a state, the state starts a timer, and Update ends the motion. The objects are locals of
 * each test and no fixture is involved.
 */
#include "game/stage/gimmick/gimmick_basic.h"

#include <gtest/gtest.h>

#include "game/stage/gimmick/gimmick_kind.h"

namespace {

TEST(GimmickKindTable, ClassOfEveryKindAndOutOfRange) {
  struct Case {
    GimmickKind kind;
    GimmickClass_ID cls;
  };
  const Case cases[] = {
      {0, GIMMICK_CLASS_GATE},          {1, GIMMICK_CLASS_GATE},        {2, GIMMICK_CLASS_FALLING_DOOR},
      {4, GIMMICK_CLASS_CLOSET_DOOR},   {5, GIMMICK_CLASS_DRAW_BRIDGE}, {6, GIMMICK_CLASS_NONE},
      {7, GIMMICK_CLASS_NONE},          {10, GIMMICK_CLASS_BREAK},      {18, GIMMICK_CLASS_BREAK},
      {45, GIMMICK_CLASS_BREAK},        {16, GIMMICK_CLASS_ATTACK_POINT}, {31, GIMMICK_CLASS_ATTACK_POINT},
      {32, GIMMICK_CLASS_NONE},         {37, GIMMICK_CLASS_NONE},       {39, GIMMICK_CLASS_NONE},
      {46, GIMMICK_CLASS_NONE},         {52, GIMMICK_CLASS_NONE},       {40, GIMMICK_CLASS_SHIP_BREAK},
      {47, GIMMICK_CLASS_SHIP_BASIC},   {49, GIMMICK_CLASS_SHIP_FIRE},  {50, GIMMICK_CLASS_SHIP_EFFECT},
      {51, GIMMICK_CLASS_SHIP_EFFECT},  {53, GIMMICK_CLASS_AIMING},     {54, GIMMICK_CLASS_APPEAR},
      {55, GIMMICK_CLASS_DYNAMIC_BASE}, {56, GIMMICK_CLASS_DYNAMIC_BASE}, {57, GIMMICK_CLASS_BASE_FLAG},
      {58, GIMMICK_CLASS_BASE_FLAG},    {44, GIMMICK_CLASS_BASE_FLAG},  {59, GIMMICK_CLASS_NONE},
      {-1, GIMMICK_CLASS_NONE},         {1000, GIMMICK_CLASS_NONE},
  };
  for (const Case& c : cases) EXPECT_EQ(GimmickClassOfKind(c.kind), c.cls) << "kind " << c.kind;
  int32_t classless = 0;
  // Each comparison adds 0 or 1. The seven kinds without a class are 6, 7, 32, 37, 39, 46 and 52
  // from the cases above. Kind 59 also answers none but lies outside the range, or the count would
  // be eight.
  for (GimmickKind k = 0; k < kGimmickKindCount; ++k) classless += GimmickClassOfKind(k) == GIMMICK_CLASS_NONE;
  EXPECT_EQ(classless, 7);
}

TEST(GimmickDurability, ByClassWithUnknownAndNegativeClassesAsOne) {
  struct Case {
    int8_t cls;
    float value;
  };
  // Classes 0 to 3 give 1, 20, 50 and 200. The other values run to both ends of int8_t, so a
  // negative class must not be used as a table index.
  const Case cases[] = {{0, 1.0f}, {1, 20.0f}, {2, 50.0f}, {3, 200.0f}, {4, 1.0f}, {-1, 1.0f}, {-128, 1.0f}, {127, 1.0f}};
  for (const Case& c : cases) {
    StageObjectDefinition definition;
    definition.durabilityClass = c.cls;
    StageObjectRecord owner;
    owner.definition = &definition;
    CGimmickBasic gimmick;
    gimmick.Attach(&owner);
    // An int8_t streams as a character, so the message converts it to int.
    EXPECT_EQ(gimmick.durability, c.value) << int(c.cls);
    EXPECT_EQ(gimmick.previousDurability, c.value);
    EXPECT_EQ(gimmick.maximumDurability, c.value);
  }
  // An owner without a definition has no durability class to read and falls back to 1.
  StageObjectRecord bare;
  CGimmickBasic gimmick;
  gimmick.Attach(&bare);
  EXPECT_EQ(gimmick.durability, 1.0f);
  EXPECT_EQ(GetStartingDurability(3), 200.0f);
  EXPECT_EQ(GetStartingDurability(4), 1.0f);
}

TEST(GimmickDurabilityRecord, WithoutARecordNothingIsWrittenOrRead) {
  CGimmickBasic gimmick;
  gimmick.durability = 7.0f;
  gimmick.maximumDurability = 9.0f;
  EXPECT_FALSE(PutGimmickDurabilityRecord(&gimmick, 1, nullptr));
  EXPECT_FALSE(ApplyGimmickDurabilityRecord(&gimmick, nullptr));
  EXPECT_EQ(gimmick.durability, 7.0f);
  GimmickSaveRecord record;
  // The second argument becomes word 0, the state. Word 1 is taken from the owner, and words 2 and
  // 3 hold the bits of the durability and its maximum.
  ASSERT_TRUE(PutGimmickDurabilityRecord(&gimmick, 4, &record));
  EXPECT_EQ(record.words[0], 4);
  EXPECT_EQ(record.words[1], -1) << "no owner";
  EXPECT_EQ(record.GetFloat(2), 7.0f);
  EXPECT_EQ(record.GetFloat(3), 9.0f);
  CGimmickBasic restored;
  ASSERT_TRUE(ApplyGimmickDurabilityRecord(&restored, &record));
  EXPECT_EQ(restored.durability, 7.0f);
  // The record has no place for the previous durability, so it is set from the maximum, 9, and not
  // from the current 7.
  EXPECT_EQ(restored.previousDurability, 9.0f);
  EXPECT_EQ(restored.maximumDurability, 9.0f);
}

TEST(GimmickBasic, AttachResetAndBaseOperations) {
  StageObjectDefinition definition;
  definition.durabilityClass = 2;
  StageObjectRecord owner;
  owner.definition = &definition;
  CGimmickBasic gimmick;
  EXPECT_EQ(gimmick.kind, kGimmickKindNone);
  EXPECT_EQ(gimmick.setIndex, -1);
  EXPECT_EQ(gimmick.state, -1);
  // The fields are filled with other values first to show what Attach clears, the timer and the
  // state, and what it must leave to the creator, such as the kind.
  gimmick.timer = 3.0f;
  gimmick.state = 4;
  gimmick.kind = 19;
  gimmick.linkId = 12;
  gimmick.group = 2;
  gimmick.member = 3;
  gimmick.Attach(&owner);
  EXPECT_EQ(gimmick.owner, &owner);
  EXPECT_EQ(gimmick.timer, 0.0f);
  EXPECT_EQ(gimmick.state, -1);
  EXPECT_EQ(gimmick.kind, 19) << "the creator's kind survives Attach";
  EXPECT_FALSE(gimmick.IsBroken());

  // Base slots: nothing to save or restore, no targets, no contacts, no
  // requests; SetState stores.
  GimmickSaveRecord record;
  EXPECT_FALSE(gimmick.GetSaveState(&record));
  EXPECT_FALSE(gimmick.RestoreState(&record));
  EXPECT_FALSE(gimmick.GetSaveState(nullptr));
  EXPECT_FALSE(gimmick.CanBeAttacked());
  EXPECT_FALSE(gimmick.HasActorTouch());
  EXPECT_FALSE(gimmick.HitTest(nullptr, nullptr, nullptr, nullptr, -1));
  EXPECT_FALSE(gimmick.ApplyRequest(0));
  EXPECT_FALSE(gimmick.IsRequestReached(0));
  EXPECT_TRUE(gimmick.SetState(6));
  EXPECT_EQ(gimmick.state, 6);

  // Reset leaves both durabilities at 0, not at the 1 that Attach gives an owner without a class.
  // The identifying fields go back to -1, but member goes to 0.
  gimmick.Reset();
  EXPECT_EQ(gimmick.owner, nullptr);
  EXPECT_EQ(gimmick.durability, 0.0f);
  EXPECT_EQ(gimmick.maximumDurability, 0.0f);
  EXPECT_EQ(gimmick.kind, -1);
  EXPECT_EQ(gimmick.setIndex, -1);
  EXPECT_EQ(gimmick.state, -1);
  EXPECT_EQ(gimmick.linkId, -1);
  EXPECT_EQ(gimmick.group, -1);
  EXPECT_EQ(gimmick.member, 0);
}

TEST(GimmickBasic, RepairKeepsThePreviousValue) {
  StageObjectDefinition definition;
  definition.durabilityClass = 1;
  StageObjectRecord owner;
  owner.definition = &definition;
  CGimmickBasic gimmick;
  gimmick.Attach(&owner);
  // The value is above zero and the gimmick already counts as broken. Repair then fills it to the
  // maximum of class 1, which is 20, and keeps 0.5 as the previous value.
  gimmick.durability = 0.5f;
  EXPECT_TRUE(gimmick.IsBroken());
  gimmick.Repair();
  EXPECT_EQ(gimmick.previousDurability, 0.5f);
  EXPECT_EQ(gimmick.durability, 20.0f);
  EXPECT_FALSE(gimmick.IsBroken());
}

// A lowering bridge as the request protocol sees it: state 1 lowers over
// 1.5 s into 2, state 3 raises into 0; requests 0..3 as in the table; a
// state in motion is saved as its end.
class TestBridge : public CGimmickBasic {
 public:
  // The request code is the index; each pair holds the state to set and the state that counts as
  // done. Request 3 is {1, 2}: it starts lowering in state 1 and is reached in state 2. Request 1
  // is {2, 2} and goes there without motion.
  static constexpr GimmickRequest kRequests[] = {{0, 0}, {2, 2}, {3, 0}, {1, 2}};
  // Counts real state changes, so a test can tell a repeated request from one that started
  // something.
  int32_t starts = 0;

  bool SetState(int32_t s) override {
    if (s < 0 || s > 3) return false;
    // Returning before the timer is set keeps a repeated request from starting a running motion
    // again.
    if (s == state) return true;
    state = s;
    timer = (s == 1 || s == 3) ? 1.5f : 0.0f;
    ++starts;
    return true;
  }
  void Update(float dt) override {
    // The state is tested first, so the timer is not counted down while the bridge is at rest. The
    // end state is stored directly and does not add to starts.
    if ((state == 1 || state == 3) && CountDownGimmickTimer(this, dt)) {
      state = state == 1 ? 2 : 0;
    }
  }
  bool ApplyRequest(int32_t r) override { return ApplyGimmickRequest(this, kRequests, r); }
  bool IsRequestReached(int32_t r) override { return IsGimmickRequestReached(this, kRequests, r); }
  bool GetSaveState(GimmickSaveRecord* out) override {
    if (out == nullptr) return false;
    out->words[0] = state == 1 ? 2 : state == 3 ? 0 : state;
    return true;
  }
  bool RestoreState(const GimmickSaveRecord* record) override {
    // Going through SetState means that a saved word outside 0 to 3 is refused.
    return record != nullptr && SetState(record->words[0]);
  }
};

TEST(GimmickRequestProtocol, CodesOutsideTheTableChangeNothing) {
  TestBridge bridge;
  bridge.SetState(0);
  // Read after the first SetState, which is itself counted as a start.
  const int32_t starts = bridge.starts;
  for (int32_t code : {-1, 4, 100}) {
    EXPECT_FALSE(bridge.ApplyRequest(code));
    EXPECT_FALSE(bridge.IsRequestReached(code));
  }
  EXPECT_EQ(bridge.state, 0);
  EXPECT_EQ(bridge.starts, starts);
}

TEST(GimmickRequestProtocol, AnimatedRequestIsDoneOnlyAtItsEndAndRepeatsAreFree) {
  TestBridge bridge;
  bridge.SetState(0);
  ASSERT_TRUE(bridge.ApplyRequest(3));
  EXPECT_FALSE(bridge.IsRequestReached(3));
  const int32_t starts = bridge.starts;
  EXPECT_TRUE(bridge.ApplyRequest(3)) << "asked for the state it is in";
  EXPECT_EQ(bridge.starts, starts);
  // Leaves 0.5 of the 1.5 seconds, so state 1 still runs. The next step uses up the rest and the
  // bridge reaches state 2, which is also the end state of request 1.
  bridge.Update(1.0f);
  EXPECT_FALSE(bridge.IsRequestReached(3));
  bridge.Update(0.5f);
  EXPECT_TRUE(bridge.IsRequestReached(3));
  EXPECT_TRUE(bridge.IsRequestReached(1));
}

TEST(GimmickRequestProtocol, MidAnimationSaveRestoresTheEndState) {
  TestBridge bridge;
  bridge.SetState(0);
  bridge.ApplyRequest(3);
  // 0.7 of 1.5 seconds have passed, so the bridge is still in state 1, yet 2 is saved. The
  // restored bridge therefore comes to rest at once instead of moving again.
  bridge.Update(0.7f);
  GimmickSaveRecord record;
  ASSERT_TRUE(bridge.GetSaveState(&record));
  TestBridge restored;
  restored.SetState(0);
  ASSERT_TRUE(restored.RestoreState(&record));
  EXPECT_EQ(restored.state, 2);
  EXPECT_FALSE(restored.RestoreState(nullptr));
}

TEST(GimmickTimer, EndsWithinTheEpsilon) {
  CGimmickBasic gimmick;
  gimmick.timer = 1.0f;
  // Together the two steps place the limit: a remainder of 2e-5 still runs, and one of 5e-6 counts
  // as finished.
  EXPECT_FALSE(CountDownGimmickTimer(&gimmick, 0.99998f));  // 2e-5 left
  gimmick.timer = 1.0f;
  EXPECT_TRUE(CountDownGimmickTimer(&gimmick, 0.999995f));  // 5e-6 left
}

TEST(GimmickSaveRecord, FloatsTravelAsTheirBits) {
  GimmickSaveRecord record;
  record.PutFloat(1, 17.25f);
  EXPECT_EQ(record.GetFloat(1), 17.25f);
  // 17.25 is 1.078125 times 2 to the 4th. The exponent field is 127 + 4 = 131 and the fraction
  // starts 0001010, which gives 0x418A0000. A numeric conversion would have stored 17.
  EXPECT_EQ(record.words[1], 0x418A0000);
}

}  // namespace
