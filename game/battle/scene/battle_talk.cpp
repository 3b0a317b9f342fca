#include "game/battle/scene/battle_talk.h"

#include "game/app/person_message.h"
#include "game/battle/event/battle_event_system.h"
#include "game/battle/hud/battle_message_window.h"
#include "game/battle/hud/hud_services.h"
#include "game/battle/hud/talk_line.h"
#include "game/battle/hud/talk_line_window.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/officer_master_rows.h"
#include "game/battle/scene/battle_event_services.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/data/tables/message_text_store.h"
#include "game/ui/resource_slots.h"
#include "game/ui/ui_state.h"
#include "sound/managers/battle_sound_manager.h"
#include "sound/managers/voice_manager.h"

void StepBattleTalk() {
  BattleEventSystem* system = GetBattleEventSystem();
  TalkSystem& talk = GetTalkSystem();
  const int32_t side = system != nullptr && system->talkIndex == 1 ? 1 : 0;
  talk.currentSide = side;
  if (system != nullptr) {
    BattleTalkEntry& entry = system->talk[side];
    if (entry.busy != 0 && talk.fromQueue[side] == 0 && talk.lines[side].state == TALK_LINE_IDLE) {
      talk.fromQueue[side] = StartTalkLine(&talk, side, entry.officer, entry.picture, entry.colour, entry.voiceId,
                                       entry.text, entry.army);
      // Taken: only the entry a line took is freed when that line ends.
      if (talk.fromQueue[side] != 0) entry.busy = kTalkEntryPlaying;
    }
  }
  StepTalkSystem(&talk);
  // A line that ended, or was skipped, frees its entry; an entry must never
  // wait on a line that no longer runs. An entry cleared and queued afresh
  // meanwhile is not the line's and waits for its own.
  if (talk.fromQueue[side] != 0 && talk.lines[side].state == TALK_LINE_IDLE) {
    talk.fromQueue[side] = 0;
    if (system != nullptr && system->talk[side].busy == kTalkEntryPlaying) system->talk[side].busy = 0;
  }
  // The subtitle windows step with the HUD's per-frame update.
}

namespace {

// The battle's speech takes both voice channels: a line plays on channel
// 0, a unit's call on channel 1 (the battle sound manager's speech slots),
// and the talk system waits on whichever of them it started.
bool SpeechStarting() { return IsVoiceStartPending(0) || IsVoiceStartPending(1); }
bool SpeechEnded() { return !IsVoicePlaying(0) && !IsVoicePlaying(1); }
void StopSpeech() {
  StopVoice(0, 0);
  StopVoice(1, 0);
}

}  // namespace

void InstallBattleTalkServices(HudServices& services) {
  // A talk-line window showing the event script's message line draws it.
  services.talk.drawMessageWindow = [](int32_t side) {
    DrawBattleMessageWindow(GetSceneMessageWindow(), side);
  };
  services.talk.voiceChannelBusy = &SpeechStarting;
  services.talk.voiceFinished = &SpeechEnded;
  services.talk.markVoiceStop = &StopSpeech;
  services.talk.startVoice = [](int32_t voiceId, int32_t bank, float pitch) {
    (void)PlayVoiceLineOnChannel(voiceId, bank, pitch);
  };
  services.talk.requestUnitVoice = [](int32_t unit, int32_t voice) { (void)PlayUnitVoiceOnChannel(voice, unit); };
  // A master row is a character row: its edit officer's voice byte gives
  // the tone (the pitch) and the band (the clip variant).
  services.talk.personVoice = [](int32_t row, float* pitch, int32_t* bank) {
    const PersonVoiceTone tone = GetPersonVoiceTone(row);
    *pitch = tone.value;
    *bank = tone.band;
    return tone.fromEditOfficer;
  };
  // The message attributes are kept by voice: the kind of a line's voice
  // is the face its speaker shows.
  services.talk.voicePicture = [](int32_t voiceId) { return GetMessageKind(voiceId); };
  services.talk.pictureFile = [](int32_t row, int32_t picture) { return GetCharacterImageResourceId(row, picture); };
  services.talk.armyFlagsA = [](int32_t army) {
    const BattleArmyRecord* record = GetArmyRecord(army);
    return record != nullptr ? record->flags : 0u;
  };
  // An edit officer's line takes its voice by the person of its row.
  services.talk.rowPerson = &GetMasterRowPersonId;
  services.talk.playerUnit = [](int32_t view) {
    const BattlePlayerBlock* block = GetCurrentBattlePlayerBlock();
    if (block == nullptr || view < 0 || view >= kBattlePlayerCount) return int32_t{150};
    return static_cast<int32_t>(block->players[view].unit);
  };
}
