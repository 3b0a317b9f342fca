#pragma once
// The 2D draw list: the primitive ranges that the windows and screens queue
// during a step and that the frame runner draws after the screen's own draw,
// with the state cache the primitives consult while they draw.
// At most 1,023 entries; further ranges are dropped until the list is
// flushed or reset.
//
// Sections: entries and the list, queuing, flushing, the state cache.
//
// A range is (first primitive, end). Ranges queued as primitives (the
// CPrim overload of PushDrawEntry) are drawn by a flush; ranges of objects
// that are not primitives yet are kept in order and dropped undrawn.

#include <atomic>
#include <cstdint>

#include "game/render/frame/overlay_prim.h"

namespace hxgl {
class CDX9GraphicsDevice;
class CDX9HLPixelShader;
struct S_DX9_GD_TEX_SLOT;
}  // namespace hxgl

class CPrim;

inline constexpr int32_t kDrawListCapacity = 1023;
// Layer value meaning "no override"; as a layer of its own, the one of
// ranges that their windows flush at once.
inline constexpr int32_t kDrawLayerAll = -1;
// The draw list's custom 2D pixel shaders (shader modes 4-9).
inline constexpr uint32_t kDrawListCustomShaders = 6;

struct DrawEntry2D {
  const void* first;
  const void* end;
  int32_t layer;
  // Queued as primitives: a flush walks and draws them.
  bool prims = false;
};

// The values a reset leaves in the cache; no primitive carries them, so
// the first primitive drawn after a reset sets every state.
inline constexpr uint32_t kResetShaderMode = 10;
inline constexpr uint32_t kResetOutputPreset = 14;
inline constexpr uint32_t kResetDepthPreset = 7;

// One process-wide object (GetDrawList). Filled and flushed by the thread
// that steps and draws the screen; the hand-over between the main thread
// and the frame-step worker orders it. It is the render queue's overlay
// source: a frame captures its primitive entries.
struct DrawList final : public IOverlaySource {
  // The primitive entries in queue order, ended by a null first primitive
  // (rebuilt on each call; entries that are not primitives are left out).
  const OverlayEntry* Entries() override;
  // The entries, the layer override and the 3D transform byte; the state
  // cache stays.
  void Empty() override;

  // Shader modes 4-9; null until the 2D shader file is loaded, and then a
  // custom mode draws with the fixed-function stage.
  hxgl::CDX9HLPixelShader* customPixelShaders[kDrawListCustomShaders] = {};
  DrawEntry2D entries[kDrawListCapacity];
  int32_t count = 0;
  // The state cache.
  uint32_t shaderMode = kResetShaderMode;
  uint32_t outputPreset = kResetOutputPreset;
  uint32_t depthPreset = kResetDepthPreset;
  const hxgl::S_DX9_GD_TEX_SLOT* texture = nullptr;
  // Cleared by the render queue's capture on the stepping thread while the
  // drawing thread reads it for its pass.
  std::atomic<bool> transform3D{false};
  int32_t layerOverride = kDrawLayerAll;
  bool created = false;
  // While set, emitted coordinates are screen pixels, not layout units.
  bool nativeCoordinates = false;
  // Target pushes of begin-scene markers not yet matched by an end marker
  // in the pass being drawn; the pass pops what is left when it ends.
  int32_t openSceneTargets = 0;
  OverlayEntry overlayEntries[kDrawListCapacity + 1] = {};
};

DrawList* GetDrawList();

// The list exists between these two (start-up to shutdown); while it does
// not, nothing can be queued.
bool Create2DDrawList();
void Release2DDrawList();
bool Is2DDrawListCreated();

// ------------------------------------------------------------------ queuing ---

// Appends a range; false (nothing stored) when the list is full or absent
// or the range is empty or ends before it starts.
bool PushDrawEntry(const void* first, const void* end, int32_t layer);
// The same for a range of primitives, which a flush draws.
bool PushDrawEntry(const CPrim* first, const void* end, int32_t layer);
// Empties the list and clears the layer override, the state cache and the
// native-coordinates flag.
void Reset2DDrawList();

// ----------------------------------------------------------------- flushing ---

// Removes the entries of exactly `layer` in queue order; the others keep
// their order. With a draw function each removed entry is handed to it.
// Without one, the primitive entries are drawn on the process-wide device
// in one screen-space pass (base state before and after, the caller's
// depth switches restored, the state cache reset at the end); when the
// device cannot begin 2D drawing nothing is drawn. Entries that are not
// primitives are dropped undrawn. When no entry is left waiting the whole
// list is reset (Reset2DDrawList). Returns the number of entries removed.
//
// While the running screen's pictures go through the render queue (its
// step runs on another thread that is still filling the list), the list is
// left alone: the layer is drawn from the queue's copy of the frame being
// shown, and 0 is returned.
using DrawEntryFunction = void (*)(const DrawEntry2D& entry);
int32_t Flush2DDrawList(int32_t layer, DrawEntryFunction draw = nullptr);
// Draws the primitives from `first` up to `end` in memory order.
void DrawPrimRange(hxgl::CDX9GraphicsDevice* device, DrawList* drawList, CPrim* first, const void* end);

int32_t Get2DDrawListCount();
const DrawEntry2D* Get2DDrawEntry(int32_t index);
bool Is2DDrawListFull();

// The layer override: while it is not -1, ranges are queued on it.
void Set2DLayerOverride(int32_t layer);
int32_t Get2DLayerOverride();

// While set, the design-space drawing helpers take coordinates as screen
// pixels (a screen that lays out for the actual back buffer).
void Set2DNativeCoordinates(bool native);
bool Is2DNativeCoordinates();

// -------------------------------------------------------------- state cache ---

// The cache values only (shader mode 10, output preset 14, depth preset 7,
// no texture).
void ResetDrawStateCache(DrawList* drawList);
// The state every 2D pass starts from: blending on, alpha test greater
// than 0, depth writing on, depth test on unless a 3D transform is active,
// stencil and scissor off, solid Gouraud fill, then output preset 0,
// shader mode 0 and depth preset 3 through the cache.
void Apply2DBaseState(hxgl::CDX9GraphicsDevice* device, DrawList* drawList);
// The output preset's colour-write mask, alpha test and blend word; the
// depth preset's compare function.
void ApplyOutputPreset(hxgl::CDX9GraphicsDevice* device, uint32_t preset);
uint32_t DepthPresetCompare(uint32_t preset);
