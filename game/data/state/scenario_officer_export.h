#pragma once
// Scenario officer export: the officers of the current realm written back
// into scenario officer entries, when the realm is stored as the edited
// scenario. It is the reverse of the entry loaders of officer_start_values.h
// and applies the same bounds: an officer value outside the entry field's
// set leaves that field as it was.

#include <span>

struct OfficerRecord;
struct OfficerTable;
struct ScenarioOfficerEntry;

// One officer's live state block into one entry: state, class, influence
// and extra always; level when 0..98; link when 0..2102 or -1; score when
// -9,999..9,999; style bytes 1, 2, 3 always (entry bytes 14, 16, 15); each
// weapon slot when 0..80 or -1; the eight flag bits. Nothing when either
// is null.
void StoreScenarioOfficerEntry(const OfficerRecord* record, ScenarioOfficerEntry* entry);

// Officers 0..849 into entries 0..849 (the edit-scenario block's first
// area). False, nothing written, for a null table or fewer than 850
// entries.
bool StoreScenarioOfficerEntries(const OfficerTable* table,
                                 std::span<ScenarioOfficerEntry> entries);

// Officers 850..1699 (the first 850 created officers) into entries 0..849
// (the block's second area). False, nothing written, as above.
bool StoreEditScenarioOfficerEntries(std::span<ScenarioOfficerEntry> entries,
                                     const OfficerTable* table);
