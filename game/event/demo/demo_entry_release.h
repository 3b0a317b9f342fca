#pragma once
// What a demo scene entry lets go of when its play ends or is skipped, and
// at the scene end its resources and memory.
//
// Sections: stopping, releasing, the frame rate after a demo.

#include <cstdint>

class IDemoEntryHost;
struct DemoEventScene;
struct DemoObjectTrack;
struct DemoPropTable;
struct DemoSceneEntry;
struct CurveTable;

// ---------------------------------------------------------- stopping

// Stops what the entry drives; the entry stays loaded and can start
// again: the gimmicks it enabled go back to rest (request 0; a turned
// gimmick below 64 also refreshes the battle's record of it), its effects
// end, the event-object lists empty, the actors of its object tracks go
// back (the second table first; an attached object of the first table is
// only rewound), its actor tracks drop their motions and hand their actors
// back through the scene's actor table, its camera motions rewind, and a
// forced post-effect mode returns to 0 (with the quality put back when it
// was 1). Null entry or host: nothing.
void StopDemoEntry(DemoSceneEntry* entry, IDemoEntryHost* host);
// A forced post-effect mode back to 0, the quality put back first when the
// mode was 1; nothing while the mode is not forced.
void RestoreDemoPostEffectQuality();
// Ends the effects of the effect tracks (not at once) and hands back the
// actors of the second object table. Run when the play ends and again
// once the entry's resource job has left the reader (effects may have
// started in between). Null entry or host: nothing.
void EndDemoEntryEffects(DemoSceneEntry* entry, IDemoEntryHost* host);
// The track's actor back to the actor manager: the track reset, a new
// code taken when it lost its own, and the prop registered under that
// code (when `props` holds one) released, its code -1, out of the table.
// A track without a code (-1) is left alone.
void ReturnDemoObjectActor(DemoObjectTrack* track, const CurveTable* curves, DemoPropTable* props,
                           IDemoEntryHost* host);

// --------------------------------------------------------- releasing

// The voices, the demo effect set (DemoServices::releaseEffectSet), the
// registry's motions and the packs' tables loaded for the current entry;
// the character-resource loader out of the demo's watch mode
// (ResetCharaRscLoaderForDemo); DemoResourcesRequested back to 0.
void ReleaseDemoEntryResources();
// The voices, (when it loaded) the registry's motions, the effects of the
// effect tracks (ended or stopped as when stopping) and the demo effect
// set, then every table and key array of the entry back to its allocator;
// DemoResourcesRequested becomes -1. The entry's lock stays. Null entry:
// nothing.
void FreeDemoEntryData(DemoSceneEntry* entry);
// Drops the entry's lock reference, clears its load request and releases
// its curve table.
void ReleaseDemoEntry(DemoSceneEntry* entry);
// Every entry below the scene's entry count: its subtitle table, its two
// light handle tables, its data and its lock; then the entry array; the
// entries-loaded game-mode flag cleared and the frame rate put back for
// the "Vsync" setting (also with no entry). Null scene: nothing.
void FreeDemoEntries(DemoEventScene* scene);

// ------------------------------------------- the frame rate after a demo

// Ticks per frame once a demo is over: 2 (30 frames per second) when the
// "Vsync" setting is 2, else 1.
int32_t DemoFrameTicksAfter(int32_t vsyncSetting);
// Puts the frame rate back for that setting.
void RestoreDemoFrameRate(int32_t vsyncSetting);
