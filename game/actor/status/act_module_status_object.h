#pragma once
// CActModuleStatusObject: the status of the shot and object actors (kinds
// 107-119). The object spawn fills its fields from the request. Its body
// (class, height, radii, size) is its action's: the object data that the
// action runs on know it. Actor kinds hold it by value, so its size is part
// of their pool's block size.

#include <cstdint>

#include "game/actor/core/act_module_status_base.h"
#include "game/actor/status/act_func_status_remembered_actor.h"

class CActDataBase;

class CActModuleStatusObject : public CActModuleStatusBase {
 public:
  CActModuleStatusObject() = default;
  ~CActModuleStatusObject() override;
  // The object fields to their reset values, then the record's reset.
  int32_t Reset() override;
  int32_t GetResourceId() override { return resourceId; }  // 6
  int32_t GetCostumeId() override { return costumeId; }    // 12
  // 17, 18, 19, 20, 30: the owning actor's action answers; the neutral
  // record answers while the module belongs to no actor.
  int32_t GetBodyClass() override;
  float GetBodyHeight() override;
  float GetBodyRadius() override;
  float GetBodySubRadius() override;
  int32_t GetSizePercent() override;

  int32_t resourceId = -1;  // 0..3,599
  int32_t weaponId = -1;    // 0..4,943: the weapon the object stands for
  // The attacking actor the object belongs to, by handle: once it has left
  // the table (and its block serves another actor) it reads as absent.
  StatusRememberedActor ownerLink;
  // 0..3 picks the sides the object fights (none, both, those side 0 does
  // not fight, those it fights); any other code: its owner's sides.
  int32_t sideCode = -1;
  int32_t parameterD = -1;
  StatusRememberedActor carrier;    // the actor carrying (or aimed at by) the object
  float point[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  int32_t costumeId = 0;
};

// The player slot of the object's owner: 0 or 1 for an owner that player
// 1 or 2 controls (the owner's first flag word 0x1, 0x2); -1 for the
// computer's, for an owner that left play and without an owner or object.
int32_t GetLinkedActorSide(const CActModuleStatusObject* status);
