/*
 * Maps a kind code to the class built for it. Each table row pairs a class's byte size with a
 * function that constructs that class in memory the caller supplies, so a caller asks for the
 * size, obtains a block of at least that many bytes, then asks for the construction with the same
 * code. Lookups go through one bounds-checked accessor, and the table is constant, so there is no
 * state to set up before a lookup. The install function hands these lookups, the added-state size
 * and the two spawn-word writers to the actor core as callbacks.
 */
#include "game/actor/kinds/act_kind_table.h"

#include <new>

#include "game/actor/action/act_add_state.h"
#include "game/actor/core/actor_pool.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/kinds/act_kind_classes.h"
#include "game/actor/kinds/act_kind_spawn_words.h"

namespace {

// Gives every actor class the same function signature, so that the table can hold one pointer
// type. The conversion to the base pointer happens here, where the full class is known, and
// callers must use the returned pointer rather than cast the block themselves.
template <typename Actor>
CActDataBase* ConstructInPlace(void* block) {
  // Placement new does not check alignment, so a class that needs more than the pool gives has to
  // stop the build here.
  static_assert(alignof(Actor) <= 16, "pool blocks are 16-byte aligned");
  // The global form of placement new is named, so an operator new declared in an actor class
  // cannot take over; no memory is allocated.
  return ::new (block) Actor();
}

// Size and constructor come from the same template argument, so a row cannot pair one class's size
// with another's constructor.
template <typename Actor>
constexpr ActorKindEntry Entry() {
  return ActorKindEntry{static_cast<uint32_t>(sizeof(Actor)), &ConstructInPlace<Actor>};
}

// The position in the list is the kind code, so a row inserted or removed in the middle shifts
// every later kind. A code that shares a class repeats that class's row: 44 uses kind 43's, 56
// uses 54's, and 129 and 130 use 127's and 128's. A row left off the end would still compile, as a
// zero size and a null function.
constexpr ActorKindEntry kKindTable[kActorKindCount] = {
    Entry<ActDataKind0>(),  // 0
    Entry<ActDataKind1>(),
    Entry<ActDataKind2>(),
    Entry<ActDataKind3>(),
    Entry<ActDataKind4>(),
    Entry<ActDataKind5>(),
    Entry<ActDataKind6>(),
    Entry<ActDataKind7>(),
    Entry<ActDataKind8>(),
    Entry<ActDataKind9>(),
    Entry<ActDataKind10>(),  // 10
    Entry<ActDataKind11>(),
    Entry<ActDataKind12>(),
    Entry<ActDataKind13>(),
    Entry<ActDataKind14>(),
    Entry<ActDataKind15>(),
    Entry<ActDataKind16>(),
    Entry<ActDataKind17>(),
    Entry<ActDataKind18>(),
    Entry<ActDataKind19>(),
    Entry<ActDataKind20>(),  // 20
    Entry<ActDataKind21>(),
    Entry<ActDataKind22>(),
    Entry<ActDataKind23>(),
    Entry<ActDataKind24>(),
    Entry<ActDataKind25>(),
    Entry<ActDataKind26>(),
    Entry<ActDataKind27>(),
    Entry<ActDataKind28>(),
    Entry<ActDataKind29>(),
    Entry<ActDataKind30>(),  // 30
    Entry<ActDataKind31>(),
    Entry<ActDataKind32>(),
    Entry<ActDataKind33>(),
    Entry<ActDataKind34>(),
    Entry<ActDataKind35>(),
    Entry<ActDataKind36>(),
    Entry<ActDataKind37>(),
    Entry<ActDataKind38>(),
    Entry<ActDataKind39>(),
    Entry<ActDataKind40>(),  // 40
    Entry<ActDataKind41>(),
    Entry<ActDataKind42>(),
    Entry<ActDataKind43>(),
    Entry<ActDataKind43>(),  // 44
    Entry<ActDataKind45>(),
    Entry<ActDataKind46>(),
    Entry<ActDataKind47>(),
    Entry<ActDataKind48>(),
    Entry<ActDataKind49>(),
    Entry<ActDataKind50>(),  // 50
    Entry<ActDataKind51>(),
    Entry<ActDataKind52>(),
    Entry<ActDataKind53>(),
    Entry<ActDataKind54>(),
    Entry<ActDataKind55>(),
    Entry<ActDataKind54>(),  // 56
    Entry<ActDataKind57>(),
    Entry<ActDataKind58>(),
    Entry<ActDataKind59>(),
    Entry<ActDataKind60>(),  // 60
    Entry<ActDataKind61>(),
    Entry<ActDataKind62>(),
    Entry<ActDataKind63>(),
    Entry<ActDataKind64>(),
    Entry<ActDataKind65>(),
    Entry<ActDataKind66>(),
    Entry<ActDataKind67>(),
    Entry<ActDataKind68>(),
    Entry<ActDataKind69>(),
    Entry<ActDataKind69>(),  // 70
    Entry<ActDataKind71>(),
    Entry<ActDataKind72>(),
    Entry<ActDataKind73>(),
    Entry<ActDataKind74>(),
    Entry<ActDataKind74>(),  // 75
    Entry<ActDataKind76>(),
    Entry<ActDataKind77>(),
    Entry<ActDataKind78>(),
    Entry<ActDataKind79>(),
    Entry<ActDataKind79>(),  // 80
    Entry<ActDataKind81>(),
    Entry<ActDataKind82>(),
    Entry<ActDataKind83>(),
    Entry<ActDataKind84>(),
    Entry<ActDataKind84>(),  // 85
    Entry<ActDataKind86>(),
    Entry<ActDataKind87>(),
    Entry<ActDataKind88>(),
    Entry<ActDataKind89>(),
    Entry<ActDataKind90>(),  // 90
    Entry<ActDataKind91>(),
    Entry<ActDataKind92>(),
    Entry<ActDataKind93>(),
    Entry<ActDataKind94>(),
    Entry<ActDataKind95>(),
    Entry<ActDataKind96>(),
    Entry<ActDataKind97>(),
    Entry<ActDataKind98>(),
    Entry<ActDataKind99>(),
    Entry<ActDataKind100>(),  // 100
    Entry<ActDataKind101>(),
    Entry<ActDataKind102>(),
    Entry<ActDataKind103>(),
    Entry<ActDataKind104>(),
    Entry<ActDataKind105>(),
    Entry<ActDataKind106>(),
    Entry<ActDataKind107>(),
    Entry<ActDataKind108>(),
    Entry<ActDataKind109>(),
    Entry<ActDataKind110>(),  // 110
    Entry<ActDataKind111>(),
    Entry<ActDataKind112>(),
    Entry<ActDataKind113>(),
    Entry<ActDataKind114>(),
    Entry<ActDataKind115>(),
    Entry<ActDataKind116>(),
    Entry<ActDataKind117>(),
    Entry<ActDataKind118>(),
    Entry<ActDataKind119>(),
    Entry<ActDataKind120>(),  // 120
    Entry<ActDataKind121>(),
    Entry<ActDataKind122>(),
    Entry<ActDataKind123>(),
    Entry<ActDataKind124>(),
    Entry<ActDataKind125>(),
    Entry<ActDataKind125>(),  // 126
    Entry<ActDataKind127>(),
    Entry<ActDataKind128>(),
    Entry<ActDataKind127>(),  // 129
    Entry<ActDataKind128>(),  // 130
};

}  // namespace

const ActorKindEntry* GetActorKindEntry(int32_t kind) {
  // The signed test comes before the indexing, so -1 is refused like 131 is.
  if (kind < 0 || kind >= kActorKindCount) return nullptr;
  return &kKindTable[kind];
}

uint32_t GetActorKindSize(int32_t kind) {
  const ActorKindEntry* entry = GetActorKindEntry(kind);
  return entry != nullptr ? entry->size : 0;
}

// The block's size cannot be checked here; it must hold at least GetActorKindSize(kind) bytes for
// the same kind.
CActDataBase* ConstructActorKind(int32_t kind, void* block) {
  const ActorKindEntry* entry = GetActorKindEntry(kind);
  if (entry == nullptr || block == nullptr) return nullptr;
  return entry->construct(block);
}

// Only stores callbacks and builds nothing; `services` must not be null.
void InstallActorKinds(ActorServices* services) {
  services->kindSize = [](int32_t kind) { return GetActorKindSize(kind); };
  services->constructKind = [](int32_t kind, void* block) { return ConstructActorKind(kind, block); };
  services->addedStateSize = [] { return AddedStateBlockSize(); };
  services->writeSpawnWords = WriteKindSpawnWords;
  services->writeObjectSpawnWords = WriteKindObjectSpawnWords;
}
