#include "game/actor/resource/act_motion_rsc_mgr.h"

#include "engine/core/memory/program_heap.h"
#include "game/actor/resource/act_rsc_create_kinds.h"

// -------------------------------------------------------------- the manager

CActMotionRscMgr::CActMotionRscMgr() {
  for (uint32_t k = 0; k < kMotionExtraPackCount; ++k) {
    extraPacks[k].owner = this;
    extraPackKeys[k] = -1;
  }
  packHolder.pack.owner = this;
}

CActMotionRscMgr::~CActMotionRscMgr() {
  if (archiveIndex.ownsBuffer != 0 && archiveIndex.buffer != nullptr) {
    if (archiveIndex.allocator != nullptr) {
      archiveIndex.allocator->Free(archiveIndex.buffer);
    } else {
      GetProgramHeap().heap.Free(archiveIndex.buffer);
    }
  }
  archiveIndex = MotionArchiveIndex{};
}

void* CActMotionRscMgr::CreateResource(void*, uint32_t, int32_t, int32_t, const ActRscReadKey*) {
  return nullptr;
}

void CActMotionRscMgr::ReleaseCreated(void*, int32_t, int32_t) {}

bool CActMotionRscMgr::GetCreateKind(int32_t id) { return IsVariantMotionRscId(id); }

void* CActMotionRscPack::CreateResource(void*, uint32_t, int32_t, int32_t, const ActRscReadKey*) {
  return nullptr;
}

void CActMotionRscPack::ReleaseCreated(void*, int32_t, int32_t) {}
