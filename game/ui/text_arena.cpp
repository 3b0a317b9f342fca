#include "game/ui/text_arena.h"

#include "engine/core/frame_timer.h"
#include "engine/core/memory/program_heap.h"
#include "game/render/frame/render_queue.h"
#include "game/ui/ui_services.h"

namespace {

TextArena* g_arena = nullptr;
// The arena of the step running now; fixed once per step (or once per
// opened render-queue block), never looked up again mid-step, so one
// text's quads and copy never split across arenas.
uint32_t g_current = 0;
// The render-queue block the running step's arena was chosen for, or -1.
int32_t g_stepBlock = -1;

constexpr uint32_t kArenaAlignment = 16;

void* Take(TextArenaDescriptor* arena, uint64_t bytes) {
  if (bytes == 0) return nullptr;
  const auto address = reinterpret_cast<uintptr_t>(arena->base) + arena->used;
  const uint64_t pad = (kArenaAlignment - address % kArenaAlignment) % kArenaAlignment;
  const uint64_t start = uint64_t{arena->used} + pad;
  if (start > arena->capacity || bytes > arena->capacity - start) return nullptr;
  arena->used = static_cast<uint32_t>(start + bytes);
  return arena->base + start;
}

}  // namespace

TextArena* GetTextArena() { return g_arena; }

bool CreateTextArena() {
  if (g_arena != nullptr) return true;
  TextArena* arena = NewOnProgramHeap<TextArena>();
  if (arena == nullptr) return false;
  for (uint32_t i = 0; i < kTextArenaCount; ++i) {
    arena->glyphArenas[i] = TextArenaDescriptor{arena->glyphs[i], 0, kGlyphArenaBytes};
    arena->stringArenas[i] = TextArenaDescriptor{reinterpret_cast<uint8_t*>(arena->strings[i]), 0,
                                                 kStringArenaBytes};
  }
  g_arena = arena;
  return true;
}

void ReleaseTextArena() {
  DeleteOnProgramHeap(g_arena);
  g_arena = nullptr;
}

void ResetTextArenas() {
  g_current = 0;
  g_stepBlock = -1;
  if (g_arena == nullptr) return;
  for (uint32_t i = 0; i < kTextArenaCount; ++i) {
    g_arena->glyphArenas[i].used = 0;
    g_arena->stringArenas[i].used = 0;
  }
}

void BeginTextArenaFrame(uint32_t index) {
  g_current = index % kTextArenaCount;
  if (g_arena == nullptr) return;
  g_arena->glyphArenas[g_current].used = 0;
  g_arena->stringArenas[g_current].used = 0;
}

void BeginTextArenaStep() {
  g_stepBlock = -1;
  RenderQueue* queue = GetRenderQueue();
  // A step drawn on this thread is drawn before the next one starts, so
  // arena 0 serves every step.
  if (!GetUiServices().picturesThroughRenderQueue() || queue == nullptr) {
    BeginTextArenaFrame(0);
    return;
  }
  // The windows lay out their texts before the step opens its block: the
  // queue names that block now and keeps it for the step.
  uint32_t block = 0;
  while (!queue->PeekNextFrameBuffer(&block)) SleepYield();
  BeginTextArenaFrame(block);
  g_stepBlock = static_cast<int32_t>(block % kTextArenaCount);
}

void BeginTextArenaBlock(uint32_t block) {
  if (!GetUiServices().picturesThroughRenderQueue()) return;
  if (static_cast<int32_t>(block % kTextArenaCount) == g_stepBlock) return;
  BeginTextArenaFrame(block);
  g_stepBlock = static_cast<int32_t>(block % kTextArenaCount);
}

uint32_t SelectTextArena() { return g_current; }

GlyphQuad* AllocGlyphQuads(uint32_t n) {
  if (g_arena == nullptr) return nullptr;
  return static_cast<GlyphQuad*>(Take(&g_arena->glyphArenas[SelectTextArena()], uint64_t{n} * sizeof(GlyphQuad)));
}

char* AllocTextCopy(uint32_t n) {
  if (g_arena == nullptr) return nullptr;
  return static_cast<char*>(Take(&g_arena->stringArenas[SelectTextArena()], n));
}
