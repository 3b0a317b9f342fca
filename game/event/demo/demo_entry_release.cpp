#include "game/event/demo/demo_entry_release.h"

#include <cstdint>

#include "engine/core/frame_timer.h"
#include "game/event/demo/demo_event_scene.h"
#include "game/event/demo/demo_resource_registry.h"
#include "game/event/demo/demo_scene_entry.h"
#include "sound/managers/voice_manager.h"

namespace {

constexpr int32_t kDemoVoiceChannels = 3;

void StopDemoVoices() {
  CVoiceManager* voices = GetVoiceManager();
  if (voices == nullptr) return;
  for (int32_t channel = 0; channel < kDemoVoiceChannels; ++channel) voices->StopChannel(channel, 0);
}

}  // namespace

void StopDemoEntry(DemoSceneEntry* entry) {
  if (entry == nullptr) return;
  for (uint32_t i = 0; entry->cameraMotions != nullptr && i < entry->cameraMotionCount; ++i) {
    entry->cameraMotions[i].currentKey = 0;
    entry->cameraMotions[i].currentMotionId = -1;
  }
}

void ReleaseDemoEntryResources() {
  StopDemoVoices();
  if (gDemoResourceRegistry != nullptr) ClearDemoResourceRegistry(gDemoResourceRegistry);
  DemoResourcesRequested.store(0);
}

void FreeDemoEntryData(DemoSceneEntry* entry) {
  if (entry == nullptr) return;
  StopDemoVoices();
  if (gDemoResourceRegistry != nullptr && gDemoResourceRegistry->loaded != 0) {
    ClearDemoResourceRegistry(gDemoResourceRegistry);
  }
  FreeDemoSceneTables(entry);
  entry->cameraMotion = nullptr;
  DemoResourcesRequested.store(-1);
}

int32_t DemoFrameTicksAfter(int32_t vsyncSetting) { return vsyncSetting == 2 ? 2 : 1; }

void RestoreDemoFrameRate(int32_t vsyncSetting) { SetFrameRate(DemoFrameTicksAfter(vsyncSetting)); }
