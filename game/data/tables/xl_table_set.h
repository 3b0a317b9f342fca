#pragma once
// XLTableSet: several XL tables loaded together, each slot holding the
// program-heap block with its image, a reader over it and an attached flag.
// The slots are kept as three arrays (all blocks, all readers, all flags).
// The message stores are built from these sets.

#include <cstdint>

#include "engine/core/memory/program_heap.h"
#include "game/data/tables/xls_binary.h"

template <uint32_t N>
class XLTableSet {
 public:
  static constexpr uint32_t kSlotCount = N;

  XLTableSet() = default;
  XLTableSet(const XLTableSet&) = delete;
  XLTableSet& operator=(const XLTableSet&) = delete;

  // A set on the program heap; null when the heap has no room.
  static XLTableSet* Create() { return NewOnProgramHeap<XLTableSet>(); }
  // Releases nothing: call Release first when slots still hold blocks.
  static void Destroy(XLTableSet* set) { DeleteOnProgramHeap(set); }

  // Gives every slot's block back to the program heap. A slot's reader is
  // detached before its block goes, whether or not its flag was set: a
  // reader left on a freed block would read freed memory.
  void Release() {
    for (uint32_t i = 0; i < N; ++i) {
      if (data[i] == nullptr) continue;
      tables[i].Detach();
      attached[i] = 0;
      GetProgramHeap().heap.Free(data[i]);
      data[i] = nullptr;
    }
  }

  uint8_t* data[N] = {};  // program-heap blocks, null when not loaded
  CXLSBinary tables[N];
  uint8_t attached[N] = {};
};
