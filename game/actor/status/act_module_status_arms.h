#pragma once
// CActModuleStatusArms: the status of siege arms (kinds 43, 44): a unit
// (U13) shaped by the body table row of its model, with a crew and an
// operator. Actor kinds hold it by value, so its size is part of their
// pool's block size.

#include <cstdint>

#include "game/actor/status/act_func_status_remembered_actor.h"
#include "game/actor/status/act_module_status_unit_instances.h"

class CActDataBase;

// Arms flag bit 0: the machine is of kind 44, which takes one operator at a
// time and records it.
inline constexpr int32_t kArmsFlagSingleOperator = 0x1;
// Crew flag bit 0: the arms take a crew (the character record's mark flag
// 0x8, record byte 61).
inline constexpr int32_t kArmsCrewTaken = 0x1;
// Crew modes: the crew is ready, or the army's crew is not.
inline constexpr int32_t kArmsCrewReady = 0;
inline constexpr int32_t kArmsCrewWaiting = 2;

class CActModuleStatusArms : public CActModuleStatusUnitArmsBase {
 public:
  CActModuleStatusArms() = default;
  ~CActModuleStatusArms() override;
  // The unit set-up; the arms flag by the kind code; the crew from the
  // character record and the army's crew test; the body from the body
  // table.
  void Setup() override;
  // The arms fields to their reset values, then the unit reset.
  int32_t Reset() override;
  int32_t GetModelAttribute() override;                                   // 8
  int32_t GetCostumeId() override;                                        // 12
  int32_t GetBodyClass() override { return 0; }                           // 17
  float GetBodyHeight() override { return bodyHeight; }                   // 18
  float GetBodyRadius() override { return bodyRadius; }                   // 19
  float GetBodySubRadius() override { return bodySubRadius; }             // 20
  float GetHitRadius() override { return bodyRadius + 50.0f; }            // 23
  float GetHitSubRadius() override { return bodySubRadius + 50.0f; }      // 24
  float GetShapeParam2() override;                                        // 27
  // The owner's behaviour module's aim yaw; 0.0 without an owner.
  float GetShapeParam4() override;                                        // 29
  CActDataBase* GetRider() const override { return operatorLink.Get(); }

  int32_t crewFlags = 0;
  int32_t crewMode = -1;
  int32_t armsFlags = 0;
  // The operating actor, set and cleared by the ride pair; by handle, so an
  // operator that left play reads as none.
  StatusRememberedActor operatorLink;
  float bodyHeight = 0.0f;
  float bodyRadius = 0.0f;
  float bodySubRadius = 0.0f;
};

// The arms take a crew and it is ready.
bool IsArmsCrewReady(const CActModuleStatusArms* arms);
// Player slot of the operator from its first flag word (0 for 0x1, 1 for
// 0x2); -1 for another operator or none.
int32_t GetArmsOperatorSlot(const CActModuleStatusArms* arms);
