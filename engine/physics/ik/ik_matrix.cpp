// Dense IK matrices.
//
//   1. Buffers.
//   2. Shape and storage.
//   3. Copies, transposes and padding.
//   4. Products and measures.

#include "engine/physics/ik/ik_matrix.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/memory/dx9_system.h"
#include "engine/physics/ik/fb_ik_allocator.h"

namespace hxgl {
namespace {

// --- 1. Buffers ---

constexpr uint32_t kIkAlignment = 16;
// Smallest buffer Allocate makes, in floats.
constexpr int32_t kMinCapacity = 4;

// Element counts the 32-bit allocators can hold in bytes; 0 for a negative
// or oversized request.
int64_t CheckedCount(int64_t count) {
  // A refused count comes back as -1, because 0 is the valid count of an empty matrix. The largest
  // count accepted is 536870911 floats, 2147483644 bytes.
  if (count < 0 || count * static_cast<int64_t>(sizeof(float)) > INT32_MAX) return -1;
  return count;
}

float* AllocFloats(IMemoryAllocator* allocator, int64_t count) {
  if (allocator == nullptr || CheckedCount(count) < 0) return nullptr;
  // An empty matrix still gets room for one float, so a null result means failure and nothing
  // else. The block is zeroed, and Resize relies on that for the elements it adds.
  const auto bytes = static_cast<uint32_t>(std::max<int64_t>(count, 1) * sizeof(float));
  auto* block = static_cast<float*>(allocator->AllocAligned(bytes, kIkAlignment, kIkTag));
  if (block != nullptr) std::memset(block, 0, bytes);
  return block;
}

void FreeFloats(IMemoryAllocator* allocator, float* block) {
  if (block != nullptr && allocator != nullptr) allocator->Free(block);
}

bool ValidShape(int32_t rows, int32_t cols) {
  // The product is formed in 64 bits; 70000 x 70000 would wrap in 32 bits and could pass as a
  // small shape.
  return rows >= 0 && cols >= 0 && CheckedCount(int64_t{rows} * cols) >= 0;
}

// Hands the finished temporary's buffer and shape to dst, freeing dst's old
// buffer.
void Adopt(IkMatrix* dst, IkMatrix* made) {
  // dst keeps its own allocator, so the buffer taken over must come from that same one;
  // ScopedIkMatrix sees to it by copying the pointer.
  FreeFloats(IkAllocatorOf(dst), dst->data);
  dst->data = made->data;
  dst->rows = made->rows;
  dst->cols = made->cols;
  dst->capacity = made->capacity;
  // Ownership has moved, and without this the temporary's destructor would free the buffer dst now
  // uses.
  made->data = nullptr;
}

// A temporary drawing on dst's allocator, freed on every path.
struct ScopedIkMatrix {
  explicit ScopedIkMatrix(const IkMatrix* like) { m.allocator = like->allocator; }
  ~ScopedIkMatrix() { IkMatrix::Free(&m); }
  ScopedIkMatrix(const ScopedIkMatrix&) = delete;
  ScopedIkMatrix& operator=(const ScopedIkMatrix&) = delete;
  IkMatrix m;
};

}  // namespace

IMemoryAllocator* IkAllocatorOf(const IkMatrix* m) {
  // The matrix's own allocator wins, then the registered IK allocator, then the system one.
  if (m->allocator != nullptr) return m->allocator;
  IMemoryAllocator* registered = GetFbIkAllocator();
  return registered != nullptr ? registered : GetSystemAllocator();
}

// --- 2. Shape and storage ---

bool IkMatrix::Allocate(IkMatrix* m, int32_t rows, int32_t cols, int32_t hint) {
  if (m == nullptr || !ValidShape(rows, cols)) return false;
  const int64_t wanted = int64_t{rows} * cols;
  // The capacity is the largest of the element count, the hint and the minimum: 2 x 3 with hint 4
  // gives 6, 1 x 2 gives 4. Old contents are not carried over.
  const int64_t floor = std::max<int64_t>(kMinCapacity, hint);
  const int64_t capacity = wanted > floor ? wanted : floor;
  if (CheckedCount(capacity) < 0) return false;
  IMemoryAllocator* allocator = IkAllocatorOf(m);
  float* block = AllocFloats(allocator, capacity);
  if (block == nullptr) return false;
  FreeFloats(allocator, m->data);
  // The resolved allocator is remembered, so the block goes back to where it came from even if
  // another one is registered later.
  m->allocator = allocator;
  m->data = block;
  m->rows = rows;
  m->cols = cols;
  m->capacity = static_cast<int32_t>(capacity);
  return true;
}

// Keeps the elements that lie in both the old and the new shape and zeroes the new ones. A failure
// leaves the matrix as it was.
bool IkMatrix::Resize(IkMatrix* m, int32_t rows, int32_t cols) {
  if (m == nullptr || !ValidShape(rows, cols)) return false;
  if (m->data == nullptr) return Allocate(m, rows, cols, kMinCapacity);
  const int64_t wanted = int64_t{rows} * cols;
  IMemoryAllocator* allocator = IkAllocatorOf(m);
  // With the column count unchanged every row stays where it is, so growing concerns only the tail
  // and shrinking only the row count.
  if (cols == m->cols) {
    if (rows == m->rows) return true;
    if (rows > m->rows) {
      const size_t kept = static_cast<size_t>(m->rows) * static_cast<size_t>(cols);
      if (wanted > m->capacity) {
        float* block = AllocFloats(allocator, wanted);
        if (block == nullptr) return false;
        std::memcpy(block, m->data, kept * sizeof(float));
        FreeFloats(allocator, m->data);
        m->data = block;
        m->capacity = static_cast<int32_t>(wanted);
      } else {
        // Spare capacity can still hold values from before a shrink. A 4 x 3 matrix cut to 2 x 3
        // and grown to 3 x 3 needs floats 6 to 8 cleared here.
        std::memset(m->data + kept, 0, (static_cast<size_t>(wanted) - kept) * sizeof(float));
      }
    }
    m->rows = rows;
    return true;
  }
  // A new column count moves the row starts, so the rows are laid out in a fresh block, even when
  // the old one is large enough. The capacity never drops.
  const int64_t capacity = std::max<int64_t>(m->capacity, wanted);
  float* block = AllocFloats(allocator, capacity);
  if (block == nullptr) return false;
  const int32_t keepRows = std::min(rows, m->rows);
  const int32_t keepCols = std::min(cols, m->cols);
  for (int32_t i = 0; i < keepRows; ++i) {
    // Going from 2 x 3 to 3 x 2, row 1 moves from offset 3 to offset 2 and loses its last element;
    // row 2 keeps the zeros of the new block.
    std::memcpy(block + static_cast<size_t>(i) * cols, m->data + static_cast<size_t>(i) * m->cols,
                static_cast<size_t>(keepCols) * sizeof(float));
  }
  FreeFloats(allocator, m->data);
  m->data = block;
  m->rows = rows;
  m->cols = cols;
  m->capacity = static_cast<int32_t>(capacity);
  return true;
}

void IkMatrix::Free(IkMatrix* m) {
  if (m == nullptr) return;
  // The allocator pointer is kept, so a freed matrix can be sized again from the same source, and
  // a second Free finds no buffer to return.
  FreeFloats(IkAllocatorOf(m), m->data);
  m->data = nullptr;
  m->rows = m->cols = m->capacity = 0;
}

// --- 3. Copies, transposes and padding ---

bool IkMatrix::Copy(IkMatrix* dst, const IkMatrix* src) {
  if (dst == nullptr || src == nullptr) return false;
  if (dst == src) return true;
  // dst takes the shape of src but keeps a larger capacity, so repeated copies of one shape
  // allocate nothing.
  if (!Resize(dst, src->rows, src->cols)) return false;
  const size_t count = static_cast<size_t>(src->rows) * static_cast<size_t>(src->cols);
  if (count != 0) std::memcpy(dst->data, src->data, count * sizeof(float));
  return true;
}

namespace {

// dst (not src) becomes src^T with rows of `stride` floats, padding zero.
bool TransposeInto(const IkMatrix* src, IkMatrix* dst, int32_t stride) {
  if (!IkMatrix::Resize(dst, src->cols, stride)) return false;
  for (int32_t j = 0; j < src->cols; ++j) {
    float* row = dst->data + static_cast<size_t>(j) * stride;
    for (int32_t i = 0; i < src->rows; ++i) row[i] = src->At(i, j);
    // Written out because a reused buffer of the same shape comes back from Resize with its old
    // contents. The stride must be at least src->rows.
    for (int32_t i = src->rows; i < stride; ++i) row[i] = 0.0f;
  }
  return true;
}

// dst (not src) becomes src with rows of `stride` floats, padding zero.
bool PadInto(const IkMatrix* src, IkMatrix* dst, int32_t stride) {
  if (!IkMatrix::Resize(dst, src->rows, stride)) return false;
  for (int32_t i = 0; i < src->rows; ++i) {
    float* row = dst->data + static_cast<size_t>(i) * stride;
    std::memcpy(row, src->data + static_cast<size_t>(i) * src->cols,
                static_cast<size_t>(src->cols) * sizeof(float));
    for (int32_t j = src->cols; j < stride; ++j) row[j] = 0.0f;
  }
  return true;
}

// Runs `fill` into dst, or into a temporary that replaces dst when dst is
// the source.
template <typename Fill>
bool IntoDestination(const IkMatrix* src, IkMatrix* dst, Fill fill) {
  if (src != dst) return fill(dst);
  // Filling in place would resize and overwrite elements that are still to be read. If the fill
  // fails, dst is untouched and the temporary is freed.
  ScopedIkMatrix made(dst);
  if (!fill(&made.m)) return false;
  Adopt(dst, &made.m);
  return true;
}

}  // namespace

bool IkMatrix::Transpose(IkMatrix* dst, const IkMatrix* src) {
  if (dst == nullptr || src == nullptr) return false;
  return IntoDestination(src, dst, [&](IkMatrix* out) { return TransposeInto(src, out, src->rows); });
}

bool IkMatrix::TransposePadded(const IkMatrix* src, IkMatrix* dst) {
  if (dst == nullptr || src == nullptr) return false;
  const int32_t stride = IkPaddedLength(src->rows);
  return IntoDestination(src, dst, [&](IkMatrix* out) { return TransposeInto(src, out, stride); });
}

bool IkMatrix::PadColumns(const IkMatrix* src, IkMatrix* dst) {
  if (dst == nullptr || src == nullptr) return false;
  const int32_t stride = IkPaddedLength(src->cols);
  // A matrix that already has the padded width needs no work in place; a separate dst still gets
  // its copy.
  if (src == dst && stride == src->cols) return true;
  return IntoDestination(src, dst, [&](IkMatrix* out) { return PadInto(src, out, stride); });
}

// --- 4. Products and measures ---

float IkDotPadded(const float* a, const float* b, int32_t n) {
#if defined(__SSE2__)
  // Eight running sums, four per register. n must be a multiple of 8 and both pointers 16-byte
  // aligned, as _mm_load_ps demands; AllocFloats supplies that alignment for the start of a
  // buffer.
  __m128 low = _mm_setzero_ps();
  __m128 high = _mm_setzero_ps();
  for (int32_t k = 0; k < n; k += 8) {
    low = _mm_add_ps(low, _mm_mul_ps(_mm_load_ps(a + k), _mm_load_ps(b + k)));
    high = _mm_add_ps(high, _mm_mul_ps(_mm_load_ps(a + k + 4), _mm_load_ps(b + k + 4)));
  }
  // Folds the eight sums to one. Sums of 1 to 8 become (6, 8, 10, 12), then 16 and 20, then 36.
  const __m128 four = _mm_add_ps(low, high);                             // 0+4, 1+5, 2+6, 3+7
  const __m128 two = _mm_add_ps(four, _mm_movehl_ps(four, four));         // (0+2), (1+3)
  const __m128 one = _mm_add_ss(two, _mm_shuffle_ps(two, two, _MM_SHUFFLE(1, 1, 1, 1)));
  return _mm_cvtss_f32(one);
#else
  // The same lanes are added in the same order as in the SSE2 branch, since another order could
  // round differently.
  float lane[8] = {};
  for (int32_t k = 0; k < n; k += 8) {
    for (int32_t l = 0; l < 8; ++l) lane[l] = lane[l] + a[k + l] * b[k + l];
  }
  float four[4];
  for (int32_t l = 0; l < 4; ++l) four[l] = lane[l] + lane[l + 4];
  const float two0 = four[0] + four[2];
  const float two1 = four[1] + four[3];
  return two0 + two1;
#endif
}

bool IkMatrix::DivideRows(IkMatrix* m, const IkMatrix* v) {
  if (m == nullptr || v == nullptr || m->rows != v->rows) return false;
  for (int32_t i = 0; i < m->rows; ++i) {
    // One reciprocal per row, taken from the first column of v, whose entries must not be zero.
    const float scale = 1.0f / v->data[static_cast<size_t>(i) * v->cols];
    float* row = m->data + static_cast<size_t>(i) * m->cols;
    for (int32_t j = 0; j < m->cols; ++j) row[j] *= scale;
  }
  return true;
}

// Computes c = b * a, with the left factor passed last: b of 2 x 3 and a of 3 x 4 give c of 2 x 4.
bool IkMatrix::Multiply(const IkMatrix* a, IkMatrix* c, const IkMatrix* b) {
  if (a == nullptr || b == nullptr || c == nullptr || b->cols != a->rows) return false;
  // Both factors are copied before c is resized, so c may be a or b. Transposing a turns its
  // columns into contiguous rows, and both copies share one padded length because b->cols equals
  // a->rows.
  ScopedIkMatrix padded(c);
  ScopedIkMatrix transposed(c);
  if (!PadColumns(b, &padded.m) || !TransposePadded(a, &transposed.m)) return false;
  // Read before the resize, which would change these counts if c is one of the factors.
  const int32_t rows = b->rows;
  const int32_t cols = a->cols;
  if (!Resize(c, rows, cols)) return false;
  const int32_t n = padded.m.cols;
  for (int32_t i = 0; i < rows; ++i) {
    const float* p = padded.m.data + static_cast<size_t>(i) * n;
    for (int32_t j = 0; j < cols; ++j) {
      c->At(i, j) = IkDotPadded(p, transposed.m.data + static_cast<size_t>(j) * n, n);
    }
  }
  return true;
}

float IkMatrix::Norm(const IkMatrix* v) {
  if (v == nullptr) return 0.0f;
  // Euclidean length of the first column; other columns are ignored, and an empty matrix gives 0.
  float sum = 0.0f;
  for (int32_t i = 0; i < v->rows; ++i) {
    const float x = v->data[static_cast<size_t>(i) * v->cols];
    sum += x * x;
  }
  return std::sqrt(sum);
}

}  // namespace hxgl
