/*
 * Loads star files into reference-counted records and computes the twinkle values for the star
 * shader. CreateStarField checks the header, reads the vertices straight into a locked vertex
 * stream, then adds the declaration and the textures. A failure after the record exists goes
 * through FreeField, the same path the last release takes. The twinkle functions stand apart from
 * the records: one fills a table of 49 values, the other cuts it into overlapping rows of four.
 */
#include "engine/scene/nature/star_field.h"

#include <cstring>
#include <new>

#include "engine/core/files/input_stream.h"
#include "engine/core/math/fast_trig.h"
#include "engine/core/math/math_constants.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_vertex_declaration.h"
#include "engine/gfx/dx9_vertex_stream.h"
#include "engine/scene/nature/nature_alloc.h"

namespace hxgl {

namespace {

// The nature objects (wind, trees, the sea, the sky) share one kind.

constexpr S_DX9_GD_VERTEX_ELEMENT kStarElements[] = {
    {0, 0, 2, 0, 0, 0},    // position, three floats
    {0, 12, 0, 0, 4, 0},   // point size, one float
    {0, 16, 13, 0, 10, 0}, // colour, four normalised bytes
};

// Also takes a half-built field, whose missing parts are still null. The allocator is copied out
// first because the record holding it is destroyed before its memory is freed.
void FreeField(StarField* field) {
  HoldTexContext(&field->textures, nullptr);
  // The declaration's count changes under the device's lock.
  if (field->declaration != nullptr) field->declaration->Release();
  if (field->stream != nullptr) field->stream->Release();
  IMemoryAllocator* allocator = field->allocator;
  field->~StarField();
  allocator->Free(field);
}

}  // namespace

bool ReadStarFileHeader(const uint8_t* header, uint32_t size, uint32_t* vertexCount) {
  if (header == nullptr || size != kStarFileHeaderBytes) return false;
  if (std::memcmp(header, "_DVS", 4) != 0 || std::memcmp(header + 4, "1000", 4) != 0) return false;
  uint32_t count = 0;
  std::memcpy(&count, header + 8, 4);
  // The count is read before the vertices: a damaged header must not
  // reserve gigabytes of vertex stream.
  constexpr uint64_t kStarFileMaxBytes = 64u << 20;
  // The product is formed in 64 bits so that it cannot wrap before the test. At 20 bytes a star
  // the limit allows 3355443 stars, and the byte count computed later fits in 32 bits. On failure
  // *vertexCount is left untouched.
  if (uint64_t{count} * sizeof(StarVertex) > kStarFileMaxBytes) return false;
  *vertexCount = count;
  return true;
}

StarField* CreateStarField(IInputStream* file, CDX9TexContext* textures, CDX9GraphicsDevice* device,
                           IMemoryAllocator* allocator) {
  if (file == nullptr || device == nullptr || allocator == nullptr) return nullptr;
  uint8_t header[kStarFileHeaderBytes];
  uint32_t count = 0;
  // Read runs before the check looks at the buffer, and its result is passed as the size, so a
  // short file fails there before the bytes are compared.
  if (!ReadStarFileHeader(header, file->Read(header, 0, kStarFileHeaderBytes), &count)) return nullptr;

  void* block = allocator->AllocAlignedZeroed(sizeof(StarField), 16, kNatureAllocTag);
  if (block == nullptr) return nullptr;
  StarField* field = new (block) StarField{};
  field->allocator = allocator;
  field->vertexCount = count;
  field->sizeScale = 1.0f;
  field->sizeBias = 0.0f;
  field->brightness = 1.0f;
  field->refCount = 1;
  const S_VECTOR4 origin{0.0f, 0.0f, 0.0f, 1.0f};
  MatrixTranslation(&field->rotation, &origin);

  // An empty field is valid: it has no stream, and DrawStars returns early for it.
  if (count != 0) {
    const uint32_t bytes = count * static_cast<uint32_t>(sizeof(StarVertex));
    field->stream = device->CreateVertexStream(nullptr, bytes, 0);
    void* vertices = nullptr;
    if (field->stream != nullptr) field->stream->Lock(&vertices);
    if (vertices == nullptr) {
      FreeField(field);
      return nullptr;
    }
    const uint32_t read = file->Read(vertices, 0, bytes);
    // Unlock comes before the length test, so FreeField does not release a stream that is still
    // locked.
    field->stream->Unlock();
    if (read != bytes) {
      FreeField(field);
      return nullptr;
    }
  }
  field->declaration = device->CreateVertexDeclaration(kStarElements, 3);
  if (field->declaration == nullptr) {
    FreeField(field);
    return nullptr;
  }
  // The reference is taken last, once nothing can fail, so a failed load leaves the caller's
  // texture count as it was.
  if (textures != nullptr) {
    textures->AddRef();
    field->textures = textures;
  }
  return field;
}

void ReleaseStarField(StarField* field) {
  if (field == nullptr) return;
  if (--field->refCount == 0) FreeField(field);
}

// Adds eight sine waves to a base of 0.8, each with twice the frequency and 0.85 of the strength
// of the one before. The envelope runs from 0.12 at a = 0 to 0.18 at a = pi / 2, so the middle of
// the table varies more strongly than its ends.
void BuildStarTwinkleTable(float* table) {
  for (uint32_t i = 0; i < 48; ++i) {
    const float a = static_cast<float>(i) * kPi / 48.0f;
    const float envelope = 0.06f * (FastSin(a) + 2.0f);
    float value = 0.8f;
    float falloff = 1.0f;
    float frequency = 1.0f;
    for (uint32_t k = 1; k <= 8; ++k) {
      falloff *= 0.85f;
      frequency *= 2.0f;
      value += envelope * falloff * FastSin(frequency * a);
    }
    table[i] = value;
  }
  // At a = pi each of the waves is back at zero, as at a = 0, so repeating the first value closes
  // the loop without a jump.
  table[48] = table[0];
}

void BuildStarTwinkleRows(const float* table, float* rows) {
  for (uint32_t r = 0; r < 16; ++r) {
    // Row 0 holds T[0..3] and row 1 holds T[3..6], so blending between neighbours stays inside one
    // row. Row 15 ends at T[48], which is why the table needs the repeated value.
    for (uint32_t c = 0; c < 4; ++c) rows[r * 4 + c] = table[3 * r + c];
  }
}

}  // namespace hxgl
