#pragma once
// The checks of the effect archive files that the resource and pack loaders
// (and their fuzz harnesses) share: every file is a LINKDATA container of
// kind 0 (a count word, then an offset and a size word per sub-file),
// checked whole before anything is kept from it.
//
//   keyed file (resident table, effect packs): sub-file 0 a list of 16-bit
//     keys, key k naming the id of sub-file k + 1; sub-files 1.. effect files;
//   stage pack: sub-file 0 a byte map of 500 bytes (ids 1420..1919, nonzero =
//     provided); sub-files 1.. the provided ids' effect files in id order.

#include <cstdint>

#include "game/data/archive/linkdata_container.h"
#include "game/effect/effect_id_groups.h"

namespace Effect {

// At most one effect file per id.
inline constexpr uint32_t kMaxKeyedEffects = 2681;

// A container file read whole from the archive and freed when it goes.
class LoadedContainer {
 public:
  LoadedContainer() = default;
  ~LoadedContainer() { container_.Release(); }
  LoadedContainer(const LoadedContainer&) = delete;
  LoadedContainer& operator=(const LoadedContainer&) = delete;

  // False for a file that cannot be read or is not a kind-0 container.
  bool Load(int32_t file) { return container_.Load(file, 0); }
  const LinkDataContainer& operator*() const { return container_; }
  const LinkDataContainer* operator->() const { return &container_; }

 private:
  LinkDataContainer container_;
};

// Sub-files first..end-1 exist and each is an effect file that passes the
// effect data check.
bool CheckEffectSubFiles(const LinkDataContainer& c, uint32_t first, uint32_t end);
// Sub-files first..end-1 exist and each is a whole "GT1G" texture container.
bool CheckTextureSubFiles(const LinkDataContainer& c, uint32_t first, uint32_t end);

// A keyed file: the ids of its effect files in sub-file order (ids[k] for
// sub-file k + 1) and their number. False when the count is 0 or above
// kMaxKeyedEffects + 1, the key list is shorter than the effect files, a key
// names no id of its range, or an effect file fails its check.
bool ReadKeyedEffects(const LinkDataContainer& c, EffectIdGroup defaultGroup, int32_t* ids, uint32_t* count);

// A stage pack: the provided ids (ids[k] for sub-file k + 1), as many as
// the pack has effect files for. False when the count is 0, the byte map is
// shorter than 500 bytes, or an effect file fails its check.
bool ReadStagePack(const LinkDataContainer& c, int32_t* ids, uint32_t* count);

}  // namespace Effect
