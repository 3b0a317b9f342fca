// The effect resources over a sandboxed archive: the table files and the
// attribute rules, the fixed id ranges, the resident table's keys, the stage
// packs with their use counts, the screen and main textures by range end,
// the event set, and the release. Every damaged file is refused whole:
// no id, texture or table of it is kept.

#include "game/effect/effect_resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/effect/effect_data.h"
#include "engine/effect/effect_mesh_container.h"
#include "engine/gfx/dx9_tex_context.h"
#include "game/effect/effect_archive_files.h"
#include "game/render/frame/shader_slot_table.h"
#include "game/effect/effect_packs.h"
#include "tests/game/effect/effect_archive_fixture.h"

namespace {

using namespace Effect;
using namespace effect_test;

// Counts the ids with data from first to last, both ends included, so a full 1394..1419 gives 1419
// - 1394 + 1 = 26. A last below first gives 0. The table is indexed without a check, so both ends
// must be valid ids.
int32_t LoadedIn(const SEffectResources& r, int32_t first, int32_t last) {
  int32_t n = 0;
  for (int32_t id = first; id <= last; ++id) n += r.EffectDataTable[id] != nullptr ? 1 : 0;
  return n;
}

// Joins the sandboxed archive and the effect heap of the base fixture to one SEffectResources per
// test. A test adds its files to archive_ first, then calls OpenArchive, and loads after that.
class EffectResourcesTest : public EffectArchiveFixture {
 protected:
  void SetUp() override {
    EffectArchiveFixture::SetUp();
    // Effect data is built in this heap. The pointer is public on purpose here: two tests swap it,
    // one for a nearly full heap and one for null.
    resources_.effectHeap = &effectHeap_;
  }
  // Textures and meshes go before the device, effect data before the heap.
  void TearDown() override {
    resources_.UnloadEventEffectSet();
    resources_.ReleaseResidenceTextures();
    resources_.ReleaseTextures(true);
    resources_.ReleaseCommonEffectMesh();
    // The arguments run last id first, the reverse of LoadEffectRange, so this covers the whole
    // table from its top id down to 0. With the two swapped, last would lie below first and
    // nothing would be unloaded.
    resources_.UnloadEffectRange(kEffectIdCount - 1, 0);
    resources_.ReleaseTables();
    resources_.ReleaseEffectShader();
    // The shader slot table is global and outlives the fixture. Clearing it keeps a slot taken in
    // one test from being seen by the next, and it comes after the shader's own release so that
    // the release still finds its slot.
    GetShaderSlotTable().Clear();
    EffectArchiveFixture::TearDown();
  }

  SEffectResources resources_;
};

// ------------------------------------------------------------------ tables

Bytes Attributes() {
  // One byte per effect id, indexed by the id itself. Ids 5, 7 and 1394 get flags and the rest
  // stay 0, which gives the tests below both a positive and a negative answer to ask for.
  Bytes a(kEffectIdCount, 0);
  a[5] = kAttrSingleInstance | kAttrPlainRestart;
  // Carries the same flag as id 5, yet the rule must answer false for it, so this byte proves that
  // the exception is made in code and not by the data.
  a[1394] = kAttrSingleInstance;
  a[7] = kAttrBit1 | kAttrBit2;
  return a;
}

// Record sets of every stage effect kind, the first byte of each set marked.
Bytes StageRecords(uint8_t first) {
  // The size is exact: one record per kind with nothing after it. That lets a test make the set
  // too short by taking a single byte away.
  Bytes b(kStageEffectKindCount * kStageEffectRecordBytes, 0);
  b[0] = first;
  return b;
}
// Same shape as the stage records but with the light record's own size. The two sets get different
// marks so that a test can tell which one a pointer leads to.
Bytes LightRecords(uint8_t first) {
  Bytes b(kStageEffectKindCount * kStageLightRecordBytes, 0);
  b[0] = first;
  return b;
}

TEST_F(EffectResourcesTest, TablesLoadAndAnswerTheAttributeRules) {
  // The second argument holds the eight range ends, one byte each. Only 40 and 255 are read back
  // below.
  archive_.AddStored(kEffectTableFile, datawriters::BuildEffectTableFile(Attributes(), {40, 255, 0, 0, 0, 0, 0, 0}));
  archive_.AddStored(kStageEffectTableFile, datawriters::BuildStageEffectTableFile(StageRecords(1), LightRecords(9)));
  OpenArchive();
  ASSERT_TRUE(resources_.LoadEffectTables());
  EXPECT_EQ(resources_.StageEffectRecords[0], 1);
  EXPECT_EQ(resources_.StageLightRecords[0], 9);
  EXPECT_TRUE(resources_.IsSingleInstanceEffect(5));
  EXPECT_FALSE(resources_.IsSingleInstanceEffect(1394)) << "never single-instance, whatever its byte";
  EXPECT_FALSE(resources_.IsSingleInstanceEffect(7));
  // kEffectIdCount is one past the last id and -1 lies before the first. Both must give false
  // without indexing the attribute table, since callers may pass ids they have not checked.
  EXPECT_FALSE(resources_.IsSingleInstanceEffect(kEffectIdCount));
  EXPECT_TRUE(resources_.HasAttributeBit1(7));
  EXPECT_TRUE(resources_.HasAttributeBit2(7));
  EXPECT_FALSE(resources_.HasAttributeBit3(7));
  EXPECT_TRUE(resources_.HasAttributeBit3(5));
  EXPECT_FALSE(resources_.HasAttributeBit1(-1));

  // The ends stay in the table file's block until this call copies them into MainTextureRangeEnd,
  // so it has to follow LoadEffectTables to have any effect on the textures.
  resources_.SetMainTextureBounds();
  EXPECT_EQ(resources_.MainTextureRangeEnd[0], 40u);
  EXPECT_EQ(resources_.MainTextureRangeEnd[1], 255u);

  // The table blocks lie in the program heap, not in the effect heap, so their release shows in
  // its free bytes.
  const uint32_t freeBefore = Heap().GetFreeBytes();
  resources_.ReleaseTables();
  EXPECT_EQ(resources_.EffectAttributeTable, nullptr);
  EXPECT_GT(Heap().GetFreeBytes(), freeBefore);
  // Called again without tables, the bounds must not keep the old 40: the first end turns to 255,
  // the value that stands for a range without a file.
  resources_.SetMainTextureBounds();
  EXPECT_EQ(resources_.MainTextureRangeEnd[0], 255u) << "no tables: no texture file";
}

// Gives the two parsers raw bytes, with no archive or heap in between. Each damaged case pairs one
// bad file with a sound partner, so a refusal can only come from the damage named in the case.
TEST(EffectTableFiles, DamagedTableFilesAreRefused) {
  const Bytes good = datawriters::BuildEffectTableFile(Attributes(), {0, 0, 0, 0, 0, 0, 0, 0});
  const Bytes goodStage = datawriters::BuildStageEffectTableFile(StageRecords(1), LightRecords(5));
  // The stage effect manager reads a record of every kind 0..511.
  Bytes shortLights = LightRecords(5);
  // One byte less leaves the record of the last kind, 511, incomplete, while the records before it
  // still fit. A check of the set's start alone would let this through.
  shortLights.pop_back();
  const Bytes stageShortLights = datawriters::BuildStageEffectTableFile(StageRecords(1), shortLights);
  const Bytes stageTiny = datawriters::BuildStageEffectTableFile({1, 2, 3, 4}, {5, 6, 7, 8});
  // The light records first: each set is checked where it lies.
  Bytes lightsFirst(12 + LightRecords(0).size() + StageRecords(0).size(), 0);
  // The stage file opens with three 32-bit words: the number of sets, the offset of the effect
  // records and the offset of the light records. The words take 12 bytes, so the lights start at
  // 12 and the effects follow them at 12 plus the size of the lights.
  const uint32_t lightsFirstWords[3] = {2, static_cast<uint32_t>(12 + LightRecords(0).size()), 12};
  std::memcpy(lightsFirst.data(), lightsFirstWords, sizeof(lightsFirstWords));
  Bytes effectsAtTheEnd = lightsFirst;
  // This offset lies inside the block, but just 8 bytes remain after it. The parser therefore has
  // to compare offset plus set size with the file size, not the offset alone.
  const uint32_t atTheEnd = static_cast<uint32_t>(lightsFirst.size() - 8);
  std::memcpy(effectsAtTheEnd.data() + 4, &atTheEnd, 4);
  Bytes truncated = good;
  truncated.resize(good.size() - 20);
  Bytes stageCount = goodStage;
  // Changes the low byte of the leading count word, so the file claims three sets where the format
  // has two.
  stageCount[0] = 3;
  Bytes stageOffset = goodStage;
  // Goes into the third word, the offset of the light records, and points 4 bytes past the end of
  // the file.
  const uint32_t past = static_cast<uint32_t>(goodStage.size() + 4);
  std::memcpy(stageOffset.data() + 8, &past, 4);
  Bytes stageInsideTable = goodStage;
  // Offset 4 falls within the 12 header bytes, so the records would overlap the offset words
  // themselves.
  const uint32_t four = 4;
  std::memcpy(stageInsideTable.data() + 4, &four, 4);
  Bytes stageCut = goodStage;
  // Ten bytes end in the middle of the third header word. The parser must check for the full 12
  // bytes before it reads the offsets.
  stageCut.resize(10);
  struct Case {
    const char* what;
    Bytes table;
    Bytes stage;
  };
  const Case cases[] = {
      {"both sound", good, goodStage},
      {"two sub-files", ContainerOf({Attributes(), Bytes(8, 0)}), goodStage},
      {"short attribute table", datawriters::BuildEffectTableFile(Bytes(kEffectIdCount - 1, 0), Bytes(8, 0)), goodStage},
      {"short range ends", datawriters::BuildEffectTableFile(Attributes(), Bytes(7, 0)), goodStage},
      {"truncated table", truncated, goodStage},
      {"empty table", Bytes{}, goodStage},
      {"stage count 3", good, stageCount},
      {"stage offset past the block", good, stageOffset},
      {"stage offset inside its table", good, stageInsideTable},
      {"stage file cut inside its table", good, stageCut},
      {"empty stage file", good, Bytes{}},
      {"stage light records one byte short", good, stageShortLights},
      {"stage record sets of one record", good, stageTiny},
      {"stage effect records past the block's end", good, effectsAtTheEnd},
  };
  // Has to iterate by reference: the expectation below compares the address of c with that of the
  // first case, and a copy would never match it.
  for (const Case& c : cases) {
    const uint8_t* attributes = nullptr;
    const uint8_t* ranges = nullptr;
    uint32_t effects = 0;
    uint32_t lights = 0;
    const bool table = ParseEffectTableFile(c.table.data(), static_cast<uint32_t>(c.table.size()), &attributes, &ranges);
    const bool stage =
        ParseStageEffectTableFile(c.stage.data(), static_cast<uint32_t>(c.stage.size()), &effects, &lights);
    // True is expected for the first case and false for the others, where one refused file of the
    // pair is enough.
    EXPECT_EQ(table && stage, &c == &cases[0]) << c.what;
  }
  // The order of the two sets is free. The parser hands back the offsets as stored, counted from
  // the start of the block, so effects is 12 plus the light set's size and lights is 12.
  uint32_t effects = 0;
  uint32_t lights = 0;
  ASSERT_TRUE(ParseStageEffectTableFile(lightsFirst.data(), static_cast<uint32_t>(lightsFirst.size()), &effects,
                                        &lights));
  EXPECT_EQ(effects, lightsFirstWords[1]);
  EXPECT_EQ(lights, 12u);
}

// The first file is sound and the second is not. The load must then give back the block of the
// first too, because the two tables are used together.
TEST_F(EffectResourcesTest, ARefusedTableFileKeepsNothing) {
  archive_.AddStored(kEffectTableFile, datawriters::BuildEffectTableFile(Attributes(), Bytes(8, 0)));
  Bytes stage = datawriters::BuildStageEffectTableFile(StageRecords(1), LightRecords(5));
  // A count of 1 in place of 2 makes the stage file unacceptable while its size and records stay
  // as they were.
  stage[0] = 1;
  archive_.AddStored(kStageEffectTableFile, stage);
  OpenArchive();
  const uint32_t freeBefore = Heap().GetFreeBytes();
  EXPECT_FALSE(resources_.LoadEffectTables());
  EXPECT_EQ(resources_.EffectTableBlock, nullptr);
  EXPECT_EQ(resources_.StageEffectTableBlock, nullptr);
  // Id 5 is flagged in the sound file, so a true here would mean that its attribute table was
  // still in use after the refusal.
  EXPECT_FALSE(resources_.IsSingleInstanceEffect(5));
  EXPECT_EQ(Heap().GetFreeBytes(), freeBefore);
}

// ------------------------------------------------------------ fixed ranges

TEST_F(EffectResourcesTest, FixedRangesLoadOnlyWhenTheCountMatchesAndEveryFileIsSound) {
  // The range 1394..1419 has 26 ids and the container 26 effect files. The loader asks for this
  // exact match.
  archive_.AddStored(kFixedRangeFile1394, EffectContainer(26));
  archive_.AddStored(kFixedRangeFile1920, EffectContainer(13));  // one short of 14
  std::vector<Bytes> residence(6, EffectFile());
  // Index 4 stands for id 2649 in 2645..2650. Sound files lie on both sides of it, so the test
  // shows that ids before the damage are not kept either.
  residence[4] = TruncatedEffectFile();
  archive_.AddStored(kResidenceEffectFile, ContainerOf(residence));
  Bytes cutContainer = EffectContainer(5);
  cutContainer.resize(cutContainer.size() / 2);
  archive_.AddStored(kScreenEffectFileBase + 0, cutContainer);
  // Twelve files of five effects each: files 0 to 5 fill 1934..1963, and files 6 to 11 fill
  // 2651..2680 for the second view. File 0 is the cut one.
  for (int32_t i = 1; i < 12; ++i) archive_.AddStored(kScreenEffectFileBase + i, EffectContainer(5));
  OpenArchive();

  EXPECT_TRUE(resources_.LoadEffectRange(1394, kFixedRangeFile1394, 1419));
  EXPECT_EQ(LoadedIn(resources_, 1394, 1419), 26);
  EXPECT_FALSE(resources_.LoadEffectRange(1920, kFixedRangeFile1920, 1933));
  EXPECT_EQ(LoadedIn(resources_, 1920, 1933), 0) << "a count that differs loads nothing";
  EXPECT_FALSE(resources_.LoadResidenceEffects());
  EXPECT_EQ(LoadedIn(resources_, 2645, 2650), 0) << "one damaged effect file refuses the whole file";

  // The result is false because of file 0, but the load goes on past it: files 1 to 5 still give 5
  // * 5 = 25 ids. A false here thus does not mean that nothing was loaded.
  EXPECT_FALSE(resources_.LoadScreenEffectPacks(false));
  EXPECT_EQ(LoadedIn(resources_, 1934, 1938), 0) << "the cut container";
  EXPECT_EQ(LoadedIn(resources_, 1939, 1963), 25);
  EXPECT_EQ(LoadedIn(resources_, 2651, 2680), 0) << "one view: no second-view groups";
  // Asks for the second view as well. File 0 still fails, so the result stays false while files 6
  // to 11 add their 6 * 5 = 30 ids.
  EXPECT_FALSE(resources_.LoadScreenEffectPacks(true));
  EXPECT_EQ(LoadedIn(resources_, 2651, 2680), 30);

  // A second load of a loaded range reads nothing again.
  hxgl::CEffectData* first = resources_.EffectDataTable[1394];
  EXPECT_TRUE(resources_.LoadEffectRange(1394, kFixedRangeFile1394, 1419));
  EXPECT_EQ(resources_.EffectDataTable[1394], first);

  const uint32_t usedBefore = effectHeap_.GetUsedSize();
  // Last id first, then the first id. The effect heap must shrink, which shows that the data was
  // freed and not just dropped from the table.
  resources_.UnloadEffectRange(1419, 1394);
  EXPECT_EQ(LoadedIn(resources_, 1394, 1419), 0);
  EXPECT_LT(effectHeap_.GetUsedSize(), usedBefore);
  resources_.UnloadEffectRange(1393, 1394);  // last < first: nothing
  // 2680..2705 is again 26 ids, the number the file holds, so the count check passes and the id
  // limit alone must refuse the range before the table is written past its end.
  EXPECT_FALSE(resources_.LoadEffectRange(2680, kFixedRangeFile1394, 2705)) << "past the last id";
}

// Follows the keys from file to table: each key is turned back into an id, the effect data is
// stored under that id, and shared ids are also marked as owned by the resident table.
TEST_F(EffectResourcesTest, ResidentKeysNameTheirGroupsAndMarkSharedIdsResident) {
  using datawriters::KeyedEffectFile;
  archive_.AddStored(kResidentEffectFile, datawriters::BuildKeyedEffectFile({
                                              {Key(3, kSharedPackGroup), EffectFile()},
                                              {Key(2050, kSharedPackGroup), EffectFile()},
                                              {Key(2445, kSharedPackGroup), EffectFile()},
                                              {Key(600, kSharedPackGroup), EffectFile()},
                                              {Key(2300, kSharedPackGroup), EffectFile()},
                                          }));
  OpenArchive();
  // A key is the distance from the first id of its range, with flag bits naming the range. 600
  // lies 78 above 522, giving 0x404E; 2300 lies 6 above 2294, giving 0xC006; 2445 lies 4 above
  // 2441, giving 0x2004.
  EXPECT_EQ(Key(600, kSharedPackGroup), 0x4000 | (600 - 522));
  EXPECT_EQ(Key(2300, kSharedPackGroup), 0x8000 | 0x4000 | 6);
  EXPECT_EQ(Key(2445, kSharedPackGroup), 0x2000 | 4);
  SEffectPacks packs;
  // The packs are an optional argument. With them the loader records the resident owner, so that
  // the shared ids count as taken; the heap test further down passes null and gets the data alone.
  ASSERT_TRUE(resources_.LoadResidentEffects(&packs));
  for (int32_t id : {3, 2050, 2445, 600, 2300}) EXPECT_NE(resources_.EffectDataTable[id], nullptr) << id;
  EXPECT_EQ(packs.SharedOwner[SharedGroupIndex(3)], kResidentOwner);
  EXPECT_EQ(packs.SharedOwner[SharedGroupIndex(2445)], kResidentOwner);
  EXPECT_EQ(packs.ActorOwner[ActorGroupIndex(600)], kNoOwner) << "resident actor-pack ids get no owner";
}

// Runs the container and the key reader directly, one archive file per case, so that each kind of
// damage is judged without the effect heap or the tables.
TEST_F(EffectResourcesTest, DamagedResidentTablesLoadNothing) {
  using datawriters::KeyedEffectFile;
  struct Case {
    const char* what;
    Bytes file;
  };
  // Sub-file 0 (the keys) one key long for two effect files.
  datawriters::LinkDataContainerWriter writer(0);
  // A key takes two bytes, so {1, 0} is the single key 1. Two effect files follow and would need
  // four bytes of keys; reading the second would run past the sub-file.
  writer.Add({1, 0}).Add(EffectFile()).Add(EffectFile());
  const Bytes shortKeys = writer.Build();
  // The first case stores the bare number 600. The proper key for that id carries the 0x4000 flag,
  // so without it the value is too large for the range of unflagged keys.
  const Case cases[] = {
      {"key past its range", datawriters::BuildKeyedEffectFile({{1, EffectFile()}, {600, EffectFile()}})},
      {"key list shorter than the files", shortKeys},
      {"truncated effect file", datawriters::BuildKeyedEffectFile({{1, EffectFile()}, {2, TruncatedEffectFile()}})},
      {"empty effect file", datawriters::BuildKeyedEffectFile({{1, EffectFile()}, {2, Bytes{}}})},
      {"no sub-files", ContainerOf({})},
      {"not a container", Bytes{1, 2, 3}},
  };
  // Files are numbered from 30000 in the order of the cases. The second loop restarts at the same
  // number and must walk the same order, or a file would be checked under another case's name.
  int32_t file = 30000;
  for (const Case& c : cases) archive_.AddStored(file++, c.file);
  OpenArchive();
  file = 30000;
  for (const Case& c : cases) {
    LoadedContainer container;
    int32_t ids[kMaxKeyedEffects];
    uint32_t count = 0;
    // Either step may refuse a case. The container is read only after a successful load, while
    // file++ happens in both outcomes, so the numbering stays in step after a failure.
    const bool read = container.Load(file++) && ReadKeyedEffects(*container, kSharedPackGroup, ids, &count);
    EXPECT_FALSE(read) << c.what;
  }
}

// ------------------------------------------------------------- stage packs

TEST_F(EffectResourcesTest, StagePacksShareIdsByUseCount) {
  // Id 1500 is in this pack and in the one for stage 150, which makes it the shared id of the
  // test. 1420 and 1919 are the first and last ids a pack can name.
  archive_.AddStored(kCommonStagePackFile, datawriters::BuildStagePack({{1420, EffectFile()}, {1500, EffectFile()}}));
  archive_.AddStored(23957, datawriters::BuildStagePack({{1500, EffectFile(2)}, {1919, EffectFile()}}));
  // The map has one byte per id of 1420..1919, 500 in total. At 499 bytes the last id has no
  // entry, so the pack is refused although its effect file is sound.
  Bytes shortMap = ContainerOf({Bytes(499, 1), EffectFile()});
  archive_.AddStored(23917, shortMap);
  std::map<int32_t, Bytes> damaged = {{1600, EffectFile()}, {1601, TruncatedEffectFile()}};
  archive_.AddStored(23918, datawriters::BuildStagePack(damaged));
  // A map naming more ids than the pack has files for: the walk stops.
  Bytes map(500, 0);
  // A nonzero byte at id - 1420 says that the pack provides the id, and the effect files follow in
  // ascending id order. Here the one file goes to 1700 and none is left for 1701.
  map[1700 - 1420] = 1;
  map[1701 - 1420] = 1;
  archive_.AddStored(23919, ContainerOf({map, EffectFile()}));
  OpenArchive();

  ASSERT_TRUE(resources_.LoadCommonStageEffects());
  hxgl::CEffectData* common1500 = resources_.EffectDataTable[1500];
  ASSERT_NE(common1500, nullptr);
  for (int32_t s : {150, 163, 179}) {
    EXPECT_EQ(GetStagePackFile(s), 23957) << s;
  }
  ASSERT_TRUE(resources_.LoadStageEffectPackByStage(150));
  EXPECT_EQ(resources_.EffectDataTable[1500], common1500) << "not loaded twice";
  // One use from the common pack and one from stage 150. The data was built once, so the count is
  // what tells how many packs rely on it.
  EXPECT_EQ(resources_.StagePackUseCount[1500 - kStagePackFirstId], 2);
  EXPECT_EQ(resources_.StagePackUseCount[1420 - kStagePackFirstId], 1);
  EXPECT_EQ(resources_.StagePackUseCount[1919 - kStagePackFirstId], 1);
  EXPECT_NE(resources_.EffectDataTable[1919], nullptr);

  EXPECT_FALSE(resources_.LoadStageEffectPackByStage(0)) << "byte map of 499 bytes";
  EXPECT_FALSE(resources_.LoadStageEffectPackByStage(1)) << "a damaged effect file";
  // The file for 1600 is sound, but 1601 in the same pack is cut. Neither the data nor the use
  // count of 1600 may stay, or the id would look provided by a refused pack.
  EXPECT_EQ(resources_.EffectDataTable[1600], nullptr);
  EXPECT_EQ(resources_.StagePackUseCount[1600 - kStagePackFirstId], 0);
  // Running out of files is not an error: 1700 is loaded, 1701 stays uncounted and the call
  // succeeds.
  EXPECT_TRUE(resources_.LoadStageEffectPackByStage(2));
  EXPECT_NE(resources_.EffectDataTable[1700], nullptr);
  EXPECT_EQ(resources_.StagePackUseCount[1701 - kStagePackFirstId], 0);
  EXPECT_FALSE(resources_.LoadStageEffectPackByStage(180));
  EXPECT_FALSE(resources_.LoadStageEffectPackByStage(-1));

  resources_.ResetStagePackUseCounts();
  EXPECT_EQ(resources_.StagePackUseCount[1500 - kStagePackFirstId], 0);
}

// The resident table and the stage packs are required steps of the scene's
// load sequence: an effect file that does not fit the heap leaves its id
// without data, but the file was read, so the step still succeeds and the
// sequence goes on to the stage effects and the textures.
TEST_F(EffectResourcesTest, AnIdThatDoesNotFitTheHeapFailsAlone) {
  archive_.AddStored(kResidentEffectFile, datawriters::BuildKeyedEffectFile({{Key(3, kSharedPackGroup), EffectFile()},
                                                                             {Key(4, kSharedPackGroup), EffectFile(64)}}));
  archive_.AddStored(kCommonStagePackFile,
                     datawriters::BuildStagePack({{1420, EffectFile()}, {1421, EffectFile(64)}}));
  OpenArchive();
  // A heap with room for the small files and not for the large ones.
  ASSERT_TRUE(resources_.LoadResidentEffects(nullptr));
  // Measures the two sizes in the roomy heap: both holds ids 3 and 4, small holds id 3 alone, so
  // the difference is what the large effect takes.
  const uint32_t both = effectHeap_.GetUsedSize();
  resources_.UnloadEffectRange(4, 4);
  const uint32_t small = effectHeap_.GetUsedSize();
  // The large effect must be far bigger than the gap of 3 * small left in the tight heap below.
  // Without this margin it might fit and the test would prove nothing.
  ASSERT_GT(both - small, 8 * small);
  ASSERT_TRUE(resources_.LoadCommonStageEffects());
  // Ids that still had data would not be loaded again, so the table must be empty before the heap
  // is swapped. The counts are reset too, so that the later count of 1 comes from the tight load.
  resources_.UnloadEffectRange(kMaxEffectId, 0);
  resources_.ResetStagePackUseCounts();
  ASSERT_EQ(effectHeap_.GetUsedSize(), 0u);
  std::vector<uint8_t> arena(64 * 1024);
  hxgl::CMemoryAllocator tight;
  ASSERT_TRUE(tight.InitOver(arena.data(), static_cast<uint32_t>(arena.size())));
  // Fills the heap except for about three small effects. That is room for ids 3 and 1420, while 4
  // and 1421 need more than eight times small and fail.
  void* filler = tight.Alloc(tight.GetMaxFreeBlockSize() - 3 * small, AllocTag{});
  ASSERT_NE(filler, nullptr);
  resources_.effectHeap = &tight;

  EXPECT_TRUE(resources_.LoadResidentEffects(nullptr));
  EXPECT_NE(resources_.EffectDataTable[3], nullptr);
  EXPECT_EQ(resources_.EffectDataTable[4], nullptr);
  EXPECT_TRUE(resources_.LoadCommonStageEffects());
  EXPECT_NE(resources_.EffectDataTable[1420], nullptr);
  EXPECT_EQ(resources_.EffectDataTable[1421], nullptr);
  EXPECT_EQ(resources_.StagePackUseCount[1421 - kStagePackFirstId], 1) << "counted as provided";

  // The data lies in tight, and both tight and its arena are locals that are gone before TearDown
  // runs. It must be unloaded here, and TearDown then finds the ids empty.
  resources_.UnloadEffectRange(kMaxEffectId, 0);
  tight.Free(filler);
  EXPECT_EQ(tight.GetUsedSize(), 0u);
}

// The pairs sit on the edges of three bands: 0 to 139 start at 23917, 140 to 149 start at 71685,
// and 150 to 179 share 23957. Stages outside 0..179 give -1, which the loader turns into a failed
// load.
TEST(EffectStagePackFile, ByStageNumber) {
  const int32_t cases[][2] = {{0, 23917}, {139, 24056}, {140, 71685}, {149, 71694},
                              {150, 23957}, {179, 23957}, {180, -1}, {-1, -1}};
  for (const auto& c : cases) EXPECT_EQ(GetStagePackFile(c[0]), c[1]) << c[0];
}

// ---------------------------------------------------------------- textures

TEST_F(EffectResourcesTest, MainTexturesLoadByRangeEnd) {
  std::vector<Bytes> screen;
  for (uint32_t i = 0; i < kScreenTextureCount; ++i) screen.push_back(TextureFile(static_cast<uint8_t>(i)));
  archive_.AddStored(kScreenTextureFile, ContainerOf(screen));
  std::vector<Bytes> main0;
  // Forty-one textures, because the end of a range is its last index and not a count: an end of 40
  // takes indices 0..40.
  for (int32_t i = 0; i <= 40; ++i) main0.push_back(TextureFile(0x40));
  archive_.AddStored(kMainTextureFileBase, ContainerOf(main0));
  std::vector<Bytes> main1(3, TextureFile(0x50));
  // Cuts the middle one of three textures, so there is a sound texture before the damage that must
  // be dropped again.
  main1[1].resize(main1[1].size() - 4);
  archive_.AddStored(kMainTextureFileBase + 1, ContainerOf(main1));
  OpenArchive();
  // The main texture list has to exist before the main textures are loaded, since the load also
  // places their textures in its slots.
  ASSERT_TRUE(resources_.CreateMainTextureList());

  // All ends 255: no main texture file at all.
  for (uint32_t& end : resources_.MainTextureRangeEnd) end = 255;
  EXPECT_TRUE(resources_.LoadMainEffectTextures(true));
  EXPECT_EQ(resources_.MainTextures[0], nullptr);
  for (uint32_t l = 0; l < kScreenTextureListCount; ++l) {
    ASSERT_NE(resources_.ScreenTextureLists[l], nullptr) << l;
    // The lists share the same 16 screen textures rather than having their own. Slot 15 is the
    // last one, so it shows that a list was filled to its end.
    EXPECT_EQ(resources_.ScreenTextureLists[l]->GetSlot(15), resources_.ScreenTextures[15]->GetSlot(0));
  }

  // {40, 255, ...}: indices 0..40 from the first file, and no further file.
  resources_.MainTextureRangeEnd[0] = 40;
  EXPECT_TRUE(resources_.LoadMainEffectTextures(false));
  for (uint32_t i = 0; i <= 40; ++i) {
    ASSERT_NE(resources_.MainTextures[i], nullptr) << i;
    EXPECT_EQ(resources_.MainTextureList->GetSlot(i), resources_.MainTextures[i]->GetSlot(0));
  }
  EXPECT_EQ(resources_.MainTextures[41], nullptr);
  // List 6 was filled by the load for two views above. The load for one view must clear it, or
  // stale second-view lists would remain.
  EXPECT_EQ(resources_.ScreenTextureLists[6], nullptr) << "one view: lists 0..5 only";

  // The second range's file has a cut texture: none of it stays.
  resources_.MainTextureRangeEnd[1] = 43;
  EXPECT_FALSE(resources_.LoadMainEffectTextures(false));
  EXPECT_EQ(resources_.MainTextures[41], nullptr);
  EXPECT_NE(resources_.MainTextures[40], nullptr) << "the first range is kept";

  resources_.ReleaseTextures(false);
  EXPECT_EQ(resources_.MainTextures[0], nullptr);
  EXPECT_EQ(resources_.MainTextureList, nullptr);
  EXPECT_EQ(resources_.ScreenTextureLists[0], nullptr);
  EXPECT_EQ(resources_.ScreenTextures[0], nullptr);
}

TEST_F(EffectResourcesTest, ScreenAndResidenceTexturesRefuseShortFiles) {
  std::vector<Bytes> screen(kScreenTextureCount - 1, TextureFile());
  archive_.AddStored(kScreenTextureFile, ContainerOf(screen));
  std::vector<Bytes> residence(kResidenceTextureCount, TextureFile());
  archive_.AddStored(kResidenceTextureFile, ContainerOf(residence));
  OpenArchive();
  EXPECT_FALSE(resources_.LoadScreenTextureLists(true)) << "15 of 16 textures";
  EXPECT_EQ(resources_.ScreenTextureLists[0], nullptr);
  EXPECT_EQ(resources_.ScreenTextures[0], nullptr);
  // The main load also brings in the screen lists, so a refused screen file makes it fail as a
  // whole.
  EXPECT_FALSE(resources_.LoadMainEffectTextures(true));

  ASSERT_TRUE(resources_.LoadResidenceTextures());
  ASSERT_NE(resources_.ResidenceTextureList, nullptr);
  EXPECT_EQ(resources_.ResidenceTextureList->GetSlot(14), resources_.ResidenceTextures[14]->GetSlot(0));
  resources_.ReleaseResidenceTextures();
  EXPECT_EQ(resources_.ResidenceTextureList, nullptr);
  EXPECT_EQ(resources_.ResidenceTextures[14], nullptr);
}

// ----------------------------------------------------------- effect shader

TEST_F(EffectResourcesTest, TheEffectShaderTakesASlotOfIndex137AndGivesItBack) {
  archive_.AddStored(kEffectShaderFile, EffectShaderFile());
  OpenArchive();
  ASSERT_TRUE(resources_.LoadEffectShader());
  ASSERT_NE(resources_.EffectShader, nullptr);
  EXPECT_NE(resources_.EffectPixelShader, nullptr);
  ASSERT_NE(resources_.EffectShaderIndex, -1);
  ShaderSlotTable& table = GetShaderSlotTable();
  EXPECT_EQ(table.GetShader(resources_.EffectShaderIndex), resources_.EffectShader);
  EXPECT_EQ(table.slotIndex[resources_.EffectShaderIndex], 137);
  // The release sets EffectShaderIndex back to -1, so the slot number is copied first to look up
  // the emptied slot afterwards.
  const int32_t slot = resources_.EffectShaderIndex;
  resources_.ReleaseEffectShader();
  EXPECT_EQ(table.GetShader(slot), nullptr);
  EXPECT_EQ(resources_.EffectShaderIndex, -1);
  EXPECT_EQ(resources_.EffectPixelShader, nullptr);

  // The render system's release clears the table, and the shader with it:
  // the effects' release then leaves it alone.
  ASSERT_TRUE(resources_.LoadEffectShader());
  table.Clear();
  resources_.ReleaseEffectShader();
  EXPECT_EQ(resources_.EffectShader, nullptr);
}

// A shader file must have exactly two sub-files, the effect library first and the pixel shader
// code second. The cases break the number of sub-files, the kind of the library and its length.
TEST_F(EffectResourcesTest, ShaderFilesOfAnotherShapeAreRefused) {
  struct Case {
    const char* what;
    Bytes file;
  };
  Bytes cut = EffectShaderLibrary();
  cut.resize(cut.size() / 2);
  const Case cases[] = {
      {"one sub-file", ContainerOf({EffectShaderLibrary()})},
      {"three sub-files", ContainerOf({EffectShaderLibrary(), PixelShaderCode(), PixelShaderCode()})},
      {"a library of another kind", ContainerOf({EffectShaderLibrary(136), PixelShaderCode()})},
      {"a cut library", ContainerOf({cut, PixelShaderCode()})},
      {"an empty library", ContainerOf({Bytes{}, PixelShaderCode()})},
  };
  // One archive per case: the loader reads its one fixed file.
  for (const Case& c : cases) {
    // The file system is shut down before the archive is rewritten, so that the next load reads
    // the new archive and not the one opened for the case before.
    ShutdownFileSystem();
    datawriters::LinkDataArchiveWriter archive;
    archive.AddStored(kEffectShaderFile, c.file);
    ASSERT_TRUE(WriteArchive(archive));
    ASSERT_TRUE(InitFileSystem());
    // The device is made on the first pass and kept for the others; OpenArchive is not used in
    // this test, so nothing else here makes one.
    if (hxgl::GetGraphicsDevice() == nullptr) {
      ASSERT_NE(MakeRecordingTestDevice("EffectShaderTest"), nullptr);
    }
    EXPECT_FALSE(resources_.LoadEffectShader()) << c.what;
    EXPECT_EQ(resources_.EffectShader, nullptr) << c.what;
    EXPECT_EQ(resources_.EffectShaderIndex, -1) << c.what;
  }
  // The index checks above look at one field only. Going over the whole slot table shows that no
  // refused library was left registered under a slot nobody remembers.
  for (int32_t s = 0; s < kShaderSlotCount; ++s) EXPECT_EQ(GetShaderSlotTable().GetShader(s), nullptr);
}

// ---------------------------------------------------------- meshes, events

TEST_F(EffectResourcesTest, EventSetsWithAndWithoutTheirMesh) {
  // A set is laid out as texture, then effect files, then mesh. The mesh sub-file is present even
  // when empty, so the reader can take the last one as the mesh.
  archive_.AddStored(kEventEffectFileBase + 0, datawriters::BuildEffectSet(TextureFile(), {EffectFile(), EffectFile()}, {}));
  archive_.AddStored(kEventEffectFileBase + 1, datawriters::BuildEffectSet(TextureFile(), {EffectFile()}, MeshFile()));
  Bytes cutMesh = MeshFile();
  cutMesh.resize(cutMesh.size() - 8);
  archive_.AddStored(kEventEffectFileBase + 2, datawriters::BuildEffectSet(TextureFile(), {EffectFile()}, cutMesh));
  archive_.AddStored(kEventEffectFileBase + 3, ContainerOf({}));
  // One texture, 40 effects and the mesh give 42 sub-files. The effects alone would just fill the
  // 40 ids 1964..2003, so it is the number of sub-files that gets the set refused.
  archive_.AddStored(kEventEffectFileBase + 4,
                     datawriters::BuildEffectSet(TextureFile(), std::vector<Bytes>(40, EffectFile()), {}));
  archive_.AddStored(kCommonEffectMeshFile, MeshFile());
  OpenArchive();

  ASSERT_TRUE(resources_.LoadEventEffectSet(0));
  EXPECT_NE(resources_.EventTextures, nullptr);
  EXPECT_EQ(resources_.EventEffectMesh, nullptr) << "a last sub-file of size 0: no mesh";
  EXPECT_EQ(LoadedIn(resources_, 1964, 2003), 2);

  ASSERT_TRUE(resources_.LoadEventEffectSet(1));
  EXPECT_NE(resources_.EventEffectMesh, nullptr);
  EXPECT_EQ(LoadedIn(resources_, 1964, 2003), 1) << "the set before is unloaded";

  EXPECT_FALSE(resources_.LoadEventEffectSet(2)) << "a cut mesh";
  // Set 1 was loaded before this failed call. It is gone as well, so after a failure there is no
  // event set at all, neither old nor new.
  EXPECT_EQ(resources_.EventTextures, nullptr);
  EXPECT_EQ(LoadedIn(resources_, 1964, 2003), 0);
  EXPECT_TRUE(resources_.LoadEventEffectSet(3)) << "a set of no sub-files";
  EXPECT_FALSE(resources_.LoadEventEffectSet(4)) << "42 sub-files";
  EXPECT_FALSE(resources_.LoadEventEffectSet(27));
  EXPECT_FALSE(resources_.LoadEventEffectSet(5)) << "no such file";

  ASSERT_TRUE(resources_.LoadCommonEffectMesh());
  EXPECT_EQ(resources_.CommonEffectMesh->MeshCount(), 1u);
  resources_.ReleaseCommonEffectMesh();
  EXPECT_EQ(resources_.CommonEffectMesh, nullptr);
}

// The archive holds a file with the right 26 effects, which loads in the range test above. The
// null heap is therefore the one cause of the failure, and the loader must report it rather than
// build data elsewhere.
TEST_F(EffectResourcesTest, WithoutAnEffectHeapNoEffectDataIsBuilt) {
  archive_.AddStored(kFixedRangeFile1394, EffectContainer(26));
  OpenArchive();
  resources_.effectHeap = nullptr;
  EXPECT_FALSE(resources_.LoadEffectRange(1394, kFixedRangeFile1394, 1419));
  EXPECT_EQ(LoadedIn(resources_, 1394, 1419), 0);
}

}  // namespace
