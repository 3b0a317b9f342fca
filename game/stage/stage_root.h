#pragma once
// The loaded stage as the rest of the program sees it: the stage root with
// its four stage sets of eight records, and the accessors that pick the set
// active in the frame buffer being filled.
//
// The stage life cycle (stage_life_cycle.cpp) builds, loads and destroys
// the root and places it here (InstallStageRoot); stage_root.cpp holds the
// record's reads.
// Every accessor works without a root: the slot's preview record, -1 or
// false.
//
// The layout, the terrain, the settings and the object set have record
// types (the last two only as far as the height answers read them); the
// other slots name types their owners complete.

#include <cstdint>

struct StageLayout;
struct StageTerrain;
struct StageEnvMap;
struct StagePatternMap;
struct StageSettings;
struct StageModelSet;
struct StageObjectSet;
struct StageGimmickSet;

inline constexpr int32_t kStageSetCount = 4;
// A set index names one of the root's sets; anything else names none.
inline constexpr bool IsStageSetIndex(int32_t index) { return index >= 0 && index < kStageSetCount; }
inline constexpr int32_t kStageFrameBuffers = 3;
// Stage numbers 0..179 are valid; anything else is no stage.
inline constexpr int32_t kStageNumberCount = 180;
inline constexpr bool IsStageNumber(int32_t number) { return number >= 0 && number < kStageNumberCount; }

// One loaded stage number: its eight records and the set state.
struct StageSet {
  StageLayout* layout = nullptr;            // slot 0
  StageTerrain* terrain = nullptr;          // slot 1
  StageEnvMap* envMap = nullptr;            // slot 2
  StagePatternMap* patternMap = nullptr;    // slot 3
  StageSettings* settings = nullptr;        // slot 4
  StageModelSet* modelSet = nullptr;        // slot 5
  StageObjectSet* objectSet = nullptr;      // slot 6
  StageGimmickSet* gimmickSet = nullptr;    // slot 7
  // Byte 0 is the built flag (the slot records exist), byte 1 the loaded
  // flag: every load step of the set succeeded; byte 2 the latest load's
  // own answer (kStageSetLastLoadByte).
  uint8_t state[4] = {};

  // The slot records from the program heap, in slot order, and the built
  // flag; false (nothing half made kept) when the heap has no room.
  bool Build();
  // Every slot record Build made released and freed, in slot order; the
  // built and loaded flags cleared. A set that Build did not make keeps
  // its pointers.
  void Release();
  // The loaded flag. The drawing thread reads it (IsDrawStageSetLoaded, the
  // settings of stages 110..139) while the stepping thread loads and
  // releases: it is stored with release after the load steps and read with
  // acquire, so a reader that sees it set sees what those steps wrote.
  bool IsLoaded() const;
  void SetLoaded(bool loaded);
  // Before a load: every slot record of a built set prepared afresh,
  // dropping what an earlier load left. False when a record cannot be
  // prepared (the program heap has no room for its block).
  bool Reset();
};

struct StageRoot {
  StageSet sets[kStageSetCount];
  int32_t stageNumber[kStageSetCount] = {-1, -1, -1, -1};
  // Officer number (0..2102) owning each set; read by the banner gimmicks.
  int32_t ownerOfficer[kStageSetCount] = {-1, -1, -1, -1};
  // The set active in each frame buffer (indexed by the step counter
  // modulo 3); outside 0..3 sends the accessors to defaultSet.
  int32_t activeSet[kStageFrameBuffers] = {0, 0, 0};
  // A deferred switch's set; outside 0..3 means none is pending.
  int32_t pendingSet = -1;
  int32_t defaultSet = 0;
  int32_t setCount = 0;

  // The scenes' set-up: the stage job queue (when absent); then, on a
  // screen that shows models without a stage (flag 0x40), the preview
  // model and object sets (made when absent, prepared) and the default
  // gimmick set, and nothing else; otherwise the root (when none is
  // installed) with `setCount` sets (1..4), installed, and the area-effect
  // table (made when absent) emptied. What the program heap has no room
  // for stays absent; the scene then runs without it. The stage shader set
  // waits for its owner.
  static void Create(int32_t setCount);
  // The scenes' release: on a preview screen the preview sets (their
  // gimmicks first), otherwise the area-effect table (its effects stopped)
  // and the root with its sets; then the job queue.
  // Nothing for what does not exist.
  static void Destroy();
  // Releases the sets, then builds sets 0..setCount-1 (count clamped to
  // 1..4); the active entries and the banner officers become -1.
  void BuildSets(int32_t setCount);
  // Every set released; stage numbers -1.
  void ReleaseSets();
  // The sets' drawing released before they are reused: on a preview screen
  // the preview object set's (ReleaseStageObjectDisplayLists), otherwise
  // ReleaseStageSetObjects on each set 0..setCount-1 that holds a stage
  // (stage number 0..179).
  void ReleaseObjects();
  // Loads stage `stageNumber` into set `set` (see stage_life_cycle.cpp for
  // the steps and the ones not built yet). True when every step succeeded.
  bool LoadSet(int32_t stageNumber, int32_t set);
  // The first stage step of a frame (dt in seconds): nothing while the
  // current screen is paused (flag 0x20). Then the stage's load requests
  // count their delays and the due one goes to the background reader
  // (UpdateStageLoadQueue), on preview screens too. A screen that shows
  // models without a stage (0x40) steps only the preview sets' objects.
  // Otherwise the set of the frame block being written is selected
  // (SelectFrameStageSet), its settings' environment advanced
  // (UpdateStageEnvironment), and then its objects stepped: the gimmick
  // set (StageServices::updateGimmickSet), the sixteen timed object slots
  // and the level-of-detail timer; last the area effects
  // (UpdateAreaEffects).
  static void Update(float dt);
  // The second stage step of a frame, after the actors' post-collision
  // phase: nothing while paused; outside preview the active layout's two
  // occluder sets follow the cameras of the player views (view 0, and view
  // 1 while the second view is in use); then the active object set's
  // per-view step (UpdateStageObjectViews: every part's class in each view,
  // then the level-of-detail pass, which runs once its timer has run out).
  static void UpdateObjects();
  // Every loaded set's objects back to their loaded state
  // (ResetStageObjectSet: the active gimmick set started again, then the
  // level-of-detail pass): in preview the preview object set, else every
  // built set 0..setCount-1 holding a stage 0..179, each set's ocean
  // built again (BuildWaterSurface) when the active layout has water and
  // the set's settings hold water textures.
  static void ResetObjects();
  // The scene's update step, every frame: the stage-wide shaders
  // registered in the shader slot table put back into their scene entries
  // (BindStageShaders); preview screens too.
  static void AddModelsToScene();
};

inline constexpr uint32_t kStageSetBuiltByte = 0;
inline constexpr uint32_t kStageSetLoadedByte = 1;
// Set by a load that succeeded, cleared when a load starts: the loaded
// flag alone keeps the answer of an earlier load after a failed one.
inline constexpr uint32_t kStageSetLastLoadByte = 2;

// The preview sets of StageRoot::Create, each freed (the model and object
// sets released, the default gimmick set's gimmicks released first) and
// uninstalled; nothing when absent.
void FreePreviewModelSet();
void FreePreviewObjectSet();
// The preview object set, made from the program heap and installed once
// (it then takes the place of a record a caller installed from its own
// storage), then prepared afresh on every call (PrepareStageObjectSet: its heap, the
// area index, the timed slots and piece groups, and the model and cloth
// coordinators); the default gimmick set's gimmicks, which came from that
// heap, are released first. Null when the program heap has no room for the
// record; a set whose heap found no room stays empty.
StageObjectSet* CreatePreviewObjectSet();
void FreeDefaultGimmickSet();

// A new root from the program heap, installed, when none is installed: set
// slots and flags zero, stage numbers and officers -1, active entries,
// pending and default set -1, no sets. The installed root either way (null
// when the heap has no room).
StageRoot* CreateStageRoot();
// Uninstalls the root and releases its sets; frees it when
// CreateStageRoot made it (a root from a caller's storage stays its
// caller's). Nothing else.
void DestroyStageRoot();

// Selects the set of the frame block being written: a pending set 0..3
// becomes the default and the block's set, and is no longer pending;
// otherwise, when the block's set (the default while the block names none)
// holds no stage 0..179, the first set below the set count that does;
// otherwise the default set. The block's set afterwards.
int32_t SelectFrameStageSet(StageRoot* root);
// Set `set` becomes the default and the set of the frame block being
// written. False, nothing changed, without a root or for a set outside
// 0..3 (stored, it would send every accessor past the sets).
bool SetFrameStageSet(StageRoot* root, int32_t set);
// Switches the active set. Immediate: the default and the current block's
// set become `index` at once (the other blocks keep theirs until their own
// next frames, so the drawing thread finishes frames of the old set).
// Deferred: `index` becomes the pending set, which the next Update applies;
// refused (false, nothing changed) without a root, while a switch is
// pending, for an index outside 0..setCount-1, or for a set holding no
// stage 0..179. An accepted deferred switch first switches on the effect
// gimmicks of the active set (ScheduleStageSet).
bool SetActiveStageSet(int32_t index, bool immediate);
// The deferred switch for a given root: refused (false, nothing changed,
// no gimmick touched) without a root, while a switch is pending, for an
// index outside 0..setCount-1 or for a set holding no stage 0..179;
// otherwise the active set's effect gimmicks are switched on
// (StageServices::startEffectGimmicksForSetSwitch) and then `index`
// becomes the pending set.
bool ScheduleStageSet(StageRoot* root, int32_t index);

// A loaded set's resources finished: when `set` names a built set of the
// root whose latest load succeeded and which holds a stage 0..179, the models of
// its model table are finished (FinishStageModels: every model, or the
// single one on a preview screen or in banner mode). True when the set
// was finished; false, with nothing touched, without a root or for any
// other set. Runs on background reader 0 while the main thread only polls.
bool FinishStageSetResources(StageRoot* root, int32_t set);

// The root in place, or null while no battle stage exists.
StageRoot* GetStageRoot();
// Places the root the life cycle created (null when it destroys it). The
// root must outlive its installation.
void InstallStageRoot(StageRoot* root);

// The layout used for slot 0 while no root exists (the menus' model
// displays); null while no preview stage is built.
StageLayout* GetPreviewStageLayout();
void InstallPreviewStageLayout(StageLayout* layout);
// The terrain and object set of the menus' preview stage, answered by
// slots 1 and 6 while no root exists; null while none is built.
StageTerrain* GetPreviewStageTerrain();
void InstallPreviewStageTerrain(StageTerrain* terrain);
StageObjectSet* GetPreviewStageObjectSet();
void InstallPreviewStageObjectSet(StageObjectSet* objectSet);
// The model set of the menus' preview stage, answered by slot 5 while no
// root exists; null while none is built.
StageModelSet* GetPreviewStageModelSet();
void InstallPreviewStageModelSet(StageModelSet* modelSet);
// The environment map, pattern map and settings of the menus' preview
// stage, answered by slots 2, 3 and 4 while no root exists; null while
// none is built.
StageEnvMap* GetPreviewStageEnvMap();
void InstallPreviewStageEnvMap(StageEnvMap* envMap);
StagePatternMap* GetPreviewStagePatternMap();
void InstallPreviewStagePatternMap(StagePatternMap* patternMap);
StageSettings* GetPreviewStageSettings();
void InstallPreviewStageSettings(StageSettings* settings);
// The preview environment map: a cleared record from the program heap,
// installed, when none was made; the one made either way (null when the
// heap has no room). Its release drops its textures, gives it back and
// uninstalls it; nothing when none was made (a record a caller installed
// stays its caller's).
StageEnvMap* CreatePreviewStageEnvMap();
void FreePreviewStageEnvMap();
// The gimmick set answered by slot 7 while no root exists (the preview
// screens' gimmicks); null while none is built.
StageGimmickSet* GetDefaultStageGimmickSet();
void InstallDefaultStageGimmickSet(StageGimmickSet* gimmickSet);

// The index of the set active for the buffer being filled: the frame render
// queue's write block picks an activeSet entry; without a queue, or for an
// entry outside 0..3, defaultSet. -1 without a root.
int32_t GetCurStageSetIndex();
// The set of the frame block being filled (the write block), or being drawn
// (the read block, a frame or two behind), by the rule above: the block's
// entry, else defaultSet; null without a root or when neither names a set.
StageSet* GetFrameStageSet(StageRoot* root);
StageSet* GetDrawStageSet(StageRoot* root);
// The stage number of the filled block's set; -1 without one.
int32_t GetFrameStageNumber(const StageRoot* root);

// Slot 0 of the active set: the layout (the preview layout without a root).
// Null when the active index names no set.
StageLayout* GetCurStageSetSlot0();
// Slots 1, 4 and 6 of the active set the same way: without a root the
// preview terrain, settings and object set.
StageTerrain* GetCurStageSetSlot1();
// Slots 2 and 3, the environment and pattern maps (stage_maps.h); the
// preview records without a root.
StageEnvMap* GetCurStageSetSlot2();
StagePatternMap* GetCurStageSetSlot3();
// Slot 4 also answers set 0's settings on stages 110..139 once set 1 has
// loaded (those stages keep one settings record in set 0).
StageSettings* GetCurStageSetSlot4();
// Slot 4 of the set of the frame block being drawn (the read block), for
// the drawing thread, which runs a frame or two behind the write block; the
// 110..139 rule as above, its stage number still read through the write
// block. The preview settings without a root.
StageSettings* GetDrawStageSetSlot4();
// Slot 0 of the set of the frame block being drawn, for the drawing thread:
// the preview layout without a root, null when the read block names no set.
StageLayout* GetDrawStageSetSlot0();
// The set of the frame block being drawn has loaded (every load step
// succeeded); false without a root.
bool IsDrawStageSetLoaded();
// Slot 5, the model set; the preview model set without a root.
StageModelSet* GetCurStageSetSlot5();
StageObjectSet* GetCurStageSetSlot6();
// The object set the stage's object code works on: the active set's
// (GetCurStageSetSlot6), which is the preview object set while no root
// exists.
StageObjectSet* GetObjectSetOrPreview();
// Slot 7, the gimmick set; the default gimmick set without a root.
StageGimmickSet* GetCurStageSetSlot7();

// At the end of a world scene: every loaded set's model set released, its
// objects detached and its gimmicks released, its terrain data dropped,
// its settings' sky, ocean, water textures and texture context released
// and its layout emptied (ReleaseStageSetsData); the sets stay built, with
// their stage numbers, and load again through their preparation. First
// the area effects are cleared and their two definitions emptied. The stage
// shaders wait for their owner. The battle scene's release calls it.
void ReleaseStageWorld();
void ReleaseStageSetsData();

// The stage number of the active set; -1 without a root.
int32_t GetCurStageId();
// A root exists and the active stage number lies in 110..139.
bool IsCurStageId110To139();
// A root exists and the active stage number lies in 0..32 or 140..149 (the
// battle stages).
bool IsCurStageIdIn0To32Or140To149();
// The same test under the name the object set and the loaders use.
inline bool IsBattleStage() { return IsCurStageIdIn0To32Or140To149(); }
// The current screen is a preview screen (screen flag 0x40): its stage
// has only the preview model and object sets.
inline constexpr uint32_t kStageScreenPreview = 0x40;
bool IsStagePreviewScreen();
