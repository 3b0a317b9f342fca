#include "game/battle/scene/battle_event_services.h"

#include <algorithm>
#include <iterator>

#include "game/actor/core/actor_queries.h"
#include "game/battle/event/battle_event_services.h"
#include "game/battle/event/battle_event_system.h"
#include "game/battle/event/battle_map_marks.h"
#include "game/battle/event/presentation_commands.h"
#include "game/battle/hud/battle_message_tags.h"
#include "game/battle/hud/battle_message_window.h"
#include "game/battle/hud/hud_object_table.h"
#include "game/battle/ai/army_services.h"
#include "game/battle/behaviour/heading_place_services.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/route_node_setup.h"
#include "game/battle/mode/stage_sub_data_request.h"
#include "game/battle/scene/base_capture.h"
#include "game/battle/scene/battle_data_setup.h"
#include "game/battle/scene/battle_end.h"
#include "game/battle/scene/battle_event_stage_objects.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/battle/scene/battle_start.h"
#include "game/battle/scene/battle_talk.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/battle_player_queries.h"
#include "game/battle/scene/battle_step_ops.h"
#include "game/battle/scene/services_overlay.h"
#include "game/battle/scene/unit_defeat.h"
#include "game/battle/scene/unit_strength.h"
#include "game/battle/script/battle_parameter_tables.h"
#include "game/battle/script/battle_tables.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/unit_runtime_record.h"
#include "game/battle/stratagem/stratagem_board.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/character_record.h"
#include "game/data/tables/message_text_store.h"
#include "game/ui/shared_ui_records.h"
#include "sound/managers/battle_sound_manager.h"
#include "sound/managers/bgm_manager.h"
#include "sound/managers/se_manager.h"
#include "sound/managers/voice_manager.h"

namespace {

ServicesOverlay<BattleEventServices> g_sceneEventServices(&GetBattleEventServices, &InstallBattleEventServices);

// The event script's fades take a quarter second.
constexpr float kEventFadeSeconds = 0.25f;
// The second player's army when only one plays.
constexpr int32_t kSoloSecondArmy = 1;
// The officer rows that carry a picture word.
constexpr int32_t kEventPictureRows = 2270;
// The hit a knocked-out leader takes, and the runtime bit that marks its
// actor fallen.
constexpr float kKnockOutHit = 1000.0f;
constexpr uint32_t kUnitRuntimeKnockedOut = 0x100u;

void StartEventFade(int32_t mode) {
  if (mode == 0) {
    SetFadeIn(kEventFadeSeconds);
  } else if (mode == 1) {
    SetFadeOut(kEventFadeSeconds);
  }
}

// Both of the HUD's maps, while it publishes them and they may be marked
// (neither while the HUD is hidden, game-mode flag 0x2, nor while the
// application is busy).
template <typename Apply>
void MarkBothMaps(Apply apply) {
  for (int32_t map = 0; map < kBattleMapViews; ++map) {
    if (BattleMapMarkState* marks = GetUsableBattleMapView(map)) apply(marks);
  }
}

void PlayEventSe(int32_t id, float volume) { PlaySe(id, nullptr, 0, volume, 0.0f, 0.0f); }

void PlayEventMusic(int32_t track, int32_t loop, float volume, int32_t, int32_t) {
  if (CBGMManager* manager = GetBgmManager()) {
    const BgmPlayParams params;
    manager->Play(&params, track, static_cast<uint8_t>(loop), volume);
  }
}

BattlePlayerRecord* PlayerRecordOf(int32_t player) {
  BattlePlayerBlock* block = GetCurrentBattlePlayerBlock();
  return block != nullptr && player >= 0 && player < kBattlePlayerCount ? &block->players[player] : nullptr;
}

uint32_t EventPlayerFlagWord(int32_t player) {
  const BattlePlayerRecord* record = PlayerRecordOf(player);
  return record != nullptr ? record->flagWord : 0u;
}

void ChangeEventPlayerFlags(int32_t player, uint32_t bits, bool on) {
  if (BattlePlayerRecord* record = PlayerRecordOf(player)) {
    const uint16_t mask = static_cast<uint16_t>(bits);
    record->flagWord = static_cast<uint16_t>(on ? record->flagWord | mask : record->flagWord & ~mask);
  }
}

// The script's track fade: fader `track` (0..2) of the music manager from
// `start` (negative: where it stands) to `target` over `frames` ticks (0 or
// fewer: one).
void FadeEventMusic(int32_t track, int32_t frames, float start, float target) {
  if (CBGMManager* manager = GetBgmManager()) {
    manager->SetFader(track, frames > 0 ? static_cast<uint32_t>(frames) : 1u, start, target);
  }
}

void StopEventMusic(uint32_t fadeMs) {
  if (CBGMManager* manager = GetBgmManager()) manager->Stop(fadeMs);
}

// The battle sound manager's request is the track the script's music
// commands play in place of their own; a request outside 0..849 (none, or
// no manager) stores none.
int32_t StoredEventMusicTrack() {
  const int32_t request = GetBattleBgmRequest();
  return request >= 0 && request < kNoMusicTrack ? request : kNoMusicTrack;
}

// The picture word is the first word of the officer's row; the rows from
// the persons' end on have none.
int32_t EventOfficerPicture(int32_t row) {
  if (row < 0 || row >= kEventPictureRows) return -1;
  const CharacterRecord* record = GetCharacterRecord(GetCharacterTable(), row);
  return record != nullptr ? int32_t{record->person} : -1;
}

}  // namespace

void KnockOutArmyLeader(int32_t army) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  if (record == nullptr) return;
  const int32_t group = GetArmyCurrentGroup(*record);
  const BattleGroupRecord* groupRecord = GetGroupRecord(group);
  if (groupRecord == nullptr) return;
  const int32_t unit = groupRecord->unit;
  if (unit < 0 || unit >= kBattleUnits) {
    DropAbsentGroupMembers(CurrentUnitDefeatScope(), group);
    return;
  }
  if (GetLiveUnitRecord(unit) == nullptr || AddUnitStrength(unit, -kKnockOutHit) > 0.0f) return;
  DefeatBattleUnit(unit, kBattleNoUnit, nullptr);
  if (UnitRuntimeRecord* runtime = GetUnitRuntimeRecord(unit)) runtime->flags |= kUnitRuntimeKnockedOut;
}

BattleMapMarkState* GetBattleMapMarks(int32_t map) { return GetPublishedBattleMapView(map); }

BattleMessageWindow* GetSceneMessageWindow() {
  HudObjectTable* table = GetHudObjectTable();
  return table != nullptr ? table->messageWindow : nullptr;
}

int32_t GetBattleEventPlayerArmy(int32_t player) {
  const BattlePlayerBlock* block = GetCurrentBattlePlayerBlock();
  if (block == nullptr || player < 0 || player >= kBattlePlayerCount) return kBattleNoArmy;
  if (player == 1 && block->playerCount < 2) return kSoloSecondArmy;
  return block->players[player].army;
}

int32_t GetBattleEventPlayerSide(int32_t player) {
  const BattlePlayerBlock* block = GetCurrentBattlePlayerBlock();
  if (block == nullptr || player < 0 || player >= kBattlePlayerCount) return kBattleNoSide;
  return block->players[player].side;
}

int32_t GetBattleEventPlayerUnit(int32_t player) {
  const BattlePlayerRecord* record = GetTakingPartPlayerRecord(player);
  return record != nullptr ? record->unit : kBattleNoUnit;
}

int32_t GetBattleEventPlayerOfficer(int32_t player) {
  const BattlePlayerRecord* record = GetTakingPartPlayerRecord(player);
  return record != nullptr ? record->officer : -1;
}

bool IsBattleEventArmyMarked(int32_t player, int32_t army) {
  const BattlePlayerRecord* record = GetTakingPartPlayerRecord(player);
  if (record == nullptr || army < 0 || army >= 32 * int32_t(std::size(record->defeatedArmies))) return false;
  return (record->defeatedArmies[army / 32] & (1u << (army % 32))) != 0;
}

bool ReadBattleEventStratagem(int32_t index, int32_t* state, int32_t* stratagem, int32_t* caster) {
  const ActiveStratagem* record = GetActiveStratagem(GetStratagemBoard(), index);
  if (record == nullptr) return false;
  *state = record->state;
  *stratagem = record->stratagem;
  *caster = record->caster;
  return true;
}

void InstallSceneEventServices() {
  g_sceneEventServices.Install([](BattleEventServices& services) {
    services.stepMessages = &StepBattleTalk;
    services.startBattleEventScene = &ShowBattleStartMessage;
    services.closeInfoMenu = [] {
      if (auto close = GetBattleSceneServices().closeInfoMenuForEvent) close();
    };
    services.playerArmy = &GetBattleEventPlayerArmy;
    services.playerSide = &GetBattleEventPlayerSide;
    services.playerUnit = &GetBattleEventPlayerUnit;
    services.playerOfficer = &GetBattleEventPlayerOfficer;
    services.playerArmyMarked = &IsBattleEventArmyMarked;
    services.stratagemRecord = &ReadBattleEventStratagem;
    services.stratagemActivationMode = [](int32_t stratagem) {
      return StratagemActivationMode(GetStratagemRow(stratagem));
    };
    services.startFade = &StartEventFade;
    services.fadeRunning = [] { return !IsFadeDone(); };
    services.playerFlagWord = &EventPlayerFlagWord;
    // A player outside the battle reads as mounted: no command gives it one.
    services.playerMount = [](int32_t player) {
      const BattlePlayerRecord* record = GetTakingPartPlayerRecord(player);
      return record != nullptr ? record->mount : int32_t{0};
    };
    services.changePlayerFlags = &ChangeEventPlayerFlags;
    services.setPlayerLevel = [](int32_t player, int32_t level) {
      if (BattlePlayerRecord* record = PlayerRecordOf(player)) {
        record->levels[0] = static_cast<uint8_t>(std::min<int32_t>(record->levels[1], std::max(level, 0)));
      }
    };
    services.armyNearPlayer = &ArmyNearPlayer;
    services.bookBattleEnd = [](bool defeat) { BookBattleEnd(defeat); };
    services.changeBaseOwner = [](int32_t base, int32_t side) {
      return ChangeBaseOwner(GetBattleEventSystem(), base, side);
    };
    // The script's message lines open the HUD's message window, and its
    // commands wait while the window is busy.
    services.showBattleMessage = [](const BattleMessage& message) {
      ShowBattleMessage(GetSceneMessageWindow(), message.windowSelector, message.text);
    };
    services.messageWindowBusy = [] { return IsBattleMessageWindowBusy(GetSceneMessageWindow()); };
    services.playSe = &PlayEventSe;
    services.expandMessageTags = &ExpandMessageTags;
    services.musicTrackAvailable = &IsBgmTrackAvailable;
    services.currentMusic = [](int32_t* track) {
      CBGMManager* manager = GetBgmManager();
      if (manager == nullptr) return false;
      *track = manager->GetNumberToPlay();
      return true;
    };
    services.playMusic = &PlayEventMusic;
    services.fadeMusic = &FadeEventMusic;
    // The realm battle set-up: its kind and the two bytes the script tests
    // (the second read as stored, 0..255, as the battle land is).
    services.realmBattleKind = &GetBattleSetupKind;
    services.battleSetupByte = [](int32_t which) {
      const BattleSetup* setup = GetBattleSetup();
      if (setup == nullptr || which < 0 || which > 1) return int32_t{0};
      return int32_t{static_cast<uint8_t>(GetSetupParamByte(setup, which))};
    };
    services.stopMusic = &StopEventMusic;
    // The music a command plays becomes the battle sound manager's default
    // track, chosen again at its next update.
    services.storedMusicTrack = &StoredEventMusicTrack;
    services.recordMusicTrack = &SetBattleBgmDefault;
    services.officerPicture = &EventOfficerPicture;
    services.messageText = [](int32_t id) { return GetMessageText(id); };
    services.messageVoiceId = [](int32_t id) { return GetMessageVoiceId(id); };
    // The voice tables are read with the voice manager: a voice's data is
    // there when its entry holds some.
    services.loadVoiceData = &HasVoice;
    services.battleVoicePlaying = &IsBattleSpeechBusy;
    services.pingMap = [](float x, float z) { MarkBothMaps([&](BattleMapMarkState* m) { PingMap(m, x, z); }); };
    services.addArmyMarker = [](int32_t army) {
      MarkBothMaps([&](BattleMapMarkState* m) { AddArmyMarker(m, army); });
    };
    services.addPositionMarker = [](float x, float z) {
      MarkBothMaps([&](BattleMapMarkState* m) { AddPositionMarker(m, x, z); });
    };
    services.removeMarkersOfKind = [](int32_t kind) {
      MarkBothMaps([&](BattleMapMarkState* m) { RemoveMarkersOfKind(m, kind); });
    };
    services.releaseMarkersOfId = [](int32_t army) {
      for (int32_t map = 0; map < kBattleMapViews; ++map) ReleaseMarkersOfId(map, army);
    };
    services.removePositionMarkers = [](float x, float z) {
      MarkBothMaps([&](BattleMapMarkState* m) { RemovePositionMarkers(m, x, z); });
    };
    // The script's flow and army commands.
    services.playerTallyWord = &GetPlayerScore;
    services.playerCount = [] {
      const BattlePlayerBlock* block = GetCurrentBattlePlayerBlock();
      return block != nullptr ? block->playerCount : int32_t{0};
    };
    // The scene's services may be installed without the shell's tracker.
    services.unlockAchievement = [](int32_t id) {
      if (const auto unlock = GetBattleSceneServices().unlockAchievement) unlock(id);
    };
    services.routeTableState = &GetRouteTableState;
    services.mapRecordArea = [](int32_t x, int32_t z, int32_t node, bool on) {
      if (BattleDataBlock* block = GetBattleDataBlock()) ToggleCellLinkBit(&block->map.linkEdits, block, x, z, node, on);
    };
    // The script's map image set switch: a read for a set the maps do not
    // show yet; the script keeps the number in the battle data itself.
    services.requestMapImageSet = [](int32_t set) { RequestStageSubData(&GetStageSubDataRequest(), set); };
    services.placeArmy = &PlaceArmy;
    services.storeAiRequest = [](const AiRequestRecord& request) {
      BattleSimBlock* sim = GetBattleSimBlock();
      return sim != nullptr && StoreReserveEntry(request, &sim->requests);
    };
    services.groundHeight = [](float x, float z, float fromHeight) {
      return GetBattleGroundHeight(hxgl::S_VECTOR4{x, fromHeight, z, 1.0f});
    };
    services.setUnitStrength = &SetUnitStrength;
    services.spawnItemDrop = [](int32_t item, const float point[4]) { SpawnBattleItemDrop(item, point); };
    services.releaseUnit = [](int32_t unit) { ReleaseBattleUnit(unit); };
    services.knockOutLeader = &KnockOutArmyLeader;
    services.releaseGroupUnits = [](int32_t group) {
      // Units in index order; a released leader may defeat the group, which
      // leaves its other units assigned until their own release.
      const BattleDataBlock* block = GetBattleDataBlock();
      if (block == nullptr || group < 0 || group >= kBattleGroups) return;
      for (int32_t u = 0; u < kBattleUnits; ++u) {
        if (block->units[u].group == group) ReleaseBattleUnit(u);
      }
    };
    // An item of effect kind 4..6 becomes its timed added state on the
    // leader's own actor.
    services.passItemToLeader = &ApplyItemToUnitActor;
    services.startItemStratagem = [](int32_t army, int32_t slot, const float point[4]) {
      const hxgl::S_VECTOR4 at{point[0], point[1], point[2], 1.0f};
      return AllocStratagemRecord(army, GetStratagemBoard(), slot, &at);
    };
    // A relative environment change reads the same rows a weather
    // stratagem does: the parameter rows of the battle's parameter file.
    services.environmentTransition = [](int32_t current, int32_t column) {
      return ParameterRowTransition(GetBattleTables().parameters, current, column);
    };
    // The script's stage objects and gimmicks (the current stage set's).
    InstallStageObjectEventServices(services);
  });
}

void RestoreSceneEventServices() { g_sceneEventServices.Restore(); }
