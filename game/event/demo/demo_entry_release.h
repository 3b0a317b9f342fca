#pragma once
// What a demo scene entry lets go of when its play ends or is skipped, and
// at the scene end its resources and memory.
//
// Sections: stopping, releasing, the frame rate after a demo.

#include <cstdint>

struct DemoSceneEntry;

// ---------------------------------------------------------- stopping

// Stops what the entry drives; the entry stays loaded and can start
// again. Null entry: nothing.
void StopDemoEntry(DemoSceneEntry* entry);

// --------------------------------------------------------- releasing

// The voices, the registry's motions and the packs' tables loaded for the
// current entry; DemoResourcesRequested back to 0.
void ReleaseDemoEntryResources();
// The voices and (when it loaded) the registry's motions, then every table
// and key array of the entry back to its allocator; DemoResourcesRequested
// becomes -1. The entry's lock stays. Null entry: nothing.
void FreeDemoEntryData(DemoSceneEntry* entry);

// ------------------------------------------- the frame rate after a demo

// Ticks per frame once a demo is over: 2 (30 frames per second) when the
// "Vsync" setting is 2, else 1.
int32_t DemoFrameTicksAfter(int32_t vsyncSetting);
// Puts the frame rate back for that setting.
void RestoreDemoFrameRate(int32_t vsyncSetting);
