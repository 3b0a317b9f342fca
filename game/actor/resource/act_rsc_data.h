#pragma once
// The small records the actor resource lists and infos share: the slot a
// model or texture manager hands back from a create, the reference-count
// base of the loader's read infos and the flag base of the resource infos.

#include <atomic>
#include <cstdint>

#include "engine/core/memory/program_heap.h"

// The ids of the three resource families; the values are the file ids.
enum ACT_MODEL_RSC_ID : int32_t { ACT_MODEL_RSC_NONE = -1 };
enum ACT_TEXTURE_RSC_ID : int32_t { ACT_TEXTURE_RSC_NONE = -1 };
enum ACT_MOTION_RSC_ID : int32_t { ACT_MOTION_RSC_NONE = -1 };

inline constexpr int32_t kActModelRscLastId = 21246;
inline constexpr int32_t kActTextureRscLastId = 43782;

// The slot a created model or texture entry points to. Free while its
// resource pointer is null.
template <typename Resource, typename ReadSet>
struct CActRscDataTmpl {
  enum Kind : int32_t { kFree = -1, kPlain = 0, kVariant = 1 };
  Resource* resource = nullptr;
  ReadSet* readSet = nullptr;  // null for plain slots
  int32_t slotKind = kFree;
};

// A count of the holders of one read request.
class CActRscRefCnt {
 public:
  CActRscRefCnt() = default;
  virtual ~CActRscRefCnt() = default;
  int32_t refCount = 0;
};

// The loader's read info of one resource family.
template <typename Id>
class CActRscReadInfoTmpl : public CActRscRefCnt {
 public:
  int32_t first = -1;
  int32_t second = -1;
};

// Base of every actor resource info: the 64-bit state word the loader
// drives the info's steps with. The scene thread reads the queued bit while
// the loader's background job sets done bits, so the word is one atomic and
// every change is a read-modify-write of the bits it names: writing one bit
// never loses another. Infos live on the program heap; deleting one gives
// its block back there.
class CActRscFlag {
 public:
  CActRscFlag() = default;
  virtual ~CActRscFlag() = default;
  CActRscFlag(const CActRscFlag&) = delete;
  CActRscFlag& operator=(const CActRscFlag&) = delete;
  static void operator delete(void* memory) { GetProgramHeap().heap.Free(memory); }

  uint64_t StateWord() const { return stateWord.load(std::memory_order_relaxed); }
  bool TestState(uint64_t bits) const { return (StateWord() & bits) != 0; }
  // All of `bits` are set.
  bool HasAllState(uint64_t bits) const { return (StateWord() & bits) == bits; }
  void SetState(uint64_t bits) { stateWord.fetch_or(bits, std::memory_order_relaxed); }
  void ClearState(uint64_t bits) { stateWord.fetch_and(~bits, std::memory_order_relaxed); }
  void ClearAllState() { stateWord.store(0, std::memory_order_relaxed); }

  std::atomic<uint64_t> stateWord{0};
};
