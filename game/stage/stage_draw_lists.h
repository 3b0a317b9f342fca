#pragma once
// StageObjectDrawLists: the draw lists of a stage object set. Per view,
// four scene coordinators (stage_coordinators.h): the near, far and
// instanced lists of the objects' parts and the list of their cloth; a
// scratch word stack their frame marks and nodes come from; each view's
// chain of visible objects and the parts submitted in it (for its shadow
// items); and the frame's item counters.
//
// Every frame, on the stepping thread (or the stage worker for a view),
// a view's four lists are opened in order with the model set's frame,
// the object submission (stage_object_submit.h) adds the parts' nodes, and
// the lists are closed again in reverse order: each is depth-sorted and
// the stack words it took are given back. The display-list fill then
// copies the sorted windows into frame block W, where the drawing thread
// reads them.

#include <cstdint>

#include "game/render/frame/display_list.h"
#include "game/stage/stage_coordinators.h"

struct StageObjectSet;
struct StageObjectEntry;

inline constexpr int32_t kStageDrawViews = 2;
// The view's three object lists.
inline constexpr int32_t kStageListNear = 0;
inline constexpr int32_t kStageListFar = 1;
inline constexpr int32_t kStageListInstanced = 2;
inline constexpr int32_t kStageObjectLists = 3;

// A view's chain of visible objects: object indices linked per view, -1
// ends.
struct StageVisibleChain {
  int32_t head = -1;
  int32_t* next = nullptr;  // one link per object of the set
  int32_t capacity = 0;
};

// The object set's draw lists (StageObjectSet::drawLists).
struct StageObjectDrawLists {
  CStageObjectCoordinator lists[kStageDrawViews][kStageObjectLists];
  CStageClothCoordinator cloth[kStageDrawViews];
  DrawScratchStack* scratch = nullptr;
  StageVisibleChain visible[kStageDrawViews];
  // The parts submitted in a view this frame, for its shadow items.
  StageObjectEntry** submitted[kStageDrawViews] = {};
  uint32_t submittedCount[kStageDrawViews] = {};
  uint32_t submittedCapacity = 0;
  // The draw items of the frame (at most 1,024) and each view's: the
  // counters a view's opening clears.
  uint32_t frameItems = 0;
  uint32_t viewItems[kStageDrawViews] = {};
  // The items the object set took in all, and the parts it was told lay
  // beyond their check distance.
  uint32_t setItems = 0;
  uint32_t reportedParts = 0;
  // Whether a view's parts fade with their distance.
  uint8_t fadeFlag[kStageDrawViews] = {};
  // The shadow items given this frame (at most 512).
  uint32_t shadowItems = 0;
};

// The lists' storage for a set, from the set's allocator: per view the
// near, far and instanced lists and the cloth list, reserving the set's
// list sizes 0, 1, 2 and 3 (the shadow items take size 4), 1,024 buckets
// each, eight mesh entries and one draw record per reservation; depth
// factors 1 / the class-9 drawing distance (the cloth list: 1 / the near
// radius); the visible chains and submitted-part lists of the set's groups
// and entries; a scratch stack of one node per reservation and the lists'
// frame marks. False, with nothing held, when the set has no allocator or
// it has no room; a set's earlier lists are released first.
bool CreateStageObjectDrawLists(StageObjectSet* set);
// The lists' depth factors from the set's distances as they are now (the
// class-9 distance; the cloth lists': the near radius). Nothing for a set
// without lists.
void SetStageObjectDrawListDepths(StageObjectSet* set);

// A view's frame of the lists: the counters cleared (on view 0 also the
// frame's items and block W's draw item count), the model set's frame
// begun (StageServices::beginModelSetFrame; refused: nothing opens), then
// the view's three object lists and its cloth list opened in order on the
// scratch stack. A list that cannot open (no block, no room for its mark)
// closes the ones opened and ends the model set's frame. False when
// nothing is open; nothing for a set without lists or a view outside 0..1.
bool OpenStageObjectDrawLists(StageObjectSet* set, int32_t view);
// Closes the view's lists in reverse order (the cloth list first): each
// is depth-sorted and the stack words taken since it opened are given
// back; then the model set's frame is ended.
void CloseStageObjectDrawLists(StageObjectSet* set, int32_t view);

// The render queue's display-list slots the stage's lists of a view are
// handed to: the three object lists in order, then the cloth list
// (game/stage/draw/stage_draw_passes.h draws them from there).
inline constexpr uint32_t kStageListQueueSlots[kStageObjectLists] = {5, 6, 7};
inline constexpr uint32_t kStageClothQueueSlot = 8;
// Hands view `view`'s sorted lists to the drawing side: each of its three
// object lists and its cloth list is copied into the frame memory of the
// block being written and stored in that block's element of the view's
// queue slot (RenderQueue::RegisterDisplayList). Run once the view's lists
// are closed and before the block is published; a set without lists (or
// a null set) clears the view's four slots of the block, so the drawing
// side never finds the entries of an earlier frame there. Nothing for a
// view outside 0..1 or without a render queue.
void SubmitStageDisplayLists(StageObjectSet* set, int32_t view);

// The set's coordinators destroyed (each frame's stack words given back,
// each block freed through the allocator that made it), the chains, the
// submitted-part lists, the stack and the lists record freed, and the
// set's pointer cleared. Nothing for a set without lists.
void ReleaseStageObjectSetLists(StageObjectSet* set);
