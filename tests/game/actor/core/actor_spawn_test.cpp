/*
 * Checks the path from a spawn request to a live actor and back. A request's kind picks a block
 * pool and its index names the slot in the manager; a spawn builds the modules, sets them up,
 * places the actor and settles its edit appearance, and a release returns the block. A return of 0
 * means refused. Services are replaced by lambdas that read static state, so that state has to be
 * set before the spawn. Later tests cover the entry points for screens, battle units, mounts and
 * respawns, several of which use actor index 0 and need it released first.
 */
#include "game/actor/core/actor_spawn.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/actor/core/actor_factory.h"
#include "game/actor/core/actor_frame_phases.h"
#include "game/actor/core/actor_removal.h"
#include "game/actor/core/actor_spawn_points.h"
#include "game/actor/core/spawn_request.h"
#include "game/data/state/character_record.h"
#include "game/data/state/game_state_root.h"
#include "tests/game/actor/core/actor_fixture.h"

namespace {

using SpawnLog = std::vector<std::string>;

class ActorSpawnTest : public ActorCoreTest {
 protected:
  // Builds a bare request of kind and index. The index is used as given: no ring is asked, so the
  // caller answers for it being free.
  int32_t Spawn(int32_t kind, int32_t index) {
    SpawnRequest request;
    InitActorRequestRecord(&request, kind, index);
    return SpawnActorFromRequest(request, manager_);
  }
  // Walks the pool's free list, in which the first word of a free block points to the next one and
  // null ends the list. Taken blocks are off the list and are not counted.
  int32_t FreeBlocks(int32_t pool) const {
    int32_t count = 0;
    for (void* block = manager_->pools[pool].head; block != nullptr; block = *static_cast<void**>(block)) ++count;
    return count;
  }
  // The category and kind that the release asks for come from the actor's own status, so the actor
  // must still be in its slot.
  void Release(int32_t index) {
    CActDataBase* actor = manager_->actors[index];
    ASSERT_NE(actor, nullptr);
    const CActModuleStatusBase* status = actor->GetStatus();
    ReleaseActorSlot(status->category, manager_, actor, status->kind, index);
  }
};

TEST_F(ActorSpawnTest, AFullPoolRefusesItsKindsWhileOtherPoolsStillSpawn) {
  // Pool 0 has 150 blocks. Index 1000 is free, so the refusal of the next actor can come from the
  // pool alone.
  for (int32_t index = 0; index < 150; ++index) ASSERT_NE(Spawn(0, index), 0) << index;
  EXPECT_EQ(Spawn(0, 1000), 0);  // the 151st of pool 0
  EXPECT_EQ(manager_->actors[1000], nullptr);
  EXPECT_NE(Spawn(47, TakeVehicleActorIndex(2, 0)), 0);
}

TEST_F(ActorSpawnTest, TheStillActorPoolHoldsOneAndReusesItsBlock) {
  // Kinds 127, 128 and 130 share one block and the index 1802. While it is out the taker gives -1;
  // the release brings both back.
  const int32_t index = TakeStillActorIndex();
  ASSERT_EQ(index, 1802);
  ASSERT_NE(Spawn(128, index), 0);
  CActDataBase* first = manager_->actors[index];
  EXPECT_EQ(TakeStillActorIndex(), -1);
  EXPECT_EQ(Spawn(130, 1000), 0) << "the one block is taken";
  Release(index);
  const int32_t again = TakeStillActorIndex(manager_);
  ASSERT_EQ(again, 1802);
  ASSERT_NE(Spawn(127, again), 0);
  EXPECT_EQ(manager_->actors[again], first) << "the same block";
}

TEST_F(ActorSpawnTest, AReservedVehicleIndexTakesAPoolOneBlockAndIsNotRinged) {
  const int32_t ringed = manager_->indexRings[0].count;
  const int32_t freeBlocks = FreeBlocks(1);
  // Index 152 is player 1's reserved vehicle index and did not come from the ring. Putting it on
  // the ring at release would let it go out to another vehicle as well.
  ASSERT_NE(Spawn(47, 152), 0);
  EXPECT_EQ(FreeBlocks(1), freeBlocks - 1);
  Release(152);
  EXPECT_EQ(FreeBlocks(1), freeBlocks);
  EXPECT_EQ(manager_->indexRings[0].count, ringed);
}

TEST_F(ActorSpawnTest, IndexTakers) {
  struct Case {
    int32_t player;
    int32_t slot;
    int32_t index;
  };
  // Players 0 and 1 have fixed indices, 150 + 2 * player + slot, with slot 7 held at 1. The later
  // players get the next free one: player 3, slot 1 gets 155, not 157.
  for (const Case& c : {Case{0, 0, 150}, Case{0, 1, 151}, Case{0, 7, 151}, Case{1, 0, 152}, Case{1, 1, 153},
                        Case{2, 0, 154}, Case{3, 1, 155}}) {
    EXPECT_EQ(TakeVehicleActorIndex(c.player, c.slot), c.index) << c.player << "," << c.slot;
  }
  // The kinds stand at the edges of their ranges: 91 and 93 share the ring from 577, 94 and 106
  // the one from 652, 107 and 121 the one from 1252, 122 and 126 the one from 1702. The last four
  // get no index here and give -1.
  for (const auto& [kind, index] : std::vector<std::pair<int32_t, int32_t>>{
           {91, 577}, {93, 578}, {94, 652}, {106, 653}, {107, 1252}, {121, 1253}, {122, 1702}, {126, 1703},
           {90, -1}, {47, -1}, {127, -1}, {-1, -1}}) {
    EXPECT_EQ(TakeActorIndexForKind(manager_, kind), index) << kind;
  }
  EXPECT_EQ(TakeObjectActorIndex(), 1254);
  EXPECT_EQ(TakePool2ActorIndex(), 300);
  EXPECT_EQ(TakePool2ActorIndex(manager_), 301);
  // The reset refills the ring to its 150 indices and starts it at 300 again, although 300 and 301
  // were handed out before.
  ResetPool2IndexRing();
  EXPECT_EQ(manager_->indexRings[1].count, 150);
  EXPECT_EQ(TakePool2ActorIndex(), 300);
}

TEST_F(ActorSpawnTest, RefusalsComeBeforeAnythingIsTaken) {
  ASSERT_NE(Spawn(49, 300), 0);
  CActDataBase* live = manager_->actors[300];
  const int32_t freePool0 = FreeBlocks(0);
  const int32_t freePool2 = FreeBlocks(2);
  struct Case {
    int32_t kind;
    int32_t index;
  };
  // One refusal per reason: a taken slot, an index below 0, one above 1802, and a kind below 0 or
  // above 130.
  for (const Case& c : {Case{49, 300}, Case{0, -1}, Case{0, 1803}, Case{-1, 5}, Case{131, 5}}) {
    EXPECT_EQ(Spawn(c.kind, c.index), 0) << c.kind << " at " << c.index;
  }
  EXPECT_EQ(manager_->actors[300], live) << "the live actor keeps its slot";
  EXPECT_EQ(manager_->actors[5], nullptr);
  // Unchanged counts show that a refusal leaves no block taken; otherwise the block would be lost
  // to the pool.
  EXPECT_EQ(FreeBlocks(0), freePool0);
  EXPECT_EQ(FreeBlocks(2), freePool2);
  EXPECT_EQ(CreateActData(0, manager_, 5, 0), manager_->actors[5]);
  EXPECT_NE(manager_->actors[5], nullptr) << "an unused index of another pool's range is fine";
}

TEST_F(ActorSpawnTest, ASpawnWiresTheModulesAndStartsThemInOrder) {
  SpawnRequest request;
  InitActorRequestRecord(&request, 94, TakeActorIndexForKind(manager_, 94));
  const float position[4] = {1.0f, 2.0f, 3.0f, 1.0f};
  std::memcpy(request.position, position, sizeof(position));
  const float facing = 1.5f;
  // The facing goes in as raw float bits in orientation[1] and is expected as Rotation.y.
  std::memcpy(&request.orientation[1], &facing, sizeof(facing));
  ASSERT_NE(SpawnActorFromRequest(request, manager_), 0);
  CActDataBase* actor = manager_->actors[652];
  ASSERT_NE(actor, nullptr);
  // Nine modules are constructed first, marked with +, then set up, and placement comes last.
  // Setup thus runs against modules that exist already, and Position.BeginStep comes straight
  // after the status and before the action's setup.
  EXPECT_EQ(ActorLog(), (SpawnLog{"+Status", "+Action", "+Collision", "+Input", "+Model", "+Motion", "+Position",
                                  "+Effect", "+Behavior", "Status.Setup", "Position.BeginStep", "Action.Setup",
                                  "Collision.Setup", "Input.Start", "Model.Setup", "Motion.Setup", "Effect.Start",
                                  "Behavior.Start", "Action.PlaceAfterSetup(wired)"}));
  CActModuleStatusBase* status = actor->GetStatus();
  EXPECT_EQ(status->owner, actor);
  EXPECT_EQ(status->kind, 94);
  EXPECT_EQ(status->index, 652);
  EXPECT_EQ(status->category, 3);
  EXPECT_EQ(actor->GetModel()->motion, actor->GetMotion());
  EXPECT_EQ(actor->GetAction()->behavior, actor->GetBehavior());
  EXPECT_EQ(actor->GetBehavior()->status, status);
  EXPECT_EQ(actor->GetPosition()->Position.y, 2.0f);
  EXPECT_EQ(actor->GetPosition()->Rotation.y, 1.5f);
  const CActDataBase* const* category3 = manager_->CategoryList(3);
  EXPECT_EQ(category3[0], actor);
}

TEST_F(ActorSpawnTest, AnObjectRequestMarkedSpawnOnlyIsNeitherSetUpNorStarted) {
  ObjectSpawnRequest request;
  InitObjectSpawnRequest(&request);
  request.base.kind = 120;
  request.base.actorIndex = TakeObjectActorIndex(manager_);
  ASSERT_NE(SpawnActorFromRequestB(request, manager_), 0);
  EXPECT_EQ(ActorLog().back(), "Action.PlaceAfterSetup(wired)");

  ActorLog().clear();
  request.base.actorIndex = TakeObjectActorIndex(manager_);
  // Byte 1 stops the spawn after construction: the log ends at the last constructor, yet the actor
  // is in its slot with its index set.
  request.bytes[1] = 1;
  ASSERT_NE(SpawnActorFromRequestB(request, manager_), 0);
  EXPECT_EQ(ActorLog().back(), "+Behavior");
  EXPECT_EQ(manager_->actors[request.base.actorIndex]->GetStatus()->index, request.base.actorIndex);
}

// A queued object request hands the new actor's handle to its caller's word
// when the next frame spawns it; a refused one leaves the word alone.
TEST_F(ActorSpawnTest, AQueuedObjectWritesItsNewHandleBack) {
  uint32_t spawnedHandle = 0x12345678u;
  uint32_t refusedHandle = 0x12345678u;
  uint32_t spawnOnlyHandle = 0x12345678u;
  // Index 1,252's generation moves on once, so the handle shows it.
  ObjectSpawnRequest request;
  InitObjectSpawnRequest(&request);
  EXPECT_EQ(request.newHandleOut, nullptr);
  request.base.kind = 107;
  request.base.actorIndex = TakeObjectActorIndex(manager_);
  ASSERT_EQ(request.base.actorIndex, 1252);
  ASSERT_NE(SpawnActorFromRequestB(request, manager_), 0);
  Release(1252);
  request.base.actorIndex = 1252;
  request.newHandleOut = &spawnedHandle;
  AppendObjectSpawnRequest(manager_, request);
  request.base.actorIndex = 1252;  // taken by then: refused
  request.newHandleOut = &refusedHandle;
  AppendObjectSpawnRequest(manager_, request);
  request.base.actorIndex = TakeObjectActorIndex(manager_);
  request.bytes[1] = 1;
  request.newHandleOut = &spawnOnlyHandle;
  AppendObjectSpawnRequest(manager_, request);
  EXPECT_EQ(spawnedHandle, 0x12345678u) << "nothing before the frame spawns it";

  RunQueuedSpawns(manager_);
  // This is 0x010004E4: generation 1 in the top byte, index 1252 below it.
  EXPECT_EQ(spawnedHandle, (1u << 24) | 1252u);
  EXPECT_TRUE(IsActorHandleAlive(spawnedHandle));
  EXPECT_EQ(refusedHandle, 0x12345678u);
  // This index has not been used before, so its generation is 0 and the handle equals the index.
  EXPECT_EQ(spawnOnlyHandle, static_cast<uint32_t>(request.base.actorIndex));
  EXPECT_TRUE(IsActorHandleAlive(spawnOnlyHandle));
  // The run clears the pointers from the queue, so that no entry keeps the address of a caller's
  // word that may be gone by then.
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(manager_->objectSpawnQueue[i].newHandleOut, nullptr) << i;
}

// The edit appearance the spawn binds, by what the new actor stands for.
struct AppearanceCase {
  const char* name;
  int32_t kind;
  int32_t index;
  int32_t vehicle = -1;      // parameter 1
  int32_t character = 1000;  // bound to the index
  bool editOfficer = false;  // the row is edit officer 50
  uint32_t actorFlags = 0;
  int32_t usedType = -1;     // the one edit record in use
  int32_t usedSlot = -1;
  int32_t army = -1;
  int32_t group = 0;
  bool specialResource = false;
  int32_t eventEdit = -1;
  // Separate from bound: a vehicle of 300 under flag 0x2 is bound while its slot stays -1.
  int32_t editSlot = -1;     // expected
  bool bound = false;
};

class ActorAppearanceTest : public ActorSpawnTest {
 protected:
  void SetUp() override {
    ActorSpawnTest::SetUp();
    ASSERT_TRUE(AllocateCharacterTable());
    // The lambdas capture nothing and read the case through current_, which must point to a case
    // before the first spawn.
    services_->unitRecord = [](int32_t, ActorUnitRecord* out) {
      out->character = current_->character;
      out->group = current_->group;
      out->armyEditNumber = current_->army;
      return true;
    };
    services_->eventActorCharacter = [](int32_t, int32_t* talkWord) {
      *talkWord = 0;
      return current_->character;
    };
    services_->stillActorCharacter = []() { return current_->character; };
    services_->eventEditNumber = []() { return current_->eventEdit; };
    // 7 is the selected edit slot, the answer expected for soldiers under flags 0x2 and 0x8.
    services_->selectedEditNumber = []() { return 7; };
    services_->isEditSlotUsed = [](int32_t type, int32_t slot) {
      // Type and slot must both match, so a slot number in use under a different type does not
      // count.
      return type == current_->usedType && slot == current_->usedSlot;
    };
    services_->isSpecialCharaRsc = [](int32_t) { return current_->specialResource; };
  }
  void TearDown() override {
    GetActorSystemGlobals().frameFlags = 0;
    ReleaseCharacterTable();
    ActorSpawnTest::TearDown();
  }
  static inline const AppearanceCase* current_ = nullptr;
};

TEST_F(ActorAppearanceTest, EditSlotWordAndBitByWhatTheActorStandsFor) {
  // For example, vehicle 35 asks for slot 5 of type 2. In use there, it binds slot 5; in use under
  // type 1, it binds nothing, unless flag 0x2 waives the question. Named characters, special
  // resources and animal kinds stay unbound even under 0x2.
  const AppearanceCase cases[] = {
      {.name = "edit horse in use", .kind = 47, .index = 154, .vehicle = 35, .usedType = 2, .usedSlot = 5,
       .editSlot = 5, .bound = true},
      {.name = "edit horse unused", .kind = 47, .index = 154, .vehicle = 35, .usedType = 1, .usedSlot = 5},
      {.name = "edit horse unused, 0x2", .kind = 47, .index = 154, .vehicle = 35, .actorFlags = 0x2,
       .editSlot = 5, .bound = true},
      {.name = "no edit horse, 0x2", .kind = 48, .index = 155, .vehicle = 300, .actorFlags = 0x2, .bound = true},
      {.name = "plain horse", .kind = 48, .index = 155, .vehicle = 10},
      {.name = "edit officer in use", .kind = 17, .index = 5, .character = 900, .editOfficer = true,
       .usedType = 0, .usedSlot = 50, .editSlot = 50, .bound = true},
      {.name = "edit officer, 0x8", .kind = 17, .index = 5, .character = 900, .editOfficer = true,
       .actorFlags = 0x8, .editSlot = 50, .bound = true},
      {.name = "edit officer unused", .kind = 17, .index = 5, .character = 900, .editOfficer = true},
      {.name = "named character, 0x2", .kind = 17, .index = 5, .character = 500, .actorFlags = 0x2},
      {.name = "special resource, 0x2", .kind = 17, .index = 5, .actorFlags = 0x2, .specialResource = true},
      {.name = "animal kind, 0x2", .kind = 45, .index = 5, .actorFlags = 0x2},
      {.name = "soldier, 0x2", .kind = 17, .index = 5, .actorFlags = 0x2, .editSlot = 7, .bound = true},
      {.name = "soldier, 0x8", .kind = 50, .index = 5, .actorFlags = 0x8, .editSlot = 7, .bound = true},
      {.name = "army soldier in use", .kind = 26, .index = 5, .usedType = 1, .usedSlot = 12, .army = 12,
       .editSlot = 12, .bound = true},
      {.name = "army soldier unused", .kind = 26, .index = 5, .usedType = 0, .usedSlot = 12, .army = 12},
      {.name = "army soldier out of range", .kind = 26, .index = 5, .usedType = 1, .usedSlot = 100, .army = 100},
      {.name = "unit off the field", .kind = 17, .index = 5, .actorFlags = 0x2, .group = 600},
      {.name = "event 2,068", .kind = 49, .index = 310, .character = 2068, .eventEdit = 3, .editSlot = 3,
       .bound = true},
      {.name = "event 2,069 without edit", .kind = 49, .index = 310, .character = 2069, .eventEdit = 0},
      {.name = "event edit officer", .kind = 49, .index = 310, .character = 900, .editOfficer = true,
       .editSlot = 50, .bound = true},
      {.name = "still edit officer", .kind = 127, .index = 1802, .character = 900, .editOfficer = true,
       .editSlot = 50, .bound = true},
      {.name = "still", .kind = 127, .index = 1802, .actorFlags = 0x2},
      {.name = "other index", .kind = 49, .index = 200, .actorFlags = 0x2},
  };
  for (const AppearanceCase& c : cases) {
    SCOPED_TRACE(c.name);
    current_ = &c;
    CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), c.character);
    ASSERT_NE(row, nullptr);
    // Many cases share a character, so the row is cleared before officer and flags are set for
    // this one.
    ClearCharacterRecord(row);
    row->officer = c.editOfficer ? 900 : 1000;
    row->flags = c.editOfficer ? 0x80000000u : 0u;
    GetActorSystemGlobals().frameFlags = c.actorFlags;
    SpawnRequest request;
    InitActorRequestRecord(&request, c.kind, c.index);
    request.parameter[1] = c.vehicle;
    ASSERT_NE(SpawnActorFromRequest(request, manager_), 0);
    const CActModuleStatusBase* status = manager_->actors[c.index]->GetStatus();
    EXPECT_EQ(status->editSlot, c.editSlot);
    EXPECT_EQ((status->SecondFlags() & kStatusSecondEditData) != 0, c.bound);
    Release(c.index);
  }
}

// A vehicle that names no vehicle record, stands at no player's vehicle
// index and is not the gallery's keeps whatever binding it came with (here
// the kind's words set one); any of the three makes the rule decide.
TEST_F(ActorAppearanceTest, AVehicleNamingNothingKeepsItsBinding) {
  services_->writeSpawnWords = [](CActDataBase* actor, const SpawnRequest&) {
    // Gives the actor a binding before the appearance rule runs. Whether the bit is still there
    // afterwards tells if the rule acted.
    actor->GetStatus()->editSlot = 9;
    actor->GetStatus()->SetFlags(0, kStatusSecondEditData);
  };
  struct Case {
    const char* name;
    int32_t kind, index, vehicle;
    bool kept;
  } const cases[] = {
      {"no record, free index", 48, 155, 300, true},
      {"no record, negative id", 47, 160, -1, true},
      {"a record", 48, 155, 279, false},
      {"a player's vehicle index", 47, 150, 300, false},
      {"the gallery vehicle", 46, 0, 300, false},
  };
  // An empty case: no edit slot is in use, so where the rule decides it finds nothing to bind.
  const AppearanceCase none{.name = "", .kind = 0, .index = 0};
  current_ = &none;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpawnRequest request;
    InitActorRequestRecord(&request, c.kind, c.index);
    request.parameter[1] = c.vehicle;
    ASSERT_NE(SpawnActorFromRequest(request, manager_), 0);
    const CActModuleStatusBase* status = manager_->actors[c.index]->GetStatus();
    // The slot number stays 9 even where the rule drops the binding; the bit is what changes.
    EXPECT_EQ(status->editSlot, 9);
    EXPECT_EQ((status->SecondFlags() & kStatusSecondEditData) != 0, c.kept);
    Release(c.index);
  }
}

// The probe is 100 above the request; the stage answers from the case.
struct GroundCase {
  float y;
  bool inside;
  float terrain;
  float collision;
  float grounded;
};
const GroundCase* g_ground = nullptr;

TEST_F(ActorSpawnTest, GroundSnapInsideAndOutsideTheStage) {
  // Comparing the height makes the test fail if the probe is not exactly 100 above: for y 50 the
  // point must be at 150.
  services_->isInsideStageArea = [](const hxgl::S_VECTOR4* point) { return g_ground->inside && point->y == g_ground->y + 100.0f; };
  services_->terrainHeightAt = [](const hxgl::S_VECTOR4*) { return g_ground->terrain; };
  services_->collisionHeightAt = [](const hxgl::S_VECTOR4*) { return g_ground->collision; };
  // The higher of terrain and collision is taken and held between 0 and 30000: 40 and 60 give 60,
  // -80 and -90 give 0, 45000 gives 30000. Outside the stage the result is 0.
  const GroundCase cases[] = {
      {50.0f, true, 40.0f, 60.0f, 60.0f},     {50.0f, true, 70.0f, 60.0f, 70.0f},
      {50.0f, true, -80.0f, -90.0f, 0.0f},    {50.0f, true, 45000.0f, 0.0f, 30000.0f},
      {50.0f, false, 40.0f, 60.0f, 0.0f},
  };
  for (const GroundCase& c : cases) {
    g_ground = &c;
    SpawnRequest request;
    InitActorRequestRecord(&request, 0, 0);
    request.position[1] = c.y;
    SnapSpawnToGround(&request);
    EXPECT_EQ(request.position[1], c.grounded) << c.terrain << " / " << c.collision << (c.inside ? "" : " outside");
  }
}

}  // namespace

namespace {

// The entry points spawn through the global manager, which the fixture's is.
class ActorSpawnPointTest : public ActorSpawnTest {
 protected:
  static CActDataBase* At(int32_t index) { return GetActorManager()->actors[index]; }
};

TEST_F(ActorSpawnPointTest, ScreensSpawnTheirKindsAtTheirIndices) {
  ASSERT_NE(SpawnHorsePreview(40), 0);
  ASSERT_NE(At(0), nullptr);
  EXPECT_EQ(At(0)->GetStatus()->kind, 47) << "a vehicle kind at a unit index";
  EXPECT_EQ(At(0)->GetPosition()->Position.x, 100.0f);
  EXPECT_EQ(SpawnGalleryFigure(), 0) << "index 0 is taken";
  // The horse preview and the gallery figures share index 0, so the old one must go before the
  // next can spawn.
  Release(0);
  ASSERT_NE(SpawnGalleryFigure(), 0);
  EXPECT_EQ(At(0)->GetStatus()->kind, 42);
  EXPECT_EQ(At(0)->GetStatus()->category, 0);
  Release(0);

  int32_t checks = 0;
  static int32_t* s_checks = &checks;
  services_->checkLeadActorCharaRsc = [] { ++*s_checks; };
  ASSERT_NE(SpawnLeadGalleryFigure(), 0);
  EXPECT_EQ(At(0)->GetStatus()->kind, 40);
  EXPECT_EQ(SpawnLeadGalleryFigure(), 0);
  // The second call is refused because index 0 is taken, and the check has run once over both
  // calls.
  EXPECT_EQ(checks, 1);

  const hxgl::S_VECTOR4 where{5.0f, 6.0f, 7.0f, 1.0f};
  ASSERT_NE(SpawnHorseActorWithId(&where, 160, 33, 0.5f), 0);
  EXPECT_EQ(At(160)->GetStatus()->kind, 47);
  EXPECT_EQ(At(160)->GetPosition()->Rotation.y, 0.5f);
  EXPECT_EQ(At(160)->GetPosition()->Position.z, 7.0f);
}

TEST_F(ActorSpawnPointTest, BattleUnitsAreGroundedBoundAndMounted) {
  static std::vector<int32_t> bound;
  bound.clear();
  services_->bindCharaRscSlotToActor = [](int32_t index, bool bind) {
    if (bind) bound.push_back(index);
  };
  services_->isInsideStageArea = [](const hxgl::S_VECTOR4*) { return true; };
  services_->terrainHeightAt = [](const hxgl::S_VECTOR4*) { return 12.0f; };
  // The height of 500 is a value that the ground snap has to replace with the terrain's 12.
  const hxgl::S_VECTOR4 where{1.0f, 500.0f, 2.0f, 1.0f};
  ActorLog().clear();
  ASSERT_NE(SpawnBattleUnitActor(7, &where, 0.0f, 160), 0);
  EXPECT_EQ(bound, std::vector<int32_t>{7});
  EXPECT_EQ(At(7)->GetPosition()->Position.y, 12.0f);
  // Mounting follows placement, so it is the last entry in the log. No actor was spawned at 160 in
  // this test; the index is simply handed to the behavior module.
  EXPECT_EQ(ActorLog().back(), "Behavior.Mount 160");
  EXPECT_EQ(At(7)->GetStatus()->kind, 18) << "no character row: officer 0";

  ActorLog().clear();
  ASSERT_NE(SpawnUnitActor(&where, 8, 0.0f, 100, true), 0);
  EXPECT_EQ(ActorLog().back(), "Action.PlaceAfterSetup(wired)") << "a mount index outside 150..299 is not given";

  GetActorSystemGlobals().frameFlags = 0x2;
  ASSERT_NE(SpawnBattleUnitActor(9, &where, 0.0f, -1), 0);
  EXPECT_EQ(At(9)->GetStatus()->kind, 36) << "a talk unit";
  GetActorSystemGlobals().frameFlags = 0;
}

TEST_F(ActorSpawnPointTest, GalleryDefaultsStoreTheirCharacterFirst) {
  ASSERT_TRUE(AllocateCharacterTable());
  static int32_t unitZero = -1;
  // Stores for unit 0 alone, and unitRecord below reads the same value back. A kind chosen before
  // the character was stored would be chosen from the old one.
  services_->setUnitCharacter = [](int32_t unit, int32_t character) {
    if (unit == 0) unitZero = character;
    return unit == 0;
  };
  // Unit 0's character as the kind choices read it.
  services_->unitRecord = [](int32_t unit, ActorUnitRecord* out) {
    out->character = unit == 0 ? unitZero : -1;
    return true;
  };
  CharacterRecord* figure = GetCharacterRecord(GetCharacterTable(), 2065);
  figure->costume = 9;
  figure->officer = 50;
  ASSERT_NE(SpawnGalleryFigureDefault(), 0);
  EXPECT_EQ(unitZero, 2065);
  EXPECT_EQ(figure->costume, 0);
  Release(0);

  ASSERT_NE(SpawnTalkUnitWithCharacter(5), 0);
  EXPECT_EQ(figure->costume, 5);
  EXPECT_EQ(At(0)->GetStatus()->kind, 36) << "officer below 100 talks as kind 36";
  Release(0);

  ASSERT_NE(SpawnGalleryVehicleDefault(40), 0);
  EXPECT_EQ(unitZero, 2134);
  EXPECT_EQ(At(0)->GetStatus()->kind, 46);
  Release(0);

  GetCharacterRecord(GetCharacterTable(), 1802)->costume = 4;
  // The actor index and the character number are both 1802 here but are separate arguments.
  ASSERT_NE(SpawnStillActorClean(TakeStillActorIndex(), 1802), 0);
  EXPECT_EQ(GetCharacterRecord(GetCharacterTable(), 1802)->costume, 0);
  EXPECT_EQ(At(1802)->GetStatus()->kind, 130);
  ReleaseCharacterTable();
}

// The vehicle words a spawn hands to the kind's modules, as the kinds
// library receives them.
SpawnRequest g_spawnWordsSeen;

void RecordSpawnWords(CActDataBase*, const SpawnRequest& request) { g_spawnWordsSeen = request; }

// Horse records of the mount tests: 3 has its own appearance, 4 is a
// mount, 5 both; 6 neither.
bool HorseFlagsForSpawnTest(int32_t horse, uint8_t* out) {
  // Horses outside 3 to 6 have no record; out is then left as it was.
  if (horse < 3 || horse > 6) return false;
  *out = horse == 3 ? 0x1 : horse == 4 ? 0x10 : horse == 5 ? 0x11 : 0x0;
  return true;
}

struct HorseCase {
  const char* name;
  int32_t horse;
  int32_t unitHorse;   // the unit's horse, for the mount
  // The horse's own number if its record has bit 0x1, otherwise 0, also when there is no record: 3
  // gives 3, 4 gives 0, 300 gives 0.
  int32_t horseId;     // SpawnHorseActor's parameter 1
  // Depends on bit 0x10 of the unit's horse, so 4 and 5 mount while 3 and 6 do not.
  bool mounted;        // SpawnUnitMount spawns
};

TEST_F(ActorSpawnPointTest, HorsesAndMountsFollowTheirHorseRecords) {
  services_->writeSpawnWords = RecordSpawnWords;
  services_->horseRecordFlags = HorseFlagsForSpawnTest;
  services_->isInsideStageArea = [](const hxgl::S_VECTOR4*) { return true; };
  services_->terrainHeightAt = [](const hxgl::S_VECTOR4*) { return 40.0f; };
  static int32_t s_unitHorse = -1;
  services_->unitRecord = [](int32_t unit, ActorUnitRecord* out) {
    // Unit 12 is the one that exists. The horse is written for other units too, so the spawn must
    // heed the return value.
    out->horse = s_unitHorse;
    return unit == 12;
  };
  const HorseCase cases[] = {
      {"own appearance", 3, 3, 3, false},
      {"a mount only", 4, 4, 0, true},
      {"both", 5, 5, 5, true},
      {"neither", 6, 6, 0, false},
      {"no record", 300, -1, 0, false},
  };
  const hxgl::S_VECTOR4 where{1.0f, 900.0f, 2.0f, 1.0f};
  for (const HorseCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(SpawnHorseActor(&where, 160, c.horse, 0.25f), 0);
    EXPECT_EQ(At(160)->GetStatus()->kind, 47);
    EXPECT_EQ(g_spawnWordsSeen.parameter[1], c.horseId);
    EXPECT_EQ(At(160)->GetPosition()->Position.y, 900.0f) << "a horse is not grounded";
    Release(160);

    s_unitHorse = c.unitHorse;
    // Blanks the words from the horse spawn above, so that the mount's checks cannot pass on old
    // ones.
    InitActorRequestRecord(&g_spawnWordsSeen, -1, -1);
    EXPECT_EQ(SpawnUnitMount(&where, 161, 12, 0.5f) != 0, c.mounted);
    if (!c.mounted) {
      EXPECT_EQ(At(161), nullptr);
      continue;
    }
    EXPECT_EQ(At(161)->GetStatus()->kind, 48);
    // A mount is set on the ground, unlike the horse above: 900 becomes the terrain's 40.
    EXPECT_EQ(At(161)->GetPosition()->Position.y, 40.0f);
    EXPECT_EQ(g_spawnWordsSeen.parameter[0], 12);
    EXPECT_EQ(g_spawnWordsSeen.parameter[1], c.unitHorse);
    Release(161);
  }
  // Horse 5 can be a mount, so the refusal comes from unit 13 having no record.
  s_unitHorse = 5;
  EXPECT_EQ(SpawnUnitMount(&where, 161, 13, 0.5f), 0) << "no such unit";
}

TEST_F(ActorSpawnPointTest, OfficerFiguresStoreTheOfficersCharacterInUnitZero) {
  ASSERT_TRUE(InitGameState());
  SetRootOfficerCharacter(0, 70);
  SetRootOfficerCharacter(5, 71);
  GetCharacterRecord(GetCharacterTable(), 71)->costume = 9;
  static int32_t s_unitZero = -1;
  static int32_t s_resetWith = -2;
  // Assigned again because a static's initialiser runs once per process, not once per run of the
  // test.
  s_unitZero = -1;
  s_resetWith = -2;
  services_->setUnitCharacter = [](int32_t unit, int32_t character) {
    if (unit == 0) s_unitZero = character;
    return unit == 0;
  };
  services_->resetGalleryUnit = [](int32_t character) { s_resetWith = character; };

  // Officer 5 leads to character 71, as set in the root above; the variant 3 goes into that
  // character's costume.
  ASSERT_NE(SpawnOfficerActor(5, 3), 0);
  EXPECT_EQ(s_unitZero, 71);
  EXPECT_EQ(GetCharacterRecord(GetCharacterTable(), 71)->costume, 3);
  Release(0);
  ASSERT_NE(SpawnOfficerActor(5, 64), 0);
  EXPECT_EQ(GetCharacterRecord(GetCharacterTable(), 71)->costume, 3) << "a variant of 64 or more is not stored";
  Release(0);
  s_unitZero = -1;
  // An unknown officer does not refuse the spawn; it leaves the stored character alone.
  ASSERT_NE(SpawnOfficerActor(2103, 1), 0);
  EXPECT_EQ(s_unitZero, -1) << "no officer 2,103: unit 0 keeps its character";
  Release(0);

  ASSERT_NE(SpawnLeadOfficerFigure(5), 0);
  EXPECT_EQ(s_unitZero, 71);
  EXPECT_EQ(GetCharacterRecord(GetCharacterTable(), 71)->costume, 0);
  EXPECT_EQ(At(0)->GetStatus()->kind, 40);
  Release(0);

  ASSERT_NE(ResetActorSpawnParams(), 0);
  EXPECT_EQ(s_resetWith, 70);
  ReleaseGameState();
}

TEST_F(ActorSpawnPointTest, ARespawnedUnitComesBackWhereItStood) {
  const hxgl::S_VECTOR4 where{3.0f, 0.0f, 4.0f, 1.0f};
  ASSERT_NE(SpawnUnitActor(&where, 20, 1.25f, -1, false), 0);
  CActDataBase* before = At(20);
  // Moved after the spawn, so the respawn has to read the live position and facing; the spawn's
  // own values, 3, 4 and 1.25, would fail the checks.
  before->GetPosition()->Position = hxgl::S_VECTOR4{50.0f, 0.0f, 60.0f, 1.0f};
  before->GetPosition()->Rotation.y = -0.5f;
  const int32_t freeBefore = FreeBlocks(0);

  EXPECT_EQ(RespawnUnitActor(20, true), 0);
  EXPECT_EQ(At(20), before) << "skipped";
  ASSERT_NE(RespawnUnitActor(20, false), 0);
  ASSERT_NE(At(20), nullptr);
  EXPECT_EQ(At(20)->GetPosition()->Position.x, 50.0f);
  EXPECT_EQ(At(20)->GetPosition()->Position.z, 60.0f);
  EXPECT_EQ(At(20)->GetPosition()->Rotation.y, -0.5f);
  EXPECT_EQ(FreeBlocks(0), freeBefore) << "the old block went back before the new one was taken";
  EXPECT_EQ(RespawnUnitActor(21, false), 0) << "no actor there";
  EXPECT_EQ(RespawnUnitActor(150, false), 0);
}

}  // namespace
