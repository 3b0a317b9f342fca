/*
 * Looks up the resource id and parameter of a scene object by its actor index, leaving both at -1
 * when there is none.
 */
#include "game/actor/status/act_module_status_event_object.h"

#include "game/actor/core/actor_services.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleStatusEventObject::~CActModuleStatusEventObject() = default;

void CActModuleStatusEventObject::Setup() {
  resourceId = -1;
  objectParam = -1;
  // The upper bound is exclusive: 1252 + 450 = 1702 is the first index refused.
  if (index < kFirstEventObjectIndex || index >= kFirstEventObjectIndex + kEventObjectCount) return;
  int32_t resource = -1;
  int32_t param = -1;
  if (!GetActorServices().eventObjectRecordIds(index, &resource, &param)) return;
  resourceId = resource;
  objectParam = param;
}

int32_t CActModuleStatusEventObject::Reset() {
  resourceId = -1;
  objectParam = -1;
  return CActModuleStatusBase::Reset();
}
