/*
 * Turns a character and part type into an appearance row, through edit data or a record byte added
 * to a base.
 */
#include "game/actor/resource/chara_rsc_loader.h"

#include "game/actor/core/actor_kind_choice.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/resource/act_edit_rsc_readers.h"
#include "game/data/state/character_record.h"

namespace {


// Part types 0..5: the record's part byte, its last valid value, the row
// it adds to.
struct RscPartByte {
  int32_t byte;
  int32_t last;
  int32_t base;
};
// The row blocks adjoin without overlap, from 143 (type 1) to 422 (type 5).
constexpr RscPartByte kRscPartBytes[6] = {{4, 79, 318}, {0, 79, 143}, {1, 44, 223},
                                          {2, 24, 268}, {3, 24, 293}, {5, 24, 398}};

}  // namespace


int32_t GetCharaRscIdForType(int32_t chara, int32_t part, bool usePreview) {
  const CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), chara);
  if (row == nullptr || part < 0 || part > 13) return -1;
  if (IsEditOfficerRow(*row)) {
    // An officer value outside the range still reaches the edit lookup, as -1.
    const int32_t link = row->officer >= 0 && row->officer <= 2102 ? row->officer : -1;
    return GetEditPartRow(part, link < 0 ? -1 : link - kCreatedCharacterFirst, usePreview);
  }
  // Types 6..13 must stop here, since the table has six entries.
  if (TestActorFlags(kActorModeEditGallery) || part >= 6) return -1;
  const RscPartByte& entry = kRscPartBytes[part];
  // For type 0, byte 4 holding 10 gives row 328; 80 gives -1.
  const int32_t value = row->lookBytes[entry.byte];
  return value >= 0 && value <= entry.last ? entry.base + value : -1;
}
