/*
 * Answers yes-or-no questions about a status record: which set its kind falls in, what its horse
 * record's flag byte holds, and whether an actor linked to it is a player's. The kind tests
 * compare the kind number with constant ranges. The horse tests fetch their byte through the actor
 * services, and the link tests go on to the linked actor's own status.
 */
#include "game/actor/core/status_kind_sets.h"

#include <cstddef>

#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_services.h"

namespace {

struct KindRange {
  int32_t first;
  int32_t last;
};

// Both ends of a range count as inside. Kind 18 falls between {9, 17} and {19, 19}, so the main
// set answers false for it.
template <size_t N>
bool InRanges(const KindRange (&ranges)[N], int32_t kind) {
  for (const KindRange& range : ranges) {
    if (kind >= range.first && kind <= range.last) return true;
  }
  return false;
}

constexpr KindRange kMainSet[] = {{9, 17},  {19, 19},   {21, 25},   {35, 35},   {37, 37},  {40, 41},
                                  {50, 51}, {53, 53},   {58, 59},   {61, 61},   {77, 89},  {92, 93},
                                  {100, 105}, {127, 127}, {129, 129}};
constexpr KindRange kSubSet[] = {{13, 17}, {34, 35}, {40, 40}, {50, 51},   {58, 59},
                                 {82, 86}, {93, 93}, {127, 127}, {129, 129}};

}  // namespace

bool IsKindInMainSet(int32_t kind) { return InRanges(kMainSet, kind); }
bool IsKindInSubSet(int32_t kind) { return InRanges(kSubSet, kind); }
// These two read the kind without a null test, so the caller must pass a status.
bool IsStatusKindInMainSet(const CActModuleStatusBase* status) { return IsKindInMainSet(status->kind); }
bool IsStatusKindInSubSet(const CActModuleStatusBase* status) { return IsKindInSubSet(status->kind); }

bool IsStatusKind94To106(const CActModuleStatusBase* status) {
  return status != nullptr && status->kind >= 94 && status->kind <= 106;
}

namespace {

constexpr int32_t kHorseRecordCount = 280;
constexpr uint8_t kCharaFlag5 = 0x20;
constexpr uint8_t kCharaFlag6 = 0x40;

// The id is checked before the service is asked, so only 0..279 reaches it. The byte counts only
// when the answer is true.
bool HorseFlagByte(CActModuleStatusBase* status, uint8_t* out) {
  if (status == nullptr) return false;
  const int32_t slot = status->GetVehicleId();
  return slot >= 0 && slot < kHorseRecordCount && GetActorServices().horseRecordFlags(slot, out);
}

}  // namespace

bool IsCharaFlag6Set(CActModuleStatusBase* status) {
  uint8_t flags = 0;
  return HorseFlagByte(status, &flags) && (flags & kCharaFlag6) != 0;
}

// Masking both bits makes bit 6 veto bit 5: 0x20 passes, 0x60 does not, and 0xA0 passes because
// bit 7 is ignored.
bool IsCharaFlag5Only(CActModuleStatusBase* status) {
  uint8_t flags = 0;
  return HorseFlagByte(status, &flags) && (flags & (kCharaFlag5 | kCharaFlag6)) == kCharaFlag5;
}

bool IsUnitKind(const CActModuleStatusBase* status) {
  if (status == nullptr) return false;
  const int32_t kind = status->kind;
  return (kind >= 0 && kind <= 42) || (kind >= 49 && kind <= 66);
}

bool IsMountKind(const CActModuleStatusBase* status) { return status != nullptr && IsVehicleKind(status->kind); }

namespace {

bool IsPlayerLinkedActor(CActDataBase* actor) {
  return actor != nullptr && actor->GetStatus()->PlayerSlotFromFlags() >= 0;
}

}  // namespace

// The flag bit is tested before the link is followed, so a pointer left behind with the bit clear
// is not read.
bool HasOwnerLink(const CActModuleStatusBase* status) {
  return status != nullptr && (status->objectFlags & 0x1u) != 0 && IsPlayerLinkedActor(status->heldLink);
}

bool IsRiderPlayer(const CActModuleStatusBase* status) {
  return status != nullptr && IsPlayerLinkedActor(status->GetRider());
}

bool IsStatusFlagClear(const CActModuleStatusBase* status) { return status != nullptr && status->FirstFlags() == 0; }
