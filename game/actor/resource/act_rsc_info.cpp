/*
 * Tells the loader what each kind of actor info needs and whether a loaded info can serve another
 * character. An info holds an id and a few overrides, and most getters read the character row or
 * edit data again on each call; the gallery vorda info also keeps stored lists of its own. The
 * Matches methods compare through these same getters, so changing a getter also changes which
 * requests share an info. Missing rows and values out of range become -1 or an empty list. The
 * templates at the end create and destroy infos in arrays that carry their own count.
 */
#include "game/actor/resource/act_rsc_info.h"

#include <cstring>
#include <new>

#include "engine/core/memory/program_heap.h"
#include "game/actor/core/actor_kind_choice.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/resource/chara_rsc_rows.h"
#include "game/actor/resource/act_edit_rsc_readers.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/actor_rsc_tables.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/actor/resource/chara_rsc_requests.h"
#include "game/actor/resource/chara_rsc_slot_groups.h"
#include "game/data/state/character_queries.h"
#include "game/data/state/character_record.h"
#include "game/data/state/content_availability.h"
#include "game/data/state/edit_design_records.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_part_cells.h"
#include "game/data/state/edit_work_block_hook.h"
#include "game/data/state/weapon_record.h"

// Sections: row reads, shared rules, base, the classes, arrays.

namespace {

constexpr int32_t kEditSoldierCount = 100;

// ------------------------------------------------------------ row reads

int32_t Checked(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high ? value : -1; }

// A type outside 0 to 124 and a missing row both read as -1, so two characters without a usable
// type compare as equal in the Matches methods.
int32_t RowWeaponType(const CharacterRecord* row) { return row ? Checked(row->weaponType, 0, 124) : -1; }
int32_t RowOfficerMotion(const CharacterRecord* row) { return row ? row->value18 : -1; }
int32_t RowLink(const CharacterRecord* row) { return row ? Checked(row->officer, 0, 2102) : -1; }
bool RowHasOfficer(const CharacterRecord* row) { return RowLink(row) >= 0; }
bool LinkIsEditOfficer(int32_t link) { return link >= kCreatedCharacterFirst && link <= kCreatedCharacterLast; }
bool RowIsEditOfficerLink(const CharacterRecord* row) { return LinkIsEditOfficer(RowLink(row)); }
// Edit index of the row's officer: its link minus 850; -1 without a link.
int32_t RowEditIndex(const CharacterRecord* row) {
  // A link below the first created character gives a negative index other than -1: link 100 gives
  // 100 - 850 = -750. Callers have to test for an edit character first or accept a negative
  // result.
  const int32_t link = RowLink(row);
  return link < 0 ? -1 : link - kCreatedCharacterFirst;
}

void RowExtraParts(const CharacterRecord* row, int32_t* out) {
  // Fills all kActRscExtraPartCount entries even without a row, so the caller never reads
  // leftovers from its buffer.
  for (int32_t i = 0; i < kActRscExtraPartCount; ++i) out[i] = row ? ExtraPartOrNone(row->lookWords[i]) : -1;
}

// The weapon type the weapon table gives for a weapon id.
int32_t WeaponTypeOf(int32_t weaponId) {
  // The id is checked before the table is touched; -1, the usual mark for no weapon, ends here.
  if (weaponId < 0 || weaponId > 4943) return -1;
  const WeaponRecord* record = GetWeaponRecord(GetWeaponTable(), weaponId);
  return record ? Checked(record->type, 0, 124) : -1;
}

// Voice of the player and officer infos: an edit officer's from its edit
// data, any other character's from its row.
int32_t OfficerVoice(const CharacterRecord* row) {
  if (row == nullptr) return -1;
  // The edit test comes first because an edit officer has a row too, and the row path would answer
  // for it without looking at its edit data.
  if (RowIsEditOfficerLink(row)) return GetEditOfficerVoiceId(RowLink(row), true, false);
  return ResolveDlcModelIndex(row);
}

int32_t RowVoice(const CharacterRecord* row) { return row ? ResolveDlcModelIndex(row) : -1; }

const EditSoldierRecord* EditSoldier(int32_t index) {
  // Null stands for both an index that names no designed soldier and edit data that can't be
  // reached, so callers need one test to fall back to their stored values.
  if (index < 0 || index >= kEditSoldierCount) return nullptr;
  EditWorkBlockView block{};
  if (!GetEditWorkBlock(&block)) return nullptr;
  return &block.soldiers[index];
}

// ---------------------------------------------------------- shared rules
int32_t AppendRow(int32_t* out, int32_t count, int32_t row) {
  // A row out of range is dropped without moving the count, which keeps the list packed. If three
  // part types give 40, -1 and 52, the list is {40, 52} with count 2, so a position in it does not
  // tell the part type.
  if (row < 0 || row > kLastAppearanceRow) return count;
  out[count] = row;
  return count + 1;
}

int32_t BuildPartRows(int32_t chara, int32_t* out) {
  const CharacterRecord* row = CharaRow(chara);
  if (row == nullptr || out == nullptr) return 0;
  int32_t count = 0;
  // At most one row is added per part type, so the caller's buffer needs room for
  // kActRscPartTypeCount values.
  for (int32_t type = 0; type < kActRscPartTypeCount; ++type) {
    count = AppendRow(out, count, GetCharaRscIdForType(chara, type, 0));
  }
  return count;
}

int32_t BuildEditVariations(int32_t chara, int32_t* out) {
  const CharacterRecord* row = CharaRow(chara);
  if (!RowIsEdit(row) || out == nullptr) return 0;
  const EditOfficerRecord* record = GetEditRscRecord(RowEditIndex(row), false);
  if (record == nullptr) return 0;
  // Unlike the part rows, this list is not packed: out[type] belongs to that part type, and the
  // full count is returned even when every entry is 0.
  for (int32_t type = 0; type < kActRscPartTypeCount; ++type) {
    const int32_t byte = type >= 5 && type <= 9 ? record->data.appearanceBytes[type] : 0;
    // Only types 5 to 9 carry a variation, and a value of 8 or more falls back to 0. A byte of 3
    // at type 6 gives out[6] = 3; a byte of 9 there gives 0.
    out[type] = byte < 8 ? byte : 0;
  }
  return kActRscPartTypeCount;
}

// The soldier's appearance row: its row's, or for a designed soldier the
// edit data's appearance row its part value picks.
int32_t SoldierAppearance(int32_t chara, int32_t editSoldier) {
  // An index outside 0 to 99, such as the -1 that Reset leaves, means an ordinary soldier, whose
  // look comes from its character row.
  if (editSoldier < 0 || editSoldier >= kEditSoldierCount) return RowAppearance(CharaRow(chara));
  return GetEditSoldierAppearanceRow(editSoldier);
}

bool SameEditStyleParts(int32_t a, int32_t b) {
  for (int32_t type = 0; type < kActRscPartTypeCount; ++type) {
    // Raw ids are compared type by type, so a part that both characters lack counts as equal when
    // both lookups give the same value.
    if (GetCharaRscIdForType(a, type, 0) != GetCharaRscIdForType(b, type, 0)) return false;
  }
  return true;
}

// The parts of a request against an info: all edit-style part rows with
// flag bit 0, else the appearance row.
bool PartsMatch(const CActRscInfoBase& info, int32_t chara, const CharacterRecord* rowA) {
  // The flag is read from the loaded info, not from the request. Without it the info's own getter
  // supplies the appearance row, so a designed soldier is compared by its design and not by its
  // character row.
  if (info.HasFlag(CActRscInfoBase::kEditStyleParts)) return SameEditStyleParts(info.GetCharaId(), chara);
  return info.GetAppearanceRow() == RowAppearance(rowA);
}

bool IsPlayable(const CharacterRecord* row) { return row != nullptr && IsPlayableOfficerRow(*row); }

bool ValidChara(int32_t chara) { return chara >= 0 && chara < kCharacterCount; }

void FillValues(int32_t* out, int32_t count, int32_t value) {
  for (int32_t i = 0; i < count; ++i) out[i] = value;
}

int32_t CopyValues(int32_t* out, const int32_t* values, int32_t count) {
  if (out == nullptr) return 0;
  for (int32_t i = 0; i < count; ++i) out[i] = values[i];
  return count;
}

}  // namespace

// ---------------------------------------------------------------- base
void CActRscInfoBase::Reset() { ClearAllState(); }

void CActRscInfoBase::GetExtraParts(int32_t* out) const {
  // The default for infos without extra parts: each entry is written as -1, so callers can read
  // the buffer without knowing the kind of info.
  if (out != nullptr) FillValues(out, kActRscExtraPartCount, -1);
}

bool CActRscInfoBase::IsStepZeroDone() const {
  // Both bits must be set, which makes the mask 0x10000010. TestState would not do here, since it
  // is already true when one of them is set.
  return HasAllState(0x10 | 0x10000000);
}

void CActRscInfoDynamic::Reset() {
  // Infos with holders and a demand have to reset through here. With the base Reset alone, a
  // reused info would keep the holders and demand of its last use.
  CActRscInfoBase::Reset();
  std::memset(static_cast<void*>(holders), 0, sizeof(holders));
  state = CharaRscDemand{};
}

// --------------------------------------------------------------- player
void CActPlayerRscInfo::Reset() {
  // The previous weapon and costume values are cleared along with the current ones, so a reused
  // info holds nothing from the character it served before.
  CActRscInfoBase::Reset();
  charaId = -1;
  FillValues(weaponTypes, 2, -1);
  FillValues(previousWeaponTypes, 2, -1);
  FillValues(weaponIds, 2, -1);
  FillValues(previousWeaponIds, 2, -1);
  costume = -1;
  previousCostume = -1;
}
// Only the range of the id is checked. The -1 left by Reset fails it, which is how a cleared info
// reads as unused.
bool CActPlayerRscInfo::IsValid() const { return ValidChara(charaId); }
bool CActPlayerRscInfo::HasOfficer() const { return RowHasOfficer(CharaRow(charaId)); }
int32_t CActPlayerRscInfo::GetEditVariations(int32_t* out) const { return BuildEditVariations(charaId, out); }
int32_t CActPlayerRscInfo::GetAppearanceRow() const { return RowAppearance(CharaRow(charaId)); }
int32_t CActPlayerRscInfo::GetPartRows(int32_t* out) const { return BuildPartRows(charaId, out); }
int32_t CActPlayerRscInfo::GetMotionType() const { return RowMotionType(CharaRow(charaId)); }
void CActPlayerRscInfo::GetExtraParts(int32_t* out) const {
  if (out != nullptr) RowExtraParts(CharaRow(charaId), out);
}
int32_t CActPlayerRscInfo::GetOfficerMotionValue() const { return RowOfficerMotion(CharaRow(charaId)); }
int32_t CActPlayerRscInfo::GetVoiceId() const { return OfficerVoice(CharaRow(charaId)); }
bool CActPlayerRscInfo::IsEditCharacter() const { return RowIsEdit(CharaRow(charaId)); }

// ---------------------------------------------------------------- vorda
void CActVordaRscInfo::Reset() {
  CActRscInfoDynamic::Reset();
  charaId = -1;
  costume = -1;
}
bool CActVordaRscInfo::IsValid() const { return ValidChara(charaId); }
bool CActVordaRscInfo::HasOfficer() const { return RowHasOfficer(CharaRow(charaId)); }
int32_t CActVordaRscInfo::GetCostume() const {
  // A stored costume of 0 to 63 wins. The -1 from Reset falls through to the costume available for
  // the row, and without a row the answer is -1.
  if (costume >= 0 && costume <= 63) return costume;
  const CharacterRecord* row = CharaRow(charaId);
  return row ? GetAvailableCostume(row) : -1;
}
int32_t CActVordaRscInfo::GetEditVariations(int32_t* out) const { return BuildEditVariations(charaId, out); }
int32_t CActVordaRscInfo::GetAppearanceRow() const { return RowAppearance(CharaRow(charaId)); }
int32_t CActVordaRscInfo::GetPartRows(int32_t* out) const { return BuildPartRows(charaId, out); }
int32_t CActVordaRscInfo::GetMotionType() const { return RowMotionType(CharaRow(charaId)); }
void CActVordaRscInfo::GetExtraParts(int32_t* out) const {
  if (out != nullptr) RowExtraParts(CharaRow(charaId), out);
}
int32_t CActVordaRscInfo::GetWeaponType() const { return RowWeaponType(CharaRow(charaId)); }
int32_t CActVordaRscInfo::GetWeaponId() const { return RowWeaponId(CharaRow(charaId)); }
int32_t CActVordaRscInfo::GetOfficerMotionValue() const { return RowOfficerMotion(CharaRow(charaId)); }
int32_t CActVordaRscInfo::GetVoiceId() const { return OfficerVoice(CharaRow(charaId)); }
bool CActVordaRscInfo::IsEditCharacter() const { return RowIsEdit(CharaRow(charaId)); }
void CActVordaRscInfo::NormaliseCostume() {
  // After this call a costume that was never set is fixed at 11, so GetCostume returns 11 and no
  // longer asks the row for an available costume.
  if (costume < 0 || costume > 82) costume = 11;
}

bool CActVordaRscInfo::Matches(int32_t chara, int32_t) const {
  const CharacterRecord* rowA = CharaRow(chara);
  if (rowA == nullptr || !IsValid()) return false;
  // Once either side is an edit officer only the same character matches. Its look comes from edit
  // data, which the row comparison below does not cover.
  if (RowIsEditOfficerLink(rowA) || RowIsEditOfficerLink(CharaRow(charaId))) return chara == charaId;
  // Character ids are left out on purpose of the test: two different characters share an info when
  // look, costume, motion and weapon agree. The requested costume comes from the row, so the
  // second argument plays no part.
  return GetAppearanceRow() == RowAppearance(rowA) && GetCostume() == GetAvailableCostume(rowA) &&
         GetMotionType() == RowMotionType(rowA) && GetWeaponType() == RowWeaponType(rowA) &&
         GetWeaponId() == RowWeaponId(rowA);
}

// -------------------------------------------------------- gallery vorda
void CActGalleryVordaRscInfo::ResetStored() {
  // Clears only the stored gallery values. The character id, costume, holders and state bits stay
  // as they are, so the lists can be refilled for the same character; Reset clears both groups.
  FillValues(listA, kActRscPartTypeCount, -1);
  FillValues(listB, kActRscPartTypeCount, -1);
  FillValues(listD, kActRscPartTypeCount, 0);
  FillValues(listC, kActRscPartTypeCount, -1);
  FillValues(extraList, kActRscEditExtraCount, -1);
  FillValues(listE, kActRscPartTypeCount, -1);
  storedCostume = -1;
  // Zero passes the range check in WeaponTypeOf, so after a reset GetWeaponType looks up weapon 0
  // and does not stop early with -1.
  storedWeaponId = 0;
  storedMotionType = -1;
  FillValues(storedExtraParts, kActRscExtraPartCount, -1);
  storedOfficerMotionValue = 0;
}
void CActGalleryVordaRscInfo::Reset() {
  CActVordaRscInfo::Reset();
  ResetStored();
}
// The list getters copy a fixed number of values, so the buffer must hold kActRscPartTypeCount
// entries. A null buffer gets nothing and returns 0.
int32_t CActGalleryVordaRscInfo::GetEditListA(int32_t* out) const { return CopyValues(out, listA, kActRscPartTypeCount); }
int32_t CActGalleryVordaRscInfo::GetEditListB(int32_t* out) const { return CopyValues(out, listB, kActRscPartTypeCount); }
int32_t CActGalleryVordaRscInfo::GetEditListC(int32_t* out) const { return CopyValues(out, listC, kActRscPartTypeCount); }
int32_t CActGalleryVordaRscInfo::GetEditListD(int32_t* out) const { return CopyValues(out, listD, kActRscPartTypeCount); }
int32_t CActGalleryVordaRscInfo::GetEditListE(int32_t* out) const { return CopyValues(out, listE, kActRscPartTypeCount); }
int32_t CActGalleryVordaRscInfo::GetEditExtraList(int32_t* out) const {
  return CopyValues(out, extraList, kActRscEditExtraCount);
}
void CActGalleryVordaRscInfo::GetExtraParts(int32_t* out) const { CopyValues(out, storedExtraParts, kActRscExtraPartCount); }
// The type follows the stored weapon, not the character row, so it can differ from the row's type
// when another weapon has been stored.
int32_t CActGalleryVordaRscInfo::GetWeaponType() const { return WeaponTypeOf(storedWeaponId); }

// The parameter hides the member of the same name; the info's own costume is therefore read
// through GetCostume().
bool CActGalleryVordaRscInfo::Matches(int32_t chara, int32_t costume) const {
  const CharacterRecord* rowA = CharaRow(chara);
  if (rowA == nullptr || !IsValid()) return false;
  if (HasFlag(kEditStyleParts)) {
    // In gallery mode the id alone decides for an info with edit-style parts. Extra parts, motion
    // and weapon are not compared.
    if (TestActorFlags(kActorModeGallery)) return chara == charaId;
    // An edit officer's set is shared only while its stored part lists
    // equal those the edit data derives now.
    if (!RowIsEditOfficerLink(rowA) || chara != charaId) return false;
    EditOfficerRscLists lists;
    // Lists that can't be derived count as a mismatch, so an info is not shared when its parts
    // can't be confirmed.
    if (!DeriveEditOfficerRscLists(chara, &lists) || !GalleryListsEqual(this, lists)) return false;
  } else {
    // An info without edit-style parts is known by its appearance row, which can't stand for an
    // edit officer's separate parts, so such a request is turned away before the rows are
    // compared.
    if (RowIsEditOfficerLink(rowA)) return false;
    if (GetAppearanceRow() != RowAppearance(rowA) || GetCostume() != costume) return false;
  }
  int32_t extras[kActRscExtraPartCount];
  RowExtraParts(rowA, extras);
  // The request's extra parts come from its row and are held against the stored ones in order; one
  // difference is enough to refuse.
  for (int32_t i = 0; i < kActRscExtraPartCount; ++i) {
    if (storedExtraParts[i] != extras[i]) return false;
  }
  return GetMotionType() == RowMotionType(rowA) && GetWeaponType() == RowWeaponType(rowA) &&
         GetOfficerMotionValue() == RowOfficerMotion(rowA) && GetWeaponId() == RowWeaponId(rowA);
}

// --------------------------------------------------------------- common
void CActCommonRscInfo::Reset() {
  CActRscInfoDynamic::Reset();
  charaId = -1;
  costume = -1;
}
bool CActCommonRscInfo::IsValid() const { return ValidChara(charaId); }
bool CActCommonRscInfo::HasOfficer() const { return RowHasOfficer(CharaRow(charaId)); }
int32_t CActCommonRscInfo::GetAppearanceRow() const { return RowAppearance(CharaRow(charaId)); }
int32_t CActCommonRscInfo::GetPartRows(int32_t* out) const { return BuildPartRows(charaId, out); }
int32_t CActCommonRscInfo::GetMotionType() const { return RowMotionType(CharaRow(charaId)); }
void CActCommonRscInfo::GetExtraParts(int32_t* out) const {
  if (out != nullptr) RowExtraParts(CharaRow(charaId), out);
}
int32_t CActCommonRscInfo::GetWeaponType() const { return RowWeaponType(CharaRow(charaId)); }
int32_t CActCommonRscInfo::GetWeaponId() const { return RowWeaponId(CharaRow(charaId)); }
int32_t CActCommonRscInfo::GetOfficerMotionValue() const { return RowOfficerMotion(CharaRow(charaId)); }
// Takes the row's voice even when the row links to an edit officer, where the player and vorda
// infos would read the edit data.
int32_t CActCommonRscInfo::GetVoiceId() const { return RowVoice(CharaRow(charaId)); }
void CActCommonRscInfo::NormaliseCostume() {
  if (costume < 0 || costume > 82) costume = 11;
}
bool CActCommonRscInfo::Matches(int32_t chara, int32_t b) const {
  const CharacterRecord* rowA = CharaRow(chara);
  if (rowA == nullptr || !IsValid()) return false;
  // The costume is compared with the one the caller passes in, not with the row's available
  // costume as the vorda info does. The edit-style flag decides how the parts are compared.
  return PartsMatch(*this, chara, rowA) && GetCostume() == b && GetMotionType() == RowMotionType(rowA) &&
         GetWeaponType() == RowWeaponType(rowA) && GetWeaponId() == RowWeaponId(rowA);
}

// ----------------------------------------------------------------- zako
void CActZakoRscInfo::Reset() {
  CActRscInfoBase::Reset();
  charaId = -1;
  costume = -1;
  weaponVariant = -1;
  editSoldier = -1;
}
bool CActZakoRscInfo::IsValid() const { return ValidChara(charaId); }
int32_t CActZakoRscInfo::GetCostume() const {
  // The design's costume replaces the stored one only while the soldier's record can be reached.
  // With index -1 or no edit block, the stored costume is used.
  return EditSoldier(editSoldier) != nullptr ? GetEditSoldierCostumeOf(editSoldier) : costume;
}
int32_t CActZakoRscInfo::GetAppearanceRow() const { return SoldierAppearance(charaId, editSoldier); }
int32_t CActZakoRscInfo::GetPartRows(int32_t* out) const {
  // A designed soldier is described by its single appearance row, so its list of part rows is
  // empty. The index alone decides this, whether or not the edit block can be reached.
  if (editSoldier >= 0 && editSoldier < kEditSoldierCount) return 0;
  return BuildPartRows(charaId, out);
}
int32_t CActZakoRscInfo::GetMotionType() const { return RowMotionType(CharaRow(charaId)); }
int32_t CActZakoRscInfo::GetWeaponId() const { return RowWeaponId(CharaRow(charaId)); }
bool CActZakoRscInfo::Matches(int32_t chara, int32_t b) const {
  const CharacterRecord* rowA = CharaRow(chara);
  if (rowA == nullptr || !IsValid()) return false;
  // The weapon id is compared but not the weapon type, so a difference in type alone does not stop
  // sharing.
  return PartsMatch(*this, chara, rowA) && GetCostume() == b && GetMotionType() == RowMotionType(rowA) &&
         GetWeaponId() == RowWeaponId(rowA);
}

// --------------------------------------------------------------- random
int32_t CActRandomRscInfo::GetPartRows(int32_t* out) const {
  if (out == nullptr || (editSoldier >= 0 && editSoldier < kEditSoldierCount) || !IsValid()) return 0;
  const ActorRscTables* tables = GetActorRscTables();
  const int32_t charaClass = GetCharaClassFromFlags(charaId);
  int32_t count = 0;
  // Each variant can add two rows, so the buffer needs room for 2 * kRandomPartVariants values. If
  // variant 0 gives body 30 and head 45, variant 1 has no rows and variant 2 gives body 31 and
  // head -1, the list is {30, 45, 31} and the count 3.
  for (int32_t variant = 0; variant < kRandomPartVariants; ++variant) {
    int32_t body = -1;
    int32_t head = -1;
    // Body and head are set back to -1 for each variant, so a lookup that fills only one of them
    // can't repeat a row from the variant before.
    if (!GetRandomPartRows(tables, variant, charaClass, &body, &head)) continue;
    count = AppendRow(out, count, body);
    count = AppendRow(out, count, head);
  }
  return count;
}
bool CActRandomRscInfo::Matches(int32_t chara, int32_t b) const {
  const CharacterRecord* rowA = CharaRow(chara);
  if (rowA == nullptr || !IsValid()) return false;
  // The class takes the place of the appearance row because GetPartRows picks its rows by class:
  // characters of one class draw on the same set of parts.
  return GetCharaClassFromFlags(chara) == GetCharaClassFromFlags(charaId) && GetCostume() == b &&
         GetMotionType() == RowMotionType(rowA) && GetWeaponId() == RowWeaponId(rowA);
}

// --------------------------------------------------------- gallery zako
void CActGalleryZakoRscInfo::Reset() {
  CActRscInfoDynamic::Reset();
  appearanceRow = -1;
  charaId = -1;
  costume = -1;
  weaponVariant = -1;
  editSoldier = -1;
}
bool CActGalleryZakoRscInfo::IsValid() const { return ValidChara(charaId); }
int32_t CActGalleryZakoRscInfo::GetMotionType() const { return RowMotionType(CharaRow(charaId)); }
int32_t CActGalleryZakoRscInfo::GetWeaponType() const { return RowWeaponType(CharaRow(charaId)); }
int32_t CActGalleryZakoRscInfo::GetWeaponId() const { return RowWeaponId(CharaRow(charaId)); }
bool CActGalleryZakoRscInfo::Matches(int32_t chara, int32_t b) const {
  const CharacterRecord* rowA = CharaRow(chara);
  if (rowA == nullptr || !IsValid()) return false;
  // With the edit-style flag the look is not compared at all; costume, motion and weapon id alone
  // decide.
  if (!HasFlag(kEditStyleParts) && GetAppearanceRow() != RowAppearance(rowA)) return false;
  return GetCostume() == b && GetMotionType() == RowMotionType(rowA) && GetWeaponId() == RowWeaponId(rowA);
}

// --------------------------------------------------------------- animal
void CActAnimalRscInfo::ClearUsers() { FillValues(users, kActRscAnimalUserCount, -1); }
void CActAnimalRscInfo::Reset() {
  CActRscInfoDynamic::Reset();
  charaId = -1;
  animalIndex = -1;
  ClearUsers();
  appearanceRow = -1;
  motionType = -1;
}
// Either id is enough: an info with no character is still valid while its animal index lies in 0
// to 279.
bool CActAnimalRscInfo::IsValid() const { return ValidChara(charaId) || (animalIndex >= 0 && animalIndex <= 279); }
bool CActAnimalRscInfo::Matches(int32_t chara, int32_t) const {
  const CharacterRecord* rowA = CharaRow(chara);
  if (rowA == nullptr || !IsValid()) return false;
  // Costume and weapon have no say for animals, so requests that differ only there share one info.
  return GetAppearanceRow() == RowAppearance(rowA) && GetMotionType() == RowMotionType(rowA);
}
bool CActAnimalRscInfo::AddUser(int32_t actor) {
  // The whole list is searched before a slot is taken. With users {-1, 200}, adding 200 in a
  // single pass would fill the first slot and store the actor twice, and RemoveUser would then
  // leave one copy behind.
  for (int32_t user : users) {
    if (user == actor) return true;
  }
  for (int32_t& user : users) {
    // A slot counts as taken only while it holds 150 to 299, so the -1 written by ClearUsers and
    // RemoveUser marks it as open. When no slot is open the list stays unchanged and the caller
    // gets false.
    if (user < 150 || user > 299) {
      user = actor;
      return true;
    }
  }
  return false;
}
void CActAnimalRscInfo::RemoveUser(int32_t actor) {
  for (int32_t& user : users) {
    // Stopping at the first hit is enough because AddUser does not store an actor twice. An actor
    // that isn't listed changes nothing.
    if (user == actor) {
      user = -1;
      return;
    }
  }
}
bool CActAnimalRscInfo::HasUsers() const {
  for (int32_t user : users) {
    if (user >= 0 && user <= 1802) return true;
  }
  return false;
}

// ----------------------------------------------------------------- arms
void CActArmsRscInfo::Reset() {
  CActRscInfoBase::Reset();
  charaId = -1;
  value = 0;
}
bool CActArmsRscInfo::IsValid() const { return ValidChara(charaId); }
int32_t CActArmsRscInfo::GetAppearanceRow() const { return RowAppearance(CharaRow(charaId)); }
int32_t CActArmsRscInfo::GetMotionType() const { return RowMotionType(CharaRow(charaId)); }
int32_t CActArmsRscInfo::GetWeaponId() const { return RowWeaponId(CharaRow(charaId)); }
bool CActArmsRscInfo::Matches(int32_t chara, int32_t) const {
  const CharacterRecord* rowA = CharaRow(chara);
  if (rowA == nullptr || !IsValid()) return false;
  // Weapon type and costume are not part of this test; look, motion and weapon id have to agree.
  return GetAppearanceRow() == RowAppearance(rowA) && GetMotionType() == RowMotionType(rowA) &&
         GetWeaponId() == RowWeaponId(rowA);
}

// ---------------------------------------------------------------- guard
void CActGuardRscInfo::Reset() {
  CActRscInfoDynamic::Reset();
  charaId = -1;
  costume = -1;
}
bool CActGuardRscInfo::IsValid() const { return ValidChara(charaId); }
int32_t CActGuardRscInfo::GetCostume() const {
  const CharacterRecord* row = CharaRow(charaId);
  const int32_t link = RowLink(row);
  // A missing row gives link -1 and so fails this test, which means GetAvailableCostume is not
  // called with a null row. Links 0 to 99 take the row's costume and ignore the stored one.
  if (link >= 0 && link <= 99) return GetAvailableCostume(row);
  return costume;
}
int32_t CActGuardRscInfo::GetAppearanceRow() const { return RowAppearance(CharaRow(charaId)); }
int32_t CActGuardRscInfo::GetPartRows(int32_t* out) const {
  // Without the edit-style flag the list is empty, and the guard is described by its appearance
  // row alone.
  if (out == nullptr || !HasFlag(kEditStyleParts) || !IsValid()) return 0;
  int32_t count = 0;
  for (int32_t type = 0; type < kActRscPartTypeCount; ++type) {
    count = AppendRow(out, count, GetCharaRscIdForType(charaId, type, 0));
  }
  return count;
}
int32_t CActGuardRscInfo::GetMotionType() const { return RowMotionType(CharaRow(charaId)); }
int32_t CActGuardRscInfo::GetWeaponType() const { return RowWeaponType(CharaRow(charaId)); }
int32_t CActGuardRscInfo::GetWeaponId() const { return RowWeaponId(CharaRow(charaId)); }
int32_t CActGuardRscInfo::GetVoiceId() const { return RowVoice(CharaRow(charaId)); }
void CActGuardRscInfo::NormaliseCostume() {
  if (costume < 0 || costume > 82) costume = 11;
}
bool CActGuardRscInfo::Matches(int32_t chara, int32_t b) const {
  const CharacterRecord* rowA = CharaRow(chara);
  const CharacterRecord* own = CharaRow(charaId);
  // Testing the own row for null does the work that IsValid does in the other classes, and the row
  // is needed below in any case.
  if (rowA == nullptr || own == nullptr) return false;
  const int32_t link = RowLink(own);
  const int32_t linkA = RowLink(rowA);
  const bool tail = GetMotionType() == RowMotionType(rowA) && GetWeaponType() == RowWeaponType(rowA) &&
                    GetWeaponId() == RowWeaponId(rowA);
  // A guard with link 0 to 99 matches only a request whose link is also in that range: own link 40
  // against link 120 is refused. The costume comes from the request's row here, as it does in
  // GetCostume, and b is ignored.
  if (link >= 0 && link <= 99) {
    return linkA >= 0 && linkA <= 99 && GetAppearanceRow() == RowAppearance(rowA) &&
           GetCostume() == GetAvailableCostume(rowA) && tail;
  }
  // Outside that link range both characters must be playable officers, and the costume is now
  // compared with b, since GetCostume returns the stored value for these guards.
  if (!IsPlayable(own) || !IsPlayable(rowA)) return false;
  return PartsMatch(*this, chara, rowA) && GetCostume() == b && tail;
}

// ----------------------------------------------------- item, talk, drop
void CActItemRscInfo::Reset() {
  CActRscInfoBase::Reset();
  itemId = -1;
}
void CActTalkRscInfo::Reset() {
  CActRscInfoDynamic::Reset();
  // Reset leaves this info marked valid, while the infos that hold a character id become invalid
  // when it is set to -1.
  valid = 1;
  loadedTalkMotions = 0;
}
void CActDropWeaponRscInfo::Reset() {
  CActRscInfoDynamic::Reset();
  // With -1 the weapon type also reads as -1 until a weapon is set.
  weaponId = -1;
  value = -1;
}
int32_t CActDropWeaponRscInfo::GetWeaponType() const { return WeaponTypeOf(weaponId); }

// ------------------------------------------------------------- training
void CActTrainingRscInfo::Reset() {
  CActRscInfoDynamic::Reset();
  charaId = -1;
}
bool CActTrainingRscInfo::IsValid() const { return ValidChara(charaId); }
int32_t CActTrainingRscInfo::GetMotionType() const { return RowMotionType(CharaRow(charaId)); }
int32_t CActTrainingRscInfo::GetWeaponType() const { return RowWeaponType(CharaRow(charaId)); }
int32_t CActTrainingRscInfo::GetWeaponId() const { return RowWeaponId(CharaRow(charaId)); }
// Sharing goes by identity: another character with the same motion and weapon still does not
// match.
bool CActTrainingRscInfo::Matches(int32_t chara, int32_t) const { return IsValid() && chara == charaId; }

// --------------------------------------------------------------- arrays
namespace {
// The count sits in the 16 bytes before the first element, so the
// elements keep the block's 16-byte alignment.
constexpr uint32_t kArrayHeader = 16;
}  // namespace

template <typename Info>
Info* NewActRscInfoArray(uint32_t count) {
  // The elements start 16 bytes into the block, so a type that needs a stricter alignment than 16
  // would be misplaced; the build stops instead.
  static_assert(alignof(Info) <= kArrayHeader);
  if (count == 0) return nullptr;
  const uint64_t bytes = kArrayHeader + static_cast<uint64_t>(sizeof(Info)) * count;
  // The size is worked out in 64 bits because the heap takes a 32-bit size. With 256-byte infos
  // and a count of 16777216 the sum is 4294967312, which would wrap to 16 in 32 bits and give a
  // block far too small; here it returns null.
  if (bytes > UINT32_MAX) return nullptr;
  auto* block = static_cast<uint8_t*>(GetProgramHeap().heap.AllocObject(static_cast<uint32_t>(bytes)));
  if (block == nullptr) return nullptr;
  // The count has to be kept in the block because the caller gets only the element pointer, and
  // deletion needs to know how many destructors to run.
  std::memcpy(block, &count, sizeof(count));
  Info* infos = reinterpret_cast<Info*>(block + kArrayHeader);
  // The heap hands back plain memory, so each info is constructed in place; this sets up its
  // virtual table and default values before anyone calls Reset.
  for (uint32_t i = 0; i < count; ++i) new (&infos[i]) Info();
  return infos;
}

// Takes only pointers from NewActRscInfoArray, with the same Info type so the element size agrees.
// A plain delete on an element would not do: CActRscFlag's operator delete frees the address it is
// given, and even the first element lies 16 bytes past the start of the block.
template <typename Info>
void DeleteActRscInfoArray(Info* infos) {
  if (infos == nullptr) return;
  const uint32_t count = GetActRscInfoArrayCount(infos);
  // Destroys the last element first, the reverse of construction. Counting from i to i - 1 inside
  // the body keeps the unsigned index from wrapping below zero.
  for (uint32_t i = count; i > 0; --i) infos[i - 1].~Info();
  GetProgramHeap().heap.Free(reinterpret_cast<uint8_t*>(infos) - kArrayHeader);
}

// Works for all info types because the header lies at the same distance from the first element.
// The pointer must be that first element; from a later one it would read bytes of another info as
// the count.
uint32_t GetActRscInfoArrayCount(const void* infos) {
  if (infos == nullptr) return 0;
  uint32_t count = 0;
  std::memcpy(&count, static_cast<const uint8_t*>(infos) - kArrayHeader, sizeof(count));
  return count;
}

// The template bodies are visible only here, so other sources can link only against the types
// listed below. A new info class that is to be created in arrays needs its own line.
#define ACT_RSC_INFO_ARRAY(Info)                           \
  template Info* NewActRscInfoArray<Info>(uint32_t count); \
  template void DeleteActRscInfoArray<Info>(Info * infos);
ACT_RSC_INFO_ARRAY(CActPlayerRscInfo)
ACT_RSC_INFO_ARRAY(CActVordaRscInfo)
ACT_RSC_INFO_ARRAY(CActGalleryVordaRscInfo)
ACT_RSC_INFO_ARRAY(CActGalleryZakoRscInfo)
ACT_RSC_INFO_ARRAY(CActCommonRscInfo)
ACT_RSC_INFO_ARRAY(CActZakoRscInfo)
ACT_RSC_INFO_ARRAY(CActRandomRscInfo)
ACT_RSC_INFO_ARRAY(CActAnimalRscInfo)
ACT_RSC_INFO_ARRAY(CActArmsRscInfo)
ACT_RSC_INFO_ARRAY(CActItemRscInfo)
ACT_RSC_INFO_ARRAY(CActTalkRscInfo)
ACT_RSC_INFO_ARRAY(CActDropWeaponRscInfo)
ACT_RSC_INFO_ARRAY(CActTrainingRscInfo)
ACT_RSC_INFO_ARRAY(CActGuardRscInfo)
#undef ACT_RSC_INFO_ARRAY
