// Streams, vertex declarations, HL shaders and draws of
// hxgl::CDX9GraphicsDevice.
//
// Sections: vertex and index streams; vertex declarations; HL shaders and
// sampler bindings; draws and the software-processing switch.

#include <cstring>
#include <new>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_gd_create_hooks.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_hl_shader.h"
#include "engine/gfx/dx9_index_stream.h"
#include "engine/gfx/dx9_vertex_declaration.h"
#include "engine/gfx/dx9_vertex_buffer28.h"
#include "engine/gfx/dx9_vertex_stream.h"
#include "pf/dx.h"

namespace hxgl {

namespace {

namespace g = pf::gfx;

constexpr AllocTag kStreamTag = MakeAllocTag(ALLOC_KIND_GRAPHICS_RESOURCE);
// Stands for no valid code in both directions. Stored in a signed field it reads as -1, which
// CreateVertexDeclaration refuses.
constexpr uint8_t kNoCode = 0xFF;

// The blend count sits in bits 8 to 15 of the kind: 0x0300 gives 3.
uint32_t BlendCountOfKind(uint32_t kind) { return (kind >> 8) & 0xFF; }

// Engine vertex type codes to Direct3D declaration types (kNoCode: unusable).
constexpr uint8_t kTypeToD3D[31] = {
    g::kDeclTypeFloat1, g::kDeclTypeFloat2, g::kDeclTypeFloat3, g::kDeclTypeFloat4, kNoCode,
    g::kDeclTypeUByte4, g::kDeclTypeShort2, g::kDeclTypeShort4, kNoCode, kNoCode,
    g::kDeclTypeFloat16x2, g::kDeclTypeFloat16x4, kNoCode, g::kDeclTypeUByte4N, g::kDeclTypeColor,
    kNoCode, kNoCode, kNoCode, kNoCode, kNoCode, kNoCode, kNoCode, kNoCode, kNoCode, kNoCode,
    kNoCode, kNoCode, kNoCode, kNoCode, kNoCode, kNoCode};
constexpr uint32_t kUsageCodeCount = 14;

uint8_t TypeToD3D(int8_t type) {
  // The type is signed, so negative codes are rejected as well as those past the 31 entries. Code
  // 13 gives UByte4N, code 4 gives kNoCode.
  return type >= 0 && type < static_cast<int8_t>(sizeof kTypeToD3D) ? kTypeToD3D[type] : kNoCode;
}

uint8_t TypeFromD3D(uint8_t d3d) {
  // Searches the table backwards from value to code. The usable entries are all different, so the
  // first match is the only one.
  for (uint8_t code = 0; code < sizeof kTypeToD3D; ++code) {
    if (kTypeToD3D[code] == d3d) return code;
  }
  return kNoCode;
}

// Blend matrices that blend indices of an engine type ask for.
uint8_t BlendCountOfIndicesType(int8_t type) {
  // Codes 0 to 3 are the table's one to four floats: the count is one more than the number of
  // floats, held at 4.
  switch (type) {
    case 0: return 2;
    case 1: return 3;
    case 2: case 3: return 4;
    default: return 0;
  }
}

// h = b[0] + sum over k >= 1 of b[k] x 31^(k+1), bytes signed, 32-bit wrap.
uint32_t HashElements(const S_DX9_GD_VERTEX_ELEMENT* elements, uint32_t count) {
  // Reads bytes[0] at once, so count must be at least 1; CreateVertexDeclaration checks that. All
  // bytes of an element take part, the unused one too, so lists that differ only there are treated
  // as different.
  const auto* bytes = reinterpret_cast<const int8_t*>(elements);
  uint32_t h = static_cast<uint32_t>(static_cast<int32_t>(bytes[0]));
  uint32_t power = 31;
  for (uint32_t k = 1; k < count * sizeof(S_DX9_GD_VERTEX_ELEMENT); ++k) {
    // The power is raised before use, so byte 1 is weighted by 961, not 31. Bytes 1 and 2 give 1 +
    // 2 x 961 = 1923.
    power *= 31;
    h += static_cast<uint32_t>(static_cast<int32_t>(bytes[k])) * power;
  }
  return h;
}

uint32_t PrimitiveCount(uint32_t code, uint32_t n) {
  // Turns a vertex or index count into primitives. Incomplete lists are rounded down: code 3 with
  // 10 vertices gives 3. Strips need the guards, since the counts are unsigned: code 4 with 5
  // vertices gives 3, but 1 - 2 would wrap to a huge number.
  switch (code) {
    case 0: return n;
    case 1: return n / 2;
    case 2: return n > 0 ? n - 1 : 0;
    case 3: return n / 3;
    case 4: case 5: return n > 1 ? n - 2 : 0;
    default: return 0;
  }
}

// The engine's codes 0 to 5 are in Direct3D's order, which starts at 1.
uint32_t PrimitiveTypeToD3D(uint32_t code) { return code <= 5 ? code + 1 : 0; }

void* AllocZeroedBlock(IMemoryAllocator* allocator, size_t bytes) {
  return allocator->AllocAlignedZeroed(static_cast<uint32_t>(bytes), 16, kStreamTag);
}

}  // namespace

// ------------------------------------------------- vertex and index streams ---

CDX9VertexStream* CDX9GraphicsDevice::CreateVertexStream(const void* data, uint32_t length,
                                                         uint32_t kind) {
  const uint32_t blend = BlendCountOfKind(kind);
  // A blend count of 1 is refused here, while 0 and 2 to 4 are accepted.
  if (blend == 1 || blend > 4 || d3dDevice_ == nullptr) return nullptr;
  // The caller does not decide on software processing: the bit is cleared, then set again only if
  // the kind asks for more blend matrices than the device has. SetStreamSource reads it from the
  // stream later.
  kind &= ~kStreamSoftwareProcessing;
  if (maxBlendMatrices_ < blend) kind |= kStreamSoftwareProcessing;
  void* streamBlock = AllocZeroedBlock(allocator_, sizeof(CDX9VertexStream));
  CDX9VertexStream* stream = streamBlock != nullptr ? new (streamBlock) CDX9VertexStream() : nullptr;
  if (stream == nullptr) return nullptr;
  stream->allocator = allocator_;
  stream->refCount_ = 1;
  stream->length = length;
  stream->kind = kind;
  if (hooks_.vertexBuffer(&stream->buffer, d3dDevice_, length, kind, hooks_.user[0]) != 0 ||
      stream->buffer == nullptr) {
    stream->buffer = nullptr;
    stream->kind = 0;  // not listed: Destroy has nothing to unlink
    stream->Destroy();
    return nullptr;
  }
  if (data != nullptr) {
    void* bytes = nullptr;
    // Direct3D allows a discarding lock only on dynamic buffers, so others are locked with no
    // flags.
    const uint32_t flags = stream->IsDynamic() ? g::kLockDiscard : 0;
    if (pf::Failed(stream->buffer->Lock(0, length, &bytes, flags))) {
      stream->kind = 0;
      stream->Destroy();
      return nullptr;
    }
    // Copies length bytes, so data must be at least that long.
    std::memcpy(bytes, data, length);
    if (pf::Failed(stream->buffer->Unlock())) {
      stream->kind = 0;
      stream->Destroy();
      return nullptr;
    }
  }
  // Only dynamic streams are listed, and only once filled, so a walk of the list does not meet a
  // half-built one. The lock guards the list head against other threads creating streams.
  if (stream->IsDynamic()) {
    EnterLockOrGlobal(lock_);
    stream->next = dynamicVertexStreams_;
    dynamicVertexStreams_ = stream;
    LeaveLockOrGlobal(lock_);
  }
  return stream;
}

CDX9VertexBuffer28* CDX9GraphicsDevice::CreateVertexBuffer28(uint32_t vertexCount, uint32_t kind) {
  // Unlike vertex streams, each buffer made here goes on its list, whatever its kind. The caller
  // receives the single reference.
  if (vertexCount == 0 || d3dDevice_ == nullptr) return nullptr;
  void* block = AllocZeroedBlock(allocator_, sizeof(CDX9VertexBuffer28));
  CDX9VertexBuffer28* b = block != nullptr ? new (block) CDX9VertexBuffer28() : nullptr;
  if (b == nullptr) return nullptr;
  b->allocator = allocator_;
  b->refCount_ = 1;
  b->vertexCount = vertexCount;
  b->kind = kind;
  if (hooks_.buffer28(&b->buffer, d3dDevice_, 0, vertexCount, kind, hooks_.user[7]) != 0 ||
      b->buffer == nullptr) {
    b->buffer = nullptr;
    b->Destroy();  // not listed yet: nothing to unlink
    return nullptr;
  }
  EnterLockOrGlobal(lock_);
  b->next = buffers28_;
  buffers28_ = b;
  LeaveLockOrGlobal(lock_);
  return b;
}

CDX9IndexStream* CDX9GraphicsDevice::CreateIndexStream(uint32_t blendCount, const void* data,
                                                       uint32_t length, uint32_t formatCode,
                                                       uint32_t kind) {
  const uint32_t d3dFormat = IndexFormatCodeToD3D(formatCode);
  // The blend count is a parameter here instead of part of the kind, and 1 is accepted. A format
  // code with no Direct3D counterpart is refused before anything is allocated.
  if (blendCount > 4 || d3dFormat == 0 || d3dDevice_ == nullptr) return nullptr;
  kind &= ~kStreamSoftwareProcessing;
  if (maxBlendMatrices_ < blendCount) kind |= kStreamSoftwareProcessing;
  void* streamBlock = AllocZeroedBlock(allocator_, sizeof(CDX9IndexStream));
  CDX9IndexStream* stream = streamBlock != nullptr ? new (streamBlock) CDX9IndexStream() : nullptr;
  if (stream == nullptr) return nullptr;
  stream->allocator = allocator_;
  stream->refCount_ = 1;
  stream->kind = kind;
  stream->indexSize = formatCode == kIndexFormat16 ? 2 : 4;
  // Bytes left over from a whole index are not counted: 601 bytes of 16-bit indices give 300.
  stream->indexCount = length / stream->indexSize;
  stream->d3dFormat = d3dFormat;
  stream->rangeValue = 1;
  // Has to be asked while the stream still carries its real kind, since the next line clears it.
  // The lock flags and the listing below use this saved answer.
  const bool dynamic = stream->IsDynamic();
  stream->kind = 0;  // unlisted until the end: Destroy has nothing to unlink
  if (hooks_.indexBuffer(&stream->buffer, d3dDevice_, length, formatCode, kind,
                         hooks_.user[1]) != 0 ||
      stream->buffer == nullptr) {
    stream->buffer = nullptr;
    stream->Destroy();
    return nullptr;
  }
  if (data != nullptr) {
    void* bytes = nullptr;
    if (pf::Failed(stream->buffer->Lock(0, length, &bytes, dynamic ? g::kLockDiscard : 0))) {
      stream->Destroy();
      return nullptr;
    }
    std::memcpy(bytes, data, length);
    if (pf::Failed(stream->buffer->Unlock())) {
      stream->Destroy();
      return nullptr;
    }
  }
  // The real kind returns only after creation and filling have succeeded; from here Destroy may
  // treat the stream as listed.
  stream->kind = kind;
  if (dynamic) {
    EnterLockOrGlobal(lock_);
    stream->next = dynamicIndexStreams_;
    dynamicIndexStreams_ = stream;
    LeaveLockOrGlobal(lock_);
  }
  return stream;
}

bool CDX9GraphicsDevice::ComputeIndexRange(CDX9IndexStream* stream, uint32_t value) {
  if (stream == nullptr || stream->buffer == nullptr ||
      (stream->indexSize != 2 && stream->indexSize != 4)) {
    return false;
  }
  void* data = nullptr;
  // The buffer is read back in full, so this is a step for load time rather than for each draw. A
  // failed lock leaves the stream's old range as it was.
  if (pf::Failed(stream->buffer->Lock(0, uint32_t{stream->indexSize} * stream->indexCount, &data,
                                      g::kLockReadOnly))) {
    return false;
  }
  uint32_t largest = 0;
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (uint32_t i = 0; i < stream->indexCount; ++i) {
    uint32_t index = 0;
    if (stream->indexSize == 2) {
      uint16_t v;
      std::memcpy(&v, bytes + 2 * size_t{i}, 2);
      index = v;
    } else {
      std::memcpy(&index, bytes + 4 * size_t{i}, 4);
    }
    if (index > largest) largest = index;
  }
  stream->buffer->Unlock();
  // The range always starts at 0; the smallest index is not searched for. Indices 5, 9 and 7 give
  // a start of 0 and a count of 10. DrawIndexedInstanced passes both numbers to Direct3D.
  stream->minVertexIndex = 0;
  stream->vertexCount = largest + 1;
  stream->rangeValue = static_cast<uint16_t>(value);
  return true;
}

// --------------------------------------------------- vertex declarations ---

CDX9VertexDeclaration* CDX9GraphicsDevice::FindDeclaration(
    uint32_t hash, const S_DX9_GD_VERTEX_ELEMENT* elements, uint32_t count) {
  // Called under the device lock. Equal hashes of different lists are
  // told apart by their bytes.
  for (CDX9VertexDeclaration* d = declarationList_; d != nullptr; d = d->next) {
    // The hash and count weed out most entries cheaply; the byte comparison decides.
    if (d->hash == hash && d->elementCount == count &&
        std::memcmp(d->elements, elements, count * sizeof(S_DX9_GD_VERTEX_ELEMENT)) == 0) {
      // The reference for the caller is taken while the lock is held, so the declaration cannot
      // lose its last one between being found and being returned.
      ++d->Count();
      return d;
    }
  }
  return nullptr;
}

CDX9VertexDeclaration* CDX9GraphicsDevice::CreateVertexDeclaration(
    const S_DX9_GD_VERTEX_ELEMENT* elements, uint32_t count) {
  // The upper limit also protects the fixed array below, which has room for that many elements and
  // the end marker.
  if (elements == nullptr || count == 0 || count > g::kMaxDeclElements || d3dDevice_ == nullptr) {
    return nullptr;
  }
  const uint32_t hash = HashElements(elements, count);
  // The lock covers only the search, not the building that follows, so the list is searched once
  // more before the new declaration is added.
  EnterLockOrGlobal(lock_);
  CDX9VertexDeclaration* shared = FindDeclaration(hash, elements, count);
  LeaveLockOrGlobal(lock_);
  if (shared != nullptr) return shared;

  g::VertexElement d3d[g::kMaxDeclElements + 1];
  uint16_t used = 0;
  uint8_t blend = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const S_DX9_GD_VERTEX_ELEMENT& e = elements[i];
    const uint8_t type = TypeToD3D(e.type);
    // One unusable element rejects the whole list. Nothing has been allocated at this point, so
    // there is nothing to undo.
    if (type == kNoCode || e.stream >= g::kStreamCount || e.usage < 0 ||
        static_cast<uint32_t>(e.usage) >= kUsageCodeCount) {
      return nullptr;
    }
    d3d[i] = {e.stream, e.offset, type, 0, static_cast<uint8_t>(e.usage), e.usageIndex};
    // Collects the streams the list reads, one bit each: streams 0 and 2 give binary 101.
    used = static_cast<uint16_t>(used | 1u << e.stream);
    if (e.usage == g::kDeclUsageBlendIndices) blend = BlendCountOfIndicesType(e.type);
  }
  d3d[count] = g::kDeclEnd;

  // The object and its element copy share one block. Its size is rounded up to a multiple of 16 so
  // that the copy starts aligned: 100 bytes would become 112.
  const uint32_t head = (sizeof(CDX9VertexDeclaration) + 15) / 16 * 16;
  void* declBlock =
      AllocZeroedBlock(allocator_, head + count * sizeof(S_DX9_GD_VERTEX_ELEMENT));
  CDX9VertexDeclaration* decl =
      declBlock != nullptr ? new (declBlock) CDX9VertexDeclaration() : nullptr;
  if (decl == nullptr) return nullptr;
  decl->allocator = allocator_;
  auto* copy = reinterpret_cast<S_DX9_GD_VERTEX_ELEMENT*>(reinterpret_cast<uint8_t*>(decl) + head);
  std::memcpy(copy, elements, count * sizeof(S_DX9_GD_VERTEX_ELEMENT));
  decl->elements = copy;
  decl->elementCount = count;
  decl->hash = hash;
  decl->blendCount = blend;
  if (pf::Failed(d3dDevice_->CreateVertexDeclaration(d3d, &decl->decl))) {
    decl->decl = nullptr;
    decl->Destroy();
    return nullptr;
  }
  uint32_t n = 0;
  // Lists the used streams in rising order and fills up with 0xFF. A mask of binary 101 gives 0,
  // 2, 0xFF and so on; DrawIndexedInstanced stops at the first 0xFF.
  for (uint32_t s = 0; s < g::kStreamCount; ++s) {
    if ((used & (1u << s)) != 0) decl->streams[n++] = static_cast<uint8_t>(s);
  }
  for (; n < g::kStreamCount; ++n) decl->streams[n] = 0xFF;
  // Set only when the declaration blends more matrices than the device can. It is then compared
  // with the bound streams' mask before each draw.
  if (maxBlendMatrices_ < blend) decl->softwareStreamMask = used;

  EnterLockOrGlobal(lock_);
  // Another loader may have made the same list meanwhile.
  shared = FindDeclaration(hash, elements, count);
  if (shared == nullptr) {
    decl->Count() = 1;
    decl->next = declarationList_;
    declarationList_ = decl;
  }
  LeaveLockOrGlobal(lock_);
  // Another thread's declaration won. FindDeclaration has already counted a reference on it for
  // this caller, so the unlisted copy is destroyed and the shared one returned.
  if (shared != nullptr) {
    decl->Destroy();
    return shared;
  }
  return decl;
}

uint32_t CDX9GraphicsDevice::GetVertexElements(const CDX9VertexDeclaration* decl,
                                               S_DX9_GD_VERTEX_ELEMENT* out,
                                               uint32_t capacity) const {
  if (decl == nullptr || decl->decl == nullptr) return 0;
  const std::vector<g::VertexElement>& elements = decl->decl->Elements();
  uint32_t n = 0;
  for (const g::VertexElement& e : elements) {
    // Tested before out is touched, so a capacity of 0 writes nothing.
    if (n >= capacity) break;
    S_DX9_GD_VERTEX_ELEMENT& o = out[n++];
    o.stream = e.stream;
    o.offset = e.offset;
    o.type = static_cast<int8_t>(TypeFromD3D(e.type));
    o.unused = 0;
    o.usage = static_cast<int8_t>(e.usage < kUsageCodeCount ? e.usage : kNoCode);
    o.usageIndex = e.usageIndex;
  }
  // Returns the full number, not the number written. With 5 elements and room for 3, three are
  // written and 5 comes back, which tells the caller that the list was cut.
  return static_cast<uint32_t>(elements.size());
}

// ----------------------------------------------------------- HL shaders ---

template <typename Shader, typename D3DShader>
Shader* CDX9GraphicsDevice::CreateHLShader(const void* code, uint32_t bytes,
                                           pf::HResult (g::CDevice9::*create)(const void*, size_t,
                                                                             D3DShader**)) {
  if (code == nullptr || d3dDevice_ == nullptr) return nullptr;
  void* block = AllocZeroedBlock(allocator_, sizeof(Shader));
  Shader* shader = block != nullptr ? new (block) Shader() : nullptr;
  if (shader == nullptr) return nullptr;
  shader->allocator = allocator_;
  // Both the Direct3D shader and its constant table come from the same bytecode, and both must
  // succeed. The constant table is not attempted if the shader fails.
  if (pf::Failed((d3dDevice_->*create)(code, bytes, &shader->shader)) ||
      pf::Failed(pf::dx::CConstantTable::Create(code, bytes, &shader->constants))) {
    shader->Destroy();
    return nullptr;
  }
  // The shader keeps its own reference on the device, taken only after both creations succeed, so
  // the failure path above has none to give back.
  d3dDevice_->AddRef();
  shader->device = d3dDevice_;
  shader->refCount_ = 1;
  return shader;
}

CDX9HLVertexShader* CDX9GraphicsDevice::CreateHLVertexShader(const void* code, uint32_t bytes) {
  return CreateHLShader<CDX9HLVertexShader>(code, bytes, &g::CDevice9::CreateVertexShader);
}

CDX9HLPixelShader* CDX9GraphicsDevice::CreateHLPixelShader(const void* code, uint32_t bytes) {
  return CreateHLShader<CDX9HLPixelShader>(code, bytes, &g::CDevice9::CreatePixelShader);
}

// ------------------------------------------------------------------ draws ---

void CDX9GraphicsDevice::UpdateSoftwareVertexProcessing() {
  // Direct3D lets the processing mode be switched only on a device created for mixed vertex
  // processing.
  if ((param_.behaviorFlags & g::kCreateMixedVertexProcessing) == 0) return;
  const uint16_t declMask = vertexDecl_ != nullptr ? vertexDecl_->softwareStreamMask : 0;
  // Software is wanted when a stream the declaration reads is itself marked for software.
  // Declaration mask 0101 with stream mask 0100 gives 0100, so it is switched on; with stream mask
  // 0010 the result is 0 and it stays off.
  const bool want = (declMask & softwareStreamMask_) != 0;
  if (want == (softwareProcessing_ != 0)) return;
  d3dDevice_->SetSoftwareVertexProcessing(want);
  softwareProcessing_ = want ? 1 : 0;
}

void CDX9GraphicsDevice::DrawPrimitive(uint32_t code, uint32_t vertexCount,
                                       uint32_t startVertex) {
  if (vertexDecl_ == nullptr) return;
  // Targets and processing mode are brought up to date before the draw, since Direct3D uses
  // whatever is set at the time of the call. Without a declaration the draw is dropped and not
  // counted.
  ApplyRenderTargets();
  UpdateSoftwareVertexProcessing();
  d3dDevice_->DrawPrimitive(PrimitiveTypeToD3D(code), startVertex,
                            PrimitiveCount(code, vertexCount));
  ++drawCalls_;
}

void CDX9GraphicsDevice::DrawIndexedPrimitive(uint32_t code, uint32_t indexCount,
                                              uint32_t minVertexIndex, uint32_t vertexCount,
                                              uint32_t startIndex) {
  if (vertexDecl_ == nullptr) return;
  ApplyRenderTargets();
  UpdateSoftwareVertexProcessing();
  // The base vertex is always 0, so the indices refer to the streams as they are bound.
  d3dDevice_->DrawIndexedPrimitive(PrimitiveTypeToD3D(code), 0, minVertexIndex, vertexCount,
                                   startIndex, PrimitiveCount(code, indexCount));
  ++drawCalls_;
}

void CDX9GraphicsDevice::DrawIndexedInstanced(uint32_t code, uint32_t instances) {
  if (vertexDecl_ == nullptr || indexStream_ == nullptr) return;
  ApplyRenderTargets();
  UpdateSoftwareVertexProcessing();
  const uint8_t* used = vertexDecl_->streams;
  for (uint32_t i = 0; i < g::kStreamCount && used[i] != 0xFF; ++i) {
    const CDX9VertexStream* stream = streams_[used[i]].stream;
    if (stream == nullptr) continue;
    // Per-vertex streams carry the number of instances to repeat the indexed data; the others
    // advance by one element per instance. The instance count is merged with the flag by OR, so it
    // must stay clear of the flag bits.
    d3dDevice_->SetStreamSourceFreq(used[i], stream->perVertex != 0
                                                 ? g::kStreamSourceIndexedData | instances
                                                 : g::kStreamSourceInstanceData | 1u);
  }
  d3dDevice_->DrawIndexedPrimitive(PrimitiveTypeToD3D(code), 0, indexStream_->minVertexIndex,
                                   indexStream_->vertexCount, 0,
                                   PrimitiveCount(code, indexStream_->indexCount));
  ++drawCalls_;
  // Frequencies stay set on the device after the draw and would distort the next ordinary one, so
  // the same streams are put back to 1.
  for (uint32_t i = 0; i < g::kStreamCount && used[i] != 0xFF; ++i) {
    if (streams_[used[i]].stream == nullptr) continue;
    d3dDevice_->SetStreamSourceFreq(used[i], 1);
    streams_[used[i]].frequency = 1;  // the cached setter's view stays true
  }
}

}  // namespace hxgl
