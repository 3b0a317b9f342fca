// The figures: shared creation and release, then the plane, the box and
// the sphere with their vertex layouts.

#include "engine/gfx/figure.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/math/math_constants.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_index_stream.h"
#include "engine/gfx/dx9_vertex_declaration.h"
#include "engine/gfx/dx9_vertex_stream.h"

namespace hxgl {

namespace {

constexpr AllocTag kFigureTag = MakeAllocTag(ALLOC_KIND_FIGURE);
// 12 bytes of position, 12 of normal and 4 of colour make 28; two more floats make 36. Both
// strides must agree with the offsets in kFigureElements.
constexpr uint32_t kSolidStride = 28;     // position, normal, colour
constexpr uint32_t kTexturedStride = 36;  // and a texture coordinate

// Position float3, normal float3, colour, and for the plane texture
// coordinate 0 float2.
constexpr S_DX9_GD_VERTEX_ELEMENT kFigureElements[] = {
    {0, 0, 2, 0, 0, 0}, {0, 12, 2, 0, 3, 0}, {0, 24, 14, 0, 10, 0}, {0, 28, 1, 0, 5, 0}};

// Fills bytes 0 to 27 of one vertex, the part both layouts share; the plane adds its texture
// coordinate at byte 28 itself.
void PutVertex(uint8_t* at, const float position[3], const float normal[3], uint32_t color) {
  std::memcpy(at, position, 12);
  std::memcpy(at + 12, normal, 12);
  std::memcpy(at + 24, &color, 4);
}

}  // namespace

// ---------------------------------------------------------- the base ---

CFigureBase::CFigureBase(IMemoryAllocator* allocator, uint32_t color)
    : allocator_(allocator), color_(color) {
  refCount_ = 1;
}

// Takes the allocator by address so that the default one replaces a null in the caller's variable
// too. The Create functions then hand that variable to the constructor, and Destroy can free
// through allocator_ without a null test.
void* CFigureBase::AllocBlock(IMemoryAllocator** allocator, size_t bytes) {
  if (*allocator == nullptr) *allocator = GetSystemAllocator();
  return *allocator != nullptr
             ? (*allocator)->AllocAlignedZeroed(static_cast<uint32_t>(bytes), 16, kFigureTag)
             : nullptr;
}

// Also cleans up after a Build that stopped halfway, where the members not reached are still null.
// The device reference goes last, so it is held until the streams and the declaration have been
// let go.
CFigureBase::~CFigureBase() {
  ReleaseAndClear(&vertices_);
  ReleaseAndClear(&indices_);
  ReleaseAndClear(&decl_);
  ReleaseAndClear(&device_);
}

void CFigureBase::Destroy() {
  // Read before the destructor ends the member's life; the block can only go back to the allocator
  // it came from.
  IMemoryAllocator* allocator = allocator_;
  this->~CFigureBase();
  allocator->Free(this);
}

// The figure's dimensions must be set before this call, because `write` reads them from the figure
// while the stream is locked. A false result leaves the object partly built, and the Create
// functions answer it with Destroy.
bool CFigureBase::Build(CDX9GraphicsDevice* device, uint32_t bytes, bool withTexcoord,
                        void (*write)(const CFigureBase* figure, uint8_t* vertices)) {
  if (device == nullptr) return false;
  vertices_ = device->CreateVertexStream(nullptr, bytes, 0);
  if (vertices_ == nullptr) return false;
  void* data = nullptr;
  vertices_->Lock(&data);
  if (data == nullptr) return false;
  write(this, static_cast<uint8_t*>(data));
  vertices_->Unlock();
  // The texture coordinate is the last of the four elements, so passing a count of 3 leaves it out
  // and one table serves both layouts.
  decl_ = device->CreateVertexDeclaration(kFigureElements, withTexcoord ? 4 : 3);
  if (decl_ == nullptr) return false;
  // The reference is taken as the last step, so a failed Build leaves device_ null and the
  // destructor has no device reference to give back.
  device->AddRef();
  device_ = device;
  return true;
}

// `stride` has to be the one the vertices were written with: 36 for the plane, 28 for the box and
// the sphere.
void CFigureBase::Bind(CDX9GraphicsDevice* device, uint32_t stride) const {
  device->SetVertexDeclaration(decl_);
  device->SetStreamSource(0, vertices_, stride, 0);
}

// --------------------------------------------------------------- plane ---

CFigurePlane* CFigurePlane::Create(IMemoryAllocator* allocator, CDX9GraphicsDevice* device,
                                   uint32_t color, float width, float height) {
  void* block = AllocBlock(&allocator, sizeof(CFigurePlane));
  if (block == nullptr) return nullptr;
  auto* plane = new (block) CFigurePlane(allocator, color);
  plane->width = width;
  plane->height = height;
  auto write = [](const CFigureBase* figure, uint8_t* out) {
    const auto* p = static_cast<const CFigurePlane*>(figure);
    const float w = p->width * 0.5f;
    const float h = p->height * 0.5f;
    // Each row is x, y, u, v, with v growing downwards. A plane of width 4 and height 2 starts at
    // (-2, 1) with texture coordinate (0, 0). Both triangles run counter-clockwise seen from +Z,
    // the side the normal points to.
    const float corners[6][4] = {{-w, h, 0, 0}, {-w, -h, 0, 1}, {w, -h, 1, 1},
                                 {w, h, 1, 0},  {-w, h, 0, 0},  {w, -h, 1, 1}};
    const float normal[3] = {0.0f, 0.0f, 1.0f};
    for (uint32_t i = 0; i < 6; ++i) {
      const float position[3] = {corners[i][0], corners[i][1], 0.0f};
      uint8_t* v = out + i * kTexturedStride;
      PutVertex(v, position, normal, p->GetColor());
      // u and v lie side by side in the row, so one 8-byte copy from index 2 takes both.
      std::memcpy(v + 28, &corners[i][2], 8);
    }
  };
  if (!plane->Build(device, 6 * kTexturedStride, true, write)) {
    plane->Destroy();
    return nullptr;
  }
  return plane;
}

bool CFigurePlane::Draw(CDX9GraphicsDevice* device) {
  Bind(device, kTexturedStride);
  // The 6 counts vertices, two triangles of three, not triangles.
  device->DrawPrimitive(kFigurePrimitiveTriangleList, 6, 0);
  return true;
}

// ----------------------------------------------------------------- box ---

CFigureBox* CFigureBox::Create(IMemoryAllocator* allocator, CDX9GraphicsDevice* device, float width,
                               float height, float depth) {
  void* block = AllocBlock(&allocator, sizeof(CFigureBox));
  if (block == nullptr) return nullptr;
  auto* box = new (block) CFigureBox(allocator, 0xFFFFFFFFu);
  box->width = width;
  box->height = height;
  box->depth = depth;
  auto write = [](const CFigureBase* figure, uint8_t* out) {
    const auto* b = static_cast<const CFigureBox*>(figure);
    const float x = b->width * 0.5f;
    const float y = b->height * 0.5f;
    const float z = b->depth * 0.5f;
    // Corners 0-3 at -x, 4-7 at +x; 0, 1, 4, 5 at -y; 0, 3, 4, 7 at -z.
    const float corners[8][3] = {{-x, -y, -z}, {-x, -y, z}, {-x, y, z}, {-x, y, -z},
                                 {x, -y, -z},  {x, -y, z},  {x, y, z},  {x, y, -z}};
    struct Face {
      float normal[3];
      uint8_t corners[6];
    };
    // Corners are repeated for each face because a shared vertex could carry only one normal; that
    // gives 6 faces x 6 = 36 vertices. Each triple is ordered so that the cross product of its
    // edges points along the face normal, so a changed order would turn the triangle round.
    static constexpr Face kFaces[6] = {
        {{1, 0, 0}, {6, 5, 4, 6, 4, 7}},  {{-1, 0, 0}, {3, 0, 1, 3, 1, 2}},
        {{0, 1, 0}, {3, 2, 6, 3, 6, 7}},  {{0, -1, 0}, {4, 5, 1, 4, 1, 0}},
        {{0, 0, 1}, {2, 1, 5, 2, 5, 6}},  {{0, 0, -1}, {7, 4, 0, 7, 0, 3}}};
    uint32_t n = 0;
    for (const Face& face : kFaces) {
      for (uint8_t corner : face.corners) {
        PutVertex(out + kSolidStride * n++, corners[corner], face.normal, b->GetColor());
      }
    }
  };
  if (!box->Build(device, 36 * kSolidStride, false, write)) {
    box->Destroy();
    return nullptr;
  }
  return box;
}

bool CFigureBox::Draw(CDX9GraphicsDevice* device) {
  Bind(device, kSolidStride);
  device->DrawPrimitive(kFigurePrimitiveTriangleList, 36, 0);
  return true;
}

// -------------------------------------------------------------- sphere ---

CFigureSphere* CFigureSphere::Create(IMemoryAllocator* allocator, CDX9GraphicsDevice* device,
                                     float radius) {
  void* block = AllocBlock(&allocator, sizeof(CFigureSphere));
  if (block == nullptr) return nullptr;
  auto* sphere = new (block) CFigureSphere(allocator, 0xFFFFFFFFu);
  sphere->radius = radius;
  // Vertex 0 is the top pole, then come 7 rings of 8 vertices, then the bottom pole. Ring i starts
  // at vertex (i - 1) x 8 + 1, so the equator, i = 4, holds vertices 25 to 32. The index loops
  // below rely on this order.
  auto write = [](const CFigureBase* figure, uint8_t* out) {
    const auto* s = static_cast<const CFigureSphere*>(figure);
    const float r = s->radius;
    const float top[3] = {0.0f, r, 0.0f};
    const float up[3] = {0.0f, 1.0f, 0.0f};
    PutVertex(out, top, up, s->GetColor());
    uint32_t n = 1;
    for (uint32_t i = 1; i < kStacks; ++i) {
      const float theta = kPi * static_cast<float>(i) / static_cast<float>(kStacks);
      for (uint32_t j = 0; j < kSlices; ++j) {
        const float phi = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(kSlices);
        float normal[3] = {std::cos(phi) * std::sin(theta), std::cos(theta),
                           std::sin(phi) * std::sin(theta)};
        const float length =
            std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        // The vector already has unit length apart from rounding, so this only trims the error and
        // the length is never zero.
        for (float& c : normal) c /= length;
        const float position[3] = {r * normal[0], r * normal[1], r * normal[2]};
        PutVertex(out + kSolidStride * n++, position, normal, s->GetColor());
      }
    }
    const float bottom[3] = {0.0f, -r, 0.0f};
    const float down[3] = {0.0f, -1.0f, 0.0f};
    // n is 1 + 7 x 8 = 57 here, the last of the 58 vertices.
    PutVertex(out + kSolidStride * n, bottom, down, s->GetColor());
  };
  if (!sphere->Build(device, kVertexCount * kSolidStride, false, write)) {
    sphere->Destroy();
    return nullptr;
  }
  uint32_t indices[kIndexCount];
  uint32_t k = 0;
  constexpr uint32_t S = kSlices;
  for (uint32_t i = 0; i < S; ++i) {  // the top fan
    indices[k++] = 0;
    // The remainder closes the ring: for i = 7 the next vertex is (7 + 1) % 8 + 1 = 1, not 9.
    indices[k++] = (i + 1) % S + 1;
    indices[k++] = i + 1;
  }
  // Six bands join the seven rings, two triangles per slice. s and d are the offsets of the upper
  // and lower ring; d is at least S, so d + i - S cannot wrap below zero. Band 0 with i = 0 gives
  // 1, 2, 9 and 2, 10, 9.
  for (uint32_t band = 0; band + 2 < kStacks; ++band) {
    const uint32_t d = S * (band + 1);
    const uint32_t s = S * band;
    for (uint32_t i = 0; i < S; ++i) {
      indices[k++] = d + i - S + 1;
      indices[k++] = s + (i + 1) % S + 1;
      indices[k++] = d + i + 1;
      indices[k++] = s + (i + 1) % S + 1;
      indices[k++] = d + (i + 1) % S + 1;
      indices[k++] = d + i + 1;
    }
  }
  for (uint32_t i = 0; i < S; ++i) {  // the bottom fan
    indices[k++] = S * (kStacks - 1) + 1;
    indices[k++] = S * (kStacks - 2) + i + 1;
    indices[k++] = S * (kStacks - 2) + (i + 1) % S + 1;
  }
  // By now k is 24 + 6 x 48 + 24 = 336, which fills the array exactly; the size is passed in
  // bytes.
  sphere->indices_ = device->CreateIndexStream(0, indices, sizeof indices, kIndexFormat32, 0);
  if (sphere->indices_ == nullptr) {
    sphere->Destroy();
    return nullptr;
  }
  return sphere;
}

bool CFigureSphere::Draw(CDX9GraphicsDevice* device) {
  Bind(device, kSolidStride);
  // Bind sets only the declaration and stream 0, so the indices must be set here before the
  // indexed draw.
  device->SetIndices(indices_);
  device->DrawIndexedPrimitive(kFigurePrimitiveTriangleList, kIndexCount, 0, kVertexCount, 0);
  return true;
}

}  // namespace hxgl
