#pragma once
// The actor manager's model-module list (ActorFrameBlock::drawables): the
// model modules of the frame, kDrawableLimit pointers used from the start
// with no gap, a null entry ending the list (the array has one more entry
// than the limit, so the end is always there).
//
// Filled and walked on the stepping thread by the actor phases.

#include <cstdint>

#include "game/actor/core/actor_frame_block.h"

class CActModuleModelBase;

// Stores `model` in the first empty entry and answers its index;
// kDrawableLimit (nothing stored) when the list is full or there is no
// module to store.
int32_t RegisterModelModule(CActModuleModelBase** list, CActModuleModelBase* model);

// Every listed module's FinishFrame (its 13th operation), first to last.
void ForEachModelModule(CActModuleModelBase* const* list);
