#include "game/app/graphics_startup.h"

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
#include "game/app/device_lost_resolver.h"
#include "game/app/game_system.h"
#include "game/app/input_devices.h"
#include "game/app/startup_chain.h"

using hxgl::CExclusiveSafeMemoryAllocator;

namespace {

// Optical, local and network I/O threads, the current drive mounted, ten
// file records (the engine's own default reserves five), I/O threads one
// step above normal priority.
constexpr FileDeviceConfig kFileDeviceConfig{0x20007, 10, 0, 1, 0, 0};

// The reference graphics start-up holds; released last by the engine
// shutdown.
hxgl::CDX9System* g_engineSystem = nullptr;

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
  // The shader accessory creators join here, before the input interface,
  // and the graphics device with its first display mode and default states
  // after the first memory set, with the graphics device layer; the sound
  // device follows the second set.
  if (!CreateDirectInput(GetDeviceContext())) {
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
  if (!CreateEngineMemorySet(&system->engineSetA, kEngineSetABytes) ||
      !CreateEngineMemorySet(&system->engineSetB, kEngineSetBBytes)) {
    ReportStartupProblem("the engine memory sets could not be had from the system arena.");
    return false;
  }
  if (!CreateRenderLock()) {
    ReportStartupProblem("the render lock could not be created.");
    return false;
  }
  return true;
}

void ReleaseEngineSystemObject() { ReleaseAndClear(&g_engineSystem); }
