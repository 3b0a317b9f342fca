#pragma once
// StageObjectDrawLists: the draw lists of a stage object set: four scene
// coordinators (three for the stage objects' draw kinds, one for their
// cloth) collecting the visible objects of one view every frame, and the
// word stack their nodes come from.
//
// Every frame, on the stepping thread, SubmitStageObjectSet opens the four
// coordinators, lets the object submission add each object record's
// nodes, and closes them again: each is depth-sorted and the stack words
// its nodes took are given back. The display-list fill then copies the
// sorted windows into frame block W, where the drawing thread reads them.
//
// What the lists do with an object (its model, level of detail, nodes) is
// the object submission's; the lists take its operations when they are
// made.

#include <cstdint>

#include "game/render/frame/display_list.h"

namespace hxgl {
class IMemoryAllocator;
}
struct StageModelSet;
struct StageObjectGroup;
struct StageObjectSet;
struct StageObjectDrawLists;

inline constexpr int32_t kStageDrawCoordinators = 4;
// Coordinators 0..2 hold the objects' draw kinds, 3 their cloth.
inline constexpr int32_t kStageClothCoordinator = 3;

// What the object submission does for the lists.
struct StageObjectSubmitOps {
  // Begins the model set's frame for block W; false ends the submission
  // before any list opens. Null: always begun.
  bool (*beginModelFrame)(StageModelSet* models) = nullptr;
  // One object record's nodes into the open coordinators, for the view,
  // with the far distance and the set's flag byte. Null: nothing added.
  void (*submitObject)(StageObjectDrawLists* lists, StageObjectGroup* object, int32_t view, float farDistance,
                       uint8_t flags) = nullptr;
  // Ends the model set's frame. Null: nothing.
  void (*endModelFrame)(StageModelSet* models) = nullptr;
};

struct StageObjectDrawLists {
  CSceneCoordinatorTemplate coordinators[kStageDrawCoordinators];
  DrawScratchStack scratch;
  // The stack's used count when each coordinator opened this frame.
  uint32_t openMarks[kStageDrawCoordinators] = {};
  StageObjectSubmitOps ops;
  // The far distance of this frame's submission: 10,000 while a demo
  // event of type 6 runs, else 0.
  float farDistance = 0.0f;
  // Two counters the submission keeps per frame; cleared when it starts.
  uint32_t counters[2] = {};
  uint8_t flags = 0;  // the set's flag byte handed to each object
  // The allocator of the stack and, when CreateStageObjectSetLists made
  // it, of this record.
  hxgl::IMemoryAllocator* allocator = nullptr;
  uint8_t ownsRecord = 0;
};

// The lists of a set: each coordinator's block (`entryCapacity` entries,
// one bucket, `recordCapacity` records) and a stack of `scratchWords`
// words from `allocator`, with the submission's operations. False, with
// nothing held, when a block cannot be had.
bool InitStageObjectDrawLists(StageObjectDrawLists* lists, hxgl::IMemoryAllocator* allocator,
                              uint32_t entryCapacity, uint32_t recordCapacity, uint32_t scratchWords,
                              const StageObjectSubmitOps& ops);

// The set's lists made from the set's allocator and initialised as above
// (a set holding lists keeps them). False, with nothing held, when the
// set has no allocator or there is no room.
bool CreateStageObjectSetLists(StageObjectSet* set, uint32_t entryCapacity, uint32_t recordCapacity,
                               uint32_t scratchWords, const StageObjectSubmitOps& ops);
// The coordinators' blocks and the stack freed; the record stays.
void ReleaseStageObjectDrawLists(StageObjectDrawLists* lists);

// Opens the four coordinators in order over the stack, each remembering
// where the stack stood. False when a coordinator has no block: those
// already opened are closed again and nothing stays open.
bool OpenStageObjectDrawLists(StageObjectDrawLists* lists);
// Closes the open coordinators in reverse order (the fourth first): each
// is depth-sorted and the stack words taken since it opened are given
// back.
void CloseStageObjectDrawLists(StageObjectDrawLists* lists);

// One view's submission of the set's objects: the far distance and the
// counters set, the model set's frame begun (false ends here), the lists
// opened (a failure ends the model frame and here), every object record of
// the set submitted, the lists closed and the model frame ended. False
// when nothing was submitted. Nothing for a set without lists.
bool SubmitStageObjectSet(int32_t view, StageObjectSet* set, StageModelSet* models);

// The set's coordinators destroyed (each block freed through the
// allocator that made it), the stack freed, the lists record freed when
// CreateStageObjectSetLists made it, and the set's pointer cleared.
// Nothing for a set without lists.
void ReleaseStageObjectSetLists(StageObjectSet* set);
