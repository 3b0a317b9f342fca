#pragma once
// CActFuncModelRtRig: the real-time rig request object a model template
// inherits. It keeps the rig id and bone count of the actor's model and
// posts one job per frame to the actor manager's rig context. Its
// "ApplyRtRig" worker runs the installed rig program (the services'
// rtRigProgram) over the saved pose before the model loads the pose back
// into its skeleton; with no program installed the job is dropped and the
// pose keeps its animated auxiliary bones.

#include <cstdint>

#include "game/actor/model/act_func_model_rt_rig_base.h"

class CActFuncModelRtRig : public CActFuncModelRtRigBase {
 public:
  CActFuncModelRtRig() = default;
  ~CActFuncModelRtRig() override = default;

  // Rig id = the model id of the row's costume (or of the edit officer's
  // part while the actor system edits one, mode flag 0x8); -1 without one.
  void Setup(int32_t row, int32_t costume, int32_t boneCount, int32_t editIndex) override;
  void Reset() override { rigId = -1; }
  // Job slot = the slot taken, -1 when nothing was posted (no manager, no
  // rig, no free slot: the pose keeps its animated auxiliary bones).
  void Request(void* savedPose) override;
  void ForgetJob() override { jobSlot = -1; }

  int32_t rigId = -1;
  int32_t boneCount = 0;  // a 16-bit value
  int32_t jobSlot = -1;   // 0..23
};
