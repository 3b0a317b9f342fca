// Enclosures of placed objects on a real actor manager: the outline built
// from the objects and its two chains, registration limits, the markers of
// enemy units kept and handed over, the last-frame test, and released
// objects leaving the outlines.

#include "game/actor/pairs/actor_enclosures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "engine/core/pooled_list.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_removal.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/unit_group_block.h"
#include "game/actor/status/act_module_status_object.h"
#include "tests/support/pooled_actor_manager_test.h"

namespace {

class EnclosureAction : public CActModuleActionBase {
 public:
  int32_t GetNodeId() override { return motionId; }
  int32_t motionId = -1;
};

template <typename Status>
using EnclosureActorOf = CActDataTmpl<EnclosureAction, CActModuleCollisionBase, CActModuleInputBase,
                                      CActModuleModelBase, CActModuleMotionBase, CActModulePositionBase,
                                      CActModuleEffectBase, CActModuleBehaviorBase, Status>;
using UnitActor = EnclosureActorOf<CActModuleStatusBase>;
using ObjectActor = EnclosureActorOf<CActModuleStatusObject>;

constexpr int32_t kObjectKind = 110;

struct SpawnCall {
  int32_t entry;
  int32_t actor;
  int32_t other;
  float x, z;
};

struct EnclosureWorld {
  int32_t sideCode[kGroupUnitSlots];
  std::vector<SpawnCall> spawns;
};

EnclosureWorld& World() {
  static EnclosureWorld world;
  return world;
}

class EnclosureTest : public PooledActorManagerTest {
 protected:
  void SetUp() override {
    World().spawns.clear();
    std::fill(std::begin(World().sideCode), std::end(World().sideCode), 0);
    services_->unitStatusRecord = [](int32_t unit, ActorUnitStatusRecord* out) {
      out->side = World().sideCode[unit] == 9 ? 2 : World().sideCode[unit] % 2;
      out->sideCode = World().sideCode[unit];
      return true;
    };
    services_->spawnPairEffectDirected = [](int32_t entry, const hxgl::S_VECTOR4*, const hxgl::S_VECTOR4* point,
                                            CActDataBase* actor, CActDataBase* other) {
      World().spawns.push_back(
          {entry, actor->GetStatus()->index, other->GetStatus()->index, point->x, point->z});
    };
    StartManager(
        [](int32_t) -> uint32_t { return static_cast<uint32_t>(std::max(sizeof(UnitActor), sizeof(ObjectActor))); },
        [](int32_t kind, void* block) -> CActDataBase* {
          if (IsObjectKind(kind)) return new (block) ObjectActor();
          return new (block) UnitActor();
        });
    if (HasFatalFailure()) return;
    block_ = &manager_->unitGroups;
  }

  // A unit 0..149 with a side code (9: battle side 2) at a ground point.
  UnitActor* Unit(int32_t index, int32_t sideCode, float x = 0.0f, float z = 0.0f) {
    auto* unit = static_cast<UnitActor*>(PlaceTestActor(manager_, 0, index));
    if (unit != nullptr) {
      unit->position.Position = hxgl::S_VECTOR4{x, 0.0f, z, 1.0f};
      World().sideCode[index] = sideCode;
    }
    return unit;
  }

  ObjectActor* Object(float x, float z) {
    auto* object = static_cast<ObjectActor*>(PlaceTestActor(manager_, kObjectKind, nextObject_++));
    if (object != nullptr) object->position.Position = hxgl::S_VECTOR4{x, 0.0f, z, 1.0f};
    return object;
  }

  static std::vector<std::pair<float, float>> Corners(const PooledList& list) {
    std::vector<std::pair<float, float>> out;
    for (const PooledListNode* node = list.Front(); node != nullptr && node != list.End(); node = node->next) {
      const hxgl::S_VECTOR4& p = reinterpret_cast<CActDataBase*>(node->value)->GetPosition()->Position;
      out.emplace_back(p.x, p.z);
    }
    return out;
  }

  // Marker rows of family f (0 A, 1 B), slot k, at unit e.
  int32_t& Mark(int32_t f, int32_t k, int32_t e) { return block_->indexTables[(f * kUnitGroupCount + k) * 2][e]; }
  int32_t& Marker(int32_t f, int32_t k, int32_t e) {
    return block_->indexTables[(f * kUnitGroupCount + k) * 2 + 1][e];
  }

  UnitGroupBlock* block_ = nullptr;
  int32_t nextObject_ = 1000;
};

using Points = std::vector<std::pair<float, float>>;

TEST_F(EnclosureTest, OutlineIsBuiltFromTheObjectsAsTheyAreRegistered) {
  // The outline: the upper chain from the first object of smallest x, then
  // the lower chain backwards, so both ends appear twice.
  struct Case {
    const char* name;
    Points objects;
    Points outline;
  } const cases[] = {
      {"two objects: no outline yet", {{0, 0}, {100, 50}}, {{0, 0}, {100, 50}}},
      {"triangle", {{0, 0}, {200, 0}, {100, 200}}, {{0, 0}, {100, 200}, {200, 0}, {200, 0}, {0, 0}}},
      {"an inner object is dropped",
       {{0, 100}, {200, 100}, {100, 100}, {100, 200}, {100, 0}},
       {{0, 100}, {100, 200}, {200, 100}, {200, 100}, {100, 0}, {0, 100}}},
      {"three in a line: both chains run along it",
       {{0, 0}, {100, 0}, {200, 0}},
       {{0, 0}, {100, 0}, {200, 0}, {200, 0}, {100, 0}, {0, 0}}},
      // The first of the equal smallest x starts; the one above it is the
      // upper chain's first step, not lost.
      {"square with an inner object",
       {{0, 0}, {100, 0}, {50, 50}, {100, 100}, {0, 100}},
       {{0, 0}, {0, 100}, {100, 100}, {100, 0}, {0, 0}}},
      {"equal smallest x, the upper one first",
       {{0, 100}, {0, 0}, {100, 50}},
       {{0, 100}, {100, 50}, {100, 50}, {0, 0}, {0, 100}}},
      // All at one x: the outline runs along the line to both of its ends
      // rather than shrinking to its start, and an object off the line
      // then opens the triangle of the line's ends.
      {"three at one x", {{0, 100}, {0, 0}, {0, 200}}, {{0, 100}, {0, 200}, {0, 0}, {0, 100}}},
      {"three at one x, then one off the line",
       {{0, 100}, {0, 0}, {0, 200}, {100, 100}},
       {{0, 100}, {0, 200}, {100, 100}, {100, 100}, {0, 0}, {0, 100}}},
  };
  UnitActor* owner = Unit(5, 1, 50.0f, 50.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUpUnitGroupBlock(block_);
    for (const auto& [x, z] : c.objects) ASSERT_TRUE(RegisterEnclosureObjectA(owner, block_, Object(x, z)));
    EXPECT_EQ(Corners(block_->kinds[0].current[0].corners), c.outline);
    EXPECT_EQ(block_->unitSlots[0][5], 0);
    EXPECT_EQ(block_->counters[0], 1);
    EXPECT_EQ(block_->kinds[0].current[0].word, 6);  // owner index + 1
  }
}

TEST_F(EnclosureTest, OutlineEnclosesTheInsideOfItsObjectsOnly) {
  UnitActor* owner = Unit(5, 1);
  for (const auto& [x, z] : Points{{0, 0}, {100, 0}, {50, 50}, {100, 100}, {0, 100}}) {
    RegisterEnclosureObjectB(owner, block_, Object(x, z));
  }
  const GroupOutline* slot = &block_->kinds[1].current[0];
  EXPECT_TRUE(IsPointInGroupOutline(slot, 10.0f, 90.0f));  // the corner an x-only walk would lose
  EXPECT_TRUE(IsPointInGroupOutline(slot, 50.0f, 50.0f));
  EXPECT_FALSE(IsPointInGroupOutline(slot, 150.0f, 50.0f));
  EXPECT_FALSE(IsPointInGroupOutline(slot, 50.0f, 101.0f));
  SetUpUnitGroupBlock(block_);
  for (const auto& [x, z] : Points{{0, 0}, {100, 0}, {200, 0}}) RegisterEnclosureObjectA(owner, block_, Object(x, z));
  EXPECT_FALSE(IsPointInGroupOutline(&block_->kinds[0].current[0], 100.0f, 0.0f));  // no area
}

TEST_F(EnclosureTest, ChainsTakeTheSteepestStepAndKeepTheEarlierOnATie) {
  PooledList members;
  PooledListNode nodes[8] = {};
  uint32_t ring[8] = {};
  members.Init(nodes, ring, 8);
  GroupOutline& out = block_->spare[0];
  ObjectActor* from = Object(0, 0);
  ObjectActor* tieFirst = Object(100, 100);
  ObjectActor* far = Object(200, 200);  // same slope as tieFirst from `from`
  ObjectActor* low = Object(100, -50);
  ObjectActor* to = Object(300, 0);
  for (CActDataBase* a : std::initializer_list<CActDataBase*>{from, tieFirst, far, low, to}) {
    members.PushBack(reinterpret_cast<uintptr_t>(a));
  }
  BuildEnclosureChain(&out.corners, &members, from, to, true);
  EXPECT_EQ(Corners(out.corners), (Points{{0, 0}, {100, 100}, {200, 200}, {300, 0}}));
  BuildEnclosureChain(&out.corners, &members, from, to, false);
  EXPECT_EQ(Corners(out.corners), (Points{{0, 0}, {100, -50}, {300, 0}}));
  // Nothing further right than `from`: the chain is `from` alone.
  BuildEnclosureChain(&out.corners, &members, to, from, true);
  EXPECT_EQ(Corners(out.corners), (Points{{300, 0}}));
  // An object at no finite place is never a step.
  ObjectActor* lost = Object(std::numeric_limits<float>::quiet_NaN(), 0);
  members.PushBack(reinterpret_cast<uintptr_t>(lost));
  BuildEnclosureChain(&out.corners, &members, from, to, false);
  EXPECT_EQ(Corners(out.corners), (Points{{0, 0}, {100, -50}, {300, 0}}));
}

TEST_F(EnclosureTest, RegistrationRefusesWhatItCannotHold) {
  UnitActor* owner = Unit(5, 1);
  struct Case {
    const char* name;
    float x, z;
    bool registered;
  } const cases[] = {
      {"at the reach", 12000.0f, 16000.0f, true},
      {"beyond it", 12000.0f, 16001.0f, false},
      {"far only in height does not count", 0.0f, 0.0f, true},
      {"no finite distance", std::numeric_limits<float>::quiet_NaN(), 0.0f, false},
  };
  for (const Case& c : cases) {
    ObjectActor* object = Object(c.x, c.z);
    object->position.Position.y = 90000.0f;
    EXPECT_EQ(RegisterEnclosureObjectC(owner, block_, object), c.registered) << c.name;
  }
  EXPECT_EQ(block_->kinds[0].passing[0].corners.count, 2u);
  EXPECT_FALSE(RegisterEnclosureObjectD(nullptr, block_, Object(0, 0)));
  EXPECT_FALSE(RegisterEnclosureObjectD(owner, nullptr, Object(0, 0)));
  EXPECT_FALSE(RegisterEnclosureObjectD(owner, block_, nullptr));
  // Owners beyond the units have no map entry.
  CActDataBase* notUnit = PlaceTestActor(manager_, 0, 150);
  EXPECT_FALSE(RegisterEnclosureObjectA(notUnit, block_, Object(0, 0)));
  // Five owners take the five slots in order; a sixth is refused.
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_TRUE(RegisterEnclosureObjectD(Unit(10 + i, 1), block_, Object(0, 0)));
    EXPECT_EQ(block_->unitSlots[5][10 + i], i);
    EXPECT_EQ(block_->kinds[1].passing[i].word, 11 + i);
  }
  EXPECT_FALSE(RegisterEnclosureObjectD(Unit(20, 1), block_, Object(0, 0)));
  EXPECT_EQ(block_->unitSlots[5][20], -1);
  EXPECT_EQ(block_->counters[5], 5);
  // An owner that leaves frees its slot (and counts down); the next owner
  // takes that slot, not the one of the owner after it.
  for (int32_t i = 0; i < 2; ++i) ASSERT_TRUE(RegisterEnclosureObjectB(Unit(30 + i, 1), block_, Object(0, 0)));
  ClearActorGroupSlot(block_, 30);
  EXPECT_EQ(block_->counters[3], 1);
  ASSERT_TRUE(RegisterEnclosureObjectB(Unit(32, 1), block_, Object(0, 0)));
  EXPECT_EQ(block_->unitSlots[3][32], 0);
  EXPECT_EQ(block_->unitSlots[3][31], 1);
  EXPECT_EQ(block_->kinds[1].current[1].word, 32);
  EXPECT_EQ(block_->kinds[1].current[1].corners.count, 1u);
  EXPECT_EQ(block_->counters[3], 2);
  // A slot never holds more than 32: objects round a circle overflow the
  // outline, which keeps its first 32 corners; the next addition drops the
  // oldest member first.
  for (int32_t i = 0; i < 40; ++i) {
    const float angle = 6.2831855f * static_cast<float>(i) / 40.0f;
    ASSERT_TRUE(RegisterEnclosureObjectA(owner, block_, Object(1000.0f * std::cos(angle), 1000.0f * std::sin(angle))));
    EXPECT_LE(block_->kinds[0].current[0].corners.count, 32u);
  }
  EXPECT_GT(block_->kinds[0].current[0].corners.count, 2u);
}

TEST_F(EnclosureTest, EnemiesInsideAreMarkedOnceAndUnmarkedWhenTheyLeave) {
  UnitActor* owner = Unit(5, 1, 50.0f, 50.0f);
  for (const auto& [x, z] : Points{{0, 0}, {100, 0}, {100, 100}, {0, 100}}) {
    RegisterEnclosureObjectA(owner, block_, Object(x, z));
  }
  UnitActor* enemy = Unit(7, 2, 50.0f, 50.0f);
  UnitActor* friendly = Unit(8, 1, 50.0f, 50.0f);  // the owner's side code
  UnitActor* neutral = Unit(9, 9, 50.0f, 50.0f);    // battle side 2
  for (UnitActor* u : {enemy, friendly, neutral}) UpdateEnclosureMarkers(block_, u);
  ASSERT_EQ(World().spawns.size(), 1u);
  EXPECT_EQ(World().spawns[0].entry, 74);
  EXPECT_EQ(World().spawns[0].actor, 7);
  EXPECT_EQ(World().spawns[0].other, 5);
  EXPECT_EQ(World().spawns[0].x, 50.0f);
  EXPECT_EQ(Mark(0, 0, 7), static_cast<int32_t>(MakeActorHandle(enemy)));
  EXPECT_EQ(Marker(0, 0, 7), -1);
  EXPECT_EQ(Mark(0, 0, 8), -1);
  EXPECT_EQ(Mark(0, 0, 9), -1);
  // Still inside: not marked again.
  UpdateEnclosureMarkers(block_, enemy);
  EXPECT_EQ(World().spawns.size(), 1u);

  // The marker object the spawn made, carried by the unit, hands itself over.
  ObjectActor* marker = Object(50, 50);
  marker->action.motionId = 74;
  marker->status.carrier.Remember(enemy);
  HandOverEnclosureMarker(block_, marker);
  EXPECT_EQ(Marker(0, 0, 7), static_cast<int32_t>(MakeActorHandle(marker)));
  EXPECT_EQ(marker->status.FirstFlags() & kStatusLeavingPlay, 0u);

  // Leaving: the marker lets go of its carrier and is deleted the deferred way.
  enemy->position.Position = hxgl::S_VECTOR4{150.0f, 0.0f, 50.0f, 1.0f};
  UpdateEnclosureMarkers(block_, enemy);
  EXPECT_EQ(marker->status.carrier.Get(), nullptr);
  EXPECT_NE(marker->status.FirstFlags() & kStatusLeavingPlay, 0u);
  EXPECT_EQ(manager_->deferredDeletions[0], marker);
  EXPECT_EQ(Mark(0, 0, 7), -1);
  EXPECT_EQ(Marker(0, 0, 7), -1);
  // Coming back marks anew.
  enemy->position.Position = hxgl::S_VECTOR4{50.0f, 0.0f, 50.0f, 1.0f};
  UpdateEnclosureMarkers(block_, enemy);
  EXPECT_EQ(World().spawns.size(), 2u);
  EXPECT_EQ(Mark(0, 0, 7), static_cast<int32_t>(MakeActorHandle(enemy)));
  // A slot that fell below three members clears the unit's rows.
  Marker(0, 0, 7) = 1234;
  block_->kinds[0].current[0].corners.PopFront();
  while (block_->kinds[0].current[0].corners.count > 2) block_->kinds[0].current[0].corners.PopFront();
  UpdateEnclosureMarkers(block_, enemy);
  EXPECT_EQ(Mark(0, 0, 7), -1);
  EXPECT_EQ(Marker(0, 0, 7), -1);
  // Bad arguments are left alone.
  UpdateEnclosureMarkers(nullptr, enemy);
  UpdateEnclosureMarkers(block_, nullptr);
  UpdateEnclosureMarkers(block_, PlaceTestActor(manager_, 0, 150));
}

TEST_F(EnclosureTest, FamilyBMarkersFollowTheOwnersMotion) {
  struct Case {
    int32_t motion, effect;
  } const cases[] = {{1573, 74}, {1574, 81}, {1606, 81}, {1607, 79}, {1639, 79},
                     {1640, 83}, {1709, 83}, {1710, 74}, {-1, 74}};
  for (const Case& c : cases) EXPECT_EQ(EnclosureMarkerEffect(c.motion), c.effect) << c.motion;
  UnitActor* owner = Unit(5, 1);
  owner->action.motionId = 1610;
  for (const auto& [x, z] : Points{{0, 0}, {100, 0}, {50, 100}}) RegisterEnclosureObjectB(owner, block_, Object(x, z));
  UpdateEnclosureMarkers(block_, Unit(7, 2, 50.0f, 40.0f));
  ASSERT_EQ(World().spawns.size(), 1u);
  EXPECT_EQ(World().spawns[0].entry, 79);
  EXPECT_NE(Mark(1, 0, 7), -1);
  EXPECT_EQ(Mark(0, 0, 7), -1);
}

TEST_F(EnclosureTest, AMarkerWithoutACarrierClearsItsMarksAndGoes) {
  UnitActor* enemy = Unit(7, 2);
  ObjectActor* marker = Object(0, 0);
  marker->action.motionId = 79;  // a family-B marker
  const int32_t handle = static_cast<int32_t>(MakeActorHandle(marker));
  // A carrier without a live mark in B's rows takes nothing.
  marker->status.carrier.Remember(enemy);
  HandOverEnclosureMarker(block_, marker);
  EXPECT_EQ(Marker(1, 2, 7), -1);
  Mark(1, 2, 7) = static_cast<int32_t>(MakeActorHandle(enemy));
  HandOverEnclosureMarker(block_, marker);
  EXPECT_EQ(Marker(1, 2, 7), handle);
  EXPECT_EQ(Marker(0, 2, 7), -1);
  // Another unit's mark, whose marker has not come yet, stays.
  Mark(1, 3, 9) = static_cast<int32_t>(MakeActorHandle(Unit(9, 2)));
  // The carrier gone: the rows naming the marker clear, the marker goes.
  marker->status.carrier.Forget();
  HandOverEnclosureMarker(block_, marker);
  EXPECT_EQ(Mark(1, 2, 7), -1);
  EXPECT_EQ(Marker(1, 2, 7), -1);
  EXPECT_NE(Mark(1, 3, 9), -1);
  EXPECT_NE(marker->status.FirstFlags() & kStatusLeavingPlay, 0u);
  // A carrier beyond the units has no rows to write.
  ObjectActor* other = Object(0, 0);
  other->status.carrier.Remember(PlaceTestActor(manager_, 0, 150));
  HandOverEnclosureMarker(block_, other);
  EXPECT_EQ(other->status.FirstFlags() & kStatusLeavingPlay, 0u);
  HandOverEnclosureMarker(nullptr, other);
  HandOverEnclosureMarker(block_, nullptr);
}

TEST_F(EnclosureTest, LastFrameTestReadsTheRolledOverFamilies) {
  UnitActor* a = Unit(5, 1);
  UnitActor* b = Unit(6, 1);
  UnitActor* small = Unit(7, 1);
  for (const auto& [x, z] : Points{{0, 0}, {100, 0}, {50, 100}}) {
    RegisterEnclosureObjectA(a, block_, Object(x, z));
    RegisterEnclosureObjectB(b, block_, Object(x, z));
  }
  RegisterEnclosureObjectA(small, block_, Object(0, 0));
  RegisterEnclosureObjectA(small, block_, Object(10, 0));
  EXPECT_FALSE(HadEnclosureLastFrame(a, block_));  // this frame's, not yet last frame's
  RollUnitGroupFrame(block_);
  EXPECT_TRUE(HadEnclosureLastFrame(a, block_));
  EXPECT_TRUE(HadEnclosureLastFrame(b, block_));
  EXPECT_FALSE(HadEnclosureLastFrame(small, block_));
  EXPECT_FALSE(HadEnclosureLastFrame(nullptr, block_));
  EXPECT_FALSE(HadEnclosureLastFrame(PlaceTestActor(manager_, 0, 150), block_));
  RollUnitGroupFrame(block_);
  EXPECT_FALSE(HadEnclosureLastFrame(a, block_));
}

TEST_F(EnclosureTest, AReleasedObjectLeavesEveryOutline) {
  UnitActor* owner = Unit(5, 1);
  ObjectActor* apex = Object(50, 100);
  for (CActDataBase* object : std::initializer_list<CActDataBase*>{Object(0, 0), Object(100, 0), apex}) {
    RegisterEnclosureObjectA(owner, block_, object);
  }
  RollUnitGroupFrame(block_);
  for (CActDataBase* object : std::initializer_list<CActDataBase*>{Object(0, 0), Object(100, 0), apex}) {
    RegisterEnclosureObjectA(owner, block_, object);
  }
  const int32_t apexIndex = apex->GetStatus()->index;
  DeleteActorNowAt(apexIndex);
  EXPECT_EQ(Corners(block_->kinds[0].current[0].corners), (Points{{0, 0}, {100, 0}, {100, 0}, {0, 0}}));
  EXPECT_EQ(Corners(block_->kinds[0].previous[0].corners), (Points{{0, 0}, {100, 0}, {100, 0}, {0, 0}}));
  EXPECT_FALSE(IsPointInGroupOutline(&block_->kinds[0].current[0], 50.0f, 10.0f));
}

TEST_F(EnclosureTest, AMemberMovedToNoNumberIsPassedOverNotTakenAsAnEnd) {
  UnitActor* owner = Unit(5, 1);
  ObjectActor* first = Object(0, 0);
  for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(bad);
    SetUpUnitGroupBlock(block_);
    first->position.Position.x = 0.0f;
    ASSERT_TRUE(RegisterEnclosureObjectA(owner, block_, first));
    for (const auto& [x, z] : Points{{200, 0}, {100, 200}}) RegisterEnclosureObjectA(owner, block_, Object(x, z));
    // The first object, the outline's start, moves off to no number; the
    // next addition builds from the others.
    first->position.Position.x = bad;
    ASSERT_TRUE(RegisterEnclosureObjectA(owner, block_, Object(100, -200)));
    const GroupOutline* slot = &block_->kinds[0].current[0];
    first->position.Position.x = 1000.0f;  // where Corners can read it
    EXPECT_EQ(Corners(slot->corners), (Points{{100, 200}, {200, 0}, {200, 0}, {100, -200}, {100, 200}}));
    EXPECT_TRUE(IsPointInGroupOutline(slot, 150.0f, 0.0f));
  }
}

TEST_F(EnclosureTest, AnOwnerGoneFromPlayHoldsNoSlot) {
  UnitActor* owner = Unit(5, 1);
  ASSERT_TRUE(RegisterEnclosureObjectA(owner, block_, Object(0, 0)));
  DeleteActor(owner, false, false);  // the deferred way: the slot is freed at once
  EXPECT_EQ(block_->kinds[0].current[0].word, 0);
  // Its pairs still step until the drain, and place one more object.
  ASSERT_TRUE(RegisterEnclosureObjectA(owner, block_, Object(10, 0)));
  ProcessDeferredDeletions(manager_);
  // Released, it owns nothing: the unit that takes its index next is no
  // enclosure's owner.
  EXPECT_EQ(block_->kinds[0].current[0].word, 0);
  EXPECT_EQ(block_->kinds[0].current[0].corners.count, 0u);
  EXPECT_EQ(block_->unitSlots[0][5], -1);
}

}  // namespace
