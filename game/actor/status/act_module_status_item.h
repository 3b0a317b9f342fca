#pragma once
// CActModuleStatusItem: the status of a battle item lying on the ground
// (kind 122) and the base of the dropped weapons' status. Its answers
// arrive with the item status work; the ids are what the spawn writes.
// Actor kinds hold it by value, so its size is part of their pool's block
// size.

#include <cstdint>

#include "game/actor/core/act_module_status_base.h"

class CActModuleStatusItem : public CActModuleStatusBase {
 public:
  CActModuleStatusItem() = default;
  ~CActModuleStatusItem() override;
  // The ids to -1, then the record's reset.
  int32_t Reset() override;

  int32_t itemId = -1;    // an item record number 0..82 (the request's word 19)
  int32_t itemType = -1;
  int32_t thirdId = -1;   // the request's word 36
};
