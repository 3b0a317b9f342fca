// The input maps: their defaults and the game-pad layouts by product name,
// the map files (written by the project's own writer), the pad modes and
// the evaluation of the bindings into the raw pad record.

#include "game/app/input_maps.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pf/os/file.h"
#include "pf/os/path.h"
#include "tests/game/app/input_world.h"
#include "tools/data_writers/input_map_writer.h"

namespace in = pf::input;
using datawriters::InputMapWriter;
using inputtest::InputWorld;
using inputtest::MakePad;

namespace {

const InputSource& SourceA(int32_t map, int32_t entry) { return GetInputMap(map)->entries[entry].a; }
const InputSource& SourceB(int32_t map, int32_t entry) { return GetInputMap(map)->entries[entry].b; }

// ---------------------------------------------------------------- defaults ---

TEST(InputMaps, KeyDefaultsFillEveryListedEntry) {
  InputWorld world;
  const struct {
    int32_t map, entry;
    // Device 8 is the keyboard, with key codes as numbers, such as 57 for Space. Device 10 means
    // no device and leaves a source unbound even where its number is 156.
    int32_t aDevice, aKey;
    int32_t bDevice, bNumber;
  } cases[] = {
      {0, 0, 8, 17, 10, -1},   {0, 10, 8, 42, 10, -1},  {0, 23, 8, 2, 10, -1},   {1, 0, 8, 200, 10, -1},
      {1, 21, 8, 156, 10, -1}, {2, 4, 8, 57, 10, -1},   {2, 7, 8, 28, 8, 156},   {2, 10, 8, 201, 10, 156},
      {2, 16, 8, 88, 10, -1},  {2, 17, 8, 17, 10, 156}, {2, 20, 8, 32, 10, 156}, {2, 9, 8, 15, 10, -1},
  };
  for (int32_t n = 0; n < 3; ++n) ResetInputMap(n);
  EXPECT_EQ(GetInputMap(0)->count, 24);
  EXPECT_EQ(GetInputMap(1)->count, 24);
  EXPECT_EQ(GetInputMap(2)->count, 21);
  for (const auto& c : cases) {
    EXPECT_EQ(SourceA(c.map, c.entry).device, c.aDevice) << c.map << "/" << c.entry;
    EXPECT_EQ(SourceA(c.map, c.entry).number, c.aKey) << c.map << "/" << c.entry;
    EXPECT_EQ(SourceB(c.map, c.entry).device, c.bDevice) << c.map << "/" << c.entry;
    EXPECT_EQ(SourceB(c.map, c.entry).number, c.bNumber) << c.map << "/" << c.entry;
    EXPECT_EQ(GetInputMap(c.map)->entries[c.entry].enabled, 1);
  }
  // No default writes entry 19 of a pad map.
  GetInputMap(0)->entries[19].a.number = 99;
  ResetInputMap(0);
  EXPECT_EQ(SourceA(0, 19).number, 99);
}

// A cleared entry is what the files and the evaluation take for "bound to
// nothing": every byte is known, the padding included, since entries are
// written raw.
TEST(InputMaps, AClearedBindingIsEnabledWithBothSourcesEmpty) {
  InputBinding binding;
  // No byte of a cleared binding is 0xAB, so a byte that the clear skips makes the comparison
  // fail.
  std::memset(&binding, 0xAB, sizeof(binding));
  ClearInputBinding(&binding);
  InputBinding expected;
  std::memset(&expected, 0, sizeof(expected));
  expected.enabled = 1;
  for (InputSource* s : {&expected.a, &expected.b}) {
    s->device = 10;
    s->number = -1;
  }
  EXPECT_EQ(std::memcmp(&binding, &expected, sizeof(binding)), 0);
  ClearInputBinding(nullptr);

  // A fresh map holds cleared entries only.
  InputMap map;
  std::memset(&map, 0xCD, sizeof(map));
  InitInputMapEntries(&map);
  for (const InputBinding& b : map.entries) EXPECT_EQ(std::memcmp(&b, &expected, sizeof(b)), 0);
  EXPECT_EQ(map.count, 0);
  EXPECT_EQ(map.word, 10);
}

// "USB Joystick " with its trailing space selects layout 7. Without the space, or in lower case,
// it gets layout 0 like an unknown name.
TEST(InputMaps, ProductNamesSelectTheirLayoutByExactBytes) {
  const struct {
    const char* name;
    int32_t layout;
  } cases[] = {
      {"ELECOM JC-U1512F/V series", 1},
      {"XBOX 360 For Windows (Controller)", 3},
      {"USB Joystick ", 7},
      {"USB Joystick", 0},
      {"usb joystick ", 0},
      {"Controller (XBOX 360 For Windows)", 10},
      {"USB Dual Vibration Joystick - Twin", 9},
      {"Unknown pad", 0},
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(FindPadLayout(c.name), c.layout) << c.name;
  EXPECT_EQ(PadLayoutValue(7, 4), 6);
  EXPECT_EQ(PadLayoutValue(11, 0), -1);
}

TEST(InputMaps, AnXInputPadGetsItsTriggersAndRightStickOnAxes) {
  InputWorld world;
  world.script.AttachPad(MakePad("XBOX 360 For Windows (Controller)"));
  // The pad has to be attached before this call, which picks the layout by product name and fills
  // the b sources; nothing in the test calls SetPadLayoutDefaults.
  world.Start();
  EXPECT_EQ(GetPadDeviceIndex(0), 0);
  const struct {
    int32_t entry;
    uint8_t axis, pov;
    // The number is an axis, a hat bit or a button, depending on the flags. The mode separates
    // controls that share an axis: entries 7 and 13 both use axis 2, with modes 0 and 1.
    int32_t mode, number;
  } cases[] = {
      {0, 1, 0, 1, 1},  {3, 1, 0, 0, 0},  {7, 1, 0, 0, 2},  {13, 1, 0, 1, 2}, {14, 1, 0, 1, 4}, {15, 1, 0, 0, 4},
      {16, 1, 0, 1, 5}, {17, 1, 0, 0, 5}, {8, 0, 0, 0, 2},  {5, 0, 0, 0, 0},  {4, 0, 0, 0, 7},  {20, 0, 1, 0, 0},
      {22, 0, 1, 0, 1}, {21, 0, 1, 0, 3},
  };
  for (const auto& c : cases) {
    const InputSource& s = SourceB(0, c.entry);
    EXPECT_EQ(s.device, 0) << c.entry;
    EXPECT_EQ(s.axis, c.axis) << c.entry;
    EXPECT_EQ(s.pov, c.pov) << c.entry;
    EXPECT_EQ(s.axisMode, c.mode) << c.entry;
    EXPECT_EQ(s.number, c.number) << c.entry;
  }
  EXPECT_EQ(SourceB(0, 19).device, 10);
}

TEST(InputMaps, ControlsBeyondThePadsButtonsGetNoBinding) {
  InputWorld world;
  // With three buttons the highest usable number is 2, so hat bit 3 is dropped along with button
  // 3, although the pad does have a hat.
  world.script.AttachPad(MakePad("JC-U1012V", 3));
  world.Start();
  // Layout 0: entry 8 is button 0, entry 9 button 1, entry 6 button 3;
  // direction entries 20 (bit 0) and 21 (bit 3) follow the button count too.
  EXPECT_EQ(SourceB(0, 8).number, 0);
  EXPECT_EQ(SourceB(0, 9).number, 1);
  EXPECT_EQ(SourceB(0, 6).device, 10);
  EXPECT_EQ(SourceB(0, 6).number, -1);
  EXPECT_EQ(SourceB(0, 20).pov, 1);
  EXPECT_EQ(SourceB(0, 21).device, 10);
  EXPECT_EQ(SourceB(0, 21).pov, 0);
}

TEST(InputMaps, WithoutASecondDeviceTheSecondPadKeepsItsSources) {
  InputWorld world;
  world.script.AttachPad(MakePad("pad"));
  world.Start();
  EXPECT_EQ(GetPadDeviceIndex(0), 0);
  EXPECT_EQ(GetPadDeviceIndex(1), 10);
  // A recognisable source, button 7 of device 3, shows whether the refused call below touches the
  // map.
  GetInputMap(1)->entries[8].b = InputSource{3, 0, 0, {0, 0}, 0, 7};
  EXPECT_FALSE(SetPadLayoutDefaults(1));
  EXPECT_EQ(GetPadDeviceIndex(1), 10);
  EXPECT_EQ(SourceB(1, 8).device, 3);
  EXPECT_EQ(SourceB(1, 8).number, 7);

  ReleaseInputState();
  // Without the input state even the first pad, which had device 0 before, gets no layout.
  EXPECT_FALSE(SetPadLayoutDefaults(0));
}

TEST(InputMaps, StoringAPadMapMarksTheMapsChanged) {
  InputWorld world;
  ResetInputMap(0);
  ResetInputMap(2);
  // Map 2 is not a pad map, so storing it leaves the changed flag at 0.
  StoreInputMap(2);
  EXPECT_EQ(GetInputMapsChanged(), 0);
  StoreInputMap(0);
  EXPECT_EQ(GetInputMapsChanged(), 1);
  GetInputMap(0)->entries[0].a.number = 5;
  // Brings back what StoreInputMap kept, here the default key 17, over the edited 5.
  RestoreInputMap(0);
  EXPECT_EQ(SourceA(0, 0).number, 17);
  ClearInputMapsChanged();
  EXPECT_EQ(GetInputMapsChanged(), 0);
}

// ------------------------------------------------------------------- files ---

std::string MapPath(int32_t n) {
  char path[pf::os::kMaxPath];
  EXPECT_TRUE(InputMapFilePath(n, path, sizeof(path)));
  return path;
}

// The folder is the path cut at its last backslash. It is created first because opening a file for
// writing does not create folders.
void WriteMapFile(int32_t n, const std::vector<uint8_t>& bytes) {
  char folder[pf::os::kMaxPath];
  std::string path = MapPath(n);
  std::snprintf(folder, sizeof(folder), "%s", path.c_str());
  *std::strrchr(folder, '\\') = '\0';
  pf::os::CreateDirectoryTree(folder);
  std::FILE* file = pf::os::FOpen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  std::fclose(file);
}

// An empty result means a missing or an empty file. The buffer must stay larger than the largest
// map file, 1,076 bytes, or the size checks would see a cut length.
std::vector<uint8_t> ReadMapFile(int32_t n) {
  std::vector<uint8_t> bytes;
  std::FILE* file = pf::os::FOpen(MapPath(n).c_str(), "rb");
  if (file == nullptr) return bytes;
  uint8_t buffer[2048];
  bytes.assign(buffer, buffer + std::fread(buffer, 1, sizeof(buffer), file));
  std::fclose(file);
  return bytes;
}

TEST(InputMapFiles, MapsRoundTripThroughTheirFiles) {
  // A file is 20 bytes plus 44 for each entry: 20 + 24 * 44 = 1,076 for a pad map and 20 + 21 * 44
  // = 944 for map 2.
  const struct {
    int32_t n;
    size_t bytes;
  } cases[] = {{0, 1'076}, {1, 1'076}, {2, 944}};
  for (const auto& c : cases) {
    InputWorld world;
    // The first load finds no file and makes the folder the save writes to.
    EXPECT_FALSE(LoadInputMap(c.n));
    GetInputMap(c.n)->entries[3].b = InputSource{0, 1, 0, {0, 0}, 2, 6};
    const InputMap saved = *GetInputMap(c.n);
    ASSERT_TRUE(SaveInputMap(c.n));
    EXPECT_EQ(ReadMapFile(c.n).size(), c.bytes);
    // Values in both sources are spoiled after the save, so a load that leaves the map alone
    // cannot pass.
    GetInputMap(c.n)->entries[3].b.number = 1;
    GetInputMap(c.n)->entries[5].a.number = 1;
    ASSERT_TRUE(LoadInputMap(c.n));
    EXPECT_EQ(std::memcmp(GetInputMap(c.n)->entries, saved.entries, sizeof(saved.entries)), 0);
    EXPECT_EQ(GetInputMap(c.n)->count, saved.count);
  }
}

TEST(InputMapFiles, AMapWithoutItsCountIsNotWritten) {
  InputWorld world;
  // No reset has run, so map 0 lacks its count of 24 and the save is refused before a file
  // appears.
  EXPECT_FALSE(SaveInputMap(0));
  EXPECT_TRUE(ReadMapFile(0).empty());
  EXPECT_FALSE(SaveInputMap(3));
}

TEST(InputMapFiles, AFileOfTheWrongSizeGivesTheDefaults) {
  for (const size_t size : {size_t{1'075}, size_t{1'077}, size_t{0}, size_t{20}}) {
    InputWorld world;
    std::vector<uint8_t> bytes = InputMapWriter(24).AddEmpty(24).Build();
    // The correct 1,076 bytes are cut or padded to one short, one over, none, or just the 20 bytes
    // ahead of the entries.
    bytes.resize(size, 0);
    WriteMapFile(0, bytes);
    EXPECT_FALSE(LoadInputMap(0)) << size;
    EXPECT_EQ(GetInputMap(0)->count, 24) << size;
    EXPECT_EQ(SourceA(0, 0).number, 17) << size;
  }
}

TEST(InputMapFiles, ADifferingCountGivesTheDefaultsThenTheFilesEntries) {
  InputWorld world;
  // The claimed count of 99 is wrong, but with 24 entries written the file still has the right
  // size.
  InputMapWriter writer(99);
  writer.SetPadDevices(1, 0).SetFlag(1);
  for (uint32_t e = 0; e < 24; ++e) writer.Add(e, {8, 0, 0, 0, static_cast<int32_t>(e == 4 ? 30 : 17)});
  WriteMapFile(0, writer.Build());
  EXPECT_TRUE(LoadInputMap(0));
  EXPECT_EQ(GetInputMap(0)->count, 24);
  // The file's flag of 1 is not taken over, while its two pad device indices are.
  EXPECT_EQ(GetInputMap(0)->flag, 0);
  EXPECT_EQ(GetInputMap(0)->word, 10);
  EXPECT_EQ(GetPadDeviceIndex(0), 1);
  EXPECT_EQ(GetPadDeviceIndex(1), 0);
  EXPECT_EQ(SourceA(0, 4).number, 30);
  // The default key of this entry is 42, so 17 proves that the file's entries replaced the
  // defaults.
  EXPECT_EQ(SourceA(0, 10).number, 17);
}

// A file that claims fewer entries than it holds gives only those: the
// defaults stay in the others.
TEST(InputMapFiles, ASmallerCountReadsOnlyTheClaimedEntries) {
  InputWorld world;
  // Only 20 entries are claimed, but all 24 are written so that the file passes the size check.
  InputMapWriter writer(20);
  for (uint32_t e = 0; e < 24; ++e) writer.Add(e, {8, 0, 0, 0, 40});
  WriteMapFile(0, writer.Build());
  EXPECT_TRUE(LoadInputMap(0));
  EXPECT_EQ(GetInputMap(0)->count, 24);
  EXPECT_EQ(SourceA(0, 0).number, 40);
  EXPECT_EQ(SourceA(0, 18).number, 40);
  EXPECT_EQ(SourceA(0, 19).number, 40);
  const int32_t defaults[] = {3, 4, 16, 2};  // entries 20..23 of pad 1
  for (int32_t e = 20; e < 24; ++e) EXPECT_EQ(SourceA(0, e).number, defaults[e - 20]) << e;
}

TEST(InputMapFiles, EntryIndicesBeyondTheMapAreNeverStored) {
  InputWorld world;
  InputMapWriter writer(21);
  // Each entry carries its own index. Entry 2 is written as 24 + 2 = 26 and entry 3 as 0xFFFFFFFF,
  // both past the map's 24 slots; the load skips them and still succeeds.
  for (uint32_t e = 0; e < 21; ++e) writer.Add(e == 2 ? 24 + e : (e == 3 ? 0xFFFFFFFFu : e), {8, 0, 0, 0, 40});
  WriteMapFile(2, writer.Build());
  // The reset gives entries 2 and 3 their default keys 203 and 205, which the checks below must
  // find unchanged.
  ResetInputMap(2);
  EXPECT_TRUE(LoadInputMap(2));
  EXPECT_EQ(SourceA(2, 0).number, 40);
  EXPECT_EQ(SourceA(2, 2).number, 203);
  EXPECT_EQ(SourceA(2, 3).number, 205);
  // Map 2 counts 21 entries in an array of 24, and the spare slots stay cleared.
  EXPECT_EQ(GetInputMap(2)->entries[21].a.number, -1);
  EXPECT_EQ(GetInputMap(2)->entries[23].a.number, -1);
}

TEST(InputMapFiles, AMissingFileCreatesTheFolderAndGivesTheDefaults) {
  InputWorld world;
  std::string folder = MapPath(1);
  folder.resize(folder.rfind('\\') + 1);
  ASSERT_EQ(pf::os::GetFileAttributes(folder.c_str()), pf::os::kInvalidFileAttributes);
  EXPECT_FALSE(LoadInputMap(1));
  EXPECT_NE(pf::os::GetFileAttributes(folder.c_str()) & pf::os::kAttributeDirectory, 0u);
  EXPECT_EQ(SourceA(1, 0).number, 200);
  EXPECT_EQ(GetInputMap(1)->count, 24);
}

TEST(InputMapFiles, WithoutADocumentsFolderTheMapStaysAsItIs) {
  InputWorld world;
  ResetInputMap(0);
  // 77 differs from the default 17, so it tells an untouched map from a reset one. A missing file
  // brings the defaults, but a missing documents folder must not.
  GetInputMap(0)->entries[0].a.number = 77;
  pf::os::SetDocumentsFolderHidden(true);
  EXPECT_FALSE(LoadInputMap(0));
  EXPECT_FALSE(SaveInputMap(0));
  pf::os::SetDocumentsFolderHidden(false);
  EXPECT_EQ(SourceA(0, 0).number, 77);
}

}  // namespace
