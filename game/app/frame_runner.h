#pragma once
// The frame runner: RunFrame runs one screen from Begin to End, stepping it
// on the main thread (FrameStep, then the draw under the render lock) while
// CFrame::CanStep (true) holds, and handing it to the "FrameStepLoop" worker
// while it does not, the main thread then only drawing and presenting the
// worker's finished pictures and pumping messages.
//
// Result codes: 0 running, 4 soft reset (the running mode's next index
// becomes 1, the title), 5 quit (next -1: the program ends). Every screen
// end presents three black pictures (three more while the fade shows, and
// three more on a soft reset) and drops the device's bound objects.
//
// Frame pacing is WaitForNextTick on the stepping thread: one or two ticks
// of 1/60 s a step. The main thread never waits for ticks while the worker
// steps; it yields between polls.

#include <cstdint>

class CFrame;
struct GameSystem;

// Main thread only. Returns the screen's result code.
int32_t RunFrame(GameSystem* system, CFrame* frame);
// One step of the current screen; true when it has ended (result code set
// or CFrame::IsDone).
bool FrameStep(GameSystem* system);
// The worker's body, run once per kick: steps the current screen until a
// step reports its end, then CFrame::OnStepLoopEnd. Without a current
// screen it returns at once.
void FrameStepLoop();
// Presents `count` black pictures, each followed by a message pass; true,
// stopping early, when the quit flag is found set.
bool PresentBlankFrames(GameSystem* system, int32_t count);

// The time between the pictures the runner shows: reset as a screen
// starts, one sample for each picture presented (main thread only).
struct FrameTimeAverage;
FrameTimeAverage& GetFrameTimeAverage();

// The runner's pass state: a mask meant to be rebuilt from two sampled
// values whenever its countdown runs out (then restarted at
// kFramePassRebuildPasses). Only the reset exists so far: no pass counts
// down or rebuilds the mask yet; that waits for the pass that reads it.
// The reset leaves a countdown of 0 so that, once the rebuild is there, a
// screen starts from fresh samples rather than the last screen's.
inline constexpr int32_t kFramePassRebuildPasses = 120;
struct FramePassState {
  uint32_t mask = 0;
  int32_t countdown = 0;
  int32_t sampleA = 0;
  int32_t sampleB = 0;
};
FramePassState& GetFramePassState();
// All four words 0. RunFrame calls it as a screen starts, after the start
// time is stored.
void ResetFramePassState();
