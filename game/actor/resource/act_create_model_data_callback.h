#pragma once
// CActCreateModelDataCallBack: how the engine writes a model's geometry
// into streams a model resource manager made beforehand. Each stream is
// written at the manager's chosen offset and the offsets only grow; the
// manager sets them before every create and reads them after.

#include <cstdint>

#include "engine/scene/model_data.h"

namespace hxgl {
class CDX9IndexStream;
class CDX9VertexStream;
}  // namespace hxgl

struct ActModelStreamTarget {
  void* stream = nullptr;  // hxgl::CDX9VertexStream or hxgl::CDX9IndexStream
  uint32_t base = 0;       // where the stream area starts in the device stream
  uint32_t offset = 0;     // the write offset inside the area
  uint32_t capacity = 0;   // bytes of the area
};

class CActCreateModelDataCallBack : public hxgl::ICreateModelDataCallBack {
 public:
  // Vertex buffers: the buffer header's first word names stream 0 or 1.
  bool CreateVertexStream(hxgl::S_MODEL_VERTEX_BUFFER* out, uint32_t* bytesRead,
                          const hxgl::S_MODEL_VERTEX_BUFFER_HEADER* header, hxgl::IInputStream* stream,
                          hxgl::CDX9GraphicsDevice* device) override;
  bool CreateIndexStream(hxgl::S_MODEL_INDEX_BUFFER* out, uint32_t* bytesRead,
                         const hxgl::S_MODEL_INDEX_BUFFER_HEADER* header, hxgl::IInputStream* stream,
                         hxgl::CDX9GraphicsDevice* device) override;

  ActModelStreamTarget vertex[2];
  ActModelStreamTarget index;
};
