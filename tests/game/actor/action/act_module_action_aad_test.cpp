// The shot action's hit record: the hit bit and its re-hit timer, the hit
// count and flag, the passing of the shot's target to a partner of the
// actor hit; the frame's closing hit step and the shot's exclusion row.

#include "game/actor/action/act_module_action_aad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/actor/status/act_module_status_clone_unit.h"
#include "game/actor/status/act_module_status_object.h"
#include "tests/game/actor/action/action_fixture.h"
#include "tools/data_writers/attack_row_writer.h"

namespace {

// An action that counts one added state for a chosen key and records the
// key it is asked to process, as a partner candidate answers.
class ShotPartnerAction : public CActModuleActionBase {
 public:
  // With the default key of -1 no actor index from 0 up matches, so a partner takes part only once
  // a test gives it a key.
  int32_t CountAddedStates(int32_t k) override { return k == key ? 1 : 0; }
  void ProcessAddedStates(int32_t k) override { processed = k; }
  int32_t key = -1;
  // Stays -1 until the shot hands over a target, so a test can tell "not asked" from any real
  // actor index.
  int32_t processed = -1;
};

using ShotPartnerActor = CActDataTmpl<ShotPartnerAction, FakeCollision, RecordingInput, AnswerModel, RecordingMotion,
                                      FakePosition, FakeEffect, RecordingBehavior, AnswerStatus>;

// Drives one free-standing shot: shot_ and status_ are plain members that the manager does not
// hold, so a test plays a shot in some slot just by setting status_.index. A hit is recorded with
// MarkCollideDamageHit, aged with FinishShotHitStep and turned into an exclusion row by
// UpdateCollision.
class ShotHitTest : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    // A zeroed row has no option bits set, so each test turns on just the bits it is about.
    memset(row_, 0, sizeof row_);
    // Entry 0 is null so that binding index 0 gives a shot whose row is missing.
    rows_[0] = nullptr;
    rows_[1] = row_;
    // The tests go on editing row_ after this bind and expect the next call to see the new bytes,
    // so the shot has to read through the pointer and not from a copy.
    shot_.BindParamRecord(rows_, 1);
    shot_.status = &status_;
  }
  // Word 2 lies at byte 80 of the row. The memcpy writes it into the byte array without an
  // aliasing or alignment problem.
  void SetRowWord2(uint32_t word) { memcpy(row_ + 80, &word, sizeof word); }

  // Declared before shot_, so the row is still there while the shot that points to it is
  // destroyed.
  uint8_t row_[160];
  const uint8_t* rows_[2];
  CActModuleStatusObject status_;
  CActModuleActionAAD shot_;
};

// Byte 9 of the row is the re-hit time that a hit copies into the target's timer. A 0 there is
// stored as 255, the value the hit step never runs down.
TEST_F(ShotHitTest, AHitSetsItsBitTimerCountAndFlag) {
  // The indices spread over the five words of the set: 37 is bit 5 of word 1, 149 is bit 21 of
  // word 4, and 159 is bit 31 of word 4, the last one that is kept.
  struct Case {
    int32_t index;
    uint8_t hitByte;
    uint8_t timer;
  } const cases[] = {{0, 12, 12}, {37, 0, 255}, {149, 1, 1}, {159, 200, 200}};
  row_[9] = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    row_[9] = c.hitByte;
    // Cleared for each case so the exact comparison below shows that a hit raises one flag and no
    // other. The hit count is left running, which is why it is compared with its earlier value.
    shot_.actionFlags = 0;
    const uint32_t before = shot_.hitCount;
    MarkCollideDamageHit(&shot_, c.index);
    EXPECT_NE(shot_.hitSet[c.index / 32] & (1u << (c.index % 32)), 0u);
    EXPECT_EQ(shot_.rehitTimers[c.index], c.timer);
    EXPECT_EQ(shot_.hitCount, before + 1);
    EXPECT_EQ(shot_.actionFlags, kShotFlagHitThisFrame) << "no partner pass without the row bit";
  }
  // Indices past the hit set still count against the hit limit and flag
  // the hit, but keep no bit or timer; a negative index and shots without
  // a row record nothing.
  for (int32_t past : {160, 200}) {
    // The set holds 5 * 32 = 160 bits, so 160 is the first index outside it and would fall in a
    // sixth word.
    SCOPED_TRACE(past);
    shot_.actionFlags = 0;
    const uint32_t before = shot_.hitCount;
    uint32_t bits[5];
    // The copy of the whole set shows that an index past the end does not wrap round to some other
    // target's bit.
    memcpy(bits, shot_.hitSet, sizeof bits);
    MarkCollideDamageHit(&shot_, past);
    EXPECT_EQ(shot_.hitCount, before + 1);
    EXPECT_EQ(shot_.actionFlags, kShotFlagHitThisFrame);
    EXPECT_EQ(memcmp(bits, shot_.hitSet, sizeof bits), 0);
  }
  // Taken after the hits above, so the two calls that must record nothing on this shot, index -1
  // and the missing row, are checked together against one value.
  const uint32_t count = shot_.hitCount;
  MarkCollideDamageHit(&shot_, -1);
  CActModuleActionAAD unbound;
  MarkCollideDamageHit(&unbound, 3);
  EXPECT_EQ(unbound.hitCount, 0u);
  shot_.BindParamRecord(rows_, 0);  // a missing row
  MarkCollideDamageHit(&shot_, 3);
  EXPECT_EQ(shot_.hitCount, count);
  EXPECT_EQ(shot_.hitSet[0] & 0x8u, 0u);
  // Index 37 left bit 5 in word 1 and a timer of 255 above, so the checks that follow would fail
  // if Reset skipped either array.
  shot_.Reset();
  EXPECT_EQ(shot_.hitSet[1], 0u);
  EXPECT_EQ(shot_.rehitTimers[37], 0u);
  EXPECT_EQ(shot_.hitCount, 0u);
}

// Walks one shot through the outcomes of the pass bit in order. The flags and the target carry
// over from step to step, so moving a step changes what the later ones start from.
TEST_F(ShotHitTest, ThePassBitHandsTheTargetToAPartnerOrEndsTheShot) {
  ActionTestActor* hit = Place(5, 40);
  ActionTestActor* other = Place(5, 41);
  ASSERT_NE(hit, nullptr);
  ASSERT_NE(other, nullptr);
  ShotPartnerActor partner;
  partner.action.key = 40;  // holds a mark of the actor hit
  // The partner is a local put into the slot by hand, so the slot has to be emptied again before
  // the test returns or the manager would keep a dangling pointer.
  manager_->category0[0] = &partner;

  // Without the row bit the target stays and the shot goes on.
  status_.carrier.Remember(hit);
  MarkCollideDamageHit(&shot_, 40);
  EXPECT_EQ(status_.carrier.Get(), hit);
  EXPECT_EQ(shot_.actionFlags & kShotFlagPartnerLost, 0u);

  // From here on the row asks for the pass; the same hit on index 40 that did nothing before now
  // has an effect.
  SetRowWord2(kShotRowPassToPartner);
  // A hit on an actor other than the target changes nothing.
  MarkCollideDamageHit(&shot_, 41);
  EXPECT_EQ(status_.carrier.Get(), hit);
  EXPECT_EQ(partner.action.processed, -1);
  EXPECT_EQ(shot_.actionFlags & kShotFlagPartnerLost, 0u);

  // The target hit: it passes to the partner, handle and pointer both.
  MarkCollideDamageHit(&shot_, 40);
  EXPECT_EQ(status_.carrier.link.actor, &partner);
  // The partner is given the index of the actor hit, 40, which is the key it answered for.
  EXPECT_EQ(partner.action.processed, 40);
  EXPECT_EQ(shot_.actionFlags & kShotFlagPartnerLost, 0u);

  // No partner for the one hit: the shot is flagged to end.
  status_.carrier.Remember(other);
  // The partner still answers for key 40 only, so the search for 41 finds nobody. The target is
  // kept, and the flag alone tells the life step to end the shot.
  MarkCollideDamageHit(&shot_, 41);
  EXPECT_EQ(status_.carrier.Get(), other);
  EXPECT_EQ(shot_.actionFlags & kShotFlagPartnerLost, kShotFlagPartnerLost);

  // A target that left play is not passed on.
  shot_.actionFlags = 0;
  // Only the handle is dropped while the pointer still names the actor, so the shot must judge by
  // the handle whether its target is in play.
  status_.carrier.link.handle = kNoActorHandle;
  MarkCollideDamageHit(&shot_, 41);
  EXPECT_EQ(shot_.actionFlags & kShotFlagPartnerLost, 0u);
  manager_->category0[0] = nullptr;
}

// The index must be from 0 to 159, as nothing here checks it. For example, 77 is bit 13 of word 2.
bool ShotHitBit(const CActModuleActionAAD& shot, int32_t index) {
  return (shot.hitSet[index / 32] & (1u << (index % 32))) != 0;
}

// A step is rounded to the nearest whole tick and taken off the timer. The bit goes when the
// result falls below 0, not when it reaches 0: a timer of 2 with steps of 1.4 reads 1, then 0 with
// the bit still set, and is cleared on the third step. Steps that are negative or not a number
// take nothing off.
TEST_F(ShotHitTest, TheHitStepRunsTimersDownByWholeTicks) {
  struct Case {
    float step;
    uint8_t timer;
    std::vector<int32_t> timers;  // after each step; -1: the bit cleared (timer 0)
  } const cases[] = {
      {1.4f, 2, {1, 0, -1}},                 // rounded to 1 tick
      {1.5f, 2, {0, -1}},                    // rounded to 2
      {2.6f, 3, {0, -1}},
      {2.6f, 2, {-1}},
      {200.0f, kShotNoRehit, {255, 255}},    // never expires
      {0.4f, 1, {1, 1}},                     // no whole tick
      {-3.0f, 1, {1}},
      {std::nanf(""), 1, {1}},
      {1e9f, 254, {-1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "step " << c.step << " timer " << int{c.timer});
    // Each case starts from an empty record, since the bit of 77 may still be set from the case
    // before.
    shot_.Reset();
    shot_.BindParamRecord(rows_, 1);
    row_[9] = c.timer;
    MarkCollideDamageHit(&shot_, 77);
    // Set directly, as the hit step is called here on its own without AdvanceTime.
    shot_.frameStep = c.step;
    for (int32_t expected : c.timers) {
      FinishShotHitStep(&shot_);
      EXPECT_EQ(ShotHitBit(shot_, 77), expected >= 0);
      // The timer reads 0 both on the last step with the bit set and after the bit is cleared, so
      // the bit check above is what tells the two apart.
      EXPECT_EQ(shot_.rehitTimers[77], expected >= 0 ? expected : 0);
      EXPECT_EQ(shot_.previousHitSet[77 / 32], shot_.hitSet[77 / 32]) << "the previous set follows";
    }
  }
}

// The hit step reads the hit flag before it clears it: the flag decides whether this frame's step
// is added to the travel.
TEST_F(ShotHitTest, TheHitStepAddsTravelAndClearsTheFramesHitEvents) {
  // A re-hit time of 0 never runs out, so the bit of target 5 outlives both steps below.
  row_[9] = 0;
  MarkCollideDamageHit(&shot_, 5);
  shot_.frameStep = 2.0f;
  shot_.hitResultRow = 9;
  // Or-ed in so that the hit flag raised by the mark above survives; without it the step would add
  // no travel. Of these extra bits 0x20 and the lost partner must remain, and the others must be
  // cleared.
  shot_.actionFlags |= kShotFlagHitResult | 0x40 | 0x100 | 0x20 | kShotFlagPartnerLost;
  FinishShotHitStep(&shot_);
  EXPECT_EQ(shot_.travelled, 2.0f) << "a frame that hit counts its step";
  EXPECT_EQ(shot_.actionFlags, uint64_t{0x20 | kShotFlagPartnerLost}) << "other flags stay";
  EXPECT_EQ(shot_.hitResultRow, -1);
  EXPECT_TRUE(ShotHitBit(shot_, 5));
  EXPECT_EQ(shot_.previousHitSet[0], 1u << 5);
  // The first call cleared the hit flag, so this one finds a frame without a hit although the
  // target's bit is still set.
  FinishShotHitStep(&shot_);
  EXPECT_EQ(shot_.travelled, 2.0f) << "a frame without a hit adds nothing";
  shot_.Reset();
  EXPECT_EQ(shot_.travelled, 0.0f);
  EXPECT_EQ(shot_.hitResultRow, -1);
}

// A clone owner: its status names the master the shot may not hit.
using ShotCloneOwner = CActDataTmpl<CActModuleActionBase, FakeCollision, RecordingInput, AnswerModel, RecordingMotion,
                                    FakePosition, FakeEffect, RecordingBehavior, CActModuleStatusCloneUnit>;
// The test's construct hook builds this type by placement new in a block it is handed, so a larger
// object would write past the block's end.
static_assert(sizeof(ShotCloneOwner) <= sizeof(ActionTestActor), "fits the test pools' blocks");

// A set bit in the exclusion row means that the shot may not hit the actor of that index. The row
// joins the targets already hit with one actor of the owner's side, chosen from the owner's kind,
// the row bits and the reflected flag.
TEST_F(ShotHitTest, TheExclusionRowHoldsTheOwnerSideAndTheHits) {
  // Has to be in place before the first actor is placed, as placing is what builds the actor.
  services_->constructKind = [](int32_t kind, void* block) -> CActDataBase* {
    if (kind >= 67 && kind <= 86) return new (block) ShotCloneOwner();
    return new (block) ActionTestActor();
  };
  ActionTestActor* officer = Place(5, 3);
  ActionTestActor* rider = Place(5, 4);
  ActionTestActor* master = Place(5, 6);
  ActionTestActor* horse = Place(46, 900);
  // The cast holds because kind 67 is in the range for which the hook above builds a clone owner.
  auto* clone = static_cast<ShotCloneOwner*>(PlaceTestActor(manager_, 67, 901));
  ASSERT_TRUE(officer && rider && master && horse && clone);
  clone->status.master.Remember(master);

  // Shot indices with an owner entry start at 1252, so 1300 is entry 48.
  constexpr int32_t kShot = 1300;
  status_.index = kShot;
  row_[9] = 0;
  MarkCollideDamageHit(&shot_, 20);  // a hit stays out of reach while its bit is set
  // In the expected sets 3 is the officer, 4 the rider, 6 the master and 20 the earlier hit, which
  // appears in each case because its bit is never cleared here.
  struct Case {
    CActDataBase* owner;
    CActDataBase* horseRider;
    uint32_t rowWord2;
    uint64_t moduleFlags;
    std::set<int32_t> excluded;
  } const cases[] = {
      {officer, nullptr, 0, 0, {3, 20}},
      {officer, nullptr, kShotRowOwnerHittable, 0, {20}},
      {officer, nullptr, 0, kShotFlagReflected, {20}},
      {horse, rider, 0, 0, {4, 20}},                      // a vehicle's rider, not the vehicle
      {horse, rider, kShotRowOwnerHittable, 0, {4, 20}},  // ... whatever the row says
      {horse, nullptr, 0, 0, {20}},
      {clone, nullptr, 0, 0, {6, 20}},                    // a clone's master
      {clone, nullptr, kShotRowOwnerHittable, 0, {20}},
      {nullptr, nullptr, 0, 0, {20}},
  };
  FakeCollision collision;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "owner " << (c.owner ? c.owner->GetStatus()->index : -1) << " word2 "
                                    << c.rowWord2 << " flags " << c.moduleFlags);
    // Written for each case, null included, so a rider from an earlier case does not linger on the
    // horse.
    horse->status.rider = c.horseRider;
    status_.ownerLink.Remember(c.owner);
    SetRowWord2(c.rowWord2);
    shot_.actionFlags = c.moduleFlags;
    // Starting from all ones shows that the row is rewritten and not merely added to: a word left
    // alone would add up to 32 unexpected indices to the set.
    std::fill_n(manager_->exclusionRows[kShot], kExclusionRowWords, 0xFFFFFFFFu);  // last frame's row
    shot_.UpdateCollision(&collision);
    std::set<int32_t> excluded;
    for (int32_t i = 0; i < 32 * kExclusionRowWords; ++i) {
      if ((manager_->exclusionRows[kShot][i / 32] & (1u << (i % 32))) != 0) excluded.insert(i);
    }
    EXPECT_EQ(excluded, c.excluded);
  }
  EXPECT_EQ(collision.flags, 0u);
  EXPECT_EQ(manager_->shotOwners[kShot], -1) << "no row asked to register its owner";

  // Ground-following rows flag the collision module; owner-table rows
  // register the owner for the damage code.
  status_.ownerLink.Remember(officer);
  // Both bits go into one row, so a single update has to produce the collision flag and the owner
  // entry.
  SetRowWord2(kShotRowGroundFollow | kShotRowRegistersOwner);
  shot_.UpdateCollision(&collision);
  // The flags were 0 after the whole table above, so this value comes from the ground-following
  // bit.
  EXPECT_EQ(collision.flags, kShotCollisionGroundFollow);
  EXPECT_EQ(manager_->shotOwners[kShot], 3);
  // The owned-shot bits count from index 1252 in words of 64: 1300 - 1252 = 48, so this is bit 48
  // of word 0.
  EXPECT_EQ(manager_->ownedShots[(kShot - 1252) / 64].load(), uint64_t{1} << ((kShot - 1252) % 64));
  // Only shot indices have owner-table entries.
  status_.index = 200;
  // The row still asks for ground following, so the update must also cope with having no collision
  // module to flag.
  shot_.UpdateCollision(nullptr);
  // 200 lies below 1252 and would give a negative entry number, so the register bit must be
  // ignored here.
  EXPECT_EQ(manager_->shotOwners[200], -1);
  EXPECT_NE(manager_->exclusionRows[200][0] & (1u << 3), 0u) << "its row is still written";
}

// The owner table and the exclusion row belong to the shot in the slot: a
// released shot leaves neither to the next actor there, and the other
// shots keep theirs.
TEST_F(ShotHitTest, AReleasedShotLeavesNoOwnerNorRowInItsSlot) {
  ActionTestActor* officer = Place(5, 3);
  ASSERT_NE(officer, nullptr);
  // Neighbours on purpose: they are bits 48 and 49 of the same word, so releasing one could damage
  // the other.
  constexpr int32_t kShots[2] = {1300, 1301};
  // Ordinary actors hold the two slots so that there is something to release; the entries
  // themselves are written by shot_, which takes on each index in turn.
  ActionTestActor* held[2] = {Place(5, kShots[0]), Place(5, kShots[1])};
  ASSERT_TRUE(held[0] && held[1]);
  status_.ownerLink.Remember(officer);
  SetRowWord2(kShotRowRegistersOwner);
  row_[9] = 0;
  MarkCollideDamageHit(&shot_, 20);
  for (int32_t shot : kShots) {
    status_.index = shot;
    shot_.UpdateCollision(nullptr);
    ASSERT_EQ(manager_->shotOwners[shot], 3);
  }
  // The value 3 covers two adjacent bits, here 48 and 49, and works only while both fall in one
  // 64-bit word.
  const uint64_t bothBits = uint64_t{3} << ((kShots[0] - 1252) % 64);
  ASSERT_EQ(manager_->ownedShots[(kShots[0] - 1252) / 64].load(), bothBits);
  // Releasing the actor has to undo three things for its slot: the owner entry, the owned-shot bit
  // and the exclusion row.
  DestroyActorNow(held[0], manager_);
  EXPECT_EQ(manager_->shotOwners[kShots[0]], -1);
  EXPECT_EQ(manager_->ownedShots[(kShots[0] - 1252) / 64].load(), uint64_t{1} << ((kShots[1] - 1252) % 64));
  for (int32_t w = 0; w < kExclusionRowWords; ++w) EXPECT_EQ(manager_->exclusionRows[kShots[0]][w], 0u) << w;
  EXPECT_EQ(manager_->shotOwners[kShots[1]], 3);
  // Bit 20 is the earlier hit, so the neighbour's row must come through the release with its
  // contents.
  EXPECT_NE(manager_->exclusionRows[kShots[1]][0] & (1u << 20), 0u);
  // An actor outside the shot indices has its row cleared too.
  status_.index = 200;
  ActionTestActor* other = Place(5, 200);
  ASSERT_NE(other, nullptr);
  shot_.UpdateCollision(nullptr);
  // Makes sure that there is something to clear, as the check after the release would otherwise
  // pass on a row that was never written.
  ASSERT_NE(manager_->exclusionRows[200][0], 0u);
  DestroyActorNow(other, manager_);
  EXPECT_EQ(manager_->exclusionRows[200][0], 0u);
}

// A shot whose owner has left forgets it: the next actor in the owner's old
// slot is not taken for the owner.
TEST_F(ShotHitTest, AShotWhoseOwnerLeftDropsItsOwnerEntry) {
  ActionTestActor* officer = Place(5, 3);
  ASSERT_NE(officer, nullptr);
  constexpr int32_t kShot = 1300;
  // Entry 48, so both the word and the bit within it follow from this one number.
  const int32_t bit = kShot - 1252;
  status_.index = kShot;
  status_.ownerLink.Remember(officer);
  SetRowWord2(kShotRowRegistersOwner);
  shot_.UpdateCollision(nullptr);
  ASSERT_EQ(manager_->shotOwners[kShot], 3);
  ASSERT_NE(manager_->ownedShots[bit / 64].load() & (uint64_t{1} << (bit % 64)), 0u);
  // The owner link is left as it is; it still names the actor destroyed here.
  DestroyActorNow(officer, manager_);
  // The new actor has index 3 again, so a check by index alone would find an owner. The update
  // must notice that the link no longer leads to a live actor and take the entry back.
  ASSERT_NE(Place(5, 3), nullptr) << "a new actor in the owner's old slot";
  shot_.UpdateCollision(nullptr);
  EXPECT_EQ(manager_->shotOwners[kShot], -1);
  EXPECT_EQ(manager_->ownedShots[bit / 64].load() & (uint64_t{1} << (bit % 64)), 0u);
}

}  // namespace

// ------------------------------------------------------------- the life step

using ShotLifeActor = CActDataTmpl<CActModuleActionAAD, FakeCollision, RecordingInput, AnswerModel, RecordingMotion,
                                   FakePosition, FakeEffect, RecordingBehavior, CActModuleStatusObject>;
static_assert(sizeof(ShotLifeActor) <= sizeof(ActionTestActor), "fits the test pools' blocks");

// Here the shots are actors placed in the manager. AdvanceTime sets the frame's step,
// AdvanceMotion runs the life step with its end tests and hit step, and AfterTime tests the
// world's bounds. A shot that ends is put in the deferred deletion list, where Queued looks for
// it; it is not destroyed at once.
class ShotLifeTest : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    // Kinds 107 to 119 are built as real shots, which is what makes the casts in Shot valid; other
    // kinds get the plain test actor.
    services_->constructKind = [](int32_t kind, void* block) -> CActDataBase* {
      if (kind >= 107 && kind <= 119) return new (block) ShotLifeActor();
      return new (block) ActionTestActor();
    };
    // A long-flying, unlimited shot, so each case sets only the end it tests.
    datawriters::AttackRowSpec spec;
    spec.flightFrames = 600;
    spec.hitLimit = -1;
    // Near the top of the 16-bit field, whose largest value is 65535.
    spec.range = 60000;
    const std::vector<uint8_t> bytes = datawriters::BuildAttackRow(spec);
    // Copies 160 bytes, so the writer has to return at least that many.
    memcpy(row_, bytes.data(), sizeof row_);
    rows_[0] = row_;
  }

  // Fill in the row before calling this, because Setup already reads it. The modules and the row
  // are wired up first for the same reason. The default position is inside the world and well
  // above the ground, so it ends no shot by itself. Returns null when no actor could be placed.
  ShotLifeActor* Shot(int32_t kind = 107, int32_t index = 1252) {
    auto* shot = static_cast<ShotLifeActor*>(PlaceTestActor(manager_, kind, index));
    if (shot == nullptr) return nullptr;
    shot->action.status = &shot->status;
    shot->action.position = &shot->position;
    shot->action.BindParamRecord(rows_, 0);
    shot->position.Position = {1000.0f, 100.0f, 1000.0f, 1.0f};
    shot->action.Setup();
    return shot;
  }
  // The offset is in bytes: words 0, 1 and 2 of the tests are at 0, 4 and 80.
  void SetWord(uint32_t at, uint32_t word) { memcpy(row_ + at, &word, sizeof word); }
  void SetLifetime(uint16_t frames) { memcpy(row_ + 14, &frames, sizeof frames); }
  void SetRange(uint16_t range) { memcpy(row_ + 36, &range, sizeof range); }
  // The list is filled from the front and its first null entry marks the end, so the search stops
  // there.
  bool Queued(const ShotLifeActor* shot) const {
    for (CActDataBase* queued : manager_->deferredDeletions) {
      if (queued == nullptr) return false;
      if (queued == shot) return true;
    }
    return false;
  }

  uint8_t row_[160];
  const uint8_t* rows_[1];
};

// Setup leaves the shot held and marked as not yet started; the first AdvanceMotion lifts both,
// and the hit step runs within the same call.
TEST_F(ShotLifeTest, TheFirstLifeStepReleasesTheHeldShotAndEveryStepClosesTheHits) {
  ShotLifeActor* shot = Shot();
  ASSERT_NE(shot, nullptr);
  EXPECT_NE(shot->status.FirstFlags() & kShotStatusHeld, 0u);
  EXPECT_NE(shot->action.actionFlags & kShotFlagFirstStep, 0u);
  EXPECT_EQ(shot->action.GetActionTime(), 0.0f);
  // A re-hit time of 3 less the step of 2 leaves the 1 that is checked below.
  row_[9] = 3;
  MarkCollideDamageHit(&shot->action, 8);
  shot->action.AdvanceTime(2.0f);
  shot->action.AdvanceMotion(&shot->motion);
  EXPECT_EQ(shot->status.FirstFlags() & kShotStatusHeld, 0u);
  EXPECT_EQ(shot->action.actionFlags & kShotFlagFirstStep, 0u);
  EXPECT_EQ(shot->action.GetActionTime(), 2.0f);
  EXPECT_EQ(shot->action.rehitTimers[8], 1) << "the hit step ran";
  EXPECT_EQ(shot->action.travelled, 2.0f);
  EXPECT_FALSE(Queued(shot));
  // No second AdvanceTime is needed: the step of 2 stays set, so the action time goes from 2 to 4.
  shot->action.AdvanceMotion(&shot->motion);
  EXPECT_EQ(shot->action.GetActionTime(), 4.0f);
  EXPECT_FALSE(Queued(shot));
}

// The first case flies on. The others change one condition, or a condition together with the row
// bit, shape or limit that gates it, so a failure points at a single rule.
TEST_F(ShotLifeTest, TheEndTestByRowAndFlags) {
  // A lifetime is over as soon as the action time reaches it: with a step of 1, lifetime 1 ends
  // the shot and lifetime 2 does not. A hit limit works the same way, so 3 hits of 3 end it, and
  // -1 means no limit. For landing, the y of 0 ends the shot and so does 30199, but 30200 no
  // longer does.
  struct Case {
    const char* name;
    uint32_t word0;
    uint32_t word2;
    uint8_t shape;
    int8_t hitLimit;
    uint32_t hits;
    uint16_t lifetime;
    uint64_t flags;
    float y;
    bool ends;
  };
  const Case cases[] = {
      {"flying", 0, 0, 0, -1, 0, 600, 0, 100, false},
      {"lifetime over", 0, 0, 0, -1, 0, 1, 0, 100, true},
      {"lifetime one step away", 0, 0, 0, -1, 0, 2, 0, 100, false},
      {"lifetime kept by the row", 0, 0x800000, 0, -1, 0, 1, 0, 100, false},
      {"third hit of three", 0, 0, 0, 3, 3, 600, 0, 100, true},
      {"second hit of three", 0, 0, 0, 3, 2, 600, 0, 100, false},
      {"no hit limit", 0, 0, 0, -1, 200, 600, 0, 100, false},
      {"limits off", 0x800000, 0, 0, 3, 3, 600, 0, 100, false},
      {"end asked", 0, 0, 0, -1, 0, 600, kShotFlagEndRequested, 100, true},
      {"end event 0x4", 0, 0, 0, -1, 0, 600, kShotFlagEndEventA, 100, true},
      {"end event 0x8", 0, 0, 0, -1, 0, 600, kShotFlagEndEventB, 100, true},
      {"impact", 0, 0, 0, -1, 0, 600, kShotFlagImpact, 100, true},
      {"tracked end", 0, 0, 0, -1, 0, 600, kShotFlagTrack, 100, true},
      {"blocked without its row bit", 0, 0, 0, -1, 0, 600, kShotFlagBlocked, 100, false},
      {"blocked with it", 0, 0x8000, 0, -1, 0, 600, kShotFlagBlocked, 100, true},
      {"hit result", 0, 0, 0, -1, 0, 600, kShotFlagHitResult, 100, true},
      {"hit result, piercing row", 0x100000, 0, 0, -1, 0, 600, kShotFlagHitResult, 100, false},
      {"shape 3, owner busy", 0, 0, 3, -1, 0, 600, kShotFlagOwnerBusy, 100, true},
      {"owner busy, other shape", 0, 0, 1, -1, 0, 600, kShotFlagOwnerBusy, 100, false},
      {"partner lost", 0, kShotRowPassToPartner, 0, -1, 0, 600, kShotFlagPartnerLost, 100, true},
      {"partner lost, no pass row", 0, 0, 0, -1, 0, 600, kShotFlagPartnerLost, 100, false},
      {"landed", 0, 0, 0, -1, 0, 600, 0, 0, true},
      {"landing off (0x80)", 0, 0x80, 0, -1, 0, 600, 0, 0, false},
      {"landing off (0x201)", 0, 0x200, 0, -1, 0, 600, 0, -5, false},
      {"landing off (shape 3)", 0, 0, 3, -1, 0, 600, 0, 0, false},
      {"just under the ceiling", 0, 0, 0, -1, 0, 600, 0, 30199, true},
      {"above the ceiling's reach", 0, 0, 0, -1, 0, 600, 0, 30200, false},
  };
  // Each case takes a new slot, since the earlier shots are still in theirs, queued or flying.
  int32_t index = 1252;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetWord(0, c.word0);
    SetWord(80, c.word2);
    row_[88] = c.shape;
    // Byte 88 holds the shape and byte 27 the signed hit limit, so -1 is stored as 0xFF.
    row_[27] = static_cast<uint8_t>(c.hitLimit);
    SetLifetime(c.lifetime);
    // Placed after the row is written, because Setup runs inside this call.
    ShotLifeActor* shot = Shot(107, index++);
    ASSERT_NE(shot, nullptr);
    // Set directly, without marking hits, so no hit flag is raised and no travel is added that
    // could reach the range.
    shot->action.hitCount = c.hits;
    // Or-ed in so that the flags set by Setup, the first-step flag among them, stay as they would
    // be in play.
    shot->action.actionFlags |= c.flags;
    shot->position.Position.y = c.y;
    shot->action.AdvanceTime(1.0f);
    shot->action.AdvanceMotion(&shot->motion);
    EXPECT_EQ(Queued(shot), c.ends);
  }
}

// The range is compared with the travel, which grows only in frames that hit, and the comparison
// comes before the frame's own step is added. A shot that passes its range therefore ends one life
// step later.
TEST_F(ShotLifeTest, TheRangeAndAMissingRowEndAShot) {
  SetRange(3);
  ShotLifeActor* shot = Shot();
  ASSERT_NE(shot, nullptr);
  shot->action.AdvanceTime(2.0f);
  shot->action.actionFlags |= kShotFlagHitThisFrame;
  shot->action.AdvanceMotion(&shot->motion);  // travelled 2 after the step
  EXPECT_FALSE(Queued(shot));
  // The hit step cleared the flag at the end of the last call, so it has to be raised again for
  // this frame to count.
  shot->action.actionFlags |= kShotFlagHitThisFrame;
  shot->action.AdvanceMotion(&shot->motion);  // 2 before the test, 4 after
  EXPECT_FALSE(Queued(shot));
  // No hit is needed this time; the travel of 4 left by the last frame is enough.
  shot->action.AdvanceMotion(&shot->motion);
  EXPECT_TRUE(Queued(shot)) << "travelled 4 reaches the range 3";

  ShotLifeActor* unbound = Shot(107, 1253);
  ASSERT_NE(unbound, nullptr);
  // Takes away the row that Shot has bound, leaving a placed shot with nothing to read its limits
  // from.
  unbound->action.BindParamRecord(nullptr, 0);
  unbound->action.AdvanceMotion(&unbound->motion);
  EXPECT_TRUE(Queued(unbound)) << "a shot without a row cannot fly";
}

// Both ways out have to leave the request, the end test in AdvanceMotion and the bounds test in
// AfterTime. The lane number picks the bucket, and the two shots use different lanes so their
// requests do not mix.
TEST_F(ShotLifeTest, ARemovedShotAsksItsBucketToDissolveItsPairs) {
  SetLifetime(1);
  ShotLifeActor* shot = Shot();
  ASSERT_NE(shot, nullptr);
  shot->status.passLane = 2;
  shot->action.AdvanceTime(1.0f);
  shot->action.AdvanceMotion(&shot->motion);
  ASSERT_TRUE(Queued(shot));
  ASSERT_EQ(manager_->pairs.removalCounts[2], 1u);
  EXPECT_EQ(manager_->pairs.removalRequests[2][0].actorIndex, 1252);
  EXPECT_EQ(manager_->pairs.removalRequests[2][0].kind, 255) << "every pair naming the shot";

  ShotLifeActor* away = Shot(107, 1253);
  ASSERT_NE(away, nullptr);
  away->status.passLane = 4;
  away->position.Position = {-5.0f, 10.0f, 10.0f, 1.0f};
  // AfterTime leaves a shot alone while this flag is set, so it is cleared by hand in place of a
  // first life step.
  away->action.actionFlags &= ~kShotFlagFirstStep;
  away->action.AfterTime();
  ASSERT_TRUE(Queued(away));
  ASSERT_EQ(manager_->pairs.removalCounts[4], 1u);
  EXPECT_EQ(manager_->pairs.removalRequests[4][0].actorIndex, 1253);
}

// A limit counts as reached when the value equals it, so 0 hits meet a limit of 0 and 0 travel
// meets a range of 0. Unlimited hits have to be written as -1, not 0.
TEST_F(ShotLifeTest, AZeroHitLimitOrRangeEndsTheShotAtItsFirstStepAndTheWritersRowFlies) {
  struct Case {
    const char* name;
    int8_t hitLimit;
    uint16_t range;
    bool ends;
  } const cases[] = {
      {"zero hit limit", 0, 60000, true},
      {"zero range", -1, 0, true},
      {"both set", 1, 6000, false},
  };
  int32_t index = 1252;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    row_[27] = static_cast<uint8_t>(c.hitLimit);
    SetRange(c.range);
    ShotLifeActor* shot = Shot(107, index++);
    ASSERT_NE(shot, nullptr);
    // The lifetime is still 600 frames, so an end here comes from the zero limit or the zero
    // range.
    shot->action.AdvanceMotion(&shot->motion);
    EXPECT_EQ(Queued(shot), c.ends);
  }
  const std::vector<uint8_t> plain = datawriters::BuildAttackRow(datawriters::AttackRowSpec{});
  memcpy(row_, plain.data(), sizeof row_);
  ShotLifeActor* shot = Shot(107, index);
  ASSERT_NE(shot, nullptr);
  shot->action.AdvanceTime(1.0f);
  shot->action.AdvanceMotion(&shot->motion);
  EXPECT_FALSE(Queued(shot)) << "the writer's default row is a shot that flies";
}

// The world runs from 0 up to but not including 128000 in x and z, and 30000 in y. The lower edge
// counts as inside, while a y of -0.5 is already outside.
TEST_F(ShotLifeTest, AStartedShotThatLeavesTheWorldIsRemoved) {
  struct Case {
    hxgl::S_VECTOR4 at;
    bool removed;
  } const cases[] = {
      {{0, 0, 0, 1}, false},           {{127999, 29999, 127999, 1}, false}, {{-1, 10, 10, 1}, true},
      {{10, 10, 128000, 1}, true},     {{10, -0.5f, 10, 1}, true},         {{10, 30000, 10, 1}, true},
  };
  int32_t index = 1252;
  for (const Case& c : cases) {
    ShotLifeActor* shot = Shot(107, index++);
    ASSERT_NE(shot, nullptr);
    shot->position.Position = c.at;
    // Called once with the first-step flag still set and once without it, at the same position, so
    // the flag alone makes the difference.
    shot->action.AfterTime();
    EXPECT_FALSE(Queued(shot)) << "a shot not yet started stays";
    shot->action.actionFlags &= ~kShotFlagFirstStep;
    shot->action.AfterTime();
    EXPECT_EQ(Queued(shot), c.removed) << c.at.x << " " << c.at.y << " " << c.at.z;
  }
  ShotLifeActor* fixed = Shot(119, index);
  ASSERT_NE(fixed, nullptr);
  // Outside on all three axes, which would remove a started shot of kind 107.
  fixed->position.Position = {-10, -10, -10, 1};
  fixed->action.actionFlags &= ~kShotFlagFirstStep;
  fixed->action.AfterTime();
  EXPECT_FALSE(Queued(fixed)) << "kind 119 never leaves";
}

// The path from the previous position to the current one is tested against the stage grid. Fixed,
// homing and aimed shots, those with the no-trace bit and kind 119 must not even ask.
TEST_F(ShotLifeTest, ABlockedPathEndsATracedShot) {
  // The hook below captures nothing, so its record and its answer have to be statics. They outlive
  // the test, which is why they are cleared or set back by hand.
  static std::vector<std::string> traces;
  traces.clear();
  static bool blocked = true;
  // Writes each query as text, so one comparison checks the direction, the width, the mode and
  // whether a positive shortest length was given.
  services_->stageGridSegmentBlocked = [](const hxgl::S_VECTOR4* from, const hxgl::S_VECTOR4* to, int32_t width,
                                          int32_t mode, float shortest) {
    traces.push_back(std::to_string(static_cast<int32_t>(from->x)) + ">" + std::to_string(static_cast<int32_t>(to->x)) +
                     " " + std::to_string(width) + " " + std::to_string(mode) + (shortest > 0.0f ? " min" : ""));
    return blocked;
  };
  struct Case {
    const char* name;
    int32_t kind;
    uint32_t word0;
    uint32_t word1;
    bool traced;
  } const cases[] = {
      {"an ordinary shot", 107, 0, 0, true},
      {"kind 119", 119, 0, 0, false},
      {"fixed (word 0 0x8000000)", 107, 0x8000000, 0, false},
      {"fixed (word 0 0x10000000)", 107, 0x10000000, 0, false},
      {"no trace (word 0 0x20000)", 107, 0x20000, 0, false},
      {"homing (word 0 0x40000)", 107, 0x40000, 0, false},
      {"aimed (word 1 0x2)", 107, 0, 0x2, false},
  };
  int32_t index = 1252;
  for (const Case& c : cases) {
    traces.clear();
    SetWord(0, c.word0);
    SetWord(4, c.word1);
    ShotLifeActor* shot = Shot(c.kind, index++);
    ASSERT_NE(shot, nullptr);
    // Only x differs from the current position, which gives the "900>1000" in the expected text.
    shot->position.PreviousPosition = {900.0f, 100.0f, 1000.0f, 1.0f};
    shot->action.AdvanceTime(1.0f);
    shot->action.AdvanceMotion(&shot->motion);
    EXPECT_EQ(traces, c.traced ? std::vector<std::string>{"900>1000 8 4 min"} : std::vector<std::string>{}) << c.name;
    // The hook reports a blocked path throughout this table, so a shot ends exactly when it is
    // traced.
    EXPECT_EQ(Queued(shot), c.traced) << c.name;
  }
  // A clear path keeps the shot flying.
  blocked = false;
  // Clears the aimed bit left by the last case; otherwise the shot would fly on because it was
  // never traced.
  SetWord(0, 0);
  SetWord(4, 0);
  ShotLifeActor* clear = Shot(107, index);
  ASSERT_NE(clear, nullptr);
  clear->action.AdvanceTime(1.0f);
  clear->action.AdvanceMotion(&clear->motion);
  EXPECT_FALSE(Queued(clear));
  // Set back for a repeated run in the same process, as the static is initialised only once.
  blocked = true;
}

// A border is asked about only if the owner is of kind 43 or 44 and the influence differs between
// the two ends of the step. The shot then ends if the answer is no.
TEST_F(ShotLifeTest, AnObjectsShotEndsWhereTheGridRefusesItsAreaCrossing) {
  struct Crossing {
    int32_t cellX, cellZ, from, to;
    bool a, b;
  };
  static std::vector<Crossing> asked;
  static bool allowed = false;
  asked.clear();
  // The influence is the cell column: 1,000 units a value.
  services_->gridCellInfluence = [](const hxgl::S_VECTOR4* p) -> int32_t {
    // The cases give the start of the step a w of 0, so a start passed on unchanged would yield
    // -99 and the expected area 1 would not be met.
    return p->w == 1.0f ? static_cast<int32_t>(p->x / 1000.0f) : -99;
  };
  services_->gridCrossingAllowed = [](int32_t x, int32_t z, int32_t from, int32_t to, bool a, bool b) {
    asked.push_back({x, z, from, to, a, b});
    return allowed;
  };
  // The step ends at x 2200, area 2. A start at 1900 is in area 1 and crosses the border, while
  // 2100 is in area 2 already.
  struct Case {
    const char* name;
    int32_t ownerKind;
    float fromX;
    bool allow;
    bool asks;
    bool ends;
  } const cases[] = {
      {"kind 43 crossing a refused border", 43, 1900.0f, false, true, true},
      {"kind 44 crossing an allowed border", 44, 1900.0f, true, true, false},
      {"within one area", 43, 2100.0f, false, false, false},
      {"an owner of another kind", 5, 1900.0f, false, false, false},
  };
  int32_t index = 1252;
  // Owners and shots both move to a new slot for each case, as the earlier ones stay placed.
  int32_t ownerIndex = 200;
  for (const Case& c : cases) {
    asked.clear();
    allowed = c.allow;
    ActionTestActor* owner = Place(c.ownerKind, ownerIndex++);
    ShotLifeActor* shot = Shot(107, index++);
    ASSERT_TRUE(owner && shot) << c.name;
    // Linked after Setup has run, so the owner's kind must be looked up during the life step.
    shot->status.ownerLink.Remember(owner);
    shot->position.PreviousPosition = {c.fromX, 100.0f, 3500.0f, 0.0f};
    shot->position.Position = {2200.0f, 100.0f, 3500.0f, 1.0f};
    shot->action.AdvanceTime(1.0f);
    shot->action.AdvanceMotion(&shot->motion);
    // Fatal on purpose, because the checks below read the first entry.
    ASSERT_EQ(asked.size(), c.asks ? 1u : 0u) << c.name;
    if (c.asks) {
      // The cell is that of the start and not of the end: 1900 / 1000 gives 1 and 3500 / 1000
      // gives 3.
      EXPECT_EQ(asked[0].cellX, 1) << c.name;
      EXPECT_EQ(asked[0].cellZ, 3) << c.name;
      EXPECT_EQ(asked[0].from, 1) << c.name;
      EXPECT_EQ(asked[0].to, 2) << c.name;
      EXPECT_TRUE(asked[0].a && asked[0].b) << c.name;
    }
    EXPECT_EQ(Queued(shot), c.ends) << c.name;
  }
}

// The crossing is asked at the battle grid's own cell of the step's start:
// truncated toward zero and read unsigned, so just below 0 is still the
// first column and x = -1 or no number is far off the grid (which the
// battle's test refuses), never a value the conversion cannot hold.
TEST_F(ShotLifeTest, AnAreaCrossingIsAskedAtTheBattleGridsCell) {
  static std::vector<std::pair<int32_t, int32_t>> asked;
  // Any start below 2000 lies in area 1, and so does one that is not a number, since the
  // comparison is then false. The end at 2200 is in area 2, so each case crosses and is asked.
  services_->gridCellInfluence = [](const hxgl::S_VECTOR4* p) -> int32_t { return p->x >= 2000.0f ? 2 : 1; };
  services_->gridCrossingAllowed = [](int32_t x, int32_t z, int32_t, int32_t, bool, bool) {
    asked.emplace_back(x, z);
    return true;
  };
  // For x = -1 the unsigned reading is 4294967295, and divided by 1000 that is 4294967. The value
  // that is not a number is expected as 2147483648, which gives 2147483.
  struct Case {
    const char* name;
    float fromX;
    int32_t cellX;
  } const cases[] = {
      {"on the field", 1900.0f, 1},
      {"just below 0", -0.5f, 0},
      {"x = -1", -1.0f, 4294967},
      {"no number", std::numeric_limits<float>::quiet_NaN(), 2147483},
  };
  int32_t index = 1252;
  int32_t ownerIndex = 200;
  for (const Case& c : cases) {
    asked.clear();
    ActionTestActor* owner = Place(43, ownerIndex++);
    ShotLifeActor* shot = Shot(107, index++);
    ASSERT_TRUE(owner && shot) << c.name;
    shot->status.ownerLink.Remember(owner);
    shot->position.PreviousPosition = {c.fromX, 100.0f, 3500.0f, 0.0f};
    shot->position.Position = {2200.0f, 100.0f, 3500.0f, 1.0f};
    shot->action.AdvanceTime(1.0f);
    shot->action.AdvanceMotion(&shot->motion);
    ASSERT_EQ(asked.size(), 1u) << c.name;
    EXPECT_EQ(asked[0].first, c.cellX) << c.name;
    EXPECT_EQ(asked[0].second, 3) << c.name;
  }
}

// The check is made in Setup, once, from the row bit and the carrier link as they stand at that
// moment.
TEST_F(ShotLifeTest, AMarkedShotWithoutALiveTargetNotesIt) {
  SetWord(80, 0x2000000);
  // Shot runs Setup before any carrier could be linked, so this one finds no target.
  ShotLifeActor* lost = Shot();
  ASSERT_NE(lost, nullptr);
  EXPECT_NE(lost->action.actionFlags & kShotFlagNoMarkedTarget, 0u);
  ActionTestActor* holder = Place(5, 7);
  ASSERT_NE(holder, nullptr);
  // Built by hand and not through Shot, because the carrier has to be linked before Setup runs.
  auto* aimed = static_cast<ShotLifeActor*>(PlaceTestActor(manager_, 107, 1253));
  ASSERT_NE(aimed, nullptr);
  aimed->action.status = &aimed->status;
  aimed->action.BindParamRecord(rows_, 0);
  aimed->status.carrier.Remember(holder);
  aimed->action.Setup();
  EXPECT_EQ(aimed->action.actionFlags & kShotFlagNoMarkedTarget, 0u);
}
