#pragma once
// The camera around an event: PrepareEventScreen gives the first camera the
// whole picture before a scene plays; RestorePlayerView hands the views
// back to the player when the event (or an event scene's entry) ends.
//
// Threads: the thread that steps the scene frame.

#include "engine/core/math/vector4.h"

// The split screen shows: game-mode flag 1 without 0x800000.
bool IsEventSplitScreen();
// Side 0's pending view request dropped while the split screen shows, and
// the first camera set to the whole picture height (its aspect the screen
// width over it) with its full-view byte. Nothing without a render
// manager.
void PrepareEventScreen();
// The first camera back to half the picture (split screen) or the whole
// of it; each shown side's camera to the siege-weapon view (kind 3) when
// its actor exists and a listed siege weapon reports 0..3, else to the
// game's own camera (kind 0); then, outside the realm-event player and
// the event screens (second-word flags 0x100 and 2), camera slot 0 placed
// behind side 0's actor: at `position` when given, else at the actor,
// raised by 1,000, along the actor's facing.
void RestorePlayerView(const hxgl::S_VECTOR4* position);
