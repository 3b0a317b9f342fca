/*
 * Checks how stage object data is read from file bytes, turned into groups and entries, and
 * released again. Most tests go through one fixture, which holds the data record, the object set,
 * an allocator over its own arena and a small stage that points at the set. The usual path is to
 * install a stage, set the global game mode flags, build a two-group sample and then compare the
 * set's groups, entries and ids with hand-worked values. Refusal tests also compare the
 * allocator's used size before and after, so a partial build that keeps memory fails. Flags and
 * stage number have to be in place before a build, because the results depend on them.
 */
#include "game/stage/stage_object_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/memory/memory_allocator.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/stage/stage_object_set.h"
#include "game/stage/stage_settings.h"
#include "tests/support/stage_layout_fixture.h"
#include "tools/data_writers/stage_object_data_writer.h"

namespace {

using datawriters::StageObjectDataFile;

// Groups keep the writer's default contents; the tests that need real parts fill the sources in
// memory after reading.
std::vector<uint8_t> FileOfGroups(size_t groups) {
  StageObjectDataFile file;
  file.groups.resize(groups);
  return datawriters::BuildStageObjectDataFile(file);
}

// The set, the data record and the stage refer to one another by plain pointers, so they live
// together as members for the length of one test. The placement, shape and box arrays are members
// too, because the built data keeps pointers into them.
class StageObjectDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(allocator_.InitOver(arena_.data(), static_cast<uint32_t>(arena_.size())));
    // The mode state is shared by the whole process, so flags left by an earlier test would change
    // capacities and distances here.
    GetGameModeState()->flagsA.store(0);
    GetGameModeState()->flagsB.store(0);
    InitObjectDataRecord(&data_, &allocator_);
    set_.objectData = &data_;
    set_.allocator = &allocator_;
  }
  void TearDown() override {
    // Detaching happens here, while the arena, the allocator and the stage still exist; the
    // members are destroyed only after TearDown returns.
    set_.DetachObjects();
    GetGameModeState()->flagsA.store(0);
  }
  // Installs the set as the objects of stage `stage`.
  void Install(int32_t stage) {
    // The queries that take just an index, such as IsStageObjectKind2, have no set argument, so
    // the set must be hooked into the stage before they can find it.
    ASSERT_TRUE(stage_.Make(2, 2, stage));
    stage_.root.sets[0].objectSet = &set_;
  }
  // A gate of two parts (the second with two shapes, a box and two placed
  // effect slots) and a plain object of one class-9 part, read from a file
  // of two groups with their sources filled in memory; `edit` changes them
  // before the set is built.
  int32_t BuildGate(const std::function<void(StageObjectData*)>& edit = {}) {
    // Dropping the previous build first lets a test call this repeatedly, as the loops over cases
    // do. The distances are then set up again, so they follow the mode flags in force at this
    // call.
    set_.DetachObjects();
    InitStageObjectSetDistances(&set_);
    const std::vector<uint8_t> file = FileOfGroups(2);
    // The 3 is the number of part sources for both groups together: two for the gate and one for
    // the plain object. Either failure comes back as OBJECT_DATA_NO_MEMORY, whatever the reader's
    // own reason was.
    if (ReadObjectData(file.data(), static_cast<uint32_t>(file.size()), &data_) != OBJECT_DATA_OK ||
        !AllocateObjectDataSources(&data_, 3)) {
      return OBJECT_DATA_NO_MEMORY;
    }
    StagePartSource* sources = data_.partSources;
    StagePartDefinition* parts = data_.partDefinitions;
    sources[0].localMin = {-50, 0, -10, 1};
    sources[0].localMax = {50, 300, 10, 1};
    parts[0].position = {100, 0, 0, 1};
    parts[0].material = 7;
    parts[0].lodClass = 4;
    parts[0].kind = 2;
    parts[0].countByte = 3;
    // The second part starts as a copy, so it keeps the box and material 7; the lines below must
    // follow the copy, or it would undo them.
    sources[1] = sources[0];
    parts[1] = parts[0];
    parts[1].position = {-100, 0, 0, 1};
    parts[1].kind = 4;
    parts[1].countByte = -1;
    parts[1].lodClass = 0;
    parts[1].debrisFlags = 0x10;
    data_.effectDefinitions[1].effectSlotCount = 2;
    // Starts at the second element, so the two effect slots are elements 1 and 2 of the array and
    // element 0 is not used.
    data_.effectDefinitions[1].placements = &placements_[1];
    data_.collisionData[1] = {shapes_, 2, boxes_, 1};
    sources[2].localMin = {-1, -1, -1, 1};
    sources[2].localMax = {1, 1, 1, 1};
    parts[2].lodClass = 9;
    StageObjectGroupSource& gate = data_.groupSources[0];
    gate.position = {1000, 0, 2000, 1};
    gate.partCount = 2;
    gate.flags = kStageGroupGateOwned;
    gate.battleWord = 17;
    data_.objectDefinitions[0].gimmickKind = 0;
    data_.placements[0].index = 5;
    // Parts are named as a range in one shared table: the gate takes 0 and 1, and this group takes
    // index 2 alone.
    data_.groupSources[1].firstPart = 2;
    data_.groupSources[1].partCount = 1;
    // Runs after all the defaults and before the build, so an edit can override any value above
    // and the build sees the result.
    if (edit) edit(&data_);
    return BuildStageObjects(&set_);
  }

  std::vector<uint8_t> arena_ = std::vector<uint8_t>(4u << 20);
  hxgl::CMemoryAllocator allocator_;
  StageObjectData data_;
  StageObjectSet set_;
  StageLayoutFixture stage_;
  const StagePartEffectPlacement placements_[3] = {
      {{0, 0, 0, 1}, {0, 0, 0, 1}}, {{0, 200, 0, 1}, {0, 0, 0, 1}}, {{5, 6, 7, 1}, {0, 0, 0, 1}}};
  const StagePartShape shapes_[2] = {{nullptr, 1, {0, 10, 0, 1}}, {nullptr, 1, {0, 20, 0, 1}}};
  const StagePartBox boxes_[1] = {{{1, 2, 3, 1}, {4, 5, 6, 0}}};
};

TEST_F(StageObjectDataTest, GroupsAndEntriesAreBuiltFromTheirSources) {
  Install(50);
  ASSERT_EQ(BuildGate(), OBJECT_DATA_OK);
  EXPECT_TRUE(IsObjectDataValid(&data_));
  EXPECT_EQ(GetObjectDataHeaderWord(&data_, 8), 2);
  ASSERT_EQ(set_.groupCount, 2);
  // Entries are counted per group and summed: 2 for the gate plus 1 for the plain object.
  ASSERT_EQ(set_.entryCount, 3);
  const StageObjectGroup& gate = set_.groups[0];
  EXPECT_EQ(gate.definition, &data_.objectDefinitions[0]);
  ASSERT_EQ(gate.placement, &data_.placements[0]);
  EXPECT_EQ(gate.placement->index, 5);
  EXPECT_EQ(gate.battleWord, 17);
  EXPECT_EQ(gate.flags, kStageGroupGateOwned);
  ASSERT_EQ(gate.entryCount, 2);
  ASSERT_EQ(gate.firstEntry, &set_.entries[0]);

  // The post: placed in the object's frame, with its collision arrays and
  // effect placements.
  const StageObjectEntry& post = gate.firstEntry[1];
  EXPECT_EQ(post.owner, &set_.groups[0]);
  EXPECT_EQ(post.definition, &data_.partDefinitions[1]);
  // Group x 1000 plus part x -100 gives 900; z is the group's 2000, since the part adds 0.
  EXPECT_FLOAT_EQ(post.position.x, 900.0f);
  EXPECT_FLOAT_EQ(post.position.z, 2000.0f);
  EXPECT_FLOAT_EQ(post.worldMax.y, 300.0f);
  // The two shapes give two slots; the box in the same collision data adds none.
  ASSERT_EQ(post.collisionSlots, 2);
  ASSERT_NE(post.collisionIds, nullptr);
  // A slot starts at -1, meaning no id is held, and its local matrix starts with 1 on the diagonal
  // rather than zeroed.
  EXPECT_EQ(post.collisionIds[0], -1);
  EXPECT_EQ(post.collisionIds[1], -1);
  EXPECT_FLOAT_EQ(post.collisionLocal[1].m[0][0], 1.0f);
  EXPECT_EQ(post.collisionData, &data_.collisionData[1]);
  EXPECT_EQ(post.effectDefinition, &data_.effectDefinitions[1]);
  // The leaf has neither: no collision arrays.
  const StageObjectEntry& leaf = gate.firstEntry[0];
  EXPECT_EQ(leaf.collisionSlots, 0);
  EXPECT_EQ(leaf.collisionIds, nullptr);
  // The object's box covers both parts.
  EXPECT_FLOAT_EQ(gate.boxMin.x, 850.0f);
  // The parts stand at x 900 and 1100 and reach 50 to each side, so they span 850 to 950 and 1050
  // to 1150; the union is 850 to 1150.
  EXPECT_FLOAT_EQ(gate.boxMax.x, 1150.0f);
}

// Until the group records of the file can be decoded, a file that names
// groups loads nothing and says why; one without groups loads empty.
TEST_F(StageObjectDataTest, AFileNamingGroupsWaitsForItsRecordsToBeDecoded) {
  Install(50);
  const uint32_t emptyUsed = allocator_.GetUsedSize();
  const std::vector<uint8_t> named = FileOfGroups(2);
  EXPECT_EQ(LoadStageObjects(&set_, named.data(), static_cast<uint32_t>(named.size())), OBJECT_DATA_RECORDS_UNREAD);
  EXPECT_EQ(set_.groups, nullptr);
  EXPECT_EQ(set_.groupCount, 0);
  EXPECT_FALSE(IsObjectDataValid(&data_));
  // The refusal comes after the bytes were accepted as well formed, so whatever the reader
  // allocated has to be given back as well.
  EXPECT_EQ(allocator_.GetUsedSize(), emptyUsed);
  const std::vector<uint8_t> none = FileOfGroups(0);
  EXPECT_EQ(LoadStageObjects(&set_, none.data(), static_cast<uint32_t>(none.size())), OBJECT_DATA_OK);
  EXPECT_TRUE(IsObjectDataValid(&data_));
  EXPECT_EQ(set_.groupCount, 0);
  EXPECT_EQ(set_.entryCount, 0);
}

// Two groups naming the same part records get entries and collision
// slots of their own.
TEST_F(StageObjectDataTest, GroupsSharingPartRecordsGetTheirOwnEntriesAndCollisionSlots) {
  Install(50);
  // The copied source names parts 0 and 1 again, so the set has 2 + 2 = 4 entries although one of
  // the three parts is now named by no group.
  ASSERT_EQ(BuildGate([](StageObjectData* d) { d->groupSources[1] = d->groupSources[0]; }), OBJECT_DATA_OK);
  ASSERT_EQ(set_.entryCount, 4);
  const StageObjectEntry& first = set_.groups[0].firstEntry[1];
  const StageObjectEntry& second = set_.groups[1].firstEntry[1];
  EXPECT_EQ(first.definition, second.definition);
  ASSERT_EQ(second.collisionSlots, 2);
  EXPECT_NE(first.collisionIds, second.collisionIds);
  // Slots are handed out in entry order from one array: the leaves take none, the first post takes
  // 0 and 1, the second takes 2 and 3.
  EXPECT_EQ(second.collisionIds + 1, set_.collisionIds + 3);  // the last of four slots
}

TEST_F(StageObjectDataTest, EntryKindsAndGroupQueriesReadTheActiveSet) {
  Install(50);
  ASSERT_EQ(BuildGate(), OBJECT_DATA_OK);
  // The index is an entry index across the whole set, not a part within a group: 0 and 1 are the
  // gate's parts and 2 is the plain object's.
  EXPECT_TRUE(IsStageObjectKind2(0));
  EXPECT_FALSE(IsStageObjectKind4(0));
  EXPECT_TRUE(IsStageObjectKind4(1));
  EXPECT_TRUE(IsStageObjectKind0(2));
  EXPECT_TRUE(IsStageObjectCountPositive(0));
  EXPECT_FALSE(IsStageObjectCountPositive(1));
  // With three entries, 3 is the first index past the end; it and -1 answer false instead of being
  // looked up.
  EXPECT_FALSE(IsStageObjectKind0(3));
  EXPECT_FALSE(IsStageObjectKind0(-1));
  EXPECT_EQ(GetObjectEntry(&set_, 2), &set_.entries[2]);
  EXPECT_EQ(GetObjectEntry(&set_, 3), nullptr);
  EXPECT_EQ(GetObjectGroup(&set_, 1), &set_.groups[1]);
  EXPECT_EQ(GetObjectGroup(&set_, 2), nullptr);  // a spare group is not a loaded one
  EXPECT_EQ(GetObjectGroup(nullptr, 0), nullptr);
  EXPECT_EQ(GetStageObjectGroupBattleWord(0), 17);
  // The same -1 is returned for group 1, whose source never had a battleWord assigned here, and
  // for index 2, which is no loaded group. A caller cannot tell the two apart.
  EXPECT_EQ(GetStageObjectGroupBattleWord(1), -1);
  EXPECT_EQ(GetStageObjectGroupBattleWord(2), -1);
  // The nines are a marker: an index outside the groups must leave the caller's vector as it was,
  // so callers need a value of their own in it beforehand.
  hxgl::S_VECTOR4 centre{9, 9, 9, 9};
  GetStageObjectGroupCentre(5, &centre);
  EXPECT_FLOAT_EQ(centre.x, 9.0f);
  GetStageObjectGroupCentre(0, &centre);
  EXPECT_FLOAT_EQ(centre.x, 1000.0f);
}

TEST_F(StageObjectDataTest, PartsOfClassZeroOrBelowAreHiddenFromTheStart) {
  Install(50);
  ASSERT_EQ(BuildGate(), OBJECT_DATA_OK);
  EXPECT_EQ(set_.entries[0].flags & kStagePartHidden, 0u);  // class 4
  EXPECT_NE(set_.entries[1].flags & kStagePartHidden, 0u);  // class 0
  EXPECT_EQ(set_.entries[2].flags & kStagePartHidden, 0u);  // class 9
  StageObjectEntry part;
  StagePartDefinition negative;
  // Covers the range below zero, which the sample lacks, by initialising a single part directly
  // with no build around it.
  negative.lodClass = -2;
  InitStageObjectPart(&negative, &part, 0, nullptr, &set_);
  EXPECT_NE(part.flags & kStagePartHidden, 0u);
}

TEST_F(StageObjectDataTest, SpareGroupsAndExtraEntriesFollowTheStageAndTheBannerFlag) {
  struct Case {
    int32_t stage;
    uint32_t flags;
    int32_t capacity;
    int32_t extraBase;
    int32_t listSize0;
  } const cases[] = {
      {20, 0, 2 + 120, 3, 768},
      {145, 0, 2 + 120, 3, 768},
      {50, kGameModeBannerGroup, 2 + 1, 0, 384},
      {50, 0, 2, 0, 384},
  };
  for (const Case& c : cases) {
    Install(c.stage);
    // Set before BuildGate, which reads the flags while sizing the set; a later change would not
    // alter the capacity already chosen.
    GetGameModeState()->flagsA.store(c.flags);
    ASSERT_EQ(BuildGate(), OBJECT_DATA_OK) << c.stage;
    EXPECT_EQ(set_.groupCapacity, c.capacity) << c.stage;
    EXPECT_EQ(set_.extraEntryBase, c.extraBase) << c.stage;
    EXPECT_EQ(set_.listSizes[0], c.listSize0) << c.stage;
    // Spare groups are numbered like loaded ones, so the last has an id equal to its index, for
    // example 121 when the capacity is 122.
    EXPECT_EQ(set_.groups[set_.groupCapacity - 1].id, set_.groupCapacity - 1);
  }
}

TEST_F(StageObjectDataTest, SplitScreenHalvesTheDistancesButNotTheFactors) {
  Install(50);
  InitStageObjectSetDistances(&set_);
  EXPECT_FLOAT_EQ(set_.distances[9], 256000.0f);
  GetGameModeState()->flagsA.store(kGameModeSplitScreen);
  InitStageObjectSetDistances(&set_);
  EXPECT_FLOAT_EQ(set_.distances[9], 128000.0f);
  EXPECT_FLOAT_EQ(set_.distances[2], 5000.0f);
  EXPECT_FLOAT_EQ(set_.distances[kStageDistanceFactorA], 0.7f);
  EXPECT_FLOAT_EQ(set_.distances[kStageDistanceFactorB], 0.4f);
  EXPECT_FLOAT_EQ(set_.distances[kStageDistanceObjects], 4000.0f);
  // The second flag overrides the first, so the full 256000 returns. It also shows that each call
  // starts from the full values and does not halve or restore what the previous call left.
  GetGameModeState()->flagsA.store(kGameModeSplitScreen | kGameModeSplitScreenOff);
  InitStageObjectSetDistances(&set_);
  EXPECT_FLOAT_EQ(set_.distances[9], 256000.0f);
}

// Every refused file leaves nothing loaded and every allocation returned.
TEST_F(StageObjectDataTest, BrokenFilesAreRefusedWholeWithTheirReason) {
  Install(50);
  const uint32_t emptyUsed = allocator_.GetUsedSize();
  // The bytes are a 16-byte file header followed by blocks, each with a 16-byte header of its own.
  // The cuts and patched offsets below rely on that layout.
  const std::vector<uint8_t> good = FileOfGroups(2);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t result;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}, OBJECT_DATA_TRUNCATED});
  cases.push_back({"header only", std::vector<uint8_t>(good.begin(), good.begin() + 16), OBJECT_DATA_TRUNCATED});
  cases.push_back({"cut in the groups", std::vector<uint8_t>(good.begin(), good.end() - 200), OBJECT_DATA_TRUNCATED});
  // Each file built through this differs from a good one in a single field, so the result code can
  // be traced to that field.
  auto with = [](auto edit) {
    StageObjectDataFile file;
    file.groups.resize(2);
    edit(&file);
    return datawriters::BuildStageObjectDataFile(file);
  };
  cases.push_back({"magic", with([](StageObjectDataFile* f) { f->magic = 0x4F424A45; }), OBJECT_DATA_BAD_MAGIC});
  cases.push_back({"version", with([](StageObjectDataFile* f) { f->version = 2; }), OBJECT_DATA_BAD_MAGIC});
  // The header claims 3 groups while the group block holds 2; the mismatch has a reason of its
  // own, apart from a bad magic or version.
  cases.push_back({"group count", with([](StageObjectDataFile* f) { f->groupCountWord = 3; }), OBJECT_DATA_BAD_COUNT});
  // The fourth block's header (its block is empty) is missing.
  cases.push_back({"three blocks", std::vector<uint8_t>(good.begin(), good.end() - 16), OBJECT_DATA_TRUNCATED});
  std::vector<uint8_t> shifted = good;
  shifted[16 + 8] = 1;  // the entry block claims a byte: the group block's size is read one byte late
  cases.push_back({"entry block one byte long", shifted, OBJECT_DATA_BAD_COUNT});
  std::vector<uint8_t> huge = good;
  // This is the top byte of the little-endian size at offset 24, so the empty block now claims
  // 0xFF000000 bytes, or 4,278,190,080.
  huge[16 + 8 + 3] = 0xFF;  // a block size near 4 GiB
  cases.push_back({"huge block size", huge, OBJECT_DATA_TRUNCATED});
  for (const Case& c : cases) {
    // The same set and data record serve all cases, so state left by one refusal would show up in
    // the next. For the empty case the vector's pointer may be null, which makes the size the only
    // thing that can be examined.
    EXPECT_EQ(LoadStageObjects(&set_, c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), c.result) << c.name;
    EXPECT_EQ(set_.groups, nullptr) << c.name;
    EXPECT_EQ(set_.entries, nullptr) << c.name;
    EXPECT_EQ(set_.groupCount, 0) << c.name;
    EXPECT_FALSE(IsObjectDataValid(&data_)) << c.name;
    EXPECT_EQ(allocator_.GetUsedSize(), emptyUsed) << c.name;
  }
  // A good file reads after them all, and detaching gives everything back.
  EXPECT_EQ(ReadObjectData(good.data(), static_cast<uint32_t>(good.size()), &data_), OBJECT_DATA_OK);
  // Nothing was built after the read, so the memory given back here is the data record's own:
  // detaching the set releases that as well.
  set_.DetachObjects();
  EXPECT_EQ(allocator_.GetUsedSize(), emptyUsed);
}

// Group sources that name parts outside the part sources, or more entries
// than 16-bit ids can number, build nothing.
TEST_F(StageObjectDataTest, SourcesOutsideTheirTablesAreRefusedWhole) {
  Install(50);
  const uint32_t emptyUsed = allocator_.GetUsedSize();
  struct Case {
    const char* name;
    std::function<void(StageObjectData*)> edit;
  } const cases[] = {
      {"parts past the table", [](StageObjectData* d) { d->groupSources[1].partCount = 2; }},
      {"huge first part", [](StageObjectData* d) { d->groupSources[1].firstPart = 0xFFFFFFFFu; }},
      {"too many parts named",
       [](StageObjectData* d) {
         // 3 + 65,535 entries named (refused before any part is walked)
         d->partCount = 65535;
         d->groupSources[0].partCount = 3;
         d->groupSources[1].firstPart = 0;
         d->groupSources[1].partCount = 65535;
       }},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BuildGate(c.edit), OBJECT_DATA_BAD_INDEX) << c.name;
    EXPECT_EQ(set_.groups, nullptr) << c.name;
    EXPECT_EQ(set_.entries, nullptr) << c.name;
    EXPECT_EQ(set_.collisionIds, nullptr) << c.name;
    EXPECT_EQ(allocator_.GetUsedSize(), emptyUsed) << c.name;
  }
  // Counts that are not the data's (a caller that skipped counting, or
  // counted before the sources changed) build nothing either.
  ASSERT_EQ(BuildGate(), OBJECT_DATA_OK);
  const uint32_t builtUsed = allocator_.GetUsedSize();
  // The true counts are 2 groups and 3 entries; these pairs have an entry too many, a group too
  // many and an entry too few. An exact match is required, not just enough room.
  for (const auto& [groups, entries] : {std::pair{2, 4}, std::pair{3, 3}, std::pair{2, 2}}) {
    set_.groupCount = groups;
    set_.entryCount = entries;
    EXPECT_FALSE(AllocateStageObjectGroups(&set_)) << groups << " " << entries;
    EXPECT_EQ(allocator_.GetUsedSize(), builtUsed) << groups << " " << entries;
  }
  // Puts the true counts back before TearDown detaches the set.
  set_.groupCount = 2;
  set_.entryCount = 3;
}

// Kind-1 sub-entries of the group records mark their map bit; other kinds
// do not.
TEST_F(StageObjectDataTest, KindOneSubEntriesMarkTheSubEntryMap) {
  StageObjectDataFile file;
  file.groups.resize(2);
  // Each pair is a kind and a value; the value is the bit to mark when the kind is 1. Here that
  // marks 3 and 65535, while 5, 6 and 7 belong to other kinds. Marks from both groups go into one
  // map.
  file.groups[0].subEntries = {{{0, 0}, {1, 3}, {1, 65535}, {2, 5}, {4, 6}, {0, 7}, {0, 0}, {0, 0}}};
  file.groups[1].subEntries[7] = {1, 256 * 9 + 200};
  const std::vector<uint8_t> bytes = datawriters::BuildStageObjectDataFile(file);
  ASSERT_EQ(ReadObjectData(bytes.data(), static_cast<uint32_t>(bytes.size()), &data_), OBJECT_DATA_OK);
  for (uint32_t bit : {3u, 65535u, 256u * 9 + 200}) EXPECT_TRUE(TestObjectSubEntryBit(&data_, bit)) << bit;
  for (uint32_t bit : {0u, 5u, 6u, 7u, 4u}) EXPECT_FALSE(TestObjectSubEntryBit(&data_, bit)) << bit;
  // 70000 is past the map's last bit, 65535, and is read as that bit, which is set above.
  EXPECT_TRUE(TestObjectSubEntryBit(&data_, 70000u));  // clamped to the last bit
  uint8_t runs[8];
  CountGroupSubEntryRuns(runs, GetObjectGroupRecord(&data_, 0));
  // The leading kinds are 0, 1, 1, 2, so the kind-1 run starts at index 1 and is 2 long; element 3
  // holds that length.
  EXPECT_EQ(runs[3], 2);
  EXPECT_EQ(GetObjectGroupRecord(&data_, 2), nullptr);
  ReleaseObjectDataRecord(&data_);
  // Bit 3 was set a moment ago; after the release the query answers false without needing the map.
  EXPECT_FALSE(TestObjectSubEntryBit(&data_, 3));
}

TEST_F(StageObjectDataTest, PartClassesMarkTheListsAndTheDrawRange) {
  Install(50);
  auto* settings = new StageSettings;
  stage_.root.sets[0].settings = settings;
  // The height bit starts set so that the build has to clear it, and the sky bit is there to show
  // that unrelated flags survive.
  settings->flagWord = kStageSettingsHeightObjects | kStageSettingsSky;
  const auto edit = [](StageObjectData* d) {
    // The given kStageGroupList1 is dropped and kStageGroupList2 appears instead, because the
    // gate's largest part class is 7. The owner flag is kept.
    d->groupSources[0].flags = kStageGroupGateOwned | kStageGroupList1;  // list bits come from the parts
    d->partDefinitions[0].lodClass = 7;
  };
  ASSERT_EQ(BuildGate(edit), OBJECT_DATA_OK);
  EXPECT_EQ(set_.groups[0].flags, kStageGroupGateOwned | kStageGroupList2);
  EXPECT_EQ(set_.groups[1].flags, kStageGroupList1);  // the class-9 rock
  EXPECT_EQ(settings->flagWord, kStageSettingsSky);   // no height object any more
  // The gate: largest class 7 (40000), 300 x 300 x 20 box.
  const StageObjectGroup& gate = set_.groups[0];
  // Half the diagonal of the gate's box, about 212.4, is added to the class distance, so the limit
  // is near 40212.4. The checks lie one unit to either side of it.
  const float half = std::sqrt(150.0f * 150.0f + 150.0f * 150.0f + 10.0f * 10.0f);
  EXPECT_FALSE(IsStageObjectBeyondDrawRange(&set_, &gate, 40000.0f + half - 1.0f, 0.0f));
  EXPECT_TRUE(IsStageObjectBeyondDrawRange(&set_, &gate, 40000.0f + half + 1.0f, 0.0f));
  // The last argument extends the range: the distance refused just above is accepted with a bias
  // of 10000.
  EXPECT_FALSE(IsStageObjectBeyondDrawRange(&set_, &gate, 40000.0f + half + 1.0f, GetStageDrawBias() + 10000.0f));
  // The distance tried is far beyond the 256000 stored for class 9, so for this group the stored
  // distance is not used as a limit.
  EXPECT_FALSE(IsStageObjectBeyondDrawRange(&set_, &set_.groups[1], 1.0e9f, 0.0f));  // always drawn
  EXPECT_EQ(GetStageDrawBias(), 0.0f);
  ASSERT_EQ(BuildGate([&](StageObjectData* d) {
              edit(d);
              d->groupSources[1].flags = kStageGroupHeightObject;
            }),
            OBJECT_DATA_OK);
  EXPECT_EQ(settings->flagWord, kStageSettingsSky | kStageSettingsHeightObjects);
  // The test owns the settings, so the stage's pointer is cleared before they are deleted.
  stage_.root.sets[0].settings = nullptr;
  delete settings;
}

TEST_F(StageObjectDataTest, OnlyClassNineEntriesGiveTheirFirstCollisionIdBack) {
  int32_t ids[2] = {7, 8};
  hxgl::S_MATRIX44 locals[2] = {};
  struct Case {
    int8_t lodClass;
    int32_t firstId;
    bool released;
  } const cases[] = {{9, 7, true}, {12, 7, true}, {8, 7, false}, {-3, 7, false}, {9, -1, false}};
  // The class test is a threshold, not an equality: 9 and 12 give the id back, 8 and -3 do not. A
  // first id of -1 means there is nothing to give back, so the answer is false even for class 9.
  for (const Case& c : cases) {
    StagePartDefinition definition;
    definition.lodClass = c.lodClass;
    StageObjectEntry entry;
    entry.definition = &definition;
    ids[0] = c.firstId;
    ids[1] = 8;
    // The 5 is a marker: a release resets the matrix element to 1, and a refusal must leave it
    // alone.
    locals[0].m[0][0] = 5.0f;
    entry.collisionIds = ids;
    entry.collisionLocal = locals;
    entry.collisionSlots = 2;
    EXPECT_EQ(ReleaseEntryCollisionIds(&entry), c.released) << int{c.lodClass};
    // The bool factors pick one term: -1 when released, otherwise the id the case began with.
    EXPECT_EQ(ids[0], -1 * c.released + c.firstId * !c.released) << int{c.lodClass};
    EXPECT_FLOAT_EQ(locals[0].m[0][0], c.released ? 1.0f : 5.0f);
    EXPECT_EQ(ids[1], 8);  // only the first id
  }
  StageObjectEntry bare;
  EXPECT_FALSE(ReleaseEntryCollisionIds(&bare));
  EXPECT_FALSE(ReleaseEntryCollisionIds(nullptr));
}

TEST_F(StageObjectDataTest, RebuildingTheChainsFilesTheLoadedHeightObjects) {
  Install(50);
  ASSERT_EQ(BuildGate([](StageObjectData* d) { d->groupSources[1].flags = kStageGroupHeightObject | kStageGroupList1; }),
            OBJECT_DATA_OK);
  EXPECT_FALSE(RebuildHeightChains(&set_));  // no index yet
  auto index = std::make_unique<StageAreaIndex>();
  set_.areaIndex = index.get();
  ASSERT_TRUE(RebuildHeightChains(&set_));
  // A list head is an index into the nodes, and each node stores its own index in self, so the two
  // must agree for a filed node.
  EXPECT_EQ(index->heads[kStageAreaListHeight], index->nodes[index->heads[kStageAreaListHeight]].self);
  EXPECT_EQ(index->nodes[index->heads[kStageAreaListHeight]].group, 1);
  EXPECT_EQ(index->nodes[index->heads[kStageAreaListFlag1]].group, 1);
  EXPECT_EQ(index->nodes[index->heads[kStageAreaListGate]].group, 0);
  float height = 0.0f;
  // The plain object sits at the origin with a box from -1 to 1, so this point lies over it and
  // the height found is the box's top, 1.
  const hxgl::S_VECTOR4 point{0.5f, 0.0f, 0.5f, 1.0f};
  EXPECT_TRUE(GetGridObjectHeight(&point, index.get(), &height));
  EXPECT_FLOAT_EQ(height, 1.0f);
  // Detaching leaves an index that names no group.
  set_.DetachObjects();
  EXPECT_EQ(index->groups, nullptr);
  EXPECT_EQ(index->heads[kStageAreaListHeight], kStageAreaNone);
  // Detaching writes to the index, and TearDown detaches once more after the unique_ptr has freed
  // it, so the set must let go of the pointer here.
  set_.areaIndex = nullptr;
}

TEST(StageObjectDataRuns, SubEntryRunsFollowTheKindsInOrder) {
  struct Case {
    uint16_t kinds[8];
    uint8_t expected[8];
  } const cases[] = {
      {{0, 0, 1, 1, 2, 4, 4, 0}, {0, 2, 2, 2, 4, 1, 5, 2}},
      {{0, 0, 0, 0, 0, 0, 0, 0}, {0, 8, 8, 0, 8, 0, 8, 0}},
      {{2, 2, 1, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 2, 2, 0}},
      {{1, 4, 4, 4, 4, 4, 4, 4}, {0, 0, 0, 1, 1, 0, 1, 7}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> record(kObjectGroupRecordBytes, 0);
    // Only the first byte of each sub-entry's kind is written, which is enough because the kinds
    // used are below 256 and the rest of the record is zero.
    for (int32_t i = 0; i < 8; ++i) record[kObjectSubEntryOffset + i * kObjectSubEntryBytes] = static_cast<uint8_t>(c.kinds[i]);
    uint8_t out[8];
    CountGroupSubEntryRuns(out, record.data());
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), std::vector<uint8_t>(c.expected, c.expected + 8));
  }
}

}  // namespace
