#pragma once
// CActModuleStatusEventObject: the status of an event scene's object
// (actor indexes 1252..1701). Its set-up takes the object's resource id
// and parameter from the scene's event object table. Flat, class 1, with
// the record's radius. Actor kinds hold it by value, so its size is part of
// their pool's block size.

#include <cstdint>

#include "game/actor/core/act_module_status_base.h"

inline constexpr int32_t kFirstEventObjectIndex = 1252;
inline constexpr int32_t kEventObjectCount = 450;

class CActModuleStatusEventObject : public CActModuleStatusBase {
 public:
  CActModuleStatusEventObject() = default;
  ~CActModuleStatusEventObject() override;
  // Both ids from the event object table for an index of the event
  // objects; -1 and -1 for any other index and without a record.
  void Setup() override;
  int32_t Reset() override;
  int32_t GetResourceId() override { return resourceId; }  // 6
  int32_t GetModelAttribute() override { return -1; }      // 8
  int32_t GetObjectParam() override { return objectParam; }  // 10
  int32_t GetCostumeId() override { return 0; }            // 12
  int32_t GetBodyClass() override { return 1; }            // 17
  float GetBodyHeight() override { return 0.0f; }          // 18
  float GetBodySubRadius() override { return 0.0f; }       // 20

  int32_t resourceId = -1;
  int32_t objectParam = -1;
};
