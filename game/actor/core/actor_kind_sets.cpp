/*
 * Answers whether an actor's kind belongs to one of two fixed sets, written as inclusive ranges
 * and expanded once into bitsets, so that a query is a bounds check and a bit test.
 */
#include "game/actor/core/actor_kind_sets.h"

#include <bitset>

#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_pool.h"

namespace {

struct KindRange {
  int32_t first;
  int32_t last;
};

template <size_t N>
constexpr std::bitset<kActorKindCount> MakeKindSet(const KindRange (&ranges)[N]) {
  std::bitset<kActorKindCount> set;
  for (const KindRange& range : ranges) {
    // Both ends count: {13, 17} sets five bits. A range must stay below kActorKindCount, since
    // bitset::set throws past its size.
    for (int32_t kind = range.first; kind <= range.last; ++kind) set.set(static_cast<size_t>(kind));
  }
  return set;
}

constexpr KindRange kSubSet[] = {{13, 17}, {34, 35}, {40, 40}, {50, 51}, {58, 59}, {82, 86}, {93, 93}, {127, 127},
                                 {129, 129}};
constexpr KindRange kMainSet[] = {{9, 17},  {19, 19},  {21, 25},   {35, 35},   {37, 37},   {40, 41},
                                  {50, 51}, {53, 53},  {58, 59},   {61, 61},   {77, 89},   {92, 93},
                                  {100, 105}, {127, 127}, {129, 129}};

bool InSet(const std::bitset<kActorKindCount>& set, const CActModuleStatusBase* status) {
  const int32_t kind = status->kind;
  // The bounds come first because bitset::test throws on an index past the end, which a negative
  // kind would become after the cast.
  return kind >= 0 && kind < kActorKindCount && set.test(static_cast<size_t>(kind));
}

}  // namespace

bool IsStatusKindInSubSet(const CActModuleStatusBase* status) {
  static const std::bitset<kActorKindCount> set = MakeKindSet(kSubSet);
  return InSet(set, status);
}

bool IsStatusKindInMainSet(const CActModuleStatusBase* status) {
  static const std::bitset<kActorKindCount> set = MakeKindSet(kMainSet);
  return InSet(set, status);
}
