#pragma once
// CDemoCorrection: per demo id, the height correction that adapts a
// scripted scene to a cast taller or shorter than the standard body, the
// actor link cues and the cast-dependent link pairs; and the records of
// the demo's actors and faces.
//
// Sections: the demo classes, what the correction asks of the actors, the
// correction, the height scales, the update.

#include <cstdint>

#include "game/event/demo/demo_cue_tables.h"

struct DemoSceneEntry;

// ------------------------------------------------------- the demo classes ---

// The part of a demo actor the event cast shares; it has no table.
struct CEventActor {};

// Made with NewOnProgramHeap and given back with DeleteOnProgramHeap.
class CDemoActor : public CEventActor {
 public:
  virtual ~CDemoActor();
};

class CDemoFace {
 public:
  virtual ~CDemoFace();
};

// ------------------------------------- what the correction asks of actors ---

// The actor system's link operations on the model module of an actor, by
// actor index. The demo only chooses the actors and the moments.
class IDemoActorLinks {
 public:
  virtual ~IDemoActorLinks() = default;
  // Attaches `actor` to `target` (link operation 1 with the target index).
  virtual void Link(int32_t actor, int32_t target) = 0;
  // Resets the actor's link state (0, 0, -1, -1).
  virtual void ResetLink(int32_t actor) = 0;
  // Releases the actor's link (0, -1).
  virtual void ReleaseLink(int32_t actor) = 0;
  // Links two actors as a pair.
  virtual void LinkPair(int32_t actor, int32_t partner) = 0;
  // The scale the actor's model reports, when its status holds flag bit
  // 0x1000000; false otherwise (also without an actor).
  virtual bool ModelScale(int32_t actor, float* scale) = 0;
};

// ------------------------------------------------------------ the correction ---

class CDemoCorrection {
 public:
  // Every list header (-1, -1, null, 0) (a count of -1 reads empty), the
  // correction 0 and no allocator.
  CDemoCorrection();
  virtual ~CDemoCorrection();

  // Height cues, the five link-cue lists, the list the update does not
  // read and the link pairs, per demo id; the cue file's reader fills them.
  DemoCueTables cues;
  float correction = 0.0f;  // the current height correction
};

// ---------------------------------------------------------- the height scales ---

// The scale of cast slot `slot`'s body, 1.0 unless a scene plays with a
// current entry, DemoRequestedDemoId is 0..39 and the slot's actor is shown.
float DemoSlotHeightScale(int32_t slot, IDemoActorLinks* actors);
// The mean of two slots' scales (the one set when the other is -1),
// widened by 1.1 when one is above 1 and the other below; `scaleA` and
// `scaleB` are the slots' scales.
float CombineDemoHeightScales(bool hasA, float scaleA, bool hasB, float scaleB);
// 170.56 x (combined scale - 1) of slots A and B (-1: none).
float DemoHeightCorrection(int32_t slotA, int32_t slotB, IDemoActorLinks* actors);
// The index of the first camera motion track's key reached by the entry's
// play position: keys started, minus one (-1 before the first).
int32_t DemoCameraMotionKeyIndex(const DemoSceneEntry* entry);

// ------------------------------------------------------------ the update ---

// Steps the correction of demo id `demoId` (0..39) over [t, t + s): the
// height correction, the link cues and the link pairs of the event
// scene's current entry. Nothing for a null correction or another id.
void UpdateDemoCorrection(CDemoCorrection* correction, int32_t demoId, float t, float s, IDemoActorLinks* actors);
