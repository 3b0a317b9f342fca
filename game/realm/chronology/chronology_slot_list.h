#pragma once
// The four chronology slots of the progress data (each a stored player
// chronicle: the officer played, a title and a count) and the list that
// shows them: the realm's store choice at the end of a won game and the
// gallery's chronicle choice both use it.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/list_sort/sorting_manager_tmpl.h"
#include "game/ui/prim_font.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_line_tmpl.h"
#include "game/ui/ui_tab_tmpl.h"

struct PlayerBlock;

inline constexpr int32_t kChronologySlotCount = 4;
inline constexpr int32_t kChronologySlotLayout = 58;

// Slot `slot` (0..3) of the live progress copy; null for another slot or
// without progress data.
const PlayerBlock* GetChronologySlot(int32_t slot);
// A slot is in use while it names the officer played, an officer of the
// officer table (0..2102); only such a slot's line draws.
bool IsChronologySlotInUse(int32_t slot);

namespace UiFilteringFunc {
namespace Chronology {
// Records 0..3 stay, whatever the parameter.
bool IsMatchCategory(int32_t record, int32_t parameter);
}  // namespace Chronology
}  // namespace UiFilteringFunc

// A chronicle's line: the officer's name, the title and the count; empty
// for a record not in use.
class CUiLineChronology : public CUiLineTmpl<int32_t> {
 public:
  void Draw() override;

  CPrimFont texts[3];
};

// The head over the records: a box and three column titles (system text
// rows 232, 577 and 913), read at every draw.
class CUiIndexChronology : public CUiIndexTmpl<4> {
 public:
  void SetUp() override;
  void BeforeDraw() override;
};

using CChronologyRecordFiltering =
    CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::Chronology::IsMatchCategory, 0, 0, 1>>;
using CChronologyRecordList =
    CListMVCTmpl<kChronologySlotCount, kChronologySlotCount, CUiLineChronology, CUiTabTmpl<int32_t>,
                 CUiIndexChronology, CListLayout<kChronologySlotLayout>, CChronologyRecordFiltering,
                 CSortingManagerTmpl<>>;
