// Gimmick state blocks as a loaded game's stage reads them: restored into a
// gimmick set built once, with the product's classes for the kinds that
// have one and stand-ins that keep what they are given for the wide
// records (ships, dynamic bases). A refused block must leave every
// gimmick's state and durabilities as they were; an accepted one must hand
// each gimmick at most its record's width.
//
// Input: the block image (37,024 bytes when whole).

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <span>
#include <vector>

#include "engine/core/memory/alloc_tag.h"
#include "fuzz/support/fuzz_world.h"
#include "game/stage/gimmick/gimmick_creator.h"
#include "game/stage/gimmick/gimmick_state_block.h"

namespace {

// Stands in for a class that is not built: keeps the record it is given.
class KeepingGimmick : public CGimmickBasic {
 public:
  bool GetSaveState(GimmickSaveRecord* out) override {
    if (out == nullptr) return false;
    *out = kept;
    return true;
  }
  bool RestoreState(const GimmickSaveRecord* record) override {
    if (record == nullptr) return false;
    kept = *record;
    return true;
  }
  GimmickSaveRecord kept;
};

// Kinds of the product's classes, then the stand-ins' kinds.
constexpr GimmickKind kProductKinds[] = {0, 1, 2, 4, 5, 11, 12, 19, 20, 29, 30, 33, 34, 38, 42, 0, 29};
constexpr GimmickKind kStandInKinds[] = {25, 26, 26, 55, 17};

struct SetUnderTest {
  StageGimmickSet set;
  std::vector<StageObjectDefinition> definitions;
  std::vector<StageObjectRecord> owners;
  KeepingGimmick standIns[sizeof(kStandInKinds) / sizeof(kStandInKinds[0])];
};

SetUnderTest& Set() {
  static SetUnderTest* state = [] {
    fuzz::EnsureWorld();
    auto* made = new SetUnderTest;
    constexpr size_t kProducts = sizeof(kProductKinds) / sizeof(kProductKinds[0]);
    constexpr size_t kStandIns = sizeof(kStandInKinds) / sizeof(kStandInKinds[0]);
    made->definitions.resize(kProducts);
    made->owners.resize(kProducts);
    const GimmickCreatorTable& creators = ProductGimmickCreators();
    for (size_t i = 0; i < kProducts; ++i) {
      made->definitions[i].gimmickKind = kProductKinds[i];
      made->definitions[i].durabilityClass = static_cast<int8_t>(i % 4);
      made->owners[i].definition = &made->definitions[i];
      made->owners[i].id = static_cast<int32_t>(i);
      const GimmickClassCreator& creator = creators[static_cast<size_t>(GimmickClassOfKind(kProductKinds[i]))];
      if (creator.construct == nullptr) std::abort();
      void* memory = std::aligned_alloc(16, (creator.size + 15u) & ~15u);
      CGimmickBasic* gimmick = creator.construct(memory);
      gimmick->kind = kProductKinds[i];
      gimmick->Attach(&made->owners[i]);
      made->owners[i].gimmick = gimmick;
      gimmick->Activate();
      if (!RegisterStageGimmick(&made->set, gimmick)) std::abort();
    }
    for (size_t i = 0; i < kStandIns; ++i) {
      made->standIns[i].kind = kStandInKinds[i];
      if (!RegisterStageGimmick(&made->set, &made->standIns[i])) std::abort();
    }
    return made;
  }();
  return *state;
}

struct Snapshot {
  int32_t state;
  float durability, previous, maximum;
  bool operator==(const Snapshot&) const = default;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 2 * kGimmickStateBlockSize) return 0;
  SetUnderTest& state = Set();
  std::vector<Snapshot> before;
  for (CGimmickBasic* g : state.set.table) {
    if (g != nullptr) before.push_back({g->state, g->durability, g->previousDurability, g->maximumDurability});
  }
  // A copy of the exact length, so a read past the input shows.
  std::vector<uint8_t> block(data, data + size);
  GimmickStateRestoreReport report;
  const bool restored = RestoreGimmickStates(block, &state.set, &report);
  if (report.error != GIMMICK_STATE_OK) {
    if (restored || report.restored != 0 || report.refused != 0) __builtin_trap();
    size_t i = 0;
    for (CGimmickBasic* g : state.set.table) {
      if (g == nullptr) continue;
      if (!(before[i++] == Snapshot{g->state, g->durability, g->previousDurability, g->maximumDurability})) {
        __builtin_trap();
      }
    }
    return 0;
  }
  // A stand-in of a 16-byte category sees nothing past its four words.
  const KeepingGimmick& sequence = state.standIns[std::size(state.standIns) - 1];
  for (int32_t w = 4; w < GimmickSaveRecord::kMaxWords; ++w) {
    if (sequence.kept.words[w] != 0) __builtin_trap();
  }
  // The restored set saves again into a whole block.
  std::vector<uint8_t> again(kGimmickStateBlockSize);
  if (!SaveGimmickStates(again, &state.set) || !CheckGimmickStateHeader(again, state.set.placedCount)) {
    __builtin_trap();
  }
  return 0;
}
