#pragma once
// The sound managers as one group, as start-up and shutdown see them: the
// music, sound-effect and voice managers.

// Creates each manager that does not exist yet. False when one could not
// be created; those that were created stay (the game then runs without the
// missing one).
bool CreateSoundManagers();

// Frees every manager. Call it after the file threads have stopped: the
// music manager counts announced reads, and a read still in flight would
// otherwise reach a freed manager.
void DestroySoundManagers();
