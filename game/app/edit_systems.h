#pragma once
// The edit systems: the edit table (edit_table.h), the edit picture
// requests (edit_picture_requests.h) and the portrait camera
// (portrait_camera.h). Four steps of the start-up chain and the shutdown
// bring them up and down.

// Creates what does not exist yet. False when the edit table cannot be
// made: every screen and rule of the edit data reads it, so a start-up
// without it cannot go on.
bool CreateEditSystems();
// Resets the edit table from its files, the picture requests (targets,
// queues, pool) and the portrait camera, loads the body shape data (file
// 51) and opens the picture containers (files 66 to 69). True when the
// table exists and all four containers opened; a missing file leaves its
// part cleared.
bool ResetEditSystems();
// Gives back what the data holds (the picture textures and targets, the
// portrait target, the edit texts and the table's loaded parts); the
// objects stay. Nothing for an object that does not exist.
void ReleaseEditSystems();
// Destroys whatever exists.
void DestroyEditSystems();
// The edit table's officers built for the edit mode from the stored edit
// block (BuildEditOfficerTable, mode 0, the mode word in the table's extra
// current word): what the edit screens show is what was saved, also after
// a realm built the table for itself. The start-up chain and the screens
// that open on the edit officers (the edit mode, the gallery, the online
// lobby) run it.
// False, nothing written, without the table or the stored block.
bool RebuildEditWorkOfficers();
// The edit work officers built for the realm instead (BuildEditOfficerTable,
// mode 1, the same mode word): from the realm's edit records and the
// characters and officers 850 and on, as a new realm is prepared. False,
// nothing written, without the table or the realm's tables.
bool RebuildRealmEditWorkOfficers();
