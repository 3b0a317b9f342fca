/*
 * Switches the environment map of the stage-wide shaders when its state changes. Requests and
 * restored records go through the shared gimmick helpers, while SetState passes the state number
 * itself as the map index to each shader present in the set.
 */
#include "game/stage/gimmick/gimmick_env_map_switch.h"

#include "game/stage/stage_material_shading.h"
#include "game/stage/stage_shader_set.h"

namespace {

using EnvSwitch = CGimmickEnvMapSwitch;

constexpr GimmickRequest kSwitchRequests[] = {
    {EnvSwitch::kOff, EnvSwitch::kOff},
    {EnvSwitch::kOn, EnvSwitch::kOn},
};

// The state is the map's texture index on every stage-wide shader.
void BindSharedEnvMap(int32_t index) {
  const StageShaderSet* shared = GetStageShaderSet();
  if (shared == nullptr) return;
  for (int32_t i = 0; i < kStageShaderSetEntries; ++i) {
    if (StageShader* entry = shared->Entry(i)) ApplyStageEnvMap(index, entry);
  }
}

}  // namespace

void CGimmickEnvMapSwitch::Attach(StageObjectRecord* newOwner) {
  CGimmickBasic::Attach(newOwner);
  state = kOff;
}

bool CGimmickEnvMapSwitch::SetState(int32_t newState) {
  // An unchanged state returns before any binding. Attach stores kOff without touching the
  // shaders, so a SetState(kOff) right after it binds nothing.
  if (newState == state) return true;
  if (newState != kOff && newState != kOn) return false;
  BindSharedEnvMap(newState);
  state = newState;
  return true;
}

bool CGimmickEnvMapSwitch::ApplyRequest(int32_t request) { return ApplyGimmickRequest(this, kSwitchRequests, request); }

bool CGimmickEnvMapSwitch::IsRequestReached(int32_t request) {
  return IsGimmickRequestReached(this, kSwitchRequests, request);
}

bool CGimmickEnvMapSwitch::GetSaveState(GimmickSaveRecord* out) {
  return PutGimmickStateRecord(state, out);
}

bool CGimmickEnvMapSwitch::RestoreState(const GimmickSaveRecord* record) {
  return ApplyGimmickStateRecord(this, record);
}
