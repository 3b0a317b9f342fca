#pragma once
// The two process-wide bytes of a realm game's start: the realm-loaded
// flag (a saved realm game was loaded: the set-up frame skips its set-up
// and the scenario loader reads nothing) and the new-realm flag (the
// set-up frame has just created a realm; the realm mode's start step
// consumes it).
//
// Threads: the main thread.

// The realm-loaded flag: raised by whoever loads a saved realm game,
// cleared by the application flow.
bool IsRealmLoaded();
void SetRealmLoaded(bool loaded);

// The new-realm flag.
bool IsNewRealmCreated();
void SetNewRealmCreated(bool created);
