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
struct RouteBuildState;
struct AiRequestRecord;

struct BattleEventServices {
  // The three holds of the script that lie outside the event system, in
  // the order the pause test asks them (its own wait word, talk entry and
  // the game-mode flags sit between them).
  //
  // The battle message window's busy word is non-zero (a message shows).
  // The battle scene installs the HUD's message window; default never busy.
  bool (*messageWindowBusy)() = [] { return false; };
  // The demo layer's IsDemoType12OrKind014 (a demo or event scene of type
  // 1 or 2, or a demo request of kind 0, 1 or 4). Production: the event
  // scenes (InstallDemoSystem); default false.
  bool (*demoType12OrKind014)() = [] { return false; };
  // The shared fade object exists and a fade still has ticks to run. The
  // battle scene installs the screen fade's test.
  bool (*fadeRunning)() = [] { return false; };
  // The message sequence's step, then the talk system's step (the talk
  // line of the current side and, unless game-mode flag 0x400000, the unit
  // voices). The battle scene installs the battle's talk step.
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
  // A demo or event scene plays (presentation is then off). Production:
  // the event scenes (IsDemoScenePlaying, InstallDemoSystem).
  bool (*demoScenePlaying)() = [] { return false; };
  // Hands a message line to the battle message window. The battle scene
  // installs the HUD's message window; default nothing shown.
  void (*showBattleMessage)(const BattleMessage& message) = [](const BattleMessage&) {};
  // The message text with tags 1..3 (kind 0..9 with its value; 10 none)
  // put in, at most `outBytes` - 1 bytes and a terminator. The battle
  // scene installs the HUD's ExpandMessageTags. Default: the text as it is.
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
  // when not). The battle scene installs the voice manager's HasVoice (its
  // tables are read when it starts); without it no voice loads.
  bool (*loadVoiceData)(int32_t id) = [](int32_t) { return false; };
  // The voice manager is busy. Awaits the voice manager.
  bool (*voiceManagerBusy)() = [] { return false; };
  // The voice text id of line `line` of officer row `officer`'s voice set
  // `set` (0 own lines, 1 second set, 2 third set, 3 situation lines, 4
  // group lines of `group`, 5 third-set group lines, 6 fourth set); -1
  // none. Awaits the character voice tables.
  int32_t (*officerVoiceText)(int32_t officer, int32_t set, int32_t group, int32_t line) =
      [](int32_t, int32_t, int32_t, int32_t) { return int32_t{-1}; };
  // The text of message id `id` of the main message table (the empty text
  // for none). The battle scene installs the message store's.
  const char* (*messageText)(int32_t id) = [](int32_t) { return ""; };
  // The voice beside message id `id` (the voice table's number, not the
  // message id); -1 for none. The battle scene installs the message
  // store's.
  int32_t (*messageVoiceId)(int32_t id) = [](int32_t) { return int32_t{-1}; };
  // The picture word of officer row `officer` (-1 none). The battle scene
  // installs the character table's first word of the row (rows 0..2269).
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
  // over the music manager; the stored track is the battle sound manager's
  // music request and the record its default music (bgmRequest and
  // SetBattleBgmDefault). The fade call ramps the manager's fader
  // `track` (0..2) over `frames` frames from the start level (negative:
  // its current level) to the target level.
  int32_t (*storedMusicTrack)() = [] { return int32_t{850}; };
  bool (*musicTrackAvailable)(int32_t track) = [](int32_t) { return false; };
  void (*playMusic)(int32_t track, int32_t loop, float volume, int32_t a, int32_t b) =
      [](int32_t, int32_t, float, int32_t, int32_t) {};
  void (*recordMusicTrack)(int32_t track) = [](int32_t) {};
  void (*fadeMusic)(int32_t track, int32_t frames, float startLevel, float targetLevel) =
      [](int32_t, int32_t, float, float) {};
  void (*stopMusic)(uint32_t fadeMs) = [](uint32_t) {};

  // The two battle maps' marks (both maps at once). The battle scene
  // installs the HUD maps' marks; default nothing marked.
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
  // The battle voice player is playing a voice. The battle scene installs
  // the battle sound manager's speech test (IsBattleSpeechBusy); without
  // it: never.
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

  // The script's state and flow commands (flow_commands.h).
  //
  // The score of player record 0 or 1 (0 for one not taking part). The
  // battle scene installs its player records' scores.
  int32_t (*playerTallyWord)(int32_t player) = [](int32_t) { return int32_t{0}; };
  // The number of player records of the battle (0..2). The battle scene
  // installs its player block's count; without it no player is addressed.
  int32_t (*playerCount)() = [] { return int32_t{0}; };
  // The game-mode state's scenario word (-1 none). Awaits the scenario
  // word's owner (the realm's scenario set-up).
  int32_t (*scenarioWord)() = [] { return int32_t{-1}; };
  // Unlocks store achievement `id`. The battle scene installs the shell's
  // UnlockAchievementFlag.
  void (*unlockAchievement)(int32_t id) = [](int32_t) {};
  // Asks the battle maps for map image set `set` (0..299): when it is not
  // the set they show, it becomes their requested set and a background
  // read loads it. The battle scene installs the stage sub-data request;
  // default nothing is loaded.
  void (*requestMapImageSet)(int32_t set) = [](int32_t) {};
  // Stage object `object` (0..199) of the current stage set: its value
  // call with a real, its state call (0..99) and its trigger. The object
  // is a word of the stage's gimmick parameter file (a gimmick number and
  // a request); the battle scene installs the gimmick set's calls on it
  // (the value becomes the gimmicks' three durabilities, the state their
  // objects' battle word, the trigger applies the request). Without them
  // nothing happens.
  void (*stageObjectValue)(int32_t object, float value) = [](int32_t, float) {};
  void (*stageObjectState)(int32_t object, int32_t state) = [](int32_t, int32_t) {};
  void (*triggerStageObject)(int32_t object) = [](int32_t) {};
  // Gimmick `gimmick` (its table slot) of the current stage set (the
  // script's operand, unchecked: a gimmick the set does not have is in
  // state -1): its state (-1 none) and its request `request` (slot 14,
  // ApplyRequest). The battle scene installs the active stage's gimmick
  // table; without it every gimmick is in state -1.
  int32_t (*stageGimmickState)(int32_t gimmick) = [](int32_t) { return int32_t{-1}; };
  void (*callStageGimmick)(int32_t gimmick, int32_t request) = [](int32_t, int32_t) {};
  // The gimmick slots (0..63) of the battle data: CloseGimmickSlot (state
  // 1 to 2; `flag` picks the stage object's (1, 1) call over (3, 3)) and
  // OpenGimmickSlot (state 2 to 1), with the slot's route link and the
  // route cache; false when the slot did not change. Awaits the stage
  // gimmicks behind the slots: no slot changes.
  bool (*closeGimmickSlot)(int32_t slot, bool flag) = [](int32_t, bool) { return false; };
  bool (*openGimmickSlot)(int32_t slot) = [](int32_t) { return false; };
  // The route tables' build state, restarted when a link opens or closes.
  // The battle scene installs GetRouteTableState; without it the links
  // change and no build restarts.
  RouteBuildState* (*routeTableState)() = [] { return static_cast<RouteBuildState*>(nullptr); };
  // Entry (current row, column) of the battle parameters' 25-column
  // environment transition table; -1 none. The battle scene installs the
  // parameter rows' transition (ParameterRowTransition); without it no
  // relative change applies.
  int32_t (*environmentTransition)(int32_t current, int32_t column) = [](int32_t, int32_t) { return int32_t{-1}; };
  // Applies stage environment level 0..2. Awaits the stage environment.
  void (*applyStageEnvironment)(int32_t level) = [](int32_t) {};
  // Closes the open in-battle info menu. The battle scene installs the
  // info menu's close for an event.
  void (*closeInfoMenu)() = [] {};
  // The battle scene's event scene start: (scene, close the message
  // window, resuming under game-mode flag 0x8000). The battle scene
  // installs ShowBattleStartMessage; default no scene plays.
  void (*startBattleEventScene)(int32_t scene, bool close, bool resuming) = [](int32_t, bool, bool) {};
  // The tutorial's help window: show help texts `first` and `second`, and
  // its mode byte. Awaits the HUD's help window.
  void (*showHelpTexts)(int32_t first, int32_t second) = [](int32_t, int32_t) {};
  void (*setHelpWindowMode)(int32_t mode) = [](int32_t) {};
  // Player record 0 or 1's gauge: filled (gauge byte = its maximum, timer
  // word 0), emptied (gauge byte 0, then the player's two gauge routines),
  // and its meter kept (cut to a multiple of 100 and copied into the
  // second meter word; off clears the second word). Awaits the player
  // records' gauges.
  void (*fillPlayerGauge)(int32_t player) = [](int32_t) {};
  void (*emptyPlayerGauge)(int32_t player) = [](int32_t) {};
  void (*keepPlayerMeter)(int32_t player, bool on) = [](int32_t, bool) {};
  // The realm battle set-up's kind (-1 none; the battle scene installs
  // the set-up's battle type) and its special entries: their two words and
  // their done word (the script's entry operand, unchecked: an entry the
  // set-up does not have changes nothing; these two await the special
  // entries' records).
  int32_t (*realmBattleKind)() = [] { return int32_t{-1}; };
  void (*setSpecialEntryWords)(int32_t entry, int32_t a, int32_t b) = [](int32_t, int32_t, int32_t) {};
  void (*markSpecialEntryDone)(int32_t entry) = [](int32_t) {};

  // The army, side and battlefield commands (army_commands.h).
  //
  // Puts army `army` back on the field (PlaceArmy: `position` null keeps it
  // where it stands). The battle scene installs the army services'
  // PlaceArmy; without it no army moves.
  void (*placeArmy)(int32_t army, const float* position, float heading, int32_t escortFlag) =
      [](int32_t, const float*, float, int32_t) {};
  // Redeploys a reserve army from a copy of its deployment entry and places
  // it (RedeployArmy, same arguments). Awaits the army and group services'
  // RedeployArmy: a reserve army stays in reserve.
  void (*redeployArmy)(int32_t army, const float* position, float heading, int32_t escortFlag) =
      [](int32_t, const float*, float, int32_t) {};
  // Stores an AI request in the simulation block's request table
  // (StoreReserveEntry); false when it has no room. The battle scene
  // installs it; without it no request is stored.
  bool (*storeAiRequest)(const AiRequestRecord& request) = [](const AiRequestRecord&) { return false; };
  // The ground height under world point (x, z), probed from `fromHeight`
  // (GetBattleGroundHeight). The battle scene installs it; without it 0.
  float (*groundHeight)(float x, float z, float fromHeight) = [](float, float, float) { return 0.0f; };
  // Releases the unit assignments of group `group` (ReleaseUnitAssignment
  // of its units). The battle scene installs it; without it the units stay
  // assigned.
  void (*releaseGroupUnits)(int32_t group) = [](int32_t) {};
  // Army `army`'s officer changed from master row `oldRow` to `newRow`
  // while the battle begins: the character resources held for the old
  // officer and the army are released and the new officer's requested
  // (RequestCharaRsc, with the army's level value and the class byte of
  // the officer's model group). Awaits the actors' character resources:
  // the old officer's resources stay and the new one's are not loaded.
  void (*swapOfficerResources)(int32_t army, int32_t oldRow, int32_t newRow) = [](int32_t, int32_t, int32_t) {};
  // The mount index of a player taking part (150 or more: no mount yet).
  // The battle scene installs its player records' mounts; without them
  // every player has one, so no command gives another.
  int32_t (*playerMount)(int32_t player) = [](int32_t) { return int32_t{0}; };
  // Spawns the mount actor of mount type `mountType` (0..279) in actor slot
  // `actor` (150..299) at `position` (x, y, z, w) facing `heading`
  // (radians); false when none was made. Awaits the actors' mount spawn
  // (SpawnMountActor): no mount is made.
  bool (*spawnMountActor)(int32_t actor, int32_t mountType, float heading, const float* position) =
      [](int32_t, int32_t, float, const float*) { return false; };
  // Releases unit `unit` from its assignment (ReleaseUnitAssignment).
  // The battle scene installs it; without it the unit stays assigned.
  void (*releaseUnit)(int32_t unit) = [](int32_t) {};
  // Knocks out the leader of army `army`'s current group: an actor leader
  // takes a 1,000-point hit and, felled, is defeated with no attacker
  // (HandleUnitDefeat) and marked fallen; any other leader's group drops
  // its absent members (DropAbsentGroupMembers). The battle scene installs
  // KnockOutArmyLeader; without it nothing happens.
  void (*knockOutLeader)(int32_t army) = [](int32_t) {};
  // Sets unit `unit`'s strength (SetUnitStrength). The battle scene
  // installs the unit strength operations; without it nothing changes.
  void (*setUnitStrength)(int32_t unit, float value) = [](int32_t, float) {};
  // Player record 0 or 1's current level byte = min(its stored level
  // byte, `level`) (a level below 0 reads 0). The battle scene installs
  // its player records' level bytes.
  void (*setPlayerLevel)(int32_t player, int32_t level) = [](int32_t, int32_t) {};
  // Gives item `item` (of effect kind 4..6) to unit `unit`'s actor as its
  // timed added state (ApplyItemToUnitActor). The battle scene installs it.
  void (*passItemToLeader)(int32_t unit, int32_t item) = [](int32_t, int32_t) {};
  // Spawns an item object of kind `item` at the point for any player,
  // turn fraction 1.0 (SpawnItemDrop). The battle scene installs it;
  // without it no item appears.
  void (*spawnItemDrop)(int32_t item, const float point[4]) = [](int32_t, const float*) {};
  // Adds a 300-frame guide from world point (x, z) to army `army` with
  // `style` and `value` to the HUD's guide list. Awaits the HUD's guides.
  void (*addGuide)(float x, float z, int32_t army, int32_t style, int32_t value) =
      [](float, float, int32_t, int32_t, int32_t) {};
  // The battle map record's operations: an entry of ten words (awaits the
  // map record's entry list), and the link mask of grid cell (a, b) opened
  // (on) or closed toward route node `area` (ToggleCellLinkBit of
  // game/battle/mode/route_node_setup.h, installed by the battle scene).
  void (*addMapRecordEntry)(const int32_t words[10]) = [](const int32_t*) {};
  void (*mapRecordArea)(int32_t a, int32_t b, int32_t area, bool on) = [](int32_t, int32_t, int32_t, bool) {};
  // Links area `from` with area `to` with the link values (LinkAreas);
  // false when nothing was linked. Awaits the battle data's area links.
  bool (*linkAreas)(int32_t from, int32_t to, int32_t a, int32_t b) = [](int32_t, int32_t, int32_t, int32_t) {
    return false;
  };
  // Whether the point is a free standing point (FindFreePointFrom), with
  // its route node. Awaits the grid point queries' answer for a point of
  // no known area: no point is free, so 1370 places at the target.
  bool (*freeStandingPoint)(const float point[4], int32_t* node) = [](const float*, int32_t*) { return false; };

  // Starts the stratagem of item slot `slot` (0..5) of army `army`'s set-up
  // entry on the battle's stratagem board aimed at the point
  // (AllocStratagemRecord); the record, -1 when none was started. The
  // battle scene installs the stratagem board; without it none starts.
  int32_t (*startItemStratagem)(int32_t army, int32_t slot, const float point[4]) = [](int32_t, int32_t,
                                                                                        const float*) {
    return int32_t{-1};
  };

  // The conditions on the stage, the music and the battle set-up
  // (event_conditions.h).
  //
  // TestStageObject for entry `entry` of the stage object table (the
  // script's operand, unchecked): the first object of the stage set with
  // the entry's id answers its test with the entry's value. The entry is a
  // word of the stage's gimmick parameter file; the battle scene installs
  // the gimmick set's IsLinkedRequestReached. Without it: false.
  bool (*testStageObject)(int32_t entry) = [](int32_t) { return false; };
  // The music the BGM manager plays or is about to play (the requested
  // track, else the playing one); false without a manager. The battle
  // scene installs the BGM manager's.
  bool (*currentMusic)(int32_t* track) = [](int32_t*) { return false; };
  // The realm battle set-up's first flag byte (`which` 0) and its second
  // byte (1), read unsigned; 0 without a set-up or for another `which`.
  // The battle scene installs the set-up's two parameter bytes.
  int32_t (*battleSetupByte)(int32_t which) = [](int32_t) { return int32_t{0}; };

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

// The mount actor slots of players 0 and 1: each rides its own.
inline constexpr int32_t kPlayerMountActors[2] = {150, 152};
