#include "game/event/scene/world_scene_frame.h"

#include "engine/core/pad_state_block.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "game/app/game_system.h"
#include "game/app/render_systems.h"
#include "game/app/scene_common.h"
#include "game/app/scene_main.h"
#include "game/app/scene_render_systems.h"
#include "game/battle/scene/battle_data_setup.h"
#include "game/event/scene/demo_system.h"
#include "game/render/frame/render_queue.h"

void SetUpWorldSceneFrame(CSceneMain* frame, BackReadJob firstLoad, uint32_t priority) {
  SetupSceneCommon(frame);
  if (BattleDataBlock* block = AllocBattleData()) SetupBattleData(block);
  RequestBackRead(0, firstLoad, nullptr, priority);
}

void StartWorldSceneFrame(CSceneMain* frame) {
  frame->StartCommon();
  if (const GameSystem* system = GetGameSystem(); system == nullptr || !system->IsQuitting()) {
    frame->BuildRenderResources();
  }
  if (DemoSystem::IsDemoType12ActiveOrKind014()) return;
  if (PadStateBlock* pads = GetPadStateBlock()) SetBindingsEnabled(pads, 1);
}

void ReleaseWorldSceneFrame() {
  if (hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice()) device->ReleaseBoundObjects();
  if (RenderQueue* queue = GetRenderQueue()) queue->ResetDrawItems();
  ReleaseWorldSystems();
  ReleaseBattleDataBlock(true);
  CSceneMain::ReleaseCommon();
  ReleaseSceneRenderSystems();
}
