#pragma once
// EditScenarioBlock: the whole edit-scenario singleton as the scenario
// editor and the edit-scenario save see it: the scenario's own tables
// (lead word, influences, officer slots, lands) followed by its officer
// entry areas.

#include <cstddef>
#include <cstdint>

#include "game/data/state/scenario_source_tables.h"
#include "game/data/state/scenario_table_readers.h"

class CArchive;

struct EditScenarioBlock {
  EditScenarioHead head;
  EditScenarioOfficerAreas areas;
};
static_assert(sizeof(EditScenarioBlock) == 43220);
static_assert(offsetof(EditScenarioBlock, areas) == 2700);

// Bytes of the block's saved form.
inline constexpr uint32_t kEditScenarioBlockStreamBytes = 36700;

// The singleton, or null while it does not exist.
EditScenarioBlock* GetEditScenarioBlock();

// The saved form, in this order: the lead word as its low 16 bits (16-bit
// operation) and its two high bytes; per influence the twelve words and the
// 40 relation bytes; the 20 officer slots; per land the ruling officer and
// the two state bytes; then the two areas of 850 officer entries, each in
// its 20-byte order. The late-start area is not saved. False, with the
// block as it was, for a null argument or when the stream does not hold
// all 36,700 bytes.
bool SerializeEditScenarioBlock(CArchive* archive, EditScenarioBlock* block);
