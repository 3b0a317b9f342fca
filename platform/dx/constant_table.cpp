// Constant tables: lookup, descriptions and the D3DX packing of values into
// device registers (the rules are in pf/dx.h).
//
//   1. Records and lookup
//   2. Packing
//   3. The setters

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>

#include "pf/dx.h"

namespace pf::dx {

// One node of the table's constant tree, flattened so that a handle can be
// checked against the table it came from.
struct ConstantRecord {
  // Points into the constant tree held by the table's table_, so that tree must stay unchanged
  // while the records exist.
  const gfx::ShaderConstant* constant = nullptr;
  int32_t parent = -1;  // index of the struct it is a member of
};

namespace {

// Walks depth first, so a struct comes directly before its members. A struct A with members x and
// y, followed by B, gives the records A, x, y, B with parents -1, 0, 0, -1.
void Flatten(const std::vector<gfx::ShaderConstant>& constants, int32_t parent,
             std::vector<ConstantRecord>* out) {
  for (const gfx::ShaderConstant& c : constants) {
    // Taken before the push, when the size is still the index this record will get. An index stays
    // right when the vector reallocates, where a pointer to the record would not.
    const int32_t self = static_cast<int32_t>(out->size());
    out->push_back({&c, parent});
    Flatten(c.members, self, out);
  }
}

}  // namespace

// --- 1. Records and lookup ---

CConstantTable::~CConstantTable() = default;

// A blob or table that does not parse gives E_INVALIDARG, while a readable blob without a constant
// table gives E_FAIL. Once the out pointer is checked it is nulled, so each later failure leaves
// null there.
HResult CConstantTable::Create(const void* blob, size_t bytes, CConstantTable** table) {
  if (!table) return E_INVALIDARG;
  *table = nullptr;
  gfx::ShaderBlobInfo info;
  if (gfx::ParseShaderBlob(blob, bytes, &info) != S_OK) return E_INVALIDARG;
  if (!info.hasConstantTable) return E_FAIL;
  gfx::ConstantTable parsed;
  if (gfx::ParseConstantTable(info.constantTable, info.version, &parsed) != S_OK) {
    return E_INVALIDARG;
  }
  // The shader's own version decides the register files written, whatever
  // the table's copy says.
  parsed.version = info.version;
  auto* created = new CConstantTable;
  created->table_ = std::move(parsed);
  // Runs after the table has reached its final place, because the records keep the addresses of
  // its constants.
  Flatten(created->table_.constants, -1, &created->records_);
  *table = created;
  return S_OK;
}

HResult CConstantTable::GetDesc(ConstantTableDesc* desc) const {
  if (!desc) return D3DERR_INVALIDCALL;
  // Borrowed from the table, so the string is good only as long as the table lives.
  desc->creator = table_.creator.c_str();
  desc->version = table_.version;
  // Counts the top level only; struct members are reported by GetConstantDesc of their struct.
  desc->constants = static_cast<uint32_t>(table_.constants.size());
  return S_OK;
}

// A handle is the address of a record in records_. Null, or an address outside this table's
// records, gives null, which is how the setters detect a handle from another table.
const ConstantRecord* CConstantTable::Find(ConstantHandle handle) const {
  if (!handle || records_.empty()) return nullptr;
  // The built-in < has no specified result for pointers into different arrays; std::less gives a
  // total order.
  const std::less<const ConstantRecord*> before;
  const ConstantRecord* first = records_.data();
  const ConstantRecord* end = first + records_.size();
  if (before(handle, first) || !before(handle, end)) return nullptr;
  return handle;
}

// A null parent searches the top level, otherwise only direct members of that struct are seen. The
// name is compared whole, so a dotted path is not split. With the records A, x, y, B, "y" is found
// under A but not under a null parent.
ConstantHandle CConstantTable::GetConstantByName(ConstantHandle parent, const char* name) const {
  if (!name) return nullptr;
  int32_t parentIndex = -1;
  if (parent) {
    const ConstantRecord* p = Find(parent);
    if (!p) return nullptr;
    parentIndex = static_cast<int32_t>(p - records_.data());
  }
  for (const ConstantRecord& r : records_) {
    if (r.parent == parentIndex && r.constant->name == name) return &r;
  }
  return nullptr;
}

// With null descs this only reports the count. Otherwise *count must be at least 1 on entry, and
// one description is written. Its name and default value pointers borrow from the table.
HResult CConstantTable::GetConstantDesc(ConstantHandle constant, ConstantDesc* descs,
                                        uint32_t* count) const {
  const ConstantRecord* r = Find(constant);
  if (!r || !count || (descs && *count < 1)) return D3DERR_INVALIDCALL;
  if (descs) {
    const gfx::ShaderConstant& c = *r->constant;
    ConstantDesc& d = descs[0];
    d.name = c.name.c_str();
    d.registerSet = c.registerSet;
    d.registerIndex = c.registerIndex;
    d.registerCount = c.registerCount;
    d.cls = c.cls;
    d.type = c.type;
    d.rows = c.rows;
    d.columns = c.columns;
    d.elements = c.elements;
    d.structMembers = static_cast<uint32_t>(c.members.size());
    d.bytes = c.bytes;
    d.defaultValue = c.defaultValue.empty() ? nullptr : c.defaultValue.data();
  }
  *count = 1;
  return S_OK;
}

// --- 2. Packing ---

namespace {

enum class Kind : uint8_t { kFloat, kInt, kBool };

// One value on its way: what the caller gave.
struct Value {
  // Tells which field counts: f for kFloat, i for kInt and kBool.
  Kind kind;
  float f;
  int32_t i;
};

// Converting NaN or an out-of-range float to int is undefined in C++, so those cases are settled
// first. 2147483647.0f rounds to 2147483648, the first value too large, which is why the test is
// >=.
int32_t FloatToInt(float f) {
  if (!(f == f)) return 0;  // NaN
  if (f >= 2147483647.0f) return INT32_MAX;
  if (f <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(f);
}

// The value as the constant's own type holds it.
Value ToConstantType(Value v, uint16_t type) {
  // Converts to the declared type first; Put then converts to the register's format. So 0.5 set on
  // an int constant becomes 0, but on a bool constant 1, which a float register receives as 1.0.
  switch (type) {
    case gfx::kTypeFloat:
      return {Kind::kFloat, v.kind == Kind::kFloat ? v.f : static_cast<float>(v.i), 0};
    case gfx::kTypeInt:
      return {Kind::kInt, 0, v.kind == Kind::kFloat ? FloatToInt(v.f) : v.i};
    default: {  // bool
      const bool on = v.kind == Kind::kFloat ? v.f != 0.0f : v.i != 0;
      return {Kind::kBool, 0, on ? 1 : 0};
    }
  }
}

// The register slot of value (row, column) of element `element`; false when
// the constant's registers end before it.
bool RegisterOf(const gfx::ShaderConstant& c, uint32_t element, uint32_t row, uint32_t column,
                uint32_t* reg, uint32_t* component) {
  const uint32_t perElement = gfx::RegistersPerElement(c);
  uint32_t offset = 0;
  if (c.registerSet == gfx::kRegisterSetBool) {
    // A bool register holds one value, so a matrix takes one register per value. With 2 rows and 3
    // columns, row 0 column 1 is at 1 * 2 + 0 = 2 by columns and at 0 * 3 + 1 = 1 by rows.
    offset = c.cls == gfx::kClassMatrixColumns ? column * c.rows + row : row * c.columns + column;
    *component = 0;
  } else if (c.cls == gfx::kClassMatrixColumns) {
    // Each column has its own register: row 1 column 2 goes to register 2, component 1. In a row
    // matrix it goes to register 1, component 2.
    offset = column;
    *component = row;
  } else {
    offset = row;  // scalars and vectors have one row
    *component = column;
  }
  // Computed in 64 bits so that a large element index cannot wrap around and pass the range test.
  const uint64_t r = uint64_t{element} * perElement + offset;
  // A table may give a constant fewer registers than its shape needs. A 4x4 column matrix with 3
  // registers has no slot for its fourth column, and Pack drops those values.
  if (r >= c.registerCount) return false;
  *reg = static_cast<uint32_t>(r);
  return true;
}

// Register images of one constant: 4 components each (1 for bool registers).
class RegisterImage {
 public:
  // The image starts as zeros, so components no value reaches are sent as 0.
  explicit RegisterImage(const gfx::ShaderConstant& c)
      : c_(c), width_(c.registerSet == gfx::kRegisterSetBool ? 1 : 4),
        words_(size_t{c.registerCount} * width_, 0) {}

  // The register set, not the constant's type, decides the stored format. The word keeps the raw
  // bits of a float or an int, so one buffer serves the three sets. The slot must come from
  // RegisterOf, as the range is not checked here.
  void Put(uint32_t reg, uint32_t component, Value v) {
    uint32_t word = 0;
    if (c_.registerSet == gfx::kRegisterSetFloat4) {
      const float f = v.kind == Kind::kFloat ? v.f : static_cast<float>(v.i);
      std::memcpy(&word, &f, 4);
    } else {
      const int32_t i = v.kind == Kind::kFloat ? FloatToInt(v.f) : v.i;
      std::memcpy(&word, &i, 4);
    }
    words_[size_t{reg} * width_ + component] = word;
    // Counts registers up to the highest one written, whatever order the values arrive in.
    if (reg + 1 > used_) used_ = reg + 1;
  }

  // Sends the registers from the first up to the last one written.
  HResult Send(gfx::CDevice9* device, bool pixel) const {
    // No value arrived, as with a count of 0: success without a device call.
    if (used_ == 0) return S_OK;
    const uint32_t start = c_.registerIndex;
    switch (c_.registerSet) {
      case gfx::kRegisterSetFloat4: {
        // The bits are copied into a typed vector, since reading the words through a float pointer
        // would break the aliasing rules. The count passed on is in registers, not in components.
        std::vector<float> data(words_.size());
        std::memcpy(data.data(), words_.data(), words_.size() * 4);
        return pixel ? device->SetPixelShaderConstantF(start, data.data(), used_)
                     : device->SetVertexShaderConstantF(start, data.data(), used_);
      }
      case gfx::kRegisterSetInt4: {
        std::vector<int32_t> data(words_.size());
        std::memcpy(data.data(), words_.data(), words_.size() * 4);
        return pixel ? device->SetPixelShaderConstantI(start, data.data(), used_)
                     : device->SetVertexShaderConstantI(start, data.data(), used_);
      }
      default: {
        std::vector<int32_t> data(words_.size());
        std::memcpy(data.data(), words_.data(), words_.size() * 4);
        return pixel ? device->SetPixelShaderConstantB(start, data.data(), used_)
                     : device->SetVertexShaderConstantB(start, data.data(), used_);
      }
    }
  }

 private:
  // Held by reference, so the image must not outlive the constant.
  const gfx::ShaderConstant& c_;
  uint32_t width_;
  // Declared after width_ because members are initialized in declaration order and its size
  // depends on that width.
  std::vector<uint32_t> words_;
  uint32_t used_ = 0;
};

// Samplers and the classes numbered after the column matrix, such as structs, are refused. Members
// of a struct are set through their own handles.
bool TakesValues(const gfx::ShaderConstant& c) {
  return c.registerSet != gfx::kRegisterSetSampler && c.cls <= gfx::kClassMatrixColumns &&
         (c.type == gfx::kTypeFloat || c.type == gfx::kTypeInt || c.type == gfx::kTypeBool);
}

// Writes values into the constant in its logical order (element by
// element, each row by row) and sends the registers they reach.
// `value(n, &v)` gives the n-th value, false past the caller's last.
template <class Source>
HResult Pack(gfx::CDevice9* device, bool pixel, const gfx::ShaderConstant& c, Source value) {
  if (!device || !TakesValues(c)) return D3DERR_INVALIDCALL;
  RegisterImage image(c);
  const uint32_t perElement = uint32_t{c.rows} * c.columns;
  uint64_t n = 0;
  for (uint32_t e = 0; e < c.elements; ++e) {
    // The value index advances even when a value has no register, so later elements still get
    // their own values. With zero columns this loop does not run, which keeps the divisions below
    // from dividing by zero.
    for (uint32_t i = 0; i < perElement; ++i, ++n) {
      Value v;
      // Too few values is not an error: what has been placed is sent, and registers beyond it keep
      // their contents on the device.
      if (!value(n, &v)) return image.Send(device, pixel);
      uint32_t reg = 0, component = 0;
      if (RegisterOf(c, e, i / c.columns, i % c.columns, &reg, &component)) {
        image.Put(reg, component, ToConstantType(v, c.type));
      }
    }
  }
  // Values beyond the constant's size are never asked for, so a count that is too large is
  // harmless.
  return image.Send(device, pixel);
}

}  // namespace

// --- 3. The setters ---

namespace {

// The closure copies the pointer, not the array, which is enough because Pack finishes before the
// setter returns. The kind is passed in because ints and bools both arrive as int32_t.
template <class T>
auto FromArray(const T* values, uint32_t count, Kind kind) {
  return [=](uint64_t n, Value* v) {
    if (n >= count) return false;
    // Must be resolved at compile time: for the other type each branch would be a narrowing
    // conversion inside braces, which does not compile.
    if constexpr (std::is_same_v<T, float>) {
      *v = {kind, values[n], 0};
    } else {
      *v = {kind, 0, values[n]};
    }
    return true;
  };
}

}  // namespace

// On a four-component float vector this sets x and sends zeros for y, z and w, as the whole
// register is sent.
HResult CConstantTable::SetFloat(gfx::CDevice9* device, ConstantHandle constant, float value) {
  return SetFloatArray(device, constant, &value, 1);
}

HResult CConstantTable::SetFloatArray(gfx::CDevice9* device, ConstantHandle constant,
                                      const float* values, uint32_t count) {
  const ConstantRecord* r = Find(constant);
  // Null values are accepted when the count is 0.
  if (!r || (count && !values)) return D3DERR_INVALIDCALL;
  // The shader version picks the pixel or the vertex registers of the device.
  return Pack(device, gfx::IsPixelShaderVersion(table_.version), *r->constant,
              FromArray(values, count, Kind::kFloat));
}

HResult CConstantTable::SetInt(gfx::CDevice9* device, ConstantHandle constant, int32_t value) {
  return SetIntArray(device, constant, &value, 1);
}

HResult CConstantTable::SetIntArray(gfx::CDevice9* device, ConstantHandle constant,
                                    const int32_t* values, uint32_t count) {
  const ConstantRecord* r = Find(constant);
  if (!r || (count && !values)) return D3DERR_INVALIDCALL;
  return Pack(device, gfx::IsPixelShaderVersion(table_.version), *r->constant,
              FromArray(values, count, Kind::kInt));
}

HResult CConstantTable::SetBool(gfx::CDevice9* device, ConstantHandle constant, bool value) {
  const int32_t v = value ? 1 : 0;
  return SetBoolArray(device, constant, &v, 1);
}

// Values are passed on as given: 5 becomes 1 in a bool constant but 5.0 in a float one.
HResult CConstantTable::SetBoolArray(gfx::CDevice9* device, ConstantHandle constant,
                                     const int32_t* values, uint32_t count) {
  const ConstantRecord* r = Find(constant);
  if (!r || (count && !values)) return D3DERR_INVALIDCALL;
  return Pack(device, gfx::IsPixelShaderVersion(table_.version), *r->constant,
              FromArray(values, count, Kind::kBool));
}

HResult CConstantTable::SetVector(gfx::CDevice9* device, ConstantHandle constant,
                                  const Vector4* value) {
  return SetVectorArray(device, constant, value, 1);
}

HResult CConstantTable::SetVectorArray(gfx::CDevice9* device, ConstantHandle constant,
                                       const Vector4* values, uint32_t count) {
  const ConstantRecord* r = Find(constant);
  if (!r || (count && !values)) return D3DERR_INVALIDCALL;
  const gfx::ShaderConstant& c = *r->constant;
  // Matrices are refused here, as each Vector4 stands for one whole element.
  if (c.cls != gfx::kClassScalar && c.cls != gfx::kClassVector) return D3DERR_INVALIDCALL;
  const uint32_t columns = c.columns;
  return Pack(device, gfx::IsPixelShaderVersion(table_.version), c,
              [=](uint64_t n, Value* v) {
                // Each element starts at a new Vector4 and leaves its surplus components unused.
                // For a float3 array, n = 4 is element 1, component 1, so values[1].y is read.
                const uint64_t element = n / columns;
                if (element >= count) return false;
                const Vector4& from = values[element];
                const float parts[4] = {from.x, from.y, from.z, from.w};
                *v = {Kind::kFloat, parts[n % columns], 0};
                return true;
              });
}

HResult CConstantTable::SetMatrix(gfx::CDevice9* device, ConstantHandle constant,
                                  const Matrix* value) {
  return SetMatrixArray(device, constant, value, 1);
}

HResult CConstantTable::SetMatrixArray(gfx::CDevice9* device, ConstantHandle constant,
                                       const Matrix* values, uint32_t count) {
  const ConstantRecord* r = Find(constant);
  if (!r || (count && !values)) return D3DERR_INVALIDCALL;
  const gfx::ShaderConstant& c = *r->constant;
  if (c.cls != gfx::kClassMatrixRows && c.cls != gfx::kClassMatrixColumns) {
    return D3DERR_INVALIDCALL;
  }
  const uint32_t perElement = uint32_t{c.rows} * c.columns;
  const uint32_t columns = c.columns;
  return Pack(device, gfx::IsPixelShaderVersion(table_.version), c,
              [=](uint64_t n, Value* v) {
                // The source is read row by row for both matrix classes; RegisterOf does the
                // transposing for column matrices. For a 3x3 constant, n = 7 reads m[2][1] of the
                // first matrix.
                const uint64_t element = n / perElement;
                if (element >= count) return false;
                const uint32_t i = static_cast<uint32_t>(n % perElement);
                *v = {Kind::kFloat, values[element].m[i / columns][i % columns], 0};
                return true;
              });
}

HResult CConstantTable::SetValue(gfx::CDevice9* device, ConstantHandle constant,
                                 const void* data, uint32_t bytes) {
  const ConstantRecord* r = Find(constant);
  // The data is taken as 4-byte words, so a partial word is refused. Fewer bytes than the constant
  // holds is fine and sets only its leading values.
  if (!r || (bytes && !data) || bytes % 4 != 0) return D3DERR_INVALIDCALL;
  const gfx::ShaderConstant& c = *r->constant;
  if (bytes > c.bytes) return D3DERR_INVALIDCALL;
  // The words are read as the constant's own type. Types other than float, int and bool also end
  // up as kBool here, but Pack turns them away before reading a value.
  const Kind kind = c.type == gfx::kTypeFloat ? Kind::kFloat
                    : c.type == gfx::kTypeInt ? Kind::kInt
                                              : Kind::kBool;
  const auto* bytesIn = static_cast<const uint8_t*>(data);
  const uint32_t count = bytes / 4;
  return Pack(device, gfx::IsPixelShaderVersion(table_.version), c,
              [=](uint64_t n, Value* v) {
                if (n >= count) return false;
                uint32_t word;
                // Copied out because the caller's data need not be aligned to 4 bytes.
                std::memcpy(&word, bytesIn + n * 4, 4);
                if (kind == Kind::kFloat) {
                  float f;
                  std::memcpy(&f, &word, 4);
                  *v = {kind, f, 0};
                } else {
                  *v = {kind, 0, static_cast<int32_t>(word)};
                }
                return true;
              });
}

}  // namespace pf::dx
