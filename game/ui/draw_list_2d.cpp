#include "game/ui/draw_list_2d.h"

namespace {

// Filled and flushed by the thread that steps and draws the screen; the
// hand-over between the main thread and the frame-step worker orders it.
struct DrawList2D {
  DrawEntry2D entries[kDrawListCapacity];
  int32_t count = 0;
  int32_t layerOverride = kDrawLayerAll;
  bool created = false;
  bool nativeCoordinates = false;
};

DrawList2D g_list;

}  // namespace

bool Create2DDrawList() {
  Reset2DDrawList();
  g_list.created = true;
  return true;
}

void Release2DDrawList() {
  Reset2DDrawList();
  g_list.created = false;
}

bool Is2DDrawListCreated() { return g_list.created; }

bool PushDrawEntry(const void* first, const void* end, int32_t layer) {
  if (!g_list.created || g_list.count >= kDrawListCapacity) return false;
  g_list.entries[g_list.count++] = DrawEntry2D{first, end, layer};
  return true;
}

void Reset2DDrawList() {
  g_list.count = 0;
  g_list.layerOverride = kDrawLayerAll;
}

int32_t Flush2DDrawList(int32_t layer, DrawEntryFunction draw) {
  int32_t drawn = 0;
  int32_t kept = 0;
  for (int32_t i = 0; i < g_list.count; ++i) {
    const DrawEntry2D entry = g_list.entries[i];
    if (layer == kDrawLayerAll || entry.layer == layer) {
      if (draw != nullptr) draw(entry);
      ++drawn;
    } else {
      g_list.entries[kept++] = entry;
    }
  }
  g_list.count = kept;
  return drawn;
}

int32_t Get2DDrawListCount() { return g_list.count; }

const DrawEntry2D* Get2DDrawEntry(int32_t index) {
  return index >= 0 && index < g_list.count ? &g_list.entries[index] : nullptr;
}

bool Is2DDrawListFull() { return g_list.count >= kDrawListCapacity; }

void Set2DLayerOverride(int32_t layer) { g_list.layerOverride = layer; }
int32_t Get2DLayerOverride() { return g_list.layerOverride; }

void Set2DNativeCoordinates(bool native) { g_list.nativeCoordinates = native; }

bool Is2DNativeCoordinates() { return g_list.nativeCoordinates; }
