#pragma once
// A render resource kept in a ring of buffers: the stepping thread writes
// one buffer of the ring while the drawing thread reads the ones handed on
// before it. Owners prepare the resource before a frame writes it and
// commit it once the frame is done with it (or gives it up).

namespace hxgl {

class IMultiBufferedRenderResource {
 public:
  // Makes the ring's next buffer ready to be written; false when it
  // cannot be had (the resource is then not written this frame).
  virtual bool Prepare() = 0;
  // Advances the ring index and hands the buffers written since the last
  // commit on to the reader.
  virtual void Commit() = 0;

 protected:
  ~IMultiBufferedRenderResource() = default;
};

}  // namespace hxgl
