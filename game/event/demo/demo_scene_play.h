#pragma once
// The scene-level steps of a playing event scene: state 6 (playing: the
// entry's step, the subtitle, the cuts, the skip button, the end fade)
// and state 7 (the skip question's answer), the sounds held around the
// question, and the frame-rate switch the scene frames make around an
// entry.
//
// `host` is the world below the demo layer (GetDemoEntryHost() in the
// product); the running frame's message window and the realm player are
// reached through DemoServices.

#include <cstdint>

class IDemoEntryHost;
struct DemoEventScene;
struct DemoSceneEntry;

// The scene's current entry; null without entries or a current entry.
DemoSceneEntry* DemoSceneCurrentEntry(DemoEventScene* scene);

// State 6: one step of the entry at the play position, which advances by
// half the frame's ticks; the end of the entry's play gives state 8, the
// skip button (pad bit 8, unless skipping is off) the skip question
// (state 7).
void UpdateDemoPlaying(DemoEventScene* scene, IDemoEntryHost* host);
// State 7: a closed question or "continue" resume the play (state 6) at
// the frame's ticks; "skip" ends the entry at once (state 8) and turns
// skipping off until the next entry loads.
void UpdateDemoSkipConfirm(DemoEventScene* scene, IDemoEntryHost* host);

// The music, voices and sound effects held while the skip question is
// open, and let go again.
void PauseDemoSounds();
void ResumeDemoSounds();

// Called by the scene frames' step. State 3: 30 frames a second for the
// entry (the old rate kept), play position 0 and step 2, state 4. State
// 9: the kept rate back, state 10. Other states: nothing.
void SetDemoFrameRateStep(DemoEventScene* scene);
