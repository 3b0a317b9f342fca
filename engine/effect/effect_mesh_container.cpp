/*
 * Builds a reference-counted container from an effect mesh stream, reading strictly forward:
 * header, then each mesh with its declaration and buffers, then the draw parts. CreateFromStream
 * makes one allocation for the container, its mesh table and its draw parts. ReadMesh fills one
 * table entry at a time, getting the vertex and index buffers through a callback that consumes
 * their bytes from the same stream. The mesh and part counts grow only after an entry is complete,
 * so a failure can drop the half-built container and Destroy releases just the meshes that were
 * finished.
 */
#include "engine/effect/effect_mesh_container.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "engine/core/files/input_stream.h"
#include "engine/core/files/le_bytes.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/effect/effect_alloc_tag.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_index_stream.h"
#include "engine/gfx/dx9_vertex_declaration.h"
#include "engine/gfx/dx9_vertex_stream.h"

namespace hxgl {

namespace {

constexpr uint32_t kMeshEntryBytes = sizeof(S_EFFECT_MESH_ENTRY);
constexpr uint32_t kDrawPartBytes = sizeof(S_EFFECT_MESH_DRAW_PART);
// With 8-byte pointers the fields take 20 bytes and alignas(16) rounds them up to 32; with 4-byte
// pointers they fill exactly 16.
static_assert(kDrawPartBytes == 32 || kDrawPartBytes == 16, "a draw part stays one aligned block");

// The per-particle record of the mesh draw: three rows of four floats,
// then two of four shorts.
constexpr S_DX9_GD_VERTEX_ELEMENT kInstanceElements[kEffectMeshInstanceElements] = {
    {1, 0, 3, 0, 1, 0}, {1, 16, 3, 0, 2, 0}, {1, 32, 3, 0, 7, 0}, {1, 48, 7, 0, 10, 1}, {1, 56, 7, 0, 5, 3}};

// The 1 and 2 here have to agree with kIndexFormat16 and kIndexFormat32, which CreateIndexStream
// tests, or the bytes read and the widening would no longer match.
uint32_t IndexSize(uint32_t format) { return format == 2 ? 4 : format == 1 ? 2 : 1; }

bool ReadExact(IInputStream* stream, void* out, uint32_t bytes) {
  return bytes == 0 || stream->Read(out, 0, bytes) == bytes;
}

// Reads exactly `bytes` of the stream into `out`, growing it only as data
// arrives: a count from the file larger than what the stream holds is
// refused without ever reserving the memory it names.
bool ReadStaged(IInputStream* stream, uint64_t bytes, std::vector<uint8_t>* out) {
  constexpr uint32_t kChunk = 1u << 20;
  out->clear();
  while (out->size() < bytes) {
    const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(kChunk, bytes - out->size()));
    const size_t at = out->size();
    out->resize(at + want);
    const uint32_t got = stream->Read(out->data() + at, 0, want);
    if (got != want) return false;
  }
  return true;
}

// Copies `data` into a locked buffer; `Lock` hands out null for a buffer
// that cannot be written.
template <typename Stream>
bool FillBuffer(Stream* buffer, const std::vector<uint8_t>& data) {
  void* memory = nullptr;
  buffer->Lock(&memory);
  if (memory == nullptr) return false;
  std::memcpy(memory, data.data(), data.size());
  buffer->Unlock();
  return true;
}

class CDefaultEffectMeshCallBack final : public ICreateEffectMeshContainerCallBack {
 public:
  bool CreateVertexStream(S_EFFECT_MESH_VERTEX_PLACE* out, uint32_t* bytesRead,
                          const S_EFFECT_MESH_VERTEX_INFO& info, IInputStream* stream,
                          CDX9GraphicsDevice* device) override {
    *bytesRead = 0;
    // Formed in 64 bits because both factors come from the file and could wrap. Zero is refused
    // too, so FillBuffer does not get an empty vector.
    const uint64_t bytes = uint64_t{info.count} * info.stride;
    if (device == nullptr || bytes == 0 || bytes > 0x7FFFFFFFu) return false;
    std::vector<uint8_t> data;
    if (!ReadStaged(stream, bytes, &data)) return false;
    *bytesRead = static_cast<uint32_t>(bytes);
    CDX9VertexStream* buffer = device->CreateVertexStream(nullptr, static_cast<uint32_t>(bytes), 0);
    if (buffer == nullptr) return false;
    if (!FillBuffer(buffer, data)) {
      buffer->Release();
      return false;
    }
    *out = {buffer, 0};
    return true;
  }
  bool CreateIndexStream(S_EFFECT_MESH_INDEX_PLACE* out, uint32_t* bytesRead, const S_EFFECT_MESH_INDEX_INFO& info,
                         IInputStream* stream, CDX9GraphicsDevice* device) override {
    *bytesRead = 0;
    // The limit of 2^31 - 1 also leaves room for the widening below: twice that is 4,294,967,294,
    // which still fits the 32-bit buffer size.
    const uint64_t bytes = uint64_t{info.count} * IndexSize(info.format);
    if (device == nullptr || bytes == 0 || bytes > 0x7FFFFFFFu) return false;
    std::vector<uint8_t> data;
    if (!ReadStaged(stream, bytes, &data)) return false;
    *bytesRead = static_cast<uint32_t>(bytes);
    uint32_t format = info.format;
    if (format != kIndexFormat16 && format != kIndexFormat32) {
      // The device has no 8-bit index format: widen to 16 bits.
      std::vector<uint8_t> wide(data.size() * 2);
      // 300 one-byte indices become 600 bytes, while *bytesRead stays at 300, the amount taken
      // from the stream.
      for (size_t i = 0; i < data.size(); ++i) {
        const uint16_t v = data[i];
        std::memcpy(wide.data() + 2 * i, &v, 2);
      }
      data.swap(wide);
      format = kIndexFormat16;
    }
    CDX9IndexStream* buffer =
        device->CreateIndexStream(0, nullptr, static_cast<uint32_t>(data.size()), format, 0);
    if (buffer == nullptr) return false;
    if (!FillBuffer(buffer, data)) {
      buffer->Release();
      return false;
    }
    *out = {buffer, 0};
    return true;
  }
};

// Writes *entry only once all three resources exist. A failure releases what was made before it,
// because the caller does not count this entry and Destroy would pass over it.
bool ReadMesh(CDX9GraphicsDevice* device, ICreateEffectMeshContainerCallBack* callback, S_EFFECT_MESH_ENTRY* entry,
              IInputStream* stream) {
  uint8_t word[4];
  if (!ReadExact(stream, word, 4)) return false;
  const uint32_t n = LoadLe32(word);
  // Bounds the read into the fixed array below, which holds 5 + 11 = 16 elements.
  if (n > kEffectMeshMaxElements) return false;
  S_DX9_GD_VERTEX_ELEMENT elements[kEffectMeshInstanceElements + kEffectMeshMaxElements];
  std::memcpy(elements, kInstanceElements, sizeof kInstanceElements);
  S_DX9_GD_VERTEX_ELEMENT* own = elements + kEffectMeshInstanceElements;
  if (!ReadExact(stream, own, n * sizeof(S_DX9_GD_VERTEX_ELEMENT))) return false;
  // Stream 1 belongs to the per-particle elements, so the mesh's own are forced to stream 0
  // whatever the file says.
  for (uint32_t i = 0; i < n; ++i) own[i].stream = 0;
  uint8_t infos[16];
  if (!ReadExact(stream, infos, 16)) return false;
  const S_EFFECT_MESH_VERTEX_INFO vertexInfo{LoadLe32(infos), LoadLe32(infos + 4)};
  const S_EFFECT_MESH_INDEX_INFO indexInfo{LoadLe32(infos + 8), LoadLe32(infos + 12)};
  if (device == nullptr) return false;
  CDX9VertexDeclaration* declaration = device->CreateVertexDeclaration(elements, n + kEffectMeshInstanceElements);
  if (declaration == nullptr) return false;
  S_EFFECT_MESH_VERTEX_PLACE vertices{};
  uint32_t read = 0;
  // The callback must take exactly the vertex bytes, since the index bytes follow directly in the
  // stream.
  if (!callback->CreateVertexStream(&vertices, &read, vertexInfo, stream, device)) {
    ReleaseAndClear(&declaration);
    return false;
  }
  S_EFFECT_MESH_INDEX_PLACE indices{};
  if (!callback->CreateIndexStream(&indices, &read, indexInfo, stream, device)) {
    vertices.buffer->Release();
    ReleaseAndClear(&declaration);
    return false;
  }
  *entry = {declaration, vertices.buffer, indices.buffer, vertexInfo.stride, vertices.offset, indices.offset};
  return true;
}

}  // namespace

// One stateless object shared by all callers and built on the first call; callers must not delete
// it.
ICreateEffectMeshContainerCallBack* DefaultEffectMeshCallBack() {
  static CDefaultEffectMeshCallBack callback;
  return &callback;
}

CEffectMeshContainer* CEffectMeshContainer::CreateFromStream(CDX9GraphicsDevice* device, IInputStream* stream,
                                                             IMemoryAllocator* allocator) {
  if (allocator == nullptr) allocator = GetSystemAllocator();
  if (stream == nullptr || allocator == nullptr) return nullptr;
  uint8_t header[16];
  if (!ReadExact(stream, header, 16) || std::memcmp(header, "ME1G", 4) != 0 || LoadLe32(header + 4) != 0) {
    return nullptr;
  }
  const uint32_t meshes = LoadLe16(header + 12);
  const uint32_t parts = LoadLe16(header + 14);
  // Rounded up to the 16-byte boundary that draw parts need, so a mesh table ending at byte 136
  // puts them at 144. Both counts are 16-bit, which keeps these sums far below the 32-bit limit.
  const uint32_t partsOffset = (sizeof(CEffectMeshContainer) + meshes * kMeshEntryBytes + 15u) & ~15u;
  const uint32_t bytes = partsOffset + parts * kDrawPartBytes;
  void* block = allocator->AllocAlignedZeroed(bytes, 16, EffectAllocTag);
  if (block == nullptr) return nullptr;
  auto* container = new (block) CEffectMeshContainer();
  // This is the reference the caller receives; it is set before the first mesh is read so that the
  // Release calls below have one to drop.
  container->SetRefCount(1);
  container->allocator_ = allocator;
  container->meshes_ =
      reinterpret_cast<S_EFFECT_MESH_ENTRY*>(static_cast<uint8_t*>(block) + sizeof(CEffectMeshContainer));
  container->parts_ = reinterpret_cast<S_EFFECT_MESH_DRAW_PART*>(static_cast<uint8_t*>(block) + partsOffset);
  ICreateEffectMeshContainerCallBack* callback = DefaultEffectMeshCallBack();
  for (uint32_t i = 0; i < meshes; ++i) {
    if (!ReadMesh(device, callback, &container->meshes_[i], stream)) {
      container->Release();
      return nullptr;
    }
    container->meshCount_ = i + 1;
  }
  for (uint32_t i = 0; i < parts; ++i) {
    uint8_t record[16];
    // The meshes are all built by now, so an index below the header's count names a finished
    // entry. With no meshes, any draw part is refused.
    if (!ReadExact(stream, record, 16) || LoadLe32(record) >= meshes) {
      container->Release();
      return nullptr;
    }
    container->parts_[i] = {&container->meshes_[LoadLe32(record)], LoadLe32(record + 4), LoadLe16(record + 8),
                            LoadLe16(record + 10),                   LoadLe16(record + 12), LoadLe16(record + 14)};
    container->drawPartCount_ = i + 1;
  }
  return container;
}

void CEffectMeshContainer::Destroy() {
  // Draw parts only point into the mesh table and own nothing, so the meshes alone need releasing.
  for (uint32_t i = 0; i < meshCount_; ++i) {
    S_EFFECT_MESH_ENTRY& mesh = meshes_[i];
    ReleaseAndClear(&mesh.declaration);
    ReleaseAndClear(&mesh.vertices);
    ReleaseAndClear(&mesh.indices);
  }
  // Copied to a local because the member is gone once the destructor has run. The tables share the
  // container's block, so the one Free returns them as well.
  IMemoryAllocator* allocator = allocator_;
  this->~CEffectMeshContainer();
  allocator->Free(this);
}

}  // namespace hxgl
