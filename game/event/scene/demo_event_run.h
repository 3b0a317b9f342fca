#pragma once
// The run functions of the demo event frame: one demo, or a sequence of up
// to five, each played in a frame of its own from the battle request's
// set-up to the frame's destruction. The gallery's event and ending
// replays use them; the shell's sequence steps build the same frame with
// StartThreadRegisterStg and EndDemoEventFrame in their own code.
//
// Sections: the run functions, the frame's start and end, the mode
// services, the battle request.
//
// Main thread only, outside any running frame. DemoGalleryReplay is 1
// while a run function's frame runs, and progress flag 1 of the 128-bit
// set holds the replay option for that time; both are written only before
// and after RunFrame, when no worker reads them.

#include <cstdint>

class CDemoEventFrame;

inline constexpr int32_t kDemoRunSequence = 5;
inline constexpr int32_t kDemoRunOfficers = 9;

// ------------------------------------------------------- the run functions ---

// What runs a constructed frame: StartThreadRegisterStg, then the run's
// game-mode flags `modeFlagsB` set in word 2 (directly; they stay set),
// RunFrame on the main object, EndDemoEventFrame; answers the frame's
// result code. Tests put a scripted host in its place.
using DemoFrameHost = int32_t (*)(CDemoEventFrame* frame, uint32_t modeFlagsB);
int32_t HostDemoEventFrame(CDemoEventFrame* frame, uint32_t modeFlagsB);

// Each id of `demoIds` in 0..39, in order, in a new frame with officer
// list i; ids outside are skipped. A frame that ends with 4 or 5 stops the
// sequence (false, after two blank frames and the device's bound objects
// dropped); otherwise the same follow the last frame and the answer is
// whether it ended with 1. No valid id: no frame, false. A heap that
// cannot hold a frame ends the run with false.
// Each frame runs with game-mode flags B 0x2 and 0x1000 (HostDemoEventFrame).
bool RunDemoEventFrame(const int32_t officerLists[kDemoRunSequence][kDemoRunOfficers],
                       const int32_t demoIds[kDemoRunSequence], bool replayOption,
                       DemoFrameHost host = &HostDemoEventFrame);
// The same for one demo, its frame run with flag B 0x2 alone; false at
// once for an id above 39 (the id taken as unsigned, so -1 too). Blank
// frames and the device release follow every frame that ran.
bool RunOneDemoEventFrame(uint32_t demoId, const int32_t officerIds[kDemoRunOfficers], bool replayOption,
                          DemoFrameHost host = &HostDemoEventFrame);

// ----------------------------------------------------- the frame's start and end ---

// Prepares a constructed frame for RunFrame: the scene initialised, the
// characters back to their defaults, the loading window made and a
// loading picture shown, the scene set up (its load job queued); unless the program is quitting, the scene
// lock, the "ThreadRegisterStg" worker, the channels cleared, the pads
// reset, both phase words 2 and game-mode flag 0x100 set in both words.
void StartThreadRegisterStg(CDemoEventFrame* frame);
// After RunFrame, before the frame is destroyed: the frame's jobs waited
// for, the scene unloaded, flushed and released, the workers stopped, the
// loading window freed; the characters back to their defaults; bit 1 of the frame's flags and
// game-mode flag B 0x100 cleared.
void EndDemoEventFrame(CDemoEventFrame* frame);

// ---------------------------------------------------------- the battle request ---

// The battle request reset and filled for demo `demoId` with the nine
// officers (each 0..2102 kept, else -1): kind 2, no time limit, the demo
// number, the demo's stage from the demo stage table, the first scenario
// row's variant (0..7, else -1), the season read before the reset,
// difficulty 5 and a seed 0..9,999 from the shared generator.
void FillDemoBattleRequest(int32_t demoId, const int32_t officerIds[kDemoRunOfficers]);
