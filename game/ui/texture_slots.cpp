#include "game/ui/texture_slots.h"

#include <mutex>

#include "engine/core/frame_timer.h"
#include "engine/core/memory/program_heap.h"
#include "engine/core/memory/render_lock.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_texture.h"
#include "game/render/frame/render_queue.h"
#include "game/ui/sprite_sheet.h"
#include "game/ui/ui_services.h"

// Sections: the table, slots, the process-wide table.

namespace {

TextureSlotTable* g_table = nullptr;

struct SlotTexture {
  int32_t first, last;
  uint32_t imageWidth, imageHeight, textureWidth, textureHeight, format;
};
// Slot 12's sizes are the start-up constants (320, 180, 512, 256).
constexpr SlotTexture kSlotTextures[] = {
    {0, 0, 388, 64, 512, 64, 8},      {1, 1, 200, 376, 256, 512, 1},  {2, 3, 128, 256, 128, 256, 1},
    {4, 5, 196, 256, 256, 256, 1},    {6, 8, 172, 112, 256, 128, 1},  {9, 10, 128, 180, 128, 256, 8},
    {11, 11, 256, 256, 256, 256, 8},  {12, 12, 320, 180, 512, 256, 6}, {13, 13, 256, 256, 256, 256, 1},
};

bool ValidSlot(int32_t slot) { return slot >= 0 && slot < kTextureSlotCount; }

// The context and then the texture it points at. A holder that keeps the
// context longer (it took a reference) finds its slot empty rather than
// aimed into the released texture; copies of sprites made from it keep the
// texture itself, which is retired.
void DropSlotTexture(TextureSlot* s) {
  if (s->context != nullptr) s->context->SetSlot(0, nullptr);
  hxgl::HoldTexContext(&s->context, nullptr);
  RetireSlotTexture(s->texture);
  s->texture = nullptr;
}

// ------------------------------------------------------- retired textures ---

struct RetiredTexture {
  hxgl::CDX9Texture* texture;
  uint32_t mark;  // the render queue's copy mark when it was retired
};

// Slots are released by the stepping thread and at start-up and shutdown
// by the main thread; the list is short and the lock held only to walk it.
std::mutex g_retiredLock;
RetiredTexture g_retired[kRetiredSlotTextureCapacity];
int32_t g_retiredCount = 0;

// Under g_retiredLock: lets go of the entries no copy can reach (all of
// them with `all` or without a render queue), keeping the others in order.
void CollectRetiredLocked(bool all) {
  RenderQueue* queue = GetRenderQueue();
  int32_t kept = 0;
  for (int32_t i = 0; i < g_retiredCount; ++i) {
    const RetiredTexture entry = g_retired[i];
    if (!all && queue != nullptr && queue->HoldsOverlayCopiesFrom(entry.mark)) {
      g_retired[kept++] = entry;
    } else {
      ReleaseTextureRef(entry.texture);
    }
  }
  for (int32_t i = kept; i < g_retiredCount; ++i) g_retired[i] = RetiredTexture{};
  g_retiredCount = kept;
}

}  // namespace

// ---------------------------------------------------------------- the table ---

void ClearTextureSlotTable(TextureSlotTable* table) {
  for (TextureSlot& slot : table->slots) slot = TextureSlot{};
  table->characterHandOver = 0;
}

bool CreateTextureSlotTable(TextureSlotTable* table) {
  // A second set-up replaces what the first made instead of losing it.
  DestroyTextureSlotTable(table);
  ClearTextureSlotTable(table);
  bool ok = true;
  for (const SlotTexture& t : kSlotTextures) {
    for (int32_t slot = t.first; slot <= t.last; ++slot) {
      ok = LoadTextureSlot(t.format, table, slot, t.imageWidth, t.imageHeight, t.textureWidth, t.textureHeight) &&
           ok;
    }
  }
  table->stagingUsed = 0;
  table->staging = static_cast<uint8_t*>(GetProgramHeap().heap.AllocAligned(kTextureStagingBytes, 16));
  table->stagingCapacity = table->staging != nullptr ? kTextureStagingBytes : 0;
  return ok && table->staging != nullptr;
}

void DestroyTextureSlotTable(TextureSlotTable* table) {
  if (table->staging != nullptr) GetProgramHeap().heap.Free(table->staging);
  table->staging = nullptr;
  table->stagingUsed = 0;
  table->stagingCapacity = 0;
  for (int32_t slot = 0; slot < kTextureSlotCount; ++slot) {
    ReleaseTextureSlot(slot, table);
    table->slots[slot].characterId = -1;
  }
}

// -------------------------------------------------------------------- slots ---

bool LoadTextureSlot(uint32_t format, TextureSlotTable* table, int32_t slot, uint32_t imageWidth,
                     uint32_t imageHeight, uint32_t textureWidth, uint32_t textureHeight) {
  if (table == nullptr || !ValidSlot(slot)) return false;
  // Only the old texture goes: a resource request made before this texture
  // existed (its id, state and ready bytes) stays for the loader.
  TextureSlot& s = table->slots[slot];
  DropSlotTexture(&s);
  s.imageWidth = s.imageHeight = s.textureWidth = s.textureHeight = 0;
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr) return false;
  hxgl::CDX9Texture* texture = device->CreateTexture(textureWidth, textureHeight, format);
  if (texture == nullptr) return false;
  hxgl::CDX9TexContext* context = hxgl::CDX9TexContext::Create(device->GetAllocator(), 1);
  if (context == nullptr) {
    ReleaseTextureRef(texture);
    return false;
  }
  context->SetSlot(0, &texture->slot);
  s.texture = texture;
  s.context = context;
  s.imageWidth = imageWidth;
  s.imageHeight = imageHeight;
  s.textureWidth = textureWidth;
  s.textureHeight = textureHeight;
  return true;
}

void ReleaseTextureSlot(int32_t slot, TextureSlotTable* table) {
  if (table == nullptr || !ValidSlot(slot)) return;
  TextureSlot& s = table->slots[slot];
  s.imageWidth = s.imageHeight = s.textureWidth = s.textureHeight = 0;
  // The context points at the texture's slot: it goes first.
  DropSlotTexture(&s);
  s.state = 0;
  s.ready = 0;
  s.resourceId = -1;
}

void ReleaseTextureRef(hxgl::CDX9Texture* texture) {
  if (texture != nullptr) texture->Release();
}

void RetireSlotTexture(hxgl::CDX9Texture* texture) {
  std::unique_lock<std::mutex> guard(g_retiredLock);
  CollectRetiredLocked(false);
  if (texture == nullptr) return;
  for (;;) {
    RenderQueue* queue = GetRenderQueue();
    if (queue == nullptr) {
      ReleaseTextureRef(texture);
      return;
    }
    if (g_retiredCount < kRetiredSlotTextureCapacity) {
      g_retired[g_retiredCount++] = RetiredTexture{texture, queue->MarkOverlayCopies()};
      return;
    }
    // Too many kept: the copies of blocks no one draws now go (such a
    // picture, taken later, shows no 2D layer), and with them what only
    // they reached.
    queue->DropIdleOverlayCopies();
    CollectRetiredLocked(false);
    if (g_retiredCount < kRetiredSlotTextureCapacity) continue;
    if (!queue->IsPictureHeldByAnotherThread()) {
      // No one draws the held copies at this moment (start-up, shutdown,
      // or the drawing thread itself between pictures): the oldest goes.
      ReleaseTextureRef(g_retired[0].texture);
      for (int32_t i = 1; i < g_retiredCount; ++i) g_retired[i - 1] = g_retired[i];
      g_retired[--g_retiredCount] = RetiredTexture{};
      continue;
    }
    // The drawer may be drawing the held picture's copies right now: wait
    // until it gives the picture back. It never waits for the stepper
    // while it holds one.
    guard.unlock();
    SleepYield();
    guard.lock();
  }
}

void CollectRetiredSlotTextures(bool all) {
  const std::lock_guard<std::mutex> guard(g_retiredLock);
  CollectRetiredLocked(all);
}

int32_t CountRetiredSlotTextures() {
  const std::lock_guard<std::mutex> guard(g_retiredLock);
  return g_retiredCount;
}

bool IsTextureSlotFilled(int32_t slot, const TextureSlotTable* table) {
  return table != nullptr && ValidSlot(slot) && table->slots[slot].context != nullptr &&
         table->slots[slot].texture != nullptr;
}

hxgl::CDX9TexContext* GetTextureSlotSheet(SpriteSheetRecord* sheet, int32_t slot, const TextureSlotTable* table) {
  if (table == nullptr || !ValidSlot(slot)) return nullptr;
  const TextureSlot& s = table->slots[slot];
  *sheet = SpriteSheetRecord{};
  sheet->width = static_cast<uint16_t>(s.imageWidth);
  sheet->height = static_cast<uint16_t>(s.imageHeight);
  sheet->textureWidth = static_cast<uint16_t>(s.textureWidth);
  sheet->textureHeight = static_cast<uint16_t>(s.textureHeight);
  if ((slot == 4 || slot == 5) && s.characterId >= 0 && s.characterId < kTextureSlotCharacterLimit) {
    // The renderer draws the character at the image's own size.
    sheet->textureWidth = sheet->width;
    sheet->textureHeight = sheet->height;
    return GetUiServices().characterImageContext();
  }
  return s.context;
}

bool CreateRenderTexture(hxgl::CDX9Texture* (&record)[kRenderTextureReferences], uint32_t format, uint32_t width,
                         uint32_t height) {
  for (hxgl::CDX9Texture*& texture : record) {
    ReleaseTextureRef(texture);
    texture = nullptr;
  }
  LockRender();
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  record[0] = device != nullptr ? device->CreateSurfaceTexture(width, height, 1, format, 0, 0) : nullptr;
  UnlockRender();
  return record[0] != nullptr;
}

// ---------------------------------------------------- the process-wide table ---

bool CreateTextureSlotTableObject() {
  if (g_table != nullptr) return true;
  g_table = NewOnProgramHeap<TextureSlotTable>();
  if (g_table == nullptr) return false;
  ClearTextureSlotTable(g_table);
  return true;
}

bool SetupTextureSlotTextures() { return g_table != nullptr && CreateTextureSlotTable(g_table); }

void FreeTextureSlotTableObject() {
  if (g_table == nullptr) return;
  DestroyTextureSlotTable(g_table);
  DeleteOnProgramHeap(g_table);
  g_table = nullptr;
  CollectRetiredSlotTextures(true);
}

TextureSlotTable* GetTextureSlotTable() { return g_table; }

bool IsTextureSlotFilled(int32_t slot) { return IsTextureSlotFilled(slot, g_table); }

void ReleaseTextureSlot(int32_t slot) { ReleaseTextureSlot(slot, g_table); }

bool LoadTextureSlot(uint32_t format, int32_t slot, uint32_t imageWidth, uint32_t imageHeight, uint32_t textureWidth,
                     uint32_t textureHeight) {
  return LoadTextureSlot(format, g_table, slot, imageWidth, imageHeight, textureWidth, textureHeight);
}

hxgl::CDX9TexContext* GetTextureSlotSheet(SpriteSheetRecord* sheet, int32_t slot) {
  return GetTextureSlotSheet(sheet, slot, g_table);
}
