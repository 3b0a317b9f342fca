#include "game/data/state/edit_scenario_block.h"

#include <cstring>

#include "game/data/state/game_singletons.h"
#include "game/data/state/officer_start_values.h"
#include "game/data/tables/serial_stream.h"

namespace {

// The lead word travels as a 16-bit value and two single bytes, so in the
// byte-swapped modes only its low half is reversed.
void MoveLeadWord(CArchive& archive, uint32_t* leadWord) {
  uint8_t bytes[4];
  std::memcpy(bytes, leadWord, sizeof bytes);
  uint16_t low = 0;
  std::memcpy(&low, bytes, sizeof low);
  archive.SerializeU16(&low);
  archive.SerializeByte(&bytes[2]);
  archive.SerializeByte(&bytes[3]);
  std::memcpy(bytes, &low, sizeof low);
  std::memcpy(leadWord, bytes, sizeof bytes);
}

void MoveInfluence(CArchive& archive, ScenarioInfluenceRecord& record) {
  archive.SerializeU16(&record.leader);
  archive.SerializeU16(&record.second);
  archive.SerializeU16(&record.third);
  archive.SerializeArray(record.members);
  archive.SerializeU16(&record.nameId);
  archive.SerializeU16(&record.homeLand);
  archive.SerializeU16(&record.colour);
  archive.SerializeU16(&record.scenarioValue);
  archive.SerializeArray(record.relations);
}

}  // namespace

EditScenarioBlock* GetEditScenarioBlock() {
  if (GetGameSingletonSize(GAME_SINGLETON_EDIT_SCENARIO) < sizeof(EditScenarioBlock)) {
    return nullptr;
  }
  return static_cast<EditScenarioBlock*>(GetGameSingleton(GAME_SINGLETON_EDIT_SCENARIO));
}

bool SerializeEditScenarioBlock(CArchive* archive, EditScenarioBlock* block) {
  if (archive == nullptr || block == nullptr || archive->HasFailed()) return false;
  // Checked before anything moves, so that a short stream leaves the whole
  // block as it was rather than the records before the cut.
  if (archive->GetSize() - archive->GetPosition() < kEditScenarioBlockStreamBytes) return false;

  EditScenarioHead& head = block->head;
  MoveLeadWord(*archive, &head.leadWord);
  for (ScenarioInfluenceRecord& record : head.influences.records) MoveInfluence(*archive, record);
  archive->SerializeArray(head.officerSlots.officers);
  for (ScenarioLandRecord& land : head.lands.records) {
    archive->SerializeU16(&land.rulingOfficer);
    archive->SerializeArray(land.stateBytes);
  }
  for (ScenarioOfficerEntry& entry : block->areas.first) {
    if (!SerializeScenarioOfficerEntry(*archive, &entry)) return false;
  }
  for (ScenarioOfficerEntry& entry : block->areas.second) {
    if (!SerializeScenarioOfficerEntry(*archive, &entry)) return false;
  }
  return !archive->HasFailed();
}
