#pragma once
// GameSettings: the graphics and sound settings of the game, sixteen signed
// words kept in one process-wide record and persisted as REG_DWORD values
// under the current user's "Software\<maker>\<product>\<group>" key.
//
// Sections: the record, registry access, load and save, the quality
// preset, setters and readers.
//
// The record is written on the main thread (start-up and the settings
// windows) and read from any thread without a lock, so every word is an
// atomic; relaxed order is enough because each value stands alone.

#include <atomic>
#include <cstddef>
#include <cstdint>

// -------------------------------------------------------------- the record ---

// Field order is the record's; defaults equal quality preset 1.
struct GameSettings {
  std::atomic<int32_t> movieMode;    // 0 "H" movies, 1 "M" movies, 2 "M" and playback off
  std::atomic<int32_t> bgmVolume;    // 0..15
  std::atomic<int32_t> seVolume;     // 0..15
  std::atomic<int32_t> voiceVolume;  // 0..15
  std::atomic<int32_t> resolution;   // resolution type 0..10, 3 = 1280 x 720
  std::atomic<int32_t> windowMode;   // 1 windowed, 0 full screen
  std::atomic<int32_t> filter;       // texture filtering 0 (best)..2, 3 = none
  std::atomic<int32_t> setting;      // quality preset 0..2, 3 = custom
  std::atomic<int32_t> character;    // detail levels: 0 best .. 2
  std::atomic<int32_t> fog;
  std::atomic<int32_t> lod;
  std::atomic<int32_t> texture;
  std::atomic<int32_t> shadow;  // 0..1
  std::atomic<int32_t> shader;
  std::atomic<int32_t> vsync;  // 0 immediate, 1 vertical blank at 60, 2 at 30 frames per second
  std::atomic<int32_t> postEffect;
};
static_assert(sizeof(std::atomic<int32_t>) == 4);
static_assert(sizeof(GameSettings) == 64);
static_assert(offsetof(GameSettings, resolution) == 16);
static_assert(offsetof(GameSettings, vsync) == 56);

inline constexpr int32_t kDefaultMovieMode = 0;
// The movie setting that switches playback off.
inline constexpr int32_t kMovieModeOff = 2;
inline constexpr int32_t kDefaultVolume = 15;
inline constexpr int32_t kDefaultResolution = 3;
inline constexpr int32_t kDefaultWindowMode = 0;
inline constexpr int32_t kDefaultFilter = 1;
inline constexpr int32_t kDefaultQualityPreset = 1;
inline constexpr int32_t kDefaultShadow = 0;
inline constexpr int32_t kDefaultVsync = 1;
inline constexpr int32_t kDefaultPostEffect = 1;
inline constexpr int32_t kQualityPresetCustom = 3;

// The process's record; the first call fills it with the defaults.
GameSettings& GetGameSettings();
// Writes the defaults into `settings` and returns it.
GameSettings& InitSettingsDefaults(GameSettings& settings);

// ---------------------------------------------------------- registry access ---

inline constexpr const char* kGraphicSettingGroup = "Graphic Setting";
inline constexpr const char* kSoundSettingGroup = "Sound Setting";
inline constexpr uint32_t kRegistryPathBytes = 260;

// "Software\<maker>\<product>\<group>" with the maker and product words of
// the built-in setting texts (empty while those are not valid). False, with
// an empty buffer, when the path does not fit in `size` bytes.
bool BuildRegistryKeyPath(char* out, uint32_t size, const char* group);
// Opens the group's key (never creating it) and reads the value. `*value`
// holds the caller's default on entry and is left alone unless the read
// succeeded; the value's type is not examined.
bool ReadRegistryDword(const char* group, const char* name, uint32_t* value);
// Creates or opens the group's key and sets the value; true when it was set.
bool WriteRegistryDword(const char* group, const char* name, uint32_t value);

// ------------------------------------------------------------ load and save ---

// Reads the registry into the record. With `withDisplay` (start-up) the
// resolution, window mode and frame pacing are read as well; the settings
// windows call it without them to discard edits. A value outside its range
// reads as its default; a missing "write-back" value also writes its
// default into the registry.
void LoadRegistrySettings(bool withDisplay);
// Writes the sixteen values, each by its save rule; a value that fails its
// rule is not written.
void SaveRegistrySettings();

// -------------------------------------------------------- the quality preset ---

// Levels 0..2 store the level and the six detail values with the post
// effect of that preset; level 3 (custom) and negative levels store only
// the level; 4 and above do nothing.
void ApplyQualityPreset(int32_t level);

// ------------------------------------------------------ setters and readers ---

// Stores v when it is below 3 (signed, so a negative value is stored).
void SetMovieModeSetting(int32_t v);
// These store without a range check; the settings windows offer only
// values in range.
void SetShaderSetting(int32_t v);
void SetShadowSetting(int32_t v);
void SetTextureSetting(int32_t v);
void SetLodSetting(int32_t v);
void SetFogSetting(int32_t v);
void SetCharacterSetting(int32_t v);
void SetQualityPresetSetting(int32_t v);
void SetFilterSetting(int32_t v);

int32_t GetPostEffectSetting();
// Ticks of 1/60 s per frame: 2 when "Vsync" is 2 (30 frames per second),
// else 1.
int32_t GetSettingsTicksPerFrame();
// Texture 0 -> 0, 1 -> 1, anything else 2.
int32_t GetTextureDetailLevel();
// Texture 0 -> 1, 1 -> 2, anything else 4: what texture edges are divided by.
int32_t GetTextureSizeDivisor();
