#pragma once
// The small operations the event scene's state machine and its entry
// playback share: the request of a demo, the game-mode flags that mark a
// running demo, the scene-state queries, the demo's music cues and the
// per-demo scene cuts.
//
// Sections: requests and flags, the scene-state queries, music, character
// holders, cuts.
//
// Threads: the thread that steps the scene frame; the scene's load request
// byte is written under the scene's lock, as the reads kicker takes it.

#include <cstdint>

class CBGMManager;
struct DemoEventScene;

// Game-mode flags of the demo (first word unless noted).
inline constexpr uint32_t kModeEventScene = 0x800;
inline constexpr uint32_t kModeEventSceneB = 0x200;
// Set by the demo during a gallery replay.
inline constexpr uint32_t kModeGalleryReplay = 0x4;
inline constexpr uint32_t kModeRealmEventPlayer = 0x1000;
inline constexpr uint32_t kModeDemoPlaying = 0x80000;
inline constexpr uint32_t kModeDemoRefused = 0x80000000u;
inline constexpr uint32_t kModeDemoEntriesLoaded = 0x40000000u;
// Second word: a demo event frame's run, the demo mode, a demo frame is
// up, a gallery sequence.
inline constexpr uint32_t kModeBDemoRun = 0x2;
inline constexpr uint32_t kModeBDemoMode = 0x8;
inline constexpr uint32_t kModeBDemoFrame = 0x100;
inline constexpr uint32_t kModeBGallerySequence = 0x1000;

// ------------------------------------------------------ requests and flags

// Asks for demo `demoId` as the scene's entry 0. Refused during a gallery
// replay or while flag 0x80000000 is set. Otherwise the keep-owner byte is
// cleared, the id becomes the pending one and the load index 0; no scene
// yet (-1) moves to 1 keeping the id pending; an idle scene takes it at
// once (entry 0, state 1, the scene reload asked for); any other state
// leaves it pending.
void RequestDemoEntry(DemoEventScene* scene, int32_t demoId);
// The scene's load request byte, under its lock.
void SetDemoSceneLoadRequest(DemoEventScene* scene, uint8_t value);

// Requests on the game-mode words, taken up at the frame's commit.
void SetDemoModeFlagOff();
void SetDemoModeFlagOn();
void SetDemoPlayingFlag();
void ClearDemoFlag40000000();
// The battle sounds suspended for a demo, and, during a gallery replay,
// flag 0x4 raised at once (the replay's sound hold).
void HoldSoundsForDemo();

// ----------------------------------------------------- scene-state queries

// True while flag 0x800 or 0x200 is set and the event scene is in state 6
// (playing), respectively 7 (the skip question is open).
bool IsDemoScenePlaying();
bool IsDemoSkipQuestionOpen();

// ------------------------------------------------------------------ music

// Plays music `number` loud (volume factor 1.0) or soft (0.707). When the
// main track already plays it, only the volume moves there over 4 seconds.
// A fade-out of 0 or less fades the music it replaces over 500 ms. Nothing
// without the BGM manager.
void DemoPlayBgm(bool loud, int32_t number, float fadeInMs, float fadeOutMs);
// The main track's volume moved from soft to loud (or loud to soft) over
// 4 seconds, the move's clock started afresh. Nothing for a null manager.
void DemoBgmVolumeShift(CBGMManager* manager, bool loud);
// The same record on the second track, piece `number` of section `mode`.
void DemoPlaySecondBgm(int32_t mode, int32_t number, float fadeInMs, float fadeOutMs);
// The number the main track plays; -1 without the BGM manager.
int32_t GetCurrentBgmNumber();

// ---------------------------------------------------- character holders

// The demo's table of character-resource holders: the officer whose
// character resource pair an entry's resources were loaded for, -1 for an
// empty slot. Filled from the front; the first empty slot ends it.
inline constexpr int32_t kDemoCharaSlotCount = 72;
extern int32_t DemoCharaSlots[kDemoCharaSlotCount];
// The number of leading filled slots (it stops at the first empty one).
int32_t CountFilledDemoSlots();

// ------------------------------------------------------------------- cuts

// from <= t, and t <= to unless `to` is negative (an open end).
bool IsInDemoCutSpan(float from, float to, float t);
// The current entry's cut span of the demo's first event record: inside
// it the play jumps to its end, or an open span ends the entry (state 8);
// 60 frames before it a quarter-second fade out starts. Demo 15 outside a
// gallery replay also ends at 1392 for an officer band below 3. The
// resource registry's clock follows a jump. Step `s` in 1/30-second
// frames.
void ApplyDemoSceneCuts(DemoEventScene* scene, float s);
