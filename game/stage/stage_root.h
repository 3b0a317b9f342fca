#pragma once
// The loaded stage as the rest of the program sees it: the stage root with
// its four stage sets of eight records, and the accessors that pick the set
// active in the frame buffer being filled.
//
// The stage life cycle builds, loads and destroys the root and places it
// here (InstallStageRoot); this file owns only the record and its reads.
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
inline constexpr int32_t kStageFrameBuffers = 3;
// Stage numbers 0..179 are valid; anything else is no stage.
inline constexpr int32_t kStageNumberCount = 180;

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
  // Byte 1 is the loaded flag: every load step of the set succeeded.
  uint8_t state[4] = {};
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
};

inline constexpr uint32_t kStageSetLoadedByte = 1;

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

// The index of the set active for the buffer being filled: the frame render
// queue's write block picks an activeSet entry; without a queue, or for an
// entry outside 0..3, defaultSet. -1 without a root.
int32_t GetCurStageSetIndex();

// Slot 0 of the active set: the layout (the preview layout without a root).
// Null when the active index names no set.
StageLayout* GetCurStageSetSlot0();
// Slots 1, 4 and 6 of the active set the same way: the terrain and the
// object set fall back to the preview records without a root; the
// settings have no preview record (null).
StageTerrain* GetCurStageSetSlot1();
StageSettings* GetCurStageSetSlot4();
StageObjectSet* GetCurStageSetSlot6();

// The stage number of the active set; -1 without a root.
int32_t GetCurStageId();
// A root exists and the active stage number lies in 110..139.
bool IsCurStageId110To139();
// A root exists and the active stage number lies in 0..32 or 140..149 (the
// battle stages).
bool IsCurStageIdIn0To32Or140To149();
