/*
 * Reads a model's vertex and index data from a file straight into shared device streams made
 * beforehand. Each create call picks a target, lets FillTarget check the space and copy the bytes,
 * then hands out the stream with the place where the data begins. The target's offset advances
 * only after a complete read, so the next buffer lands right behind the last good one.
 */
#include "game/actor/resource/act_create_model_data_callback.h"

#include "engine/core/files/input_stream.h"
#include "engine/gfx/dx9_index_stream.h"
#include "engine/gfx/dx9_vertex_stream.h"

namespace {

// Locks the device stream, reads `size` bytes from the file into the
// target's place and unlocks; the bytes read. Nothing is read when the
// area cannot hold them.
template <typename Stream>
uint32_t FillTarget(ActModelStreamTarget* target, uint32_t deviceLength, uint64_t size,
                    hxgl::IInputStream* input) {
  auto* stream = static_cast<Stream*>(target->stream);
  // The sums are made in 64 bits, so a huge size from the file cannot wrap round and pass. The
  // first test guards the area, the second the whole device stream.
  if (uint64_t{target->offset} + size > target->capacity) return 0;
  if (uint64_t{target->base} + target->offset + size > deviceLength) return 0;
  void* bytes = nullptr;
  stream->Lock(&bytes);
  if (bytes == nullptr) return 0;
  const uint32_t read =
      input->Read(static_cast<uint8_t*>(bytes) + target->base + target->offset, 0, static_cast<uint32_t>(size));
  stream->Unlock();
  return read;
}

}  // namespace

bool CActCreateModelDataCallBack::CreateVertexStream(hxgl::S_MODEL_VERTEX_BUFFER* out, uint32_t* bytesRead,
                                                     const hxgl::S_MODEL_VERTEX_BUFFER_HEADER* header,
                                                     hxgl::IInputStream* stream, hxgl::CDX9GraphicsDevice*) {
  *bytesRead = 0;
  // The header word is used as an index into the two vertex targets, so anything above 1 has to be
  // refused first.
  if (header->unused > 1) return false;
  ActModelStreamTarget* target = &vertex[header->unused];
  auto* device = static_cast<hxgl::CDX9VertexStream*>(target->stream);
  if (device == nullptr) return false;
  const uint64_t size = uint64_t{header->stride} * header->vertexCount;
  *bytesRead = FillTarget<hxgl::CDX9VertexStream>(target, device->length, size, stream);
  // After a short read the offset stays put and no reference is taken, while bytesRead still tells
  // the caller how far the file advanced.
  if (*bytesRead != size) return false;
  *out = {header->stride, target->base + target->offset, device};
  device->AddRef();  // the model releases what it was handed
  target->offset += static_cast<uint32_t>(size);
  return true;
}

bool CActCreateModelDataCallBack::CreateIndexStream(hxgl::S_MODEL_INDEX_BUFFER* out, uint32_t* bytesRead,
                                                    const hxgl::S_MODEL_INDEX_BUFFER_HEADER* header,
                                                    hxgl::IInputStream* stream, hxgl::CDX9GraphicsDevice*) {
  *bytesRead = 0;
  auto* device = static_cast<hxgl::CDX9IndexStream*>(index.stream);
  if (device == nullptr) return false;
  if (header->widthBits != 16 && header->widthBits != 32) return false;
  // The output wants a first index, not a byte position: base 600 and offset 120 with 16-bit
  // indices give 720 / 2 = 360.
  const uint32_t width = header->widthBits / 8;
  const uint64_t size = uint64_t{header->indexCount} * width;
  const uint32_t deviceLength = device->indexCount * device->indexSize;
  *bytesRead = FillTarget<hxgl::CDX9IndexStream>(&index, deviceLength, size, stream);
  if (*bytesRead != size) return false;
  *out = {(index.base + index.offset) / width, device};
  device->AddRef();
  index.offset += static_cast<uint32_t>(size);
  return true;
}
