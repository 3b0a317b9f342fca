#pragma once
// What the render queue needs of the 2D primitives and the 2D draw list,
// which sit above it with the window code: IOverlayPrim is the part of a
// primitive the queue calls, IOverlaySource the 2D draw list whose
// primitives a frame captures. The 2D primitive base derives from the one,
// the draw list implements the other.
//
// Primitives of one entry lie back to back: a primitive's successor starts
// ByteSize() bytes after it, and Next() answers that address. The queue
// keeps this when it moves an entry into frame memory, cloning each
// primitive into the bytes right after the previous clone, so a clone's
// Next() leads to the next clone.

#include <cstdint>

namespace hxgl {
class CDX9GraphicsDevice;
}

class IOverlaySource;

class IOverlayPrim {
 public:
  // Draws the primitive and answers the one after it (slot 1).
  virtual IOverlayPrim* Draw(hxgl::CDX9GraphicsDevice* device, IOverlaySource* list) = 0;
  // The primitive after this one (slot 2).
  virtual IOverlayPrim* Next() = 0;
  // Puts the primitive back to its state before it was queued (slot 3).
  virtual void Reset() = 0;
  // Bytes the primitive and its clone take: the size of its own class.
  virtual uint32_t ByteSize() const = 0;
  // Constructs a copy at `memory` (ByteSize() bytes, aligned as the
  // primitive's class needs) and answers it. A clone holds no reference to
  // anything the original owns that a byte copy would share unsafely.
  virtual IOverlayPrim* CloneInto(void* memory) const = 0;

 protected:
  IOverlayPrim() = default;
  IOverlayPrim(const IOverlayPrim&) = default;
  IOverlayPrim& operator=(const IOverlayPrim&) = default;
  // Clones are ended by the queue through this.
  virtual ~IOverlayPrim() = default;
  friend class RenderQueue;
};

// One entry of the 2D draw list: the primitives from `first` up to (not
// including) `end`, drawn in layer `layer`.
struct OverlayEntry {
  IOverlayPrim* first;
  IOverlayPrim* end;
  int32_t layer;
};

class IOverlaySource {
 public:
  virtual ~IOverlaySource() = default;
  // The entries queued this frame, ended by an entry whose first primitive
  // is null.
  virtual const OverlayEntry* Entries() = 0;
  // Empties the list: write position back to the first entry, no entries,
  // the first entry null, no override layer, the flag byte 0.
  virtual void Empty() = 0;
};

// The source of a program without 2D code: no entries, nothing to empty.
IOverlaySource* NoOverlaySource();
