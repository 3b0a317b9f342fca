#pragma once
// The realm's view of the officers created in the edit mode: they play as
// officers 850..2007 (edit slots 0..1157), with their character records
// 850 + slot. The edit mode keeps each slot as one three-part entry (the
// edit record, the look part of the slot's character record, the leading
// fields of the slot's officer record, all before its purse); this file
// writes the realm's state back into such a table and finds a slot's
// realm officer.
//
// The edit work table is built for one side at a time; its mode word says
// which (the edit work blocks store from it by that word).
//
// Threads: the thread that steps the screen.

#include <cstdint>
#include <span>

struct EditOfficerRecord;
struct ScenarioOfficerEntry;

inline constexpr int32_t kRealmEditSlots = 1158;  // slots 0..1157
// The slots of the officers a realm receives, 852..1157: the places a
// player-made officer enters at.
inline constexpr int32_t kFirstEditPlace = 852;
inline constexpr int32_t kLastEditPlace = 1157;
// The edit work table's mode word: built for the edit mode or the realm.
inline constexpr int32_t kEditWorkTableForEdit = 0;
inline constexpr int32_t kEditWorkTableForRealm = 1;

// The officer reference that the look part of slot `slot`'s character
// record carries, when it is 0..2102; -1 otherwise, for a slot outside
// 0..1199 and without the character table.
int32_t GetEditSlotOfficer(int32_t slot);

// Builds the edit work table `table` (`count` entries) for `mode`; the
// mode word (when given) takes the mode first.
// - For the realm (1): entries 0..1157 (at most `count`) each built afresh
//   from the realm's edit record of the slot, the look part of character
//   850 + slot and the leading fields of officer 850 + slot.
// - For the edit mode (0): entries 0..849 copied whole from the stored
//   edit block; then the entry after them (850) takes the look part of
//   character 1701 and the leading fields of officer 851.
// - Any other mode stores only the mode word and answers false.
// Both builds then run the designers' parts (RealmServices: the preset
// areas copied for the mode, for the edit mode the officers linked, the
// table finished).
// False, with nothing written (the word neither), without a table or
// entries, or without what the mode builds from: the realm's edit officer
// and officer tables, or the stored edit block. The edit mode's entry 850
// keeps a part whose character or officer is missing.
bool BuildEditOfficerTable(int32_t mode, EditOfficerRecord* table, int32_t count, int32_t* modeWord);

// The realm's view written back for the edit mode: the table built for the
// realm (BuildEditOfficerTable, mode 1, into `modeWord` when given); then
// the defaults of characters 850..2049 take the characters as they are
// now, so a revert of the game state keeps the created officers' looks;
// last the designs and armies refreshed (RealmServices::
// refreshEditWorkPresets).
// False, with nothing written, without a table or without the edit
// officer, character or officer table.
bool SyncEditOfficersToRealm(EditOfficerRecord* table, int32_t count, int32_t* modeWord = nullptr);

// The import of officers received in a realm save: entries 852..1157 of
// `table` (which holds at least 1,158) built afresh as above from the
// realm data just read, for realm officers 1702..2007; the other entries
// and the characters' defaults are left alone. False, with nothing
// written, for a smaller or missing table or without the edit officer,
// character or officer table.
bool CopyRealmEditOfficers(EditOfficerRecord* table, int32_t count);

// A created officer written into edit slot `slot` (0..1199), the store the
// scenario roster and a new scenario's set-up use: its data part into the
// slot's edit officer entry; its look part over the head of character
// 850 + slot, whose person becomes 1020 + slot; and its officer part over
// the master part of the officer that look part names, when that is
// 0..2102. The record itself is left as it is. Nothing for a slot outside
// 0..1199, a null record or without the edit officer table; without the
// character or officer table only what has a table is written.
void StoreEditOfficerSlot(int32_t slot, const EditOfficerRecord* record);

// A created officer received as its 208-byte preset form (`bytes` at
// least that) taken into edit slot `slot` (0..1199): a fresh record is
// read from the data; its data part is the header, valid when it marks an
// officer in use and its name is terminated within its field. A valid
// record names realm officer 850 + slot; one that does not keep its own
// officer values (flag bit 6 clear) takes the default value 24 in its
// officer block's last signed byte; then StoreEditOfficerSlot. False, with
// nothing written, for null or short data, a slot outside 0..1199, a
// stream that does not hold the whole record, an invalid header, or a
// missing edit officer, character or officer table.
bool ImportSerializedEditOfficer(const void* data, uint32_t bytes, int32_t slot);
// The extra officers an additional-content scenario carries in its extra
// file: whole 208-byte preset records one after another, record j taken
// into edit slot 852 + j (ImportSerializedEditOfficer) while that slot is
// 1157 or below; bytes after the last whole record are no record, and a
// record refused leaves its slot as it was. Returns the number taken.
int32_t ImportScenarioExtraOfficers(std::span<const uint8_t> file);

// Each scenario slot 0..849 in use whose created officer is in play
// (officer 850 + slot, state 1) and still copies a master row (its
// reference 0..849) takes the place of the officer that row names, when
// that is 0..837 (ReplaceOfficerWithEditOfficer). The initial settings
// have cleared the links that must not replace, so every link left is
// followed. Nothing without the edit officer, character or officer table.
void ApplyCreatedOfficerLinks();

// Which created officers take the place of the master officers their
// look part copies, by the group the replaced officer is in: group A
// officers 0..99, group B officers 100..837. A group's setting is 0 (all)
// or `registeredOnly` (only the created officers whose edit record has
// bit 2 of its first byte set); any other value takes none.
struct EditOfficerPlacement {
  int32_t groupA = 0;
  int32_t groupB = 0;
  // The value that stands for "registered only": 1 in the edit scenario's
  // play settings, 2 in the realm game configuration.
  int32_t registeredOnly = 1;
  // Edit-scenario play: a created officer whose master row lies in a
  // group its setting refuses loses that row (reference -1), so that
  // nothing later follows it.
  bool check = false;
};

// For each slot 0..849 in use whose master row m is 0..849: with `check`,
// the row dropped as above (rows 0..99 by group A's setting, 100..849 by
// group B's); then officer o of row m (0..99 by A, 100..837 by B), when
// its group's setting takes the slot, is replaced by officer 850 + slot
// (ReplaceOfficerWithEditOfficer) and marked. Then each extra entry j of
// `extra` (at most 306) whose second word names an officer 0..2102 not
// yet marked has that officer replaced by slot 852 + j, when that slot is
// in use, and marks him. Nothing without the edit officer, character or
// officer table.
void PlaceEditOfficersInRealm(const EditOfficerPlacement& settings, std::span<const ScenarioOfficerEntry> extra);
// The settings the placement follows: the edit scenario's play settings
// (registered only 1, with the check) when that record exists, else the
// realm game configuration's (registered only 2, no check); false, nothing
// written, with neither (or a null `settings`).
bool ReadEditOfficerPlacement(EditOfficerPlacement* settings);
// PlaceEditOfficersInRealm with the settings read as above; false, with
// nothing placed, when neither record exists.
bool PlaceEditOfficersInRealm(std::span<const ScenarioOfficerEntry> extra);

// The edit animal marked for use taken into the current entry: the first
// of the 150 edit animals of the edit data block whose first byte has bit
// value 2 (n) is the one; the edit work table's animal n (76 bytes) is
// copied over the block's current animal (entry 40), and animal record
// 30 + n (its twelve values) over record 70, the current animal's. Runs
// right after the edit officer table has been rebuilt. Nothing changes
// without a marked animal; a table that is missing keeps its part as it
// was.
inline constexpr int32_t kCurrentEditAnimal = 40;
inline constexpr int32_t kFirstEditAnimalRecord = 30;
void CopyMarkedEditEntry();

// The created officers as a free battle fields them, from the edit mode's
// own officers: the edit work table rebuilt from the stored edit block
// (RealmServices::buildEditWorkTable) and its marked animal taken
// (CopyMarkedEditEntry); characters 850..1699 take persons 1020..1869;
// officer 850 + k (k 0..849) takes state 1 and position 5 when entry k of
// the work table is in use, else state and position 255, out of play; then
// every work table entry drops its copied character (reference -1), so no
// created officer stands in for a master officer. Without the work table
// no created officer is in use. A missing table is passed over.
void ResetEditOfficersInRealm();

