#include "game/app/edit_picture_requests.h"

// Sections: the object's life, requests, loading, the label, composition.

#include <atomic>
#include <cstring>
#include <initializer_list>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/program_heap.h"
#include "engine/core/memory/resource.h"
#include "engine/gfx/dx9_format_table.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_render_state_set.h"
#include "engine/gfx/dx9_surface.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_texture.h"
#include "game/app/device_lost_resolver.h"
#include "game/app/edit_picture_loads.h"
#include "game/app/edit_table_access.h"
#include "game/app/frame.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/archive/back_readers.h"
#include "game/data/picture/import_picture.h"
#include "game/data/picture/picture_import.h"
#include "game/data/state/edit_design_records.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/glyph_pages.h"
#include "game/ui/screen_draw_utils.h"

namespace {

std::atomic<PictureRequests*> g_requests{nullptr};

// Format codes of the load textures.
constexpr uint32_t kPictureFormat = 8;
constexpr uint32_t kImportFormat = 1;
constexpr uint32_t kMaskFormat = 6;
constexpr uint32_t kDesignFormats[3] = {8, 6, 6};
constexpr uint32_t kFlagBaseFormats[2] = {8, 6};

// The 2D draw list's layer of the emblem label.
constexpr int32_t kLabelLayer = 8;
// A screen that edits the designs composes every request again.
constexpr uint32_t kFrameFlagEditScreen = 0x40;
constexpr uint32_t kGameModeNoPictureReuse = 0x1000;

// Picture load priority on reader 0.
constexpr uint32_t kPictureLoadPriority = 32;

// Record bytes: a soldier's emblem kind, picture and colour (14, 15, 16);
// a flag's colour, design, mask, emblem kind, picture and base (6..11).
uint8_t SoldierEmblemKind(const EditSoldierRecord& s) { return s.tail[0]; }
uint8_t FlagByte(const EditFlagRecord& f, int32_t position) { return f.bytes[position - 5]; }
constexpr int32_t kFlagEmblemKind = 9;

void ReleaseTexture(hxgl::CDX9Texture** texture) { ReleaseAndClear(texture); }

void ReleaseLoadTextures(PictureLoadState* load) {
  ReleaseTexture(&load->picture);
  ReleaseTexture(&load->import);
  ReleaseTexture(&load->mask);
  for (auto& row : load->designs) {
    for (hxgl::CDX9Texture*& t : row) ReleaseTexture(&t);
  }
  for (auto& row : load->flagBases) {
    for (hxgl::CDX9Texture*& t : row) ReleaseTexture(&t);
  }
}

// A face slot's composed mark: the passes set it on the drawing thread
// while the stepping side (the push, the request step, the label) asks.
bool IsFaceDone(PictureRequests* object, int32_t kind, int32_t slot) {
  return std::atomic_ref<uint8_t>(object->faceDone[kind][slot]).load(std::memory_order_acquire) != 0;
}

void ClearDone(PictureRequests* object) {
  std::memset(object->faceDone, 0, sizeof object->faceDone);
  std::memset(object->clothDone, 0, sizeof object->clothDone);
}

void FreeQueue(PictureRequestQueue* queue) {
  if (queue->owned != 0 && queue->ring != nullptr) GetProgramHeap().heap.Free(queue->ring);
  *queue = PictureRequestQueue{};
}

bool MakeQueue(PictureRequestQueue* queue) {
  FreeQueue(queue);
  void* block = GetProgramHeap().heap.AllocObject(
      static_cast<uint32_t>(sizeof(PictureRequest) * kPictureQueueCapacity));
  if (block == nullptr) return false;
  queue->ring = static_cast<PictureRequest*>(block);
  for (uint32_t i = 0; i < kPictureQueueCapacity; ++i) new (&queue->ring[i]) PictureRequest();
  queue->capacity = kPictureQueueCapacity;
  queue->owned = 1;
  return true;
}

bool CreatePictureTextures(PictureRequests* object, PictureLoadState* load) {
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr) return false;
  bool all = true;
  auto target = [&](hxgl::CDX9Texture** out) {
    *out = device->CreateSurfaceTexture(kPictureTargetSide, kPictureTargetSide, 1, hxgl::kTexFormatA8R8G8B8, 0, 0);
    if (*out == nullptr) {
      all = false;
      return;
    }
    (*out)->slot.sampler.srgbRead = 1;
  };
  auto texture = [&](hxgl::CDX9Texture** out, uint32_t format) {
    *out = device->CreateTexture(kPictureTargetSide, kPictureTargetSide, format);
    if (*out == nullptr) all = false;
  };
  for (hxgl::CDX9Texture*& t : object->faceTargets) target(&t);
  for (hxgl::CDX9Texture*& t : object->clothTargets) target(&t);
  texture(&load->picture, kPictureFormat);
  texture(&load->mask, kMaskFormat);
  texture(&load->import, kImportFormat);
  for (auto& row : load->designs) {
    for (uint32_t i = 0; i < 3; ++i) texture(&row[i], kDesignFormats[i]);
  }
  for (auto& row : load->flagBases) {
    for (uint32_t i = 0; i < 2; ++i) texture(&row[i], kFlagBaseFormats[i]);
  }
  return all;
}

}  // namespace

PictureLoadState* GetPictureLoadState() {
  static PictureLoadState state;
  return &state;
}

// ----------------------------------------------------------- the object's life

PictureRequests* GetPictureRequests() { return g_requests.load(std::memory_order_acquire); }

bool CreatePictureRequests() {
  if (GetPictureRequests() != nullptr) return true;
  PictureRequests* object = NewOnProgramHeap<PictureRequests>();
  if (object == nullptr) return false;
  g_requests.store(object, std::memory_order_release);
  return true;
}

bool ResetPictureRequests(PictureRequests* object) {
  if (object == nullptr) return false;
  PictureLoadState* load = GetPictureLoadState();
  // 1. Whatever an earlier reset made goes first (the release also clears
  // the targets, the load textures and the done marks).
  ReleasePictureRequests(object);
  object->words[0] = object->words[1] = -1;
  for (uint32_t b = 0; b < kPictureBuffers; ++b) {
    ClearPictureRequest(&object->face[b]);
    ClearPictureRequest(&object->cloth[b]);
  }
  // 2. The lock and the load state.
  bool all = true;
  object->lock = hxgl::CDX9CriticalSection::Create(hxgl::GetGlobalSystem());
  if (object->lock == nullptr) all = false;
  object->loadPending = 0;
  object->loadBuffer.store(-1, std::memory_order_release);
  load->state.store(kPictureLoadNone, std::memory_order_release);
  load->block = PictureLoadBlock{};
  // 3. The six queues.
  for (uint32_t b = 0; b < kPictureBuffers; ++b) {
    all = MakeQueue(&object->faceQueues[b]) && all;
    all = MakeQueue(&object->clothQueues[b]) && all;
  }
  // 4. The picture pool.
  object->poolBlock = GetProgramHeap().heap.AllocObject(kPicturePoolBytes);
  if (object->poolBlock == nullptr || !load->pool.InitOver(object->poolBlock, kPicturePoolBytes)) all = false;
  // 5. The targets and the load textures.
  return CreatePictureTextures(object, load) && all;
}

namespace {

// Nothing the loader uses on reader 0 (the offset tables, the load textures,
// the pool) may go while the loader is queued or runs there: a queued load
// is taken out, a running one is stopped and waited for. Either way the
// load is marked to be asked again.
void StopPictureLoader() {
  const uint32_t state = GetBackReadResult(0, &LoadPictureData);
  if (state == kBackReadFree) return;
  if (state == kBackReadRunning) {
    // The stop tells the notify (an abort) and makes the job's reads fail;
    // the settle waits until the job has given up.
    StopAndAwaitBackReaders();
    return;
  }
  CancelBackRead(0, &LoadPictureData);
  if (state != kBackReadDone) PictureLoadDone(kBackReadAborted, 0);
}

}  // namespace

void ReleasePictureTextures() {
  StopPictureLoader();
  PictureLoadState* load = GetPictureLoadState();
  for (LinkDataContainer& c : load->containers) c.Release();
  ReleaseLoadTextures(load);
}

void ReleasePictureRequests(PictureRequests* object) {
  if (object == nullptr) return;
  ReleasePictureTextures();
  PictureLoadState* load = GetPictureLoadState();
  load->pool.Detach();
  if (object->poolBlock != nullptr) GetProgramHeap().heap.Free(object->poolBlock);
  object->poolBlock = nullptr;
  ReleaseAndClear(&object->lock);
  for (hxgl::CDX9Texture*& t : object->faceTargets) ReleaseTexture(&t);
  for (hxgl::CDX9Texture*& t : object->clothTargets) ReleaseTexture(&t);
  for (uint32_t b = 0; b < kPictureBuffers; ++b) {
    FreeQueue(&object->faceQueues[b]);
    FreeQueue(&object->clothQueues[b]);
  }
  ClearDone(object);
}

bool OpenPictureContainers() {
  PictureLoadState* load = GetPictureLoadState();
  bool all = true;
  for (uint32_t i = 0; i < 4; ++i) {
    // Only the offset tables: the pictures are read one by one when asked.
    if (!load->containers[i].LoadOffsetTable(kPictureContainerFiles[i], nullptr)) all = false;
  }
  return all;
}

void DestroyPictureRequests() {
  PictureRequests* object = GetPictureRequests();
  if (object == nullptr) return;
  g_requests.store(nullptr, std::memory_order_release);
  // A shutdown that skipped the release still gives the pool, the queues,
  // the lock and the targets back.
  ReleasePictureRequests(object);
  DeleteOnProgramHeap(object);
}

// -------------------------------------------------------------------- requests

void ClearPictureRequest(PictureRequest* request) { *request = PictureRequest{}; }

void ClearPictureRequests(PictureRequests* object) {
  if (object == nullptr) return;
  ClearDone(object);
  for (uint32_t b = 0; b < kPictureBuffers; ++b) {
    object->faceQueues[b].count = object->faceQueues[b].head = 0;
    object->clothQueues[b].count = object->clothQueues[b].head = 0;
    ClearPictureRequest(&object->face[b]);
    ClearPictureRequest(&object->cloth[b]);
  }
  object->loadBuffer.store(-1, std::memory_order_release);
}

void ResetFigureRequestPools(PictureRequests* object) {
  if (object == nullptr) return;
  for (uint32_t b = 0; b < kPictureBuffers; ++b) {
    for (PictureRequestQueue* queue : {&object->faceQueues[b], &object->clothQueues[b]}) {
      // A ring that was never made has nothing to clear.
      for (uint32_t i = 0; queue->ring != nullptr && i < queue->capacity; ++i) ClearPictureRequest(&queue->ring[i]);
      queue->count = queue->head = 0;
    }
  }
}

namespace {

void InstallSlot(hxgl::CDX9TexContext* context, int32_t entry, hxgl::CDX9Texture* texture) {
  if (context == nullptr || entry < 0 || texture == nullptr) return;
  context->SetSlot(static_cast<uint32_t>(entry), &texture->slot);
}

hxgl::CDX9Texture* FlagBaseTexture(int32_t slot, int32_t i) {
  // Flag bases are loaded for rows 0..3 only.
  if (slot < 0 || slot >= kPictureClothSlots) return nullptr;
  return GetPictureLoadState()->flagBases[slot][i];
}

// The face request's picture goes into the requester's context: the face
// target, and for a flag also the base's second texture behind it.
void InstallFace(PictureRequests* object, const PictureRequest& request) {
  InstallSlot(request.context, request.entry, object->faceTargets[request.slot]);
  if (request.kind != kPictureKindSoldier) {
    InstallSlot(request.context, request.entry + 1, FlagBaseTexture(request.slot, 1));
  }
}

}  // namespace

bool PushPictureRequest(PictureRequests* object, PictureQueue queue, uint32_t block, int32_t kind, int32_t slot,
                        hxgl::CDX9TexContext* context, int32_t entry, hxgl::S_DX9_GD_TEX_SLOT* interimSlot,
                        int32_t picture) {
  if (object == nullptr || kind < 0 || kind >= kPictureKinds) return false;
  const bool face = queue == PictureQueue::kFace;
  if (slot < 0 || slot >= (face ? kPictureFaceSlots : kPictureClothSlots)) return false;
  // A picture no pass serves would hold its buffer's request for good.
  const int32_t last = face && kind == kPictureKindSoldier ? kPictureLastSoldier : kPictureLastFlag;
  if (picture < 0 || picture > last) return false;
  PictureRequest request;
  request.kind = kind;
  request.context = context;
  request.interimSlot = interimSlot;
  request.entry = entry;
  request.picture = picture;
  request.slot = slot;
  if (face && IsFaceDone(object, kind, slot)) {
    InstallFace(object, request);
    return true;
  }
  const uint32_t b = block % kPictureBuffers;
  PictureRequestQueue* q = face ? &object->faceQueues[b] : &object->clothQueues[b];
  if (q->ring == nullptr || q->count >= q->capacity) return false;
  q->ring[(q->head + q->count) % q->capacity] = request;
  ++q->count;
  return true;
}

bool PopPictureRequest(PictureRequestQueue* queue, PictureRequest* out) {
  if (queue == nullptr || queue->ring == nullptr || queue->count == 0) return false;
  *out = queue->ring[queue->head];
  queue->head = (queue->head + 1) % queue->capacity;
  --queue->count;
  return true;
}

namespace {

// The load block for `request`; false when it needs no load (a soldier's
// text emblem, a record that is not there).
bool FillPictureLoad(PictureLoadState* load, const PictureRequest& request) {
  PictureLoadBlock b;
  b.slot = request.slot;
  if (request.kind == kPictureKindSoldier) {
    const EditSoldierRecord* soldier = GetEditTableSoldier(request.picture);
    if (soldier == nullptr || SoldierEmblemKind(*soldier) == 0) {
      // A text emblem loads nothing here: its label waits for the glyph
      // page of its character instead (none is asked for while the UI's
      // page set holds them all).
      if (soldier != nullptr) RequestGlyphPage(soldier->text);
      load->state.store(kPictureLoadNone, std::memory_order_release);
      return false;
    }
    b.pictureKind = SoldierEmblemKind(*soldier);
    b.picture = GetSoldierEmblemId(request.picture);
  } else {
    const EditFlagRecord* flag = GetEditTableFlag(request.picture);
    if (flag == nullptr) return false;
    b.mask = FlagByte(*flag, 8);
    b.design = GetFlagDesign(request.picture);
    b.flagBase = FlagByte(*flag, 11);
    b.pictureKind = FlagByte(*flag, kFlagEmblemKind);
    // A text emblem is drawn from its glyph, not from a picture.
    b.picture = b.pictureKind == 0 ? -1 : FlagByte(*flag, 10);
    if (b.pictureKind == 0) RequestGlyphPage(flag->text);
  }
  load->block = b;
  load->state.store(kPictureLoadRequested, std::memory_order_release);
  return true;
}

}  // namespace

bool StepPictureRequests(PictureRequests* object, uint32_t block) {
  if (object == nullptr) return false;
  PictureLoadState* load = GetPictureLoadState();
  EnterLockOrGlobal(object->lock);
  const bool pending = object->loadPending != 0;
  LeaveLockOrGlobal(object->lock);
  if (pending || HasBackReadRequest(0, &LoadPictureData) ||
      load->state.load(std::memory_order_acquire) == kPictureLoadRunning ||
      object->loadBuffer.load(std::memory_order_acquire) >= 0) {
    return false;
  }
  // Only the write block's requests are touched: the passes serve the
  // others on the main thread.
  const uint32_t b = block % kPictureBuffers;
  bool prepared = false;
  const PictureRequest* faceLoad = nullptr;
  PictureRequest request;
  if (object->face[b].picture < 0) {
    while (PopPictureRequest(&object->faceQueues[b], &request)) {
      const bool kindOk = request.kind >= 0 && request.kind < kPictureKinds;
      const bool slotOk = request.slot >= 0 && request.slot < kPictureFaceSlots;
      if (!kindOk || !slotOk) continue;
      if (IsFaceDone(object, request.kind, request.slot)) {
        InstallFace(object, request);
        continue;
      }
      object->face[b] = request;
      prepared = FillPictureLoad(load, request);
      if (prepared) faceLoad = &object->face[b];
      break;
    }
  }
  // The load block holds one picture and one slot's rows: after a face's
  // load only the cloth of the same flag and slot shares it; another waits.
  const PictureRequestQueue& cloths = object->clothQueues[b];
  const PictureRequest* nextCloth = cloths.ring != nullptr && cloths.count != 0 ? &cloths.ring[cloths.head] : nullptr;
  const bool sameFlag = faceLoad != nullptr && nextCloth != nullptr && faceLoad->kind != kPictureKindSoldier &&
                        nextCloth->picture == faceLoad->picture && nextCloth->slot == faceLoad->slot;
  const bool clothFits = faceLoad == nullptr || sameFlag;
  if (object->cloth[b].picture < 0 && clothFits && PopPictureRequest(&object->clothQueues[b], &request)) {
    object->cloth[b] = request;
    prepared = FillPictureLoad(load, request) || prepared;
  }
  if (!prepared) return false;
  object->loadBuffer.store(static_cast<int32_t>(b), std::memory_order_release);
  EnterLockOrGlobal(object->lock);
  object->loadPending = 1;
  LeaveLockOrGlobal(object->lock);
  return true;
}

bool PostPictureLoadJob() {
  if (HasBackReadRequest(0, &LoadPictureData)) return false;
  return RequestBackRead(0, &LoadPictureData, &PictureLoadDone, kPictureLoadPriority);
}

bool TakePictureRequestFlag(PictureRequests* object) {
  if (object == nullptr) return false;
  EnterLockOrGlobal(object->lock);
  const bool pending = object->loadPending != 0;
  object->loadPending = 0;
  LeaveLockOrGlobal(object->lock);
  if (!pending || HasBackReadRequest(0, &LoadPictureData)) return false;
  if (PostPictureLoadJob()) return true;
  // A full reader is asked again on the next step.
  EnterLockOrGlobal(object->lock);
  object->loadPending = 1;
  LeaveLockOrGlobal(object->lock);
  return false;
}

void ScheduleEmblemTextures(PictureRequests* object, uint32_t block) {
  (void)StepPictureRequests(object, block);
  (void)TakePictureRequestFlag(object);
}

// --------------------------------------------------------------------- loading

namespace {

// An imported picture back from the save folder into the import texture;
// only while the image import buffer exists.
void LoadImportTexture(PictureLoadState* load, int32_t number) {
  hxgl::CSafeMemoryAllocator* allocator = CreateImportAllocator();
  if (load->import == nullptr || allocator->GetHeapSize() == 0) return;
  ImportState* state = GetImportState(allocator);
  auto* pixels = static_cast<uint8_t*>(load->pool.Alloc(kImportPictureBytes, kGameWorkTag));
  if (state == nullptr || pixels == nullptr) {
    if (pixels != nullptr) load->pool.Free(pixels);
    return;
  }
  if (LoadImportImage(state, number, pixels) >= 0) {
    void* bits = nullptr;
    const int32_t pitch = load->import->Lock(&bits);
    constexpr uint32_t kRowBytes = kImportPictureSide * 4;
    if (bits != nullptr && pitch >= static_cast<int32_t>(kRowBytes)) {
      for (uint32_t y = 0; y < kImportPictureSide; ++y) {
        std::memcpy(static_cast<uint8_t*>(bits) + size_t{y} * static_cast<uint32_t>(pitch), pixels + y * kRowBytes,
                    kRowBytes);
      }
    }
    if (bits != nullptr) load->import->Unlock();
  }
  load->pool.Free(pixels);
}

}  // namespace

void LoadPictureData() {
  PictureLoadState* load = GetPictureLoadState();
  load->state.store(kPictureLoadRunning, std::memory_order_release);
  // The words are taken from a copy and cleared together at the end: a
  // stopped load (its reads fail) keeps the whole block for the next run.
  PictureLoadBlock b = load->block;
  hxgl::IMemoryAllocator* pool = &load->pool;
  if (b.picture != -1) {
    const int32_t p = b.picture;
    if (b.pictureKind == 2 || (b.pictureKind == 1 && p >= 80 && p <= 119)) {
      LoadPictureFile(kPictureFileBase + p, load->picture);
    } else if (b.pictureKind == 3) {
      LoadImportTexture(load, p);
    } else if (p >= 0) {
      LoadContainerTextures(&load->containers[0], &load->picture, 1, static_cast<uint32_t>(p), pool);
    }
    b.picture = -1;
  }
  if (b.mask != -1) {
    if (b.mask >= 0) LoadContainerTextures(&load->containers[1], &load->mask, 1, static_cast<uint32_t>(b.mask), pool);
    b.mask = -1;
  }
  const bool rowSlot = b.slot >= 0 && b.slot < kPictureClothSlots;
  if (b.design != -1 && rowSlot) {
    hxgl::CDX9Texture* const* row = load->designs[b.slot];
    if (b.design >= 11 && b.design <= 21) {
      LoadPictureTriple(kDesignFileBase + b.design, row, pool);
    } else if (b.design >= 0) {
      LoadContainerTextures(&load->containers[2], row, 3, 3u * static_cast<uint32_t>(b.design), pool);
    }
    b.design = -1;
  }
  if (b.flagBase != -1 && rowSlot) {
    if (b.flagBase >= 0) {
      LoadContainerTextures(&load->containers[3], load->flagBases[b.slot], 2, 2u * static_cast<uint32_t>(b.flagBase),
                            pool);
    }
    b.flagBase = -1;
  }
  // The stop flag stays raised until the job has ended, so a clear flag
  // here means no read above was cut short. A stopped job leaves the state
  // as the abort set it (asked again), even when it began after the abort.
  if (IsBackReadStopPending()) {
    load->state.store(kPictureLoadRequested, std::memory_order_release);
    return;
  }
  load->block = b;
}

void PictureLoadDone(uint32_t state, uint32_t) {
  PictureLoadState* load = GetPictureLoadState();
  if (state == kBackReadAborted) {
    // A stop (every screen's end) took the load away, queued or running:
    // the request being served still waits for it, so the load is asked
    // again from the block it started from. The block itself is left
    // alone: a stopped job may still be giving up.
    load->state.store(kPictureLoadRequested, std::memory_order_release);
    if (PictureRequests* object = GetPictureRequests()) {
      EnterLockOrGlobal(object->lock);
      object->loadPending = 1;
      LeaveLockOrGlobal(object->lock);
    }
    return;
  }
  if (state != kBackReadDone) return;
  load->state.store(kPictureLoadDone, std::memory_order_release);
  CancelBackRead(0, &LoadPictureData);
}

// ------------------------------------------------------------------- the label

namespace {

// One double-byte character with a lead byte of 129..253, and nothing else.
bool IsSingleDoubleByteText(const char* text) {
  const auto* t = reinterpret_cast<const uint8_t*>(text);
  return t != nullptr && t[0] >= 129 && t[0] <= 253 && t[1] != 0 && t[2] == 0;
}

// The text's glyph can be drawn: the UI's page set is loaded, or else the
// page of this character is.
bool IsEmblemGlyphReady(const char* text) {
  return IsSingleDoubleByteText(text) && (IsLinkTexSet36Ready() || IsGlyphPageReady(text));
}

PrimColor PaletteColour(uint32_t value) {
  // Palette entries keep their bytes in the order red, green, blue, alpha.
  return ToLinearColor(static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                       static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24));
}

// The label sprite as the text's glyph at (28, 28), 200 x 200.
bool SetLabelGlyph(CPrimSprt* sprite, const char* text, uint32_t colour) {
  if (!IsEmblemGlyphReady(text)) return false;
  return SetGlyphSprite(text, Point2D{28.0f, 28.0f}, Point2D{200.0f, 200.0f}, PaletteColour(colour), sprite);
}

}  // namespace

void QueueEmblemLabel(PictureRequests* object, uint32_t block) {
  if (object == nullptr) return;
  PictureRequest& request = object->face[block % kPictureBuffers];
  if (request.picture < 0 || request.kind < 0 || request.kind >= kPictureKinds || request.slot < 0 ||
      request.slot >= kPictureFaceSlots || IsFaceDone(object, request.kind, request.slot)) {
    return;
  }
  const char* text = nullptr;
  uint32_t colour = 0;
  uint32_t spriteKind = 0;
  if (request.kind == kPictureKindSoldier) {
    const EditSoldierRecord* soldier = GetEditTableSoldier(request.picture);
    if (soldier == nullptr || SoldierEmblemKind(*soldier) != 0) return;
    text = soldier->text;
    colour = GetSoldierEmblemColor(request.picture);
    spriteKind = 1;
  } else {
    const EditFlagRecord* flag = GetEditTableFlag(request.picture);
    if (flag == nullptr || GetPictureLoadState()->state.load(std::memory_order_acquire) != kPictureLoadDone ||
        FlagByte(*flag, kFlagEmblemKind) != 0) {
      return;
    }
    text = flag->text;
    colour = GetFlagEmblemColor(request.picture);
    spriteKind = 8;
  }
  CPrimSprt& label = object->label;
  const bool set = SetLabelGlyph(&label, text, colour);
  label.header = WithOutputPreset(label.header, spriteKind);
  label.SetHidden(!set);
  if (set && GetDrawList() != nullptr && PushDrawEntry(&label, &label + 1, kLabelLayer)) request.labelQueued = 1;
}

// ----------------------------------------------------------------- composition

namespace {

bool DeviceCanCompose(hxgl::CDX9GraphicsDevice* device) {
  if (device == nullptr || device->GetD3DDevice() == nullptr || device->ResetFailed()) return false;
  const CDeviceLostResolver* context = GetDeviceContext();
  return context == nullptr || context->resetPending == 0;
}

hxgl::S_DX9_GD_COLOR DeviceColour(uint32_t value) {
  return hxgl::S_DX9_GD_COLOR{static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

constexpr hxgl::S_DX9_GD_COLOR kWhite{255, 255, 255, 255};
constexpr uint32_t kBlendInvDestAlpha = 0x998800;  // dest alpha, inverse dest alpha
constexpr uint32_t kBlendMaskAlpha = 0x400100;     // colour one/zero, alpha zero/source alpha
// Fixed-function stage 0: texture times the vertex colour.
constexpr uint32_t kTextureTimesColour = 3;

// One whole-target rectangle of `texture` in `colour`.
void DrawWholeRect(hxgl::CDX9GraphicsDevice* device, const hxgl::CDX9Texture* texture, hxgl::S_DX9_GD_COLOR colour) {
  static constexpr float kRect[4] = {0.0f, 0.0f, static_cast<float>(kPictureTargetSide),
                                     static_cast<float>(kPictureTargetSide)};
  static constexpr float kWhole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  device->SetBatchMode(nullptr, kTextureTimesColour);
  device->SetTexture(0, texture != nullptr ? &texture->slot : nullptr);
  device->DrawRectF(kRect, kWhole, colour, 0.0f);
  device->FlushBatch();
}

// The states every composition starts from, and the caller's states back
// when it ends.
class ComposeScope {
 public:
  explicit ComposeScope(hxgl::CDX9GraphicsDevice* device) : device_(device) {
    hxgl::InitRenderStateSet(&saved_);
    if (device_ == nullptr) return;
    device_->GetRenderStateSet(&saved_);
    device_->SetDefaultStates();  // also the solid fill
    device_->SetAlphaBlendEnable(0, false);
    device_->SetZWriteEnable(false);
    device_->SetZEnable(false);
    device_->BindPixelShader(nullptr);
  }
  ~ComposeScope() {
    if (device_ != nullptr) device_->ApplyRenderStateSet(&saved_);
  }
  ComposeScope(const ComposeScope&) = delete;
  ComposeScope& operator=(const ComposeScope&) = delete;

 private:
  hxgl::CDX9GraphicsDevice* device_;
  hxgl::S_DX9_GD_RENDER_STATE_SET saved_;
};

// Pushes `target` as the only colour target, cleared to `clear`, and
// enters screen space; false (nothing to undo) when the device cannot.
bool BeginComposeTarget(hxgl::CDX9GraphicsDevice* device, hxgl::CDX9Texture* target, hxgl::S_DX9_GD_COLOR clear) {
  if (!DeviceCanCompose(device) || target == nullptr) return false;
  hxgl::CDX9Surface* surface = target->LevelSurface(0);
  if (surface == nullptr) return false;
  if (!device->SetColorTargets(1, &surface, hxgl::kClearColorTargets, clear)) return false;
  if (!device->Begin2D()) {
    device->PopRenderTargets();
    return false;
  }
  return true;
}

void EndComposeTarget(hxgl::CDX9GraphicsDevice* device) {
  device->End2D();
  device->SetTexture(0, nullptr);
  device->PopRenderTargets();
}

// The queued emblem label (layer 8 of the 2D draw list) into the slot's
// face target, colour only: the target's alpha stays as the clear left it.
void DrawLabelLayerIntoTarget(PictureRequests* object, int32_t slot, hxgl::CDX9GraphicsDevice* device) {
  hxgl::CDX9Texture* target = object->faceTargets[slot];
  hxgl::CDX9Surface* surface = target != nullptr ? target->LevelSurface(0) : nullptr;
  if (surface == nullptr) return;
  hxgl::S_DX9_GD_RENDER_STATE_SET saved;
  hxgl::InitRenderStateSet(&saved);
  device->GetRenderStateSet(&saved);
  device->SetDefaultStates();
  device->SetAlphaBlendEnable(0, true);
  device->SetZWriteEnable(false);
  device->SetZEnable(false);
  device->SetColorWriteEnable(0, true, false);
  if (device->SettleRefusedPush(device->PushColorTargets(1, &surface, true))) {
    Flush2DDrawList(kLabelLayer);
    device->PopRenderTargets();
  }
  device->ApplyRenderStateSet(&saved);
}

// Marks the slot composed unless the screen edits designs or the game mode
// forbids keeping pictures.
void MarkDone(uint8_t* done) {
  if (IsCurrentFrameFlag(kFrameFlagEditScreen) || TestGameModeFlags(kGameModeNoPictureReuse, 0)) return;
  std::atomic_ref<uint8_t>(*done).store(1, std::memory_order_release);
}

void WriteInterimSlot(const PictureRequest& request) {
  if (request.interimSlot != nullptr && request.context != nullptr && request.entry >= 0) {
    request.context->SetSlot(static_cast<uint32_t>(request.entry), request.interimSlot);
  }
}

// The emblem over what the face target holds — kinds 1 and 2 the loaded
// picture in the emblem's colour, 3 the imported picture, 0 the text label
// — under the blend the caller set; then the target is let go.
void FinishFaceEmblem(PictureRequests* object, const PictureRequest& request, hxgl::CDX9GraphicsDevice* device,
                      uint8_t kind, uint32_t colour) {
  if (kind >= 1 && kind <= 3) {
    const PictureLoadState* load = GetPictureLoadState();
    if (kind == 3) {
      DrawWholeRect(device, load->import, kWhite);
    } else {
      DrawWholeRect(device, load->picture, DeviceColour(colour));
    }
  }
  device->End2D();
  if (kind == 0) DrawLabelLayerIntoTarget(object, request.slot, device);
  device->SetTexture(0, nullptr);
  device->PopRenderTargets();
}

void ComposeSoldierEmblem(PictureRequests* object, const PictureRequest& request, hxgl::CDX9GraphicsDevice* device) {
  if (request.picture > kPictureLastSoldier) return;
  const EditSoldierRecord* soldier = GetEditTableSoldier(request.picture);
  if (soldier == nullptr) return;
  uint8_t* done = &object->faceDone[kPictureKindSoldier][request.slot];
  if (*done == 0) {
    WriteInterimSlot(request);
    ComposeScope scope(device);
    const uint8_t kind = SoldierEmblemKind(*soldier);
    hxgl::CDX9Texture* target = object->faceTargets[request.slot];
    if (device != nullptr && BeginComposeTarget(device, target, hxgl::S_DX9_GD_COLOR{0, 0, 0, 0})) {
      if (kind >= 1 && kind <= 3) {
        device->SetAlphaBlendEnable(0, true);
        device->SetBlendState(hxgl::kDefaultBlendWord);
        device->SetColorWriteEnable(0, true, true);
      }
      FinishFaceEmblem(object, request, device, kind, GetSoldierEmblemColor(request.picture));
    }
    MarkDone(done);
  }
  InstallFace(object, request);
}

void ComposeFlagFace(PictureRequests* object, const PictureRequest& request, hxgl::CDX9GraphicsDevice* device) {
  if (request.picture > kPictureLastFlag) return;
  const EditFlagRecord* flag = GetEditTableFlag(request.picture);
  if (flag == nullptr) return;
  uint8_t* done = &object->faceDone[request.kind][request.slot];
  if (*done == 0) {
    WriteInterimSlot(request);
    ComposeScope scope(device);
    const uint8_t kind = FlagByte(*flag, kFlagEmblemKind);
    hxgl::CDX9Texture* target = object->faceTargets[request.slot];
    if (device != nullptr && BeginComposeTarget(device, target, hxgl::S_DX9_GD_COLOR{0, 0, 0, 255})) {
      // A face slot of 4..7 has no flag base row: the emblem goes on black.
      if (hxgl::CDX9Texture* base = FlagBaseTexture(request.slot, 0)) DrawWholeRect(device, base, kWhite);
      if (kind >= 1 && kind <= 3) {
        device->SetAlphaBlendEnable(0, true);
        device->SetColorWriteEnable(0, true, false);
      }
      FinishFaceEmblem(object, request, device, kind, GetFlagEmblemColor(request.picture));
    }
    MarkDone(done);
  }
  InstallFace(object, request);
}

// Once neither request of buffer `b` is left, a load prepared for them is
// theirs no longer and the request step may prepare the next one.
void ReleaseServedLoad(PictureRequests* object, uint32_t b) {
  if (object->face[b].picture >= 0 || object->cloth[b].picture >= 0) return;
  int32_t served = static_cast<int32_t>(b);
  (void)object->loadBuffer.compare_exchange_strong(served, -1, std::memory_order_acq_rel);
}

// The label of a text emblem was queued and its glyph can be drawn.
bool IsTextLabelReady(const PictureRequest& request, const char* text) {
  return request.labelQueued != 0 && IsEmblemGlyphReady(text);
}

}  // namespace

void ComposeFacePictures(PictureRequests* object, uint32_t block) {
  if (object == nullptr) return;
  PictureRequest& request = object->face[block % kPictureBuffers];
  if (request.picture < 0) return;
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  const bool loaded = GetPictureLoadState()->state.load(std::memory_order_acquire) == kPictureLoadDone;
  const bool slotOk = request.slot >= 0 && request.slot < kPictureFaceSlots;
  if (slotOk && request.kind == kPictureKindSoldier) {
    const EditSoldierRecord* soldier = GetEditTableSoldier(request.picture);
    if (soldier != nullptr && object->faceDone[kPictureKindSoldier][request.slot] == 0) {
      const bool ready = SoldierEmblemKind(*soldier) != 0 ? loaded : IsTextLabelReady(request, soldier->text);
      if (!ready) return;  // the request stays for a later draw
    }
    ComposeSoldierEmblem(object, request, device);
  } else if (slotOk && (request.kind == 0 || request.kind == 1)) {
    const EditFlagRecord* flag = GetEditTableFlag(request.picture);
    if (flag != nullptr && object->faceDone[request.kind][request.slot] == 0) {
      if (!loaded) return;
      if (FlagByte(*flag, kFlagEmblemKind) == 0 && !IsTextLabelReady(request, flag->text)) return;
    }
    ComposeFlagFace(object, request, device);
  }
  ClearPictureRequest(&request);
  ReleaseServedLoad(object, block % kPictureBuffers);
}

void ComposeFlagCloth(PictureRequests* object, uint32_t block) {
  if (object == nullptr) return;
  PictureRequest& request = object->cloth[block % kPictureBuffers];
  if (request.picture < 0 || request.picture > kPictureLastFlag || request.slot < 0 ||
      request.slot >= kPictureClothSlots || request.kind < 0 || request.kind >= kPictureKinds ||
      GetPictureLoadState()->state.load(std::memory_order_acquire) != kPictureLoadDone) {
    return;
  }
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  const PictureLoadState* load = GetPictureLoadState();
  hxgl::CDX9Texture* const* design = load->designs[request.slot];
  uint8_t* done = &object->clothDone[request.kind][request.slot];
  hxgl::CDX9Texture* target = object->clothTargets[request.slot];
  if (*done == 0) {
    WriteInterimSlot(request);
    ComposeScope scope(device);
    if (device != nullptr && BeginComposeTarget(device, target, hxgl::S_DX9_GD_COLOR{0, 0, 0, 255})) {
      // The mask's alpha into the target's alpha ...
      device->SetColorWriteEnable(0, false, true);
      device->SetAlphaBlendEnable(0, true);
      device->SetBlendState(kBlendInvDestAlpha);
      DrawWholeRect(device, load->mask, kWhite);
      // ... then the design's colour, its alpha times the mask's.
      device->SetColorWriteEnable(0, true, true);
      device->SetBlendState(kBlendMaskAlpha);
      DrawWholeRect(device, design[0], kWhite);
      EndComposeTarget(device);
    }
    MarkDone(done);
  }
  InstallSlot(request.context, request.entry, target);
  InstallSlot(request.context, request.entry + 1, design[1]);
  InstallSlot(request.context, request.entry + 2, design[2]);
  ClearPictureRequest(&request);
  ReleaseServedLoad(object, block % kPictureBuffers);
}
