#pragma once
// One-line answers about the event scene and its current entry for the
// demo layer and the layers above: the preparing state, the current
// entry's camera motion, end position, curve rows, faded step and motion
// counter, the per-demo values of the scene's event table, and whether a
// character plays in the current entry.
//
// Every accessor answers its neutral value (false, 0, 0.0 or null) without
// the event scene or its current entry, and those that read per-demo data
// also when DemoRequestedDemoId is outside 0..39. Threads: the thread that
// steps the scene frame.

#include <cstdint>

struct DemoEventScene;
struct DemoSceneEntry;

// DemoSceneState is 2: the entry's resources load.
bool IsDemoScenePreparing();

// The current entry's camera motion; null without one.
void* GetDemoCurEntryCameraMotion();
// The current entry's end position; 0.0 without one.
float GetDemoCurEntryEndPosition();
// The row count of the current entry's curve table; 0 without one.
uint32_t GetDemoCurEntryCurveRowCount();
// The current entry's end fade times the scene's play step times 0.5: the
// step faded out towards the entry's end; 0.0 without one.
float GetDemoCurEntryFadedHalfStep();
// The change counter of the current entry's first camera motion track is
// 0 or below; false without a current entry or such a track.
bool IsDemoCurEntryMotionCounterSpent();

// The to-position of demo d's cut span: value 7 of its first record of the
// scene's event table (0..26); 0.0 without a table or out of range.
float GetDemoCutSpanEnd(const DemoEventScene* scene, int32_t demoId);
// Value 4 of demo row d (0..26) of the scene's event table; 0 otherwise.
// The global form answers 0 while no event scene runs.
int32_t GetDemoRowValue4(const DemoEventScene* scene, int32_t demoId);
int32_t GetDemoSceneRowValue4(int32_t demoId);
// Value 3 (the actor switch) of the current entry's demo row; 0 without a
// current entry or for a demo id outside 0..26. The global form reads the
// global scene.
int32_t GetDemoRowValue3(const DemoEventScene* scene);
int32_t GetDemoSceneRowValue3();

// The entry's first actor track whose character row is `row` decides: rows
// 2134..2141 always play; any other row plays when the track's unit
// binding is 0..3. False when no track has the row.
bool IsDemoEntryCharacter(const DemoSceneEntry* entry, int32_t row);
// The same on the current entry (with a requested demo id of 0..39).
bool IsCharacterInCurrentDemoEntry(int32_t row);
