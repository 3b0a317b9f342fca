/*
 * Sorts a character id into one resource category by running a fixed chain of tests in which the
 * first match decides. Several tests ask whether the model and texture ids behind a character's
 * look, weapon or motions lie on side 1, and these checks narrow from character to pair to single
 * id. The public tests fetch the character's record themselves, so they can be called in any
 * order, and an id without a record gives false, -1 or CHARA_RSC_NONE. Look and motion results
 * also depend on the current actor mode.
 */
#include "game/actor/resource/chara_rsc_category.h"

#include "game/actor/core/actor_manager.h"
#include "game/actor/resource/chara_rsc_rows.h"
#include "game/actor/resource/act_rsc_create_kinds.h"
#include "game/actor/resource/act_rsc_data.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/chara_motion_ids.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/actor/resource/chara_rsc_lookups.h"
#include "game/data/state/character_record.h"

namespace {


constexpr uint32_t kRandomLookBits = 0xF8u;        // bits 3..7 of the first flag byte
constexpr uint32_t kRandomLookHighBit = 1u << 27;  // bit 3 of the last flag byte

constexpr int32_t kLastOfficer = 2102;
constexpr int32_t kLastEditIndex = 1199;
constexpr int32_t kLastWeaponId = 4943;
constexpr int32_t kLastWeaponType = 124;
constexpr int32_t kLastWeaponPart = 3599;
constexpr int32_t kWeaponPartsPerWeapon = 8;
constexpr int32_t kPartTypes = 14;

// The range check comes first so that an empty id of -1 never reaches the variant lookup.
bool ModelOnSide1(int32_t model) { return InRange(model, 0, kActModelRscLastId) && IsVariantModelRscId(model); }
bool TextureOnSide1(int32_t texture) {
  return InRange(texture, 0, kActTextureRscLastId) && IsVariantTextureRscId(texture);
}
// A pair lies on side 1 when both its model and its texture do.
bool PairIdsOnSide1(int32_t model, int32_t texture) { return ModelOnSide1(model) && TextureOnSide1(texture); }

// A pair with one empty half fails, because the missing id stays -1 and both halves are needed.
bool PairOnSide1(int32_t pair) {
  int32_t model = -1;
  int32_t texture = -1;
  if (!InRange(pair, 0, kLastPair) || !ResolveRscPair(GetActorRscTables(), pair, &model, &texture)) return false;
  return PairIdsOnSide1(model, texture);
}

}  // namespace

int32_t GetCharaRscEditIndex(int32_t id) {
  const CharacterRecord* row = CharaRow(id);
  if (row == nullptr || !InRange(row->officer, 0, kLastOfficer)) return -1;
  const int32_t index = row->officer - kCreatedCharacterFirst;
  // An officer number below the created range gives a negative difference, which this check turns
  // into -1.
  return InRange(index, 0, kLastEditIndex) ? index : -1;
}

// The order of the tests is part of the result. Fixed ids come before anything read from the
// record's kind or flags, so id 2048 is CHARA_RSC_VORDA even if its kind is in the arms range.
// Costume affects just the common test near the end, and what matches nothing is CHARA_RSC_ZAKO.
int32_t GetCharaRscCategory(int32_t id, int32_t costume) {
  const CharacterRecord* row = CharaRow(id);
  if (row == nullptr) return CHARA_RSC_NONE;
  if (id == kCharaRscPlayer0 || id == kCharaRscPlayer1) return CHARA_RSC_PLAYER;
  if (id == 2048 || id == 2049) return CHARA_RSC_VORDA;
  if (InRange(id, 2300, 2305)) return CHARA_RSC_GUARD;
  if (InRange(row->officer, 0, 99) || RowIsEdit(row)) return CHARA_RSC_VORDA;
  if (IsArmsRscChara(id)) return CHARA_RSC_ARMS;
  // Must precede the animal test: plain animals are a subset of animals and would otherwise be
  // caught there.
  if (IsPlainAnimalChara(id)) return CHARA_RSC_PLAIN_ANIMAL;
  if (IsAnimalRscChara(id)) return CHARA_RSC_ANIMAL;
  if (IsRandomRscChara(id)) return CHARA_RSC_RANDOM;
  if (IsCommonRscChara(costume, id)) return CHARA_RSC_COMMON;
  return CHARA_RSC_ZAKO;
}

bool IsArmsRscChara(int32_t id) {
  const CharacterRecord* row = CharaRow(id);
  return row != nullptr && InRange(row->kind, 123, 136);
}

bool IsAnimalRscChara(int32_t id) {
  const CharacterRecord* row = CharaRow(id);
  if (row == nullptr) return false;
  const int32_t r = row->kind;
  return InRange(r, 107, 122) || InRange(r, 215, 222) || InRange(r, 2718, 2766);
}

// One set bit out of the six is enough.
bool IsRandomRscChara(int32_t id) {
  const CharacterRecord* row = CharaRow(id);
  return row != nullptr && (row->flags & (kRandomLookBits | kRandomLookHighBit)) != 0;
}

// Judged on costume 0 whatever the character wears, with -1 to keep the edit soldier rule out. The
// weapon is not looked at, unlike in IsCommonRscChara.
bool IsPlainAnimalChara(int32_t id) {
  return IsAnimalRscChara(id) && !AppearanceSideTest(id, 0, -1) && !GetCharaVariantBits(id);
}

// Costume comes first here and id second, the reverse of AppearanceSideTest. Both are int32_t, so
// swapped arguments compile without complaint.
bool IsCommonRscChara(int32_t costume, int32_t id) {
  return AppearanceSideTest(id, costume, -1) || WeaponSideTest(id) || GetCharaVariantBits(id);
}

bool AppearanceSideTest(int32_t id, int32_t costume, int32_t editSoldier) {
  const CharacterRecord* row = CharaRow(id);
  if (row == nullptr) return false;
  // The two mode rules answer before any table is read, so they hold whatever pair the character's
  // look names.
  if (TestActorFlags(kActorModeEditGallery | kActorModeEvent) && InRange(editSoldier, 0, 99)) return true;
  if (TestActorFlags(kActorModeGallery) && InRange(id, 100, 849)) return true;
  if (IsPartComposedChara(id)) return PartsSideTest(id, costume);
  // A costume outside the row's 64 columns names no pair.
  if (!InRange(costume, 0, 63)) return false;
  // Costume columns start after three other values, so costume 5 is column 8. An empty cell reads
  // 65535, beyond the last pair, and PairOnSide1 turns it down.
  const int32_t pair = ReadAppearanceValue(GetActorRscTables(), RowAppearance(row), 3 + costume);
  return PairOnSide1(pair);
}

// Goes through the part types and is true as soon as one part has both model and texture on side
// 1. Types that give no valid appearance row are skipped. Once a part has matched, the later
// passes cannot undo it.
bool PartsSideTest(int32_t id, int32_t costume) {
  if (CharaRow(id) == nullptr) return false;
  const int32_t editIndex = GetCharaRscEditIndex(id);
  bool onSide1 = false;
  for (int32_t type = 0; type < kPartTypes; ++type) {
    const int32_t row = GetCharaRscIdForType(id, type, 0);
    if (!InRange(row, 0, kLastAppearanceRow)) continue;
    const int32_t model = LookupCharaRscTable(row, editIndex, costume, false);
    const int32_t texture = LookupCharaRscTableB(row, editIndex, costume, false);
    if (InRange(model, 0, kActModelRscLastId) || InRange(texture, 0, kActTextureRscLastId)) {
      onSide1 = onSide1 || PairIdsOnSide1(model, texture);
    }
  }
  return onSide1;
}

bool WeaponSideTest(int32_t id) {
  const CharacterRecord* row = CharaRow(id);
  if (row == nullptr || !InRange(row->weapon, 0, kLastWeaponId)) return false;
  const ActorRscTables* tables = GetActorRscTables();
  bool onSide1 = false;
  for (int32_t k = 0; k < kWeaponPartsPerWeapon; ++k) {
    // Each weapon has eight consecutive cells: weapon 10 reads cells 80..87. Without tables the
    // reads give -1, each part is skipped and the result is false.
    const int32_t part = ReadActorRscTableValue(tables, WeaponRscRowTable, row->weapon * kWeaponPartsPerWeapon + k);
    if (!InRange(part, 0, kLastWeaponPart)) continue;
    onSide1 = onSide1 || PairOnSide1(ReadActorRscTableValue(tables, WeaponPartPairTable, part));
  }
  return onSide1;
}

// A missing record is caught first, as the negated test alone could not tell it from a character
// built of parts.
bool IsPartComposedChara(int32_t id) {
  const CharacterRecord* row = CharaRow(id);
  if (row == nullptr) return false;
  return !RowWholeFromAppearance(row);
}

// The two player ids pass even when their record names no weapon, but they still need a record.
bool HasWeaponOrIsPlayer(int32_t id) {
  const CharacterRecord* row = CharaRow(id);
  if (row == nullptr) return false;
  return id == kCharaRscPlayer0 || id == kCharaRscPlayer1 || InRange(row->weapon, 0, kLastWeaponId);
}

bool HasValidWeaponType(int32_t id) {
  const CharacterRecord* row = CharaRow(id);
  return row != nullptr && InRange(row->weaponType, 0, kLastWeaponType);
}

// Looks at the first three words only. The fourth, which GetCharaMotionIds also reads, does not
// count here.
bool HasExtraPartIds(int32_t id) {
  const CharacterRecord* row = CharaRow(id);
  if (row == nullptr) return false;
  for (int32_t k = 0; k < 3; ++k) {
    if (IsExtraPart(row->lookWords[k])) return true;
  }
  return false;
}

bool HasRscVoice(int32_t id) {
  const CharacterRecord* row = CharaRow(id);
  return row != nullptr && (InRange(row->model, 0, 99) || InRange(row->model, 149, 228));
}
