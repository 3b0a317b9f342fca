#include "game/app/graphics_startup.h"

#include <atomic>

#include "engine/core/files/file_device.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/exclusive_safe_memory_allocator.h"
#include "engine/core/memory/heap_arenas.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/core/memory/program_heap.h"
#include "engine/core/memory/render_lock.h"
#include "engine/core/memory/resource.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/engine_accessory_creators.h"
#include "game/app/device_lost_resolver.h"
#include "game/app/display_modes.h"
#include "game/app/game_settings.h"
#include "game/app/game_system.h"
#include "game/app/input_devices.h"
#include "game/app/startup_chain.h"
#include "game/render/accessory/lighting_accessories.h"
#include "sound/front_end/sound_device.h"
#include "sound/hxsl/hxsl_device_core.h"

using hxgl::CExclusiveSafeMemoryAllocator;

namespace {

// Optical, local and network I/O threads, the current drive mounted, ten
// file records (the engine's own default reserves five), I/O threads one
// step above normal priority.
constexpr FileDeviceConfig kFileDeviceConfig{0x20007, 10, 0, 1, 0, 0};

// The reference graphics start-up holds; released last by the engine
// shutdown.
hxgl::CDX9System* g_engineSystem = nullptr;
// The reference graphics start-up holds on the device; released by the
// engine shutdown before the first memory set it lives in.
hxgl::CDX9GraphicsDevice* g_graphicsDevice = nullptr;
// The reference graphics start-up holds on the sound device; released by
// the engine shutdown before the second memory set it lives in.
hxgl::CSoundDevice* g_soundDevice = nullptr;

// No external core, the equaliser and limiter on the main bus without
// meters, the default output device, stereo, one group bus.
hxgl::SoundDeviceCreateParam MakeSoundDeviceRecord() {
  hxgl::SoundDeviceCreateParam param;
  param.externalCore = nullptr;
  param.flags = hxsl::kDeviceMainLimiter | hxsl::kDeviceMainParamEq;
  param.deviceIndex = 0;
  param.channelCount = 2;
  param.groupCount = 1;
  param.existingDevice = nullptr;
  return param;
}

constexpr uint32_t kBehaviourHardware = pf::gfx::kCreateHardwareVertexProcessing | pf::gfx::kCreateMultithreaded;
constexpr uint32_t kBehaviourSoftware = pf::gfx::kCreateSoftwareVertexProcessing | pf::gfx::kCreateMultithreaded;
constexpr int32_t kFirstResetAttempts = 6;
// Word 6 of the display-mode record per attempt; the device does not read
// it, so the attempts repeat one reset.
constexpr int32_t kAttemptWord6[kFirstResetAttempts] = {9, 6, 3, 2, 0, 1};

hxgl::S_DX9_GD_CREATE_PARAM MakeCreationRecord(const CDeviceLostResolver* context) {
  hxgl::S_DX9_GD_CREATE_PARAM param;
  param.adapter = 0;
  param.focusWindow = context->window;
  param.deviceType = pf::gfx::kDevTypeHal;
  param.behaviorFlags = context->hardwareVertexProcessing != 0 ? kBehaviourHardware : kBehaviourSoftware;
  param.reset.deviceWindow = context->window;
  param.reset.windowed = 1;
  param.reset.swapEffect = pf::gfx::kSwapEffectDiscard;
  param.reset.quadCount = 256;
  param.reset.resolver = const_cast<CDeviceLostResolver*>(context);
  return param;
}

// A configured type the adapter cannot show becomes the lowest type it can
// (not the nearest); with none at all, type 0.
void CheckConfiguredResolution(CDeviceLostResolver* context) {
  std::atomic<int32_t>& resolution = GetGameSettings().resolution;
  if (IsDisplayModeAvailable(context, GetScreenHeight(), GetScreenWidth())) return;
  for (int32_t type = 0; type < kResolutionTypeCount; ++type) {
    resolution.store(type, std::memory_order_relaxed);
    if (IsDisplayModeAvailable(context, GetScreenHeight(), GetScreenWidth())) return;
  }
  resolution.store(0, std::memory_order_relaxed);
}

// The device starts windowed with a back buffer of the picture's size;
// the display-mode set-up of the start-up chain then applies the mode.
bool ResetForFirstDisplayMode(const CDeviceLostResolver* context, hxgl::CDX9GraphicsDevice* device) {
  hxgl::S_DX9_GD_DISPLAY_MODE mode = MakeDisplayModeRecord(context, GetScreenWidth(), GetRenderHeight());
  for (const int32_t word6 : kAttemptWord6) {
    mode.unused6 = word6;
    if (device->Reset(&mode, true)) return true;
  }
  return false;
}

}  // namespace

bool CreateEngineMemorySet(EngineMemorySet* set, uint32_t bytes) {
  hxgl::IMemoryAllocator* systemAllocator = hxgl::GetSystemAllocator();
  if (systemAllocator == nullptr) return false;
  set->block = systemAllocator->AllocAligned(bytes, 16, kGameWorkTag);
  if (set->block == nullptr) return false;
  set->lock = hxgl::CDX9CriticalSection::Create(hxgl::GetGlobalSystem());
  if (set->lock == nullptr) return false;
  set->allocator = NewOnProgramHeap<CExclusiveSafeMemoryAllocator>(set->lock);
  return set->allocator != nullptr && set->allocator->InitOver(set->block, bytes);
}

void ReleaseEngineMemorySet(EngineMemorySet* set) {
  if (set->allocator != nullptr) {
    set->allocator->Detach();
    DeleteOnProgramHeap(set->allocator);
    set->allocator = nullptr;
  }
  ReleaseAndClear(&set->lock);
  if (set->block != nullptr) {
    if (hxgl::IMemoryAllocator* systemAllocator = hxgl::GetSystemAllocator()) systemAllocator->Free(set->block);
    set->block = nullptr;
  }
}

bool StartGraphics(GameSystem* system) {
  CDeviceLostResolver* context = GetDeviceContext();
  const hxgl::S_DX9_GD_CREATE_PARAM param = MakeCreationRecord(context);
  // The engine's shader accessory creators and the game's four ("LightMap",
  // "PreLight", "NormalMapBlend", "ColorController"); the post-effect set-up
  // registers "ToneMap" and "AmbientOcc".
  hxgl::RegisterEngineAccessoryCreators();
  RegisterLightingAccessoryCreators();
  if (!CreateDirectInput(context)) {
    ReportStartupProblem("the input interface could not be created.");
    return false;
  }
  SystemParams params;
  CopySystemParams(&params, &kFileDeviceConfig);
  params.fileDevice = hxgl::GetFileDeviceEntryPoints();
  if (g_engineSystem == nullptr) g_engineSystem = CreateSystem(&params, GetHeapArenas().systemArena);
  if (g_engineSystem == nullptr || g_engineSystem->GetFileDevice() == nullptr) {
    ReportStartupProblem("the engine system object with its file device could not be created.");
    return false;
  }
  if (!CreateEngineMemorySet(&system->engineSetA, kEngineSetABytes)) {
    ReportStartupProblem("the engine memory sets could not be had from the system arena.");
    return false;
  }
  if (g_graphicsDevice == nullptr) g_graphicsDevice = hxgl::CDX9GraphicsDevice::Create(&param, system->engineSetA.allocator);
  if (g_graphicsDevice == nullptr) {
    ReportStartupProblem("the graphics device could not be created.");
    return false;
  }
  // From here on the context's record carries the device's Direct3D object.
  context->creation = g_graphicsDevice->GetCreateParam();
  context->creation.d3d = g_graphicsDevice->GetD3D();
  context->windowed = GetGameSettings().windowMode.load(std::memory_order_relaxed) == 1 ? 1 : 0;
  CheckConfiguredResolution(context);
  if (context->windowed == 0) EnumerateDisplayModes(context);
  if (!ResetForFirstDisplayMode(context, g_graphicsDevice)) {
    ReportStartupProblem("the graphics device could not show its first display mode.");
    return false;
  }
  g_graphicsDevice->SetDefaultStates();
  if (!CreateEngineMemorySet(&system->engineSetB, kEngineSetBBytes)) {
    ReportStartupProblem("the engine memory sets could not be had from the system arena.");
    return false;
  }
  const hxgl::SoundDeviceCreateParam sound = MakeSoundDeviceRecord();
  if (g_soundDevice == nullptr) g_soundDevice = hxgl::CreateSoundDevice(&sound, system->engineSetB.allocator);
  if (g_soundDevice == nullptr) {
    ReportStartupProblem("the sound device could not be created.");
    return false;
  }
  if (!CreateRenderLock()) {
    ReportStartupProblem("the render lock could not be created.");
    return false;
  }
  return true;
}

void ReleaseGraphicsDevice() {
  ReleaseSavedTargets(GetDeviceContext());
  if (g_graphicsDevice != nullptr) g_graphicsDevice->Release();
  g_graphicsDevice = nullptr;
  // The record's Direct3D object went with the device.
  GetDeviceContext()->creation.d3d = nullptr;
}

void ReleaseEngineSystemObject() { ReleaseAndClear(&g_engineSystem); }

void ReleaseSoundDevice() { ReleaseAndClear(&g_soundDevice); }

void StepSoundDevice() {
  // A reference keeps the device (and its core) alive through the step,
  // whichever thread releases it meanwhile.
  hxgl::CSoundDevice* device = hxgl::AcquireCurrentSoundDevice();
  if (device == nullptr) return;
  hxsl::ProcessFrame(device->GetCore(), 0);
  device->Release();
}
