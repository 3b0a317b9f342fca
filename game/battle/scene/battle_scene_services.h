#pragma once
// BattleSceneServices: what the battle scene asks of the screens above it
// (the in-battle info menu, the event layer), and what its save and resume
// ask of owners not built yet (named at their members). The info menu
// installs its members at start-up (InstallInfoMenu, game/modes/infomenu),
// the battle scene those whose owners it sees (InstallBattleScene); the
// others run on the defaults below until their owners exist; tests
// install fakes through ScopedServices (tests/support/scoped_services.h).
// Every member starts as
// the answer the scene meets while its owner does not exist; "awaits"
// names an owner not built yet.

#include <cstdint>

#include "game/app/achievements.h"
#include "game/data/state/master_data_load.h"

namespace hxgl {
class CDX9TexContext;
struct S_VECTOR4;
struct S_DX9_GD_TEX_SLOT;
}  // namespace hxgl

struct ArmyAiRecord;
struct BaseKindRow;
struct BattleDataBlock;
struct SpriteSheetRecord;

// One saved row of the static message table: four entry values.
using SavedMessageRow = int32_t[4];

struct BattleSceneServices {
  // The pre-battle info menu was closed (or never opened): the loading
  // goes on. Awaits the in-battle info menu: no pre-battle menu opens, so
  // the loading never waits for one.
  bool (*preBattleMenuClosed)() = [] { return true; };
  // The in-battle info menu reports itself active. Awaits the info menu.
  bool (*infoMenuActive)() = [] { return false; };
  // The pre-battle menu made ready when the stage has loaded: the battle
  // map window's set-up, the info menu attached to the frame's child
  // windows (with the two-player flag) and, with `open`, shown modal.
  // Awaits the in-battle info menu; absent: no menu, and
  // preBattleMenuClosed lets the loading go on.
  void (*preparePreBattleMenu)(bool twoPlayers, bool open) = nullptr;
  // The in-battle menu opened when the battle pauses; with `modal` (the
  // menu was not active yet) it is shown modal and the pads' input
  // switches are cleared. Awaits the info menu; absent: the pause shows
  // no menu.
  void (*openInfoMenu)(bool modal) = nullptr;
  // The in-battle menu closed on the way back to the battle, its modal
  // state released (the pads' input switches set again). Awaits the info
  // menu.
  void (*closeInfoMenu)() = nullptr;
  // Writes a player's officer (player 0 or 1) into the current battle
  // slot (0..28) of the battle state block; run when the preparation is
  // asked for under game-mode flag 0x400. Production: the block's
  // parameter record (InstallBattleScene); absent: nothing is written.
  void (*storeBattleSlotOfficer)(int32_t player, int16_t officer) = nullptr;
  // The info menu's per-frame close check, run after every phase's step.
  // Awaits the info menu.
  void (*infoMenuCloseCheck)() = nullptr;
  // The info menu window made when the battle's scene is entered and
  // deleted by the battle's teardown once its frame has ended. Absent: no
  // window, and every menu member above answers "no menu".
  void (*createInfoMenu)() = nullptr;
  void (*deleteInfoMenu)() = nullptr;
  // The event script's close of an open menu: the presentation closed at
  // once and the pads given back to the battle. Absent: nothing to close.
  void (*closeInfoMenuForEvent)() = nullptr;
  // The demo system's step while an event scene plays over the battle
  // (phase 7 under game-mode flag 0x80000). Production: the event scenes
  // (InstallDemoSystem: DemoSystem::Update and its reads); absent: the
  // event phase only waits for its flags to change.
  void (*updateDemoSystem)() = nullptr;
  // The captured picture of the battle (the texture of the scene's render
  // target record) that the cover sprite shows while the menu or an event
  // scene is over the battle, and the demo layer's sprite step after the
  // screen sprites are set. Production: the picture is the scene copy of
  // the 2D layer's render-target table (InstallBattleScene); the sprite
  // step is the demo layer's 2D step
  // (DemoSystem::Draw2D, InstallDemoSystem). Absent: the cover sprite stays
  // hidden and no demo sprite steps.
  const hxgl::S_DX9_GD_TEX_SLOT* (*capturedScenePicture)() = nullptr;
  void (*stepDemoSprites)() = nullptr;
  // The texture context's loading-picture entry that the cover sprite
  // shows over the pre-battle menu (phase 1): the context into `context`
  // and its sheet entry into `entry`; false when there is none. Awaits the
  // loading picture's texture context; absent: the cover stays hidden.
  bool (*loadingPictureEntry)(const hxgl::CDX9TexContext** context, SpriteSheetRecord* entry) = nullptr;
  // The event layer allows a pause now. Awaits the event scenes: with no
  // event running, a pause is always allowed.
  bool (*eventAllowsPause)() = [] { return true; };

  // An online battle fell back to one player (FallBackToOnePlayer): the
  // event-message word and the HUD's visibility word cleared, the first
  // view's gauge part given index -1 and hidden, and bit 0x100 set in the
  // simulation's state word. Awaits the event messages, the HUD's gauge
  // part and the simulation's state word; absent: only the request and
  // the player count change.
  void (*dropSecondPlayer)() = nullptr;

  // ---- the battle save (battle_save_sections.h, battle_resume.h)
  // Each null member is absent: its part of a save stays cleared and a
  // resume restores nothing of it.
  // The battle objects into and out of their region of the battle data
  // section (`bytes` long); the resume calls the reader, which answers
  // false and takes nothing for a region it refuses (the resume goes on
  // without it). The battle scene installs its battle object table's
  // region writer and reader.
  bool (*writeBattleObjects)(uint8_t* region, uint32_t bytes) = nullptr;
  bool (*readBattleObjects)(const uint8_t* region, uint32_t bytes) = nullptr;
  // The speed (50..150 percent) of the army of an army AI record
  // (GetArmySpeedPercent). Production: the army services
  // (InstallBattleScene); absent: 100.
  int32_t (*armySpeedPercent)(const ArmyAiRecord* record) = nullptr;
  // The position the actor manager keeps for player 0 or 1, when it keeps
  // one (x, y, z into `out`). Production: the player's marker slot of the
  // actor manager's event lists (InstallBattleScene); absent: none is
  // kept.
  bool (*playerKeepPosition)(int32_t player, float out[3]) = nullptr;
  // An emplacement restored in use registers its stage object again with
  // its type's master-data row. Awaits the stage's object registry;
  // absent: the entry comes back without its stage object.
  void (*registerEmplacementObject)(int32_t emplacement) = nullptr;

  // ---- the per-frame side steps (side_steps.h)
  // Adds to a side's value (its income). Awaits the battle data's side
  // values; absent: no income is paid.
  void (*addSideValue)(int32_t side, int32_t amount) = nullptr;
  // The income factor for a side holding `bases` bases (1..20). Awaits
  // the income factor table; absent: no income is paid.
  int32_t (*sideIncomeFactor)(int32_t bases) = nullptr;
  // A computer side's running countdown reached 0. Awaits the battle
  // data's countdown rule; absent: the countdown just stops.
  void (*sideCountdownEnd)(int32_t side) = nullptr;
  // The remaining frames of a side's first timed effect, each frame while
  // it runs in battle mode 20. Awaits the battle AI's remaining-time step;
  // absent: nothing is told.
  void (*sideRemainingTime)(int32_t frames) = nullptr;
  // Raises side event `event` (3, 4 or 5: side 0 holds more than four
  // bases of state 3, 4 or 5) with the battle AI's side-event operation,
  // called as (1, 0, event, 1) each frame it holds (StepSides). Awaits the
  // battle AI's side events; absent: nothing is raised.
  void (*raiseSideEvent)(int32_t kind, int32_t side, int32_t event, int32_t value) = nullptr;
  // The battle data's per-frame step of group `group` (0..599), run by
  // StepUnitGroups once for each unit in play that counts with that group.
  // Awaits the battle data's group step; absent: no group is stepped.
  void (*stepGroup)(int32_t group) = nullptr;

  // ---- the realm battle's settlement (battle_settlement.h)
  // A game parameter (thousandths) by its row: the game parameter file's
  // entry. A row the file does not hold (or no file) reads 0: no escapes,
  // no captive kept, no merit factors, no progress gains.
  int32_t (*gameParameter)(int32_t row) = &GetParameterAThousandths;
  // Whether the progress table's entry (0..99) is still open (its second
  // word zero). Production: the battle purposes (InstallBattleScene);
  // absent: no progress byte grows.
  bool (*progressEntryOpen)(int32_t entry) = nullptr;
  // Sets the battle's bit (0..255) in the set of fought battles.
  // Production: the progress data's played scenarios, which the free mode
  // lists (InstallBattleScene); absent: nothing is recorded.
  void (*markBattleFought)(int32_t battle) = nullptr;
  // Sets the weapon's bit in the weapon collection. Production: the realm
  // player record's owned weapons (InstallBattleScene); absent: nothing is
  // collected.
  void (*collectWeapon)(int32_t weapon) = nullptr;
  // Unlocks a store achievement: the shell's tracker.
  void (*unlockAchievement)(int32_t achievement) = &UnlockAchievementFlag;

  // ---- the reduced battle step (battle_reduced_step.h)
  // The player block's frame step, the bases' step, the officers' update
  // and the battle data's main step of a battle shown without play; each
  // absent one is skipped. The battle data's step is the records' update
  // of the systems update (UpdateBattleData, InstallBattleScene); the
  // other three await owners in the battle scene (the records' update
  // already steps the players once a frame).
  void (*stepPlayerBlock)() = nullptr;
  void (*stepBases)(BattleDataBlock* block) = nullptr;
  void (*updateOfficers)(BattleDataBlock* block) = nullptr;
  void (*stepBattleDataMain)(BattleDataBlock* block) = nullptr;
  // The application's busy test (TestAppBusyState); the begin step
  // syncs no switch while it holds. Production: the main object's quit
  // flag (InstallBattleScene); absent: never busy.
  bool (*appBusy)() = nullptr;

  // ---- the end sequence's victory music (IsBattleVictoryMusicBlocked)
  // The battle info record's block byte: set, the victory is not played
  // and the battle is left at once. Awaits the battle info record; absent:
  // never blocked.
  bool (*battleInfoBlocksResult)() = nullptr;
  // The event scene's voice test (IsEventSceneVoiceBusy): an event scene
  // speaks through the battle's speech channel. Awaits the event scenes'
  // voice; absent: no event scene voice, so the battle's speech never
  // blocks the victory.
  bool (*eventSceneVoiceBusy)() = nullptr;

  // ---- the battle's switches (switch_table.h)
  // Refreshes the stage object (id 0..199) of a switch that was applied.
  // Awaits the stage set's objects; absent: no object is refreshed.
  void (*refreshSwitchObject)(int32_t object) = nullptr;

  // ---- the route preparation (route_preparation.h)
  // The current stage set's object of slot `slot` (0..63): its point and
  // size; false when the slot holds none. Awaits the stage set's objects;
  // absent: every slot keeps its constructed place.
  bool (*stageSlotObject)(int32_t slot, float outPosition[3], float* outSize) = nullptr;
  // The battle simulation's two tests of the blocked-cell bitmap: whether
  // grid cell (x, z) is left out of the test, and whether the ground at
  // point (x, z) is too steep to walk. Await the simulation's cell and
  // steepness tests; absent (either one): the bitmap stays cleared.
  bool (*blockedCellExcluded)(int32_t x, int32_t z) = nullptr;
  bool (*groundTooSteep)(float x, float z) = nullptr;

  // ---- the battle begin step (battle_begin_step.h)
  // Each awaits its owner; absent: the step is skipped.
  // Player 0 or 1's begin step. Awaits the battle data's player steps.
  void (*playerBeginStep)(int32_t player) = nullptr;
  // The simulation block's start step of a fresh battle (its result is
  // taken by the AI's start) and the bases' restore step that follows
  // SetupBaseValues. Await the simulation's start.
  void (*startSimulationAi)() = nullptr;
  void (*restoreBaseStates)() = nullptr;
  // A restored battle's AI steps: the simulation block's base-AI restore
  // before the node action table's, the emplacement table's restore step
  // and the two further restore steps after it. Await the simulation's
  // and the emplacements' AI owners.
  void (*restoreBaseAi)() = nullptr;
  void (*restoreAiAfterNodes)() = nullptr;
  // The battle's common begin step, run by both paths. Awaits the battle
  // data's begin step.
  void (*battleBeginCommon)() = nullptr;
  // The actor manager's four restore steps, after a restored battle's
  // units came back. Production: the actor part of the battle snapshot
  // (actor_snapshot.h: added states, state bytes, stage objects, timed
  // effects; InstallBattleScene); absent: skipped.
  void (*restoreActorManager)() = nullptr;
  // The static message table (built when absent): its entries and count;
  // null none. The resume record's 128 saved rows of four values; null
  // none. Await the battle data's message table and its saved rows.
  int32_t* (*staticMessageTable)(int32_t* count) = nullptr;
  const SavedMessageRow* (*savedMessageRows)() = nullptr;
  // The base kind table's rows (kBaseKinds of them) whose strength bases
  // SetupBaseValues reads; null leaves the base values as they are.
  // Awaits the status table's kind rows.
  const BaseKindRow* (*baseKindRows)() = nullptr;
  // The flag byte of the disposition table's row that officer `officer`'s
  // personal value (0..99) selects; -1 when the officer has no value. The
  // opening's garrison rolls take a side's disposition from its lowest set
  // bit. Awaits the officers' personal values and the disposition table
  // (master data); absent: no officer has a value, so every side rolls
  // with disposition 1.
  int32_t (*officerDispositionFlags)(int32_t officer) = nullptr;
  // The battle-wide task of the battle rules, scheduled once in the task
  // schedule after the sides' set-up in battles of kind 0..11. Awaits the
  // battle rules; absent: no battle-wide task is scheduled.
  void (*battleRulesTask)(uint32_t value) = nullptr;
  // Base `base`'s object on the influence maps brought up to its owner and
  // connection, for every base after the connections are refreshed.
  // Awaits the influence maps; absent: no object is refreshed.
  void (*refreshBaseMapObject)(int32_t base) = nullptr;
  // The battle mode record's side byte (0 or 1: the battle is fought from
  // that side), -1 without a record. The key-base rules of a base changing
  // hands read it. Awaits the battle scene record; absent: no record, so a
  // fallen headquarters always settles the battle and no key-base event is
  // raised.
  int32_t (*sceneSideByte)() = nullptr;
  // The stage's object for base `base` (0 or -1: none), and a new one
  // registered for it with the stage's next number. Await the stage's
  // object registry; absent: no object is registered.
  int32_t (*baseStageObject)(int32_t base) = nullptr;
  void (*registerBaseStageObject)(int32_t base) = nullptr;
  // The removal effect of kind `kind` (0..82) at `at`, no side, scale
  // 1.0. Awaits the battle's effect table; absent: no effect shows.
  void (*playUnitRemovalEffect)(int32_t kind, const hxgl::S_VECTOR4& at) = nullptr;

  // ---- the node action table's restore (node_action_table.h)
  // The kind of action slot `slot` (0..2) of route node `node` in the
  // master table, and the node's action value; -1 none. Await the route
  // nodes' actions; absent: no entry is restored.
  int32_t (*nodeActionSlotKind)(int32_t node, int32_t slot) = nullptr;
  int32_t (*nodeActionValue)(int32_t node) = nullptr;
  // The node's start call (node, 2, 1). Awaits the route nodes' actions.
  void (*startNodeAction)(int32_t node, int32_t mode, int32_t flag) = nullptr;
  // A stage effect placed in slot `slot` (0..39) at `at`. Awaits the
  // stage's effects; absent: the slot is taken without an effect.
  void (*placeStageEffect)(int32_t slot, const float at[3]) = nullptr;
  // The AI search over an entry's four parameters and side flag, and its
  // result applied to entry `entry`. Await the battle AI's node search.
  int32_t (*searchNodeAi)(const int32_t params[4], int32_t side) = nullptr;
  void (*applyNodeAiResult)(int32_t entry, int32_t result) = nullptr;

  // ---- the demo layer's fade (battle_main.h)
  // The demo layer's own fade started (DemoFade::Start; mode 0 from
  // black) when a demo or event scene opens the battle in its start
  // phase. Production: the event scenes (InstallDemoSystem); absent: no
  // demo fade runs and the scene's countdown alone is stopped.
  void (*startDemoFade)(int32_t mode) = nullptr;

  // ---- the battle's start (battle_start.h)
  // A base marker on the ground at `at`, of base kind `kind` and owning
  // side `side` (2 none). Awaits the stage's marker registry; absent: no
  // marker stands.
  void (*registerBaseMarker)(const hxgl::S_VECTOR4& at, int32_t kind, int32_t side) = nullptr;
  // The start message (ShowBattleStartMessage): the HUD's notice part
  // hidden (awaits the HUD's notice part), unit `unit`'s actor marked with
  // `value` (awaits the actors), the event scene object's officer word set
  // (awaits the event scene's officer word) and message `message` shown by
  // the event scene: its entry of that number asked for
  // (RequestDemoEntryIfAllowed, InstallDemoSystem). Absent: nothing of
  // them happens.
  void (*hideBattleNotice)() = nullptr;
  void (*markUnitActor)(int32_t unit, int32_t value) = nullptr;
  void (*setEventSceneOfficer)(int32_t officer) = nullptr;
  void (*showEventSceneMessage)(int32_t message) = nullptr;

  // The battle report `kind` of `value` about army `army` with two
  // arguments (SpreadBaseControl: kind 2, 1000, the army, 1, 0). Awaits
  // the battle report's owner; absent: no report is made.
  void (*battleReport)(int32_t kind, int32_t value, int32_t army, int32_t a, int32_t b) = nullptr;

  // ---- the records' reset (ResetBattleRecords, battle_records_setup.h)
  // The map's setting for a map record whose special byte is set: the
  // record's next byte, 0, and 2 (special byte 1) or 1 (any other).
  // Awaits the map setting's owner; absent: the map keeps its setting.
  void (*applyMapSetting)(int32_t value, int32_t a, int32_t b) = nullptr;

  // ---- the mini-map picture (SelectMiniMapPicture, battle_records_setup.h)
  // The map picture number of land `land` (0..255). Awaits the realm's land
  // records; absent: the game-mode state's picture word decides.
  int32_t (*landMapPicture)(int32_t land) = nullptr;
  // The HUD's map picture applied again, to the mini-map too (with 0).
  // Awaits the HUD's map picture; absent: nothing is applied.
  void (*reapplyMapPicture)() = nullptr;
  // Picture `picture` (0..299) read on background reader 0 (value 32); its
  // completion check applies it to the mini-map and the battle map
  // window. False when no read was queued. Awaits the map picture read;
  // absent: no picture is loaded, and the selection keeps no pending
  // number.
  bool (*queueMapPictureRead)(int32_t picture) = nullptr;

  // The demo layer's IsDemoType12ActiveOrKind014: a demo or event scene of
  // type 1 or 2 is playing (or a demo request of kind 0, 1 or 4). While it
  // holds the battle's begin leaves the keyboard bindings off: the scene,
  // not the player, drives the opening. Production: the event scenes
  // (InstallDemoSystem).
  bool (*demoType12ActiveOrKind014)() = [] { return false; };

  // ---- a base changing hands (base_capture.h)
  // The stage banner on base `base`'s stage object: 0 for side 0, 2 for
  // any other holder. Awaits the stage's tie of a battle base to its flag
  // pole; absent: the banner keeps its colour.
  void (*setBaseBanner)(int32_t base, int32_t banner) = nullptr;

  // ---- the players' binding (battle_preparation.h)
  // The realm's option flags; bit 0x2 lets a realm battle's rows show the
  // officers' stored costumes (CountEligibleUnitRows). Awaits the realm's
  // options; absent: read as clear.
  uint32_t (*realmOptionFlags)() = nullptr;

  // The demo layer's IsDemoType12ActiveOrKind41213: a scene that keeps
  // the frame's message owner prepares its entry, or the realm player's
  // request state is 4, 12 or 13. While it holds the running battle leaves
  // the wait cursor of its loading (and the owner it keeps) up.
  // Production: the event scenes (InstallDemoSystem); absent: never.
  bool (*demoType12ActiveOrKind41213)() = [] { return false; };
};

// The set in place: the installed one, else the defaults.
const BattleSceneServices& GetBattleSceneServices();
// Null puts the defaults back. The set must outlive its installation.
void InstallBattleSceneServices(const BattleSceneServices* services);
