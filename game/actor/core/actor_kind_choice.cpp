/*
 * Picks the kind number an actor is built as. An actor index or character id leads to a copy of
 * the character's master row, and tests on that row, helped in places by the actor flag word and
 * the services, choose the number. The choosers share the row tests but run them in their own
 * order and return at the first match, so reordering them changes results. An unbound index
 * travels as character -1 and reads as the all-zero row, which still yields a kind.
 */
#include "game/actor/core/actor_kind_choice.h"

#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/character_record.h"

namespace {

constexpr uint32_t kRowEditOfficer = 0x80000000u;  // flag byte 0x80
constexpr uint32_t kRowOwnLook = 0x40000000u;      // flag byte 0x40
constexpr int32_t kSecondSpecialOfficer = 2309;

bool InRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

uint32_t ActorFlags() { return GetActorSystemGlobals().frameFlags.load(std::memory_order_relaxed); }

int32_t UnitCharacter(int32_t unit) {
  ActorUnitRecord record;
  if (!InRange(unit, 0, kUnitActorLimit - 1) || !GetActorServices().unitRecord(unit, &record)) return -1;
  return record.character;
}

int32_t UnitArmyEditNumber(int32_t unit) {
  ActorUnitRecord record;
  if (!InRange(unit, 0, kUnitActorLimit - 1) || !GetActorServices().unitRecord(unit, &record)) return -1;
  return record.armyEditNumber;
}

bool IsBeastClass(int32_t code) { return InRange(code, 198, 204) || InRange(code, 208, 217); }
bool IsArmsClass(int32_t code) { return InRange(code, 184, 197); }
bool IsMountedClass(int32_t code) { return code == 179 || code == 180; }
bool IsLightArmsModel(int32_t model) { return model == 123 || InRange(model, 126, 128) || model == 130; }

}  // namespace

CharacterRecord ReadCharacterRow(int32_t character) {
  CharacterRecord row{};
  if (const CharacterRecord* stored = GetCharacterRecord(GetCharacterTable(), character)) row = *stored;
  return row;
}

bool IsSpecialOfficerRow(const CharacterRecord& row) {
  return (row.index == 2308 || row.index == kSecondSpecialOfficer) && InRange(row.officer, 0, 2102);
}

bool IsEditOfficerRow(const CharacterRecord& row) { return (row.flags & kRowEditOfficer) != 0; }

int32_t EditOfficerNumber(const CharacterRecord& row) { return row.officer - 850; }

bool IsPlayableOfficerRow(const CharacterRecord& row) {
  return InRange(row.officer, 100, 837) || InRange(row.officer, 2053, 2102);
}

// One mark of the three is enough, so an edit officer row passes whatever its model. The all-zero
// row passes too, because its look byte 4 is 0.
bool HasOwnModelRow(const CharacterRecord& row) {
  return !InRange(row.kind, 0, 2917) || InRange(row.lookBytes[4], 0, 79) || IsEditOfficerRow(row);
}

int32_t ResolveActorSlotId(int32_t index) {
  if (InRange(index, 0, kUnitActorLimit - 1)) return UnitCharacter(index);
  if (InRange(index, 300, 449)) {
    int32_t talkWord = 0;
    return GetActorServices().eventActorCharacter(index, &talkWord);
  }
  if (index == kLastActorIndex) return GetActorServices().stillActorCharacter();
  return -1;
}

int32_t ChooseUnitActorKind(int32_t index) {
  const CharacterRecord row = ReadCharacterRow(ResolveActorSlotId(index));
  // Read once, so that the flag tests below all see the same word.
  const uint32_t flags = ActorFlags();
  const bool edit = IsEditOfficerRow(row);
  const bool playable = IsPlayableOfficerRow(row);
  const bool own = HasOwnModelRow(row);
  if (IsSpecialOfficerRow(row)) {
    // Bit 0x40 outranks 0x10, which outranks 0x20. Row 2309 with a playable officer and no own
    // model gets 8 for flags 0x60, 7 for 0x20 and 6 for 0.
    if ((flags & 0x10) != 0 && (flags & 0x40) == 0) return 3;
    if ((flags & 0x40) != 0) return edit ? 16 : playable ? (own ? 12 : 8) : 4;
    if (row.index == kSecondSpecialOfficer && row.officer < 2103 && (flags & 0x20) != 0) {
      return edit ? 15 : playable ? (own ? 11 : 7) : 2;
    }
    return edit ? 14 : playable ? (own ? 10 : 6) : 1;
  }
  // Special rows have returned by here. Tested before the edit mark, so an edit row with an
  // officer id below 100 becomes 18, not 17.
  if (InRange(row.officer, 0, 99)) return 18;
  if (edit) return 17;
  if (playable) return own ? 19 : 20;
  if (IsBeastClass(row.typeCode)) return 45;
  if (IsArmsClass(row.typeCode)) return IsLightArmsModel(row.kind) ? 44 : 43;
  if (InRange(row.kind, 100, 106)) return 31;
  if ((row.flags & kRowOwnLook) != 0) return own ? 19 : 20;
  // A failed record read also gives -1 and counts as no army edit number. With an own model and
  // class 179, number -1 gives 22 and number 5 gives 27.
  if (own && UnitArmyEditNumber(index) < 0) return IsMountedClass(row.typeCode) ? 22 : 21;
  return IsMountedClass(row.typeCode) ? 27 : 26;
}

int32_t AdjustUnitActorKind(int32_t unit, int32_t kind) {
  if (kind != 21 && kind != 22 && kind != 26 && kind != 27) return kind;
  // Only the four generic kinds reach the service. The results 23, 24, 28 and 29 are not among
  // them, so a second call leaves them as they are.
  if (!GetActorServices().hasMountedModel(unit, kind)) return kind;
  return kind + 2;
}

int32_t ChooseTalkUnitKind(int32_t unit) {
  const CharacterRecord row = ReadCharacterRow(UnitCharacter(unit));
  if (IsSpecialOfficerRow(row)) {
    return row.index == kSecondSpecialOfficer && (ActorFlags() & 0x20) != 0 ? 33 : 32;
  }
  const bool own = HasOwnModelRow(row);
  if (InRange(row.officer, 0, 99)) return 36;
  // Playable comes before edit here, the reverse of ChooseUnitActorKind: a row that is both gets
  // 37, not 35.
  if (IsPlayableOfficerRow(row)) return own ? 37 : 38;
  if (IsEditOfficerRow(row)) return 35;
  if (own) return (ActorFlags() & 0x2) != 0 ? 38 : 37;
  return 38;
}

int32_t ChooseEventActorKind(int32_t index) {
  int32_t character = -1;
  int32_t talkWord = 0;
  const bool eventRange = InRange(index, 300, 449);
  if (eventRange) character = GetActorServices().eventActorCharacter(index, &talkWord);
  const CharacterRecord row = ReadCharacterRow(character);
  const bool own = HasOwnModelRow(row);
  const bool playable = IsPlayableOfficerRow(row);
  // A zero talk word chooses among 49..56. A non-zero one, or an index outside 300..449, chooses
  // among 57..63; outside the range the character stays -1 and the empty row gives 60.
  if (eventRange && talkWord == 0) {
    if (IsSpecialOfficerRow(row)) return 49;
    if (InRange(row.officer, 0, 99)) return 52;
    if (IsEditOfficerRow(row)) return 51;
    if (playable) return own ? 53 : 54;
    if (IsBeastClass(row.typeCode)) return 55;
    if (IsArmsClass(row.typeCode)) return 56;
    if (!own) return 54;
    return GetEventEditNumber() == -1 ? 53 : 54;
  }
  if (IsSpecialOfficerRow(row)) {
    const bool second = row.index == kSecondSpecialOfficer && row.officer < 2103;
    return second && !TestGameModeFlags(0x1000, 0) ? 57 : 60;
  }
  if (InRange(row.officer, 0, 99)) return 60;
  if (IsEditOfficerRow(row)) return 59;
  // Playable rows have not returned earlier in this branch, so they are excluded here and get 61
  // or 62 even with class 200.
  if (IsBeastClass(row.typeCode) && !playable) return 63;
  return own ? 61 : 62;
}

int32_t GetEventEditNumber() { return GetActorServices().eventEditNumber(); }

int32_t ChooseGalleryOfficerKind() {
  const int32_t character = UnitCharacter(0);
  const CharacterRecord row = ReadCharacterRow(character);
  // The range is tested on the character id, not on the row's officer id.
  if (InRange(character, 100, 849)) return HasOwnModelRow(row) ? 41 : 42;
  return IsEditOfficerRow(row) ? 40 : 39;
}

int32_t ChooseStillActorKind(int32_t character) {
  const CharacterRecord row = ReadCharacterRow(character);
  if (IsSpecialOfficerRow(row)) {
    if (IsEditOfficerRow(row)) return 127;
    if (row.officer < 100) return 128;
  }
  if (InRange(row.officer, 0, 99)) return 130;
  return IsEditOfficerRow(row) ? 129 : 130;
}

void CountLeadOfficerClasses(int32_t* low, int32_t* playable) {
  // An entry the service leaves at -1 falls in neither count. The ranges do not overlap, so an
  // officer counts at most once, and ids 838..2052 not at all.
  int32_t officers[3] = {-1, -1, -1};
  GetActorServices().leadOfficers(officers);
  *low = 0;
  *playable = 0;
  for (int32_t officer : officers) {
    if (InRange(officer, 0, 99)) ++*low;
    if (InRange(officer, 100, 837) || InRange(officer, 2053, 2102)) ++*playable;
  }
}
