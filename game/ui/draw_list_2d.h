#pragma once
// The 2D draw list: the primitive ranges that the windows and screens queue
// during a step and that the frame runner draws after the screen's own draw.
// At most 1,023 entries; further ranges are dropped until the list is
// flushed or reset.
//
// A range is (first primitive, end); the primitives themselves are the 2D
// primitives' business, the list only keeps their order and layer.

#include <cstdint>

inline constexpr int32_t kDrawListCapacity = 1023;
// Layer value meaning "no override" (and, for a flush, every layer).
inline constexpr int32_t kDrawLayerAll = -1;

struct DrawEntry2D {
  const void* first;
  const void* end;
  int32_t layer;
};

// The list exists between these two (start-up to shutdown); while it does
// not, nothing can be queued.
bool Create2DDrawList();
void Release2DDrawList();
bool Is2DDrawListCreated();

// Appends a range; false (nothing stored) when the list is full or absent.
bool PushDrawEntry(const void* first, const void* end, int32_t layer);
// Empties the list and clears the layer override.
void Reset2DDrawList();
// Hands the entries of `layer` (every entry for -1) in queue order to the
// draw function and removes them; the others keep their order. Returns the
// number of entries drawn. Without a draw function the entries are only
// removed: nothing can draw primitives yet.
using DrawEntryFunction = void (*)(const DrawEntry2D& entry);
int32_t Flush2DDrawList(int32_t layer, DrawEntryFunction draw = nullptr);

int32_t Get2DDrawListCount();
const DrawEntry2D* Get2DDrawEntry(int32_t index);
bool Is2DDrawListFull();

// The layer override: while it is not -1, windows queue their ranges on it.
void Set2DLayerOverride(int32_t layer);
int32_t Get2DLayerOverride();

// While set, the design-space drawing helpers take coordinates as screen
// pixels (a screen that lays out for the actual back buffer).
void Set2DNativeCoordinates(bool native);
bool Is2DNativeCoordinates();
