// The pairs that carry a held thing on a holder's model: the event object's
// set-up and step time, its shared visibility and view distances, the model
// binding through the holder's model life, its registration in the factory;
// the effect-slot helpers of the weapon pairs; and the rows they read: bone
// adjustments, weapon flags and the weapon attach table.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/shared_random.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/pairs/act_pair_attach.h"
#include "game/actor/pairs/actor_pair_factory.h"
#include "game/actor/pairs/weapon_pair_effects.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/actor_rsc_tables.h"
#include "game/actor/resource/model_rsc_rows.h"
#include "tests/game/actor/pairs/human_pair_fixture.h"
#include "tests/support/scoped_services.h"

namespace {

// A model module whose life a test sets, and that records where it was hung.
class HoldModel : public CActModuleModelBase {
 public:
  // A test flips this flag between steps to let the model objects come and go without loading
  // anything.
  bool IsLoaded() override { return loaded; }
  bool IsSkeletonPending() override { return pending; }
  // Taking a model off arrives here too, as a null module and node -1, and is counted like a hang.
  // The count therefore tells a repeated call from no call when the target stays the same.
  void AttachModelTo(CActModuleModelBase* module, int32_t node) override {
    hungOn = module;
    hungAt = node;
    ++hangs;
  }
  // Copies from this model to the other one. The cast is unchecked, so both sides must be
  // HoldModel, as they are for two HoldActors.
  void CopyViewDistancesTo(CActModuleModelBase* other) override {
    auto* to = static_cast<HoldModel*>(other);
    to->distance[0] = distance[0];
    to->distance[1] = distance[1];
  }
  CActModelObjectBase* GetModelObject() override { return object; }
  bool loaded = false;
  bool pending = false;
  CActModelObjectBase* object = nullptr;
  CActModuleModelBase* hungOn = nullptr;
  int32_t hungAt = -1;
  int32_t hangs = 0;
  float distance[2] = {0.0f, 0.0f};
};

using HoldActor = CActDataTmpl<CActModuleActionBase, CActModuleCollisionBase, CActModuleInputBase, HoldModel,
                               CActModuleMotionBase, CActModulePositionBase, CActModuleEffectBase,
                               CActModuleBehaviorBase, CActModuleStatusBase>;

// The downcast holds because HoldActor names HoldModel as its model module; it reaches the
// recording fields that the base class lacks.
HoldModel* ModelOf(HoldActor& actor) { return static_cast<HoldModel*>(actor.GetModel()); }

class EventObjectPairTest : public ::testing::Test {
 protected:
  // Links the pair but does not call Setup, so a test can first choose the state that Setup will
  // see.
  void SetUp() override {
    pair_.owner = &holder_;
    pair_.partner = &object_;
    pair_.kind = kAttachEventObjectPairKind;
  }
  HoldActor holder_;
  HoldActor object_;
  CActPairLv1AttachEventObjectActor pair_;
};

TEST_F(EventObjectPairTest, SetupTakesNode22AndFollowsTheHolderClock) {
  // -1 means no node yet; Setup has to run before a hang can pass on a real one.
  EXPECT_EQ(pair_.node, -1);
  holder_.GetAction()->frameStep = 0.5f;
  object_.GetAction()->frameStep = 2.0f;
  pair_.Setup();
  EXPECT_EQ(pair_.node, kEventObjectNode);
  EXPECT_FLOAT_EQ(object_.GetAction()->previousStep, 2.0f) << "its own step becomes the previous one";
  EXPECT_FLOAT_EQ(object_.GetAction()->frameStep, 0.5f);

  holder_.GetAction()->frameStep = 0.25f;
  // The step repeats the hand-over of Setup: the 0.5 taken there moves to previousStep, and the
  // holder's new 0.25 becomes the current step.
  pair_.StepAction();
  EXPECT_FLOAT_EQ(object_.GetAction()->previousStep, 0.5f);
  EXPECT_FLOAT_EQ(object_.GetAction()->frameStep, 0.25f);
  EXPECT_FALSE(pair_.PostUpdate()) << "ends only through a release request";
}

TEST_F(EventObjectPairTest, ShownWhereTheHolderIsAtItsDistances) {
  // Holder and object start with opposite halves of the six display bits, so the step has to clear
  // three bits on the object and set three others.
  holder_.GetStatus()->SetFlags(0x10u | 0x80u | 0x20000000u, 0);
  object_.GetStatus()->SetFlags(0x20u | 0x40u | 0x40000000u, 0);
  ModelOf(holder_)->distance[0] = 300.0f;
  ModelOf(holder_)->distance[1] = 4500.0f;
  pair_.StepModel();
  const uint32_t shown = object_.GetStatus()->FirstFlags();
  // The mask keeps the check to the six shared bits; other status bits of the object are not
  // compared here.
  EXPECT_EQ(shown & (0x10u | 0x20u | 0x40u | 0x80u | 0x20000000u | 0x40000000u), 0x10u | 0x80u | 0x20000000u);
  EXPECT_FLOAT_EQ(ModelOf(object_)->distance[0], 300.0f);
  EXPECT_FLOAT_EQ(ModelOf(object_)->distance[1], 4500.0f);
}

TEST_F(EventObjectPairTest, BindingFollowsTheModelObjects) {
  struct Case {
    const char* what;
    bool bound, holderLoaded, holderPending, heldLoaded;
    bool hung, boundAfter;
  } const cases[] = {
      {"unbound, holder without model objects", false, false, false, true, false, false},
      {"unbound, holder's model objects exist", false, true, false, false, true, true},
      {"bound, holder reloaded, held model ready", true, true, true, true, true, true},
      {"bound, holder reloaded, held model not ready", true, true, true, false, false, true},
      {"bound, holder steady", true, true, false, true, false, true},
      {"bound, holder's model objects gone", true, false, false, true, false, false},
      {"bound, holder reloading without objects", true, false, true, false, false, true},
  };
  // An unbound pair hangs the object as soon as the holder is loaded, even if the held model is
  // not. A bound pair hangs it again only while the holder's skeleton is pending and both models
  // are loaded. It lets go of the bound state when the holder is neither loaded nor pending; a
  // pending reload keeps it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh actors for each case, so the hang count starts at zero and no parent is left over from
    // the case before.
    HoldActor holder;
    HoldActor object;
    CActPairLv1AttachEventObjectActor pair;
    pair.owner = &holder;
    pair.partner = &object;
    // Setup supplies the node that the hang passes on. The flag is written after it, so a case can
    // start bound without an earlier step having hung the object and raised the count.
    pair.Setup();
    pair.flags = c.bound ? kAttachPairBound : 0;
    ModelOf(holder)->loaded = c.holderLoaded;
    ModelOf(holder)->pending = c.holderPending;
    ModelOf(object)->loaded = c.heldLoaded;
    pair.StepPostCollision();
    EXPECT_EQ(ModelOf(object)->hangs, c.hung ? 1 : 0);
    if (c.hung) {
      EXPECT_EQ(ModelOf(object)->hungOn, holder.GetModel());
      EXPECT_EQ(ModelOf(object)->hungAt, kEventObjectNode);
      EXPECT_EQ(object.GetModel()->master, holder.GetModel()) << "the holder's model is recorded as parent";
      EXPECT_EQ(object.GetModel()->masterNode, kEventObjectNode);
    }
    EXPECT_EQ(pair.IsBound(), c.boundAfter);
  }
}

TEST_F(EventObjectPairTest, ReleaseTakesTheObjectOffItsHolder) {
  // The held model stays unloaded here: the first hang asks only for the holder's model objects.
  ModelOf(holder_)->loaded = true;
  pair_.Setup();
  pair_.StepPostCollision();
  // Makes sure that the object really hangs, since the null checks after Release would also pass
  // for one that was never hung.
  ASSERT_EQ(object_.GetModel()->master, holder_.GetModel());
  pair_.Release();
  // The object outlives the pair; the holder's model may not.
  EXPECT_EQ(object_.GetModel()->master, nullptr);
  EXPECT_EQ(object_.GetModel()->masterNode, -1);
  EXPECT_EQ(ModelOf(object_)->hungOn, nullptr);
  EXPECT_EQ(ModelOf(object_)->hungAt, -1);
  EXPECT_FALSE(pair_.IsBound());

  // An object that follows another model is left where it hangs.
  HoldActor other;
  object_.GetModel()->master = other.GetModel();
  // hungOn is already null from the first release, so it could not show a second take-off; an
  // unchanged call count does.
  const int32_t hangs = ModelOf(object_)->hangs;
  pair_.Release();
  EXPECT_EQ(object_.GetModel()->master, other.GetModel());
  EXPECT_EQ(ModelOf(object_)->hangs, hangs);
}

TEST_F(EventObjectPairTest, ReleaseAfterTheHolderWentStillTakesTheObjectOff) {
  // A deferred deletion may release the holder's slot before the pair is
  // dissolved: the pair then holds null for it, and the object must not
  // keep hanging on the model that went with it.
  ModelOf(holder_)->loaded = true;
  pair_.Setup();
  pair_.StepPostCollision();
  ASSERT_EQ(object_.GetModel()->master, holder_.GetModel());
  // With no owner, Release cannot reach the holder's model to compare it with the object's master,
  // and has to manage with what the pair and the object hold.
  pair_.owner = nullptr;
  pair_.Release();
  EXPECT_EQ(object_.GetModel()->master, nullptr);
  EXPECT_EQ(object_.GetModel()->masterNode, -1);
  EXPECT_EQ(ModelOf(object_)->hungOn, nullptr);
  EXPECT_FALSE(pair_.IsBound());
}

TEST_F(EventObjectPairTest, MissingActorsAreHarmless) {
  // Neither owner nor partner is assigned, and every step of the pair's life still has to return
  // without touching one.
  CActPairLv1AttachEventObjectActor lone;
  lone.Setup();
  lone.StepAction();
  lone.StepModel();
  lone.StepPostCollision();
  lone.Release();
  EXPECT_FALSE(lone.IsBound());
}

// One call to the effect services. A stop names just the holder, so its drawObject is recorded as
// null.
struct EventEffectCall {
  bool play;  // false: a stop
  int32_t holder;
  CActModelObjectBase* drawObject;
  // Member-wise equality lets whole vectors be compared, which checks the number and order of the
  // calls along with their values.
  bool operator==(const EventEffectCall&) const = default;
};
// Global because the service lambdas below capture nothing. It keeps its entries between uses, so
// it is cleared before each recording.
std::vector<EventEffectCall> g_eventEffects;

// The event scene's effects of the holder play on the held model while
// its model objects exist, and are stopped once they are gone; a holder
// without its model objects plays nothing, and neither does a held model
// without a draw object.
TEST_F(EventObjectPairTest, TheHoldersEventEffectsPlayOnTheObjectWhileItsModelLives) {
  ScopedServices<&GetActorServices, &InstallActorServices> services;
  g_eventEffects.clear();
  services->playEventEffectsOnModel = [](int32_t holder, CActModelObjectBase* object) {
    g_eventEffects.push_back({true, holder, object});
  };
  services->stopEventEffectsOfOwner = [](int32_t holder) { g_eventEffects.push_back({false, holder, nullptr}); };
  // The index 310 is what the recorded calls must name as holder. The links from effect module to
  // status and from status to actor are set by hand, as these actors are plain members that no
  // manager has placed.
  holder_.GetStatus()->index = 310;
  holder_.GetStatus()->owner = &holder_;
  holder_.GetEffect()->status = holder_.GetStatus();
  auto* drawn = reinterpret_cast<CActModelObjectBase*>(&object_);  // only compared
  ModelOf(object_)->object = drawn;
  pair_.Setup();

  ModelOf(holder_)->loaded = true;
  ModelOf(object_)->loaded = true;
  pair_.StepLateFinish();
  ModelOf(holder_)->loaded = false;
  pair_.StepLateFinish();  // the holder's model objects are gone: nothing
  ModelOf(holder_)->loaded = true;
  ModelOf(object_)->object = nullptr;
  pair_.StepLateFinish();  // no draw object: nothing
  // A null draw object on a loaded model neither plays nor stops anything; the stop needs the held
  // model itself to be unloaded while the holder is loaded.
  ModelOf(object_)->loaded = false;
  pair_.StepLateFinish();
  // Four steps leave two records: the first plays, the last stops, and the two between them add
  // nothing.
  const std::vector<EventEffectCall> expected = {{true, 310, drawn}, {false, 310, nullptr}};
  EXPECT_EQ(g_eventEffects, expected);

  // The event weapon plays them the same way.
  CActPairLv1AttachWeaponActor weapon;
  weapon.owner = &holder_;
  weapon.partner = &object_;
  // The holder is still loaded from the steps above, so restoring the held model and its draw
  // object is enough for a play.
  ModelOf(object_)->loaded = true;
  ModelOf(object_)->object = drawn;
  g_eventEffects.clear();
  weapon.StepLateFinish();
  EXPECT_EQ(g_eventEffects, (std::vector<EventEffectCall>{{true, 310, drawn}}));
}

TEST(AttachPairFactoryTest, EventObjectKindIsBuilt) {
  EXPECT_TRUE(IsPairKindBuilt(kAttachEventObjectPairKind));
  // Storage sized by the largest pair has to hold this type too, so the reported size may not fall
  // below it.
  EXPECT_GE(LargestPairSize(), sizeof(CActPairLv1AttachEventObjectActor));
}

TEST(WeaponPairEffectsTest, SlotFoundByBothKeysAmongTheFirstTen) {
  uint32_t handle = 1;
  // Two more slots than the search covers, so that a match placed in slot 11 can prove the limit.
  ActorEffectSlot slots[12];
  slots[2].pairKeyA = 5;  // free: never matches
  slots[2].pairKeyB = 6;
  // Two used slots carry the same keys; the lower index, 4, must win.
  for (int32_t used : {4, 7}) {
    slots[used].effect = &handle;
    slots[used].pairKeyA = 5;
    slots[used].pairKeyB = 6;
  }
  slots[3].effect = &handle;  // used, without keys
  slots[11].effect = &handle;  // past the weapon's ten slots
  slots[11].pairKeyA = 9;
  slots[11].pairKeyB = 9;
  struct Case {
    int16_t a, b;
    int32_t index;
  } const cases[] = {
      {5, 6, 4},  {6, 5, 10},  {kEffectSlotNoKey, 6, 10}, {5, kEffectSlotNoKey, 10},
      {kEffectSlotNoKey, kEffectSlotNoKey, 10}, {9, 9, 10}, {1, 1, 10},
  };
  // The keys are compared in order, so 6, 5 misses what 5, 6 finds. The no-key value matches
  // nothing, not even used slot 3, which has no keys. A miss gives 10, one past the last slot, so
  // a caller must test the result before indexing with it.
  for (const Case& c : cases) {
    EXPECT_EQ(FindEffectSlotByKeys(c.a, c.b, slots), c.index) << c.a << "," << c.b;
  }
  // An empty slot list gives the same answer as a miss.
  EXPECT_EQ(FindEffectSlotByKeys(5, 6, {}), kWeaponEffectSlotCount);
}

TEST(WeaponPairEffectsTest, CopyEffectSlotTakesEveryField) {
  uint32_t handle = 7;
  // The values go in by member order, so a field added to or moved within ActorEffectSlot shifts
  // them. The destination comes first in the copy call.
  const ActorEffectSlot from{&handle, 12, 340, 1, 1, -3, 8, 14.5f};
  ActorEffectSlot to;
  CopyEffectSlot(&to, &from);
  EXPECT_EQ(to.effect, &handle);
  EXPECT_EQ((std::array<int32_t, 6>{to.weaponType, to.motionId, to.fade, to.started, to.pairKeyA, to.pairKeyB}),
            (std::array<int32_t, 6>{12, 340, 1, 1, -3, 8}));
  EXPECT_FLOAT_EQ(to.remaining, 14.5f);
  CopyEffectSlot(nullptr, &from);
  CopyEffectSlot(&to, nullptr);
  EXPECT_EQ(to.motionId, 340) << "a null side copies nothing";
}

TEST(WeaponPairEffectsTest, RandomSetBitStepsTheSeedOnlyForAChoice) {
  struct Case {
    uint8_t bits;
    uint32_t seed;
    int32_t picked;
    uint32_t seedAfter;
  } const cases[] = {
      {0x00, 1, -1, 1},
      {0x10, 1, 4, 1},
      {0x80, 1, 7, 1},
      {0xA5, 1, 5, 1103527590u},   // (16838 mod 4) = 2: bits 0, 2, [5], 7
      {0xA5, 0, 0, 12345u},        // 0 mod 4
      {0x0E, 12345, 3, 3554416254u},  // (54236 mod 3) = 2: bits 1, 2, [3]
      {0x06, 1, 1, 1103527590u},   // 16838 mod 2 = 0
  };
  const uint32_t saved = GetRandomSeed();
  // A step is seed x 1103515245 + 12345, modulo 2^32, and its upper sixteen bits modulo the number
  // of set bits choose among them, counted from the lowest. Seed 12345 gives 54236, above 32767:
  // with fifteen bits it would be 21468, and 21468 mod 3 = 0 would pick bit 1 instead of 3. With
  // no bit or one bit set there is nothing to choose, and the seed stays.
  for (const Case& c : cases) {
    SetRandomSeed(c.seed);
    EXPECT_EQ(PickRandomSetBit(c.bits), c.picked) << int{c.bits};
    EXPECT_EQ(GetRandomSeed(), c.seedAfter) << int{c.bits};
  }
  // The seed is shared with other code, so it is put back. The checks above are EXPECTs, which do
  // not leave the test early, so this line is reached after a mismatch too.
  SetRandomSeed(saved);
}

using WeaponRowsTest = HumanPairFixture;

TEST_F(WeaponRowsTest, BoneAdjustmentsFlagsAndAttachEntries) {
  ModelRscBoneAdjust adjust{};
  WeaponAttachEntry entry{};
  uint8_t weaponFlags = 0;
  // These two reads must come before RscSet(), which provides the set that they have to find
  // missing.
  EXPECT_FALSE(ModelRscBoneAdjustment(3, 0, &adjust)) << "no running set";
  EXPECT_FALSE(ReadWeaponAttachEntry(0, 0, &entry));

  ActorRscSet* set = RscSet();
  ASSERT_NE(set, nullptr);
  uint8_t* rows = set->tables.bytes + GetActorRscTableLayout(7).offset;
  // Four adjustments of four bytes each: bone, type, axis, amount. Bone and amount are read as
  // signed, so 0xF6 becomes 246 - 256 = -10 and 0xFF becomes -1.
  const uint8_t adjustments[16] = {5, 0, 2, 0xF6, 0xFF, 1, 0, 3, 9, 1, 1, 4, 12, 0, 0, 18};
  // Row 3599 is the last one, since 3600 is refused below. The adjustments fill bytes 66 to 81 of
  // the row, and the weapon flags are its byte 103.
  std::memcpy(rows + 3599 * kModelRscRowBytes + 66, adjustments, sizeof adjustments);
  rows[3599 * kModelRscRowBytes + 103] = kModelRscGripSlide | kModelRscChainReach;
  uint8_t* attach = set->tables.bytes + GetActorRscTableLayout(5).offset;
  const int16_t lastEntry[2] = {7, -1};
  const int16_t firstEntry[2] = {2, 35};
  // An attach row is 16 bytes: four columns of two 16-bit values, variant then node. Row 99,
  // column 3 starts at 16 x 99 + 4 x 3 = 1596; row 4, column 1 at 68.
  std::memcpy(attach + 16 * 99 + 4 * 3, lastEntry, sizeof lastEntry);
  std::memcpy(attach + 16 * 4 + 4 * 1, firstEntry, sizeof firstEntry);

  const struct AdjustCase {
    int32_t index;
    ModelRscBoneAdjust want;
  } adjustCases[] = {{0, {5, 0, 2, -10}}, {1, {-1, 1, 0, 3}}, {2, {9, 1, 1, 4}}, {3, {12, 0, 0, 18}}};
  for (const AdjustCase& c : adjustCases) {
    ASSERT_TRUE(ModelRscBoneAdjustment(3599, c.index, &adjust)) << c.index;
    EXPECT_EQ((std::array<int32_t, 4>{adjust.bone, adjust.type, adjust.axis, adjust.amount}),
              (std::array<int32_t, 4>{c.want.bone, c.want.type, c.want.axis, c.want.amount}))
        << c.index;
  }
  ASSERT_TRUE(ModelRscWeaponFlags(3599, &weaponFlags));
  EXPECT_EQ(weaponFlags, kModelRscGripSlide | kModelRscChainReach);
  ASSERT_TRUE(ReadWeaponAttachEntry(99, 3, &entry));
  EXPECT_EQ(entry.variant, 7);
  EXPECT_EQ(entry.node, -1);
  ASSERT_TRUE(ReadWeaponAttachEntry(4, 1, &entry));
  EXPECT_EQ(entry.variant, 2);
  EXPECT_EQ(entry.node, 35);

  // Outside the tables: nothing read, outputs untouched.
  const struct Outside {
    int32_t row, column;
  } outside[] = {{-1, 0}, {3600, 0}, {0, -1}, {0, 4}};
  // Known values go in first, so that a refused read which still wrote its output would show.
  adjust = {1, 1, 1, 1};
  for (const Outside& c : outside) {
    EXPECT_FALSE(ModelRscBoneAdjustment(c.row, c.column, &adjust)) << c.row << "," << c.column;
  }
  EXPECT_EQ(adjust.bone, 1);
  for (const Outside& c : {Outside{-1, 0}, Outside{100, 0}, Outside{0, -1}, Outside{0, 4}}) {
    EXPECT_FALSE(ReadWeaponAttachEntry(c.row, c.column, &entry)) << c.row << "," << c.column;
  }
  // 35 is left from the last good read, row 4, column 1; the four refused reads did not replace
  // it.
  EXPECT_EQ(entry.node, 35);
  EXPECT_FALSE(ModelRscWeaponFlags(3600, &weaponFlags));
  // Row 0 was in range for the reads above, so the null output is what gets these last calls
  // refused.
  EXPECT_FALSE(ModelRscWeaponFlags(0, nullptr));
  EXPECT_FALSE(ModelRscBoneAdjustment(0, 0, nullptr));
  EXPECT_FALSE(ReadWeaponAttachEntry(0, 0, nullptr));
}

}  // namespace
