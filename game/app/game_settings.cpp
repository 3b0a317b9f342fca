/*
 * Keeps the graphics and sound settings in one process-wide record of atomics and moves them to
 * and from the current user's registry. A table ties each field to its group, value name, read
 * range, default and save rule, so loading and saving share one description. A load passes
 * registry values through a range check into the record, and a quality preset may set several
 * detail fields on the way. A save walks the table and lets each row's rule decide what is
 * written. Setters and readers touch only the record, so an edit stays in memory until a save.
 */
#include "game/app/game_settings.h"

#include <cstdio>

#include "game/data/tables/text_tables.h"
#include "pf/reg.h"

// Sections: the record, registry access, the value table, load, save, the
// quality preset, setters and readers.

namespace {

// Built-in setting text rows holding the maker and product folder words.
constexpr int32_t kMakerTextRow = 17;
constexpr int32_t kProductTextRow = 41;

// Field access in this code goes through this pair, because a plain assignment to an atomic would
// use the stronger sequentially consistent order.
void Store(std::atomic<int32_t>& field, int32_t value) { field.store(value, std::memory_order_relaxed); }
int32_t Load(const std::atomic<int32_t>& field) { return field.load(std::memory_order_relaxed); }

}  // namespace

// --------------------------------------------------------------- the record ---

GameSettings& InitSettingsDefaults(GameSettings& settings) {
  Store(settings.movieMode, kDefaultMovieMode);
  Store(settings.bgmVolume, kDefaultVolume);
  Store(settings.seVolume, kDefaultVolume);
  Store(settings.voiceVolume, kDefaultVolume);
  Store(settings.resolution, kDefaultResolution);
  Store(settings.windowMode, kDefaultWindowMode);
  Store(settings.filter, kDefaultFilter);
  Store(settings.setting, kDefaultQualityPreset);
  Store(settings.character, 1);
  Store(settings.fog, 1);
  Store(settings.lod, 1);
  Store(settings.texture, 1);
  Store(settings.shadow, kDefaultShadow);
  Store(settings.shader, 1);
  Store(settings.vsync, kDefaultVsync);
  Store(settings.postEffect, kDefaultPostEffect);
  return settings;
}

GameSettings& GetGameSettings() {
  static GameSettings settings;
  // The comma expression fills the record and yields true, so the language's once-only
  // initialisation of a local static also covers the defaults. A second thread arriving during the
  // first call waits here and can't see a half-filled record.
  static const bool initialised = (InitSettingsDefaults(settings), true);
  (void)initialised;
  return settings;
}

// ----------------------------------------------------------- registry access ---

bool BuildRegistryKeyPath(char* out, uint32_t size, const char* group) {
  // Past this check there is at least one byte to write, which the failure path below needs for
  // its terminator.
  if (out == nullptr || size == 0) return false;
  // snprintf returns the length the whole path needs, without the terminator, so a result equal to
  // `size` is already cut. With 260 bytes, a path of 259 characters is the longest that fits.
  const int written = std::snprintf(out, size, "Software\\%s\\%s\\%s", GetBuiltinSettingText(kMakerTextRow),
                                    GetBuiltinSettingText(kProductTextRow), group != nullptr ? group : "");
  // A cut path would name another key: better no key at all.
  if (written < 0 || static_cast<uint32_t>(written) >= size) {
    out[0] = '\0';
    return false;
  }
  return true;
}

bool ReadRegistryDword(const char* group, const char* name, uint32_t* value) {
  char path[kRegistryPathBytes];
  if (value == nullptr || !BuildRegistryKeyPath(path, sizeof(path), group)) return false;
  pf::reg::Key key = 0;
  if (pf::reg::OpenKey(pf::reg::RootKey::kCurrentUser, path, &key) != pf::reg::kErrorSuccess) return false;
  // Read into a local first, so a failed query can't disturb the default the caller left in
  // `*value`.
  uint32_t read = 0;
  const bool ok = pf::reg::QueryDword(key, name, &read) == pf::reg::kErrorSuccess;
  // Closed before the result is looked at, so the key is released whether or not the query worked.
  pf::reg::CloseKey(key);
  if (ok) *value = read;
  return ok;
}

bool WriteRegistryDword(const char* group, const char* name, uint32_t value) {
  char path[kRegistryPathBytes];
  if (!BuildRegistryKeyPath(path, sizeof(path), group)) return false;
  pf::reg::Key key = 0;
  if (pf::reg::CreateKey(pf::reg::RootKey::kCurrentUser, path, &key) != pf::reg::kErrorSuccess) return false;
  // The result is kept rather than returned at once, because the key must still be closed.
  const bool ok = pf::reg::SetDword(key, name, value) == pf::reg::kErrorSuccess;
  pf::reg::CloseKey(key);
  return ok;
}

// ---------------------------------------------------------- the value table ---

namespace {

// What a save does with a value out of range. The limit tests are unsigned, so -1 becomes
// 4294967295 and fails them: the first rule then leaves the registry as it was, the second writes
// the default, and the volume rule writes 0.
enum class SaveRule : uint8_t {
  kWriteWhenAtMost,     // written only when (unsigned) value <= limit
  kDefaultAboveLimit,   // value when (unsigned) value <= limit, else the default
  kClampVolume,         // clamped to 0..15
};

struct RegistryValue {
  const char* group;
  const char* name;
  // A pointer to member, so one row can reach its field in whichever GameSettings object is
  // passed.
  std::atomic<int32_t> GameSettings::*field;
  uint32_t readMax;  // a read accepts 0..readMax (unsigned, so negatives fail)
  int32_t defaultValue;
  SaveRule saveRule;
  uint32_t saveLimit;
};

// In save order.
constexpr RegistryValue kRegistryValues[] = {
    {kGraphicSettingGroup, "Resolution", &GameSettings::resolution, 10, kDefaultResolution,
     SaveRule::kWriteWhenAtMost, 10},
    {kGraphicSettingGroup, "Filter", &GameSettings::filter, 3, kDefaultFilter, SaveRule::kWriteWhenAtMost, 3},
    {kGraphicSettingGroup, "Setting", &GameSettings::setting, 3, kDefaultQualityPreset,
     SaveRule::kWriteWhenAtMost, 4},
    {kGraphicSettingGroup, "Character", &GameSettings::character, 2, 1, SaveRule::kWriteWhenAtMost, 3},
    {kGraphicSettingGroup, "Fog", &GameSettings::fog, 2, 1, SaveRule::kWriteWhenAtMost, 3},
    {kGraphicSettingGroup, "LOD", &GameSettings::lod, 2, 1, SaveRule::kWriteWhenAtMost, 3},
    {kGraphicSettingGroup, "Texture", &GameSettings::texture, 2, 1, SaveRule::kWriteWhenAtMost, 3},
    {kGraphicSettingGroup, "Shadow", &GameSettings::shadow, 1, kDefaultShadow, SaveRule::kWriteWhenAtMost, 2},
    {kGraphicSettingGroup, "Shader", &GameSettings::shader, 2, 1, SaveRule::kWriteWhenAtMost, 3},
    {kGraphicSettingGroup, "MovieMode", &GameSettings::movieMode, 2, kDefaultMovieMode,
     SaveRule::kDefaultAboveLimit, 2},
    {kSoundSettingGroup, "BgmVolume", &GameSettings::bgmVolume, 15, kDefaultVolume, SaveRule::kClampVolume, 15},
    {kSoundSettingGroup, "SeVolume", &GameSettings::seVolume, 15, kDefaultVolume, SaveRule::kClampVolume, 15},
    {kSoundSettingGroup, "VoiceVolume", &GameSettings::voiceVolume, 15, kDefaultVolume, SaveRule::kClampVolume,
     15},
    {kGraphicSettingGroup, "WindowMode", &GameSettings::windowMode, 1, kDefaultWindowMode,
     SaveRule::kDefaultAboveLimit, 1},
    {kGraphicSettingGroup, "Vsync", &GameSettings::vsync, 2, kDefaultVsync, SaveRule::kDefaultAboveLimit, 2},
    {kGraphicSettingGroup, "PostEffect", &GameSettings::postEffect, 2, kDefaultPostEffect,
     SaveRule::kDefaultAboveLimit, 2},
};

// Finds the row by comparing member pointers. A field added to the record needs its own row, or
// the fallback would load it with the first row's name and range.
const RegistryValue& Row(std::atomic<int32_t> GameSettings::*field) {
  for (const RegistryValue& row : kRegistryValues) {
    if (row.field == field) return row;
  }
  return kRegistryValues[0];  // unreachable: every field has a row
}

// The value when it was read and lies in range, else the row's default.
int32_t ReadRanged(const RegistryValue& row) {
  uint32_t value = static_cast<uint32_t>(row.defaultValue);
  // The read must come first, since the range test looks at what it stored. With a maximum of 2, a
  // stored 5 gives the default.
  if (!ReadRegistryDword(row.group, row.name, &value) || value > row.readMax) return row.defaultValue;
  return static_cast<int32_t>(value);
}

// As ReadRanged; a value that could not be read is also written back as
// the default, so the key shows every value the game depends on.
int32_t ReadWithWriteBack(const RegistryValue& row) {
  uint32_t value = static_cast<uint32_t>(row.defaultValue);
  if (!ReadRegistryDword(row.group, row.name, &value)) {
    WriteRegistryDword(row.group, row.name, static_cast<uint32_t>(row.defaultValue));
    return row.defaultValue;
  }
  // A value that is present but out of range yields the default without being written back; the
  // registry keeps it until a save.
  return value > row.readMax ? row.defaultValue : static_cast<int32_t>(value);
}

void LoadWithWriteBack(GameSettings& settings, std::atomic<int32_t> GameSettings::*field) {
  Store(settings.*field, ReadWithWriteBack(Row(field)));
}

void LoadRanged(GameSettings& settings, std::atomic<int32_t> GameSettings::*field) {
  Store(settings.*field, ReadRanged(Row(field)));
}

}  // namespace

// --------------------------------------------------------------------- load ---

void LoadRegistrySettings(bool withDisplay) {
  GameSettings& settings = GetGameSettings();
  // Without the display values these three fields keep what the record holds, so discarding edits
  // doesn't touch them.
  if (withDisplay) {
    LoadRanged(settings, &GameSettings::resolution);
    LoadWithWriteBack(settings, &GameSettings::windowMode);
    LoadWithWriteBack(settings, &GameSettings::vsync);
  }

  // A stored 3 (no filtering) is accepted by the read but not taken: the
  // record keeps what it had.
  if (const int32_t filter = ReadRanged(Row(&GameSettings::filter)); filter < 3) Store(settings.filter, filter);

  // A missing or out-of-range preset reads as 1, so the detail values then come from preset 1 and
  // the stored ones are not consulted.
  const int32_t preset = ReadRanged(Row(&GameSettings::setting));
  if (preset == kQualityPresetCustom) {
    Store(settings.setting, kQualityPresetCustom);
    // Only the custom preset reads the details one by one. The post effect is left out because the
    // last loop loads it in either case.
    for (auto field : {&GameSettings::character, &GameSettings::fog, &GameSettings::lod, &GameSettings::texture,
                       &GameSettings::shadow, &GameSettings::shader}) {
      LoadRanged(settings, field);
    }
  } else {
    // The range check and the test above leave only 0..2 here, so the preset fills in every detail
    // value.
    ApplyQualityPreset(preset);
  }

  // Last, so the registry's post effect wins over the preset's.
  for (auto field : {&GameSettings::movieMode, &GameSettings::bgmVolume, &GameSettings::seVolume,
                     &GameSettings::voiceVolume, &GameSettings::postEffect}) {
    LoadWithWriteBack(settings, field);
  }
}

// --------------------------------------------------------------------- save ---

void SaveRegistrySettings() {
  GameSettings& settings = GetGameSettings();
  for (const RegistryValue& row : kRegistryValues) {
    // Loaded once, so the value tested is the value written even if the field changes meanwhile.
    const int32_t value = Load(settings.*row.field);
    const uint32_t bits = static_cast<uint32_t>(value);
    switch (row.saveRule) {
      case SaveRule::kWriteWhenAtMost:
        if (bits <= row.saveLimit) WriteRegistryDword(row.group, row.name, bits);
        break;
      case SaveRule::kDefaultAboveLimit:
        WriteRegistryDword(row.group, row.name,
                           bits <= row.saveLimit ? bits : static_cast<uint32_t>(row.defaultValue));
        break;
      case SaveRule::kClampVolume:
        WriteRegistryDword(row.group, row.name,
                           static_cast<uint32_t>(value < 0 ? 0 : (value > 15 ? 15 : value)));
        break;
    }
  }
}

// --------------------------------------------------------- the quality preset ---

void ApplyQualityPreset(int32_t level) {
  if (level >= 4) return;
  GameSettings& settings = GetGameSettings();
  Store(settings.setting, level);
  // Level 3 stops here with the level stored and the details untouched, which lets custom start
  // from the values already in place.
  if (level < 0 || level > 2) return;
  Store(settings.character, level);
  Store(settings.fog, level);
  Store(settings.lod, level);
  Store(settings.texture, level);
  // Shadow has two steps where the others have three: levels 0 and 1 give 0, level 2 gives 1.
  Store(settings.shadow, level == 2 ? 1 : 0);
  Store(settings.shader, level);
  Store(settings.postEffect, level);
}

// ------------------------------------------------------- setters and readers ---

void SetMovieModeSetting(int32_t v) {
  // A rejected value leaves the earlier setting in place.
  if (v < 3) Store(GetGameSettings().movieMode, v);
}
void SetShaderSetting(int32_t v) { Store(GetGameSettings().shader, v); }
void SetShadowSetting(int32_t v) { Store(GetGameSettings().shadow, v); }
void SetTextureSetting(int32_t v) { Store(GetGameSettings().texture, v); }
void SetLodSetting(int32_t v) { Store(GetGameSettings().lod, v); }
void SetFogSetting(int32_t v) { Store(GetGameSettings().fog, v); }
void SetCharacterSetting(int32_t v) { Store(GetGameSettings().character, v); }
// Stores the level alone; ApplyQualityPreset is the call that also moves the detail values.
void SetQualityPresetSetting(int32_t v) { Store(GetGameSettings().setting, v); }
void SetFilterSetting(int32_t v) { Store(GetGameSettings().filter, v); }

int32_t GetPostEffectSetting() { return Load(GetGameSettings().postEffect); }

// Both 0 and 1 pace at one tick per frame, so only the value 2 halves the frame rate.
int32_t GetSettingsTicksPerFrame() { return Load(GetGameSettings().vsync) == 2 ? 2 : 1; }

int32_t GetTextureDetailLevel() {
  const int32_t texture = Load(GetGameSettings().texture);
  return texture == 0 ? 0 : (texture == 1 ? 1 : 2);
}

int32_t GetTextureSizeDivisor() {
  const int32_t texture = Load(GetGameSettings().texture);
  // A texture edge of 1024 becomes 1024, 512 or 256 for settings 0, 1 and 2. A value outside the
  // range, negative included, takes the largest divisor, so the result is never zero.
  return texture == 0 ? 1 : (texture == 1 ? 2 : 4);
}
