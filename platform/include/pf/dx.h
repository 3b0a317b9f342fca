#pragma once
// pf::dx: the D3DX helpers the engine calls: the math (row vectors, single
// precision, the layouts of the public D3DX records) and the constant tables
// of compiled shaders.
//
// Sections:
//   1. Math records and functions
//   2. Constant tables
//
// Every math function takes the output first and returns it, and every
// output may alias an input: all inputs are read before anything is
// written. MatrixInverse returns null for a singular matrix and then leaves
// the output untouched.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pf/com.h"
#include "pf/gfx.h"
#include "pf/gfx/shader_blob.h"
#include "pf/result.h"

namespace pf::dx {

// --- 1. Math records and functions ---

// The device's matrix: m[r][c]; a row vector v is transformed as v * M, so
// row 3 is the translation.
using Matrix = gfx::Matrix;

struct Vector3 {
  float x, y, z;
};
static_assert(sizeof(Vector3) == 12);

// w is the scalar part.
struct Quaternion {
  float x, y, z, w;
};
static_assert(sizeof(Quaternion) == 16);
static_assert(offsetof(Quaternion, w) == 12);

struct Vector4 {
  float x, y, z, w;
};
static_assert(sizeof(Vector4) == 16);

// The points p with a*p.x + b*p.y + c*p.z + d = 0.
struct Plane {
  float a, b, c, d;
};
static_assert(sizeof(Plane) == 16);
static_assert(offsetof(Plane, d) == 12);

// out = a * b (a is applied first to a row vector).
Matrix* MatrixMultiply(Matrix* out, const Matrix* a, const Matrix* b);

// Full 4x4 inverse. `determinant` (may be null) receives the determinant
// even when it is 0; a determinant of exactly 0 returns null.
Matrix* MatrixInverse(Matrix* out, float* determinant, const Matrix* m);

// Right-handed view matrix: the camera looks from `eye` towards `at`.
Matrix* MatrixLookAtRH(Matrix* out, const Vector3* eye, const Vector3* at,
                       const Vector3* up);

// Rotation by `angle` radians about `axis`, which is normalised first.
Matrix* MatrixRotationAxis(Matrix* out, const Vector3* axis, float angle);

// The rotation quaternion of the upper-left 3x3 of m (taken as it is, not
// orthonormalised); the scalar part is non-negative when the trace is positive.
Quaternion* QuaternionRotationMatrix(Quaternion* out, const Matrix* m);

// Plane through a, b, c with the unit normal (b - a) x (c - a); collinear
// points give the zero plane.
Plane* PlaneFromPoints(Plane* out, const Vector3* a, const Vector3* b,
                       const Vector3* c);

// --- 2. Constant tables ---
//
// A shader's 'CTAB' comment (pf/gfx/shader_blob.h) names its constants and
// the registers they were given. The setters write those registers of the
// device, vertex or pixel side as the blob's version says, packing values as
// D3DX does:
//   - a value is first converted to the constant's type (float; int by
//     truncation toward zero; bool: non-zero is true), then to its register
//     file (float registers take 1.0 / 0.0 for bools, int registers and bool
//     registers take integers);
//   - each element of a scalar or vector takes one register; a row-major
//     matrix one register per row; a column-major matrix (HLSL's default) one
//     register per column, so a matrix given row by row arrives transposed;
//     bool registers hold one component each;
//   - registers past the constant's register count are not written (a 4x4
//     matrix given 3 registers writes 3 of its columns), components a
//     constant does not use are written as 0, values past the constant's end
//     are ignored.
// Array setters start at element 0. Samplers, structs as a whole and types
// other than float, int and bool take no values: D3DERR_INVALIDCALL.

// A constant of one table, or null. Handles of one table mean nothing to
// another; the setters refuse them.
struct ConstantRecord;
using ConstantHandle = const ConstantRecord*;

struct ConstantDesc {
  const char* name = nullptr;  // valid while the table lives
  uint32_t registerSet = 0;    // gfx::kRegisterSet*
  uint32_t registerIndex = 0;
  uint32_t registerCount = 0;
  uint32_t cls = 0;            // gfx::kClass*
  uint32_t type = 0;           // gfx::kType*
  uint32_t rows = 0, columns = 0, elements = 0, structMembers = 0;
  uint32_t bytes = 0;
  const void* defaultValue = nullptr;
};

struct ConstantTableDesc {
  const char* creator = nullptr;
  uint32_t version = 0;        // the shader's version token
  uint32_t constants = 0;
};

class CConstantTable final : public com::CUnknown {
 public:
  // D3DXGetShaderConstantTable: E_INVALIDARG for a malformed blob or table,
  // E_FAIL for a well-formed blob without one.
  static HResult Create(const void* blob, size_t bytes, CConstantTable** table);

  HResult GetDesc(ConstantTableDesc* desc) const;
  // A top-level constant (parent null) or a member of a struct constant, by
  // exact name; null when there is none.
  ConstantHandle GetConstantByName(ConstantHandle parent, const char* name) const;
  // Writes one description; `count` in: room in `descs`, out: 1.
  HResult GetConstantDesc(ConstantHandle constant, ConstantDesc* descs, uint32_t* count) const;

  HResult SetFloat(gfx::CDevice9* device, ConstantHandle constant, float value);
  HResult SetFloatArray(gfx::CDevice9* device, ConstantHandle constant, const float* values,
                        uint32_t count);
  HResult SetInt(gfx::CDevice9* device, ConstantHandle constant, int32_t value);
  HResult SetIntArray(gfx::CDevice9* device, ConstantHandle constant, const int32_t* values,
                      uint32_t count);
  HResult SetBool(gfx::CDevice9* device, ConstantHandle constant, bool value);
  // BOOL values: non-zero is true.
  HResult SetBoolArray(gfx::CDevice9* device, ConstantHandle constant, const int32_t* values,
                       uint32_t count);
  // Scalars and vectors: element i takes the first `columns` components.
  HResult SetVector(gfx::CDevice9* device, ConstantHandle constant, const Vector4* value);
  HResult SetVectorArray(gfx::CDevice9* device, ConstantHandle constant, const Vector4* values,
                         uint32_t count);
  // Matrices: element i takes rows x columns of the given matrix.
  HResult SetMatrix(gfx::CDevice9* device, ConstantHandle constant, const Matrix* value);
  HResult SetMatrixArray(gfx::CDevice9* device, ConstantHandle constant, const Matrix* values,
                         uint32_t count);
  // Bytes in the constant's own layout (elements of rows x columns 4-byte
  // values of its type, row by row); at most the constant's size.
  HResult SetValue(gfx::CDevice9* device, ConstantHandle constant, const void* data,
                   uint32_t bytes);

 private:
  CConstantTable() = default;
  ~CConstantTable() override;

  const ConstantRecord* Find(ConstantHandle handle) const;

  gfx::ConstantTable table_;
  std::vector<ConstantRecord> records_;
};

}  // namespace pf::dx
