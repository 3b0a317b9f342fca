// The battle presentation's resources: the camera motion, sound table and
// curve files read whole or refused whole, the sound lookups, and the
// loaders over an archive with the work area's release.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/scene/motion_data.h"
#include "game/effect/battle_fx_per_side.h"
#include "game/effect/effect_services.h"
#include "tests/game/effect/effect_archive_fixture.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/a2g_writer.h"
#include "tools/data_writers/effect_archive_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;
using ScopedEffectServices = ScopedServices<&Effect::GetEffectServices, &Effect::InstallEffectServices>;

Bytes Motion() { return datawriters::BuildA2g(datawriters::SampleA2g()); }

// Every entry carries the same sample motion, so entries differ only by key, and they stand in the
// file in the order the keys are given.
Bytes MotionFile(const std::vector<int32_t>& keys) {
  std::vector<datawriters::BattleFxCameraMotion> entries;
  for (int32_t key : keys) entries.push_back({key, Motion()});
  return datawriters::BuildBattleFxCameraMotionFile(entries);
}

// Copies in the host's byte order and checks no bounds: the caller must keep at + 4 within the
// vector.
void PutWord(Bytes* b, size_t at, uint32_t v) { std::memcpy(b->data() + at, &v, 4); }

BattleFxMotionList SizedList(uint32_t capacity) {
  BattleFxMotionList list;
  list.capacity = capacity;
  return list;
}

// ------------------------------------------------------------ camera motions

TEST(BattleFxCameraMotionsTest, GoodFileFillsTheFreeEntriesByKey) {
  TestAllocator allocator;
  BattleFxMotionList list = SizedList(kBattleFxPackMotions);
  const Bytes first = MotionFile({7, 3});
  ASSERT_TRUE(ReadBattleFxCameraMotions(first.data(), static_cast<uint32_t>(first.size()), &allocator, &list));
  // A second file takes the entries still free.
  const Bytes second = MotionFile({11});
  ASSERT_TRUE(ReadBattleFxCameraMotions(second.data(), static_cast<uint32_t>(second.size()), &allocator, &list));
  EXPECT_NE(list.Find(7), nullptr);
  EXPECT_NE(list.Find(3), nullptr);
  // Find cannot show where a motion landed. The first file took entries 0 and 1, so the second
  // file's only motion must stand in entry 2.
  EXPECT_EQ(list.entries[2].key, 11);
  EXPECT_EQ(list.Find(5), nullptr);
  EXPECT_EQ(list.FreeCount(), kBattleFxPackMotions - 3);
  EXPECT_EQ(list.Find(3)->frameCount, datawriters::SampleA2g().frameCount);
  // The motions hold blocks of the allocator, so the list has to let go of them before the live
  // blocks are counted.
  list.ReleaseAll();
  EXPECT_EQ(allocator.LiveBlocks(), 0);
}

// Each case damages one thing in an otherwise good two-motion file and reads it into a fresh list,
// so a refusal can only come from that damage.
TEST(BattleFxCameraMotionsTest, DamagedFilesAreRefusedWhole) {
  const Bytes good = MotionFile({1, 2});
  struct Case {
    std::string name;
    Bytes file;
    uint32_t capacity;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}, 8});
  // Ten bytes hold the count word, which still says 2, but end inside the pair table.
  cases.push_back({"pair table cut short", Bytes(good.begin(), good.begin() + 10), 8});
  Bytes count = good;
  // 0x40000000 times 4 is 2^32, so a table size worked out in 32 bits comes to 0 and would seem to
  // fit. The reader has to refuse such a count all the same.
  PutWord(&count, 0, 0x40000000u);
  cases.push_back({"oversized count", count, 8});
  Bytes offset = good;
  // The word at byte 12 is the second motion's offset. An offset equal to the file size leaves no
  // byte to read, so the limit itself must be refused, not only what lies past it.
  PutWord(&offset, 12, static_cast<uint32_t>(good.size()));
  cases.push_back({"second offset at the end", offset, 8});
  Bytes magic = good;
  uint32_t secondAt = 0;
  // The position comes from the file itself, so the patch below hits the second motion's first
  // byte however long the first motion is.
  std::memcpy(&secondAt, magic.data() + 12, 4);
  magic[secondAt] ^= 0xFF;
  cases.push_back({"second motion's magic", magic, 8});
  cases.push_back({"truncated second motion", Bytes(good.begin(), good.end() - 16), 8});
  // The file is good here. Two motions do not fit one free entry, and the reader must not keep the
  // first one alone.
  cases.push_back({"more motions than free entries", good, 1});
  for (const Case& c : cases) {
    TestAllocator allocator;
    BattleFxMotionList list = SizedList(c.capacity);
    // An empty vector's data() may or may not be null, so the empty case passes null explicitly
    // with size 0.
    EXPECT_FALSE(ReadBattleFxCameraMotions(c.file.empty() ? nullptr : c.file.data(),
                                           static_cast<uint32_t>(c.file.size()), &allocator, &list))
        << c.name;
    EXPECT_EQ(list.FreeCount(), c.capacity) << c.name;
    // The first motion read before the damage was found is given back.
    EXPECT_EQ(allocator.LiveBlocks(), 0) << c.name;
  }
}

// -------------------------------------------------------------- sound tables

// Two material groups keyed 100 and 200 (row r of a group replaces the
// key by key + r + 1, flag r) and three trailing rows keyed 300.
datawriters::BattleFxSoundTableSpec SoundSpec() {
  datawriters::BattleFxSoundTableSpec spec;
  for (int16_t key : {100, 200}) {
    for (int16_t r = 0; r < 15; ++r) spec.materialRows.push_back({key, static_cast<int16_t>(key + r + 1), r});
  }
  // These bring the material rows to 2 x 15 + 3 = 33. Only whole groups of 15 are indexed, so the
  // last three are counted as rows but form no group.
  for (int16_t r = 0; r < 3; ++r) spec.materialRows.push_back({300, static_cast<int16_t>(900 + r), 0});
  // Sound n's style row: n 1..8 valid with style n; row 9 names another
  // sound; row 10 has style 9.
  for (int16_t n = 0; n <= 10; ++n) spec.styleRows.push_back({n == 9 ? int16_t{4} : n, n == 0 ? int16_t{0} : n});
  // Classes run from 0 to 91: class 7 has sound 1007, and 92 is the first class without one.
  for (int16_t c = 0; c < 92; ++c) spec.classSounds.push_back(static_cast<int16_t>(1000 + c));
  // Models run from 0 to 238, so 239 is the first without a row. The second sound is the negated
  // model number, which shows whether the sign survives widening.
  for (int16_t m = 0; m < 239; ++m) {
    spec.modelRows.push_back({static_cast<int16_t>(2000 + m), static_cast<int16_t>(-m)});
  }
  spec.fifthRows.push_back({5, 6});
  return spec;
}

class BattleFxSoundTablesTest : public ::testing::Test {
 protected:
  // The reader is given no allocator of its own and takes memory through the tables, so this must
  // be set before the first Read.
  void SetUp() override { tables_.allocator = &allocator_; }
  void TearDown() override {
    // Releasing here puts every test of this fixture under the leak check, including those whose
    // later reads were refused.
    ReleaseBattleFxSoundTables(&tables_);
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
  }
  bool Read(const Bytes& file) {
    return ReadBattleFxSoundTables(file.empty() ? nullptr : file.data(), static_cast<uint32_t>(file.size()), &tables_);
  }

  TestAllocator allocator_;
  BattleFxSoundTables tables_;
};

TEST_F(BattleFxSoundTablesTest, GoodFileWidensEveryTableAndIndexesWholeGroups) {
  datawriters::BattleFxSoundTableSpec spec = SoundSpec();
  // Rows wider than their values are read at their stride.
  spec.rowPadding = 2;
  ASSERT_TRUE(Read(datawriters::BuildBattleFxSoundTableFile(spec)));
  EXPECT_EQ(tables_.materialRowCount, 33u);
  EXPECT_EQ(tables_.materialGroupCount, 2u);
  EXPECT_EQ(tables_.fifthRowCount, 1u);
  EXPECT_EQ(tables_.fifthRows[1], 6);
  EXPECT_EQ(GetBattleFxModelSound(tables_, 5, 1), -5);  // negative values widen with their sign

  struct Case {
    int32_t material;
    int32_t key;
    bool used;
    int32_t sound;
    int32_t flag;
  };
  // Materials count from 1, so material m reads row m - 1 of the key's group. Material 3 with key
  // 200 reads row 2, which holds sound 200 + 2 + 1 = 203 and flag 2.
  const Case cases[] = {
      {3, 200, true, 203, 2},    // the group's third row
      {1, 100, true, 101, 0},
      {15, 100, true, 115, 14},
      {16, 100, false, 100, -1},  // no material 16
      {0, 100, false, 100, -1},
      {1, 300, false, 300, -1},  // trailing rows form no group
      {1, 150, false, 150, -1},
  };
  for (const Case& c : cases) {
    // The key goes in and the sound comes out through the same variable. A lookup that finds
    // nothing must leave both outputs alone, which the cases expecting the key and -1 check.
    int32_t n = c.key;
    int32_t flag = -1;
    EXPECT_EQ(LookupBattleFxMaterialSound(tables_, c.material, &n, &flag), c.used) << c.material << " " << c.key;
    EXPECT_EQ(n, c.sound) << c.material << " " << c.key;
    EXPECT_EQ(flag, c.flag) << c.material << " " << c.key;
  }
}

TEST_F(BattleFxSoundTablesTest, DamagedFilesAreRefusedAndTheLoadedTablesStay) {
  const Bytes good = datawriters::BuildBattleFxSoundTableFile(SoundSpec());
  ASSERT_TRUE(Read(good));
  uint32_t styleAt = 0;
  // The header word at byte 12 says where the style table's own header starts. The patches below
  // use its row count at +8, its row size at +10, both two bytes wide, and its rows' offset at
  // +12.
  std::memcpy(&styleAt, good.data() + 12, 4);
  struct Case {
    std::string name;
    Bytes file;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"header cut short", Bytes(good.begin(), good.begin() + 36)});
  cases.push_back({"last rows cut short", Bytes(good.begin(), good.end() - 2)});
  Bytes offset = good;
  // This header would start inside the file, but its fields reach at least 16 bytes on and only 8
  // are left.
  PutWord(&offset, 36, static_cast<uint32_t>(good.size() - 8));
  cases.push_back({"sub-table header past the end", offset});
  Bytes count = good;
  count[styleAt + 8] = 0xFF;
  count[styleAt + 9] = 0xFF;
  cases.push_back({"oversized row count", count});
  Bytes rows = good;
  // Adding 16 or more to 0xFFFFFFF0 in 32 bits wraps round to a small number, so an end worked out
  // that way would seem to lie inside the file.
  PutWord(&rows, styleAt + 12, 0xFFFFFFF0u);
  cases.push_back({"rows' offset past the end", rows});
  Bytes narrow = good;
  // A style row holds two 16-bit values, 4 bytes, so a row size of 2 would make each row run into
  // the next.
  narrow[styleAt + 10] = 2;
  narrow[styleAt + 11] = 0;
  cases.push_back({"row size below its values", narrow});
  // The good tables stay loaded throughout. After each refusal the 11 style rows and class 4's
  // sound, 1000 + 4, must still be there, so a read may replace the tables only once it has fully
  // succeeded.
  for (const Case& c : cases) {
    EXPECT_FALSE(Read(c.file)) << c.name;
    EXPECT_EQ(tables_.styleRowCount, 11u) << c.name;
    EXPECT_EQ(GetBattleFxClassSound(tables_, 4), 1004) << c.name;
  }
  // Each refused allocation gives back what was built before it.
  for (int32_t k = 1; k <= 6; ++k) {
    allocator_.RefuseAllocation(k);
    EXPECT_FALSE(Read(good)) << k;
    allocator_.RefuseAllocation(0);
    EXPECT_EQ(tables_.materialGroupCount, 2u) << k;
  }
}

// ------------------------------------------------------------ sound lookups

class BattleFxSoundLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    perSide_.sounds.allocator = &allocator_;
    const Bytes file = datawriters::BuildBattleFxSoundTableFile(SoundSpec());
    ASSERT_TRUE(ReadBattleFxSoundTables(file.data(), static_cast<uint32_t>(file.size()), &perSide_.sounds));
    // One class for each of the slots 0 to 13, where -1 stands for no part. The service indexes
    // this unchecked, so it must be filled before a lookup runs.
    g_partClasses.assign(14, -1);
    services_->createdOfficerPartClass = [](int32_t, int32_t slot) { return g_partClasses[slot]; };
  }
  void TearDown() override { ReleaseBattleFxSoundTables(&perSide_.sounds); }

  // Static because the service's lambda captures nothing and could not reach an ordinary member of
  // the fixture.
  static inline std::vector<int32_t> g_partClasses;
  TestAllocator allocator_;
  ScopedEffectServices services_;
  BattleFxPerSide perSide_;
};

TEST_F(BattleFxSoundLookupTest, ModelAndClassSoundsByStyle) {
  // Model 5's sounds 2005 and -5; class 7's 1007.
  struct Case {
    int32_t n;
    int32_t model;
    int32_t soundClass;
    int32_t first;
    int32_t second;
  };
  // Sound n has style n, so n picks the rule. Style 1 gives the class's sound and the model's
  // first, 2 the class's alone, 3 the model's first alone, and 4 the model's second. Class 92 and
  // model 239 lie one past their tables. Sounds 9, 10, 0, 50 and -3 have no usable style row and
  // give nothing.
  const Case cases[] = {
      {1, 5, 7, 1007, 2005}, {5, 5, 92, -1, 2005},  {3, 5, 7, -1, 2005},   {4, 5, 7, -1, -5},
      {8, 239, 7, -1, -1},   {2, 5, 7, 1007, -1},   {6, 5, 92, -1, 2005},  {9, 5, 7, -1, -1},
      {10, 5, 7, -1, -1},    {0, 5, 7, -1, -1},     {50, 5, 7, -1, -1},    {-3, 5, 7, -1, -1},
  };
  for (const Case& c : cases) {
    int32_t first = -1;
    int32_t second = -1;
    // The model's sound goes to second and the class's to first. Both start at -1, so an expected
    // -1 holds whether the lookup writes it or leaves the output alone.
    perSide_.LookupModelSounds(c.n, c.model, &second, c.soundClass, &first);
    EXPECT_EQ(first, c.first) << c.n;
    EXPECT_EQ(second, c.second) << c.n;
  }
}

TEST_F(BattleFxSoundLookupTest, CreatedOfficerArmourSounds) {
  // Slot weights 1, 5, 4, 2, 3 for slots 5..9; class weights 1, 2, 3.
  struct Case {
    std::vector<std::pair<int32_t, int32_t>> parts;  // slot, class
    int32_t sound;
    int32_t alternate;
  };
  // The weighted sum picks the sound: 1 gives 320, 25 gives 321, and five parts of class 2 give 3
  // x 15 = 45 and 322. The part of class 3 gives 323, whose alternate 344 breaks the pattern of
  // the others.
  const Case cases[] = {
      {{}, -1, -1},
      {{{5, 0}}, 320, 310},
      {{{6, 2}, {7, 1}, {8, 0}, {9, 4}}, 321, 311},  // 3 x 5 + 2 x 4 + 1 x 2 + 0 x 3 = 25
      {{{5, 2}, {6, 2}, {7, 2}, {8, 2}, {9, 2}}, 322, 312},
      {{{6, 3}}, 323, 344},
      {{{3, 2}, {10, 2}}, -1, -1},  // slots outside 5..9 do not count
  };
  for (const Case& c : cases) {
    g_partClasses.assign(14, -1);
    for (const auto& [slot, cls] : c.parts) g_partClasses[slot] = cls;
    // The stubbed service ignores its first argument, so the 9 has no influence and only the
    // slots' classes decide.
    EXPECT_EQ(GetCreatedOfficerArmourSound(9, false), c.sound) << c.parts.size();
    EXPECT_EQ(GetCreatedOfficerArmourSound(9, true), c.alternate) << c.parts.size();
  }
  // A weight of 16 exactly: 3 x 5 + 1 x 1.
  g_partClasses.assign(14, -1);
  g_partClasses[6] = 2;
  g_partClasses[5] = 0;
  EXPECT_EQ(GetCreatedOfficerArmourSound(1, false), 321);
  EXPECT_EQ(GetCreatedOfficerArmourSound(1, true), 311);

  int32_t first = 0;
  int32_t second = 0;
  // The parts set above still stand, so the armour sound is 321 here, and its alternate 311 for
  // style 4 below.
  perSide_.LookupClassSounds(1, 1, &first, &second, 7);
  EXPECT_EQ(first, 1007);
  EXPECT_EQ(second, 321);
  perSide_.LookupClassSounds(4, 1, &first, &second, 7);
  EXPECT_EQ(first, -1);
  EXPECT_EQ(second, 311);
  perSide_.LookupClassSounds(2, 1, &first, &second, 200);  // no class: as style 3
  EXPECT_EQ(first, -1);
  EXPECT_EQ(second, 321);
}

TEST_F(BattleFxSoundLookupTest, UnitKindFollowUpSounds) {
  const std::pair<int32_t, int32_t> kinds[] = {{4932, -1}, {4933, 172}, {4934, -1}, {4936, -1},
                                               {4939, 173}, {4942, 172}, {4943, -1}};
  for (const auto& [kind, sound] : kinds) {
    // Starts at 0, which no case expects, so a lookup that fails to write its -1 is caught.
    int32_t out = 0;
    GetUnitKindFollowUpSound(kind, &out);
    EXPECT_EQ(out, sound) << kind;
    int32_t second = 0;
    perSide_.LookupUnitKindSounds(kind, 1, &second);
    EXPECT_EQ(second, sound) << kind;
  }
  int32_t second = 5;
  perSide_.LookupUnitKindSounds(4933, 4, &second);  // style 4: none
  EXPECT_EQ(second, -1);
  second = 5;
  perSide_.LookupUnitKindSounds(4933, 9, &second);  // invalid row: untouched
  EXPECT_EQ(second, 5);
}

// ------------------------------------------------------ the loaders and release

class BattleFxLoaderTest : public effect_test::EffectArchiveFixture {
 protected:
  void TearDown() override {
    // The singleton would otherwise live on into the next test. It goes before the base fixture is
    // torn down because its work area comes from that fixture's heap.
    DestroyBattleFxPerSide();
    EffectArchiveFixture::TearDown();
  }
};

TEST_F(BattleFxLoaderTest, LoadsIntoTheWorkAreaAndClearsInOnePiece) {
  archive_.AddStored(kBattleFxCommonMotionFile, MotionFile({0, 4}));
  // A loader adds its number to the first file's, so LoadCameraMotionPack(387, 1, 3) reads this
  // file into the pack at 1, 3.
  archive_.AddStored(kBattleFxFirstPackFile + 387, MotionFile({12}));
  archive_.AddStored(kBattleFxFirstPackFile + 2, Bytes{9, 0, 0, 0});  // count 9, no pairs
  datawriters::CurveRowSpec ramp;
  ramp.keys = {{{0.0f, 10.0f}}, {{10.0f, 30.0f}}};
  ramp.end = 30.0f;
  datawriters::CurveRowSpec flat;
  flat.constant = 45.0f;
  // The order sets the row numbers: flat is row 0 and reads 45 throughout, ramp is row 1. At time
  // 5 the ramp stands halfway between its keys, 10 + (30 - 10) x 5 / 10 = 20.
  archive_.AddStored(kBattleFxFirstCurveFile + 6, datawriters::BuildCurveTableFile({flat, ramp}));
  archive_.AddStored(kBattleFxFirstCurveFile + 7, Bytes{5, 0, 0, 0});  // five rows, no entries
  archive_.AddStored(kBattleFxSoundTableFile, datawriters::BuildBattleFxSoundTableFile(SoundSpec()));
  OpenArchive();

  BattleFxPerSide* perSide = CreateBattleFxPerSide();
  ASSERT_NE(perSide, nullptr);
  EXPECT_EQ(CreateBattleFxPerSide(), perSide);
  // Without the work area nothing loads.
  EXPECT_FALSE(perSide->LoadCommonCameraMotions());
  EXPECT_FALSE(perSide->LoadSoundTables());
  // Taken after the object is made but before its work area, so the comparison after Clear covers
  // the work area and all that was loaded into it.
  const uint64_t before = Heap().GetFreeBytes();
  ASSERT_TRUE(perSide->SetupWorkArea());

  EXPECT_TRUE(perSide->LoadCommonCameraMotions());
  EXPECT_NE(perSide->FindCommonCameraMotion(4), nullptr);
  EXPECT_TRUE(perSide->LoadCameraMotionPack(387, 1, 3));
  EXPECT_NE(perSide->FindPackCameraMotion(1, 3, 12), nullptr);
  EXPECT_EQ(perSide->FindPackCameraMotion(0, 3, 12), nullptr);
  EXPECT_FALSE(perSide->LoadCameraMotionPack(388, 0, 0));
  EXPECT_FALSE(perSide->LoadCameraMotionPack(2, 0, 0));  // damaged
  EXPECT_FALSE(perSide->LoadCameraMotionPack(3, 0, 0));  // missing
  // The three refused loads above were all aimed at pack 0, which must still have every entry
  // free.
  EXPECT_EQ(perSide->packs[0].FreeCount(), kBattleFxPackMotions);

  EXPECT_TRUE(perSide->LoadCurveTable(6, 1, 2));
  EXPECT_FLOAT_EQ(perSide->GetCurveValue(1, 2, 0, 0.0f), 45.0f);
  EXPECT_FLOAT_EQ(perSide->GetCurveValue(1, 2, 1, 5.0f), 20.0f);
  // A damaged curve file leaves the loaded table.
  EXPECT_FALSE(perSide->LoadCurveTable(7, 1, 2));
  EXPECT_FALSE(perSide->LoadCurveTable(388, 1, 2));
  EXPECT_FLOAT_EQ(perSide->GetCurveValue(1, 2, 0, 0.0f), 45.0f);
  // No table was loaded at 2, 2, and a missing table reads as 0.
  EXPECT_FLOAT_EQ(perSide->GetCurveValue(2, 2, 0, 0.0f), 0.0f);

  EXPECT_TRUE(perSide->LoadSoundTables());
  int32_t n = 100;
  int32_t flag = 0;
  EXPECT_TRUE(perSide->LookupMaterialSound(2, &n, &flag));
  EXPECT_EQ(n, 102);

  // The world release keeps the common list; the clear frees the block.
  perSide->ReleaseMotions();
  EXPECT_EQ(perSide->FindPackCameraMotion(1, 3, 12), nullptr);
  EXPECT_NE(perSide->FindCommonCameraMotion(4), nullptr);
  // ReleaseMotions empties the sound tables as well as the packs, so sounds must be loaded again
  // after it.
  EXPECT_EQ(perSide->sounds.materialGroupCount, 0u);
  perSide->Clear();
  EXPECT_FALSE(perSide->HasWorkArea());
  EXPECT_EQ(perSide->FindCommonCameraMotion(4), nullptr);
  EXPECT_EQ(Heap().GetFreeBytes(), before);
  // Clear leaves the object alive but in the state it had before SetupWorkArea: lookups find
  // nothing and loaders refuse.
  EXPECT_FALSE(perSide->LoadCommonCameraMotions());
}

}  // namespace
