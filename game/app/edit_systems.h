#pragma once
// The edit systems: the edit table (edit_table.h) with, once the edit
// picture system exists, its picture requests and portrait camera. Four
// steps of the start-up chain and the shutdown bring them up and down.

// Creates what does not exist yet. False when the edit table cannot be
// made: every screen and rule of the edit data reads it, so a start-up
// without it cannot go on.
bool CreateEditSystems();
// Resets the edit table from its files and loads its body shape data
// (file 51). True when the table exists; a missing file leaves its part
// cleared and is no failure.
bool ResetEditSystems();
// Gives back what the data holds (the edit texts and the table's loaded
// parts); the objects stay. Nothing when they do not exist.
void ReleaseEditSystems();
// Destroys whatever exists.
void DestroyEditSystems();
