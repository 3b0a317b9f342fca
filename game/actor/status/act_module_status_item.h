#pragma once
// CActModuleStatusItem: the status of a battle item lying on the ground
// (kind 122) and the base of the dropped weapons' status. The spawn writes
// the ids; the set-up reads the item's type from its item record. An item
// has a fixed body: class 1, flat, radius 100. Actor kinds hold it by
// value, so its size is part of their pool's block size.

#include <cstdint>

#include "game/actor/core/act_module_status_base.h"

class CActModuleStatusItem : public CActModuleStatusBase {
 public:
  CActModuleStatusItem() = default;
  ~CActModuleStatusItem() override;
  // The item type from the item record (-1 for a type of 24 or more, for
  // an id outside the records and without the item table).
  void Setup() override;
  // The ids to -1, then the record's reset.
  int32_t Reset() override;
  int32_t GetItemType() override { return itemType; }  // 11
  int32_t GetBodyClass() override { return 1; }         // 17
  float GetBodyHeight() override { return 0.0f; }       // 18
  float GetBodyRadius() override { return 100.0f; }     // 19
  float GetBodySubRadius() override { return 0.0f; }    // 20

  int32_t itemId = -1;    // an item record number 0..82 (the request's word 19)
  int32_t itemType = -1;
  int32_t thirdId = -1;   // the request's word 36
};
