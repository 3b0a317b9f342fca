#pragma once
// The demo loading sequence: the demo heap and table arenas rebuilt for a
// new 3D scene, then either the realm-event request loaded or the event
// scene set up and its first entry read (the event table, the cue tables,
// the scene and light files, the entry's subtitles), and the entry's
// resources requested: characters, the registry's timed lists, voices.
//
// Sections: the load entry, the event scene, one entry, resource requests,
// the character objects list.
//
// Threads: LoadDemoScenes runs on the thread of the set-up step that calls
// it (the frame's, or background reader 0 for the scene load job);
// ReloadDemoSceneJob always on reader 0. DemoReloadPhase and the reader's
// single slot per job keep two loads of the scene apart; no lock is taken.

#include <cstdint>

namespace hxgl {
class IMemoryAllocator;
}
struct DemoEventScene;
struct DemoObjectTrack;
struct DemoSceneEntry;

inline constexpr uint32_t kDemoSceneArenaBytes = 0x280000;
inline constexpr uint32_t kDemoSceneIdleArenaBytes = 16384;
// Updates an entry waits after its load before it may start.
inline constexpr float kDemoStartDelay = 60.0f;
// The demo whose cast keeps no resources of characters 0..2049.
inline constexpr int32_t kDemoWithoutKeptCast = 22;
inline constexpr int32_t kDemoVoiceNumbers = 25;

// ------------------------------------------------------------ the load entry

// Rebuilds the demo heap and the table arenas (releasing a demo that was
// never released first), then loads what the game-mode flags ask for: the
// realm-event request under 0x1000 (its result), nothing under 0x2 (true),
// else the event scene of the battle request's demo (false when the scene
// ends in state 13).
bool LoadDemoScenes();

// ----------------------------------------------------------- the event scene

// The scene's arena and heap from the demo heap, the registry prepared,
// the subtitles bound, every id, view, timer and byte at its start value,
// the lock made; DemoReloadPhase -1.
void SetUpDemoEventScene(DemoEventScene* scene);
// The first load: state 13 without event-scene flags or when the event or
// cue table cannot be read; 0 for a demo id outside 0..39; else entry 0
// read for `demoId`, state 1 with the start delay, and its resources
// requested (state 2).
void LoadDemoSceneEntries(DemoEventScene* scene, int32_t demoId);
// The scene reload job's body: while DemoReloadPhase is 1 the entry of the
// load index is read anew and its resources requested; otherwise every
// entry is torn down.
void ReloadDemoSceneEntry(DemoEventScene* scene);
// The job function queued on background reader 0.
void ReloadDemoSceneJob();
// After a reset: with the keep-owner byte set, only the battle sounds are
// suspended (and the gallery replay's mode bit set); otherwise entry 0 is
// read again and requested as after a first load.
void RestartDemoScene(DemoEventScene* scene);
// Every entry's subtitle table, light handle arrays, tables and lock given
// back, then the entry array; the scene keeps its ids and state.
void ReleaseDemoSceneEntries(DemoEventScene* scene);

// ----------------------------------------------------------------- one entry

// The entry cleared before it is read: its tables owned by `allocator`, a
// new lock, the character objects list emptied; DemoResourcesRequested -1.
void InitDemoSceneEntry(hxgl::IMemoryAllocator* allocator, DemoSceneEntry* entry);

// ---------------------------------------------------------- resource requests

// In state 0 or 1 with a load index below the entry count: that entry's
// resources requested, skipping offered, load index -1, state 2.
void RequestDemoSceneResources(DemoEventScene* scene);
// Records `demoId` as requested; the first request after a scene file was
// read (DemoResourcesRequested 0) asks for the entry's characters, registers
// its timed lists with the resource registry and loads its voices.
void RequestDemoEntryResources(int32_t demoId, DemoSceneEntry* entry);
// The voice clip of voice `voice` of model index `model`; -1 for a model
// without demo voices.
int32_t GetDemoVoiceBank(int32_t model, int32_t voice);

// ----------------------------------------------------- character objects list

// The second object table's records by character code (0..69), the first
// record of each code; filled from the front, a null ends it.
inline constexpr int32_t kDemoCharacterObjectCodes = 70;
extern DemoObjectTrack* DemoCharacterObjects[kDemoCharacterObjectCodes];
extern int32_t DemoCharacterObjectCount;
