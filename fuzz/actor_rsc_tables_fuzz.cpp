// A table file image placed in the actor resource set's table block, then
// every lookup walked over it. Whatever the image, placing it changes at
// most its own table, and the lookups stay inside the block.
//
// Input: one byte choosing the file (of the eighteen table files), then the
// file image.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "game/actor/resource/actor_rsc_tables.h"

namespace {

constexpr int32_t kTableFileIds[] = {23059, 23060, 23061, 23062, 23063, 23064, 23065, 23066, 23067,
                                     23068, 23069, 23070, 23054, 23055, 23056, 23057, 23079, 23058};

ActorRscTables& Tables() {
  static std::unique_ptr<ActorRscTables> tables = std::make_unique<ActorRscTables>();
  return *tables;
}

ActorRscTables& Cleared() {
  static std::unique_ptr<ActorRscTables> cleared = [] {
    auto t = std::make_unique<ActorRscTables>();
    ClearActorRscTables(t.get());
    return t;
  }();
  return *cleared;
}

void Fail(const char* what) {
  std::fprintf(stderr, "fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > UINT32_MAX) return 0;
  ActorRscTables& tables = Tables();
  std::memcpy(tables.bytes, Cleared().bytes, sizeof(tables.bytes));
  const int32_t fileId = kTableFileIds[data[0] % (sizeof(kTableFileIds) / sizeof(kTableFileIds[0]))];
  PlaceActorRscTableFile(&tables, fileId, data + 1, static_cast<uint32_t>(size - 1));

  int32_t changed = 0;
  for (int32_t id = 0; id < kActorRscTableCount; ++id) {
    const ActorRscTableLayout& layout = GetActorRscTableLayout(id);
    if (std::memcmp(tables.bytes + layout.offset, Cleared().bytes + layout.offset, layout.bytes) != 0) ++changed;
  }
  if (changed > 1) Fail("one file changed more than its table");

  int64_t sum = 0;
  for (int32_t weapon = -1; weapon <= kWeaponIdCount; weapon += 97) {
    sum += FindWeaponPartSubstitute(&tables, weapon & 0xFF, weapon);
    sum += FindWeaponPartSubstituteKind2(&tables, weapon & 0xFF, weapon);
  }
  for (int32_t row = 0; row < kAppearanceRowCount; row += 7) {
    const int32_t pair = ReadAppearanceValue(&tables, row, 3);
    int32_t model = 0;
    int32_t texture = 0;
    if (ResolveRscPair(&tables, pair, &model, &texture)) sum += model + texture;
  }
  for (int32_t v = 0; v < 400; v += 3) sum += GetTrainingMotionId(&tables, v, v);
  for (int32_t voice = 0; voice < kVoiceIdCount; ++voice) sum += GetVoiceRscValue(&tables, voice, 5);
  int32_t first = 0;
  int32_t second = 0;
  for (int32_t variant = 0; variant < kRandomPartVariants; ++variant) {
    if (GetRandomParts(&tables, variant, variant % kRandomPartClasses, &first, &second)) sum += first + second;
  }
  volatile int64_t sink = sum;
  (void)sink;
  return 0;
}
