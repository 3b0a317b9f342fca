#pragma once
// CSoundSetting: the music, sound-effect and voice volumes, heard at once
// while they change (the voice volume with a spoken sample 20 frames after
// the last change), and, where the host built the music list (the options
// screen), a row that browses and previews every available piece of music.
// Decide keeps the volumes; cancel restores them and the music that played
// when the window was reset.

#include <cstdint>

#include "game/modes/settings/setting_window.h"

inline constexpr int32_t kSoundRows = 6;
inline constexpr int32_t kSoundVolumes = 3;
inline constexpr int32_t kSoundMusicRow = 3;
inline constexpr int32_t kSoundDefaultsRow = 4;
inline constexpr int32_t kSoundDecideRow = 5;
inline constexpr int32_t kSoundGuide = 217;
inline constexpr int32_t kSoundVolumeMaxValue = 15;
inline constexpr int32_t kMusicListCapacity = 850;
// The music the list starts on when it holds it.
inline constexpr int32_t kMusicListStartNumber = 600;
inline constexpr int32_t kVoiceSampleDelay = 20;
inline constexpr int32_t kSameFileNoticeFrames = 180;
// The extra button that stops the preview on the music row.
inline constexpr uint32_t kSoundStopPreviewButton = 0x100000;

class CSoundSetting : public CSettingWindow {
 public:
  CSoundSetting() = default;

  // Slot 1: the common steps, the voice sample's delay (the sample plays
  // when it reaches 20) and the same-file notice countdown.
  void Update() override;
  int32_t HandleInput() override;
  // Slot 8: the music playing now, the three volumes of the sound settings
  // (saved and edited), the kept sound byte; the music list emptied.
  void Reset() override;
  // Slot 11: BuildMusicList.
  void OnWindowHook1() override { BuildMusicList(); }

  // Every available piece of the music table in list order; the selection
  // starts on music 600 when the list holds it.
  void BuildMusicList();

  int32_t RowCount() const override { return kSoundRows; }
  // Row 3 tells whether music plays (45) or not (46).
  int32_t RowHelpMessage(int32_t row) const override;
  int32_t GuideEntry() const override { return kSoundGuide; }
  void DescribeRow(int32_t row, SettingRowView* view) const override;

  int32_t musicAtReset = -1;
  int32_t savedVolumes[kSoundVolumes] = {};
  int32_t volumes[kSoundVolumes] = {};
  int32_t selection = 0;
  // Option byte 205, -1 while stored out of range.
  int32_t keptSoundByte = 0;
  int32_t musicNumbers[kMusicListCapacity] = {};
  int32_t musicTableIndex[kMusicListCapacity] = {};
  int32_t musicCount = 0;
  uint8_t musicListPresent = 0;
  int32_t lastPreview = -1;
  uint8_t voiceSamplePending = 0;
  int32_t voiceSampleTimer = 0;
  int32_t noticeCountdown = 0;
  float discAngle = 0.0f;
  // The music row's number text ("%w" of the table index + 1 with system
  // text 284).
  mutable char musicNumberText[64] = {};

 private:
  void RestoreMusicAtReset();
  void StepMusicRow(const SettingPadInput& input);
};

// The volumes onto the sound managers (each value / 15): the saved ones
// when `useSaved`, else the edited ones. A missing manager is skipped.
void ApplySoundVolumes(const CSoundSetting* window, bool useSaved);
// The spoken sample of the voice volume on voice channel 1: a random one of
// officers 0..82 while the music list is present, else the officer of
// `pad`'s player in the battle request.
void PlayVolumeSample(const CSoundSetting* window, int32_t pad);
