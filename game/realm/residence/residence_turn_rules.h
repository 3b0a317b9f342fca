#pragma once
// ResidenceTurnRules: the realm rules the residence's turn calls whose
// owners (the realm turn and command rules, the strategy events, the
// council) are not built yet, in one set, each in the
// order the turn calls it. The realm mode is to install the set its rule
// libraries provide (InstallResidenceTurnRules) once they exist; the realm
// mode's residence step installs the month-end rules built so far
// (InstallMonthEndSteps) and the strategy events (InstallStrategyEvents),
// and tests install fakes. Every member
// starts as the answer of a realm in which the rule changes nothing: a
// month step that does nothing, no event chosen, no invasion, no battle
// check holding, a running command that is finished and dropped, no goal
// achieved, no promotion offered, no residence scene table.
//
// IResidenceScene is what the turn asks of the residence frame it runs in;
// the frame implements it.
//
// Threads: the thread that steps the residence.

#include <cstdint>

struct ResidenceTurnController;
struct StrategyEventRunner;
struct ResidenceSceneRequest;
class CCtrlWindow;
class CDominyStrategyEventInvadeWin;

class IResidenceScene {
 public:
  virtual ~IResidenceScene() = default;
  // The residence scene record exists and its stage is absent or in state 6.
  virtual bool IsSceneReady() = 0;
  // The residence scene's state word.
  virtual int32_t GetSceneStateWord() = 0;
  virtual void SetSceneShown(bool shown) = 0;
  // Ends the frame with `code`.
  virtual void EndFrame(int32_t code) = 0;
  // The frame's message window: a text opened (at `y`, -1 the default
  // place) with an optional continuation; whether its message has finished
  // (none shown, or the shown one done).
  virtual void OpenMessage(const char* text, float y, void* object, void (*continuation)(void*)) = 0;
  virtual bool IsMessageFinished() = 0;
  // Whether a current frame exists and no loading window is busy.
  virtual bool CanChangeScene() = 0;
  // Whether the game system has a current frame: a scene change's fade-in
  // starts only then (the fade belongs to the frame being shown).
  virtual bool HasCurrentFrame() { return true; }
  // The active stage set 0..2 and the main officer's look.
  virtual int32_t GetActiveStageSet() = 0;
  virtual int32_t GetMainOfficerLook() = 0;
  // Stage set 0..2 made the active one (at once, or pending).
  virtual void SetActiveStageSet(int32_t set, bool immediate) = 0;
  // The shared fade: out (true) or in over `seconds`.
  virtual void StartFade(bool out, float seconds) = 0;
  // The request's backdrop and eight places applied to the scene.
  virtual void ApplySceneRequest(const ResidenceSceneRequest& request) = 0;
  // The frame's tutorial message queue is empty.
  virtual bool IsTutorialQueueEmpty() = 0;
  // The frame's tutorial manager shows a tutorial; nothing is queued then.
  virtual bool IsTutorialBusy() { return false; }
  // Tutorial ids queued on the frame's message list, shown in order; false
  // when the frame keeps no such list (nothing is shown then).
  virtual bool QueueTutorials(const int32_t* /*tutorials*/, int32_t /*count*/) { return false; }
  // One tutorial shown at once through the frame's message list; false
  // when the frame has none.
  virtual bool ShowTutorialNow(int32_t /*tutorial*/) { return false; }
};

inline constexpr int32_t kEventSceneNone = -1;
inline constexpr int32_t kEventSceneNoTalk = -2;

struct ResidenceTurnRules {
  // --- shared
  void (*buildPlayerResultSlots)(int32_t flag) = [](int32_t) {};
  // The battle outcome of the turn recorded after a resume (outcome kind of
  // the turn's battle result record and its participation flag rule).
  void (*recordBattleOutcome)() = [] {};
  // The strategy event runner set up for `eventId` (event parameter from
  // the event definition table, 1,000 without it).
  void (*startStrategyEvent)(StrategyEventRunner* runner, int32_t eventId) = [](StrategyEventRunner*, int32_t) {};

  // --- turn start
  // The month banner's texture asked for (resource slot 34), whether it is
  // ready, then handed to the month effect and the season effect played.
  void (*requestMonthBanner)(int32_t monthIndex) = [](int32_t) {};
  bool (*isMonthBannerReady)() = [] { return true; };
  void (*playSeasonEffect)(int32_t effect) = [](int32_t) {};
  void (*enterEditOfficers)() = [] {};
  void (*enterNewOfficers)() = [] {};
  void (*advanceRealmMonth)() = [] {};
  void (*dissolveVagabondGroups)() = [] {};
  void (*influenceTurnStartStep)(int32_t influence) = [](int32_t) {};
  // The month's rule steps, in the order the turn start runs them.
  void (*monthValueStep)() = [] {};
  void (*tickLandCounters)() = [] {};
  void (*monthOfficerListStep)() = [] {};
  void (*monthOfficerValueStep)() = [] {};
  void (*quarterlyFriendshipDecay)() = [] {};
  void (*monthOfficerCounterStep)() = [] {};
  void (*resetMonthStatistics)() = [] {};
  void (*buildMonthStatistics)() = [] {};
  void (*runComputerMonth)() = [] {};
  void (*closeMonthStatistics)() = [] {};
  // The levels the player gained.
  int32_t (*playerLevelUp)() = [] { return 0; };
  // The player officer's position, -1 without one.
  int32_t (*monthMeritStep)() = [] { return -1; };
  void (*otherOfficerLevelUps)() = [] {};
  void (*monthLandStep)() = [] {};
  void (*summarisePlayerMonth)() = [] {};
  void (*monthPartnerStep)() = [] {};
  // From the second month on, the month's event chosen into the runner.
  bool (*chooseTurnEvent)(StrategyEventRunner* runner) = [](StrategyEventRunner*) { return false; };

  // --- computer phase
  void (*resetInfluenceArmies)() = [] {};
  void (*recomputeArmyStrength)(int32_t influence) = [](int32_t) {};
  bool (*stepComputerInvasions)() = [] { return false; };
  bool (*isPlayerInvaded)() = [] { return false; };
  // The invasion event fills the frame's notice (null without one) before
  // the turn opens it; the turn waits while this answers busy or the
  // notice waits for the player.
  void (*openInvasionNotice)(CDominyStrategyEventInvadeWin* notice) = [](CDominyStrategyEventInvadeWin*) {};
  bool (*isInvasionNoticeBusy)() = [] { return false; };
  void (*hideInvasionNotice)() = [] {};

  // --- council entry and player phase start
  void (*resetCommandQueue)() = [] {};

  // --- player phase: the handlers of sub-steps 1, 2, 5 and 15; each sets
  // the controller's next sub-step. The defaults go on as a turn without a
  // command does.
  void (*pointMapMarkers)(bool oddMonth) = [](bool) {};
  void (*checkRunningCommand)(ResidenceTurnController* controller) = nullptr;
  void (*popStrategyCommand)(ResidenceTurnController* controller) = nullptr;
  void (*resolveRunningCommand)(ResidenceTurnController* controller) = nullptr;
  void (*checkTurnEndBattles)(ResidenceTurnController* controller) = nullptr;
  // The strategy control holds a command pushed for the turn.
  bool (*hasPushedCommand)() = [] { return false; };
  // The running command's event (its event id and success flag) started.
  void (*startCommandEvent)(ResidenceTurnController* controller) = [](ResidenceTurnController*) {};
  void (*markCommandEventDone)(ResidenceTurnController* controller) = [](ResidenceTurnController*) {};

  // --- turn end
  // Month statistics gathered and life title 86 tested.
  bool (*holdsLifeTitle86)() = [] { return false; };
  void (*recordUnification)(int32_t month, int32_t ruler) = [](int32_t, int32_t) {};
  void (*markServedOfficers)() = [] {};
  void (*clearTurnBattleResult)() = [] {};
  void (*clearMonthlyFlag)() = [] {};

  // --- council (council_sequence.h): the realm rules its steps call.
  // The goal rule: political-target slot `goal` (0..2) achieved, with the
  // cost it takes from the player's gold and the two fund amounts it
  // brings to the second and third amounts of the purse.
  bool (*evaluateGoal)(int32_t goal, int32_t* cost, int32_t* fundA, int32_t* fundB) =
      [](int32_t, int32_t*, int32_t*, int32_t*) { return false; };
  // The promotion rule: the decision code; a code below 10 offers the
  // promotion of kind `*kind` (1..5) to `*officer`.
  int32_t (*decidePromotion)(int32_t* kind, int32_t* officer) = [](int32_t*, int32_t*) { return 10; };
  // The council's monthly merit check (its three words filled), told
  // whether the player refused the promotion.
  bool (*checkCouncilMerit)(bool refused, int32_t words[3]) = [](bool, int32_t*) { return false; };
  // The command queue's council step with the player influence's row of
  // influence affinities.
  void (*councilQueueStep)(int32_t influence, const int32_t affinities[40]) = [](int32_t, const int32_t*) {};
  // The four personal values (profile bytes) of way of life `value`
  // (0..99); false without its record. Installed with the month-end
  // steps (InstallMonthEndSteps) from the way-of-life table.
  bool (*getPersonalValues)(int32_t value, int32_t values[4]) = [](int32_t, int32_t*) { return false; };
  // The residence scene table: the 16 actor words of scene `scene`
  // (0..399), its stage set and its main officer's look; false without
  // the table.
  bool (*resolveSceneActors)(int32_t scene, int32_t actors[16], int32_t* stageSet, int32_t* look) =
      [](int32_t, int32_t*, int32_t*, int32_t*) { return false; };
  // A residence effect played at the origin.
  void (*playEffect)(int32_t effect) = [](int32_t) {};
  // The planning rule: the influences `influence` may invade, with their
  // scores; the count (at most 40).
  int32_t (*listInvasionTargets)(int32_t influence, int32_t targets[40], int32_t scores[40]) =
      [](int32_t, int32_t*, int32_t*) { return 0; };
  // The realm player record's objection counter up by one (at most 999).
  void (*countObjection)() = [] {};
  // The running event scene's talk: kEventSceneNone without a scene,
  // kEventSceneNoTalk while it has no talk object, else that object's
  // state word. Until the event scenes report it, a scene without talk.
  int32_t (*eventSceneTalkState)() = [] { return kEventSceneNoTalk; };
  // Posts music `music` (0..849) to the shared music request that the
  // scenes' music follows: the request takes the id with state 1 (3 when
  // it is in state 3) and its timer at 0. Null until the request's owner
  // exists: the residence then still records its choice, and the music
  // that plays is left as it is.
  void (*postMusicRequest)(int32_t music) = nullptr;
};

const ResidenceTurnRules& GetResidenceTurnRules();
// Installs `rules` (null: back to the defaults). Not copied.
void InstallResidenceTurnRules(const ResidenceTurnRules* rules);
