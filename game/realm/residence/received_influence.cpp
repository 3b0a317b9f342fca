/*
 * Turns an army package fetched by the exchange into an influence of the running realm.
 * InsertReceivedInfluence decides whether and where: it finds a free slot, gathers free edit
 * places for the officers, has InstallReceivedInfluence write the force, and then empties the
 * package. The installation tests everything first and writes afterwards, filling the edit table,
 * the officers and the influence record. The slot number ties these together, serving as the index
 * of the army, its designs and its name alike.
 */
#include "game/realm/residence/received_influence.h"

#include "engine/core/shared_random.h"
#include "game/app/auto_fetch.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/edit_army_record.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/edit_design_records.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/influence_name_record.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/officer_record.h"
#include "game/realm/edit_officer_sync.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/startup_game_record.h"

namespace {

constexpr int32_t kReceivedLands = 24;
constexpr int32_t kReceivedPlaceOffset = 850;
constexpr int8_t kReceivedInPlay = 1;
constexpr int8_t kReceivedLastPlacedState = 3;
constexpr int8_t kReceivedRulerPosition = 7;
constexpr int8_t kReceivedMemberPosition = 8;
// The received word has two halves: the low byte is kept on release, while any bit in the high
// byte means an army waits.
constexpr uint16_t kReceivedArmyMark = 0x00FFu;
constexpr uint16_t kReceivedArmyAnnounced = 0xFF00u;
constexpr uint8_t kReceivedNoDesign = 255;
// One edit-officer number for each officer entry of the package.
static_assert(kReceivedOfficers == kArmyOfficerSlots);

bool IsReceivedSlot(int32_t slot) { return slot >= 0 && slot < kInfluenceCount; }

bool IsPlace(int32_t number) { return number >= kFirstEditPlace && number <= kLastEditPlace; }

// Only the ruler counts; nothing else in the slot's record is looked at.
bool IsSlotFree(int32_t slot) { return !IsOfficer(GetInfluenceRuler(slot)); }

// Only a realm army that exists carries a force: the reset armies of the
// unused slots share one identity (all zero) with many a package.
bool SameIdentity(const RealmArmyRecord& army, const EditArmyRecord& received) {
  // CopySideData stores these same fields from the package, which is how a force already installed
  // is recognised when it arrives again.
  return TestRealmArmyFlag(&army, 0) &&
         (army.flags & kReceivedForReservedSlot) == (received.armyWord & kReceivedForReservedSlot) &&
         LoadEditBits64(army.bits0) == LoadEditBits64(received.bits40) &&
         LoadEditBits64(army.bits32) == LoadEditBits64(received.bits48);
}

// The package's name, which need not end inside its field.
struct ReceivedArmyName {
  // The extra byte stays zero, so a name that fills the whole field still ends.
  char text[kArmyNameBytes + 1] = {};
};
ReceivedArmyName ReceivedArmyNameOf(const EditArmyPackage& package) {
  ReceivedArmyName name;
  for (int32_t i = 0; i < kArmyNameBytes; ++i) name.text[i] = package.army.name[i];
  return name;
}

// The slot's realm army, name and designs; the indices name the slot's own
// design entries for the designs the package brings.
void CopySideData(EditOfficerTable* table, int32_t slot, const EditArmyPackage& package, bool soldier, bool horse,
                  bool flag, const int32_t numbers[kReceivedOfficers], const ReceivedArmyName& name) {
  RealmArmyRecord army;
  InitRealmArmyRecord(&army);
  StoreEditBits64(army.bits0, LoadEditBits64(package.army.bits40));
  StoreEditBits64(army.bits32, LoadEditBits64(package.army.bits48));
  // Only the low byte of the army word is kept: 0x0103 becomes 0x03.
  army.flags = static_cast<uint8_t>(package.army.armyWord & 0xFFu);
  for (int32_t i = 0; i < kArmyOfficerSlots; ++i) SetRealmArmyOfficer(&army, i, IsPlace(numbers[i]) ? numbers[i] : -1);
  // A design has the same index as its slot: in slot 12 a soldier design gives 12, none gives 255.
  army.soldierIndex = soldier ? static_cast<uint8_t>(slot) : kReceivedNoDesign;
  army.horseIndex = horse ? static_cast<uint8_t>(slot) : kReceivedNoDesign;
  army.flagIndex = flag ? static_cast<uint8_t>(slot) : kReceivedNoDesign;
  CopyRealmArmy(table, slot, &army);
  (void)SetRealmArmyName(table, slot, name.text);
  // A design the package lacks leaves the slot's old entry in place, but the index of 255 keeps
  // the army from naming it.
  if (soldier) CopyRealmEditSoldier(table, slot, &package.soldier);
  if (horse) CopyRealmHorseLook(table, slot, &package.horse.look);
  if (flag) CopyRealmEditFlag(table, slot, &package.flag);
}

}  // namespace

// ---------------------------------------------------------------- the package

bool IsReceivedInfluenceValid(const EditArmyPackage* package) {
  // All the bits of the mask must be set, so the masked word is compared with the mask and not
  // with 0.
  return package != nullptr && (package->army.armyWord & kReceivedValidBits) == kReceivedValidBits;
}

bool IsReceivedForReservedSlot(const EditArmyPackage* package) {
  return package != nullptr && (package->army.armyWord & kReceivedForReservedSlot) != 0;
}

bool IsReceivedInfluenceCarried(const EditArmyPackage* package) {
  const EditOfficerTable* table = GetEditOfficerTable();
  // Without the table the answer is false, and InstallReceivedInfluence then refuses for the same
  // reason.
  if (package == nullptr || table == nullptr) return false;
  for (int32_t slot = kFirstReceivedSlot; slot <= kLastReceivedSlot; ++slot) {
    if (SameIdentity(table->armies[slot], package->army)) return true;
  }
  return false;
}

// ------------------------------------------------------------ the installation

bool InstallReceivedInfluence(int32_t slot, const int32_t numbers[kReceivedOfficers],
                              const EditArmyPackage* package) {
  InfluenceTable* influences = GetInfluenceTable();
  InfluenceRecord* influence = GetInfluenceRecord(influences, slot);
  EditOfficerTable* edit = GetEditOfficerTable();
  InfluenceNameRecord* name = GetInfluenceNameRecord(GetInfluenceNameTable(), slot + kFirstCustomNameId);
  // Whatever can refuse is tested before the first write, so false leaves the realm unchanged.
  if (!IsReceivedSlot(slot) || numbers == nullptr || package == nullptr || influence == nullptr || edit == nullptr ||
      name == nullptr) {
    return false;
  }
  // A force without a single officer to lead it would be an empty slot
  // that claims a colour.
  bool any = false;
  // The same three tests as in the installing loop below, so at least one officer is sure to be
  // there as leader.
  for (int32_t i = 0; i < kReceivedOfficers; ++i) {
    any = any || (IsEditOfficerInUse(&package->officers[i].data) && IsPlace(numbers[i]) &&
                  GetRealmOfficer(numbers[i] + kReceivedPlaceOffset) != nullptr);
  }
  if (!any) return false;
  // Drawn once for the whole force, and only after the last refusal, so that a refused package
  // takes no number from the generator.
  const int32_t land = static_cast<int32_t>(RandomInt(kReceivedLands));
  const bool soldier = IsEditSoldierInUse(&package->soldier);
  const bool horse = IsEditHorseInUse(&package->horse);
  const bool flag = IsEditFlagInUse(&package->flag);
  const ReceivedArmyName armyName = ReceivedArmyNameOf(*package);
  CopySideData(edit, slot, *package, soldier, horse, flag, numbers, armyName);
  int32_t first = -1;
  for (int32_t i = 0; i < kReceivedOfficers; ++i) {
    // Entries and places are paired by index. If entry 0 is unused and numbers[1] is 853, officer
    // 1703 becomes the ruler.
    if (!IsEditOfficerInUse(&package->officers[i].data) || !IsPlace(numbers[i])) continue;
    const int32_t officer = numbers[i] + kReceivedPlaceOffset;
    OfficerRecord* record = GetRealmOfficer(officer);
    if (record == nullptr) continue;
    // The package names the officers its sender made them for; here each
    // is the officer of its own place, whatever it named before.
    EditOfficerRecord entry = package->officers[i];
    entry.appearance.officer = static_cast<int16_t>(officer);
    StoreEditOfficerSlot(numbers[i], &entry);
    // The places were out of the realm: the force's officers enter play.
    record->live.state = kReceivedInPlay;
    // `first` is still -1 for the first officer entered, who gets position 7 and no link; the
    // later ones get position 8 and a link to him.
    record->live.officerClass = first < 0 ? kReceivedRulerPosition : kReceivedMemberPosition;
    SetOfficerLink(&record->live, first);
    record->live.influence = static_cast<int8_t>(slot);
    record->live.extra = static_cast<int8_t>(land);
    // The officers mark a missing design with -1, where the army record uses 255.
    record->live.styles[0] = soldier ? static_cast<int8_t>(slot) : -1;
    record->live.styles[1] = horse ? static_cast<int8_t>(slot) : -1;
    record->live.styles[2] = flag ? static_cast<int8_t>(slot) : -1;
    // Set at the end of the round, because the lines above tell the ruler by `first` being -1.
    if (first < 0) first = officer;
  }
  // The reset has to come first, or it would wipe the leader, name and colour set below.
  InitInfluenceRecord(influence);
  SetInfluenceLeader(influence, first);
  SetInfluenceName(name, armyName.text);
  // The same number under which the name record was looked up, so the influence shows the name
  // just stored.
  influence->nameId = static_cast<int16_t>(slot + kFirstCustomNameId);
  // The reset left the slot without a colour, so it does not count itself.
  const int32_t colour = ChooseHomeLand(influences);
  influence->homeLand = static_cast<int16_t>(colour);
  influence->colour = static_cast<int16_t>(GetHomeLandColour(colour));
  SetCounterBlock(&influence->resources, kReceivedPurseAmount, kReceivedPurseAmount, kReceivedPurseAmount);
  influence->scenarioValue = kReceivedSizeClass;
  return true;
}

// ---------------------------------------------------------- the turn's insertion

void InsertReceivedInfluence() {
  if (GetStartupGameRecord()->mode != kStartupModeNormalPlay) return;
  AutoFetchState& fetch = GetAutoFetchState();
  if ((fetch.received & kReceivedArmyAnnounced) == 0) return;
  int32_t found = -1;
  for (int32_t slot = kFirstReceivedSlot; slot <= kLastReceivedSlot && found < 0; ++slot) {
    if (IsSlotFree(slot)) found = slot;
  }
  const bool reservedFree = IsSlotFree(kReservedReceivedSlot);
  // The package and its announcement stay untouched, so the force can still enter on a later turn,
  // once a slot is free.
  if (found < 0 && !reservedFree) return;
  EditArmyPackage* package = GetEditArmyPackage(GetEditDataBlock());
  if (package == nullptr) return;
  if (IsReceivedInfluenceValid(package) && !IsReceivedInfluenceCarried(package)) {
    // A package for the reserved slot falls back to `found` when that slot is taken. One not meant
    // for it gets -1 when only the reserved slot is free, and is then released without entering.
    const int32_t slot = reservedFree && IsReceivedForReservedSlot(package) ? kReservedReceivedSlot : found;
    if (slot >= 0) {
      int32_t numbers[kReceivedOfficers];
      int32_t count = 0;
      for (int32_t place = kFirstEditPlace; place <= kLastEditPlace && count < kReceivedOfficers; ++place) {
        const OfficerRecord* record = GetRealmOfficer(place + kReceivedPlaceOffset);
        // A place is free when its officer's state is outside 0..3: state 2 is taken, -1 and 4 are
        // free.
        if (record != nullptr && (record->live.state < 0 || record->live.state > kReceivedLastPlacedState)) {
          numbers[count++] = place;
        }
      }
      // With too few free places the last entries get -1, which IsPlace rejects, so those officers
      // stay out. With no place at all the installation refuses.
      for (int32_t i = count; i < kReceivedOfficers; ++i) numbers[i] = -1;
      (void)InstallReceivedInfluence(slot, numbers, package);
    }
  }
  // Released whatever became of it: the exchange fetches no further army
  // while the announcement stands.
  InitEditArmyPackage(package);
  fetch.fetched[AUTO_FETCH_ARMY] = 0;
  // Clears the announcement in the high byte and keeps the low one: 0x0103 becomes 0x0003.
  fetch.received = static_cast<uint16_t>(fetch.received & kReceivedArmyMark);
}
