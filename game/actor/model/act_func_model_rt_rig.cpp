#include "game/actor/model/act_func_model_rt_rig.h"

#include "game/actor/core/actor_manager.h"
#include "game/actor/core/rt_rig_context.h"
#include "game/actor/resource/chara_rsc_lookups.h"

namespace {
// The actor system's mode flag of the edit screen: lookups take the record
// being edited.
constexpr uint32_t kEditModeFlag = 0x8;
}  // namespace

void CActFuncModelRtRig::Setup(int32_t row, int32_t costume, int32_t bones, int32_t editIndex) {
  rigId = LookupCharaRscTable(row, editIndex, costume, TestActorFlags(kEditModeFlag));
  boneCount = static_cast<int32_t>(static_cast<uint16_t>(bones));
}

void CActFuncModelRtRig::Request(void* savedPose) {
  ActorManager* manager = GetActorManager();
  jobSlot = manager != nullptr ? PostRtRigJob(&manager->frame.rig, savedPose, boneCount, rigId) : -1;
}
