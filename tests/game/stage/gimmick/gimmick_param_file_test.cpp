/*
 * Checks how a gimmick parameter file is loaded and read, using bytes made by the data writer. A
 * test fills or edits a writer description, builds bytes from it, loads them, and reads values
 * back through the lookups and track samplers. The fixture shares one counting allocator and one
 * loaded file, which is released after the test. A refused load must leave the file loaded before
 * it and the number of live blocks as they were. Track tests pass a time in seconds, at 60 frames
 * a second, and a true result means the track has ended.
 */
#include "game/stage/gimmick/gimmick_param_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "game/stage/gimmick/gimmick_creator.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/gimmick_param_writer.h"

namespace {

using datawriters::GimmickParamKey;

class GimmickParamFileTest : public ::testing::Test {
 protected:
  // Also runs after the test that never loads file_, so the release has to accept an empty file.
  // It happens while allocator_ still exists.
  void TearDown() override { ReleaseGimmickParamFile(&file_, &allocator_); }
  // Passes the loader's error on unchanged. For an empty vector data() may be null with size 0, so
  // the loader has to judge the size before it reads a byte.
  GimmickParamError_ID Load(const std::vector<uint8_t>& bytes) {
    return LoadGimmickParamFile(&file_, bytes.data(), static_cast<uint32_t>(bytes.size()), &allocator_);
  }
  static datawriters::GimmickParamFile Sample() {
    datawriters::GimmickParamFile f;
    f.words = {7, 8, 9};
    // Id 12 is shared by two floats, an int block and a track, so a lookup has to match the kind
    // of value as well as the id. The vector of id 43 stores two floats, not four.
    f.AddFloat(12, 250.0f).AddFloat(12, 99.0f).AddInts(12, {3, 4}).AddVector(43, {300.0f, 800.0f});
    // Keys at frames 0, 60 and 120, so at 0, 1 and 2 seconds. Flags 1 is a plain key; 3 adds the
    // hold bit.
    f.AddTrack(2, 12,
               {{{0, 0, 0}, {0, 90, 0}, 0, 1}, {{0, 100, 0}, {0, 0, 0}, 60, 3}, {{0, 100, 50}, {0, 0, 0}, 120, 1}});
    return f;
  }

  TestAllocator allocator_;
  GimmickParamFile file_;
};

TEST_F(GimmickParamFileTest, LookupsFindTheFirstEntryOrGiveTheirDefaults) {
  ASSERT_EQ(Load(datawriters::BuildGimmickParamFile(Sample())), GIMMICK_PARAM_OK);
  EXPECT_TRUE(IsGimmickParamFileValid(&file_));
  EXPECT_EQ(allocator_.Tags().back().kind, 41u);
  EXPECT_FLOAT_EQ(GetGimmickParamFloat(&file_, 12), 250.0f) << "the first of two entries wins";
  // Id 13 has no entry: a missing float reads 1000, while a missing int reads -1.
  EXPECT_FLOAT_EQ(GetGimmickParamFloat(&file_, 13), 1000.0f);
  EXPECT_EQ(GetGimmickParamInt(&file_, 12, 1), 4);
  EXPECT_EQ(GetGimmickParamInt(&file_, 12, 2), -1) << "beyond the block";
  EXPECT_EQ(GetGimmickParamInt(&file_, 13, 0), -1);
  const hxgl::S_VECTOR4 gust = GetGimmickParamVector(&file_, 43);
  EXPECT_FLOAT_EQ(gust.x, 300.0f);
  EXPECT_FLOAT_EQ(gust.y, 800.0f);
  EXPECT_FLOAT_EQ(gust.z, 0.0f) << "floats beyond the value read 0";
  EXPECT_EQ(GetGimmickParamWord(&file_, 2), 9);
  EXPECT_EQ(GetGimmickParamWord(&file_, 3), -1) << "the default word names number -1, request -1";
  EXPECT_EQ(FindGimmickParam(&file_, 12, 1).data, nullptr) << "category 1 is not category 2";

  // A file that was never loaded and a null file give the same defaults as a missing entry, so
  // these lookups need no check by the caller.
  GimmickParamFile empty;
  EXPECT_FLOAT_EQ(GetGimmickParamFloat(&empty, 12), 1000.0f);
  EXPECT_FLOAT_EQ(GetGimmickParamFloat(nullptr, 12), 1000.0f);
  EXPECT_EQ(GetGimmickParamInt(nullptr, 12, 0), -1);
}

TEST_F(GimmickParamFileTest, ADamagedFileIsRefusedAndTheLoadedOneStays) {
  ASSERT_EQ(Load(datawriters::BuildGimmickParamFile(Sample())), GIMMICK_PARAM_OK);
  // Blocks held by the good load. A refused load that leaked would raise this count, and one that
  // dropped the old file would lower it.
  const int32_t blocks = allocator_.LiveBlocks();
  const std::vector<uint8_t> good = datawriters::BuildGimmickParamFile(Sample());
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    GimmickParamError_ID error;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}, GIMMICK_PARAM_TRUNCATED});
  cases.push_back({"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 15), GIMMICK_PARAM_TRUNCATED});
  cases.push_back({"data cut", std::vector<uint8_t>(good.begin(), good.end() - 1), GIMMICK_PARAM_TRUNCATED});
  {
    datawriters::GimmickParamFile f = Sample();
    f.magic = {'D', 'M', 'I', 'H'};
    cases.push_back({"magic", datawriters::BuildGimmickParamFile(f), GIMMICK_PARAM_BAD_MAGIC});
  }
  {
    datawriters::GimmickParamFile f = Sample();
    f.version = 2;
    cases.push_back({"version", datawriters::BuildGimmickParamFile(f), GIMMICK_PARAM_BAD_VERSION});
  }
  {
    datawriters::GimmickParamFile f = Sample();
    // Claims 65535 entries in a file that has room for the sample's few, so the claimed count must
    // be held against the byte size.
    f.entryCount = 0xFFFF;
    cases.push_back({"entry count", datawriters::BuildGimmickParamFile(f), GIMMICK_PARAM_TRUNCATED});
  }
  {
    datawriters::GimmickParamFile f = Sample();
    f.wordCount = 0xFFFF;
    cases.push_back({"word count", datawriters::BuildGimmickParamFile(f), GIMMICK_PARAM_TRUNCATED});
  }
  {
    datawriters::GimmickParamFile f = Sample();
    // This offset is 16 below 2^32, so adding 16 or more to it in 32 bits wraps round to a small
    // number that looks valid.
    f.items[0].offset = 0xFFFFFFF0u;
    cases.push_back({"offset", datawriters::BuildGimmickParamFile(f), GIMMICK_PARAM_BAD_ENTRY});
  }
  {
    datawriters::GimmickParamFile f = Sample();
    // In 32 bits, adding this size equals subtracting 1, so a wrapping sum of sizes would seem to
    // fit. The expected error is TRUNCATED, not BAD_ENTRY as for a wrong offset.
    f.items[1].size = 0xFFFFFFFFu;
    cases.push_back({"size", datawriters::BuildGimmickParamFile(f), GIMMICK_PARAM_TRUNCATED});
  }
  {
    // Sizes that sum to the data area, one value placed past it.
    datawriters::GimmickParamFile f = Sample();
    f.items[0].offset = static_cast<uint32_t>(good.size());
    cases.push_back({"offset past the area", datawriters::BuildGimmickParamFile(f), GIMMICK_PARAM_BAD_ENTRY});
  }
  // The cases run one after another against the same loaded file, so damage done by one refusal
  // would also show in the cases after it.
  for (const Case& c : cases) {
    EXPECT_EQ(Load(c.bytes), c.error) << c.name;
    EXPECT_EQ(allocator_.LiveBlocks(), blocks) << c.name;
    EXPECT_FLOAT_EQ(GetGimmickParamFloat(&file_, 12), 250.0f) << c.name << ": the loaded file stays";
  }
  // The bytes are good here, so the only reason to fail is the allocator, and the old file must
  // survive that too.
  allocator_.RefuseAllocation(1);
  EXPECT_EQ(Load(good), GIMMICK_PARAM_NO_MEMORY);
  EXPECT_TRUE(IsGimmickParamFileValid(&file_));
}

TEST_F(GimmickParamFileTest, TracksGiveKeysOnTheirFramesAndBlendBetweenThem) {
  ASSERT_EQ(Load(datawriters::BuildGimmickParamFile(Sample())), GIMMICK_PARAM_OK);
  // The nines and the true hold are values the first sample must overwrite, so an output left
  // unwritten is noticed.
  hxgl::S_VECTOR4 position{9, 9, 9, 9}, rotation{9, 9, 9, 9};
  bool hold = true;
  EXPECT_FALSE(SampleGimmickTrackA(&file_, 12, &position, &rotation, &hold, 0.0f));
  // Tracks store degrees and the sampler gives radians: 0.017453292 is pi / 180.
  EXPECT_FLOAT_EQ(rotation.y, 90.0f * 0.017453292f);
  EXPECT_FLOAT_EQ(position.w, 1.0f);
  EXPECT_FALSE(hold);
  // Frame 30: halfway between keys 0 and 1.
  EXPECT_FALSE(SampleGimmickTrackA(&file_, 12, &position, &rotation, &hold, 0.5f));
  EXPECT_FLOAT_EQ(position.y, 50.0f);
  EXPECT_FLOAT_EQ(rotation.y, 45.0f * 0.017453292f);
  // Frame 60 exactly: key 1 with its hold bit, no blending.
  EXPECT_FALSE(SampleGimmickTrackA(&file_, 12, &position, &rotation, &hold, 1.0f));
  EXPECT_FLOAT_EQ(position.y, 100.0f);
  EXPECT_TRUE(hold);
  // Past the last key: ended, on the last key.
  EXPECT_TRUE(SampleGimmickTrackA(&file_, 12, &position, &rotation, &hold, 5.0f));
  // 5 seconds is frame 300, past the last key at frame 120.
  EXPECT_FLOAT_EQ(position.z, 50.0f);
  // A time below 0 or not a number is frame 0.
  EXPECT_FALSE(SampleGimmickTrackA(&file_, 12, &position, &rotation, &hold, -3.0f));
  // The sample before left y at 100, so 0 shows that key 0 was written again.
  EXPECT_FLOAT_EQ(position.y, 0.0f);
  EXPECT_FALSE(SampleGimmickTrackA(&file_, 12, &position, &rotation, &hold, std::nanf("")));

  // No track (category 1 has none): ended at once, nothing written.
  position = {9, 9, 9, 9};
  EXPECT_TRUE(SampleGimmickTrackB(&file_, 12, &position, &rotation, &hold, 0.0f));
  EXPECT_FLOAT_EQ(position.x, 9.0f);
}

TEST_F(GimmickParamFileTest, ATrackShorterThanItsKeysEndsWhereItsBytesEnd) {
  datawriters::GimmickParamFile f;
  f.AddTrack(1, 5, {{{1, 2, 3}, {}, 0, 1}, {{4, 5, 6}, {}, 60, 1}});
  // Key 0 still fits whole in 40 bytes. The size is lowered to match, so the file itself loads and
  // only the track is short.
  f.items[0].bytes.resize(40);  // key 1 cut short
  f.items[0].size = 40;
  ASSERT_EQ(Load(datawriters::BuildGimmickParamFile(f)), GIMMICK_PARAM_OK);
  EXPECT_EQ(GetGimmickTrackKey(&file_, 5, 1, 1).flags, 0);
  hxgl::S_VECTOR4 position{}, rotation{};
  bool hold = true;
  // Frame 30 lies before key 1's frame 60, but a cut key counts as absent. Key 0 is then the last
  // key, so the track has ended and x is 1, not the blend 2.5.
  EXPECT_TRUE(SampleGimmickTrackB(&file_, 5, &position, &rotation, &hold, 0.5f));
  EXPECT_FLOAT_EQ(position.x, 1.0f);
}

TEST_F(GimmickParamFileTest, TypedLookupsGiveTheBlockOrTrackOrTheirDefaults) {
  datawriters::GimmickParamFile f = Sample();
  // A second track under id 12, now in category 1, so that mixing up the two categories would give
  // the wrong key.
  f.AddTrack(1, 12, {{{7, 0, 0}, {}, 0, 1}});
  ASSERT_EQ(Load(datawriters::BuildGimmickParamFile(f)), GIMMICK_PARAM_OK);
  const GimmickParamInts ints = GetGimmickParamInts(&file_, 12);
  ASSERT_EQ(ints.count, 2u);
  EXPECT_EQ(ints.At(0), 3);
  EXPECT_EQ(ints.At(1), 4);
  EXPECT_EQ(ints.At(2), -1);
  // Without an entry (or a file) gimmicks read a block of four -1.
  for (const GimmickParamFile* source : {static_cast<const GimmickParamFile*>(&file_),
                                         static_cast<const GimmickParamFile*>(nullptr)}) {
    const GimmickParamInts none = GetGimmickParamInts(source, 99);
    ASSERT_EQ(none.count, 4u);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(none.At(i), -1);
  }
  // Track A is category 2, track B category 1: each its own.
  EXPECT_FLOAT_EQ(GetGimmickParamTrackA(&file_, 12).keys[1].position[1], 100.0f);
  EXPECT_EQ(GetGimmickParamTrackA(&file_, 12).keys[3].flags, 0) << "keys past the value are absent";
  EXPECT_FLOAT_EQ(GetGimmickParamTrackB(&file_, 12).keys[0].position[0], 7.0f);
  EXPECT_EQ(GetGimmickParamTrackB(&file_, 12).keys[1].flags, 0);
  const GimmickTrack empty = GetGimmickParamTrackA(&file_, 99);
  for (const GimmickTrackKey& key : empty.keys) EXPECT_EQ(key.flags, 0);
}

TEST_F(GimmickParamFileTest, AFullTrackEndsOnItsLastKey) {
  // 32 keys, one a second; the last is a hold key.
  std::vector<GimmickParamKey> keys;
  // Key k has x = k at second k, so the sampled x should equal the time passed in.
  for (uint32_t k = 0; k < 32; ++k) {
    keys.push_back({{static_cast<float>(k), 0, 0}, {}, 60 * k, static_cast<uint8_t>(k == 31 ? 3 : 1)});
  }
  datawriters::GimmickParamFile f;
  f.AddTrack(2, 4, keys);
  ASSERT_EQ(Load(datawriters::BuildGimmickParamFile(f)), GIMMICK_PARAM_OK);
  hxgl::S_VECTOR4 position{}, rotation{};
  bool hold = false;
  // Second 31 is frame 1860, exactly the last key: the track has already ended there, yet the
  // key's hold bit is still reported.
  EXPECT_TRUE(SampleGimmickTrackA(&file_, 4, &position, &rotation, &hold, 31.0f));
  EXPECT_FLOAT_EQ(position.x, 31.0f);
  EXPECT_TRUE(hold) << "on the last key's frame";
  EXPECT_TRUE(SampleGimmickTrackA(&file_, 4, &position, &rotation, &hold, 40.0f));
  EXPECT_FLOAT_EQ(position.x, 31.0f);
  EXPECT_FALSE(hold) << "past the last key's frame";
  EXPECT_FALSE(SampleGimmickTrackA(&file_, 4, &position, &rotation, &hold, 30.5f));
  EXPECT_FLOAT_EQ(position.x, 30.5f);
}

TEST_F(GimmickParamFileTest, ReleasingTheSetFreesTheFile) {
  StageGimmickSet set;
  const std::vector<uint8_t> bytes = datawriters::BuildGimmickParamFile(Sample());
  ASSERT_EQ(LoadGimmickParamFile(&set.paramFile, bytes.data(), static_cast<uint32_t>(bytes.size()), &allocator_),
            GIMMICK_PARAM_OK);
  // One load takes a single block, which the release of the set has to give back.
  EXPECT_EQ(allocator_.LiveBlocks(), 1);
  ReleaseStageGimmicks(&set, &allocator_);
  EXPECT_EQ(allocator_.LiveBlocks(), 0);
  EXPECT_FALSE(IsGimmickParamFileValid(&set.paramFile));
}

}  // namespace
