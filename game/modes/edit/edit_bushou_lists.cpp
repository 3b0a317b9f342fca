/*
 * Resolves the person whose name a named-officer preset line shows, draws that line, labels the
 * face-template tabs and tells viewer-backed lists whether they may move. Draw relies on the
 * lookup's -1 to leave a line blank.
 */
#include "game/modes/edit/edit_bushou_lists.h"

// Sections: named-officer presets, face templates.

#include "game/data/state/game_state_root.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/edit/edit_bushou_info.h"
#include "game/modes/edit/edit_param_desc.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/emit_2d.h"
#include "game/ui/font_system.h"

namespace {

constexpr int32_t kPresetOfficerLimit = 2103;
// Officer 1701 has no officer record of its own; 2008 and above neither.
constexpr int32_t kPresetOfficerGap = 1701;
constexpr int32_t kPresetOfficerLast = 2007;
constexpr int32_t kPresetPersonLimit = 2270;
// Tab 0 reads edit text 300, tab 2 text 302.
constexpr int32_t kPresetTabFirstRow = 300;
constexpr int32_t kPresetDisabledColour = 4;

}  // namespace

// ===================================================== named-officer presets

int32_t GetPresetVordaBushouPerson(int32_t officer) {
  // Tested before the map is read, so officers without a record never reach it: 1701 and 2008 both
  // stop here.
  if (officer < 0 || officer >= kPresetOfficerLimit || officer == kPresetOfficerGap || officer > kPresetOfficerLast) {
    return -1;
  }
  const int32_t person = GetRootOfficerPerson(officer);
  // Person 2269 passes, 2270 becomes -1, so callers need test only the sign.
  return person >= 0 && person < kPresetPersonLimit ? person : -1;
}

void CUiLinePresetVordaBushou::Draw() {
  if (!active) return;
  const int32_t person = GetPresetVordaBushouPerson(item);
  const int32_t colour = disabled ? kPresetDisabledColour : 0;
  QueueEditPanelText(&name_, x + 131.0f, y + 14.0f, 24.0f, colour, TEXT_ALIGN_LEFT, person >= 0 ? GetPersonName(person) : "");
  QueueEditPanelText(&second_, x + 178.0f, y + 24.0f, 14.0f, colour, TEXT_ALIGN_LEFT, "");
}

// ============================================================ face templates

const char* GetPresetEditBushouSelTabText(int32_t tab) { return GetEditDataText(tab + kPresetTabFirstRow); }

bool IsViewerListMoveAllowed() {
  const ModelViewerContext* viewer = GetModelViewerContext();
  // The request comes first, so each call makes it, even during loading; the loading test runs
  // only once it answers true.
  return RequestViewerActorRsc(viewer) && !IsViewerContentLoading(viewer);
}
