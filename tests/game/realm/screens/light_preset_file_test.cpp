// The light-preset file: which records a file image yields, and the two
// windows that read it through the archive (the costume list its record 0,
// the appearance window records 0, 2 and 4), with refused files leaving
// their presets as they were.

#include "game/realm/screens/light_preset_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/math/vector4.h"
#include "engine/core/memory/program_heap.h"
#include "game/app/scene_menu_model.h"
#include "game/realm/screens/change_costume_list_window.h"
#include "game/realm/screens/select_protector_win.h"
#include "game/render/light/light_manager.h"
#include "game/realm/screens/various_setting_window.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tools/data_writers/le_bytes.h"
#include "tools/data_writers/light_preset_file_writer.h"

namespace {

using datawriters::LightPresetRecord;

// Record n filled with n + 1, so every record and the header differ.
std::vector<LightPresetRecord> Records(int32_t count) {
  std::vector<LightPresetRecord> records(static_cast<size_t>(count));
  // Filling starts at 1, which leaves 0 free to mean a refused read in the tables below.
  for (int32_t n = 0; n < count; ++n) records[static_cast<size_t>(n)].fill(static_cast<uint8_t>(n + 1));
  return records;
}

// Takes the image by value, so the caller's file stays intact. The data offset is the four-byte
// little-endian field at byte 12, the last of the 16-byte header.
Bytes WithOffset(Bytes file, uint32_t offset) {
  datawriters::PutLe(&file, 12, offset, 4);
  return file;
}

TEST(LightPresetFileTest, OnlyRecordsWhollyInsideTheFileAreRead) {
  // Six records behind a header padded to 32 bytes: 32 + 576 = 608 bytes.
  const Bytes file = datawriters::BuildLightPresetFile(Records(6), 32);
  ASSERT_EQ(file.size(), 608u);
  struct Case {
    const char* what;
    Bytes image;
    int32_t index;
    int32_t filledWith;  // 0: refused
  };
  // Index 44739243 times 96 is 4,294,967,328, or 2^32 + 32. In 32 bits it would wrap to 32 and,
  // with the data offset of 32, seem to lie at byte 64 inside the file. Likewise 0xFFFFFFF0 + 96
  // would wrap to 80. An offset of 608 points just behind the last byte and leaves no room for a
  // record.
  const Case cases[] = {
      {"first record past the padding", file, 0, 1},
      {"last record", file, 5, 6},
      {"one past the last", file, 6, 0},
      {"negative index", file, -1, 0},
      {"index whose offset wraps 32 bits", file, 44739243, 0},
      {"last record cut by one byte", Bytes(file.begin(), file.end() - 1), 5, 0},
      {"header only", Bytes(file.begin(), file.begin() + 16), 0, 0},
      {"header cut", Bytes(file.begin(), file.begin() + 15), 0, 0},
      {"empty", Bytes{}, 0, 0},
      {"data offset inside the header", WithOffset(file, 12), 0, 0},
      {"data offset past the end", WithOffset(file, 609), 0, 0},
      {"data offset near 4 GiB", WithOffset(file, 0xFFFFFFF0u), 0, 0},
      {"data offset at the end", WithOffset(file, 608), 0, 0},
  };
  for (const Case& c : cases) {
    uint8_t out[kLightPresetBytes];
    // 0xA5 matches none of the fills 1 to 6, so a refused read that had copied part of a record
    // would be noticed.
    std::fill(std::begin(out), std::end(out), 0xA5);
    // An empty image is passed as a null pointer with size 0, so the reader must check the size
    // before it touches the header.
    const bool read = ReadLightPresetRecord(c.image.empty() ? nullptr : c.image.data(),
                                            static_cast<uint32_t>(c.image.size()), c.index, out);
    EXPECT_EQ(read, c.filledWith != 0) << c.what;
    const uint8_t expected = c.filledWith != 0 ? static_cast<uint8_t>(c.filledWith) : 0xA5;
    // ASSERT stops at the first wrong byte, where EXPECT could report the same fault 96 times.
    for (uint8_t byte : out) ASSERT_EQ(byte, expected) << c.what;
  }
}

class LightPresetLoadTest : public ArchiveFixture {
 protected:
  // An empty `file` means an archive without that id, which is how the tests get a missing file.
  // File 1 is added in either case, so the archive has an entry. A failed ASSERT here leaves this
  // helper but not the test that called it.
  void Install(const Bytes& file, int32_t fileId = kLightPresetFileId) {
    datawriters::LinkDataArchiveWriter archive;
    if (!file.empty()) archive.AddStored(fileId, file);
    archive.AddStored(1, Bytes{1});
    ASSERT_TRUE(WriteArchive(archive));
    ASSERT_TRUE(InitFileSystem());
  }
};

TEST_F(LightPresetLoadTest, TheWindowsTakeTheirRecordsFromTheDataOffset) {
  // A header of 48 bytes: the file's first 96 bytes are header, padding
  // and the start of record 0, never a record of their own.
  Install(datawriters::BuildLightPresetFile(Records(5), 48));

  CUiDominyChangeCostumeListWindow costumes;
  // SetUp is what loads the costume list's preset. The appearance window has a separate call whose
  // result can be checked.
  costumes.SetUp();
  for (uint8_t byte : costumes.lightPreset) ASSERT_EQ(byte, 1);

  CDominyVariousSettingWindow appearance;
  ASSERT_TRUE(appearance.LoadLightPresets());
  // Records 0, 2 and 4 carry the fills 1, 3 and 5. Reading three records in a row would give 1, 2
  // and 3.
  const uint8_t expected[kLightPresets] = {1, 3, 5};
  for (int32_t p = 0; p < kLightPresets; ++p) {
    for (uint8_t byte : appearance.lightPresets[p]) ASSERT_EQ(byte, expected[p]) << p;
  }
}

TEST_F(LightPresetLoadTest, ARefusedFileLeavesEveryPresetAsItWas) {
  struct Case {
    const char* what;
    Bytes file;
  };
  const Bytes four = datawriters::BuildLightPresetFile(Records(4));
  const Case cases[] = {
      {"no file", Bytes{}},
      // Records 0 and 2 are there, record 4 is not: all or none.
      {"four records", four},
      {"offset past the end", WithOffset(four, 0x7FFFFFFFu)},
      {"header cut", Bytes(four.begin(), four.begin() + 15)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The archive of the previous case has to be let go before Install writes and opens the next
    // one.
    ShutdownFileSystem();
    Install(c.file);
    CDominyVariousSettingWindow appearance;
    // 0xEE matches none of the fills 1 to 4, so a preset overwritten before the refusal would
    // show.
    for (auto& preset : appearance.lightPresets) std::fill(std::begin(preset), std::end(preset), 0xEE);
    EXPECT_FALSE(appearance.LoadLightPresets());
    for (const auto& preset : appearance.lightPresets) {
      for (uint8_t byte : preset) ASSERT_EQ(byte, 0xEE);
    }
    CUiDominyChangeCostumeListWindow costumes;
    std::fill(std::begin(costumes.lightPreset), std::end(costumes.lightPreset), 0xEE);
    // The preset is filled before SetUp runs, so a refused load must leave the fill in place.
    costumes.SetUp();
    // The costume list needs only record 0, which the four-record file has.
    const uint8_t costumeExpected = c.file == four ? 1 : 0xEE;
    for (uint8_t byte : costumes.lightPreset) ASSERT_EQ(byte, costumeExpected);
  }
}

// The armour selection's camera targets: file 30412 of the same layout,
// its first 30 records over the two gender tables, all or none.
TEST_F(LightPresetLoadTest, TheArmourCameraTargetsTakeThirtyRecordsOrNone) {
  struct Case {
    const char* what;
    Bytes file;
    bool loads;
  };
  // The two tables of 15 entries need 30 records. One more is ignored, and one fewer refuses the
  // whole file even though the first table could be filled.
  const Case cases[] = {
      {"thirty records", datawriters::BuildLightPresetFile(Records(30), 32), true},
      {"thirty-one records", datawriters::BuildLightPresetFile(Records(31)), true},
      {"twenty-nine records", datawriters::BuildLightPresetFile(Records(29)), false},
      {"no file", Bytes{}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShutdownFileSystem();
    Install(c.file, kProtectorTargetFileId);
    ProtectorCameraTargets targets;
    // The reset gives the targets known contents, and the copy taken next lets a refused load be
    // compared over the whole structure.
    ResetProtectorCameraTargets(&targets);
    const ProtectorCameraTargets before = targets;
    ASSERT_EQ(LoadProtectorCameraTargets(&targets), c.loads);
    if (!c.loads) {
      EXPECT_EQ(std::memcmp(&targets, &before, sizeof targets), 0);
      continue;
    }
    // Record n (filled with n + 1) is entry n % 15 of table n / 15.
    for (int32_t n : {0, 14, 15, 29}) {
      // The four numbers are the first and last entries of both tables. Record 14 ends table 0
      // with fill 15, and record 15 opens table 1 with fill 16, so a wrong split between the
      // tables would be caught.
      const auto* bytes = reinterpret_cast<const uint8_t*>(GetProtectorItemSlot(&targets, n / 15, n % 15));
      EXPECT_TRUE(std::all_of(bytes, bytes + sizeof(ProtectorCameraTarget),
                              [n](uint8_t b) { return b == n + 1; }))
          << n;
    }
  }
}

// ------------------------------------------------------ the preview lights

class PreviewLightsTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kHeapBytes = 8u << 20;
  void SetUp() override {
    // The 16 spare bytes leave room to move the start up to a 16-byte boundary. Adding 15 and
    // clearing the low four bits does that: an address ending in 0x8 moves up to the next one
    // ending in 0x0.
    arena_ = std::make_unique<uint8_t[]>(kHeapBytes + 16);
    auto* base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(arena_.get()) + 15) & ~uintptr_t{15});
    // The heap is ready before the light manager is created, and TearDown undoes the two in
    // reverse order.
    ASSERT_TRUE(GetProgramHeap().heap.Init(base, kHeapBytes, true));
    lights_ = CreateLightManager();
    ASSERT_NE(lights_, nullptr);
    lights_->InitDefaults();
  }
  void TearDown() override {
    DestroyLightManager();
    // The program heap outlives the fixture, so it must let go of the arena before `arena_` frees
    // that memory.
    GetProgramHeap().heap.Init(nullptr, 0);
  }
  // Within this class the name Bytes means this function and hides the file image type used above.
  // The copy takes 96 bytes, which is the preset's 24 floats: 4 ambient, 12 colour, 6 angle and 2
  // single values.
  static std::array<uint8_t, kLightPresetBytes> Bytes(const ModelLightPreset& preset) {
    std::array<uint8_t, kLightPresetBytes> bytes{};
    std::memcpy(bytes.data(), &preset, bytes.size());
    return bytes;
  }
  static ModelLightPreset Sample() {
    return ModelLightPreset{{0.1f, 0.2f, 0.3f, 1.0f},
                            {{1.0f, 0.5f, 0.25f, 1.0f}, {0.5f, 0.4f, 0.3f, 1.0f}, {0.2f, 0.1f, 0.0f, 1.0f}},
                            {{90.0f, 0.0f}, {0.0f, 90.0f}, {180.0f, 45.0f}},
                            0.5f,
                            2.0f};
  }
  // Copied colours are compared exactly. Directions are computed from the angles in degrees, so
  // they are compared with a small tolerance.
  void ExpectLitBy(const ModelLightPreset& p, const char* what) {
    const float* ambient = lights_->GetAmbient(0);
    ASSERT_NE(ambient, nullptr);
    for (int32_t c = 0; c < 4; ++c) EXPECT_EQ(ambient[c], p.ambient[c]) << what << " ambient " << c;
    for (uint32_t s = 0; s < 3; ++s) {
      const DirectionalSlot* slot = lights_->GetDirectionalSlot(0, s);
      ASSERT_NE(slot, nullptr);
      hxgl::S_VECTOR4 want{};
      hxgl::DirFromAnglesDeg(&want, p.angles[s][0], p.angles[s][1]);
      EXPECT_FLOAT_EQ(slot->light.direction[0], want.x) << what << " light " << s;
      EXPECT_FLOAT_EQ(slot->light.direction[1], want.y) << what << " light " << s;
      EXPECT_FLOAT_EQ(slot->light.direction[2], want.z) << what << " light " << s;
      for (int32_t c = 0; c < 4; ++c) EXPECT_EQ(slot->light.colour[c], p.colours[s][c]) << what << " light " << s;
    }
  }
  std::unique_ptr<uint8_t[]> arena_;
  // Not owned through this pointer: DestroyLightManager ends the manager in TearDown.
  LightManager* lights_ = nullptr;
};

TEST_F(PreviewLightsTest, ARecordLightsTheAmbientAndTheThreeDirections) {
  const ModelLightPreset p = Sample();
  const auto bytes = Bytes(p);
  ASSERT_TRUE(ApplyPreviewLights(bytes.data()));
  ExpectLitBy(p, "the record");
}

TEST_F(PreviewLightsTest, ARecordWithAValueThatIsNoNumberLeavesTheLightsAsTheyWere) {
  const ModelLightPreset before = Sample();
  const auto good = Bytes(before);
  // A good record is applied first, so the lights hold known values against which a later refusal
  // can be checked.
  ASSERT_TRUE(ApplyPreviewLights(good.data()));
  struct Case {
    const char* what;
    size_t floatIndex;
    float value;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The indexes count floats from the start of the preset: 0 is ambient, 7 the fourth value of the
  // first colour, 17 the second angle of the first light and 23 the last float. With the bad value
  // at the very end, a version that applied the ambient before checking the rest would show 0.9.
  for (const Case& c : {Case{"ambient NaN", 0, nan}, Case{"colour infinity", 7, inf}, Case{"angle NaN", 17, nan},
                        Case{"gamma -infinity", 23, -inf}}) {
    ModelLightPreset bad = Sample();
    for (float& v : bad.ambient) v = 0.9f;  // what a wrongly taken record would show
    float* floats = reinterpret_cast<float*>(&bad);
    floats[c.floatIndex] = c.value;
    const auto bytes = Bytes(bad);
    EXPECT_FALSE(ApplyPreviewLights(bytes.data())) << c.what;
    ExpectLitBy(before, c.what);
  }
  EXPECT_FALSE(ApplyPreviewLights(nullptr));
  ExpectLitBy(before, "null");
}

TEST(PreviewLightsWithoutManagerTest, ARecordWithoutALightManagerIsHarmless) {
  // Depends on the fixture above destroying its manager, because the tests share one process.
  ASSERT_EQ(GetLightManager(), nullptr);
  std::array<uint8_t, kLightPresetBytes> bytes{};
  // Zero bytes are finite floats, so the record is accepted. True therefore says that the record
  // was valid, not that lights were changed.
  EXPECT_TRUE(ApplyPreviewLights(bytes.data()));
}

}  // namespace
