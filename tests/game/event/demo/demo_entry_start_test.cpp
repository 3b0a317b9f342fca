// The entry start: actors, objects and effects given what they drive, the
// gimmick resets, and the view placement and object placement rules.

#include "game/event/demo/demo_entry_start.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/event/demo/demo_tracks.h"
#include "tests/game/event/demo/demo_entry_fixture.h"
#include "tests/game/event/demo/fake_demo_entry_host.h"

namespace {

using datawriters::DemoEffectSpec;
using datawriters::DemoObjectSpec;
using datawriters::DemoSceneSpec;

// An attach code of -1 leaves the object free, so the start asks the host for a code. With attach
// code 5 the track already holds actorCode 5 and takes none from the queue.
DemoObjectSpec Object(int32_t attachCode = -1) {
  DemoObjectSpec object;
  object.position[0] = 10.0f;  // placed from the file, not from curves
  object.attachCode = attachCode;
  return object;
}

// The kind is not passed in. It follows from which argument differs from -1: the attach code gives
// kind 1, the model id kind 3, the character code kind 4, and none of them kind 0.
DemoEffectSpec Effect(int32_t attachCode, int32_t modelId, int32_t characterCode) {
  DemoEffectSpec effect;
  effect.attachCode = attachCode;
  effect.modelId = modelId;
  effect.characterCode = characterCode;
  return effect;
}

// Googletest builds a new fixture for each test, so the host's queues, tables and call log start
// fresh. Tests adjust the tracks through entry() after Load, since the read fills them.
class DemoEntryStartTest : public ::testing::Test {
 protected:
  void Load(const DemoSceneSpec& spec) { ASSERT_TRUE(holder_.Read(spec)); }
  DemoSceneEntry& entry() { return holder_.entry; }

  DemoEntryHolder holder_;
  FakeDemoEntryHost host_;
};

TEST_F(DemoEntryStartTest, ObjectsTakeCodesAndAreRegisteredAndPlacedOnlyWithACode) {
  DemoSceneSpec spec;
  spec.objects = {Object(), Object(5), Object()};  // the second is attached to actor 5
  spec.secondObjects = {Object()};
  Load(spec);
  // The second table does not test the attached byte: this one still asks
  // for a code.
  entry().secondObjects[0].attached = 1;
  // Three objects ask for a code: the two free ones of the first table, then the one in the second
  // table. The first table is served first, so the second one is left with -1.
  host_.objectCodes = {1300, 1301};  // one code short

  // Running out of object codes does not fail the start; the object without a code is simply left
  // out.
  EXPECT_TRUE(StartDemoEntry(&entry(), &host_));

  EXPECT_EQ(entry().objects[0].actorCode, 1300);
  EXPECT_EQ(entry().objects[1].actorCode, 5);  // attached: no code taken
  EXPECT_EQ(entry().objects[2].actorCode, 1301);
  EXPECT_EQ(entry().secondObjects[0].actorCode, -1);  // the queue ran dry
  // byCode is indexed by the code less kDemoPropCodeFirst, while list is packed in order of
  // registration. The attached object leaves no gap, so objects[2] lands in list[1].
  EXPECT_EQ(host_.propTable.byCode[1300 - kDemoPropCodeFirst], &entry().objects[0]);
  EXPECT_EQ(host_.propTable.list[0], &entry().objects[0]);
  EXPECT_EQ(host_.propTable.list[1], &entry().objects[2]);
  EXPECT_EQ(host_.propTable.list[2], nullptr);
  ASSERT_EQ(host_.placements.size(), 2u);
  EXPECT_EQ(host_.placements[0].index, 1300);
  EXPECT_FLOAT_EQ(host_.placements[0].position.x, 10.0f);
  EXPECT_EQ(host_.placements[1].index, 1301);
}

TEST_F(DemoEntryStartTest, EffectsTargetTheirActorOrObjectAndOnlyTimedKindsAreRegistered) {
  DemoSceneSpec spec;
  // Both actors share key 3, so the effect attached to 3 finds its target by key and not by
  // position in the table.
  spec.actors.resize(2);
  spec.actors[0].key = 3;
  spec.actors[1].key = 3;
  for (datawriters::DemoActorSpec& actor : spec.actors) actor.code = kFixedCharacterCode;
  spec.objects = {Object()};
  spec.secondObjects = {Object(), Object()};
  spec.effects = {Effect(3, -1, -1),   // kind 1: actor key 3, the second track wins
                  Effect(-1, 7, -1),   // kind 3: object 7 of the first table does not exist
                  Effect(-1, -1, 1),   // kind 4: second table, object 1
                  Effect(-1, -1, -1),  // kind 0
                  Effect(-1, 0, -1)};  // kind 3: object 0
  Load(spec);
  // A marker value: when the object index lies outside the first table, the start must leave
  // targetIndex as it was.
  entry().effects[1].targetIndex = 77;
  host_.actorIndices = {300, 301};
  host_.objectCodes = {1252, 1253, 1254};

  StartDemoEntry(&entry(), &host_);

  EXPECT_EQ(entry().effects[0].targetIndex, 301);
  EXPECT_EQ(entry().effects[1].targetIndex, 77);
  // The expected code is read back from the object, so this holds whichever order the tables draw
  // their codes in.
  EXPECT_EQ(entry().effects[2].targetIndex, entry().secondObjects[1].actorCode);
  EXPECT_EQ(entry().effects[4].targetIndex, entry().objects[0].actorCode);
  EXPECT_EQ(host_.eventObjects.all[0], &entry().effects[0]);
  // An effect whose target was not found is still registered. The kind 0 effect is skipped, so
  // effects[4] moves up into slot 3.
  EXPECT_EQ(host_.eventObjects.all[1], &entry().effects[1]);
  EXPECT_EQ(host_.eventObjects.all[2], &entry().effects[2]);
  EXPECT_EQ(host_.eventObjects.all[3], &entry().effects[4]);
  EXPECT_EQ(host_.eventObjects.objects[3], &entry().effects[4]);
  EXPECT_EQ(host_.eventObjects.all[4], nullptr);
}

TEST_F(DemoEntryStartTest, PlayableActorsTakeAnIndexAndAreRegisteredAndSpawned) {
  DemoSceneSpec spec;
  spec.actors.resize(3);
  for (datawriters::DemoActorSpec& actor : spec.actors) actor.code = kFixedCharacterCode;
  Load(spec);
  entry().actors[0].head.characterRow = kDemoPlayerRow;
  entry().actors[1].head.characterRow = 12;
  entry().actors[1].head.listKind = 1;
  entry().actors[2].head.characterRow = -1;  // not played
  // A motion still held when the start runs is handed back, hence 40 in releasedA, and the track
  // is left at -1.
  entry().actors[0].currentMotionId = 40;
  // Three indices are offered but only two are taken, because a track with a negative row never
  // asks for one.
  host_.actorIndices = {310, 311, 312};

  StartDemoEntry(&entry(), &host_);

  EXPECT_EQ(entry().actors[0].head.actorIndex, 310);
  EXPECT_EQ(entry().actors[1].head.actorIndex, 311);
  EXPECT_EQ(entry().actors[2].head.actorIndex, -1);
  // The table is indexed from actor 300, so index 310 lands in slot 10. The player row also fills
  // the separate player pointer, and listKind chooses the list.
  EXPECT_EQ(host_.actorTable.byIndex[10], &entry().actors[0].head);
  EXPECT_EQ(host_.actorTable.player, &entry().actors[0].head);
  EXPECT_EQ(host_.actorTable.lists[0][0], &entry().actors[0].head);
  EXPECT_EQ(host_.actorTable.lists[1][0], &entry().actors[1].head);
  EXPECT_EQ(host_.spawned, (std::vector<int32_t>{310, 311}));
  EXPECT_EQ(host_.releasedA, (std::vector<int32_t>{40}));
  EXPECT_EQ(entry().actors[0].currentMotionId, -1);
}

TEST_F(DemoEntryStartTest, GimmicksWithAStageIndexAreResetByKindAndEnabled) {
  DemoSceneSpec spec;
  spec.gimmicks = {{4, 0, {}}, {9, 1, {}}, {-1, 0, {}}};
  Load(spec);
  host_.postForced = true;

  StartDemoEntry(&entry(), &host_);

  EXPECT_TRUE(host_.Called("gimmick reset 4"));
  EXPECT_TRUE(host_.Called("height objects reset 9"));
  EXPECT_EQ(entry().gimmicks[0].enabled, 1);
  EXPECT_EQ(entry().gimmicks[1].enabled, 1);
  EXPECT_EQ(entry().gimmicks[2].enabled, 0);
  EXPECT_EQ(host_.postMode, 1);
  EXPECT_EQ(host_.postQuality, 10);
}

TEST_F(DemoEntryStartTest, AViewKeyOfNoLengthAppliesOnlyWhenTheStepCoversIt) {
  DemoSceneSpec spec;
  // One key at time 10 with length 0. Its first curve index, 0, picks the 50.0 below for x; the
  // 0xFFFF channels have no curve.
  spec.viewLists = {{{10, 0, {0, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}}}};
  spec.curves = {50.0f};
  Load(spec);
  struct Case {
    float t;
    float s;
    float x;
  };
  // The results fit t <= 10 < t + s: 9.0 with step 1.0 ends just at 10 and misses, 9.5 reaches
  // past it and applies, and 10.5 has already gone by.
  for (const Case& c : {Case{9.0f, 1.0f, 0.0f}, Case{9.5f, 1.0f, 50.0f}, Case{10.0f, 1.0f, 50.0f},
                        Case{10.0f, 0.5f, 50.0f}, Case{10.5f, 1.0f, 0.0f}}) {
    // The entry is shared by all cases, so the last one also shows that x goes back to 0 after
    // having been 50.
    UpdateDemoViewTrack(&entry(), c.t, c.s, &host_);
    EXPECT_FLOAT_EQ(entry().placement.m[3][0], c.x) << "t " << c.t << " s " << c.s;
    EXPECT_FLOAT_EQ(host_.eventView.x, c.x);
  }
}

TEST(DemoWorldPlacement, UpsideDownStoredAnglesFaceBackwardsButCurveAnglesDoNot) {
  const hxgl::S_VECTOR4 at{1.0f, 2.0f, 3.0f, 1.0f};
  // Half turns about both x and z amount to a half turn of the facing, so a stored y of 0.5
  // becomes 0.5 - pi, about -2.64. With the flag set, as for curve angles, y stays 0.5.
  const hxgl::S_VECTOR4 upsideDown{kDemoPi, 0.5f, -kDemoPi, 0.0f};
  hxgl::S_VECTOR4 position;
  hxgl::S_VECTOR4 angles;
  ComputeDemoWorldPlacement(nullptr, at, upsideDown, false, &position, &angles);
  EXPECT_FLOAT_EQ(position.z, 3.0f);
  EXPECT_NEAR(angles.y, 0.5f - kDemoPi, 1e-5f);
  ComputeDemoWorldPlacement(nullptr, at, upsideDown, true, &position, &angles);
  EXPECT_NEAR(angles.y, 0.5f, 1e-5f);
  // The facing is wrapped into (-pi, pi].
  EXPECT_NEAR(WrapDemoAngle(-kDemoPi), kDemoPi, 1e-5f);
  EXPECT_NEAR(WrapDemoAngle(kDemoPi + 0.5f), 0.5f - kDemoPi, 1e-5f);
}

TEST_F(DemoEntryStartTest, OneGimmickTrackIsResetByItsKindAndEnabled) {
  struct Case {
    int32_t index;
    int32_t kind;
    const char* call;  // the reset asked for, or none
    uint8_t enabled;
  };
  const Case cases[] = {
      {4, 0, "gimmick reset 4", 1},
      {9, 1, "height objects reset 9", 1},
      {7, 2, nullptr, 1},   // another kind: enabled without a reset
      {-1, 0, nullptr, 0},  // no stage object: nothing at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.index << " " << c.kind);
    // The log is emptied for each case because the whole list is compared, which also catches an
    // extra call.
    host_.calls.clear();
    DemoGimmickTrack gimmick;
    gimmick.stageObjectIndex = c.index;
    gimmick.kind = c.kind;
    EnableDemoGimmickTrack(&gimmick, &host_);
    EXPECT_EQ(host_.calls, c.call != nullptr ? std::vector<std::string>{c.call} : std::vector<std::string>{});
    EXPECT_EQ(gimmick.enabled, c.enabled);
  }
  // Without a host even a valid stage index leaves the track disabled, so enabled is not set ahead
  // of the host check.
  DemoGimmickTrack hostless;
  hostless.stageObjectIndex = 4;
  EnableDemoGimmickTrack(&hostless, nullptr);
  EXPECT_EQ(hostless.enabled, 0);
  EnableDemoGimmickTrack(nullptr, &host_);
}

TEST_F(DemoEntryStartTest, ThePostEffectModeIsForcedOnlyWhenItIsForceable) {
  for (const bool forced : {false, true}) {
    SCOPED_TRACE(forced);
    host_.postForced = forced;
    host_.postMode = 3;
    // Set to -1 on each pass so that the 10 below proves a fresh write. The quality is applied in
    // both passes; only the mode depends on postForced.
    host_.postQuality = -1;
    ForceDemoPostEffectQuality();
    EXPECT_EQ(host_.postMode, forced ? 1 : 3);
    EXPECT_EQ(host_.postQuality, 10) << "the quality table's value (1, 0)";
  }
}

}  // namespace
