// The action effect manager over the effect root: requests by id, by kind
// and by surface, the token and counter limits of non-player requests,
// entries kept while their effects live, the node sweep, and stopping and
// moving an owner's effects.

#include <gtest/gtest.h>

#include <vector>

#include "game/effect/action_effect_manager.h"
#include "game/effect/effect_handles.h"
#include "game/effect/effect_operations.h"
#include "game/effect/effect_play.h"
#include "game/effect/normal_effect_object.h"
#include "tests/game/effect/effect_scene_fixture.h"
#include "tests/game/effect/fixed_node.h"

namespace Effect {
namespace {

// The tests drive CActionEffectManager through requests and Update calls, then read the outcome
// from three places: its entries, the root's chain heads and the effect objects found by handle.
// The fixture replaces two services, so that g_distance decides how far the nearest view is and
// g_sounds records the action sounds. An entry refers to its effects through handles, and it is
// freed either at once by a stop or by a later Update that finds no effect left. Requests with
// variant -1 are subject to the distance, token and counter limits, while variants 0 and 1 stand
// for players and pass them.
float g_distance = 100.0f;
std::vector<int32_t> g_sounds;

class ActionEffectManagerTest : public EffectSceneTest {
 protected:
  void SetUp() override {
    // Has to run first, because the lines below use the services and the root that it prepares.
    EffectSceneTest::SetUp();
    g_distance = 100.0f;
    g_sounds.clear();
    // Reads the global at the time of each call, so a test can change the distance between two
    // requests.
    services_->nearestViewDistance = [](const hxgl::S_VECTOR4&) { return g_distance; };
    services_->playActionSe = [](const hxgl::S_VECTOR4&, int32_t sound, int32_t, float) { g_sounds.push_back(sound); };
    manager_ = &root_->actionManager;
  }
  // Only the owner and the variant are set here. How near the request counts as being comes from
  // g_distance, which starts each test at 100.
  ActionEffectRequest Near(int32_t owner = 1, int32_t variant = -1) const {
    ActionEffectRequest r;
    r.ownerKey = owner;
    r.variant = variant;
    return r;
  }
  int EntriesInUse() {
    int n = 0;
    for (int32_t i = 0; i < CActionEffectManager::kEntryCount; ++i) n += manager_->GetEntry(i)->IsFree() ? 0 : 1;
    return n;
  }
  CActionEffectManager* manager_ = nullptr;
  FixedNode model_;
};

TEST_F(ActionEffectManagerTest, ASingleInstanceIdPlaysWithoutAnEntryAndOthersKeepOne) {
  SetSingleInstance(40);
  const ActionEffectRequest r = Near();
  // Null doesn't mean failure here: the effect plays, as the chain head below shows, but no entry
  // is kept and there is no handle to return.
  EXPECT_EQ(manager_->Request(r, 40, 0), nullptr);
  EXPECT_EQ(EntriesInUse(), 0);
  ASSERT_NE(root_->chainHeads[40], nullptr);
  EXPECT_TRUE(root_->chainHeads[40]->IsActive());
  // Another id stays as a kind-54 entry while its effect lives.
  const uint32_t* ref = manager_->Request(r, 41, 0);
  ASSERT_NE(ref, nullptr);
  ActionEffectEntry* entry = manager_->FindEntryByHandle(*ref);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->kind, 54u);
  EXPECT_EQ(entry->startType, AST_NEW_AT);
  // An update with the effect alive must leave the entry alone. Once the effect is destroyed, the
  // entry is given back by the next update, not by the destruction.
  manager_->Update();
  EXPECT_EQ(EntriesInUse(), 1);
  root_->DestroyEffectByHandle(*ref);
  manager_->Update();
  EXPECT_EQ(EntriesInUse(), 0);
  // The count itself is the first id past the end of the range.
  EXPECT_EQ(manager_->Request(r, kEffectIdCount, 0), nullptr);
}

TEST_F(ActionEffectManagerTest, The151stEntryIsRefused) {
  LoadAs(72);
  const ActionEffectRequest r = Near();
  for (int i = 0; i < CActionEffectManager::kEntryCount; ++i) ASSERT_TRUE(manager_->RequestKind(55, r)) << i;
  EXPECT_EQ(EntriesInUse(), CActionEffectManager::kEntryCount);
  EXPECT_FALSE(manager_->RequestKind(55, r));
  // Another kind is refused too, so the limit belongs to the pool shared by all kinds and not to
  // kind 55.
  EXPECT_FALSE(manager_->RequestKind(76, r));
}

// Kind 5 takes a token of slot 3 (15 tokens of 20 frames, 2000 units).
TEST_F(ActionEffectManagerTest, NearTokensLimitNonPlayerRequestsForTheirCountdown) {
  LoadAs(1);
  SetSingleInstance(1);
  // The effect of the previous request is stopped first. Otherwise it would still be active in the
  // chain, and a refused request would look as if it had played.
  auto plays = [this](const ActionEffectRequest& r) {
    if (CNormalEffectObject* o = root_->chainHeads[1]) StopEffectObject(o, false);
    manager_->RequestKind(5, r);
    return root_->chainHeads[1] != nullptr && root_->chainHeads[1]->IsActive();
  };
  // No tick happens between these requests, so all 15 tokens are taken with the same countdown of
  // 20 and come back together.
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(plays(Near())) << i;
  EXPECT_FALSE(plays(Near()));
  EXPECT_TRUE(plays(Near(1, 0))) << "a player plays whatever the tokens";
  // After 19 ticks each token has one frame left and the request is still refused. The twentieth
  // tick frees them.
  for (int frame = 0; frame < 19; ++frame) manager_->TickTokens();
  EXPECT_FALSE(plays(Near()));
  manager_->TickTokens();
  EXPECT_TRUE(plays(Near()));
  // Too far from every camera, or no camera at all.
  for (int frame = 0; frame < 20; ++frame) manager_->TickTokens();
  g_distance = 2500.0f;
  EXPECT_FALSE(plays(Near()));
  // Puts back the default service of a plain EffectServices, which stands for having no camera.
  // From here on g_distance has no influence.
  services_->nearestViewDistance = EffectServices{}.nearestViewDistance;
  EXPECT_FALSE(plays(Near()));
}

TEST_F(ActionEffectManagerTest, KindCountersRefuseUntilAnEntryIsStoppedByItsOwner) {
  LoadAs(70);
  // Nine different owners fill the counter, which shows that it counts over all owners together.
  for (int32_t owner = 0; owner < 9; ++owner) {
    ActionEffectRequest r = Near(owner);
    r.model = &model_;
    ASSERT_NE(manager_->RequestKindEntry(16, r), nullptr) << owner;
  }
  ActionEffectRequest tenth = Near(9);
  tenth.model = &model_;
  EXPECT_EQ(manager_->RequestKindEntry(16, tenth), nullptr);
  // A refused request must not leave a half-made entry behind.
  EXPECT_EQ(manager_->FindEntryOfKind(16, 9), nullptr);
  // Stopping an owner's entry gives its count back (and always fades).
  ActionEffectEntry* third = manager_->FindEntryOfKind(16, 3);
  ASSERT_NE(third, nullptr);
  // Fetched before the stop, because afterwards the entry can no longer be found and with it goes
  // the way to the handle.
  CNormalEffectObject* object = FindEffectObject(*third->handleRefs[0]);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->nodeIndex, 12);
  // The last argument is false, yet the object is expected to end with a fade: this kind doesn't
  // follow the caller's choice.
  manager_->StopKindOfKey(16, 3, false);
  EXPECT_EQ(manager_->FindEntryOfKind(16, 3), nullptr);
  EXPECT_NE(object->flags & NEF_ENDING, 0) << "ended with fade";
  EXPECT_NE(manager_->RequestKindEntry(16, tenth), nullptr);
  // A player is not counted.
  ActionEffectRequest player = Near(20, 1);
  player.model = &model_;
  EXPECT_NE(manager_->RequestKindEntry(16, player), nullptr);
  // Nine started, one was stopped and the tenth owner took its place: 9 - 1 + 1 = 9. The player's
  // entry exists but leaves the count as it was.
  EXPECT_EQ(manager_->GetKindCounter(3)->running, 9u);
}

TEST_F(ActionEffectManagerTest, ANodeSweepStepsBothSidesAlongTheModelsNodes) {
  LoadAs(68);
  ActionEffectRequest r = Near();
  r.model = &model_;
  ActionEffectEntry* entry = manager_->RequestKindEntry(22, r);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(g_sounds, std::vector<int32_t>{64});
  // Looks the objects up through the entry on each call, because the sweep replaces the handles
  // with those of new objects as it goes.
  auto nodes = [entry] {
    return std::vector<uint32_t>{FindEffectObject(*entry->handleRefs[0])->nodeIndex,
                                 FindEffectObject(*entry->handleRefs[1])->nodeIndex};
  };
  EXPECT_EQ(nodes(), (std::vector<uint32_t>{25, 26}));
  manager_->Update();  // frame 0 again
  // Taken after the first update, which handles frame 0 once more, so that the comparison covers
  // only frames 1 to 7.
  const uint32_t first = *entry->handleRefs[0];
  for (int frame = 1; frame < 8; ++frame) manager_->Update();
  EXPECT_EQ(*entry->handleRefs[0], first) << "nothing new between the periods";
  // A new pair comes every 8 frames at level frame / 8 - 1: frame 8 gives level 0, frame 16 level
  // 1 and frame 72 level 8. Level 0 uses the starting nodes again, so here only the changed handle
  // shows that the effects are new.
  manager_->Update();  // frame 8, level 0
  EXPECT_NE(*entry->handleRefs[0], first);
  EXPECT_EQ(nodes(), (std::vector<uint32_t>{25, 26}));
  for (int frame = 9; frame <= 16; ++frame) manager_->Update();  // frame 16, level 1
  EXPECT_EQ(nodes(), (std::vector<uint32_t>{5, 6}));
  for (int frame = 17; frame <= 72; ++frame) manager_->Update();  // frame 72, level 8
  EXPECT_EQ(nodes(), (std::vector<uint32_t>{29, 30}));
  EXPECT_EQ(entry->kind, 22u) << "a sweep lives until stopped";
  manager_->StopByKey(1);
  EXPECT_TRUE(entry->IsFree());
}

TEST_F(ActionEffectManagerTest, KindsPlaceTheirEffectsAndPlayersTheirOwnStartModes) {
  LoadAs(44);
  LoadAs(2074);
  // Kind 52: a new object of 44 restarted, view 1 for player 1's variant.
  for (const auto& [variant, mask] : {std::pair{-1, 0}, std::pair{0, 2}, std::pair{1, 4}}) {
    ActionEffectEntry* entry = manager_->RequestKindEntry(52, Near(1, variant));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(FindEffectObject(*entry->handleRefs[0])->viewMask, mask) << variant;
  }
  // Kind 75 moves its matrix 20 forward; without a model its attached
  // effect is not made and the entry goes at the next update.
  ActionEffectEntry* entry = manager_->RequestKindEntry(75, Near());
  ASSERT_NE(entry, nullptr);
  EXPECT_FLOAT_EQ(entry->matrix.m[3][2], 20.0f);
  // The request still returns an entry although it holds no effect, so callers have to check the
  // handle reference before following it.
  EXPECT_EQ(entry->handleRefs[0], nullptr);
  manager_->Update();
  EXPECT_EQ(manager_->FindEntryOfKind(75, 1), nullptr);
  // Kind 15's action sound, unless the request forbids sound.
  LoadAs(4);
  SetSingleInstance(4);
  EXPECT_TRUE(manager_->RequestKind(15, Near()));
  ActionEffectRequest quiet = Near();
  quiet.soundAllowed = 0;
  EXPECT_TRUE(manager_->RequestKind(15, quiet));
  // Both requests succeeded, but only the first left a sound. The single 32 also shows that kinds
  // 52 and 75 above played no action sound.
  EXPECT_EQ(g_sounds, std::vector<int32_t>{32});
}

TEST_F(ActionEffectManagerTest, SurfaceHitsPickTheirIdByTypeAndSurface) {
  struct Case {
    int32_t s;
    int32_t t;
    int32_t id;
  };
  // With the last argument 1, the first arguments 0, 4 and 2 give 1427, 1428 and 1429, so the ids
  // don't rise in step with the argument and can't be had by adding it to a base.
  for (const Case c : {Case{2, 1, 1429}, Case{0, 1, 1427}, Case{8, 4, 1451}, Case{4, 1, 1428}}) {
    LoadAs(c.id);
    ASSERT_TRUE(manager_->RequestSurfaceHit(c.s, Near(), c.t)) << c.s;
    EXPECT_NE(root_->chainHeads[c.id], nullptr) << c.s << " " << c.t;
  }
  // The lookup also works backwards from an id: 1441 still belongs to type 3, while its neighbour
  // 1442 belongs to none and gives -1.
  EXPECT_EQ(GetSurfaceHitType(1441), 3);
  EXPECT_EQ(GetSurfaceHitType(1442), -1);
  g_distance = 5000.0f;
  EXPECT_FALSE(manager_->RequestSurfaceHit(2, Near(), 0)) << "too far for slot 0";
  EXPECT_TRUE(manager_->RequestSurfaceHit(2, Near(1, 0), 0)) << "a player";
  EXPECT_FALSE(manager_->RequestSurfaceHit(16, Near(), 1));
  EXPECT_FALSE(manager_->RequestSurfaceHit(2, Near(), 5));
}

TEST_F(ActionEffectManagerTest, OwnersStopAndMoveTheirEffects) {
  SetSingleInstance(40);
  LoadAs(43);
  const uint32_t* a = manager_->Request(Near(7), 41, 0);
  const uint32_t* b = manager_->Request(Near(8), 43, 0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_FALSE(manager_->StopEffectOfKey(40, 7, false)) << "single-instance ids are not kept";
  // The id alone is not enough, since the entry for 41 belongs to owner 7. StopEffectOfKey takes
  // the id before the owner, while MoveEffectOfKey below takes the owner first.
  EXPECT_FALSE(manager_->StopEffectOfKey(41, 8, false)) << "another owner's";
  const hxgl::S_MATRIX44 there = TranslationOf(hxgl::S_VECTOR4{9.0f, 0.0f, 0.0f, 1.0f});
  manager_->MoveEffectOfKey(7, 41, there);
  EXPECT_FLOAT_EQ(FindEffectObject(*a)->world.m[3][0], 9.0f);
  EXPECT_TRUE(manager_->StopEffectOfKey(41, 7, false));
  // The entry goes at once, but the stopped object can still be found by its handle, which is why
  // the handle is still readable through the pointer on the next line.
  EXPECT_EQ(manager_->FindEntryByHandle(*a), nullptr);
  EXPECT_FALSE(FindEffectObject(*a)->IsActive());
  // A handle alone: the entry of another id keeps going.
  manager_->StopHandle(*b);
  ActionEffectEntry* kept = manager_->FindEntryOfKind(54, 8);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->handleRefs[0], nullptr);
  manager_->Update();
  EXPECT_TRUE(kept->IsFree()) << "no effect left";
  // A model that goes away takes its entries with it.
  ActionEffectRequest attached = Near(9);
  attached.model = &model_;
  ASSERT_NE(manager_->Request(attached, 41, 3), nullptr);
  // Frees the entry without waiting for an update. The count of 0 also confirms that the entries
  // of owners 7 and 8 are gone.
  manager_->StopAttachedTo(&model_);
  EXPECT_EQ(EntriesInUse(), 0);
}

// The object pass forgets a destroyed object's handle in its entry.
TEST_F(ActionEffectManagerTest, TheUpdateStepsTheManagerAndItsEntriesLoseDestroyedObjects) {
  const uint32_t* ref = manager_->Request(Near(), 41, 0);
  ASSERT_NE(ref, nullptr);
  CNormalEffectObject* object = FindEffectObject(*ref);
  // Releases the object directly, behind the manager's back, so the entry can only learn of it
  // during the update pass.
  object->Release();
  for (int frame = 0; frame < 7; ++frame) {
    ++g_counter;
    UpdateEffects();
  }
  // The handle cell that the request returned is reset in place. The entry is freed as well,
  // although the test calls only UpdateEffects and never the manager's own Update.
  EXPECT_EQ(*ref, kNoEffectHandle);
  EXPECT_EQ(EntriesInUse(), 0);
}

}  // namespace
}  // namespace Effect
