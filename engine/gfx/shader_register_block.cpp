/*
 * Keeps shader constant values in blocks of entries, one entry per named parameter, and sends them
 * to Direct3D 9. A chain of name nodes fixes each entry's index, type and per-stage slot. Setters
 * store values, inline or in a bound buffer, and record the change in the block's dirty mask and,
 * for arrays, in the entry's element range. Binding to a pass turns slots into constant handles or
 * register codes and marks what the new binding has yet to receive. Uploading comes last, since it
 * reads the stored values, the bound passes and those ranges together.
 */
#include "engine/gfx/shader_register_block.h"

#include <algorithm>
#include <cstring>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_hl_shader.h"
#include "pf/gfx.h"

namespace hxgl {

namespace {

// Entry i owns bit i of the dirty, bound, active and upload masks, so an entry index has to stay
// below 64.
constexpr uint64_t Bit(uint32_t i) { return uint64_t{1} << i; }

// Decides whether an entry needs a bound buffer. For example, a FLOAT4 with count 1 does, a FLOAT4
// with count 0 does not, an INT with count 3 stays inline and an INT with count 5 needs a buffer.
bool IsArrayType(uint32_t type, uint32_t count) {
  // Matrices and arrays take buffers; small int and bool arrays live inline.
  return type == SHADER_REG_MATRIX || count > 4 ||
         (count >= 1 && type != SHADER_REG_INT && type != SHADER_REG_BOOL);
}

// Tells whether there is memory to read or write: an inline entry has its own, and the buffer
// kinds need a non-null pointer.
bool HasStorage(const S_SHADER_REG_ENTRY& e) {
  return e.kind == SHADER_REG_KIND_INLINE || (e.kind != SHADER_REG_KIND_EMPTY && e.data != nullptr);
}

// An entry counts as bound to a stage through either a constant-table handle or a raw register
// code; -1 is the code for no register.
bool VertexBound(const S_SHADER_REG_ENTRY& e) {
  return e.vertexHandle != nullptr || e.vertexCode != -1;
}
bool PixelBound(const S_SHADER_REG_ENTRY& e) { return e.pixelHandle != nullptr || e.pixelCode != -1; }

// The elements a value occupies: inline room or the bound bytes.
uint32_t Capacity(const S_SHADER_REG_ENTRY& e) {
  const uint32_t size = ShaderRegElementSize(e.type);
  // Unknown types have size 0 and must leave here, before the divisions below. A partial last
  // element does not count: 40 bytes of FLOAT3 hold 40 / 12 = 3 elements.
  if (size == 0) return 0;
  if (e.kind == SHADER_REG_KIND_INLINE) return sizeof(e.value) / size;
  return e.data != nullptr ? e.dataBytes / size : 0;
}

uint8_t* Storage(S_SHADER_REG_ENTRY& e) {
  return e.kind == SHADER_REG_KIND_INLINE ? e.value : static_cast<uint8_t*>(e.data);
}

// Sets only the entry's bit. The element range of an array is kept separately by the callers.
void SetDirty(ShaderRegisterBlock* block, int32_t i) { block->dirty |= Bit(static_cast<uint32_t>(i)); }

// Stores `bytes` inline when they differ from the inline value by `equal`.
template <typename Equal>
bool StoreInline(ShaderRegisterBlock* block, int32_t i, const void* value, uint32_t bytes,
                 Equal equal) {
  // The result tells whether anything was stored, so a missing block, a missing entry and an equal
  // value all give false. The callers pass at most 16 bytes.
  S_SHADER_REG_ENTRY* e = block != nullptr ? block->Entry(i) : nullptr;
  if (e == nullptr) return false;
  // The comparison counts only while the entry is inline. An entry of another kind is always
  // written and becomes inline, so the value replaces the buffer as the source of uploads.
  if (e->kind == SHADER_REG_KIND_INLINE && equal(e->value)) return false;
  SetDirty(block, i);
  std::memcpy(e->value, value, bytes);
  e->kind = SHADER_REG_KIND_INLINE;
  return true;
}

// Compares as floats and not as bits: a NaN never equals itself, so storing one marks the entry
// dirty every time, while -0.0 over 0.0 counts as no change. The copy through memcpy avoids
// reading the byte storage as a float directly.
bool FloatsEqual(const uint8_t* stored, const float* values, uint32_t n) {
  for (uint32_t k = 0; k < n; ++k) {
    float s;
    std::memcpy(&s, stored + 4 * k, 4);
    if (!(s == values[k])) return false;
  }
  return true;
}

bool SetArray(const void* values, ShaderRegisterBlock* block, int32_t i, uint32_t n,
              uint32_t elementSize) {
  // Array data needs storage beforehand. Matrices and other array entries start empty, so this
  // fails until a buffer has been bound to them.
  S_SHADER_REG_ENTRY* e = block != nullptr ? block->Entry(i) : nullptr;
  if (e == nullptr || !HasStorage(*e) || values == nullptr) return false;
  const uint32_t size = ShaderRegElementSize(e->type);
  if (size == 0) return false;
  // Elements are copied at the entry's own element size, so a caller's
  // narrower type cannot overrun the storage.
  const uint32_t copy = std::min(n, Capacity(*e));
  std::memcpy(Storage(*e), values, size_t{copy} * std::min(size, elementSize));
  SetDirty(block, i);
  // Extends the range from element 0 to the farther of the old end and n, so a pending tail is not
  // lost: an old range 5..8 and n = 3 give 0..8. The end is not cut to the storage here; the
  // upload limits it to the entry's count.
  const uint32_t end = std::max<uint32_t>(e->dirtyFirst + e->dirtyCount, n);
  e->dirtyFirst = 0;
  e->dirtyCount = static_cast<uint16_t>(std::min<uint32_t>(end, 0xFFFF));
  return true;
}

// Shared by the three ways of binding a buffer. Only the pointer is kept, so the caller's memory
// has to stay valid while it is bound. Entries that live inline are refused.
bool BindBuffer(int32_t i, ShaderRegisterBlock* block, void* data, uint32_t bytes, uint16_t kind) {
  S_SHADER_REG_ENTRY* e = block != nullptr ? block->Entry(i) : nullptr;
  if (e == nullptr || !IsArrayType(e->type, e->nameCount)) return false;
  // Null unbinds: the entry goes back to empty with its declared count, and its dirty state is
  // dropped because there is nothing left to send.
  if (data == nullptr) {
    e->kind = SHADER_REG_KIND_EMPTY;
    e->data = nullptr;
    e->dataBytes = 0;
    e->count = e->nameCount;
    e->dirtyFirst = e->dirtyCount = 0;
    block->dirty &= ~Bit(static_cast<uint32_t>(i));
    return true;
  }
  // The count follows the buffer and not the declaration: 100 bytes of FLOAT4 give 6 elements. It
  // is capped to fit the 16-bit field.
  const uint32_t count = std::min<uint32_t>(bytes / ShaderRegElementSize(e->type), 0xFFFF);
  e->kind = kind;
  e->data = data;
  e->dataBytes = bytes;
  e->count = static_cast<uint16_t>(count);
  // Cuts a pending range to the new buffer: first 2 with count 8 on a buffer of 6 elements becomes
  // first 2 with count 4. Binding sets no dirty bit by itself, so the contents have to be marked
  // by a setter, a range mark or a later pass binding.
  const uint32_t end = std::min<uint32_t>(e->dirtyFirst + e->dirtyCount, count);
  if (e->dirtyFirst >= end) {
    e->dirtyFirst = e->dirtyCount = 0;
  } else {
    e->dirtyCount = static_cast<uint16_t>(end - e->dirtyFirst);
  }
  return true;
}

// Walks the entries a binding visits: the active list of the object block,
// else every entry.
template <typename Fn>
void ForEachWalked(ShaderRegisterBlock* block, Fn fn) {
  if (block->active != nullptr) {
    const uint32_t n = std::min<uint32_t>(block->active->count, sizeof(block->active->indices));
    for (uint32_t k = 0; k < n; ++k) {
      const uint32_t i = block->active->indices[k];
      // List entries beyond the block's own entries are skipped, so a list made for a larger block
      // does not index past the end.
      if (i < block->entryCount) fn(i, block->Entries()[i]);
    }
    return;
  }
  for (uint32_t i = 0; i < block->entryCount; ++i) fn(i, block->Entries()[i]);
}

// Pointers to the members that differ between the vertex and the pixel stage, so that binding and
// register assignment are written once and work on either side.
struct StageFields {
  pf::dx::ConstantHandle S_SHADER_REG_ENTRY::*handle;
  int16_t S_SHADER_REG_ENTRY::*code;
  uint16_t S_SHADER_REG_ENTRY::*rows;
  int16_t S_SHADER_REG_ENTRY::*slot;
  S_SHADER_PASS_OBJECT* ShaderRegisterBlock::*pass;
};
constexpr StageFields kVertexFields{&S_SHADER_REG_ENTRY::vertexHandle, &S_SHADER_REG_ENTRY::vertexCode,
                                    &S_SHADER_REG_ENTRY::vertexRows, &S_SHADER_REG_ENTRY::vertexSlot,
                                    &ShaderRegisterBlock::vertexPass};
constexpr StageFields kPixelFields{&S_SHADER_REG_ENTRY::pixelHandle, &S_SHADER_REG_ENTRY::pixelCode,
                                   &S_SHADER_REG_ENTRY::pixelRows, &S_SHADER_REG_ENTRY::pixelSlot,
                                   &ShaderRegisterBlock::pixelPass};

void BindBlock(ShaderRegisterBlock* block, S_SHADER_PASS_OBJECT* pass, uint32_t first, bool force,
               const StageFields& f) {
  if (block == nullptr) return;
  // With no pass, or with first at or past its bindings, every slot of this stage is treated as
  // unbound below.
  const bool none = pass == nullptr || first >= pass->bindingCount;
  ForEachWalked(block, [&](uint32_t i, S_SHADER_REG_ENTRY& e) {
    // A negative slot means that the stage does not use this parameter. Slots are numbered
    // densely, so first + slot is the parameter's place in the pass's binding array.
    if (e.*f.slot < 0) return;
    const uint32_t at = first + static_cast<uint32_t>(e.*f.slot);
    const S_SHADER_PASS_BINDING* b = (!none && at < pass->bindingCount) ? &pass->bindings[at] : nullptr;
    if (b == nullptr || (b->handle == nullptr && b->code == -1)) {
      e.*f.handle = nullptr;
      e.*f.code = -1;
      e.*f.rows = 0;
    } else {
      // For a single value (count 0) the rows are stored as 0. Its upload goes by the dirty bit
      // alone and ignores the element range.
      const uint32_t elements = e.count != 0 ? b->rows : 0;
      const uint32_t previous = e.*f.rows;
      // A forced bind, a first bind or a different register means that the new target holds
      // nothing useful, so the whole reachable part is marked from element 0.
      if (force || e.*f.code == -1 || b->code != e.*f.code) {
        e.dirtyFirst = 0;
        e.dirtyCount = static_cast<uint16_t>(std::min<uint32_t>(elements, e.count));
        if (e.kind != SHADER_REG_KIND_EMPTY) SetDirty(block, static_cast<int32_t>(i));
        e.*f.code = b->code;
      } else if (elements > previous) {
        // Only the newly reachable elements need sending.
        const uint32_t reach = std::min<uint32_t>(elements, e.count);
        // Same register but more rows: with 4 rows before, 10 now and 8 elements, the range
        // becomes 4..8. Elements before 4 were covered by the earlier binding. A range still
        // pending is merged in, giving one run that covers both.
        uint32_t start = std::min<uint32_t>(previous, e.count);
        uint32_t end = reach;
        if (e.dirtyCount != 0) {
          start = std::min<uint32_t>(start, e.dirtyFirst);
          end = std::max<uint32_t>(end, e.dirtyFirst + e.dirtyCount);
        }
        if (end > start) {
          e.dirtyFirst = static_cast<uint16_t>(start);
          e.dirtyCount = static_cast<uint16_t>(end - start);
          if (e.kind != SHADER_REG_KIND_EMPTY) SetDirty(block, static_cast<int32_t>(i));
        }
      }
      e.*f.handle = b->handle;
      e.*f.rows = static_cast<uint16_t>(elements);
    }
    // Both stages are tested because they share one bound bit: losing the vertex binding must not
    // clear it while the pixel binding remains.
    if (VertexBound(e) || PixelBound(e)) {
      block->bound |= Bit(i);
    } else {
      block->bound &= ~Bit(i);
    }
  });
  // Only listed entries were visited, so bits left from an earlier walk over other entries are
  // masked out here.
  if (block->active != nullptr) block->bound &= block->active->mask;
  block->*f.pass = pass;
}

// --- upload ---

pf::dx::CConstantTable* ConstantsOf(const S_SHADER_PASS_OBJECT* pass) {
  if (pass == nullptr) return nullptr;
  if (pass->vertexShader != nullptr) return pass->vertexShader->constants;
  if (pass->pixelShader != nullptr) return pass->pixelShader->constants;
  return nullptr;
}

const uint8_t* ValueBytes(const S_SHADER_REG_ENTRY& e) {
  return e.kind == SHADER_REG_KIND_INLINE ? e.value : static_cast<const uint8_t*>(e.data);
}

void UploadThroughTable(pf::gfx::CDevice9* dev, pf::dx::CConstantTable* table,
                        pf::dx::ConstantHandle h, const S_SHADER_REG_ENTRY& e, uint32_t rows) {
  const uint8_t* v = ValueBytes(e);
  if (v == nullptr) return;
  // Count 0 marks a single value, which goes through the typed setter of the table. For arrays,
  // see the element count below.
  if (e.count == 0) {
    switch (e.type) {
      case SHADER_REG_FLOAT: {
        float x;
        std::memcpy(&x, v, 4);
        table->SetFloat(dev, h, x);
        break;
      }
      case SHADER_REG_FLOAT2: table->SetValue(dev, h, v, 8); break;
      case SHADER_REG_FLOAT3: table->SetValue(dev, h, v, 12); break;
      case SHADER_REG_FLOAT4: table->SetVector(dev, h, reinterpret_cast<const pf::dx::Vector4*>(v)); break;
      case SHADER_REG_INT: {
        int32_t n;
        std::memcpy(&n, v, 4);
        table->SetInt(dev, h, n);
        break;
      }
      case SHADER_REG_BOOL: {
        int32_t n;
        std::memcpy(&n, v, 4);
        table->SetBool(dev, h, n != 0);
        break;
      }
      case SHADER_REG_MATRIX: table->SetMatrix(dev, h, reinterpret_cast<const pf::dx::Matrix*>(v)); break;
      default: break;
    }
    return;
  }
  // The array calls write from the start of the constant, so elements 0 to c are sent even when
  // the range starts later. With a dirty range 4..8, 10 rows and 8 elements, c is 8. Limiting by
  // rows and count keeps the call inside both the shader's array and the stored data.
  const uint32_t c = std::min<uint32_t>(e.dirtyFirst + e.dirtyCount, std::min<uint32_t>(rows, e.count));
  if (c == 0) return;
  switch (e.type) {
    case SHADER_REG_FLOAT: table->SetFloatArray(dev, h, reinterpret_cast<const float*>(v), c); break;
    case SHADER_REG_FLOAT2: table->SetValue(dev, h, v, 8 * c); break;
    case SHADER_REG_FLOAT3: table->SetValue(dev, h, v, 12 * c); break;
    case SHADER_REG_FLOAT4:
      table->SetVectorArray(dev, h, reinterpret_cast<const pf::dx::Vector4*>(v), c);
      break;
    case SHADER_REG_INT: table->SetIntArray(dev, h, reinterpret_cast<const int32_t*>(v), c); break;
    case SHADER_REG_BOOL: table->SetBoolArray(dev, h, reinterpret_cast<const int32_t*>(v), c); break;
    case SHADER_REG_MATRIX:
      table->SetMatrixArray(dev, h, reinterpret_cast<const pf::dx::Matrix*>(v), c);
      break;
    default: break;
  }
}

// The float, integer and boolean register writers of one stage, so that the register upload can
// serve both stages.
struct RegisterSetters {
  pf::HResult (pf::gfx::CDevice9::*f)(uint32_t, const float*, uint32_t);
  pf::HResult (pf::gfx::CDevice9::*i)(uint32_t, const int32_t*, uint32_t);
  pf::HResult (pf::gfx::CDevice9::*b)(uint32_t, const int32_t*, uint32_t);
};
constexpr RegisterSetters kVertexSetters{&pf::gfx::CDevice9::SetVertexShaderConstantF,
                                         &pf::gfx::CDevice9::SetVertexShaderConstantI,
                                         &pf::gfx::CDevice9::SetVertexShaderConstantB};
constexpr RegisterSetters kPixelSetters{&pf::gfx::CDevice9::SetPixelShaderConstantF,
                                        &pf::gfx::CDevice9::SetPixelShaderConstantI,
                                        &pf::gfx::CDevice9::SetPixelShaderConstantB};

// Writes elements [from, to) from register (code & 0xfff) + from; float
// registers go in runs of consecutive rows.
void UploadByRegister(pf::gfx::CDevice9* dev, const RegisterSetters& s, int16_t code,
                      const S_SHADER_REG_ENTRY& e, uint32_t from, uint32_t to) {
  const uint8_t* v = ValueBytes(e);
  if (v == nullptr) return;
  const uint32_t size = ShaderRegElementSize(e.type);
  // The code packs the register set above bit 12 and the register number below it: 0x2010 means
  // set 2, register 16.
  const int32_t set = code >> 12;
  constexpr uint32_t kRun = 64;
  float rows[kRun * 4];
  uint32_t pending = 0;
  // A matrix takes four registers, so starting at element 2 from register 16 means register 16 + 2
  // x 4 = 24.
  uint32_t reg = static_cast<uint32_t>(code & 0xfff) + from * (e.type == SHADER_REG_MATRIX ? 4 : 1);
  // Sends the gathered rows and moves reg past them, so reg is always the register of the first
  // row not yet sent.
  auto flush = [&] {
    if (pending == 0) return;
    (dev->*s.f)(reg, rows, pending);
    reg += pending;
    pending = 0;
  };
  for (uint32_t k = from; k < to; ++k) {
    const uint8_t* element = v + size_t{k} * size;
    int32_t n = 0;
    if (e.type == SHADER_REG_INT || e.type == SHADER_REG_BOOL) std::memcpy(&n, element, 4);
    // The path depends on both the parameter's type and the set its register lies in. Either one
    // alone is not enough, since an INT or BOOL may have been placed in float registers and is
    // then converted below. Both are fixed for the whole call, so every element takes the same
    // path.
    const bool intRegister = (e.type == SHADER_REG_INT && set == kShaderRegSetInt) ||
                             (e.type == SHADER_REG_BOOL && set != kShaderRegSetFloat);
    if (intRegister) {
      flush();
      if (e.type == SHADER_REG_BOOL && set == kShaderRegSetBool) {
        const int32_t one = n != 0 ? 1 : 0;
        (dev->*s.b)(reg, &one, 1);
      } else {
        const int32_t value = e.type == SHADER_REG_BOOL ? (n != 0 ? 1 : 0) : n;
        // An integer register holds four components, which a shader loop reads as iteration count,
        // start and step. The value goes in as the count, with start 0 and step 1.
        const int32_t row[4] = {value, 0, 1, 0};
        (dev->*s.i)(reg, row, 1);
      }
      ++reg;
      continue;
    }
    const uint32_t needed = e.type == SHADER_REG_MATRIX ? 4 : 1;
    // Flushes before the row buffer would overflow. Twenty matrices make 80 rows and go out as 64
    // and then 16; since 64 is a multiple of 4, a matrix is never split.
    if (pending + needed > kRun) flush();
    float* out = rows + pending * 4;
    if (e.type == SHADER_REG_MATRIX) {
      float m[16];
      std::memcpy(m, element, 64);
      // Transposes the matrix, so each register receives one column of the stored matrix: elements
      // 12, 13, 14 and 15 become the w components of the four rows.
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[r * 4 + c] = m[c * 4 + r];
    } else if (e.type == SHADER_REG_INT || e.type == SHADER_REG_BOOL) {
      const float x = e.type == SHADER_REG_BOOL ? (n != 0 ? 1.0f : 0.0f) : static_cast<float>(n);
      out[0] = out[1] = out[2] = out[3] = x;
    } else {
      // Unused components are cleared, so a FLOAT2 arrives as x, y, 0, 0. A single float is copied
      // to all four components instead, so the shader may read it through any of them.
      out[0] = out[1] = out[2] = out[3] = 0.0f;
      std::memcpy(out, element, size);
      if (e.type == SHADER_REG_FLOAT) out[1] = out[2] = out[3] = out[0];
    }
    pending += needed;
  }
  flush();
}

// The handle has priority over the register code. With a handle but no constant table nothing is
// sent, and the code is not tried instead.
void UploadSide(pf::gfx::CDevice9* dev, const S_SHADER_PASS_OBJECT* pass, const RegisterSetters& s,
                pf::dx::ConstantHandle handle, int16_t code, uint16_t rows, const S_SHADER_REG_ENTRY& e) {
  if (handle != nullptr) {
    if (pf::dx::CConstantTable* table = ConstantsOf(pass)) UploadThroughTable(dev, table, handle, e, rows);
    return;
  }
  if (code == -1) return;
  if (e.count == 0) {
    UploadByRegister(dev, s, code, e, 0, 1);
    return;
  }
  // Unlike the table path, registers can be written from the middle, so only the dirty part goes
  // out: range 4..8 with 6 rows and 8 elements sends elements 4 and 5.
  const uint32_t to = std::min<uint32_t>(e.dirtyFirst + e.dirtyCount, std::min<uint32_t>(rows, e.count));
  if (to > e.dirtyFirst) UploadByRegister(dev, s, code, e, e.dirtyFirst, to);
}

void Upload(ShaderRegisterBlock* block, CDX9GraphicsDevice* device, uint64_t mask, bool vertex,
            bool pixel, bool consume) {
  if (block == nullptr || device == nullptr) return;
  pf::gfx::CDevice9* dev = device->GetD3DDevice();
  if (dev == nullptr) return;
  // The mask comes from the caller and the block's dirty bits are not consulted here. The loop
  // ends as soon as no higher bit of the mask is set.
  for (uint32_t i = 0; i < block->entryCount && mask >> i != 0; ++i) {
    if ((mask & Bit(i)) == 0) continue;
    S_SHADER_REG_ENTRY& e = block->Entries()[i];
    if (HasStorage(e)) {
      if (vertex) UploadSide(dev, block->vertexPass, kVertexSetters, e.vertexHandle, e.vertexCode, e.vertexRows, e);
      if (pixel) UploadSide(dev, block->pixelPass, kPixelSetters, e.pixelHandle, e.pixelCode, e.pixelRows, e);
    }
    // Cleared even for an entry without storage. Without consume the dirty state stays, which lets
    // the two stages be uploaded by separate calls.
    if (consume) {
      e.dirtyFirst = e.dirtyCount = 0;
      block->dirty &= ~Bit(i);
    }
  }
}

// Sets (mark) or tests bits [reg, reg + count) of a register set.
bool WalkRange(int32_t code, S_SHADER_REGISTER_BITMAP* bitmap, uint32_t count, bool mark) {
  const int32_t set = code >> 12;
  const uint32_t reg = static_cast<uint32_t>(code & 0xfff);
  if (set == kShaderRegSetBool || set == kShaderRegSetInt) {
    uint32_t& word = set == kShaderRegSetBool ? bitmap->boolRegisters : bitmap->intRegisters;
    bool taken = false;
    // Registers past 31 are ignored: one word holds the whole boolean or integer set. The walk
    // does not stop at a taken bit, because marking has to cover the full range.
    for (uint32_t r = reg; r < reg + count && r < 32; ++r) {
      taken |= (word >> r & 1u) != 0;
      if (mark) word |= 1u << r;
    }
    return taken;
  }
  if (set != kShaderRegSetFloat) return false;
  bool taken = false;
  // The bitmap's 64 words of 64 bits make 4096 registers, which is what the 12-bit register number
  // can address. Register 70 is bit 6 of word 1.
  for (uint32_t r = reg; r < reg + count && r / 64 < 64; ++r) {
    uint64_t& word = bitmap->floatRegisters[r / 64];
    taken |= (word >> (r & 63) & 1u) != 0;
    if (mark) word |= Bit(r & 63);
  }
  return taken;
}

}  // namespace

// Bytes per element, indexed by type. A type outside the table gives 0, which callers have to test
// before dividing.
uint32_t ShaderRegElementSize(uint32_t type) {
  static constexpr uint32_t kSizes[8] = {0, 4, 8, 12, 16, 4, 4, 64};
  return type < 8 ? kSizes[type] : 0;
}

// The head node has to carry the highest base, as its base plus its count is taken as the size of
// the whole chain: base 10 with count 5 gives 15 entries.
uint32_t CountChainEntries(const S_SHADER_REG_NAME_NODE* chain) {
  return chain != nullptr ? chain->base + chain->count : 0;
}

size_t ShaderRegisterBlockSize(uint32_t entries) {
  return sizeof(ShaderRegisterBlock) + size_t{entries} * sizeof(S_SHADER_REG_ENTRY);
}

// Header, entries and the extra bytes share one allocation, so freeing the block frees all of
// them. The caller owns the first reference. Null comes back for too many entries, no allocator or
// a failed allocation.
ShaderRegisterBlock* CreateRegisterBlock(const S_SHADER_REG_NAME_NODE* chain,
                                         IMemoryAllocator* allocator, uint32_t extraBytes) {
  const uint32_t entries = CountChainEntries(chain);
  if (entries > kMaxShaderRegEntries) return nullptr;
  if (allocator == nullptr) allocator = GetSystemAllocator();
  if (allocator == nullptr) return nullptr;
  const size_t bytes = ShaderRegisterBlockSize(entries) + extraBytes;
  // The memory has to start zeroed, since the initialisation below leaves members such as the
  // active list untouched.
  void* memory = allocator->AllocZeroed(static_cast<uint32_t>(bytes), MakeAllocTag(ALLOC_KIND_SHADER));
  if (memory == nullptr) return nullptr;
  auto* block = static_cast<ShaderRegisterBlock*>(memory);
  InitRegisterEntries(block, chain);
  block->allocator = allocator;
  block->refCount = 1;
  return block;
}

// Also usable on a block that was not allocated here: it does not touch the allocator, the
// reference count or the active list.
void InitRegisterEntries(ShaderRegisterBlock* block, const S_SHADER_REG_NAME_NODE* chain) {
  if (block == nullptr) return;
  const uint32_t entries = std::min(CountChainEntries(chain), kMaxShaderRegEntries);
  block->dirty = block->bound = 0;
  block->vertexPass = block->pixelPass = nullptr;
  block->names = chain;
  block->entryCount = entries;
  S_SHADER_REG_ENTRY* e = block->Entries();
  for (uint32_t i = 0; i < entries; ++i) {
    e[i] = S_SHADER_REG_ENTRY{};
    // Zero is a valid register code and a valid slot, so "none" has to be written as -1 after the
    // entry is cleared.
    e[i].vertexCode = e[i].pixelCode = -1;
    e[i].vertexSlot = e[i].pixelSlot = -1;
  }
  // Names first, deepest node (lowest base) last written over by nothing:
  // every index has exactly one name in a well-formed chain.
  uint8_t stages[kMaxShaderRegEntries] = {};
  for (const S_SHADER_REG_NAME_NODE* node = chain; node != nullptr; node = node->next) {
    for (uint32_t k = 0; k < node->count; ++k) {
      const uint32_t i = node->base + k;
      if (i >= entries || node->names == nullptr) continue;
      const S_SHADER_REG_NAME& name = node->names[k];
      e[i].type = name.type;
      e[i].count = e[i].nameCount = name.count;
      // Array entries start empty and cannot be set until a buffer is bound, while single values
      // and small integer arrays are writable at once.
      e[i].kind = (name.type == SHADER_REG_MATRIX || IsArrayType(name.type, name.count))
                      ? SHADER_REG_KIND_EMPTY
                      : SHADER_REG_KIND_INLINE;
      stages[i] = name.stageMask;
    }
  }
  // Slots are handed out in a second pass because they must rise with the entry index, while the
  // chain runs from high bases to low ones. Stage masks of vertex, pixel and both give vertex
  // slots 0, -1, 1 and pixel slots -1, 0, 1.
  block->vertexSlots = block->pixelSlots = 0;
  for (uint32_t i = 0; i < entries; ++i) {
    if (stages[i] & kShaderStageVertex) e[i].vertexSlot = static_cast<int16_t>(block->vertexSlots++);
    if (stages[i] & kShaderStagePixel) e[i].pixelSlot = static_cast<int16_t>(block->pixelSlots++);
  }
}

void AddRefRegisterBlock(ShaderRegisterBlock* block) {
  if (block == nullptr) return;
  GetGlobalResourceLock().Enter();
  ++block->refCount;
  GetGlobalResourceLock().Leave();
}

void ReleaseRegisterBlock(ShaderRegisterBlock* block) {
  if (block == nullptr) return;
  GetGlobalResourceLock().Enter();
  // The count is read under the lock, so only one caller can see it reach 0. The block is freed
  // after the lock is left, and one without an allocator is left to whoever holds its memory.
  const int32_t count = --block->refCount;
  GetGlobalResourceLock().Leave();
  if (count == 0 && block->allocator != nullptr) block->allocator->Free(block);
}

// --- names ---

bool NameEquals(const char* name, const char* candidate) {
  if (name == nullptr || candidate == nullptr) return name == candidate;
  return std::strcmp(name, candidate) == 0;
}

// Relies on bases falling along the chain: the first node whose base is not above the index must
// own it. With bases 10, 4 and 0, index 6 is name 2 of the node at 4. An index past that node's
// count gives null.
const S_SHADER_REG_NAME* FindNameRecord(const S_SHADER_REG_NAME_NODE* chain, uint32_t index) {
  for (const S_SHADER_REG_NAME_NODE* node = chain; node != nullptr; node = node->next) {
    if (node->base <= index) {
      return index - node->base < node->count && node->names != nullptr ? &node->names[index - node->base]
                                                                         : nullptr;
    }
  }
  return nullptr;
}

int32_t FindNameAndNodeIndex(const S_SHADER_REG_NAME_NODE* chain, const char* name) {
  if (name == nullptr) return -1;
  for (const S_SHADER_REG_NAME_NODE* node = chain; node != nullptr; node = node->next) {
    for (uint32_t k = 0; k < node->count && node->names != nullptr; ++k) {
      if (NameEquals(node->names[k].name, name)) {
        // Packs a handle: the entry index in the low 8 bits and the position inside its node,
        // capped at 63, in the bits from 8 up. Position 3 of a node at base 10 gives 13 | 3 << 8 =
        // 781. The search runs from the head, so the first of two equal names wins.
        return static_cast<int32_t>((node->base + k) | std::min<uint32_t>(k, 0x3F) << 8);
      }
    }
  }
  return -1;
}

int32_t FindNameInBlocks(const S_SHADER_REG_NAME_NODE* chain, const char* name) {
  const int32_t found = FindNameAndNodeIndex(chain, name);
  // Drops the position and leaves the plain entry index: 781 becomes 13.
  return found < 0 ? -1 : found & 0xFF;
}

// Turns a cached handle into one that is right for this block, using the cached value only as a
// hint that the name has to confirm. The full string search is the last step.
int32_t ResolveBlockHandle(const ShaderRegisterBlock* block, int32_t cached, const char* name) {
  if (block == nullptr || name == nullptr) return -1;
  if (cached >= 0) {
    const uint32_t g = static_cast<uint32_t>(cached) & 0xFF;
    const uint32_t l = static_cast<uint32_t>(cached) >> 8 & 0x3F;
    const S_SHADER_REG_NAME* record = FindNameRecord(block->names, g);
    if (g < block->entryCount && record != nullptr && NameEquals(record->name, name)) {
      for (const S_SHADER_REG_NAME_NODE* node = block->names; node != nullptr; node = node->next) {
        if (node->base <= g) return static_cast<int32_t>(g | (g - node->base) << 8);
      }
    }
    // The same node may sit at another base in this block's chain, so its position within the node
    // is tried in each node. Handle 781 against a node at base 7 gives entry 10, position 3, or
    // 778.
    for (const S_SHADER_REG_NAME_NODE* node = block->names; node != nullptr; node = node->next) {
      if (l < node->count && node->names != nullptr && NameEquals(node->names[l].name, name)) {
        return static_cast<int32_t>((node->base + l) | l << 8);
      }
    }
  }
  return FindNameAndNodeIndex(block->names, name);
}

// Returns a plain index, without the node position. It tries the handle's index and then its
// position in each node, but has no full search, so a stale handle can give -1 for a name that
// exists. With a null name, an index in range is accepted as it is.
int32_t FindShaderParameterIndex(const ShaderRegisterBlock* block, uint32_t handle, const char* name) {
  if (block == nullptr) return -1;
  const uint32_t g = handle & 0xFF;
  if (g < block->entryCount) {
    if (name == nullptr) return static_cast<int32_t>(g);
    const S_SHADER_REG_NAME* record = FindNameRecord(block->names, g);
    if (record != nullptr && NameEquals(record->name, name)) return static_cast<int32_t>(g);
  }
  if (name == nullptr) return -1;
  const uint32_t l = handle >> 8 & 0x3F;
  for (const S_SHADER_REG_NAME_NODE* node = block->names; node != nullptr; node = node->next) {
    if (node->count > l && node->names != nullptr && NameEquals(node->names[l].name, name)) {
      return static_cast<int32_t>(node->base + l);
    }
  }
  return -1;
}

// --- setters ---

bool SetCachedVec4(ShaderRegisterBlock* block, int32_t i, const float value[4]) {
  return StoreInline(block, i, value, 16, [&](const uint8_t* s) { return FloatsEqual(s, value, 4); });
}

bool SetCachedFloat(ShaderRegisterBlock* block, int32_t i, float x) {
  return StoreInline(block, i, &x, 4, [&](const uint8_t* s) { return FloatsEqual(s, &x, 1); });
}

// Integers are compared by their bits, and BOOL values are stored through here as well, as 32-bit
// integers.
bool SetCachedInt(ShaderRegisterBlock* block, int32_t i, int32_t n) {
  return StoreInline(block, i, &n, 4, [&](const uint8_t* s) { return std::memcmp(s, &n, 4) == 0; });
}

bool SetCachedInts(ShaderRegisterBlock* block, int32_t i, const int32_t* values, uint32_t n) {
  // At most four integers fit inline; more are dropped without an error.
  n = std::min<uint32_t>(n, 4);
  return StoreInline(block, i, values, 4 * n,
                     [&](const uint8_t* s) { return std::memcmp(s, values, 4 * n) == 0; });
}

bool SetShaderRegFloat2(ShaderRegisterBlock* block, int32_t i, float x, float y) {
  const float v[2] = {x, y};
  return StoreInline(block, i, v, 8, [&](const uint8_t* s) { return FloatsEqual(s, v, 2); });
}

bool SetShaderRegFloat3(ShaderRegisterBlock* block, int32_t i, float x, float y, float z) {
  const float v[3] = {x, y, z};
  return StoreInline(block, i, v, 12, [&](const uint8_t* s) { return FloatsEqual(s, v, 3); });
}

bool SetShaderRegFloatArray(const float* values, ShaderRegisterBlock* block, int32_t i, uint32_t n) {
  return SetArray(values, block, i, n, 4);
}
bool SetShaderRegFloat2Array(const float* values, ShaderRegisterBlock* block, int32_t i, uint32_t n) {
  return SetArray(values, block, i, n, 8);
}
bool SetShaderRegFloat3Array(const float* values, ShaderRegisterBlock* block, int32_t i, uint32_t n) {
  return SetArray(values, block, i, n, 12);
}
bool SetShaderRegVec4Array(const float* values, ShaderRegisterBlock* block, int32_t i, uint32_t n) {
  return SetArray(values, block, i, n, 16);
}
bool SetShaderRegMatrixArray(const float* values, ShaderRegisterBlock* block, int32_t i, uint32_t n) {
  return SetArray(values, block, i, n, 64);
}
bool SetShaderRegIntArray(const int32_t* values, ShaderRegisterBlock* block, int32_t i, uint32_t n) {
  return SetArray(values, block, i, n, 4);
}

// Single values are compared and stored inline, so an unchanged one returns false. A matrix goes
// through the array path instead: it needs a bound buffer and is marked dirty without any
// comparison.
bool SetShaderRegValue(const void* values, ShaderRegisterBlock* block, int32_t i, uint32_t type) {
  if (values == nullptr) return false;
  const auto* f = static_cast<const float*>(values);
  switch (type) {
    case SHADER_REG_FLOAT: return SetCachedFloat(block, i, f[0]);
    case SHADER_REG_FLOAT2: return SetShaderRegFloat2(block, i, f[0], f[1]);
    case SHADER_REG_FLOAT3: return SetShaderRegFloat3(block, i, f[0], f[1], f[2]);
    case SHADER_REG_FLOAT4: return SetCachedVec4(block, i, f);
    case SHADER_REG_INT:
    case SHADER_REG_BOOL: {
      int32_t n;
      std::memcpy(&n, values, 4);
      return SetCachedInt(block, i, n);
    }
    case SHADER_REG_MATRIX: return SetShaderRegMatrixArray(f, block, i, 1);
    default: return false;
  }
}

bool SetShaderRegArray(uint32_t n, const void* values, ShaderRegisterBlock* block, int32_t i,
                       uint32_t type) {
  const auto* f = static_cast<const float*>(values);
  switch (type) {
    case SHADER_REG_FLOAT: return SetShaderRegFloatArray(f, block, i, n);
    case SHADER_REG_FLOAT2: return SetShaderRegFloat2Array(f, block, i, n);
    case SHADER_REG_FLOAT3: return SetShaderRegFloat3Array(f, block, i, n);
    case SHADER_REG_FLOAT4: return SetShaderRegVec4Array(f, block, i, n);
    case SHADER_REG_INT:
    // Boolean arrays are read as 32-bit integers, four bytes per element, and not as C++ bool.
    case SHADER_REG_BOOL: return SetShaderRegIntArray(static_cast<const int32_t*>(values), block, i, n);
    case SHADER_REG_MATRIX: return SetShaderRegMatrixArray(f, block, i, n);
    default: return false;
  }
}

// --- buffers and ranges ---

bool BindRegisterBuffer(int32_t i, ShaderRegisterBlock* block, void* data, uint32_t bytes) {
  return BindBuffer(i, block, data, bytes, SHADER_REG_KIND_BUFFER);
}

bool BindRegisterBufferAlt(int32_t i, ShaderRegisterBlock* block, void* data, uint32_t bytes) {
  return BindBuffer(i, block, data, bytes, SHADER_REG_KIND_BUFFER_ALT);
}

bool BindRegisterObject(int32_t i, void* arrayObject, ShaderRegisterBlock* block) {
  if (arrayObject == nullptr) return BindBuffer(i, block, nullptr, 0, SHADER_REG_KIND_OBJECT);
  // The object starts with its size in bytes as a 32-bit value, and its elements begin 16 bytes
  // in. A null object unbinds.
  uint32_t bytes;
  std::memcpy(&bytes, arrayObject, 4);
  return BindBuffer(i, block, static_cast<uint8_t*>(arrayObject) + 16, bytes, SHADER_REG_KIND_OBJECT);
}

// For data written straight into a bound buffer, which no setter has seen. The new range is merged
// with the pending one into a single run: 4..8 and first 6, count 6 give 4..12.
void MarkRegisterRangeDirty(ShaderRegisterBlock* block, int32_t i, uint32_t first, uint32_t count) {
  S_SHADER_REG_ENTRY* e = block != nullptr ? block->Entry(i) : nullptr;
  if (e == nullptr || !HasStorage(*e)) return;
  SetDirty(block, i);
  const uint32_t newFirst = std::min<uint32_t>(e->dirtyFirst, first);
  const uint32_t end = std::max<uint32_t>(e->dirtyFirst + e->dirtyCount, first + count);
  e->dirtyFirst = static_cast<uint16_t>(newFirst);
  e->dirtyCount = static_cast<uint16_t>(end - newFirst);
}

void MarkAllRegistersDirty(ShaderRegisterBlock* block) {
  if (block == nullptr) return;
  for (uint32_t i = 0; i < block->entryCount; ++i) {
    S_SHADER_REG_ENTRY& e = block->Entries()[i];
    if (e.kind == SHADER_REG_KIND_EMPTY) continue;
    block->dirty |= Bit(i);
    e.dirtyFirst = 0;
    // Elements that neither stage can reach are left out: 8 elements with 4 vertex rows and 6
    // pixel rows give a range of 6. A single value gets an empty range, and its dirty bit is
    // enough.
    e.dirtyCount = static_cast<uint16_t>(
        std::min<uint32_t>(e.count, std::max<uint32_t>(e.vertexRows, e.pixelRows)));
  }
}

// --- binding ---

void BindBlockToVertexPass(ShaderRegisterBlock* block, S_SHADER_PASS_OBJECT* pass, uint32_t first,
                           bool force) {
  BindBlock(block, pass, first, force, kVertexFields);
}

void BindBlockToPixelPass(ShaderRegisterBlock* block, S_SHADER_PASS_OBJECT* pass, uint32_t first,
                          bool force) {
  BindBlock(block, pass, first, force, kPixelFields);
}

// Counts the masked entries with a pixel slot; the variant B below counts those with a vertex
// slot. A null block gives 0.
uint32_t CountRegsWithSlotA(const ShaderRegisterBlock* block, uint64_t mask) {
  uint32_t n = 0;
  for (uint32_t i = 0; block != nullptr && i < block->entryCount; ++i) {
    if ((mask & Bit(i)) != 0 && block->Entries()[i].pixelSlot >= 0) ++n;
  }
  return n;
}

uint32_t CountRegsWithSlotB(const ShaderRegisterBlock* block, uint64_t mask) {
  uint32_t n = 0;
  for (uint32_t i = 0; block != nullptr && i < block->entryCount; ++i) {
    if ((mask & Bit(i)) != 0 && block->Entries()[i].vertexSlot >= 0) ++n;
  }
  return n;
}

// --- upload ---

void UploadBlock(ShaderRegisterBlock* block, CDX9GraphicsDevice* device, uint64_t mask) {
  // Sends both stages and then clears the dirty state of the masked entries, unlike the two
  // single-stage uploads below, which leave it set.
  Upload(block, device, mask, true, true, true);
}

void UploadBlockVertex(ShaderRegisterBlock* block, CDX9GraphicsDevice* device, uint64_t mask) {
  Upload(block, device, mask, true, false, false);
}

void UploadBlockPixel(ShaderRegisterBlock* block, CDX9GraphicsDevice* device, uint64_t mask) {
  Upload(block, device, mask, false, true, false);
}

int32_t AssignRegisterRanges(ShaderRegisterBlock* block, const S_SHADER_PASS_OBJECT* pass,
                             uint32_t first, S_SHADER_REGISTER_BITMAP* bitmap) {
  // The result is the index of an entry in conflict, or -1 when all fit. Missing arguments also
  // give -1, as there is nothing to assign.
  if (block == nullptr || pass == nullptr || bitmap == nullptr) return -1;
  const StageFields& f = pass->vertexShader != nullptr ? kVertexFields : kPixelFields;
  S_SHADER_REG_ENTRY* entries = block->Entries();
  for (uint32_t i = 0; i < block->entryCount; ++i) {
    S_SHADER_REG_ENTRY& e = entries[i];
    if (e.*f.slot < 0) continue;
    const uint32_t at = first + static_cast<uint32_t>(e.*f.slot);
    // Parameters that this pass does not use need no registers.
    if (at >= pass->bindingCount || pass->bindings[at].handle == nullptr) continue;
    const S_SHADER_PASS_BINDING& b = pass->bindings[at];
    const uint32_t rows = ShaderRegisterRows(e, b.rows);
    if (b.code == -1) return static_cast<int32_t>(i);
    uint32_t from = 0;  // registers already held by this entry
    if (e.*f.code != -1) {
      // An entry has one register code per stage, so it cannot follow a pass that wants it at a
      // different register.
      if (e.*f.code != b.code) return static_cast<int32_t>(i);
      from = ShaderRegisterRows(e, e.*f.rows);
      if (rows <= from) continue;
    }
    // Only the registers beyond those already held are checked, as the entry's own marks would
    // otherwise count as a conflict. Holding 4 rows from register 16 and needing 10, it tests 6
    // rows from register 20. Adding to the code leaves the set bits as they are while the register
    // number stays within 12 bits.
    const int32_t growth = static_cast<int32_t>(b.code + from);
    if (TestRegisterRange(growth, bitmap, rows - from)) return static_cast<int32_t>(i);
    for (uint32_t j = 0; j < block->entryCount; ++j) {
      const S_SHADER_REG_ENTRY& other = entries[j];
      if (j == i || other.*f.code == -1) continue;
      if (RegisterRangesOverlap(growth, rows - from, other.*f.code, ShaderRegisterRows(other, other.*f.rows))) {
        // Here the entry that already holds the registers is reported, while a clash in the bitmap
        // reports the entry being placed.
        return static_cast<int32_t>(j);
      }
    }
    // Stored only after both checks have passed. Entries placed before a later conflict keep their
    // registers and marks, as nothing is undone on that return.
    e.*f.code = b.code;
    e.*f.rows = static_cast<uint16_t>(e.count != 0 ? b.rows : 0);
    MarkRegisterRange(growth, bitmap, rows - from);
  }
  return -1;
}

void MarkRegisterRange(int32_t code, S_SHADER_REGISTER_BITMAP* bitmap, uint32_t count) {
  if (bitmap != nullptr && code >= 0) WalkRange(code, bitmap, count, true);
}

bool TestRegisterRange(int32_t code, const S_SHADER_REGISTER_BITMAP* bitmap, uint32_t count) {
  if (bitmap == nullptr || code < 0) return false;
  // The cast is sound because the walk writes to the bitmap only when marking, which is off here.
  return WalkRange(code, const_cast<S_SHADER_REGISTER_BITMAP*>(bitmap), count, false);
}

uint32_t ShaderRegisterRows(const S_SHADER_REG_ENTRY& e, uint32_t elements) {
  // A single value has 0 elements but still takes registers, hence the minimum of 1. A lone matrix
  // takes 4 rows and an array of three takes 12.
  return std::max<uint32_t>(elements, 1) * (e.type == SHADER_REG_MATRIX ? 4 : 1);
}

bool RegisterRangesOverlap(int32_t a, uint32_t aRows, int32_t b, uint32_t bRows) {
  if ((a >> 12) != (b >> 12)) return false;
  const int32_t ra = a & 0xfff, rb = b & 0xfff;
  // Half-open ranges: 4 rows from register 16 and a range starting at 20 touch but do not overlap.
  // Ranges in different sets never do.
  return ra < rb + static_cast<int32_t>(bRows) && rb < ra + static_cast<int32_t>(aRows);
}

void MakeBit128Mask(uint32_t a, uint32_t out[4]) {
  out[0] = out[1] = out[2] = out[3] = 0;
  // Bit a over four words: 37 sets bit 5 of word 1. From 128 up the mask stays empty.
  if (a < 128) out[a >> 5] = 1u << (a & 31);
}

void SetCurrentVertexShaderObject(CDX9GraphicsDevice* device, CDX9HLVertexShader* shader) {
  if (device != nullptr) device->BindVertexShader(shader);
}

// Writes n four-float vectors straight through the bound vertex shader's table. No register block
// is involved, so nothing is cached or marked, and the handle has to belong to the shader bound at
// that moment.
void SetVectorArrayOnVertexShader(CDX9GraphicsDevice* device, pf::dx::ConstantHandle handle,
                                  const float* data, uint32_t n) {
  if (device == nullptr || handle == nullptr || data == nullptr) return;
  CDX9HLVertexShader* shader = device->GetBoundVertexShader();
  if (shader == nullptr || shader->constants == nullptr) return;
  shader->constants->SetVectorArray(device->GetD3DDevice(), handle,
                                    reinterpret_cast<const pf::dx::Vector4*>(data), n);
}

}  // namespace hxgl
