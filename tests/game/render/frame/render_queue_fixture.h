#pragma once
// A system object (for the queue's lock) and the program heap with its
// work allocator over fresh arenas, so that the queue's arenas come from a
// known state; and small stand-ins for the 2D primitives, the 2D draw list
// and the stage's draw items.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "engine/core/memory/exclusive_safe_memory_allocator.h"
#include "engine/core/memory/heap_arenas.h"
#include "engine/core/memory/program_heap.h"
#include "game/render/frame/overlay_prim.h"
#include "game/render/frame/render_queue.h"
#include "tests/engine/core/memory/program_heap_fixture.h"
#include "tests/engine/core/memory/system_fixture.h"

namespace render_frame_test {

class ProgramHeapWorld {
 public:
  static constexpr uint32_t kBlockArenaBytes = ProgramHeapArenas::kBlockArenaBytes;

  ProgramHeapWorld() = default;
  ~ProgramHeapWorld() { DestroyRenderQueue(); }
  ProgramHeapWorld(const ProgramHeapWorld&) = delete;
  ProgramHeapWorld& operator=(const ProgramHeapWorld&) = delete;

  static CBlockHeap& Heap() { return ProgramHeapArenas::Heap(); }
  static hxgl::IMemoryAllocator* Work() { return ProgramHeapArenas::Work(); }

 private:
  // The system first and last: the arenas go before it.
  SystemArena system_;
  ProgramHeapArenas arenas_;
};

// A primitive that logs what is done to it. Arrays of them lie back to
// back, as the 2D code keeps its primitives.
class FakePrim final : public IOverlayPrim {
 public:
  FakePrim() = default;
  FakePrim(int id, std::vector<std::string>* log) : id_(id), log_(log) {}
  ~FakePrim() override {
    if (clone_) --LiveClones();
  }

  IOverlayPrim* Draw(hxgl::CDX9GraphicsDevice*, IOverlaySource*) override {
    Note("draw");
    return Next();
  }
  IOverlayPrim* Next() override { return this + 1; }
  void Reset() override { Note("reset"); }
  uint32_t ByteSize() const override { return sizeof(FakePrim); }
  IOverlayPrim* CloneInto(void* memory) const override {
    auto* clone = new (memory) FakePrim(id_, log_);
    clone->clone_ = true;
    ++LiveClones();
    return clone;
  }

  static int& LiveClones() {
    static int count = 0;
    return count;
  }

 private:
  void Note(const char* what) {
    if (log_ != nullptr) log_->push_back(std::string(what) + (clone_ ? " clone " : " ") + std::to_string(id_));
  }
  int id_ = 0;
  std::vector<std::string>* log_ = nullptr;
  bool clone_ = false;
};

// The 2D draw list: entries over caller-owned primitives.
class FakeOverlaySource final : public IOverlaySource {
 public:
  void Add(FakePrim* first, uint32_t count, int32_t layer) {
    entries_.insert(entries_.end() - 1, OverlayEntry{first, first + count, layer});
  }
  // An entry whose end is any address.
  void AddRange(FakePrim* first, const void* end, int32_t layer) {
    entries_.insert(entries_.end() - 1,
                    OverlayEntry{first, reinterpret_cast<IOverlayPrim*>(const_cast<void*>(end)), layer});
  }
  const OverlayEntry* Entries() override { return entries_.data(); }
  void Empty() override {
    ++empties;
    entries_.assign(1, OverlayEntry{nullptr, nullptr, 0});
  }
  int empties = 0;

 private:
  std::vector<OverlayEntry> entries_{OverlayEntry{nullptr, nullptr, 0}};
};

// A draw item standing in for the stage's model objects.
struct FakeDrawItem {
  static constexpr uint32_t kMagic = 0x1234abcd;
  uint32_t magic;
  uint32_t resets;

  struct Counts {
    int constructed = 0, reset = 0, destroyed = 0;
  };
  static Counts& Tally() {
    static Counts counts;
    return counts;
  }
  static DrawItemKind Kind() {
    return DrawItemKind{
        sizeof(FakeDrawItem), alignof(FakeDrawItem),
        [](void* p) {
          new (p) FakeDrawItem{kMagic, 0};
          ++Tally().constructed;
        },
        [](void* p) {
          ++static_cast<FakeDrawItem*>(p)->resets;
          ++Tally().reset;
        },
        [](void* p) {
          static_cast<FakeDrawItem*>(p)->~FakeDrawItem();
          ++Tally().destroyed;
        }};
  }
};

}  // namespace render_frame_test
