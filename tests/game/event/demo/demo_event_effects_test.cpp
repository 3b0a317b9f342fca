// The event scene's timed effect tracks as the held weapons and objects
// play them: only the holder's own unstarted tracks with both nodes named,
// placed on the held model and started; stopped or ended by their kind
// once the model is gone; and the event actors' weapon lists.

#include "game/event/demo/demo_event_effects.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "game/event/demo/demo_object_tables.h"
#include "game/event/demo/demo_services.h"
#include "game/event/demo/demo_track_records.h"
#include "tests/support/scoped_services.h"

namespace {

// One recorded play call. The placement is copied, so a test can read it after the call that
// passed it has returned.
struct Played {
  CActModelObjectBase* object;
  int32_t id;
  int32_t node;
  hxgl::S_MATRIX44 placement;
};
struct HandleCall {
  int32_t handle;
  float value;
};

// Records what the code under test asks of the effect services. A refused play returns -1 and uses
// up no handle, while accepted plays count up from 0x10005, so each one gets its own handle.
struct EffectsFake {
  std::vector<Played> played;
  std::vector<HandleCall> advanced;
  std::vector<int32_t> stopped;
  std::vector<int32_t> ended;
  std::vector<int32_t> gone;  // handles whose effect no longer exists
  int32_t nextHandle = 0x10005;
  bool refuse = false;
};
// The service lambdas capture nothing and reach the running test's fake through this pointer, so
// it must be set before any service is called.
EffectsFake* g_fake = nullptr;

class DemoEventEffectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_fake = &fake_;
    services_->playEffectOnModel = [](CActModelObjectBase* object, int32_t id, int32_t node,
                                      const hxgl::S_MATRIX44& placement, float) {
      g_fake->played.push_back({object, id, node, placement});
      return g_fake->refuse ? -1 : g_fake->nextHandle++;
    };
    services_->advanceEffect = [](int32_t handle, float frames) { g_fake->advanced.push_back({handle, frames}); };
    services_->effectExists = [](int32_t handle) {
      for (int32_t h : g_fake->gone) {
        if (h == handle) return false;
      }
      return true;
    };
    // Only an immediate stop is recorded. A call that passes false would be missing from the list
    // and fail the comparison, so the flag is checked too; the end hook below works the same way.
    services_->stopEffect = [](int32_t handle, bool immediate) {
      if (immediate) g_fake->stopped.push_back(handle);
    };
    services_->endEffect = [](int32_t handle, bool immediate) {
      if (immediate) g_fake->ended.push_back(handle);
    };
  }
  void TearDown() override { g_fake = nullptr; }

  // A timed track of `holder` on holder node 4 and object node 2.
  DemoEffectTrack* Timed(int32_t holder, int32_t number = 10) {
    // Each track sits behind its own unique_ptr, so the raw pointers handed to the list and to the
    // tests stay valid when the vector grows.
    auto& track = tracks_.emplace_back(std::make_unique<DemoEffectTrack>());
    track->targetIndex = holder;
    track->effectNumber = number;
    track->kind = 3;
    // State 2 marks a track not yet started; the tests expect it to become 1 on starting and to
    // stay 2 on tracks that are passed over.
    track->state = 2;
    track->attachPoint = 4;
    track->attachGroup = 2;
    track->advanceFrames = 6.0f;
    RegisterDemoEventObject(list_.get(), track.get());
    return track.get();
  }

  EffectsFake fake_;
  ScopedServices<&GetDemoServices, &InstallDemoServices> services_;
  std::unique_ptr<DemoEventObjectList> list_ = std::make_unique<DemoEventObjectList>();
  std::vector<std::unique_ptr<DemoEffectTrack>> tracks_;
  // No object lives at this address. It is only passed along and compared.
  CActModelObjectBase* const weapon_ = reinterpret_cast<CActModelObjectBase*>(0x1000);
};

// Five tracks wait and one may play. Each of the other four breaks a single condition (holder, id
// range, held model's node, holder's node), so every check is exercised on its own.
TEST_F(DemoEventEffectsTest, TheHoldersTimedTracksPlayOnTheHeldModelAndStart) {
  DemoEffectTrack* mine = Timed(305);
  mine->position = {10.0f, 20.0f, 30.0f, 1.0f};
  mine->scale = {2.0f, 2.0f, 2.0f, 1.0f};
  DemoEffectTrack* other = Timed(306);
  // The effect id is 1964 plus the track's number: 10 gives 1974, while 717 gives 2681, one past
  // 2680, and the track is left unstarted.
  DemoEffectTrack* beyond = Timed(305, 2680 - 1964 + 1);  // effect id 2681
  DemoEffectTrack* noNode = Timed(305);
  noNode->attachGroup = 0;
  DemoEffectTrack* noHolderNode = Timed(305);
  noHolderNode->attachPoint = 0;
  list_->Update();

  PlayDemoEventEffectsOnModel(list_.get(), 305, weapon_);
  ASSERT_EQ(fake_.played.size(), 1u);
  EXPECT_EQ(fake_.played[0].object, weapon_);
  EXPECT_EQ(fake_.played[0].id, 1974) << "the track's number past the event effects' first id";
  EXPECT_EQ(fake_.played[0].node, 2) << "the held model's node";
  EXPECT_FLOAT_EQ(fake_.played[0].placement.m[0][0], 2.0f) << "scaled";
  // The translation sits in row 3 of the matrix, so m[3][1] is the y of 20; m[0][0] above is the x
  // scale of 2.
  EXPECT_FLOAT_EQ(fake_.played[0].placement.m[3][1], 20.0f) << "placed";
  EXPECT_EQ(mine->effectHandle, 0x10005);
  ASSERT_EQ(fake_.advanced.size(), 1u);
  // The new effect is moved on by the track's advanceFrames right after it is played.
  EXPECT_FLOAT_EQ(fake_.advanced[0].value, 6.0f);
  EXPECT_EQ(mine->state, 1) << "started: into the running list";
  EXPECT_EQ(list_->running[0], mine);
  for (DemoEffectTrack* left : {other, beyond, noNode, noHolderNode}) EXPECT_EQ(left->state, 2);

  // Started once: the next frame plays it no more.
  PlayDemoEventEffectsOnModel(list_.get(), 305, weapon_);
  // The track is in state 1 by now, so it no longer counts as waiting and the second call passes
  // it over.
  EXPECT_EQ(fake_.played.size(), 1u);
  // Holder 306 still has a waiting track, so it is the null model alone that prevents a play here.
  PlayDemoEventEffectsOnModel(list_.get(), 306, nullptr);
  EXPECT_EQ(fake_.played.size(), 1u) << "nothing without a draw object";
}

// A refusal is not retried: the track goes to state 1 with handle -1, and no advance is sent for
// the missing effect.
TEST_F(DemoEventEffectsTest, ARefusedEffectStillStartsItsTrackWithoutAHandle) {
  DemoEffectTrack* track = Timed(305);
  list_->Update();
  fake_.refuse = true;
  PlayDemoEventEffectsOnModel(list_.get(), 305, weapon_);
  EXPECT_EQ(track->effectHandle, -1);
  EXPECT_TRUE(fake_.advanced.empty());
  EXPECT_EQ(track->state, 1);
}

TEST_F(DemoEventEffectsTest, PlayedTracksAreStoppedOrEndedByKindAndForgottenOnceGone) {
  struct Case {
    int32_t kind;
    bool stopped;
  };
  // Kinds 0 and 5 are stopped; kinds 1 and 3 are ended.
  const Case cases[] = {{0, true}, {5, true}, {1, false}, {3, false}};
  std::vector<DemoEffectTrack*> played;
  for (const Case& c : cases) {
    DemoEffectTrack* track = Timed(305);
    track->kind = c.kind;
    played.push_back(track);
  }
  DemoEffectTrack* gone = Timed(305);
  DemoEffectTrack* other = Timed(306);
  list_->Update();
  PlayDemoEventEffectsOnModel(list_.get(), 305, weapon_);
  PlayDemoEventEffectsOnModel(list_.get(), 306, weapon_);
  // This handle now reports that its effect does not exist, so the track must forget it without a
  // stop or end call. Its kind, 3, would otherwise put it in the ended list.
  fake_.gone.push_back(gone->effectHandle);

  StopDemoEventEffectsOfOwner(list_.get(), 305);
  std::vector<int32_t> stopped;
  std::vector<int32_t> ended;
  // The handles are read after the stop call, so the comparison also relies on stopped and ended
  // tracks keeping theirs; only the vanished effect's handle is reset to -1. Order matters as
  // well: the calls must come in track order.
  for (size_t i = 0; i < std::size(cases); ++i) {
    (cases[i].stopped ? stopped : ended).push_back(played[i]->effectHandle);
  }
  EXPECT_EQ(fake_.stopped, stopped);
  EXPECT_EQ(fake_.ended, ended) << "another holder's effect stays";
  EXPECT_EQ(gone->effectHandle, -1);
  EXPECT_NE(other->effectHandle, -1);

  // A forgotten handle and one past the live slots are left alone.
  played[0]->effectHandle = static_cast<int32_t>((7u << 16) | 2682u);
  fake_.stopped.clear();
  fake_.ended.clear();
  StopDemoEventEffectsOfOwner(list_.get(), 305);
  // The kind 0 track now carries a handle with 2682 in its low half and is ignored. The kind 5
  // track kept its handle from the first call, so it is stopped again and makes up the one entry.
  EXPECT_EQ(fake_.stopped.size(), 1u) << "only the loop track";
  // A null list is accepted and does nothing.
  StopDemoEventEffectsOfOwner(nullptr, 305);
}

// Actors 300 to 449 with variants 0 to 7 have an entry; the two stored entries sit at opposite
// corners of that range, where an indexing slip would show.
TEST(DemoEventWeapons, NamedPerEventActorAndVariant) {
  ClearEventWeapons();
  EXPECT_EQ(GetEventWeaponId(300, 0), -1);
  EXPECT_EQ(GetEventWeaponNode(449, 7), -1);
  EXPECT_TRUE(SetEventWeapon(449, 7, 1200, 34));
  EXPECT_TRUE(SetEventWeapon(300, 0, 5, 35));
  // Refused sets: one past the last actor, one past the last variant, then an actor and a variant
  // both below their first.
  EXPECT_FALSE(SetEventWeapon(450, 0, 1, 1));
  EXPECT_FALSE(SetEventWeapon(300, 8, 1, 1));
  EXPECT_FALSE(SetEventWeapon(299, -1, 1, 1));
  // Preparing a weapon must leave the stored id and node as they were set.
  PrepareEventWeapon(449, 7);
  EXPECT_EQ(GetEventWeaponId(449, 7), 1200);
  EXPECT_EQ(GetEventWeaponNode(449, 7), 34);
  EXPECT_EQ(GetEventWeaponNode(300, 0), 35);
  // The neighbouring variant stays at -1, so a set reaches its own entry only. The getters answer
  // -1 for out-of-range arguments too.
  EXPECT_EQ(GetEventWeaponId(449, 6), -1);
  EXPECT_EQ(GetEventWeaponId(450, 7), -1);
  EXPECT_EQ(GetEventWeaponNode(300, 8), -1);
  ClearEventWeapons();
  EXPECT_EQ(GetEventWeaponId(449, 7), -1);
}

}  // namespace
