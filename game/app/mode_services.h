#pragma once
// ModeServices: what the modes ask of the screens and the game subsystems
// above the shell. The modes build their screens one after another and run
// each with RunFrame; the screens themselves (the front end, the realm
// mode, the edit mode, the gallery ...) live in the libraries above, which
// install their members at start-up. Tests install fakes through
// ScopedServices (tests/support/scoped_services.h).
//
// Every member starts as a do-nothing answer: a screen that cannot be made
// (null, the answer of a failed allocation), a movie that did not play to
// its end, a step that ends its mode.

#include <cstdint>

class CFrame;
struct CModelDispMgr;
struct OnlineJoinRequest;

// The screens the modes create.
enum SCREEN_ID : int32_t {
  SCREEN_TITLE_CREDIT,
  SCREEN_MAIN_MENU,
  SCREEN_DOMINY_LOAD,
  SCREEN_EDIT,
  SCREEN_ONLINE_JOIN,
  SCREEN_ONLINE_BATTLE,
  SCREEN_FREE_BATTLE_RESULT,
  SCREEN_GALLERY,
  SCREEN_GALLERY_MOVIE,
  SCREEN_DICTIONARY,
  SCREEN_OPTION,
  SCREEN_COUNT
};

// Words of the edit screen that the test play reads: word 6 the test-play
// word, words 7 and 8 two slot numbers, the slot state words, word 77 the
// chosen battle.
inline constexpr int32_t kEditTestPlayWordCount = 78;

struct ModeServices {
  // A new screen of kind `id` on the program heap, or null. Production:
  // the front-end screens (game/modes) and the others as they come.
  CFrame* (*createScreen)(SCREEN_ID id) = [](SCREEN_ID) -> CFrame* { return nullptr; };
  // Destroys a screen made by createScreen.
  void (*destroyScreen)(CFrame* frame) = [](CFrame*) {};
  // The main-menu screen's selection word (-1 when nothing was chosen).
  int32_t (*mainMenuSelection)(CFrame* frame) = [](CFrame*) { return -1; };
  // Plays a movie to its end or until skipped; true when it ended by
  // itself. Production: movie playback.
  bool (*playMovie)(int32_t movie, bool skippable, bool confirm) = [](int32_t, bool, bool) { return false; };
  // The opening's attract battle. Production: the battle scene.
  void (*runAttractBattle)() = [] {};
  // The edit screen's words (kEditTestPlayWordCount) and its selection
  // word; null when the screen has none.
  const int32_t* (*editWords)(CFrame* frame, int32_t* selection) = [](CFrame*, int32_t*) -> const int32_t* {
    return nullptr;
  };
  // The edit mode's test battle of an edit officer slot; its result code
  // (1 back to the edit screen, 2 main menu, other: the mode ends).
  // Production: the battle scene (RunEditBattleScene, which has the edit
  // mode fill the battle through prepareEditTestBattle).
  int32_t (*runEditBattleScene)(int32_t battle) = [](int32_t) { return 0; };
  // One realm-mode step: the next step index (18 and above end the
  // loop; 15 and 16 end the mode towards the title and the main menu).
  // Production: the realm mode's step table.
  int32_t (*dominyStep)(int32_t step) = [](int32_t) { return 18; };
  // The realm mode's work objects released at its end.
  void (*releaseDominyWork)() = [] {};
  // The free mode's whole run; its next mode index.
  int32_t (*runFreeMode)() = [] { return 2; };
  // The online lobby's set-up before its screen runs (the screen keeps
  // `request` for its windows) and its clean-up.
  void (*prepareOnlineLobby)(CFrame* frame, OnlineJoinRequest* request) = [](CFrame*, OnlineJoinRequest*) {};
  void (*releaseOnlineLobby)(CFrame* frame) = [](CFrame*) {};
  // The battle's threads before its screen runs, the battle's end after.
  void (*startOnlineBattle)(CFrame* frame) = [](CFrame*) {};
  void (*endBattleScene)() = [] {};
  // Game-mode flag 4 after an online battle: its result screen follows.
  // Production: the battle scene (InstallBattleScene).
  bool (*onlineResultPending)() = [] { return false; };
  // The gallery: its data, the request kind (1 movie, 2 event replay, 3
  // event list), the request's runs (false: the mode ends), the release.
  void (*prepareGallery)() = [] {};
  int32_t (*galleryRequestKind)() = [] { return 0; };
  bool (*runGalleryEventReplay)() = [] { return false; };
  // (The requested movie runs as createScreen (SCREEN_GALLERY_MOVIE), null
  // when the movie is not available.)
  bool (*runGalleryEventList)() = [] { return false; };
  void (*releaseGallery)() = [] {};

  // The running demo event is of `type` (6: it plays, 7: it asks whether
  // to skip); false while no event runs. Production: the event scenes
  // (IsDemoScenePlaying, IsDemoSkipQuestionOpen).
  bool (*demoEventIsType)(int32_t type) = [](int32_t) { return false; };
  // The window lost: the running demo event pauses behind its skip
  // question. Production: the event scenes (OnDemoWindowEvent).
  void (*pauseDemoEvent)() = [] {};

  // The menu model scene's refresh (RefreshMenuModelScene): the model the
  // viewer context of the record shows refreshed. Production: the
  // character and emblem designers.
  void (*refreshViewerModel)(CModelDispMgr* record) = [](CModelDispMgr*) {};
  // The weapon viewer's model entries refreshed for the record's weapon id
  // (RefreshWeaponViewer). Production: not installed until the actor
  // core's weapon viewer exists (the shown weapon model then stays).
  void (*refreshWeaponViewer)(CModelDispMgr* record) = [](CModelDispMgr*) {};

  // A 3D scene's set-up (SetupSceneCommon), before the deferred lighting:
  // the demo objects made where missing. Production: the event scenes
  // (CreateDemoObjects).
  void (*createDemoObjects)() = [] {};
  // The shared world step of the 3D scenes, before the actors act: the
  // demo system's step and its background reads. Production: the event
  // scenes (DemoSystem::Update, then KickDemoSceneReads).
  void (*updateDemoSystem)() = [] {};

  // A 3D scene's release (CSceneMain::ReleaseCommon), after the deferred
  // lighting: the event scene's shared objects, the battle effect objects
  // and the effect root's per-scene resources (its scene memory and engine
  // system), each only when it exists. Production: the event scenes
  // (ReleaseDemoObjects); the shell for the effect root
  // (FillEffectRootModeServices, installed by InstallGameServices).
  void (*releaseEventSceneShared)() = [] {};
  void (*destroyBattleFxObjects)() = [] {};
  void (*releaseEffectRootSceneResources)() = [] {};

  // The world release of an ending 3D scene (ReleaseWorldSystems), in its
  // order: the effect root's stage-owned flags cleared; the battle effects'
  // motions, shared objects and per-side records released; the demo
  // system's release; the effect root's resources released and its objects
  // reset (its eight main texture range ends back to 255); the battle's
  // extra system object released. Each does nothing while its object does
  // not exist. Production: the event scenes (releaseDemoSystem, installed
  // by InstallDemoSystem); the shell for the battle effects
  // (ReleaseBattleFxWorld) and the effect root's two
  // (FillEffectRootModeServices, installed by InstallGameServices); the
  // battle scene's extra system is not built yet and nothing installs it.
  void (*clearEffectStageOwnedFlags)() = [] {};
  void (*releaseBattleFxWorld)() = [] {};
  void (*releaseDemoSystem)() = [] {};
  void (*resetEffectRoot)() = [] {};
  void (*releaseBattleExtraSystem)() = [] {};

  // A running 3D scene's view preparation (CSceneMain::PrepareViews), per
  // view after the stage's: the battle effect records' step and the event
  // scene's updates (each only while its system runs); after the actors'
  // lists, the effect root's effect lists of the view (only while the demo
  // kind is neither 13 nor -1 and the game mode allows it). Production:
  // the game effect managers and the event scenes (the event scene's view
  // step awaits the demo lighting's per-view application).
  void (*stepBattleFxView)(int32_t view) = [](int32_t) {};
  void (*updateEventSceneView)(int32_t view) = [](int32_t) {};
  void (*queueEffectRootView)(int32_t view) = [](int32_t) {};
  // A scene's flush (CSceneMain::FlushCommon), first: the demo system's
  // flush. Production: the event scenes (ResetDemoForSceneLoad).
  void (*flushDemoSystem)() = [] {};

  // The menu model scene's step, first and also while its record is
  // inactive: the picture request step, then the portrait camera step,
  // for the render queue's block being written. Production: the shell's
  // StepPictureRequests on the edit picture requests (the one request step
  // of a menu frame), and StepCloseUpModel on the portrait camera.
  void (*stepPictureRequests)(uint32_t block) = [](uint32_t) {};
  void (*stepPortraitCamera)(uint32_t block) = [](uint32_t) {};
  // The menu model scene's release, after the stage: the battle work and
  // the battle data tables the shown models used, released and freed.
  // Production: the battle scene (ReleaseBattleSystems).
  void (*releaseMenuBattleWork)() = [] {};
  // The menu model scene's build (BuildMenuModelScene), after the render
  // systems: the battle data block made when absent and set up for the
  // shown units. Production: the battle scene.
  void (*setUpMenuBattleWork)() = [] {};
  // The same build, after the cameras and the collision world: the three
  // battle effect objects made when absent, the effect work area, the
  // battle effect state reset and the sides' effect slots cleared.
  // Production: the shell over the game effect managers
  // (CreateBattleEffectObjects, SetupBattleFxObjects).
  void (*setUpMenuBattleFx)() = [] {};

  // A scene's render resources (CSceneMain::BuildRenderResources), after
  // the actors': the battle objects prepared for drawing (the battle
  // scene), then the current effect shader given its source texture (the
  // scene's main colour target) and the deferred lighting's lighting
  // resource (the game effect managers).
  void (*prepareBattleObjects)() = [] {};
  void (*bindEffectShaderSources)() = [] {};

  // The residence's begin step (CSceneMain::BeginResidenceScene): the
  // front end's work area allocated once, after InitScene (the battle's
  // start too): the loading window the load phases show, made once and
  // kept (the shell: FillLoadingWindowModeServices, installed by
  // InstallGameServices); the battle notice counters reset (three counters
  // 0, two ids -1, two flags 0) once the scene runs (the battle HUD).
  void (*allocFrontWorkArea)() = [] {};
  void (*resetBattleNotices)() = [] {};

  // The scenario file list's new scenario: the realm tables reset and the
  // edited scenarios' start data (22) read into them; false when the start
  // data cannot be read. Production: the realm start-up (ResetRealmTables,
  // LoadScenarioStartData).
  bool (*prepareNewEditScenario)() = [] { return false; };

  // The event and demo systems prepared for a scene being loaded (the
  // scene re-initialisation, scene_reinit.h): the realm-event request
  // under game-mode flag 0x1000, nothing under 0x2, else the event scene
  // of the battle request. Production: the event scenes (LoadDemoScenes,
  // installed by InstallDemoSystem).
  void (*prepareEventSystems)() = [] {};

  // The edit frame's load step (background reader 0): the realm tables
  // back to an empty realm before the edit screens read them. Production:
  // the realm start-up (ResetRealmTables).
  void (*resetEditRealmTables)() = [] {};
  // The free mode's menu screen on entering: the realm tables reset and
  // the free battles' scenario (20) read and placed into them, so the
  // menu's lists see its officers, influences and lands. A scenario that
  // cannot be read places nothing. Production: the realm start-up
  // (PrepareFreeRealmTables).
  void (*prepareFreeRealmTables)() = [] {};
  // The game data of the edit mode's test battle of edit officer file
  // `slot` (the request, the state block and the set-up block filled, the
  // officer's values and weapons chosen), before its scene is made; false
  // when it cannot be prepared. Production: the edit mode
  // (PrepareEditTestBattle, installed by InstallEditScreens).
  bool (*prepareEditTestBattle)(int32_t slot) = [](int32_t) { return false; };
  // The game data of the opening's next demo battle (the request, the state
  // block and the set-up block filled from random draws), before its scene
  // is made, and the demo count advanced after it. Production: the edit
  // mode (BuildOpeningDemoBattle and AdvanceOpeningDemoCount, installed by
  // InstallEditScreens).
  void (*buildOpeningDemoBattle)() = [] {};
  void (*advanceOpeningDemoCount)() = [] {};
};

// The set in place: the installed one, else the defaults.
const ModeServices& GetModeServices();
// Installs `services` (null: back to the defaults). Not copied.
void InstallModeServices(const ModeServices* services);
