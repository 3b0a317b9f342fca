// The sound window without sound managers: the volumes' ends and repeats,
// decide and cancel over the option block and the sound settings, the
// music row skipped without a list, and the voice sample's delay.

#include "game/modes/settings/sound_setting.h"

#include "game/data/state/sound_settings_hook.h"
#include "tests/game/modes/settings/settings_fixture.h"

namespace {

// Drives the window against the option block that the fixture supplies. Tests seed option bytes
// before OpenNow, since the window loads its volumes from them on opening.
class SoundSettingTest : public SettingsFixture {
 protected:
  // Option bytes are numbered from 192, so Byte(197) is options[5]. The reference lets a test both
  // seed and check a byte; b must not be below 192.
  int8_t& Byte(int32_t b) { return Options()->options[b - 192]; }
  CSoundSetting window_;
};

TEST_F(SoundSettingTest, WithoutMusicTheCursorNeverStopsOnTheMusicRow) {
  OpenNow(&window_);
  MoveTo(&window_, 2);
  Press(&window_, kPadDown);
  EXPECT_EQ(window_.cursor, kSoundDefaultsRow);
  Press(&window_, kPadUp);
  EXPECT_EQ(window_.cursor, 2);
}

TEST_F(SoundSettingTest, VolumesStopAtTheirEndsAndRepeatWhileHeld) {
  Byte(197) = 1;
  Byte(198) = 14;
  OpenNow(&window_);
  Press(&window_, 0, kPadLeft);
  Press(&window_, 0, kPadLeft);
  EXPECT_EQ(window_.volumes[0], 0);
  MoveTo(&window_, 1);
  Press(&window_, 0, kPadRight);
  Press(&window_, kPadRight);
  EXPECT_EQ(window_.volumes[1], 15);
  // Four presses make two changes, 1 to 0 and 14 to 15, so two sounds are expected: a press
  // against an end is silent.
  EXPECT_EQ(sounds_, (std::vector<int32_t>{kUiSeCursor, kUiSeCursor}));
}

TEST_F(SoundSettingTest, CancelRestoresTheSavedVolumesAndDecideStoresTheEdited) {
  Byte(197) = 10;
  OpenNow(&window_);
  Press(&window_, kPadRight);
  EXPECT_EQ(window_.volumes[0], 11);
  MoveTo(&window_, kSoundDecideRow);
  EXPECT_EQ(Press(&window_, Cancel()), 1);
  // The edit to 11 lived only in the window, so the block still reads 10 after cancel.
  EXPECT_EQ(Byte(197), 10);
  OpenNow(&window_);
  MoveTo(&window_, kSoundDefaultsRow);
  Press(&window_, Decide());
  MoveTo(&window_, kSoundDecideRow);
  EXPECT_EQ(Press(&window_, Decide()), 1);
  for (int32_t b : {197, 198, 199}) EXPECT_EQ(Byte(b), 15) << b;
  EXPECT_EQ(Byte(205), 0);
}

TEST_F(SoundSettingTest, TheKeptSoundByteSurvivesDecideOutOfRange) {
  Byte(205) = 4;
  OpenNow(&window_);
  // A stored 4 is out of range and shows as -1 in the window, yet decide must leave the 4 in the
  // block.
  EXPECT_EQ(window_.keptSoundByte, -1);
  MoveTo(&window_, kSoundDecideRow);
  Press(&window_, Decide());
  EXPECT_EQ(Byte(205), 4);
}

TEST_F(SoundSettingTest, TwoQuickVoiceChangesGiveOneSampleTwentyFramesAfterTheLast) {
  OpenNow(&window_);
  MoveTo(&window_, 2);
  Press(&window_, kPadLeft);
  for (int32_t i = 0; i < 10; ++i) window_.Update();
  Press(&window_, kPadLeft);
  // The second change restarts the count that ten updates had advanced, so the sample is due
  // twenty updates from here.
  EXPECT_EQ(window_.voiceSampleTimer, 0);
  for (int32_t i = 0; i < 19; ++i) window_.Update();
  EXPECT_EQ(window_.voiceSamplePending, 1);
  window_.Update();
  EXPECT_EQ(window_.voiceSamplePending, 0);
  EXPECT_EQ(window_.volumes[2], 13);
}

}  // namespace
