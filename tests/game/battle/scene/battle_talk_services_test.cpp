// The talk operations the battle scene installs into the HUD's services,
// each against the owner it reaches, and the end sequence's test of the
// battle's speech against an event scene's voice.

#include "game/battle/scene/battle_talk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/battle/hud/hud_services.h"
#include "game/battle/scene/battle_end.h"
#include "game/battle/scene/battle_hud_services.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/data/state/character_record.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/game_state_root.h"
#include "sound/managers/battle_sound_manager.h"
#include "sound/managers/voice_manager.h"
#include "tests/sound/managers/sound_device_fixture.h"
#include "tests/support/scoped_services.h"

namespace {

// The talk operations the battle installs, each against the owner it
// reaches: the voice manager's channels, the battle sound manager's speech
// slots, the edit officers' voice bytes and the characters' faces.
class BattleTalkServicesTest : public SoundDeviceFixture {
 protected:
  void SetUp() override {
    SoundDeviceFixture::SetUp();
    ASSERT_TRUE(CreateVoiceManager());
    ASSERT_TRUE(CreateBattleSoundManager());
    ASSERT_TRUE(InitGameState());
    ASSERT_TRUE(CreateEditTable());
  }
  void TearDown() override {
    DestroyEditTable();
    ReleaseGameState();
    ReleaseBattleSoundManager();
    DestroyVoiceManager();
    SoundDeviceFixture::TearDown();
  }
};

VoiceChannel& Channel(int32_t c) { return GetVoiceManager()->channels[c]; }
const BattleVoiceSlot& SpeechSlot(int32_t c) { return GetBattleSoundManager()->voiceSlots[c]; }
CharacterRecord* Character(int32_t row) { return GetCharacterRecord(GetCharacterTable(), row); }

TEST_F(BattleTalkServicesTest, EachInstalledOperationReachesItsOwner) {
  HudServices services;
  InstallBattleTalkServices(services);
  const HudTalkOps& ops = services.talk;
  struct Case {
    const char* name;
    // Sets the owner up, runs the operation and tells whether the owner's
    // state answered (false too when the operation is not installed).
    bool (*run)(const HudTalkOps& ops);
  };
  const Case cases[] = {
      {"a start requested on the line's channel is busy",
       [](const HudTalkOps& o) {
         if (o.voiceChannelBusy == nullptr || o.voiceChannelBusy()) return false;
         Channel(0).state |= kVoiceStartRequested;
         return o.voiceChannelBusy();
       }},
      {"so is one on the unit calls' channel",
       [](const HudTalkOps& o) {
         Channel(1).state |= kVoiceStartRequested;
         return o.voiceChannelBusy != nullptr && o.voiceChannelBusy();
       }},
      {"with neither channel playing the voice has ended",
       [](const HudTalkOps& o) { return o.voiceFinished != nullptr && o.voiceFinished(); }},
      {"the stop drops a start whose clip is in",
       [](const HudTalkOps& o) {
         Channel(0).voiceId = 7;
         Channel(0).state = kVoiceStartRequested | kVoiceHeld;
         if (o.markVoiceStop == nullptr) return false;
         o.markVoiceStop();
         return Channel(0).state == 0u && Channel(0).voiceId == -1;
       }},
      {"a line's voice takes speech slot 0",
       [](const HudTalkOps& o) {
         if (o.startVoice == nullptr) return false;
         o.startVoice(40, 2, 0.25f);
         return SpeechSlot(0).voiceId == 40 && SpeechSlot(0).starting &&
                GetBattleSoundManager()->activeVoiceChannel == 0;
       }},
      {"a unit's call takes speech slot 1 for its unit",
       [](const HudTalkOps& o) {
         if (o.requestUnitVoice == nullptr) return false;
         GetBattleSoundManager()->ResetVoiceSlots();
         o.requestUnitVoice(12, 33);
         return SpeechSlot(1).voiceId == 33 && SpeechSlot(1).unit == 12 && SpeechSlot(1).following;
       }},
      {"an edit officer's row speaks with its voice byte",
       [](const HudTalkOps& o) {
         Character(30)->officer = 850 + 12;
         EditOfficerRecord* record = GetEditTableOfficer(12);
         record->data.option103 = 4;  // above 3: the high band, shifted to -3
         record->data.flags = 0x1;
         float pitch = 1.0f;
         int32_t bank = -1;
         return o.personVoice != nullptr && o.personVoice(30, &pitch, &bank) && bank == 2 &&
                std::fabs(pitch + 0.075f) < 1e-6f;
       }},
      {"the speaker's face is its character's",
       [](const HudTalkOps& o) {
         Character(5)->officer = -1;
         Character(5)->model = 12;
         return o.pictureFile != nullptr && o.pictureFile(5, 0) == 29202 + 12;
       }},
  };
  for (const Case& c : cases) EXPECT_TRUE(c.run(ops)) << c.name;

  // The battle scene's set carries them while it is installed.
  InstallBattleHudServices();
  EXPECT_EQ(GetHudServices().talk.markVoiceStop, ops.markVoiceStop);
  EXPECT_EQ(GetHudServices().talk.voiceChannelBusy, ops.voiceChannelBusy);
  RestoreBattleHudServices();
  EXPECT_EQ(GetHudServices().talk.markVoiceStop, nullptr);
}

// The victory's block: the battle info record alone blocks it; the event
// scene's voice blocks it only while the battle's speech channel is busy.
class BattleVictoryBlockTest : public SoundDeviceFixture {
 protected:
  void SetUp() override {
    SoundDeviceFixture::SetUp();
    ASSERT_TRUE(CreateBattleSoundManager());
  }
  void TearDown() override {
    ReleaseBattleSoundManager();
    SoundDeviceFixture::TearDown();
  }
};

bool g_victoryInfoBlock = false;
bool g_victoryEventVoice = false;

TEST_F(BattleVictoryBlockTest, InfoRecordOrSpeechDuringAnEventVoiceBlocks) {
  struct Case {
    bool infoInstalled;
    bool infoBlock;
    bool voiceInstalled;
    bool eventVoice;
    bool speechBusy;
    bool blocked;
  };
  const Case cases[] = {
      {false, false, false, false, true, false},  // no owners: every victory plays
      {true, true, false, false, false, true},    {true, false, true, true, false, false},
      {true, false, true, true, true, true},      {true, false, true, false, true, false},
      {false, false, false, false, false, false}, {false, false, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.infoInstalled << c.infoBlock << c.voiceInstalled << c.eventVoice
                                    << c.speechBusy);
    ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> services;
    if (c.infoInstalled) services->battleInfoBlocksResult = [] { return g_victoryInfoBlock; };
    if (c.voiceInstalled) services->eventSceneVoiceBusy = [] { return g_victoryEventVoice; };
    g_victoryInfoBlock = c.infoBlock;
    g_victoryEventVoice = c.eventVoice;
    CBattleSoundManager* manager = GetBattleSoundManager();
    manager->ResetVoiceSlots();
    manager->activeVoiceChannel = c.speechBusy ? 0 : -1;
    manager->voiceSlots[0].starting = c.speechBusy;
    ASSERT_EQ(IsBattleSpeechBusy(), c.speechBusy);
    EXPECT_EQ(IsBattleVictoryMusicBlocked(), c.blocked);
  }
}

}  // namespace
