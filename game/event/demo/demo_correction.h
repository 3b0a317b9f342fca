#pragma once
// CDemoCorrection: per demo id, the height correction that adapts a
// scripted scene to a cast taller or shorter than the standard body, the
// actor link cues and the cast-dependent link pairs; and the records of
// the demo's actors and faces.
//
// Sections: the demo classes, the correction, the height scales, the
// update. The actors' link operations and model scale are reached through
// DemoServices.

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
float DemoSlotHeightScale(int32_t slot);
// The body height of officer row `officer` as a fraction of the standard
// one (its character's body-row height percentage / 100); false, `height`
// untouched, without a character or a body height for it.
bool DemoOfficerBodyHeight(int32_t officer, float* height);
// The mean of two slots' scales (the one set when the other is -1),
// widened by 1.1 when one is above 1 and the other below; `scaleA` and
// `scaleB` are the slots' scales.
float CombineDemoHeightScales(bool hasA, float scaleA, bool hasB, float scaleB);
// 170.56 x (combined scale - 1) of slots A and B (-1: none).
float DemoHeightCorrection(int32_t slotA, int32_t slotB);
// The index of the first camera motion track's key reached by the entry's
// play position: keys started, minus one (-1 before the first).
int32_t DemoCameraMotionKeyIndex(const DemoSceneEntry* entry);

// ------------------------------------------------------------ the update ---

// Steps the correction of demo id `demoId` (0..39) over [t, t + s): the
// height correction, the link cues and the link pairs of the event
// scene's current entry. Nothing for a null correction or another id.
void UpdateDemoCorrection(CDemoCorrection* correction, int32_t demoId, float t, float s);
// The event scene's current height correction; 0 without a scene or a
// correction.
float DemoCurrentHeightCorrection();
