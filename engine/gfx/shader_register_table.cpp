/*
 * Builds one register layout that several programs of a stage can share, held in a single
 * allocation: the object, its vertex entries, its pixel entries, then the bindings of the layout
 * passes. Create sizes it and leaves both stages invalid, so Reset has to run before merging. Each
 * merge fixes or widens places in the entries and records the registers taken in the caller's
 * scratch, which must stay the same from Reset to the last merge. Layout passes are filled from
 * the entries on request, and only for a stage that is still valid.
 */
#include "engine/gfx/shader_register_table.h"

#include <algorithm>
#include <new>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/shader.h"

namespace hxgl {

namespace {

// Sizes the per-entry array on the stack in MergeStage; Create refuses a larger stage, so a
// table's counts stay within it.
constexpr uint32_t kMaxTableEntries = kShaderPassBlocks * kMaxShaderRegEntries;

}  // namespace

CShaderRegisterTable* CShaderRegisterTable::Create(const CShader& shader, IMemoryAllocator* allocator) {
  const ShaderRegisterBlock* order[kShaderPassBlocks];
  uint64_t masks[kShaderPassBlocks];
  const uint32_t blocks = shader.PassBlocks(order, masks);
  const uint32_t vertex = PassBindingCount(order, blocks, true);
  const uint32_t pixel = PassBindingCount(order, blocks, false);
  if (vertex + pixel == 0 || vertex > kMaxTableEntries || pixel > kMaxTableEntries) return nullptr;
  if (allocator == nullptr) allocator = GetSystemAllocator();
  if (allocator == nullptr) return nullptr;
  const size_t bytes = sizeof(CShaderRegisterTable) + (vertex + pixel) * sizeof(S_SHADER_REGISTER_TABLE_ENTRY) +
                       (vertex + pixel) * sizeof(S_SHADER_PASS_BINDING) + alignof(S_SHADER_PASS_BINDING);
  void* memory = allocator->AllocZeroed(static_cast<uint32_t>(bytes), MakeAllocTag(ALLOC_KIND_SHADER));
  if (memory == nullptr) return nullptr;
  auto* table = new (memory) CShaderRegisterTable();
  table->refCount_ = 1;
  table->allocator = allocator;
  table->systemMask = shader.library != nullptr ? shader.library->GetSystemMask() : 0;
  table->vertexCount = static_cast<uint16_t>(vertex);
  table->pixelCount = static_cast<uint16_t>(pixel);
  S_SHADER_REGISTER_TABLE_ENTRY* end = table->Entries(true) + vertex + pixel;
  // Entries take four bytes but bindings hold handles, so their start is rounded up: with an
  // alignment of 8, an end at 0x1004 moves to 0x1008. The extra alignment bytes in the allocation
  // size pay for the shift.
  const uintptr_t at = (reinterpret_cast<uintptr_t>(end) + alignof(S_SHADER_PASS_BINDING) - 1) &
                       ~uintptr_t{alignof(S_SHADER_PASS_BINDING) - 1};
  auto* bindings = reinterpret_cast<S_SHADER_PASS_BINDING*>(at);
  table->layoutPasses_[0] = {nullptr, nullptr, vertex, bindings};
  table->layoutPasses_[1] = {nullptr, nullptr, pixel, bindings + vertex};
  S_SHADER_REGISTER_TABLE_SCRATCH scratch;
  // Needs both counts set, since they decide how many entries are filled. It also clears the
  // invalid bits, so they are raised again afterwards.
  table->Reset(&scratch);
  table->vertexCount |= kRegisterTableInvalid;
  table->pixelCount |= kRegisterTableInvalid;
  return table;
}

void CShaderRegisterTable::Destroy() {
  // Read before the destructor runs, because the member's lifetime ends there.
  IMemoryAllocator* from = allocator;
  this->~CShaderRegisterTable();
  if (from != nullptr) from->Free(this);
}

void CShaderRegisterTable::Reset(S_SHADER_REGISTER_TABLE_SCRATCH* scratch) {
  vertexCount &= ~kRegisterTableInvalid;
  pixelCount &= ~kRegisterTableInvalid;
  std::fill_n(Entries(true), Count(true) + Count(false), S_SHADER_REGISTER_TABLE_ENTRY{-1, 0});
  if (scratch != nullptr) *scratch = {};
}

// A failed merge keeps the entries and bitmap bits it had already written, and a later successful
// one does not clear the invalid mark; only Reset does. A null pass or scratch returns false
// without invalidating a stage.
bool CShaderRegisterTable::MergePass(const CShader& shader, const S_SHADER_PASS_OBJECT* pass,
                                     S_SHADER_REGISTER_TABLE_SCRATCH* scratch) {
  if (pass == nullptr || scratch == nullptr) return false;
  const bool vertex = pass->vertexShader != nullptr;
  if (!MergeStage(shader, pass, vertex, &scratch->used[vertex ? 0 : 1])) {
    Invalidate(vertex);
    return false;
  }
  return true;
}

bool CShaderRegisterTable::MergeStage(const CShader& shader, const S_SHADER_PASS_OBJECT* pass, bool vertex,
                                      S_SHADER_REGISTER_BITMAP* used) {
  const uint32_t count = Count(vertex);
  const uint64_t mask = shader.library != nullptr ? shader.library->GetSystemMask() : 0;
  // Equal counts alone are not enough: another system mask would select other entries of the
  // object block for the same table positions.
  if (pass->bindingCount != count || mask != systemMask) return false;
  const ShaderRegisterBlock* order[kShaderPassBlocks];
  uint64_t masks[kShaderPassBlocks];
  const uint32_t blocks = shader.PassBlocks(order, masks);
  if (PassBindingCount(order, blocks, vertex) != count) return false;

  // Registers per element of each entry, for the range tests against the
  // places already fixed.
  uint8_t perElement[kMaxTableEntries] = {};
  uint32_t first = 0;
  for (uint32_t k = 0; k < blocks; ++k) {
    const ShaderRegisterBlock* block = order[k];
    for (uint32_t i = 0; i < block->entryCount; ++i) {
      const S_SHADER_REG_ENTRY& e = block->Entries()[i];
      const int16_t slot = vertex ? e.vertexSlot : e.pixelSlot;
      if (slot >= 0 && first + static_cast<uint32_t>(slot) < count) {
        perElement[first + static_cast<uint32_t>(slot)] = static_cast<uint8_t>(ShaderRegisterRows(e, 1));
      }
    }
    first += vertex ? block->vertexSlots : block->pixelSlots;
  }
  S_SHADER_REGISTER_TABLE_ENTRY* entries = Entries(vertex);
  auto overlapsAnother = [&](uint32_t self, int32_t code, uint32_t rows) {
    for (uint32_t j = 0; j < count; ++j) {
      if (j == self || entries[j].first == -1) continue;
      const uint32_t theirs = std::max<uint32_t>(entries[j].count, 1) * perElement[j];
      if (RegisterRangesOverlap(code, rows, entries[j].first, theirs)) return true;
    }
    return false;
  };

  first = 0;
  for (uint32_t k = 0; k < blocks; ++k) {
    const ShaderRegisterBlock* block = order[k];
    for (uint32_t i = 0; i < block->entryCount; ++i) {
      const S_SHADER_REG_ENTRY& e = block->Entries()[i];
      const int16_t slot = vertex ? e.vertexSlot : e.pixelSlot;
      // A masked-out entry still owns its slot, so its table position stays at -1 and later
      // positions do not shift.
      if (slot < 0 || (masks[k] >> i & 1) == 0) continue;
      const uint32_t at = first + static_cast<uint32_t>(slot);
      if (at >= count) return false;
      const S_SHADER_PASS_BINDING& b = pass->bindings[at];
      if (b.handle == nullptr && b.code == -1) continue;  // the program does not read it
      if (b.code < 0) return false;                       // read, but placed nowhere
      // A single value is stored as 0 elements but takes the registers of one: a lone matrix gives
      // elements 0 and rows 1 x 4 = 4.
      const uint32_t elements = e.nameCount != 0 ? b.rows : 0;
      const uint32_t rows = std::max<uint32_t>(elements, 1) * perElement[at];
      S_SHADER_REGISTER_TABLE_ENTRY& t = entries[at];
      if (t.first == -1) {
        if (TestRegisterRange(b.code, used, rows) || overlapsAnother(at, b.code, 1)) return false;
        t.count = static_cast<uint16_t>(elements);
      } else {
        if (t.first != b.code) return false;
        if (t.count < elements) {
          const uint32_t held = std::max<uint32_t>(t.count, 1) * perElement[at];
          // The registers already held are marked as used by this very entry, so only the added
          // tail is tested. A float4 array at code 8202 growing from 4 to 6 elements tests 2
          // registers from 8206.
          const int32_t growth = b.code + static_cast<int32_t>(held);
          if (rows > held &&
              (TestRegisterRange(growth, used, rows - held) || overlapsAnother(at, growth, rows - held))) {
            return false;
          }
          t.count = static_cast<uint16_t>(elements);
        }
      }
      t.first = b.code;
      MarkRegisterRange(b.code, used, rows);
    }
    first += vertex ? block->vertexSlots : block->pixelSlots;
  }
  return true;
}

// Refills the table's own bindings on each call, so the result lives as long as the table and an
// earlier result sees the new contents. Positions no program has placed come out as a null handle
// with code -1, which means no constant.
S_SHADER_PASS_OBJECT* CShaderRegisterTable::LayoutPass(bool vertex) {
  if (!Valid(vertex)) return nullptr;
  S_SHADER_PASS_OBJECT& pass = layoutPasses_[vertex ? 0 : 1];
  const S_SHADER_REGISTER_TABLE_ENTRY* entries = Entries(vertex);
  for (uint32_t j = 0; j < pass.bindingCount; ++j) {
    pass.bindings[j] = {nullptr, entries[j].first, entries[j].count};
  }
  return &pass;
}

}  // namespace hxgl
