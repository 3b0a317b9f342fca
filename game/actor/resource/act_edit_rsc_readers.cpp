#include "game/actor/resource/act_edit_rsc_readers.h"

#include <cstring>

#include "game/data/state/character_record.h"
#include "game/data/state/content_availability.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_part_cells.h"
#include "game/data/state/edit_work_block_hook.h"

namespace {

constexpr int32_t kEditPartBaseRows[14] = {1049, 1059, 1151, 1243, 1335, 1460, 1660,
                                           1860, 2060, 2260, 2460, 2530, 2600, 2650};
// The record's colour number (byte 28) and voice setting (byte 103).
constexpr int32_t kColourWord = (28 - 18) / 2;

bool EditPartPassesCheck(const EditOfficerRecord& record, const uint8_t* cells, int32_t partType,
                         int32_t number) {
  if (partType != 4 && partType < 10) return true;
  const int32_t bodyRow = GetEditOfficerBodyRow(&record);
  const int32_t colour = GetEditUsableColour(record.data.appearanceWords[kColourWord], bodyRow);
  EditPartCell base{};
  if (BuildAtlasOffsets(&base, colour, cells, bodyRow, kEditPartCellColour) == nullptr) return false;
  if (partType == 4) return base.Word(1) == 0 || base.Word(1) == 1;
  if (partType >= 12) return (base.bytes[6] & 0x20) != 0;
  EditPartCell own{};
  if (BuildAtlasOffsets(&own, number, cells, bodyRow, partType) == nullptr) return false;
  const int32_t bit = own.Word(2);
  return bit > 0 && bit < 16 && (base.Word(3) & (1 << bit)) != 0;
}

}  // namespace

const EditOfficerRecord* GetEditRscRecord(int32_t editIndex, bool current) {
  EditWorkBlockView block{};
  if (!GetEditWorkBlock(&block)) return nullptr;
  if (current) return block.preview;
  if (editIndex < 0 || editIndex >= kEditWorkOfficerCount) return nullptr;
  return &block.officers[editIndex];
}

int32_t GetEditPartRow(int32_t partType, int32_t editIndex, bool current) {
  if (partType < 0 || partType > 13) return -1;
  EditWorkBlockView block{};
  if (!GetEditWorkBlock(&block)) return -1;
  const EditOfficerRecord* record = GetEditRscRecord(editIndex, current);
  if (record == nullptr) return -1;
  const int32_t number = GetBodyPartModelId(record, partType);
  if (number < 0 || !EditPartPassesCheck(*record, block.partCells, partType, number)) return -1;
  return kEditPartBaseRows[partType] + number;
}

int32_t GetEditOfficerVoiceId(int32_t officerLink, bool useSetting, bool remap) {
  EditWorkBlockView block{};
  if (!GetEditWorkBlock(&block)) return -1;
  const EditOfficerRecord* record = GetEditRscRecord(officerLink - kCreatedCharacterFirst, false);
  if (record == nullptr) return -1;
  int32_t voice = -1;
  if (useSetting && block.voiceIds != nullptr) {
    const int32_t form = GetEditOfficerBodyRow(record);
    const int32_t column = GetEditUsableColour(record->data.option103, form);
    const int32_t id = block.voiceIds[column * 2 + form];
    if (id >= 0 && id < 239) voice = id;
  }
  if (voice < 0) {
    CharacterRecord row{};
    static_assert(sizeof(record->appearance) <= sizeof(row));
    std::memcpy(&row, &record->appearance, sizeof(record->appearance));
    voice = ResolveDlcModelIndex(&row);
  }
  if (remap && block.voiceRemap != nullptr && voice >= kEditVoiceRemapFirst &&
      voice < kEditVoiceRemapFirst + kEditVoiceRemapCount) {
    voice = block.voiceRemap[voice - kEditVoiceRemapFirst] + 149;
  }
  return voice;
}

float GetEditScaleFactor(int32_t index) {
  EditWorkBlockView block{};
  if (!GetEditWorkBlock(&block) || block.scalePercents == nullptr || index < 0 ||
      index >= block.scaleCount) {
    return 1.0f;
  }
  const int32_t percent = block.scalePercents[index];
  if (percent <= 0) return 1.0f;
  return 1.0f / (static_cast<float>(percent) / 100.0f);
}
