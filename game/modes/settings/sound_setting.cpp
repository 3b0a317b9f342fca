/*
 * Edits three volumes that are applied to the sound managers as they change, and previews music
 * from a list of available pieces. Reset takes a saved and an edited copy of the volumes and notes
 * the current music; BuildMusicList must come after it, because Reset empties the list.
 * HandleInput changes the edited copy, and ends by storing it on decide or by applying the saved
 * copy on cancel. Update plays the voice sample that HandleInput schedules, through a pending flag
 * and a timer. Without a music list the cursor skips the music row.
 */
#include "game/modes/settings/sound_setting.h"

#include <algorithm>

#include "engine/core/format_text.h"
#include "engine/core/pad_state_block.h"
#include "engine/core/shared_random.h"
#include "engine/core/step_counter.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/character_resource_numbers.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/growth_rules.h"
#include "game/data/state/sound_settings_hook.h"
#include "game/data/state/system_option_record.h"
#include "game/data/tables/message_text_store.h"
#include "game/data/tables/text_tables.h"
#include "game/ui/pad_event.h"
#include "game/ui/ui_state.h"
#include "sound/hxsl/hxsl_se_manager.h"
#include "sound/managers/bgm_manager.h"
#include "sound/managers/se_manager.h"
#include "sound/managers/voice_manager.h"

namespace {

// Option-row entries: the volumes are entries 5..7 (bytes 197..199), the
// kept sound byte entry 13 (byte 205).
constexpr int32_t kKeptSoundOption = 13;
constexpr int32_t kVolumeHelp = 44;
constexpr int32_t kMusicPlayingHelp = 45;
constexpr int32_t kMusicSilentHelp = 46;
constexpr int32_t kVoiceChannel = 1;
constexpr uint32_t kMusicFadeMs = 500;
constexpr float kPreviewVolume = 0.5f;
// Exclusive end: valid music numbers are 0 to 849.
constexpr int32_t kMusicNumberEnd = 850;
constexpr int32_t kSampleOfficers = 83;
constexpr int32_t kLastPlayerOfficer = 2102;
constexpr int32_t kLastVoiceLine = 26228;
constexpr int32_t kLastVoiceId = 30561;
constexpr float kDiscTurnPerTick = 30.0f;

bool IsValidMusic(int32_t n) { return n >= 0 && n < kMusicNumberEnd; }

// Music numbers that come with additional content.
bool IsAdditionalMusic(int32_t n) {
  // The bounds are inclusive, and the gaps between them, such as 400 to 449 and 600 to 699, go
  // through the unlock check in BuildMusicList instead.
  return (n >= 150 && n <= 399) || (n >= 450 && n <= 599) || (n >= 700 && n <= 849);
}

int32_t ClampVolume(int32_t v) { return std::clamp(v, 0, kSoundVolumeMaxValue); }

// Lines that have a voice to speak.
bool IsSampleLine(int32_t line) { return line <= 3002 || (line >= 13832 && line <= 15151); }

}  // namespace

void ApplySoundVolumes(const CSoundSetting* window, bool useSaved) {
  if (window == nullptr) return;
  // The order of the array is fixed: 0 music, 1 sound effects, 2 voice. A volume of 15 becomes 1.0
  // and one of 6 becomes 0.4.
  const int32_t* v = useSaved ? window->savedVolumes : window->volumes;
  const float scale = 1.0f / static_cast<float>(kSoundVolumeMaxValue);
  if (CBGMManager* bgm = GetBgmManager()) bgm->SetVolume(static_cast<float>(v[0]) * scale);
  if (CSEManager* se = GetSeManager()) {
    if (hxsl::CHxslSeManager* library = se->GetLibraryManager()) {
      hxsl::SetManagerVolume(library, static_cast<float>(v[1]) * scale);
    }
  }
  if (CVoiceManager* voice = GetVoiceManager()) voice->SetVolume(static_cast<float>(v[2]) * scale);
}

// Goes from officer to character, to a message line, to a voice id, and gives up silently at the
// first step without a usable result.
void PlayVolumeSample(const CSoundSetting* window, int32_t pad) {
  if (window == nullptr) return;
  // Stopping comes first, so the old sample ends even when no new one is found.
  StopVoice(kVoiceChannel, 0);
  int32_t officer = -1;
  if (window->musicListPresent != 0) {
    officer = static_cast<int32_t>(NextRandom() % kSampleOfficers);
  } else {
    const BattleRequest* request = GetBattleRequest();
    const int32_t own = pad == 1 ? request->playerOfficer[1] : request->playerOfficer[0];
    // An officer number out of range falls back to that of the first player, and then to officer
    // 0.
    officer = own >= 0 && own <= kLastPlayerOfficer ? own : request->playerOfficer[0];
    if (officer < 0 || officer > kLastPlayerOfficer) officer = 0;
  }
  const int32_t character = GetRootOfficerCharacter(officer);
  if (character < 0) return;
  const int32_t line = GetCharacterPartFileId(character, 0);
  // The test for a negative line is needed because IsSampleLine alone would accept one.
  if (line < 0 || line > kLastVoiceLine || !IsSampleLine(line)) return;
  const int32_t voiceId = GetMessageVoiceId(line);
  if (voiceId < 0 || voiceId > kLastVoiceId) return;
  PlayVoice(kVoiceChannel, voiceId, 0, 1.0f, 0.0f, 0.0f, 0);
}

int32_t CSoundSetting::RowHelpMessage(int32_t row) const {
  if (row >= 0 && row < kSoundMusicRow) return kVolumeHelp;
  // The answer changes when music starts or stops, so the help for this row has to be asked for
  // again while the cursor rests on it.
  if (row == kSoundMusicRow) return IsBgmPlaying() ? kMusicPlayingHelp : kMusicSilentHelp;
  return kSettingButtonsHelp;
}

void CSoundSetting::Reset() {
  ResetCommon();
  musicAtReset = GetBgmNumber();
  const SystemOptionRecord* options = GetSystemOptionRecord();
  for (int32_t i = 0; i < kSoundVolumes; ++i) {
    // Without an option record the volumes start from full.
    const int32_t stored = options != nullptr ? options->options[kSystemOptionFirstVolume + i] : kSoundVolumeMaxValue;
    savedVolumes[i] = ClampVolume(LoadSoundSettingsVolume(i, stored));
    // Both copies start equal; from here on only the edited one changes, which is what lets cancel
    // go back.
    volumes[i] = savedVolumes[i];
  }
  keptSoundByte = options != nullptr ? GetSystemOption(options, kKeptSoundOption) : 0;
  musicCount = 0;
  musicListPresent = 0;
  selection = 0;
  voiceSamplePending = 0;
  voiceSampleTimer = 0;
  noticeCountdown = 0;
  lastPreview = -1;
}

// Packs the available pieces to the front of two parallel arrays. If table places 0 and 2 are
// available and 1 is not, musicTableIndex holds 0, 2 and musicCount is 2.
void CSoundSetting::BuildMusicList() {
  musicCount = 0;
  const GameProgressCopy* progress = SelectProgressCopy(GetGameProgressData(), false);
  for (int32_t i = 0; i < kMusicListCapacity; ++i) {
    const int32_t n = GetBgmByOrder(i);
    if (!IsValidMusic(n)) continue;
    const bool available = IsAdditionalMusic(n) ? IsBgmTrackAvailable(n) : IsBgmUnlocked(n, progress);
    if (!available) continue;
    // musicCount is still the index this piece is about to take. If the start number is not found,
    // selection keeps the 0 from Reset.
    if (n == kMusicListStartNumber) selection = musicCount;
    musicNumbers[musicCount] = n;
    musicTableIndex[musicCount] = i;
    ++musicCount;
  }
  // An empty result leaves the music row switched off, just as if no list had been built.
  musicListPresent = musicCount > 0 ? 1 : 0;
}

void CSoundSetting::RestoreMusicAtReset() {
  // A music number out of range at reset leaves nothing to return to, so the preview is faded out
  // instead.
  if (!IsValidMusic(musicAtReset)) {
    StopBgm(kMusicFadeMs);
  } else {
    PlayBgm(musicAtReset, 1, nullptr, kPreviewVolume);
  }
}

void CSoundSetting::Update() {
  CSettingWindow::Update();
  const int32_t ticks = GetStepTicks();
  // The timer stops at 20 and HandleInput sets it back to 0 on each change, so holding a direction
  // keeps putting the sample off until the value rests.
  voiceSampleTimer = std::min(voiceSampleTimer + ticks, kVoiceSampleDelay);
  if (voiceSamplePending != 0 && voiceSampleTimer >= kVoiceSampleDelay) {
    // Clearing the flag makes the sample play once per change, although the timer stays at its
    // limit.
    voiceSamplePending = 0;
    PlayVolumeSample(this, pad);
  }
  if (noticeCountdown != 0) noticeCountdown = std::max(noticeCountdown - ticks, 0);
  if (IsBgmPlaying()) {
    discAngle += kDiscTurnPerTick * static_cast<float>(ticks);
    // One subtraction is enough for steps of up to 12 ticks, which turn the disc by 360 degrees at
    // most.
    if (discAngle >= 360.0f) discAngle -= 360.0f;
  }
}

int32_t CSoundSetting::HandleInput() {
  if (IsInTransition()) return 0;
  const SettingPadInput input = ReadSettingPadInput(pad);
  const uint32_t sideways = (input.trigger | input.repeat) & (kPadLeft | kPadRight);
  if (input.Decided() && cursor == kSoundDefaultsRow) {
    StopVoice(kVoiceChannel, 0);
    // Defaults touch only the edited values; the saved volumes stay, so a later cancel still
    // undoes this.
    for (int32_t& v : volumes) v = kSoundVolumeMaxValue;
    keptSoundByte = 0;
    ApplySoundVolumes(this, false);
    PlayUiSe(kUiSeDecide);
  } else if (input.Decided() && cursor == kSoundDecideRow) {
    StopVoice(kVoiceChannel, 0);
    SystemOptionRecord* options = GetSystemOptionRecord();
    for (int32_t i = 0; i < kSoundVolumes; ++i) {
      // A volume out of range is skipped, leaving the stored one as it was.
      if (volumes[i] < 0 || volumes[i] > kSoundVolumeMaxValue) continue;
      // The option setter writes both the byte and the sound settings.
      if (options != nullptr) {
        SetSystemOption(options, kSystemOptionFirstVolume + i, volumes[i]);
      } else {
        StoreSoundSettingsVolume(i, volumes[i]);
      }
    }
    if (keptSoundByte == 0 || keptSoundByte == 1) SetSystemOption(options, kKeptSoundOption, keptSoundByte);
    ApplySoundVolumes(this, false);
    PlayUiSe(kUiSeDecide);
    // The music from before the previews comes back on decide too, since a preview is not a
    // setting.
    if (musicListPresent != 0) RestoreMusicAtReset();
    return 1;
  } else if (input.Cancelled()) {
    // The first cancel only moves to the decide row; a cancel on that row leaves the window.
    if (cursor != kSoundDecideRow) {
      CancelToLastRow();
    } else {
      StopVoice(kVoiceChannel, 0);
      ApplySoundVolumes(this, true);
      const SystemOptionRecord* options = GetSystemOptionRecord();
      keptSoundByte = options != nullptr ? GetSystemOption(options, kKeptSoundOption) : 0;
      PlayUiSe(kUiSeCancel);
      if (musicListPresent != 0) RestoreMusicAtReset();
      return 1;
    }
  } else if (cursor >= 0 && cursor < kSoundMusicRow && sideways != 0) {
    int32_t& v = volumes[cursor];
    const int32_t before = v;
    // Left wins when both directions are held. At 0 or 15 the clamp leaves the value unchanged,
    // and then nothing is applied and no sound plays.
    v = ClampVolume((sideways & kPadLeft) != 0 ? v - 1 : v + 1);
    if (v != before) {
      ApplySoundVolumes(this, false);
      PlayUiSe(kUiSeCursor);
      // This is the voice row: the running sample is cut off and a new one scheduled for Update.
      if (cursor == kSoundVolumes - 1) {
        StopVoice(kVoiceChannel, 0);
        voiceSamplePending = 1;
        voiceSampleTimer = 0;
      }
    }
  } else {
    // Taken from the repeat word, as in StepCursor, so the skip goes on in the direction of the
    // move: down from row 2 ends on 4, up from row 4 ends on 2.
    const bool up = (input.repeat & kPadUp) != 0;
    if (StepCursor(input) && musicListPresent == 0 && cursor == kSoundMusicRow) {
      cursor = up ? kSoundMusicRow - 1 : kSoundMusicRow + 1;
    }
  }
  if (musicListPresent != 0 && cursor == kSoundMusicRow) StepMusicRow(input);
  // Runs on each frame that keeps the window open, so the help follows both the cursor and the
  // state of the music.
  OnMessageState(1, 1);
  return 0;
}

void CSoundSetting::StepMusicRow(const SettingPadInput& input) {
  // An empty list must leave here, because the clamp below needs an upper bound of at least 0.
  if (musicCount <= 0) return;
  selection = std::clamp(selection, 0, musicCount - 1);
  if (input.Decided()) {
    const int32_t number = musicNumbers[selection];
    const BgmPlayParams defaults{};
    PlayBgm(number, 1, &defaults, kPreviewVolume);
    PlayUiSe(kUiSeDecide);
    noticeCountdown = 0;
    // The notice is for a change to another piece; choosing the same one again just clears it.
    if (IsValidMusic(lastPreview) && lastPreview != number) {
      const BgmEntry* before = GetBgmEntry(lastPreview);
      const BgmEntry* now = GetBgmEntry(number);
      // Two pieces of one file: the new one takes a moment to start.
      if (before != nullptr && now != nullptr && before->fileNumber == now->fileNumber) {
        noticeCountdown = kSameFileNoticeFrames;
      }
    }
    lastPreview = number;
  } else if ((input.trigger & kSoundStopPreviewButton) != 0) {
    if (IsValidMusic(musicAtReset)) {
      PlayBgm(musicAtReset, 1, nullptr, kPreviewVolume);
    } else {
      noticeCountdown = 0;
      lastPreview = -1;
      StopBgm(kMusicFadeMs);
    }
  } else if ((input.repeat & (kPadLeft | kPadRight)) != 0) {
    // As with the rows, a held direction stops at the ends of the list and a new press wraps
    // around.
    const bool moved = (input.repeat & kPadLeft) != 0
                           ? StepCounterDownWrap(&selection, musicCount, (input.trigger & kPadLeft) != 0)
                           : StepCounterWrap(&selection, musicCount, (input.trigger & kPadRight) != 0);
    if (moved) PlayUiSe(kUiSeCursor);
  }
}

void CSoundSetting::DescribeRow(int32_t row, SettingRowView* view) const {
  static constexpr int32_t kLabels[kSoundRows] = {36, 37, 38, 39, 43, 44};
  if (row < 0 || row >= kSoundRows) return;
  view->label = kLabels[row];
  if (row < kSoundVolumes) {
    view->gauge = volumes[row];
  } else if (row == kSoundMusicRow && musicListPresent != 0 && selection >= 0 && selection < musicCount) {
    char number[16] = {};
    // The number shown is the place in the whole music table, not in the filtered list: table
    // index 41 shows as 42 even when earlier pieces are missing.
    FormatText(number, sizeof(number), "%w", musicTableIndex[selection] + 1);
    FormatText(musicNumberText, sizeof(musicNumberText), "%s%s", number, GetSystemText(284));
    view->unmarked = true;
    view->valueCount = 2;
    // The view keeps only a pointer, so the text has to live in the window and outlast this call.
    view->values[0] = musicNumberText;
    view->values[1] = GetBgmTitle(musicNumbers[selection]);
  }
}
