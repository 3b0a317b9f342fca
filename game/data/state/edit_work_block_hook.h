#pragma once
// The edit mode's work block as the game data reads and resets it: its
// created officers, soldier, horse and flag designs and armies, the
// reference officer the editor compares against, and the body-size values
// that turn a created officer's look into a size factor. The block belongs
// to the application shell (its edit table), which sits above this
// library; the shell's query that describes the block while it exists is
// the StateServices member `editWorkBlock` (state_services.h).
//
// Without the query, or while the block does not exist, the query answers
// false and every operation on the block reports that there is none.

#include <cstdint>

struct EditArmyRecord;
struct EditFlagRecord;
struct EditHorseRecord;
struct EditOfficerRecord;
struct EditSoldierRecord;

inline constexpr int32_t kEditWorkOfficerCount = 1200;
inline constexpr int32_t kEditWorkSoldierCount = 100;
inline constexpr int32_t kEditWorkHorseCount = 200;
inline constexpr int32_t kEditWorkFlagCount = 42;
// Colour and style element 4 takes 0..4: one size value each.
inline constexpr int32_t kEditStyleSizeCount = 5;
// Shape triples: body variant 0 or 1, times colour and style element 2
// below its middle or not; triple [2 * variant + (element 2 >= middle)].
inline constexpr int32_t kEditShapeTripleCount = 4;
// The appearance rows a designed soldier picks from by its part value.
inline constexpr int32_t kEditSoldierAppearanceRowCount = 60;
// Voice ids by voice-setting column, two per column (second-form bit 0, 1).
inline constexpr int32_t kEditVoiceColumnCount = 200;
// Voice remap: one entry per resolved voice 189..228.
inline constexpr int32_t kEditVoiceRemapFirst = 189;
inline constexpr int32_t kEditVoiceRemapCount = 40;
// The part catalogue (26-byte cells of the resources of each part) and the
// extra table (30-byte rows of the extra resources and accessories).
inline constexpr uint32_t kEditPartCatalogueBytes = 81900;
inline constexpr uint32_t kEditExtraTableBytes = 9720;

// Where the parts lie in the shell's block. Every pointer names an array of
// the count shown; the army and selector counts are the block's own.
struct EditWorkBlockView {
  EditOfficerRecord* officers;  // kEditWorkOfficerCount
  EditSoldierRecord* soldiers;  // kEditWorkSoldierCount
  EditHorseRecord* horses;      // kEditWorkHorseCount
  EditFlagRecord* flags;        // kEditWorkFlagCount
  EditArmyRecord* armies;
  int32_t armyCount;
  const EditOfficerRecord* reference;
  const float* selectorSizes;  // one per selector byte value
  int32_t selectorSizeCount;
  const float* styleSizes;     // kEditStyleSizeCount
  const float (*shapeTriples)[3];  // kEditShapeTripleCount
  // The parts the actor resources read. Optional: a shell that does not
  // describe one leaves it null (or the index -1), and the readers of that
  // part answer as for a missing record.
  EditOfficerRecord* preview = nullptr;         // the record being edited
  int32_t currentOfficer = -1;                  // its edit index, -1 none
  const int16_t* soldierAppearanceRows = nullptr;  // kEditSoldierAppearanceRowCount
  const uint8_t* partCells = nullptr;           // kEditPartCellTableBytes (edit_part_cells.h)
  const uint8_t* partCatalogue = nullptr;       // kEditPartCatalogueBytes
  const uint8_t* extraTable = nullptr;          // kEditExtraTableBytes
  const int16_t* voiceIds = nullptr;            // kEditVoiceColumnCount x 2
  const int16_t* voiceRemap = nullptr;          // kEditVoiceRemapCount
  // scaleCount entries, each starting with its 16-bit percentage (any
  // alignment); scaleStride bytes from one entry to the next (the entries may
  // be records with more values behind the percentage).
  const uint8_t* scaleBytes = nullptr;
  int32_t scaleCount = 0;
  int32_t scaleStride = static_cast<int32_t>(sizeof(int16_t));
  // The chosen-animal entry: the copy of the edit animal the player chose,
  // whose animal record the copy also puts into animal type 70. Bit 0 of
  // its first byte says the copy was made; null reads as not made. The
  // shell's edit table holds no such entry yet: it comes with the edit
  // data's copy of the chosen edit animal (CopyChosenEditAnimal), and until
  // then item 45 brings no animal.
  const EditHorseRecord* chosenAnimal = nullptr;
};

// Fills `view` and returns true while the block exists.
using EditWorkBlockQuery = bool (*)(EditWorkBlockView* view);

// The block's view; false, `view` untouched, without the block or when the
// shell's answer leaves a part out (a null pointer or a negative count), so
// that no caller walks a part that is not there.
bool GetEditWorkBlock(EditWorkBlockView* view);
