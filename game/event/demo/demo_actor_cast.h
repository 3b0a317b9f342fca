#pragma once
// Who plays a demo's actors: the load-time resolution of an actor record's
// code against the scene's nine officers, the per-model variant table and
// the realm's officers; the costume a resolved actor wears; the filters of
// kept and shown actors; the resource numbers of an officer slot.
//
// Sections: the cast a scene is resolved against, actor codes, costumes,
// the filters, resource numbers, objects attached to actors.

#include <cstdint>

#include "game/event/demo/demo_event_scene.h"

struct ActorRscTables;
struct DemoActorTrack;
struct DemoEventTable;
struct DemoSceneEntry;

// ------------------------------------------ the cast a scene resolves to ---

struct DemoCastContext {
  int32_t demoId = -1;
  int32_t officers[kDemoCastSlots] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
  const DemoEventTable* eventTable = nullptr;  // the variants; null: every variant -1
  bool galleryReplay = false;
};

// ------------------------------------------------------------ actor codes ---

// Codes 0..62 name an officer slot; 66..75 the pair of slot 1 or 2.
inline constexpr int32_t kLastDemoSlotCode = 62;

struct DemoActorResolution {
  int32_t characterRow = -1;
  int32_t slot = -1;
  int32_t variant = -1;
  int32_t pairFlag = -1;
  bool slotActor = false;
};

// Resolves `code`; false (and characterRow -1) when the code names nobody
// in this cast.
bool ResolveDemoActorCode(int32_t code, const DemoCastContext& cast, DemoActorResolution* out);
// The variant of the model the character row plays; -1 without one.
int32_t DemoCharacterVariant(int32_t characterRow, const DemoCastContext& cast);

// --------------------------------------------------------------- costumes ---

// The costume a character wears in the scene when the file leaves it open.
int32_t ComputeDemoActorCostume(int32_t characterRow, const DemoCastContext& cast);
// The costume of a resolved actor: the file's 0..12 as it stands (except
// that slot codes of fixed characters 0..849 always compute theirs), 0 for
// the model kinds that have no costumes, else the computed one.
int32_t DemoActorCostume(int32_t code, int32_t fileCostume, int32_t characterRow, const DemoCastContext& cast);

// ------------------------------------------------------------ the filters ---

// The demo's row of the event table lets its actor records be read.
bool AreDemoActorsRead(const DemoEventTable* table, int32_t demoId);
// A slot actor is hidden in some demos by its code.
bool IsDemoSlotActorHidden(int32_t demoId, int32_t code);
// Resolves a track read from the file: character row, second id, costume
// (the file's raw costume in `fileCostume`), slot, variant, pair flag, the
// slot-actor and shown bytes. True when the track is kept (a character row
// 0..2359).
bool ResolveDemoActorTrack(DemoActorTrack* track, int32_t fileCostume, const DemoCastContext& cast);

// ------------------------------------------------------ resource numbers ---

// The first resource number of officer slot `slot`: the slot's group of
// the resource registry's list B (kDemoGroupIdSpan x slot) plus the part
// the slot's model adds.
int32_t DemoActorResourceBase(int32_t slot, const DemoCastContext& cast);

// ------------------------------------------- objects attached to actors ---

// Attaches first-table object `objectIndex` (its attached byte set) to
// every actor track with its actor key: the object's model takes the place
// its model row gives it (row `modelRow` of the weapon-part rows of
// `tables`) among the actor's eight attachments, in the head's four arrays
// (model in motionIds, model row in motionLinks, attach point in
// motionParams, object index in reserved; the count in motionCount). An
// attach point the actor holds already ends the attachment. Some models
// also choose the body of a created or unnamed character. Nothing without
// tables or for an object that is not attached.
void AttachDemoObject(DemoSceneEntry* entry, uint32_t objectIndex, const ActorRscTables* tables);
