/*
 * Pairs a costume list with a delayed 3D preview and writes the player's choice. SetUp publishes
 * the officer as the shared list subject, which the lines read for names and the worn mark, then
 * notes the costume shown at that moment. Each Input step either moves the cursor, which drops the
 * old preview and restarts a wait, or handles decide and cancel. Both of those only raise the
 * finishing flag; the next unfrozen step removes the preview and calls the owner.
 */
#include "game/realm/screens/change_costume_list_window.h"

// Sections: the list filter, the line, the window.

#include "engine/core/pad_state_block.h"
#include "game/data/state/character_record.h"
#include "game/data/state/content_availability.h"
#include "game/data/state/costume_table.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/game_state_root.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/screens/residence_scene_ops.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/pad_event.h"
#include "game/ui/ui_state.h"
#include "game/ui/window_sheet.h"

namespace {

bool IsCostume(int32_t costume) { return costume >= 0 && costume < kCostumeCount; }

// An officer number is not a row index: it is first mapped to a character, whose row is then
// fetched. A negative officer gives null, so callers test the result before using it.
CharacterRecord* MasterRow(int32_t officer) {
  if (officer < 0) return nullptr;
  return GetCharacterRecord(GetCharacterTable(), GetRootOfficerCharacter(officer));
}

GameProgressCopy* LiveProgress() { return SelectProgressCopy(GetGameProgressData(), false); }

// One value serves every line, because a line holds only its own costume. Two lists open for
// different officers would both follow whichever subject was set last.
int32_t g_costumeSubject = -1;

constexpr int32_t kLineLayer = 0;
constexpr int32_t kWornMarkRecord = 3;
constexpr float kWornMarkX = 22.0f;
constexpr float kNameX = 204.0f;
constexpr float kLineTextY = 14.0f;
constexpr float kNameGlyph = 24.0f;
// Centred on x + 204, a name 288 wide spans x + 60 to x + 348, which keeps it to the right of the
// mark's position at x + 22.
constexpr float kNameFitWidth = 288.0f;
constexpr int32_t kNameColour = 0;
constexpr int32_t kDisabledNameColour = 4;
constexpr int32_t kNameOutlineColour = 14;

}  // namespace

// ---------------------------------------------------------- the list filter ---

namespace UiFilteringFunc {
namespace ChangeCostume {

bool IsMatchCategory(int32_t costume, int32_t row) {
  if (!IsCostume(costume)) return false;
  // The flag lookup answers -1 for the table's own rows while it is not
  // loaded; the characters past them have fixed costumes without it.
  const int32_t flag = GetPartFlag(GetCostumeTable(), row, costume);
  return flag == 0 || flag == 1;
}

}  // namespace ChangeCostume
}  // namespace UiFilteringFunc

// ------------------------------------------------------------------ the line ---

int32_t GetCostumeListSubject() { return g_costumeSubject; }
void SetCostumeListSubject(int32_t person) { g_costumeSubject = person; }

// The name depends on the subject as well as the item, so a line needs another Update after the
// subject changes.
void CUiSimpleLineChangeCostume::Update() {
  const int32_t subject = g_costumeSubject;
  if (subject < 0 || subject >= kCostumeStoredOfficers) {
    text = GetCostumeName(item, 0);
    return;
  }
  // GetCostumeModelByte answers -1 for a set above 4: no name of its own.
  const int32_t set = GetCostumeModelByte(GetCostumeTable(), subject);
  if (set >= 0) text = GetCostumeName(item, set);
}

void CUiSimpleLineChangeCostume::Draw() {
  const int32_t subject = g_costumeSubject;
  // The worn costume is looked up through the progress data, not the master row, because browsing
  // overwrites the row's byte.
  const int32_t worn =
      subject >= 0 && subject < kCostumeStoredOfficers ? GetAvailableCostumeOf(subject, LiveProgress()) : -1;
  // The sign test keeps -1, meaning no worn costume, from matching a line whose item is also -1.
  if (worn >= 0 && worn == item) {
    SetSheetSprite(&wornMark, WINDOW_SHEET_COMMON, kWornMarkRecord, {x + kWornMarkX, y + kLineTextY}, 1.0f);
    PushDrawEntry(&wornMark, &wornMark + 1, kLineLayer);
  } else {
    wornMark.SetHidden(true);
  }
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{x + kNameX, y + kLineTextY}, TextPoint{kNameGlyph, kNameGlyph},
               disabled ? kDisabledNameColour : kNameColour, 0, kNameOutlineColour);
  context.alignment = TEXT_ALIGN_CENTRE;
  label.SetString(&context, text != nullptr ? text : "", true, kNameFitWidth);
  label.SetHidden(false);
  PushDrawEntry(&label, &label + 1, kLineLayer);
}

// ---------------------------------------------------------------- the window ---

int32_t CUiDominyChangeCostumeListWindow::ShownCostume() const {
  const CharacterRecord* row = MasterRow(officer);
  return row != nullptr ? row->costume : -1;
}

// Browsing never writes the progress data, so it still holds the earlier choice when a cancel
// reads it. Other officers need the copy from set-up, since previews overwrite their only costume
// byte.
int32_t CUiDominyChangeCostumeListWindow::StoredCostume() const {
  if (officer >= 0 && officer < kCostumeStoredOfficers) return GetCostumeOf(LiveProgress(), officer);
  return costumeAtSetUp;
}

CUiDominyChangeCostumeListWindow::CUiDominyChangeCostumeListWindow() = default;
CUiDominyChangeCostumeListWindow::~CUiDominyChangeCostumeListWindow() = default;

void CUiDominyChangeCostumeListWindow::SetUp() {
  CListWindow::SetUp();
  SetCostumeListSubject(officer);
  for (int32_t i = 0; i < 3; ++i) listObject.binding[i] = bindingWords[i];
  RebuildList();
  // Must be taken before the first preview writes to the master row.
  costumeAtSetUp = ShownCostume();
  finishing = 0;
  previewPending = 0;
  waitCounter = 0;
  previewCostume = -1;
  constexpr int32_t kFirstRecord = 0;
  lightPresetRead = LoadLightPresetRecords(&kFirstRecord, 1, &lightPreset) ? 1 : 0;
}

// The actor goes before the resource slots are purged. This also runs when no preview was built,
// for example on the first cursor move, so both operations must accept that.
void CUiDominyChangeCostumeListWindow::DeletePreview() {
  const ResidenceSceneOps& ops = GetResidenceSceneOps();
  ops.deletePreviewActor();
  ops.purgeCharaRscSlots();
}

// The owner is called only after the preview is gone and the camera view is requested. A member is
// still written after the callback returns, so the owner must not destroy the window inside it.
void CUiDominyChangeCostumeListWindow::Finish() {
  DeletePreview();
  GetResidenceSceneOps().requestCameraView(kCameraViewResidence);
  previewPending = 0;
  previewCostume = -1;
  CallWindowCallback(this);
  finishing = 0;
}

bool CUiDominyChangeCostumeListWindow::Input() {
  // Freezing also holds back a pending finish and the preview wait.
  if (frozen != 0) return false;
  if (finishing != 0) {
    Finish();
    return true;
  }
  const int32_t before = GetCurrentItem();
  // Stays -1 unless the dispatch took the input, so the cursor-change test below fails on other
  // steps.
  int32_t now = -1;
  bool taken = false;
  if (DispatchPadInput()) {
    now = GetCurrentItem();
    taken = true;
  } else {
    const PadStateBlock* pads = GetPadStateBlock();
    const uint32_t pressed = pads != nullptr ? GetPressed(pads, 0) : 0;
    CharacterRecord* row = MasterRow(officer);
    if ((pressed & GetButtonMaskA(pads)) != 0) {
      // A refused decide falls through without a sound or a finish, and a waiting preview keeps
      // counting.
      if (row != nullptr && IsCostume(before) && GetResidenceSceneOps().canLoadCostume(row->person, before)) {
        if (officer >= 0 && officer < kCostumeStoredOfficers && GetCostumeOf(LiveProgress(), officer) != before) {
          SetCostumeOf(LiveProgress(), officer, before);
        }
        // The decided costume is the one the models show from now on, even
        // when the preview had not caught up with the cursor.
        row->costume = static_cast<int8_t>(before);
        // Comes after the row write, since the models take their costume from that byte.
        GetResidenceSceneOps().reloadOfficerModel(GetRootOfficerCharacter(officer));
        finishing = 1;
        PlayUiSe(kUiSeDecide);
        return true;
      }
    } else if ((pressed & GetButtonMaskB(pads)) != 0) {
      const int32_t stored = StoredCostume();
      if (row != nullptr && stored != before && IsCostume(stored)) row->costume = static_cast<int8_t>(stored);
      finishing = 1;
      PlayUiSe(kUiSeCancel);
      return true;
    }
  }
  // The old preview goes at once and the wait starts again from 0, so quick scrolling builds
  // nothing until the cursor rests.
  if (IsCostume(now) && now != before) {
    DeletePreview();
    previewPending = 1;
    previewCostume = now;
    waitCounter = 0;
  }
  if (previewPending != 0) {
    // The limit is tested before the ticks are added. At 2 ticks a step, the step that moved the
    // cursor counts 2, the eighth reaches 16 and the ninth builds the preview.
    if (waitCounter >= kCostumePreviewDelay) {
      if (IsCostume(previewCostume)) {
        // The row is written before the spawn because the preview shows the row's costume.
        if (CharacterRecord* row = MasterRow(officer)) row->costume = static_cast<int8_t>(previewCostume);
        const ResidenceSceneOps& ops = GetResidenceSceneOps();
        ops.spawnOfficerPreview(GetRootOfficerCharacter(officer));
        ops.requestCameraView(kCameraViewModelPreview);
        if (lightPresetRead != 0) (void)ApplyPreviewLights(lightPreset);
      }
      previewPending = 0;
    } else {
      waitCounter += GetStepTicks();
    }
  }
  return taken;
}
