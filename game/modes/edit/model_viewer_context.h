#pragma once
// ModelViewerContext: what the menu scene's model viewer shows: whether the
// model is on show, the officer (0..2102; any other value: no officer) and
// the costume the officer wears there. One per process; the screens that
// show a model write it and read it back to decide whether a change needs
// a new model.
//
// Only the record, the two operations the menu previews need (the person
// shown, the content-loaded query) and the designers' model mark are here
// so far; the designers' other operations (variants, subjects, edit
// officers' looks) come with the edit mode.
//
// Threads: the thread that steps the screen.

#include <cstdint>

inline constexpr int32_t kViewerLastOfficer = 2102;

struct ModelViewerContext {
  uint8_t visible = 0;
  int32_t officerId = -1;
  int32_t costume = -1;
  // The camera the editors' pages ask for: a preset index and two flag
  // bytes (257: both set).
  int32_t cameraPreset = 0;
  uint16_t cameraFlags = 0;
};

// The process-wide context; never null.
ModelViewerContext* GetModelViewerContext();
// Whether the context names an officer (0..2102).
bool IsViewerOfficerShown(const ModelViewerContext* viewer);

// Shows officer `person` (0..2102) on the viewer: nothing when it is shown
// already (an edit officer 850..2049 with `reload` is loaded again); else the old model is
// dropped, the officer spawned as actor 0 in his costume (the stored
// choice for 0..99, the master row's model variant byte for 100..837 and
// 2053..2102 (-1 above 12), none otherwise), his character resources
// looked up, the model display refreshed and a gallery camera put back to
// its defaults. `reset` (the actor's restart) is not acted on yet. A
// person outside 0..2102 drops the model and shows nothing.
void SetViewerPerson(ModelViewerContext* viewer, int32_t person, bool reload, bool reset);
// Drops what the viewer shows: actor 0 despawned, no officer, no costume.
// A screen that releases the scene its model stood in calls it, so that
// the next screen showing the same officer builds him again.
void ClearViewerContent(ModelViewerContext* viewer);
// Marks the viewer's model for a refresh of its parts: status flag 0x20000
// of actor 0 (the other flags kept) when the viewer names an officer and
// actor 0 exists; nothing otherwise. The designers call it once the model
// of the officer on show is ready.
void MarkViewerActor(const ModelViewerContext* viewer);
// True while the viewer's content is still loading: an officer is shown
// and his actor (actor 0) does not exist yet or still carries the hidden
// status bit. False for a null viewer or one that shows no officer.
bool IsViewerContentLoading(const ModelViewerContext* viewer);
