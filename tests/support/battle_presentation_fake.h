#pragma once
// A fake of what the battle event system presents (BattleEventServices'
// messages, sounds, voices, music, map marks and camera): each call is
// written to `calls` as one line of text, so a test compares what reached
// the scene. The voice manager, message texts and officer voice sets
// answer from the fake's fields. Installed for the fake's life over the
// set in place. Include only from tests that link game_battle_event.

#include <cstdio>
#include <string>
#include <vector>

#include "game/battle/event/battle_event_services.h"
#include "game/battle/event/presentation_commands.h"
#include "tests/support/scoped_services.h"

class BattlePresentationFake {
 public:
  BattlePresentationFake() {
    current_ = this;
    BattleEventServices& s = *services_;
    s.demoScenePlaying = [] { return current_->demoPlaying; };
    s.showBattleMessage = [](const BattleMessage& m) {
      current_->Add("message w%d s%d c%d,%d,%d %s", m.windowSelector, m.soundSelector, m.colours[0], m.colours[1],
                    m.colours[2], m.text);
    };
    s.expandMessageTags = [](const char* text, const int32_t kinds[3], const int32_t values[3], char* out,
                             uint32_t outBytes) {
      std::snprintf(out, outBytes, "%s[%d:%d %d:%d %d:%d]", text, kinds[0], values[0], kinds[1], values[1], kinds[2],
                    values[2]);
    };
    s.playSe = [](int32_t id, float volume) { current_->Add("se %d %.2f", id, double(volume)); };
    s.messageSoundMuted = [] { return current_->soundMuted; };
    s.voiceSwitchSet = [](int32_t voice) { return voice == current_->voiceSwitch; };
    s.playerFlagWord = [](int32_t player) { return current_->playerFlags[player == 1 ? 1 : 0]; };
    s.loadVoiceData = [](int32_t id) {
      current_->loadedVoice = id;
      return current_->voicesLoad && id >= 0;
    };
    s.voiceManagerBusy = [] { return current_->voiceBusy; };
    // 22000 + set x 100 + group x 10 + line; officer 999's lines lie past
    // the officer voice texts.
    s.officerVoiceText = [](int32_t officer, int32_t set, int32_t group, int32_t line) {
      return officer == 999 ? int32_t{26229} : int32_t{22000 + set * 100 + group * 10 + line};
    };
    s.messageText = [](int32_t) { return "line"; };
    // A message's voice is the message id moved by `voiceOffset`; message
    // `voicelessText` has none.
    s.messageVoiceId = [](int32_t id) {
      return id == current_->voicelessText ? int32_t{-1} : int32_t{id + current_->voiceOffset};
    };
    s.officerPicture = [](int32_t officer) { return int32_t{officer + 1}; };
    s.officerResourceMissing = [](int32_t officer) { return officer == current_->missingResourceOfficer; };
    s.officerHiddenOnMap = [](int32_t officer) { return officer == current_->hiddenOfficer; };
    s.storedMusicTrack = [] { return current_->storedTrack; };
    s.musicTrackAvailable = [](int32_t track) { return track != current_->missingTrack; };
    s.playMusic = [](int32_t track, int32_t loop, float volume, int32_t a, int32_t b) {
      current_->Add("music %d loop%d %.2f %d %d", track, loop, double(volume), a, b);
    };
    s.recordMusicTrack = [](int32_t track) { current_->Add("record %d", track); };
    s.fadeMusic = [](int32_t track, int32_t value, float in, float out) {
      current_->Add("fade %d %d %.3f %.3f", track, value, double(in), double(out));
    };
    s.stopMusic = [](uint32_t ms) { current_->Add("stop %u", ms); };
    s.pingMap = [](float x, float z) { current_->Add("ping %.0f %.0f", double(x), double(z)); };
    s.addArmyMarker = [](int32_t army) { current_->Add("army marker %d", army); };
    s.addPositionMarker = [](float x, float z) { current_->Add("position marker %.0f %.0f", double(x), double(z)); };
    s.removeMarkersOfKind = [](int32_t kind) { current_->Add("remove kind %d", kind); };
    s.releaseMarkersOfId = [](int32_t army) { current_->Add("release army %d", army); };
    s.removePositionMarkers = [](float x, float z) { current_->Add("remove at %.0f %.0f", double(x), double(z)); };
    s.startEventCamera = [](const float p1[3], const float p2[3], int32_t mode, const float* a, const float* b) {
      std::string line = "camera " + Point(p1) + " " + Point(p2) + " mode" + std::to_string(mode);
      line += a != nullptr ? " a" + Point(a) : " -";
      line += b != nullptr ? " b" + Point(b) : " -";
      current_->calls.push_back(line);
    };
  }
  ~BattlePresentationFake() { current_ = nullptr; }
  BattlePresentationFake(const BattlePresentationFake&) = delete;
  BattlePresentationFake& operator=(const BattlePresentationFake&) = delete;

  // The set in place, to install more members on.
  BattleEventServices& services() { return *services_; }

  std::vector<std::string> calls;
  bool demoPlaying = false;
  bool soundMuted = false;
  int32_t voiceSwitch = -1;
  uint32_t playerFlags[2] = {0, 0};
  bool voicesLoad = true;
  int32_t loadedVoice = -1;  // the last voice the voice data was asked for
  int32_t voiceOffset = 0;
  int32_t voicelessText = -1;
  bool voiceBusy = false;
  int32_t missingResourceOfficer = -1;
  int32_t hiddenOfficer = -1;
  int32_t storedTrack = kNoMusicTrack;
  int32_t missingTrack = -1;

 private:
  template <typename... Args>
  void Add(const char* format, Args... args) {
    char line[256];
    std::snprintf(line, sizeof line, format, args...);
    calls.push_back(line);
  }
  static std::string Point(const float p[3]) {
    char text[64];
    std::snprintf(text, sizeof text, "(%.0f,%.0f,%.0f)", double(p[0]), double(p[1]), double(p[2]));
    return text;
  }

  static inline BattlePresentationFake* current_ = nullptr;
  ScopedServices<&GetBattleEventServices, &InstallBattleEventServices> services_;
};
