#pragma once
// ModelViewerContext: what the menu scene's model viewer shows: whether the
// model is on show, the officer (0..2102; any other value: no officer) and
// the costume the officer wears there. One per process; the screens that
// show a model write it and read it back to decide whether a change needs
// a new model.
//
// Besides an officer it shows a designed soldier in one of its armour
// variants, a horse or another character by its subject id; the designers'
// operations that change one value of their record and show it again are
// edit_design_viewer.h.
//
// Threads: the thread that steps the screen.

#include <cstdint>

struct WindowOpenRecord;

inline constexpr int32_t kViewerLastOfficer = 2102;

struct ModelViewerContext {
  uint8_t visible = 0;
  int32_t officerId = -1;
  int32_t costume = -1;
  // The camera the editors' pages ask for: a preset index and two flag
  // bytes (257: both set).
  int32_t cameraPreset = 0;
  uint16_t cameraFlags = 0;
  // A designed soldier: the armour variant asked for (0..59), the one last
  // handed to the loader, and the soldier slot shown in it.
  int32_t variant = -1;
  int32_t appliedVariant = -1;
  int32_t variantId = -1;
  // A horse (its slot + 30) or another character id, each shown as a
  // subject of the loader.
  int32_t subject = -1;
  int32_t charaId = -1;
  int32_t weapon = -1;  // 0..4943
  int32_t item = -1;    // 0..41
  // The person shown before the last forced reload of an edit officer.
  int32_t previousPerson = -1;
  // 1: the shown officer's resources are waited for through the loader.
  int32_t personMode = 0;
};

inline constexpr int32_t kViewerArmourVariants = 60;
inline constexpr int32_t kViewerHorseSubjectBase = 30;

// The process-wide context; never null.
ModelViewerContext* GetModelViewerContext();
// Whether the context names an officer (0..2102).
bool IsViewerOfficerShown(const ModelViewerContext* viewer);
// The camera a page asks of the viewer: preset `preset` with the two flag
// bytes `flags` (257: both set) kept in the context and handed to the model
// display as its camera mode with its instant and refresh bytes; the
// display is then updated twice and the gallery angles put back ((0, 1)
// for presets 1 and 2, else (0, 0)). Without a display only the context
// changes.
void SetViewerCamera(ModelViewerContext* viewer, int32_t preset, uint16_t flags);
// True when the context shows no officer; otherwise whether the
// character-resource loader is idle. True for a null viewer.
bool IsViewerOfficerLoaded(const ModelViewerContext* viewer);
// The edit and information screens' wait for the viewer's officer: true
// when the viewer names no officer (or is null), else whether the
// officer's character resources are ready (IsOfficerCharaRscReady).
bool RequestViewerActorRsc(const ModelViewerContext* viewer);
// What the context shows, asked in this order: 0 an officer, 1 a designed
// soldier, 2 a subject or character id, 3 a weapon, 4 an item, 5 nothing
// (also for null); the model display's kinds.
int32_t GetViewerContentKind(const ModelViewerContext* viewer);

// Shows officer `person` (0..2102) on the viewer: nothing when it is shown
// already (an edit officer 850..2049 with `reload` is loaded again); else the old model is
// dropped, the officer spawned as actor 0 in his costume (the stored
// choice for 0..99, the master row's model variant byte for 100..837 and
// 2053..2102 (-1 above 12), none otherwise), his character resources
// looked up, the model display refreshed and a gallery camera put back to
// its defaults. `reset` (the actor's restart) is not acted on yet. A
// person outside 0..2102 drops the model and shows nothing.
void SetViewerPerson(ModelViewerContext* viewer, int32_t person, bool reload, bool reset);
// Designed soldier `slot` in armour `variant` (0..59): only when the slot
// or the variant differs from what is shown. The old content is dropped,
// the gallery figure of the soldiers' preview row spawned, the soldier
// handed to the loader's sub-slots when the variant is new to the loader
// (the actor then marked), the model display refreshed and the gallery
// camera put back. A variant of 60 or more changes nothing.
void SetViewerVariant(ModelViewerContext* viewer, int32_t slot, int32_t variant);
// Subject `subject` (edit horse n as n + 30): the old content is always
// dropped (-1 ends there); the same subject is built again, since the
// designers change a horse under its subject; the horse's master animal
// row takes its design, the loader gets a slot for it, the horse preview
// is spawned, the model display refreshed and the camera put back. A
// subject without horse data is still requested; the loader decides.
void SetViewerSubject(ModelViewerContext* viewer, int32_t subject);
// The same for a character id without the horse preparation (-1 only
// drops the content); nothing at all when the id is shown already.
void SetViewerCharaId(ModelViewerContext* viewer, int32_t id);
// Drops what the viewer shows: actor 0 despawned (unless a weapon or an
// item is on show), a variant the loader holds but no longer wanted
// released, and no officer, costume, soldier, subject, character or
// weapon. A screen that releases the scene its model stood in calls it, so
// that the next screen showing the same officer builds him again.
void ClearViewerContent(ModelViewerContext* viewer);
// Marks the viewer's model for a refresh of its parts: status flag 0x20000
// of actor 0 (the other flags kept) when the viewer names an officer and
// actor 0 exists; nothing otherwise. The designers call it once the model
// of the officer on show is ready.
void MarkViewerActor(const ModelViewerContext* viewer);
// True while the viewer's content is still loading, by what it shows: an
// officer (with person mode 1 also while the loader is busy), a soldier or
// a subject while actor 0 does not exist yet or still carries the hidden
// status bit. False for a null viewer, nothing shown, and a weapon or an
// item (their models are not previewed here).
bool IsViewerContentLoading(const ModelViewerContext* viewer);
// A screen's wait message follows the shared viewer: open while its
// content loads (IsViewerContentLoading) or, with `waiting`, while a
// preview still waits for the cursor to rest (a message caught closing
// opens again); closed once neither holds. Nothing without a message.
void FollowViewerLoading(WindowOpenRecord* message, bool waiting = false);
