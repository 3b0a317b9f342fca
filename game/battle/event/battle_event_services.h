#pragma once
// BattleEventServices: what the battle's event queues ask of the scene
// above them (the message windows, the talk system, the players, the
// actors' character resources). The battle scene installs its members
// while its own owners exist; tests install fakes through ScopedServices
// (tests/support/scoped_services.h). Every member starts as the answer the
// event system meets while its owner does not exist; "awaits" names an
// owner not built yet.

#include <cstdint>

struct BattleMessage;

struct BattleEventServices {
  // A message window, the talk window, a demo scene or a fade holds the
  // script (a busy talk entry of the event system holds it too). Awaits
  // the message windows, talk window and fades: nothing holds it.
  bool (*presentationBusy)() = [] { return false; };
  // The message sequence of the current side is in state 2 (queue C then
  // takes no event). Awaits the message sequence.
  bool (*messageSequenceHeld)() = [] { return false; };
  // The message sequence's step, then the talk system's step (the talk
  // line of the current side and, unless game-mode flag 0x400000, the unit
  // voices). Awaits the message sequence and the talk system.
  void (*stepMessages)() = [] {};
  // The actor of `army` has its character resources ready. Awaits the
  // actors' resource binding: no army is ready.
  bool (*armyCharactersReady)(int32_t army) = [](int32_t) { return false; };
  // The army of player 0 or 1 (250 none). The battle scene installs its
  // player records' armies.
  int32_t (*playerArmy)(int32_t player) = [](int32_t) { return int32_t{250}; };
  // The side of player 0 or 1 (2 none). The battle scene installs its
  // player records' sides.
  int32_t (*playerSide)(int32_t player) = [](int32_t) { return int32_t{2}; };
  // The unit of player 0 or 1 (150 none). The battle scene installs its
  // player records' units.
  int32_t (*playerUnit)(int32_t player) = [](int32_t) { return int32_t{150}; };
  // The officer of player 0 or 1 (0..2102; -1 none). The battle scene
  // installs its player records' officers.
  int32_t (*playerOfficer)(int32_t player) = [](int32_t) { return int32_t{-1}; };
  // Bit `army` (0..255) of player 0 or 1's defeated-army set. The battle
  // scene installs its player records' sets.
  bool (*playerArmyMarked)(int32_t player, int32_t army) = [](int32_t, int32_t) { return false; };
  // Counter A (`which` 0) or B (1) of player 0 or 1. Awaits the player
  // records' counters A and B: 0.
  int32_t (*playerCounter)(int32_t player, int32_t which) = [](int32_t, int32_t) { return int32_t{0}; };
  // The counter of army `army` (0..249): the first word of its counter
  // pair. Awaits the battle step operations' counter pair: 0.
  int32_t (*armyCounter)(int32_t army) = [](int32_t) { return int32_t{0}; };
  // Record `index` (0..19) of the stratagem board: its state, stratagem
  // and caster; false without a board or record. The battle scene
  // installs the board.
  bool (*stratagemRecord)(int32_t index, int32_t* state, int32_t* stratagem, int32_t* caster) =
      [](int32_t, int32_t*, int32_t*, int32_t*) { return false; };
  // The activation mode word (byte 36) of stratagem `stratagem`'s row; -1
  // without a row. The battle scene installs the stratagem table.
  int32_t (*stratagemActivationMode)(int32_t stratagem) = [](int32_t) { return int32_t{-1}; };
  // Starts a fade of a quarter second: mode 0 in, 1 out. The battle scene
  // installs the screen fade.
  void (*startFade)(int32_t mode) = [](int32_t) {};

  // The presentation of the script's commands (messages, voices, music,
  // map marks and the camera). Defaults: nothing shown or played.
  //
  // A demo or event scene plays (presentation is then off). Awaits the
  // demo scenes.
  bool (*demoScenePlaying)() = [] { return false; };
  // Hands a message line to the battle message window. Awaits the HUD.
  void (*showBattleMessage)(const BattleMessage& message) = [](const BattleMessage&) {};
  // The message text with tags 1..3 (kind 0..9 with its value; 10 none)
  // put in, at most `outBytes` - 1 bytes and a terminator. Awaits the
  // HUD's tag expansion: the text as it is.
  void (*expandMessageTags)(const char* text, const int32_t kinds[3], const int32_t values[3], char* out,
                            uint32_t outBytes) = [](const char* text, const int32_t*, const int32_t*, char* out,
                                                    uint32_t outBytes) {
    if (outBytes == 0) return;
    uint32_t i = 0;
    for (; text != nullptr && text[i] != '\0' && i + 1 < outBytes; ++i) out[i] = text[i];
    out[i] = '\0';
  };
  // Plays sound effect `id` at `volume`. The battle scene installs the
  // sound-effect manager.
  void (*playSe)(int32_t id, float volume) = [](int32_t, float) {};
  // Both the battle sound manager's and the sound state's mute bytes are
  // set. Awaits the sound state: never.
  bool (*messageSoundMuted)() = [] { return false; };
  // The battle's voice switch of voice `voice` (0..255) is set. Awaits the
  // battle's voice switches: none is.
  bool (*voiceSwitchSet)(int32_t voice) = [](int32_t) { return false; };
  // The flag word of player record 0 or 1, and a change of its `bits`
  // (on or off). The battle scene installs its player records.
  uint32_t (*playerFlagWord)(int32_t player) = [](int32_t) { return 0u; };
  void (*changePlayerFlags)(int32_t player, uint32_t bits, bool on) = [](int32_t, uint32_t, bool) {};
  // The voice manager exists and voice `id`'s data is loaded (loading it
  // when not). Awaits the voice manager: no voice loads.
  bool (*loadVoiceData)(int32_t id) = [](int32_t) { return false; };
  // The voice manager is busy. Awaits the voice manager.
  bool (*voiceManagerBusy)() = [] { return false; };
  // The voice text id of line `line` of officer row `officer`'s voice set
  // `set` (0 own lines, 1 second set, 2 third set, 3 situation lines, 4
  // group lines of `group`, 5 third-set group lines, 6 fourth set); -1
  // none. Awaits the character voice tables.
  int32_t (*officerVoiceText)(int32_t officer, int32_t set, int32_t group, int32_t line) =
      [](int32_t, int32_t, int32_t, int32_t) { return int32_t{-1}; };
  // The text of message id `id` of the main message table. Awaits the
  // message tables: the empty text.
  const char* (*messageText)(int32_t id) = [](int32_t) { return ""; };
  // The picture word of officer row `officer` (-1 none). Awaits the
  // character table.
  int32_t (*officerPicture)(int32_t officer) = [](int32_t) { return int32_t{-1}; };
  // Officer row `officer` has character resources that cannot be
  // requested now. Awaits the character resources: never.
  bool (*officerResourceMissing)(int32_t officer) = [](int32_t) { return false; };
  // The battle map record reports officer row `officer` hidden. Awaits the
  // map record's officer regions: never.
  bool (*officerHiddenOnMap)(int32_t officer) = [](int32_t) { return false; };

  // Music. The battle sound manager's stored track (850 none); whether an
  // additional track is registered (false without a music manager); play
  // (loop, volume and the two play parameters), the manager's record of
  // the track, the fade call and the stop. Installed by the battle scene
  // over the music manager.
  int32_t (*storedMusicTrack)() = [] { return int32_t{850}; };
  bool (*musicTrackAvailable)(int32_t track) = [](int32_t) { return false; };
  void (*playMusic)(int32_t track, int32_t loop, float volume, int32_t a, int32_t b) =
      [](int32_t, int32_t, float, int32_t, int32_t) {};
  void (*recordMusicTrack)(int32_t track) = [](int32_t) {};
  void (*fadeMusic)(int32_t track, int32_t value, float fadeInSeconds, float fadeOutSeconds) =
      [](int32_t, int32_t, float, float) {};
  void (*stopMusic)(uint32_t fadeMs) = [](uint32_t) {};

  // The two battle maps' marks (both maps at once). Awaits the HUD maps.
  void (*pingMap)(float x, float z) = [](float, float) {};
  void (*addArmyMarker)(int32_t army) = [](int32_t) {};
  void (*addPositionMarker)(float x, float z) = [](float, float) {};
  void (*removeMarkersOfKind)(int32_t kind) = [](int32_t) {};
  void (*releaseMarkersOfId)(int32_t army) = [](int32_t) {};
  void (*removePositionMarkers)(float x, float z) = [](float, float) {};

  // The event camera from point 1 to point 2 through the optional points
  // a and b (null when unused). Awaits the battle camera.
  void (*startEventCamera)(const float p1[3], const float p2[3], int32_t mode, const float* a, const float* b) =
      [](const float*, const float*, int32_t, const float*, const float*) {};

  // The battle rules the script's commands call. The battle scene installs
  // them. The end-of-battle bookkeeping (a defeat or not); nothing booked
  // by default.
  void (*bookBattleEnd)(bool defeat) = [](bool) {};
  // Gives base `base` to side `side` outside the capture step; false when
  // nothing changed.
  bool (*changeBaseOwner)(int32_t base, int32_t side) = [](int32_t, int32_t) { return false; };

  // What the events built at run time read beside the battle data.
  //
  // Officer row `officer`'s bit in the battle's officer mark set. Awaits
  // the officer mark set: clear.
  bool (*officerMarked)(int32_t officer) = [](int32_t) { return false; };
  // Line word 0 or 1 of `army` (a voice 0..61, above that none). Awaits
  // the armies' line words: none (62).
  int32_t (*armyLineWord)(int32_t army, int32_t which) = [](int32_t, int32_t) { return int32_t{62}; };
  // `army` stands near a player. The scene installs ArmyNearPlayer;
  // without it: never.
  bool (*armyNearPlayer)(int32_t army) = [](int32_t) { return false; };
  // The first player HUD record's busy word is not 0. Awaits the HUD.
  bool (*playerHudBusy)() = [] { return false; };
  // The mode byte of army `army`'s set-up entry (armies 0..41). Awaits the
  // set-up entries' mode bytes: 0.
  int32_t (*setupEntryMode)(int32_t army) = [](int32_t) { return int32_t{0}; };
  // The battle's own notices (battle_notices.h).
  //
  // The battle voice player is playing a voice. Awaits the battle voice
  // player: never.
  bool (*battleVoicePlaying)() = [] { return false; };
  // Officer row `row`'s bit in the map record's speaking-row bits (its
  // situation voice may be played) and in its second row bits (it does
  // not taunt). Awaits the map record's row bits: clear.
  bool (*speakingRow)(int32_t row) = [](int32_t) { return false; };
  bool (*secondRowBit)(int32_t row) = [](int32_t) { return false; };
  // The taunt voice of player 0 or 1's officer row `row`: the voice of the
  // officer's part file in the voice table (-1 none), once the player's
  // repeat gate allows it. Awaits the voice table: none.
  int32_t (*playerTauntVoice)(int32_t player, int32_t row) = [](int32_t, int32_t) { return int32_t{-1}; };
  // The player voice builder: the four words of the command playing voice
  // `voice` for player 0 or 1; false when it builds none. Awaits the
  // player voice builder: none.
  bool (*fillPlayerVoiceRecord)(int32_t player, int32_t voice, int32_t record[4]) = [](int32_t, int32_t, int32_t*) {
    return false;
  };
  // Sets flags of the game flags' second word (the application's, not the
  // game mode's). Awaits the application's game flags: nothing set.
  void (*setGameFlagsB)(uint32_t bits) = [](uint32_t) {};

  // Record `index` (0..39) of the battle's target table: its world x and
  // z and its type; false when it names none. Awaits the battle objects.
  bool (*targetRecord)(int32_t index, float* x, float* z, int32_t* type) = [](int32_t, float*, float*, int32_t*) {
    return false;
  };
};

// The set in place: the installed one, else the defaults.
const BattleEventServices& GetBattleEventServices();
// Null puts the defaults back. The set must outlive its installation.
void InstallBattleEventServices(const BattleEventServices* services);
