/*
 * Spawns actors of the real kinds through the manager and checks where the request's values end up
 * in their modules. Two request forms are used: the plain one with eight parameters, for vehicles,
 * clones and summons, and the object form for shots, items and event objects. Each test fills a
 * request, spawns, fetches the actor from the manager's slot and reads the fields of the concrete
 * module. Handles run through the object tests: owners and carriers are passed as handles and must
 * read as absent once their actor is gone. The fixture builds the heap, the kind table and the
 * manager before each test and destroys the actor system after it.
 */
#include "game/actor/kinds/act_kind_spawn_words.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <typeinfo>

#include "engine/core/memory/program_heap.h"
#include "game/actor/action/act_module_action_aad.h"
#include "game/actor/behaviour/act_module_behavior_vehicle_funnel.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_factory.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_removal.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/actor_spawn.h"
#include "game/actor/core/spawn_request.h"
#include "game/actor/kinds/act_kind_table.h"
#include "game/actor/status/act_module_status_clone_unit.h"
#include "game/actor/status/act_module_status_drop_weapon.h"
#include "game/actor/status/act_module_status_event_object.h"
#include "game/actor/status/act_module_status_item.h"
#include "game/actor/status/act_module_status_object.h"
#include "game/actor/status/act_module_status_parts_unit_zako_summon.h"
#include "game/actor/status/act_module_status_vehicle.h"
#include "tests/support/scoped_services.h"

namespace {

// A manager over the real kinds, on a program heap of the test's own.
class KindSpawnTest : public ::testing::Test {
 protected:
  // 96 MiB is far too much for the stack, so the arena is static storage, shared by the tests of
  // this suite.
  static constexpr uint32_t kArenaBytes = 96 * 1024 * 1024;

  // The order is needed: the heap first, then the kinds in the service table, then the manager. A
  // failed ASSERT ends the set-up there and the test body is skipped.
  void SetUp() override {
    ASSERT_TRUE(GetProgramHeap().heap.Init(Arena(), kArenaBytes));
    InstallActorKinds(&*services_);
    manager_ = CreateActorManager();
    ASSERT_NE(manager_, nullptr);
    ASSERT_TRUE(SetUpActorManager(manager_));
  }
  void TearDown() override {
    DestroyActorSystem();
    ResetActorSystem();
  }
  static uint8_t* Arena() {
    alignas(16) static uint8_t arena[kArenaBytes];
    return arena;
  }

  // Gives null when the spawn is refused; otherwise the actor is the one in the slot the request
  // named.
  CActDataBase* SpawnB(const ObjectSpawnRequest& request) {
    if (SpawnActorFromRequestB(request, manager_) == 0) return nullptr;
    return manager_->actors[request.base.actorIndex];
  }
  // The slot index comes from the manager's supply for that kind. A request can be spawned once;
  // to use it again, take a new index as the row loop below does.
  ObjectSpawnRequest ObjectRequest(int32_t kind) {
    ObjectSpawnRequest request;
    InitObjectSpawnRequest(&request);
    request.base.kind = kind;
    request.base.actorIndex = TakeActorIndexForKind(manager_, kind);
    return request;
  }
  // An actor spawned and released again: its handle is stale.
  uint32_t StaleHandle() {
    // The handle has to be made while the actor lives, and only then is the slot released. The
    // checks are EXPECT because ASSERT cannot be used in a function that returns a value.
    SpawnRequest request;
    InitActorRequestRecord(&request, 0, 149);
    EXPECT_NE(SpawnActorFromRequest(request, manager_), 0);
    CActDataBase* actor = manager_->actors[149];
    const uint32_t handle = MakeActorHandle(actor);
    ReleaseActorSlot(actor->GetStatus()->category, manager_, actor, 0, 149);
    EXPECT_FALSE(IsActorHandleAlive(handle));
    return handle;
  }

  ScopedServices<&GetActorServices, &InstallActorServices> services_;
  ActorManager* manager_ = nullptr;
};

// What a spawn request's parameters become in the vehicle, clone and
// summon modules.
struct SpawnWordsCase {
  const char* name;
  int32_t kind;
  int32_t index;
  // Vehicles read parameter 1 as their number and 2 as their slot, and kind 48 also reads 0 as the
  // player to follow. Clones read 3 and 5; summons read 4, 5 and 6.
  int32_t parameter[8];
  int32_t vehicleSlot;      // vehicles
  int32_t vehicleNumber;
  int32_t followedPlayer;   // kind 48
  int32_t words[3];         // clones (two) and summons (three)
};

// Values out of range become -1 instead of being clamped. Slots run from 0 to 89, the highest
// vehicle number stored is 279, and player 1 is accepted while 2 and 120 are not. The clone and
// summon words are copied without such a check: 560 and -1 arrive unchanged.
TEST_F(KindSpawnTest, RequestParametersGoIntoTheirKindsModules) {
  const SpawnWordsCase cases[] = {
      {"horse", 47, 154, {5, 40, 12, 0, 0, -1, -1, -1}, 12, 40, -1, {}},
      {"slot 89 is the last", 47, 155, {-1, 229, 89, 0, 0, -1, -1, -1}, 89, 229, -1, {}},
      {"slot 90 is none", 47, 156, {-1, 3, 90, 0, 0, -1, -1, -1}, -1, 3, -1, {}},
      {"negative slot is none", 47, 157, {-1, 3, -1, 0, 0, -1, -1, -1}, -1, 3, -1, {}},
      {"gallery vehicle", 46, 0, {-1, 7, 0, 0, 0, -1, -1, -1}, 0, 7, -1, {}},
      {"funnel follows player 1", 48, 158, {1, 279, 4, 0, 0, -1, -1, -1}, 4, 279, 1, {}},
      {"vehicle 280 and player 2 are none", 48, 159, {2, 280, 4, 0, 0, -1, -1, -1}, 4, -1, -1, {}},
      {"a unit number is no player", 48, 160, {120, -1, 4, 0, 0, -1, -1, -1}, 4, -1, -1, {}},
      {"clone", 67, 450, {-1, -1, -1, 2, 9, 7, 8, -1}, 0, 0, 0, {2, 7}},
      {"last clone", 86, 451, {-1, -1, -1, 4, 9, -1, 8, -1}, 0, 0, 0, {4, -1}},
      {"summon", 87, 525, {-1, -1, -1, 9, 3, 11, 2, -1}, 0, 0, 0, {3, 11, 2}},
      {"last summon", 89, 526, {-1, -1, -1, 9, 0, -1, 560, -1}, 0, 0, 0, {0, -1, 560}},
  };
  for (const SpawnWordsCase& c : cases) {
    SCOPED_TRACE(c.name);
    SpawnRequest request;
    // The initialiser sets kind and index with default parameters, so the case's parameters are
    // copied in after it.
    InitActorRequestRecord(&request, c.kind, c.index);
    std::memcpy(request.parameter, c.parameter, sizeof request.parameter);
    ASSERT_NE(SpawnActorFromRequest(request, manager_), 0);
    CActDataBase* actor = manager_->actors[c.index];
    ASSERT_NE(actor, nullptr);
    // The casts are unchecked and rely on the kind ranges in the table: up to 48 vehicles, up to
    // 86 clones, the rest summons. A row of another kind needs its own branch.
    if (c.kind <= 48) {
      const auto* status = static_cast<const CActModuleStatusVehicle*>(actor->GetStatus());
      EXPECT_EQ(status->vehicleSlot, c.vehicleSlot);
      EXPECT_EQ(status->vehicleNumber, c.vehicleNumber);
      // The virtual getter on the base status must agree with the field read through the cast.
      EXPECT_EQ(actor->GetStatus()->GetVehicleId(), c.vehicleNumber);
      if (c.kind == 48) {
        EXPECT_EQ(static_cast<const CActModuleBehaviorVehicleFunnel*>(actor->GetBehavior())->followedPlayer,
                  c.followedPlayer);
      }
    } else if (c.kind <= 86) {
      const auto* status = static_cast<const CActModuleStatusCloneUnit*>(actor->GetStatus());
      EXPECT_EQ(status->requestWords[0], c.words[0]);
      EXPECT_EQ(status->requestWords[1], c.words[1]);
    } else {
      const auto* status = static_cast<const CActModuleStatusPartsUnitZakoSummon*>(actor->GetStatus());
      EXPECT_EQ(status->requestWords[0], c.words[0]);
      EXPECT_EQ(status->requestWords[1], c.words[1]);
      EXPECT_EQ(status->requestWords[2], c.words[2]);
    }
  }
}

// A table of 18 empty rows: the shot's start reads its row.
const uint8_t kSpawnWordsRow[160] = {};
// The rows can share one block because the test compares the table's address and the row index,
// not the contents.
const uint8_t* const kShotTableMark[18] = {kSpawnWordsRow, kSpawnWordsRow, kSpawnWordsRow, kSpawnWordsRow,
                                           kSpawnWordsRow, kSpawnWordsRow, kSpawnWordsRow, kSpawnWordsRow,
                                           kSpawnWordsRow, kSpawnWordsRow, kSpawnWordsRow, kSpawnWordsRow,
                                           kSpawnWordsRow, kSpawnWordsRow, kSpawnWordsRow, kSpawnWordsRow,
                                           kSpawnWordsRow, kSpawnWordsRow};

// Fills the object request with distinct values and follows each into its module, then repeats the
// spawn with rows just outside the table.
TEST_F(KindSpawnTest, AnObjectTakesItsShotRowValuesOwnerAndRecords) {
  // Word 3 is the one word with a table, of 18 rows; another word gets null and a count of 0.
  services_->shotTable = [](int32_t word, int32_t* rows) -> const void* {
    *rows = word == 3 ? 18 : 0;
    return word == 3 ? kShotTableMark : nullptr;
  };
  SpawnRequest ownerRequest;
  InitActorRequestRecord(&ownerRequest, 0, 5);
  ASSERT_NE(SpawnActorFromRequest(ownerRequest, manager_), 0);
  CActDataBase* owner = manager_->actors[5];
  SpawnRequest carrierRequest;
  InitActorRequestRecord(&carrierRequest, 0, 6);
  ASSERT_NE(SpawnActorFromRequest(carrierRequest, manager_), 0);
  CActDataBase* carrier = manager_->actors[6];

  ObjectSpawnRequest request = ObjectRequest(107);
  request.actionPair[0] = 3;
  // The last valid row, since 18 rows are numbered 0 to 17.
  request.actionPair[1] = 17;
  // The two values cross over on the way in: value A arrives in the action's parameterB and value
  // B in its parameterA.
  request.actionValueA = 0x22;  // word 22: the third set-up operation
  request.actionValueB = 0x26;  // word 26: the second
  // sourceHandle becomes the object's ownerLink, while ownerHandle becomes its carrier. Two
  // separate actors are spawned so that a mix-up of the two would be caught.
  request.sourceHandle = MakeActorHandle(owner);
  request.statusValueB = 8;
  request.statusValueC = 3;
  request.ownerHandle = MakeActorHandle(carrier);
  const float point[4] = {1.0f, 2.0f, 3.0f, 1.0f};
  std::memcpy(request.statusBlock, point, sizeof point);
  // 3599 and 4943 are the highest record numbers that are stored; one more in either field is
  // refused, as a later test shows.
  request.objectRecord = 3599;
  request.weaponRecord = 4943;
  request.actionFloat = 2.5f;
  request.statusValueD = 6;
  request.actionShortA = 12;
  // Byte 0 goes into the action's followUpDepth.
  request.bytes[0] = 2;
  CActDataBase* actor = SpawnB(request);
  ASSERT_NE(actor, nullptr);

  const auto* action = static_cast<const CActModuleActionAAD*>(actor->GetAction());
  EXPECT_EQ(action->shotTable, kShotTableMark);
  EXPECT_EQ(action->rowIndex, 17);
  EXPECT_EQ(action->parameterA, 0x26u);
  EXPECT_EQ(action->parameterB, 0x22u);
  EXPECT_EQ(action->followUpDepth, 2);
  EXPECT_EQ(action->spawnTag, 12);
  EXPECT_EQ(action->spawnValue, 2.5f);
  const auto* status = static_cast<const CActModuleStatusObject*>(actor->GetStatus());
  EXPECT_EQ(status->ownerLink.Get(), owner);
  EXPECT_EQ(status->carrier.Get(), carrier);
  EXPECT_EQ(status->parameterD, 8);
  EXPECT_EQ(status->sideCode, 3);
  EXPECT_EQ(status->costumeId, 6);
  EXPECT_EQ(status->point[1], 2.0f);
  EXPECT_EQ(status->point[3], 1.0f);
  EXPECT_EQ(status->resourceId, 3599);
  EXPECT_EQ(status->weaponId, 4943);
  EXPECT_EQ(actor->GetStatus()->GetResourceId(), 3599);

  // A row past the table's last binds no table; so does a negative row.
  for (int32_t row : {18, -1}) {
    SCOPED_TRACE(row);
    request.actionPair[1] = row;
    // The first spawn used up its slot, so each further spawn of this request needs a new index.
    request.base.actorIndex = TakeActorIndexForKind(manager_, 107);
    CActDataBase* outside = SpawnB(request);
    ASSERT_NE(outside, nullptr);
    const auto* unbound = static_cast<const CActModuleActionAAD*>(outside->GetAction());
    // A bad row does not refuse the spawn. The actor comes up without a table and with row 0, and
    // still takes the other action values.
    EXPECT_EQ(unbound->shotTable, nullptr);
    EXPECT_EQ(unbound->rowIndex, 0);
    EXPECT_EQ(unbound->parameterA, 0x26u);
  }
}

// A spawned shot stands where it was placed on both ends of its first
// step: its path trace runs from the spawn point, not from the world's
// origin, so a trace that blocks every real segment leaves it flying.
TEST_F(KindSpawnTest, ASpawnedShotTracesItsFirstStepFromItsSpawnPoint) {
  // Static, because the table and the service hand out pointers to these bytes.
  alignas(4) static uint8_t row[160] = {};
  row[14] = 30;    // flight frames
  row[27] = 0xFF;  // no hit limit
  // Two bytes, low one first: 0x88 + 0x13 * 256 = 136 + 4864 = 5000.
  row[36] = 0x88;  // range 5,000
  row[37] = 0x13;
  static const uint8_t* const table[1] = {row};
  services_->shotTable = [](int32_t word, int32_t* rows) -> const void* {
    *rows = word == 4 ? 1 : 0;
    return word == 4 ? table : nullptr;
  };
  static int32_t traces = 0;
  // Set back at the start because a static keeps its count if the test is run again in the same
  // process.
  traces = 0;
  services_->stageGridSegmentBlocked = [](const hxgl::S_VECTOR4* from, const hxgl::S_VECTOR4* to, int32_t,
                                          int32_t, float shortest) {
    // Reports a hit for segments longer than the given shortest length, comparing squares to avoid
    // a root. A trace from the origin to the spawn point would be about 8,600 long.
    ++traces;
    const float dx = to->x - from->x;
    const float dy = to->y - from->y;
    const float dz = to->z - from->z;
    return dx * dx + dy * dy + dz * dz > shortest * shortest;
  };

  ObjectSpawnRequest request = ObjectRequest(107);
  request.actionPair[0] = 4;
  request.actionPair[1] = 0;
  const float spawnPoint[4] = {5000.0f, 100.0f, 7000.0f, 1.0f};
  std::memcpy(request.base.position, spawnPoint, sizeof spawnPoint);
  CActDataBase* shot = SpawnB(request);
  ASSERT_NE(shot, nullptr);
  const CActModulePositionBase* placed = shot->GetPosition();
  EXPECT_EQ(placed->Position.x, 5000.0f);
  // The previous position must match the spawn point as well, because the first step's trace
  // starts from it.
  EXPECT_EQ(placed->PreviousPosition.x, 5000.0f);
  EXPECT_EQ(placed->PreviousPosition.z, 7000.0f);

  CActModuleActionBase* action = shot->GetAction();
  // Plays one step by hand: time first, then motion. The trace count of 1 afterwards shows that
  // the path check really ran.
  action->AdvanceTime(1.0f);
  action->AdvanceMotion(shot->GetMotion());
  EXPECT_EQ(traces, 1);
  // A shot that had hit something would be queued for deletion. The list is read up to its first
  // null entry.
  for (CActDataBase* queued : manager_->deferredDeletions) {
    if (queued == nullptr) break;
    EXPECT_NE(queued, shot) << "the first step was traced from the origin";
  }
}

// Memory blocks are reused, so a remembered address alone cannot tell the old actor from the new
// one. The links therefore have to notice that the actor at that address is no longer the one they
// were given.
TEST_F(KindSpawnTest, AnOwnerOrRiderWhoseBlockServesANewActorReadsAsAbsent) {
  SpawnRequest ownerRequest;
  InitActorRequestRecord(&ownerRequest, 0, 5);
  ASSERT_NE(SpawnActorFromRequest(ownerRequest, manager_), 0);
  CActDataBase* owner = manager_->actors[5];
  ObjectSpawnRequest request = ObjectRequest(107);
  request.sourceHandle = MakeActorHandle(owner);
  CActDataBase* object = SpawnB(request);
  ASSERT_NE(object, nullptr);
  SpawnRequest horseRequest;
  InitActorRequestRecord(&horseRequest, 47, 154);
  ASSERT_NE(SpawnActorFromRequest(horseRequest, manager_), 0);
  auto* horse = static_cast<CActModuleStatusVehicle*>(manager_->actors[154]->GetStatus());
  // The rider link is filled by hand, so that two kinds of link, one from a request and one
  // remembered, face the same reuse.
  horse->rider.Remember(owner);
  const auto* status = static_cast<const CActModuleStatusObject*>(object->GetStatus());
  ASSERT_EQ(status->ownerLink.Get(), owner);

  // The owner leaves; the next actor of its pool is built in its block.
  ReleaseActorSlot(owner->GetStatus()->category, manager_, owner, 0, 5);
  ASSERT_NE(SpawnActorFromRequest(ownerRequest, manager_), 0);
  // The test depends on the block really being reused. If the pool gave another one, the nulls
  // below would prove less, so it stops here.
  ASSERT_EQ(manager_->actors[5], owner);  // the same block
  EXPECT_EQ(status->ownerLink.Get(), nullptr);
  EXPECT_EQ(horse->rider.Get(), nullptr);
}

// Records outside their ranges and dead handles leave the object's fields
// at their reset values.
struct ObjectRecordCase {
  const char* name;
  int32_t objectRecord;
  int32_t weaponRecord;
  bool staleHandles;
  int32_t resourceId;  // expected
  int32_t weaponId;
};

// A bad record or handle does not refuse the spawn; the field just stays at -1, or the link stays
// empty. The first row shows that 0 is a valid record for both.
TEST_F(KindSpawnTest, AnObjectStoresOnlyRecordsInRangeAndLiveHandles) {
  const ObjectRecordCase cases[] = {
      {"first records", 0, 0, false, 0, 0},
      {"resource 3,600 and weapon 4,944 are not stored", 3600, 4944, false, -1, -1},
      {"negative records", -2, -1, false, -1, -1},
      {"stale owner and carrier", 10, 10, true, 10, 10},
  };
  for (const ObjectRecordCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Cases that are not about handles pass the explicit no-actor value, so that the links stay
    // empty for a plain reason.
    const uint32_t stale = c.staleHandles ? StaleHandle() : kNoActorHandle;
    ObjectSpawnRequest request = ObjectRequest(119);
    request.objectRecord = c.objectRecord;
    request.weaponRecord = c.weaponRecord;
    request.sourceHandle = stale;
    request.ownerHandle = stale;
    CActDataBase* actor = SpawnB(request);
    ASSERT_NE(actor, nullptr);
    const auto* status = static_cast<const CActModuleStatusObject*>(actor->GetStatus());
    EXPECT_EQ(status->resourceId, c.resourceId);
    EXPECT_EQ(status->weaponId, c.weaponId);
    EXPECT_EQ(status->ownerLink.Get(), nullptr);
    // The stored handle is checked too: a dead handle must not be kept in the link, not even one
    // that Get would hide.
    EXPECT_EQ(status->ownerLink.link.handle, kNoActorHandle);
    EXPECT_EQ(status->carrier.Get(), nullptr);
    EXPECT_EQ(status->carrier.link.handle, kNoActorHandle);
  }
}

// The item's ids go to its status module, but the float goes to the position module as the move
// direction. The five kinds share one status class, which the cast relies on.
TEST_F(KindSpawnTest, ItemsAndDroppedWeaponsTakeTheirIdsAndMoveDirection) {
  for (int32_t kind : {122, 123, 124, 125, 126}) {
    SCOPED_TRACE(kind);
    ObjectSpawnRequest request = ObjectRequest(kind);
    request.itemValue = 40;
    request.itemValueB = 9;
    request.itemFloat = 0.75f;
    request.objectRecord = 12;  // an object word: items do not read it
    CActDataBase* actor = SpawnB(request);
    ASSERT_NE(actor, nullptr);
    const auto* status = static_cast<const CActModuleStatusItem*>(actor->GetStatus());
    EXPECT_EQ(status->itemId, 40);
    EXPECT_EQ(status->thirdId, 9);
    EXPECT_EQ(actor->GetPosition()->MoveDirection, 0.75f);
    EXPECT_EQ(actor->GetStatus()->GetResourceId(), -1);
  }
}

// Event objects share the object pool and request form but take none of
// the object's or the item's words: their status is neither class.
TEST_F(KindSpawnTest, EventObjectsTakeNoObjectOrItemWords) {
  for (int32_t kind : {120, 121}) {
    SCOPED_TRACE(kind);
    ObjectSpawnRequest request = ObjectRequest(kind);
    request.itemValue = 40;
    request.itemFloat = 0.75f;
    request.objectRecord = 12;
    request.weaponRecord = 7;
    request.bytes[0] = 4;
    CActDataBase* actor = SpawnB(request);
    ASSERT_NE(actor, nullptr);
    // typeid compares the exact class of the object, so a class derived from the event status
    // would fail as well.
    EXPECT_EQ(typeid(*actor->GetStatus()), typeid(CActModuleStatusEventObject));
    EXPECT_EQ(actor->GetStatus()->kind, kind);
    EXPECT_EQ(actor->GetStatus()->GetResourceId(), -1);
    // The position keeps its own starting value, two pi; the request's 0.75 would show here if it
    // were read.
    EXPECT_EQ(actor->GetPosition()->MoveDirection, 6.2831855f);
  }
}

// Byte 1 set to 1 asks for the spawn alone. The actor is made, but the record, depth and item id
// in the request are skipped and the fields keep their reset values of -1 and 0.
TEST_F(KindSpawnTest, ASpawnOnlyRequestWritesNoKindWords) {
  ObjectSpawnRequest object = ObjectRequest(110);
  object.objectRecord = 5;
  object.bytes[0] = 4;
  object.bytes[1] = 1;
  CActDataBase* actor = SpawnB(object);
  ASSERT_NE(actor, nullptr);
  EXPECT_EQ(static_cast<const CActModuleStatusObject*>(actor->GetStatus())->resourceId, -1);
  EXPECT_EQ(static_cast<const CActModuleActionAAD*>(actor->GetAction())->followUpDepth, 0);

  ObjectSpawnRequest item = ObjectRequest(122);
  item.itemValue = 3;
  item.bytes[1] = 1;
  actor = SpawnB(item);
  ASSERT_NE(actor, nullptr);
  EXPECT_EQ(static_cast<const CActModuleStatusItem*>(actor->GetStatus())->itemId, -1);
}

TEST_F(KindSpawnTest, RefusedRequestsLeaveNothingHalfMade) {
  // An empty ring's -1, and an index whose slot holds an actor already.
  ObjectSpawnRequest request = ObjectRequest(107);
  const int32_t index = request.base.actorIndex;
  ASSERT_NE(SpawnB(request), nullptr);
  CActDataBase* first = manager_->actors[index];
  // Changed after the first spawn, so that a refused request which still wrote its words would
  // show up as 77 in the actor already there.
  request.objectRecord = 77;
  EXPECT_EQ(SpawnActorFromRequestB(request, manager_), 0);
  EXPECT_EQ(manager_->actors[index], first);
  EXPECT_EQ(static_cast<const CActModuleStatusObject*>(first->GetStatus())->resourceId, -1);
  // -1 is what the index supply gives when it has run out, so a caller may pass it on unchecked
  // and gets a refusal.
  request.base.actorIndex = -1;
  EXPECT_EQ(SpawnActorFromRequestB(request, manager_), 0);

  SpawnRequest vehicle;
  // The plain request form refuses as well: index 1803 gives 0 and no actor.
  InitActorRequestRecord(&vehicle, 47, 1803);
  vehicle.parameter[1] = 40;
  EXPECT_EQ(SpawnActorFromRequest(vehicle, manager_), 0);
}

}  // namespace
