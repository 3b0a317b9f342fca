/*
 * Checks how the game settings record is filled from the registry, saved back to it, and changed
 * by the preset and setter functions. The record that GetGameSettings gives is shared by the
 * tests, so the fixture resets it before a test body runs. Load cases put raw values in the
 * registry, load, then read one field of the record; save cases go the other way, from a stored
 * field to the registry value. The remaining tests work on the record or the key path directly,
 * without a load or save.
 */
#include "game/app/game_settings.h"

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/data/tables/builtin_text_images.h"
#include "game/data/tables/builtin_text_tables.h"
#include "platform/testkit/sandbox.h"
#include "pf/reg.h"

namespace {

// The key the built-in maker and product words name.
const std::string kGraphicKey = "Software\\Brenmarch\\Ashcrown\\Graphic Setting";
// Written out as a literal so that the key path test compares BuildRegistryKeyPath with fixed text
// rather than with its own result.
const std::string kSoundKey = "Software\\Brenmarch\\Ashcrown\\Sound Setting";

struct Value {
  bool sound;  // "Sound Setting" rather than "Graphic Setting"
  const char* name;
  // Unsigned, as the registry calls take it, so a negative setting is given by its bit pattern:
  // 0xFFFFFFFF stands for -1.
  uint32_t value;
};

// Writes past the settings code, so a test can store values that a save would change or skip. A
// failed ASSERT here returns from Put only; the calling test goes on.
void Put(const Value& v) {
  pf::reg::Key key = 0;
  ASSERT_EQ(pf::reg::CreateKey(pf::reg::RootKey::kCurrentUser, (v.sound ? kSoundKey : kGraphicKey).c_str(), &key),
            0u);
  ASSERT_EQ(pf::reg::SetDword(key, v.name, v.value), 0u);
  pf::reg::CloseKey(key);
}

// Reads the registry itself, not the record. A key that can't be opened and a value that can't be
// read both give nullopt, which is how tests check that nothing was written.
std::optional<uint32_t> Get(bool sound, const char* name) {
  pf::reg::Key key = 0;
  if (pf::reg::OpenKey(pf::reg::RootKey::kCurrentUser, (sound ? kSoundKey : kGraphicKey).c_str(), &key) != 0) {
    return std::nullopt;
  }
  uint32_t value = 0;
  const bool found = pf::reg::QueryDword(key, name, &value) == 0;
  pf::reg::CloseKey(key);
  return found ? std::optional<uint32_t>(value) : std::nullopt;
}

// Takes a pointer to member, so tables of cases can name the field they check as data.
int32_t Field(std::atomic<int32_t> GameSettings::*field) { return (GetGameSettings().*field).load(); }

class GameSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registration comes before the validation below. The key path is made from built-in words, so
    // both come before any load or save.
    RegisterBuiltinTextImages();
    // A fatal failure in SetUp makes GoogleTest skip the test body.
    ASSERT_TRUE(ValidateBuiltinTextTables());
    // Removes what an earlier test in the same process left in the shared record.
    InitSettingsDefaults(GetGameSettings());
  }
  // As a member it is constructed before SetUp and destroyed after TearDown, so it spans all the
  // registry work of a test.
  pf::testkit::Sandbox sandbox_;
};

// ------------------------------------------------------------------ loading ---

TEST_F(GameSettingsTest, AnEmptyRegistryGivesTheDefaultsAndWritesBackOnlyTheWriteBackValues) {
  LoadRegistrySettings(true);

  // A separate record filled by the same function: the loop compares with whatever the defaults
  // are, while the literals further down pin the values written back.
  GameSettings expected;
  InitSettingsDefaults(expected);
  for (auto field : {&GameSettings::movieMode, &GameSettings::bgmVolume, &GameSettings::seVolume,
                     &GameSettings::voiceVolume, &GameSettings::resolution, &GameSettings::windowMode,
                     &GameSettings::filter, &GameSettings::setting, &GameSettings::character, &GameSettings::fog,
                     &GameSettings::lod, &GameSettings::texture, &GameSettings::shadow, &GameSettings::shader,
                     &GameSettings::vsync, &GameSettings::postEffect}) {
    EXPECT_EQ(Field(field), (expected.*field).load());
  }

  EXPECT_EQ(Get(false, "WindowMode"), 0u);
  EXPECT_EQ(Get(false, "Vsync"), 1u);
  EXPECT_EQ(Get(false, "MovieMode"), 0u);
  EXPECT_EQ(Get(false, "PostEffect"), 1u);
  EXPECT_EQ(Get(true, "BgmVolume"), 15u);
  EXPECT_EQ(Get(true, "SeVolume"), 15u);
  EXPECT_EQ(Get(true, "VoiceVolume"), 15u);
  // These nine are loaded too, but a missing one stays missing in the registry after the load.
  for (const char* name : {"Resolution", "Filter", "Setting", "Character", "Fog", "LOD", "Texture", "Shadow",
                           "Shader"}) {
    EXPECT_EQ(Get(false, name), std::nullopt) << name;
  }
}

struct LoadCase {
  const char* name;
  std::vector<Value> stored;
  // Passed to LoadRegistrySettings. With false, resolution and vsync are not read: a stored
  // resolution of 7 leaves the record's 5 in place.
  bool withDisplay;
  // The record's value before the load, when the case needs one.
  std::optional<std::pair<std::atomic<int32_t> GameSettings::*, int32_t>> before;
  std::atomic<int32_t> GameSettings::*field;
  int32_t expected;

  // GoogleTest finds this friend by argument-dependent lookup and prints the name instead of the
  // raw bytes of the case.
  friend void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }
};

class GameSettingsLoadTest : public GameSettingsTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(GameSettingsLoadTest, ReadsTheValueOrItsDefault) {
  const LoadCase& c = GetParam();
  for (const Value& v : c.stored) Put(v);
  // Must come after SetUp's defaults and before the load. A starting value unlike the fallback
  // tells "left alone" from "replaced": with filter at 0, a stored 3 leaves 0 but a stored 9 gives
  // 1.
  if (c.before) (GetGameSettings().*(c.before->first)).store(c.before->second);
  LoadRegistrySettings(c.withDisplay);
  EXPECT_EQ(Field(c.field), c.expected);
}

// Setting decides where the details come from. With 3 they are read one by one, each with its own
// range, so fog 2 is kept while character 7 falls back to 1 and shadow 2 to 0. With 2 the preset
// wins, so a stored character 0 still gives 2; a stored post effect is the exception. Case names
// become part of the test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Values, GameSettingsLoadTest,
    ::testing::Values(
        LoadCase{"CustomPresetRejectsCharacter7", {{false, "Setting", 3}, {false, "Character", 7}}, true, {},
                 &GameSettings::character, 1},
        LoadCase{"CustomPresetReadsFog", {{false, "Setting", 3}, {false, "Fog", 2}}, true, {},
                 &GameSettings::fog, 2},
        LoadCase{"CustomPresetRejectsShadow2", {{false, "Setting", 3}, {false, "Shadow", 2}}, true, {},
                 &GameSettings::shadow, 0},
        LoadCase{"CustomPresetKeepsSetting3", {{false, "Setting", 3}}, true, {}, &GameSettings::setting, 3},
        LoadCase{"Preset2IgnoresStoredCharacter", {{false, "Setting", 2}, {false, "Character", 0}}, true, {},
                 &GameSettings::character, 2},
        LoadCase{"Preset2GivesShadow1", {{false, "Setting", 2}, {false, "Shadow", 0}}, true, {},
                 &GameSettings::shadow, 1},
        LoadCase{"Setting4ReadsAsPreset1", {{false, "Setting", 4}}, true, {}, &GameSettings::setting, 1},
        LoadCase{"StoredPostEffectWinsOverThePreset", {{false, "Setting", 2}, {false, "PostEffect", 0}}, true, {},
                 &GameSettings::postEffect, 0},
        LoadCase{"Filter3LeavesTheRecordAlone", {{false, "Filter", 3}}, true, {{&GameSettings::filter, 0}},
                 &GameSettings::filter, 0},
        LoadCase{"Filter9ReadsAs1", {{false, "Filter", 9}}, true, {{&GameSettings::filter, 0}},
                 &GameSettings::filter, 1},
        LoadCase{"Filter2", {{false, "Filter", 2}}, true, {}, &GameSettings::filter, 2},
        LoadCase{"Resolution11ReadsAs3", {{false, "Resolution", 11}}, true, {{&GameSettings::resolution, 5}},
                 &GameSettings::resolution, 3},
        LoadCase{"Resolution10", {{false, "Resolution", 10}}, true, {}, &GameSettings::resolution, 10},
        LoadCase{"ResolutionOnlyWithTheDisplayValues", {{false, "Resolution", 7}}, false,
                 {{&GameSettings::resolution, 5}}, &GameSettings::resolution, 5},
        LoadCase{"MissingResolutionReadsAs3", {}, true, {{&GameSettings::resolution, 5}},
                 &GameSettings::resolution, 3},
        LoadCase{"WindowMode1", {{false, "WindowMode", 1}}, true, {}, &GameSettings::windowMode, 1},
        LoadCase{"WindowMode2ReadsAs0", {{false, "WindowMode", 2}}, true, {}, &GameSettings::windowMode, 0},
        LoadCase{"Vsync2", {{false, "Vsync", 2}}, true, {}, &GameSettings::vsync, 2},
        LoadCase{"VsyncOnlyWithTheDisplayValues", {{false, "Vsync", 2}}, false, {}, &GameSettings::vsync, 1},
        LoadCase{"MovieMode3ReadsAs0", {{false, "MovieMode", 3}}, true, {}, &GameSettings::movieMode, 0},
        LoadCase{"BgmVolume16ReadsAs15", {{true, "BgmVolume", 16}}, true, {}, &GameSettings::bgmVolume, 15},
        LoadCase{"NegativeSeVolumeReadsAs15", {{true, "SeVolume", 0xFFFFFFFFu}}, true, {},
                 &GameSettings::seVolume, 15},
        LoadCase{"VoiceVolume0", {{true, "VoiceVolume", 0}}, true, {}, &GameSettings::voiceVolume, 0},
        // The group matters: a volume under the graphics key is not read.
        LoadCase{"VolumeUnderTheWrongGroup", {{false, "BgmVolume", 3}}, true, {}, &GameSettings::bgmVolume, 15}),
    [](const auto& info) { return std::string(info.param.name); });

// Write-back fills in missing values only: the record takes 1, while the registry keeps the stored
// 7.
TEST_F(GameSettingsTest, AnOutOfRangeWriteBackValueIsNotRewritten) {
  Put({false, "Vsync", 7});
  LoadRegistrySettings(true);
  EXPECT_EQ(Field(&GameSettings::vsync), 1);
  EXPECT_EQ(Get(false, "Vsync"), 7u);
}

TEST_F(GameSettingsTest, TheFrameRateFollowsVsync) {
  for (const auto& [vsync, ticks] : std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {1, 1}, {2, 2}}) {
    GetGameSettings().vsync.store(vsync);
    EXPECT_EQ(GetSettingsTicksPerFrame(), ticks) << vsync;
  }
}

// ------------------------------------------------------------------- saving ---

struct SaveCase {
  const char* name;
  std::atomic<int32_t> GameSettings::*field;
  int32_t value;
  bool sound;
  const char* valueName;
  // Nothing is stored before the save, so nullopt afterwards means the save skipped the value.
  std::optional<uint32_t> written;  // nullopt: not written

  friend void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }
};

class GameSettingsSaveTest : public GameSettingsTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(GameSettingsSaveTest, WritesByTheValuesSaveRule) {
  const SaveCase& c = GetParam();
  (GetGameSettings().*(c.field)).store(c.value);
  SaveRegistrySettings();
  EXPECT_EQ(Get(c.sound, c.valueName), c.written);
}

// Saving follows three patterns. A volume is clamped to the nearer end: -2 gives 0, 20 gives 15.
// Vsync, window mode, movie mode and post effect are replaced by a fallback, as vsync 5 is by 1.
// The others are skipped when out of range, as resolution 11 is. The save range can be wider than
// the load range: setting 4 is written, yet loads as 1.
INSTANTIATE_TEST_SUITE_P(
    Values, GameSettingsSaveTest,
    ::testing::Values(SaveCase{"SeVolumeMinus2Writes0", &GameSettings::seVolume, -2, true, "SeVolume", 0u},
                      SaveCase{"BgmVolume20Writes15", &GameSettings::bgmVolume, 20, true, "BgmVolume", 15u},
                      SaveCase{"Vsync5Writes1", &GameSettings::vsync, 5, false, "Vsync", 1u},
                      SaveCase{"WindowMode2Writes0", &GameSettings::windowMode, 2, false, "WindowMode", 0u},
                      SaveCase{"MovieMode3Writes0", &GameSettings::movieMode, 3, false, "MovieMode", 0u},
                      SaveCase{"PostEffectMinus1Writes1", &GameSettings::postEffect, -1, false, "PostEffect", 1u},
                      SaveCase{"Resolution10IsWritten", &GameSettings::resolution, 10, false, "Resolution", 10u},
                      SaveCase{"Resolution11IsNotWritten", &GameSettings::resolution, 11, false, "Resolution",
                               std::nullopt},
                      SaveCase{"Filter3IsWritten", &GameSettings::filter, 3, false, "Filter", 3u},
                      SaveCase{"Setting4IsWritten", &GameSettings::setting, 4, false, "Setting", 4u},
                      SaveCase{"Shadow3IsNotWritten", &GameSettings::shadow, 3, false, "Shadow", std::nullopt},
                      SaveCase{"NegativeCharacterIsNotWritten", &GameSettings::character, -1, false, "Character",
                               std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameSettingsTest, SavedValuesLoadBack) {
  GameSettings& settings = GetGameSettings();
  settings.resolution.store(7);
  settings.windowMode.store(1);
  settings.vsync.store(2);
  settings.filter.store(0);
  // Has to be 3 for the details below to survive: with preset 2, for example, the load would give
  // character 2 and shadow 1 whatever was stored.
  settings.setting.store(3);
  settings.character.store(2);
  settings.fog.store(0);
  settings.lod.store(2);
  settings.texture.store(0);
  settings.shadow.store(1);
  settings.shader.store(2);
  settings.movieMode.store(1);
  settings.bgmVolume.store(3);
  settings.seVolume.store(4);
  settings.voiceVolume.store(5);
  settings.postEffect.store(2);
  SaveRegistrySettings();

  // Wipes the record, so the values checked below must have come through the registry.
  InitSettingsDefaults(settings);
  LoadRegistrySettings(true);
  const std::vector<std::pair<std::atomic<int32_t> GameSettings::*, int32_t>> expected = {
      {&GameSettings::resolution, 7}, {&GameSettings::windowMode, 1}, {&GameSettings::vsync, 2},
      {&GameSettings::filter, 0},     {&GameSettings::setting, 3},    {&GameSettings::character, 2},
      {&GameSettings::fog, 0},        {&GameSettings::lod, 2},        {&GameSettings::texture, 0},
      {&GameSettings::shadow, 1},     {&GameSettings::shader, 2},     {&GameSettings::movieMode, 1},
      {&GameSettings::bgmVolume, 3},  {&GameSettings::seVolume, 4},   {&GameSettings::voiceVolume, 5},
      {&GameSettings::postEffect, 2}};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(Field(expected[i].first), expected[i].second) << i;
}

// ---------------------------------------------------------- key and presets ---

TEST_F(GameSettingsTest, TheKeyPathIsRefusedRatherThanCut) {
  char path[kRegistryPathBytes];
  ASSERT_TRUE(BuildRegistryKeyPath(path, sizeof(path), kSoundSettingGroup));
  EXPECT_EQ(std::string(path), kSoundKey);
  // Too small on purpose: the full path has 41 characters and needs 42 bytes with its terminator.
  char small[20];
  EXPECT_FALSE(BuildRegistryKeyPath(small, sizeof(small), kSoundSettingGroup));
  // The array starts uninitialised, so the refused call itself has to leave an empty string, not a
  // partial path.
  EXPECT_STREQ(small, "");
}

struct PresetCase {
  int32_t level;
  int32_t setting;
  // character, fog, lod, texture, shadow, shader, post effect
  std::array<int32_t, 7> details;
};

TEST_F(GameSettingsTest, QualityPresetsSetTheirDetailValues) {
  // Details start at values no preset uses, so "unchanged" shows.
  constexpr std::array<int32_t, 7> kMarked = {9, 9, 9, 9, 9, 9, 9};
  // Levels 0 to 2 set the details to the level itself, except shadow, which is 0, 0 and 1. Levels
  // 3 and -1 store the setting but leave the details at 9. Level 4 changes nothing, so the setting
  // stays at the 8 it starts from.
  const PresetCase cases[] = {
      {0, 0, {0, 0, 0, 0, 0, 0, 0}},     {1, 1, {1, 1, 1, 1, 0, 1, 1}},
      {2, 2, {2, 2, 2, 2, 1, 2, 2}},     {3, 3, kMarked},
      {-1, -1, kMarked},                 {4, 8, kMarked},
  };
  // Must keep the order of PresetCase::details, since the two are compared by index.
  const std::array<std::atomic<int32_t> GameSettings::*, 7> fields = {
      &GameSettings::character, &GameSettings::fog,    &GameSettings::lod,       &GameSettings::texture,
      &GameSettings::shadow,    &GameSettings::shader, &GameSettings::postEffect};
  for (const PresetCase& c : cases) {
    GameSettings& settings = GetGameSettings();
    settings.setting.store(8);
    for (auto field : fields) (settings.*field).store(9);
    ApplyQualityPreset(c.level);
    EXPECT_EQ(settings.setting.load(), c.setting) << c.level;
    for (size_t i = 0; i < fields.size(); ++i) EXPECT_EQ((settings.*fields[i]).load(), c.details[i]) << c.level;
  }
}

// Only the upper end is checked: 3 leaves the earlier 2 in place, but -1 is stored as it is.
TEST_F(GameSettingsTest, MovieModeSetterRefuses3AndAboveOnly) {
  SetMovieModeSetting(2);
  EXPECT_EQ(Field(&GameSettings::movieMode), 2);
  SetMovieModeSetting(3);
  EXPECT_EQ(Field(&GameSettings::movieMode), 2);
  SetMovieModeSetting(-1);
  EXPECT_EQ(Field(&GameSettings::movieMode), -1);
}

// The divisor is two to the power of the level, so levels 0, 1 and 2 give 1, 2 and 4. Settings
// outside 0 to 2, here 7 and -1, end at level 2 and divisor 4.
TEST_F(GameSettingsTest, TextureReadersMapEveryLevel) {
  const struct {
    int32_t texture, level, divisor;
  } cases[] = {{0, 0, 1}, {1, 1, 2}, {2, 2, 4}, {7, 2, 4}, {-1, 2, 4}};
  for (const auto& c : cases) {
    SetTextureSetting(c.texture);
    EXPECT_EQ(GetTextureDetailLevel(), c.level) << c.texture;
    EXPECT_EQ(GetTextureSizeDivisor(), c.divisor) << c.texture;
  }
}

}  // namespace
