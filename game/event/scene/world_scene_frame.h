#pragma once
// The steps that the scene frames hosting the world beside a battle data
// block (the demo event frame, the realm residence) share: their set-up,
// start and release run the same calls in the same order.

#include <cstdint>

#include "game/data/archive/back_readers.h"

class CFrame;
class CSceneMain;

// The scene's common set-up, the battle data block (a heap without room
// leaves it absent and the scene runs without the battle's data), then the
// scene's first load job on background reader 0.
void SetUpWorldSceneFrame(CSceneMain* frame, BackReadJob firstLoad, uint32_t priority);
// The common start, the render resources unless the program is quitting,
// and the pad bindings on unless a demo that keeps the message owner is
// running (it takes no pad input yet).
void StartWorldSceneFrame(CSceneMain* frame);
// Everything the scene built, released after everything that drew with it:
// the device's bound objects and the queue's draw items first, the world's
// systems, the battle data block (its work, tables, memory and pointer),
// the common release, and last what the first load job made.
void ReleaseWorldSceneFrame();
// The last load's end behind the loading window: `job` on reader 0 is only
// looked at, since a job taken while the window still shows would be
// missing from the reader on the next update; a job in no slot sets the
// frame's result code to `missingCode`. Once the job has finished the
// gauge is full; once the window does not show or has begun to close, the
// message owner goes back to the frame (unless a realm event keeps it) and
// the window is hidden. True then, with the job still in its slot for the
// caller to give back.
bool EndLoadBehindLoadingWindow(CFrame* frame, BackReadJob job, int32_t missingCode);
// The world step of a playing scene frame: first the wait cursor's record
// is closed (giving the message owner back) while it is shown or on its way
// in or out, unless a demo that keeps the owner runs or a realm event waits
// for its loader or after a scene switch; then SceneWorldStep.
void StepWorldSceneFrame(CSceneMain* frame);
