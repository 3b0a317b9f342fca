#pragma once
// RealmServices: what the realm asks of the application shell above it, in
// one set. The shell installs it at start-up (InstallGameServices) and
// removes it at shutdown; tests install fakes through ScopedServices
// (tests/support/scoped_services.h).
//
// Every member starts as a do-nothing answer.

#include <cstdint>

class IOfficerDetailPanel;
class IPlayerInfoPages;
class IStratagemGetWindow;
class CDominyCmdBase;
class CCtrlWindow;
struct BattleAftermathItems;
struct DirectionSceneRequest;
struct MessageBoxRequest;
struct StrategyEventContext;

struct RealmServices {
  // Start the automatic exchange fetch of a received officer / army when
  // its conditions hold. Production: the shell's TriggerOfficerFetch and
  // TriggerArmyFetch. Default: no fetch starts.
  void (*triggerOfficerFetch)() = [] {};
  void (*triggerArmyFetch)() = [] {};
  // The info menu's pages that the realm's player information control
  // shows (game/realm/screens/player_info_pages.h), made on the program
  // heap when the control is set up and destroyed with it. Production: the
  // info menu's set (InstallInfoMenu, installed before the shell's own
  // members). Default: none, so the control runs without them.
  IPlayerInfoPages* (*createPlayerInfoPages)() = []() -> IPlayerInfoPages* { return nullptr; };
  void (*destroyPlayerInfoPages)(IPlayerInfoPages* pages) = [](IPlayerInfoPages*) {};
  // The info menu's officer detail panel that the realm's ally officer
  // window shows beside its list (game/realm/screens/officer_detail_panel.h),
  // made on the program heap when the window is set up and destroyed with
  // it. Production: the info menu's panel (InstallInfoMenu). Default: none,
  // so the window shows its list alone.
  IOfficerDetailPanel* (*createOfficerDetailPanel)() = []() -> IOfficerDetailPanel* { return nullptr; };
  void (*destroyOfficerDetailPanel)(IOfficerDetailPanel* panel) = [](IOfficerDetailPanel*) {};
  // A realm game was loaded from the system window: the realm mode starts
  // again on the loaded data, the realm screens' selections are reset and
  // the realm-loaded flag is raised. Production: the realm mode's, once the
  // residence and its controller answer it. Default: nothing is taken over
  // (the loaded data waits for the next start of the realm mode).
  void (*takeOverLoadedRealm)() = [] {};
  // The stratagem announcement the life-title control opens when a new way
  // of life grants a stratagem (game/realm/screens/stratagem_get_window.h),
  // made when the control is built and destroyed with it. Production: the
  // realm's stratagem get window, once it is built. Default: none, so the
  // stratagem is granted without an announcement.
  IStratagemGetWindow* (*createStratagemGetWindow)() = []() -> IStratagemGetWindow* { return nullptr; };
  void (*destroyStratagemGetWindow)(IStratagemGetWindow* window) = [](IStratagemGetWindow*) {};
  // Queues the tutorials due in `context` (0..5); true when any was
  // queued. Production: the residence's tutorial triggers, once they are
  // built. Default: nothing is queued.
  bool (*showTutorials)(int32_t context) = [](int32_t) { return false; };
  // One success effect of a resolved command (ResolveCommand runs them in
  // the order of kCommandEffect..., dominy_cmd_base.h). Production:
  // ApplyCommandEffect (command_effects.h), installed by the shell.
  // Default: no effect, so a resolved command only pays its cost.
  void (*applyCommandEffect)(CDominyCmdBase* command, int32_t effect) = [](CDominyCmdBase*, int32_t) {};
  // The edit work table built for the realm from its edit officers
  // (BuildEditOfficerTable, realm mode), run when a scenario's realm is
  // prepared. Production: the shell's RebuildRealmEditWorkOfficers over its
  // edit table. Default: nothing is built (false).
  bool (*buildRealmEditWorkTable)() = [] { return false; };
  // The edit work table built for the edit mode from the stored edit
  // block (BuildEditOfficerTable, edit mode), run when the free battles'
  // created officers are reset. Production: the shell's
  // RebuildEditWorkOfficers over its edit table. Default: nothing is built
  // (false).
  bool (*buildEditWorkTable)() = [] { return false; };
  // The designers' parts of an edit work table build, in the order
  // BuildEditOfficerTable runs them after its officer entries: the preset
  // areas (the soldier, horse and flag designs and the armies) taken from
  // the edit data of the build's `mode` (kEditWorkTableForRealm: the
  // realm's edit officer table; kEditWorkTableForEdit: the stored edit
  // block) and each completed from it; for the edit mode then the edit
  // officers linked to their persons and realm officers; for both the
  // table's preset records finished. SyncEditOfficersToRealm ends with
  // refreshEditWorkPresets, the designs and the armies' leading words taken
  // again from the realm's edit officer table. Production: the designers'
  // work-table rules, once built. Default: the preset areas keep what they
  // held and nothing is linked.
  void (*copyEditWorkPresets)(int32_t mode) = [](int32_t) {};
  void (*linkEditOfficers)() = [] {};
  void (*finishEditWorkTable)() = [] {};
  void (*refreshEditWorkPresets)() = [] {};
  // The battle result screen's calls into the strategy rules. Settles a
  // realm battle's officers and influences and fills the aftermath side
  // records (game/realm/battle/battle_result_ctrl.h). Default: nothing is
  // settled and no fate message is shown.
  void (*resolveBattleAftermath)() = [] {};
  // Whether captive `officer` agrees to join. Default: he refuses.
  bool (*rollRecruitAcceptance)(int32_t officer) = [](int32_t) { return false; };
  // Starts the short officer scene `scene` (121 release, 122 joined, 123
  // refused) with `officer`; while one plays, officerSceneBusy is true.
  // Production: the residence's direction manager
  // (InstallStrategyDirection). Default: no scene plays.
  void (*presentOfficerScene)(int32_t scene, int32_t officer) = [](int32_t, int32_t) {};
  bool (*officerSceneBusy)() = [] { return false; };
  // The battle result screen's own strategy direction manager, on which
  // those officer scenes and its aftermath events' scenes play: made when
  // the screen is first entered (the newest manager is the current one)
  // and released with the screen. Production: a CStrategyDirectionMgr on
  // the program heap (InstallStrategyDirection). Default: none (null), so
  // the screen runs without scenes.
  CCtrlWindow* (*createDirectionManager)() = []() -> CCtrlWindow* { return nullptr; };
  void (*releaseDirectionManager)(CCtrlWindow* manager) = [](CCtrlWindow*) {};
  // Starts the execution event of captive `officer` in the strategy-event
  // context, and steps that context: true once it is idle (the diplomacy
  // mission waits on it for its own events too). Production: the battle
  // rules (InstallRealmBattleRules) offer the execution event; the stepper
  // (InstallStrategyEvents) steps only the event startAftermathEvent
  // started, so an event only offered to the context is not played.
  // Default: no event runs.
  void (*startCaptiveExecution)(int32_t officer) = [](int32_t) {};
  bool (*stepStrategyEventContext)() = [] { return true; };
  // The points byte of the request kind of the finished request battle's
  // cell; -1 when the cell or its kind is missing. Default: -1.
  int32_t (*requestBattlePointsByte)() = [] { return -1; };
  // The battle result screen's aftermath steps, which may fill aftermath
  // items (game/realm/battle/battle_result_info_ctrl.h): the request
  // battle's settlement, then after a realm battle of the player the
  // influence split, the captured officers, the destroyed influences and
  // the outcome message, in that order. Default: nothing changes.
  void (*settleRequestBattle)(BattleAftermathItems* items) = [](BattleAftermathItems*) {};
  void (*resolveSplitInfluences)() = [] {};
  void (*applyCapturedOfficerOutcome)(BattleAftermathItems* items) = [](BattleAftermathItems*) {};
  void (*resolveDestroyedInfluences)() = [] {};
  void (*composeBattleOutcomeMessage)(BattleAftermathItems* items) = [](BattleAftermathItems*) {};
  // Event battle outcome rule 0..6 for a won or lost battle: fills up to
  // 24 lands and their count, returns a system text row (-1 none).
  // Default: no text and no lands.
  int32_t (*eventBattleRule)(int32_t rule, bool won, int32_t* lands, int32_t* count) =
      [](int32_t, bool, int32_t*, int32_t* count) {
        if (count != nullptr) *count = 0;
        return -1;
      };
  // Starts strategy event `id` with three parameter words in the
  // strategy-event context (stepped by stepStrategyEventContext), and
  // whether the running event has moved the game to another screen.
  // Production: the residence's strategy events (InstallStrategyEvents),
  // which play it on a runner of their own. Default: no event starts.
  void (*startAftermathEvent)(int32_t id, const int32_t* parameters) = [](int32_t, const int32_t*) {};
  bool (*strategyEventLeftScreen)() = [] { return false; };
  // Drops what is left of an aftermath event: one that took the game to a
  // battle is not played on when the result screen comes back. The result
  // screen calls it whenever it starts. Default: nothing.
  void (*dropAftermathEvent)() = [] {};
  // The shared message window's state word set to 0 (no message) when it is
  // not; every strategy-event offer and scene resolution does it first.
  // Production: the frames' shared message record (GetGuideBar) and
  // the edit screens' screen message, installed by the shell. Default:
  // nothing.
  void (*clearSharedMessageState)() = [] {};
  // Hands one direction scene to the realm's strategy direction manager,
  // which then plays scene `scene` with the request's words (the residence
  // waits on the manager's busy flag). Production: the direction manager's
  // StartDirectionScene on the current manager (InstallStrategyDirection).
  // Default: no scene plays.
  void (*startDirectionScene)(const DirectionSceneRequest& request, int32_t scene) =
      [](const DirectionSceneRequest&, int32_t) {};
  // The scene rules the residence screens provide, by scene key (event x
  // 256 + scene) x 10 + step mod 10: true when the rule filled `request`
  // and the scene is to be played. Production: the residence screens'
  // rules (RunResidenceSceneRule, installed by InstallStrategyEvents).
  // Default: the rule refuses, which ends the event.
  bool (*runResidenceSceneRule)(int32_t key, StrategyEventContext* context, DirectionSceneRequest* request) =
      [](int32_t, StrategyEventContext*, DirectionSceneRequest*) { return false; };
  // The strategy-event actions' hand-over to the event presentation
  // (game/realm/events/strategy_event_actions.h): a message (its number and
  // eight actor pairs, 16 words) or a scene (19 words: its number, then
  // nine pairs) stored and started; the event scene manager's presentation
  // pending flag raised. Production: the residence screens' event
  // presentation, once it is built. Default: nothing is shown; the
  // actions' realm changes still apply.
  void (*storeEventMessage)(int32_t message, const int32_t* pairs) = [](int32_t, const int32_t*) {};
  void (*storeEventScene)(const int32_t* words) = [](const int32_t*) {};
  void (*raiseEventPresentationPending)() = [] {};
  // The actor codes of message `number` (kind 0: 0..399, eight pairs) or
  // scene `number` (kind 1: 0..39, nine pairs) resolved into (officer,
  // side value) pairs, given up to three named officers (-1 none); the
  // pairs arrive empty (-1). Production: ResolveEventActors
  // (event_actor_slots.h), installed by the shell. Default: the pairs stay
  // empty.
  void (*resolveEventActors)(int32_t kind, int32_t number, int32_t* pairs, int32_t a, int32_t b, int32_t c) =
      [](int32_t, int32_t, int32_t*, int32_t, int32_t, int32_t) {};
  // Officer 1700's record made from the player's officer and the player's
  // second officer. Production: the realm start-up's, once it is built.
  // Default: the record stays as it is.
  void (*prepareOfficer1700)(int32_t playerOfficer, int32_t secondOfficer) = [](int32_t, int32_t) {};
  // Officer 1700 retired by a strategy event: the residence screens'
  // retirement count rises by one, up to 5. Production: the live game
  // progress count (InstallStrategyEvents). Default: nothing is counted.
  void (*countOfficer1700Retirement)() = [] {};
  // The direction's income and expenditure panel reset and set to show a
  // change of the three resources, in resource order, at the scene's income
  // line. Production: the direction manager's resource display
  // (InstallStrategyDirection). Default: the panel shows nothing.
  void (*showDirectionResources)(int32_t first, int32_t second, int32_t third) = [](int32_t, int32_t, int32_t) {};
  // The realm battle set-up prepared for the facility battle (battle type
  // 12) of facility slot `facilitySlot` (land x 8 + slot 0..7). Production:
  // the realm battle preparation's, once it is built. Default: no battle is
  // set up.
  void (*setUpFacilityBattle)(int32_t facilitySlot) = [](int32_t) {};
  // The current screen's background picture switched to picture kind
  // `kind` (0, 3, 10, 26, 27 or 29) while a command's window is open, and the
  // screen's own picture back when it closes. Production: the residence
  // screens', once their picture switch is built. Default: the picture
  // stays as it is.
  void (*switchBackgroundPicture)(int32_t kind) = [](int32_t) {};
  void (*restoreBackgroundPicture)() = [] {};
  // The affinity of officer `a` towards officer `b` (signed; the captive
  // rules keep it within -100..100). Production: GetOfficerAffinity
  // (InstallResidenceGlue). Default: 0, neither drawn nor averse.
  int32_t (*officerAffinity)(int32_t a, int32_t b) = [](int32_t, int32_t) { return 0; };
  // Some command of category `category` is unlocked and open to the
  // player's position. Production: IsCommandCategoryOpen over the weapon
  // index's command set (InstallResidenceGlue). Default: no category is
  // open, so the task kinds that need one are not offered.
  bool (*commandCategoryOpen)(int32_t category) = [](int32_t) { return false; };
  // The actor codes of message 0..399 (kind 0: eight codes) or scene 0..39
  // (kind 1: nine codes) of the event tables, -1 for no participant; null
  // for another number or while the tables are not loaded. Production: the
  // event presentation's message and scene tables, once they are loaded.
  // Default: none, so every pair stays empty.
  const int8_t* (*eventActorCodes)(int32_t kind, int32_t number) = [](int32_t, int32_t) -> const int8_t* {
    return nullptr;
  };
  // The officer that actor code `code` of a message (kind 0) or scene
  // (kind 1) names, given the pairs resolved so far (officer, value; 16 or
  // 18 words) and the event's named officers a, b and c (-1 none); -1 when
  // it names none. Production: ResolveEventActorCode over the placeholder
  // subjects (game/realm/events/event_placeholder_subjects.h). Default: -1.
  int32_t (*resolveActorCode)(int32_t kind, int32_t code, const int32_t* pairs, int32_t a, int32_t b, int32_t c) =
      [](int32_t, int32_t, const int32_t*, int32_t, int32_t, int32_t) { return -1; };
  // The sub-kind 0..4 kept in the event presentation record, and a message
  // with its eight actor pairs (16 words) queued there to be shown after
  // the one on screen (storeEventMessage shows one at once). Production:
  // the residence screens' event presentation, once it is built. Default:
  // sub-kind 0; nothing is queued.
  int32_t (*eventPresentationSubKind)() = [] { return 0; };
  void (*queueEventMessage)(int32_t message, const int32_t* pairs) = [](int32_t, const int32_t*) {};
  // The residence screen is in its command state (6), where a command's
  // own controller may play its mission; and the residence's mission flag,
  // raised while such a controller plays its events. Default: always in
  // that state, no flag.
  bool (*residenceInCommandState)() = [] { return true; };
  void (*setResidenceMissionFlag)(bool on) = [](bool) {};
  // Queues the hints of the campaign-target land step over the lands it
  // offers (bit l: land l); true when any was queued. Production: the
  // residence's tutorial triggers. Default: nothing is queued.
  bool (*showCampaignTutorialHints)(uint32_t lands) = [](uint32_t) { return false; };
  // Opens the shared message box for the request just filled
  // (realm_screen_requests.h); true when it opened. The box answers
  // through AnswerMessageBox. Production: the realm screens' message box,
  // once it is built. Default: no box opens.
  bool (*openMessageBox)(const MessageBoxRequest& request) = [](const MessageBoxRequest&) { return false; };
  // The screen the box opens on draws its windows on the high layers.
  // Production: the realm screens', with the message box. Default: an
  // ordinary screen.
  bool (*messageBoxOnHighScreen)() = [] { return false; };
  // The two edit-officer group settings (group A, group B) that decide
  // which created officers enter a new realm: those of the edit scenario
  // being played (0 all, 1 registered only), and those of the realm game
  // configuration (0 all, 2 registered only); each false, nothing written,
  // while its record does not exist. Production: the edit mode's play
  // record and the start-up's configuration, once they hold the settings.
  // Default: neither record exists, so no created officer is placed.
  bool (*editScenarioPlayGroups)(int32_t* groupA, int32_t* groupB) = [](int32_t*, int32_t*) { return false; };
  bool (*realmConfigGroups)(int32_t* groupA, int32_t* groupB) = [](int32_t*, int32_t*) { return false; };
  // Pair `pattern` (0..3) of text-pattern row `row` (0..99) of the command
  // windows: its pattern text (a format with at most one conversion) and
  // the kind of argument it takes (command_row_text.h); false, nothing
  // written, for a row or pair it does not hold. Production: the residence
  // screens' text-pattern table, once it is read. Default: no row, so no
  // line is built.
  bool (*commandTextPattern)(int32_t row, int32_t pattern, const char** text, int32_t* kind) =
      [](int32_t, int32_t, const char**, int32_t*) { return false; };
};

// The set in place: the installed one, else the defaults.
const RealmServices& GetRealmServices();
// Installs `services` (null: back to the defaults). The set is not copied:
// it must stay alive until another is installed. Installed on the main
// thread.
void InstallRealmServices(const RealmServices* services);

// The residence turn's exchange step: both fetch triggers, the army's first
// when the calendar's parity is odd, else the officer's first.
void RunResidenceFetchTriggers();
