#pragma once
// EditScenarioHeader: the 144-byte header of a scenario made in the edit
// mode (a title area, the scenario settings and two further bytes). It is
// its own game-state table; the scenario's tables live in the edit-scenario
// block (scenario_source_tables.h).

#include <cstddef>
#include <cstdint>

#include "game/data/state/game_state_table.h"

class CArchive;

inline constexpr int32_t kEditScenarioTitleBytes = 21;
inline constexpr int32_t kEditScenarioSettingBytes = 121;
// The reset of the game state clears the title and settings only.
inline constexpr uint32_t kEditScenarioHeaderResetBytes = 142;

struct EditScenarioHeader {
  uint8_t title[kEditScenarioTitleBytes];
  uint8_t settings[kEditScenarioSettingBytes];
  uint8_t tail[2];
};
static_assert(sizeof(EditScenarioHeader) == 144);
static_assert(offsetof(EditScenarioHeader, settings) == 21);
static_assert(offsetof(EditScenarioHeader, tail) == kEditScenarioHeaderResetBytes);

// The global header: null until AllocateEditScenarioHeader, which creates
// it zeroed; ReleaseEditScenarioHeader frees it.
EditScenarioHeader* GetEditScenarioHeader();
bool AllocateEditScenarioHeader();
void ReleaseEditScenarioHeader();
extern const GameStateTableOps kEditScenarioHeaderOps;

// Clears the first 142 bytes; the last two keep their values.
void ResetEditScenarioHeader(EditScenarioHeader* header);

// The 144 bytes as three byte runs (21, 121, 2), each byte as it is in
// every mode. A header the stream does not hold whole is left as it was
// (false).
bool SerializeEditScenarioHeader(CArchive& archive, EditScenarioHeader* header);
