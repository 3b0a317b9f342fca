/*
 * Runs the list of design slots for soldiers, horses and flags: browsing, copy, swap, delete, mark
 * and the save on leaving. The state sits in an EditDesignFileSel, and whatever the player sees or
 * hears of the list goes through the IEditDesignFileOwner passed in. SetUpEditDesignFileSel comes
 * first, because the other steps look up the kind it stores. List events start an action; one that
 * needs a warning or a question stores its reason and slot in `waiting` and `waitSlot`, and events
 * are dropped until the owner reports the close. UpdateEditDesignFileSel then carries the delayed
 * preview and the save from frame to frame.
 */
#include "game/modes/edit/edit_design_files.h"

#include <cstring>

#include "engine/core/format_text.h"
#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/app/edit_work_accessors.h"
#include "game/app/save_requests.h"
#include "game/data/save/save_request.h"
#include "game/data/state/edit_design_records.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/edit/edit_bushou_file_windows.h"
#include "game/modes/edit/edit_file_ops.h"
#include "game/modes/edit/edit_work_blocks.h"
#include "game/modes/edit/edit_work_records.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/ui_state.h"
#include "game/ui/window.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr int32_t kDesignFileSoundDecide = 3;
constexpr int32_t kDesignFileSoundRefused = 7;
// An answer with any other value counts as a no, including the 3 the controller passes when it
// cannot show the question.
constexpr int32_t kDesignFileAnswerYes = 2;

constexpr int32_t kDesignFileGuideBrowse = 117;
constexpr int32_t kDesignFileGuideCopy = 104;
constexpr int32_t kDesignFileGuideSwap = 129;

constexpr int32_t kDesignFileTextUnusedLabel = 272;
constexpr int32_t kDesignFileTextEditInArmy = 1326;
constexpr int32_t kDesignFileTextDeleteInArmy = 1327;
constexpr int32_t kDesignFileTextSwapInArmy = 1328;
constexpr int32_t kDesignFileTextCopyOverArmy = 1329;

constexpr int32_t kDesignFileRowDeleteMarked = 5;
constexpr int32_t kDesignFileRowDeleteAsk = 6;
constexpr int32_t kDesignFileRowCopyChosen = 8;
constexpr int32_t kDesignFileRowCopySource = 9;
constexpr int32_t kDesignFileRowCopyAsk = 10;
constexpr int32_t kDesignFileRowSwapChosen = 11;
constexpr int32_t kDesignFileRowSwapFirst = 12;
constexpr int32_t kDesignFileRowSwapAsk = 13;
constexpr int32_t kDesignFileRowSaveFailed = 24;
// Row of the first command's label; command i reads row 75 + i, so the rows must stand in command
// order.
constexpr int32_t kDesignFileRowCommandFirst = 75;

// The kinds that have a design list; a kind without a row here is turned away by the entry points.
// A negative labelRow makes the label the horse's own name, so it suits the horse row alone. A
// previewWait of 0 shows the preview on the cursor move itself.
constexpr EditDesignFileKind kDesignFileKinds[] = {
    {EDIT_KIND_SOLDIER, kEditSoldierCount, EDIT_CURRENT_SOLDIER, EDIT_CONTEXT_SOLDIER, 294, 8, 105, 17, 246, 15},
    {EDIT_KIND_HORSE, kEditHorseCount, EDIT_CURRENT_HORSE, EDIT_CONTEXT_HORSE, 294, 8, 105, 17, -1, 0},
    {EDIT_KIND_FLAG, kEditFlagCount, EDIT_CURRENT_FLAG, EDIT_CONTEXT_FLAG, 295, 17, 17, 17, 214, 30},
};

// The flag tells the owner which text table the id belongs to: true for the system texts, false
// for the edit data rows.
constexpr EditDesignText DesignSystemText(int32_t id) { return {true, id}; }
constexpr EditDesignText DesignRowText(int32_t id) { return {false, id}; }

// Dereferences the lookup unchecked, so the kind must have a row in the table. The public
// functions test this before they call a helper that relies on it.
const EditDesignFileKind& DesignKindOf(const EditDesignFileSel* sel) { return *GetEditDesignFileKind(sel->kind); }

// False for a kind without a row as well as for a slot outside 0 to slots - 1, so -1 for no line
// under the cursor fails here too.
bool IsDesignFileSlot(int32_t kind, int32_t slot) {
  const EditDesignFileKind* k = GetEditDesignFileKind(kind);
  return k != nullptr && slot >= 0 && slot < k->slots;
}

// The line depends on the mode as well as the slot, so callers set `mode` before asking for it. A
// slot that is out of range counts as unused and gets the empty line.
int32_t DesignHelpFor(const EditDesignFileSel* sel, int32_t slot) {
  const EditDesignFileKind& k = DesignKindOf(sel);
  const bool used = IsEditFileUsed(sel->kind, slot);
  if (sel->mode == EDIT_DESIGN_BROWSE) return used ? k.helpUsed : k.helpEmpty;
  return used ? k.helpPickUsed : k.helpPickEmpty;
}

// The current words name only the kind's files: past them the table holds
// built-in designs, and -1 reads as the current record.
void MakeDesignSlotCurrent(const EditDesignFileSel* sel, int32_t slot) {
  if (!IsDesignFileSlot(sel->kind, slot)) return;
  const EditDesignFileKind& k = DesignKindOf(sel);
  // Both words are kept in step: opening the list reads the slot back from the edit context, while
  // the return from the designer falls back on the current record.
  SetEditCurrent(k.current, slot);
  SetEditContextSlot(static_cast<EDIT_CONTEXT_ID>(k.context), slot);
}

// Ends a pick, finished or not. The mode goes back first because the help line is chosen by it,
// and clearing the picks takes the highlight off the first one.
void BackToDesignBrowse(EditDesignFileSel* sel, IEditDesignFileOwner* owner, int32_t slot) {
  sel->mode = EDIT_DESIGN_BROWSE;
  sel->firstPick = -1;
  sel->secondPick = -1;
  owner->SetDesignGuide(kDesignFileGuideBrowse);
  owner->SetDesignHelp(DesignHelpFor(sel, slot));
}

// The slot becomes current and the list gives up the focus before the designer opens. OpenDesigner
// may hand the focus back to the list before it returns, when there is no designer or it ends at
// once, so nothing may follow that call.
void OpenDesignerOn(EditDesignFileSel* sel, IEditDesignFileOwner* owner, int32_t slot) {
  MakeDesignSlotCurrent(sel, slot);
  owner->ShowDesignPreview(slot);
  owner->SetDesignListActive(false);
  owner->OpenDesigner(slot);
}

// The copy or swap of the two picks, then back to browsing on the target.
void FinishDesignPicks(EditDesignFileSel* sel, IEditDesignFileOwner* owner, bool swap) {
  // Kept in a local because BackToDesignBrowse resets secondPick to -1 before the preview needs
  // the slot.
  const int32_t target = sel->secondPick;
  const bool done = swap ? SwapEditFileSlotsInTable(sel->kind, sel->firstPick, target)
                         : CopyEditDesignFile(sel->kind, sel->firstPick, target);
  // A copy or swap that was turned down leaves nothing to save, yet the picks are dropped all the
  // same.
  if (done) sel->changed = true;
  BackToDesignBrowse(sel, owner, target);
  owner->ShowDesignPreview(target);
}

// Takes the screen down at once, but tells the owner it has ended only when there is nothing to
// save. Otherwise the end waits for OnDesignSaveEnded, reached through the frame update.
void LeaveDesignFiles(EditDesignFileSel* sel, IEditDesignFileOwner* owner) {
  owner->LeaveDesignScreen();
  owner->CloseDesignList();
  if (!sel->changed) {
    owner->EndDesignFiles();
    return;
  }
  sel->changed = false;
  sel->saving = true;
  // When the save cannot start now, the flag makes UpdateEditDesignFileSel try again on the
  // following frames.
  sel->saveStartPending = !StartEditDataSave();
}

// Decide means something different in each mode: open the designer, take the first pick, or take
// the second and carry out the copy or swap.
void OnDesignDecide(EditDesignFileSel* sel, IEditDesignFileOwner* owner, int32_t slot) {
  const bool used = IsEditFileUsed(sel->kind, slot);
  const bool inArmy = IsEditFileInAnyArmy(sel->kind, slot);
  switch (sel->mode) {
    case EDIT_DESIGN_BROWSE:
      owner->PlayDesignSound(kDesignFileSoundDecide);
      owner->CloseDesignMessage();
      if (inArmy) {
        // The wait is stored before the warning is shown, since the owner may report it closed
        // from within that call when it has no screen. Stored afterwards, the close would find
        // nothing waiting and the designer would not open.
        sel->waiting = EDIT_DESIGN_WAIT_EDIT_WARNING;
        sel->waitSlot = slot;
        owner->ShowDesignWarning(DesignSystemText(kDesignFileTextEditInArmy));
        return;
      }
      OpenDesignerOn(sel, owner, slot);
      return;
    case EDIT_DESIGN_COPY_SOURCE:
    case EDIT_DESIGN_SWAP_FIRST: {
      const bool copy = sel->mode == EDIT_DESIGN_COPY_SOURCE;
      // There is nothing to copy or swap from an unused slot, so the mode stays and the player can
      // choose again.
      if (!used) {
        owner->SetDesignHelp(DesignKindOf(sel).helpPickEmpty);
        return;
      }
      // A swap would change the design under an army that uses this slot, so it is refused. A copy
      // only reads its source, so a source in an army is fine.
      if (!copy && inArmy) {
        owner->PlayDesignSound(kDesignFileSoundRefused);
        owner->ShowDesignNotice(DesignSystemText(kDesignFileTextSwapInArmy));
        return;
      }
      if (!copy) owner->PlayDesignSound(kDesignFileSoundDecide);
      sel->firstPick = slot;
      owner->ShowDesignNotice(DesignRowText(copy ? kDesignFileRowCopySource : kDesignFileRowSwapFirst));
      sel->mode = copy ? EDIT_DESIGN_COPY_TARGET : EDIT_DESIGN_SWAP_SECOND;
      owner->SetDesignGuide(copy ? kDesignFileGuideCopy : kDesignFileGuideSwap);
      owner->SetDesignHelp(DesignHelpFor(sel, slot));
      return;
    }
    case EDIT_DESIGN_COPY_TARGET:
    case EDIT_DESIGN_SWAP_SECOND: {
      const bool copy = sel->mode == EDIT_DESIGN_COPY_TARGET;
      // The target must differ from the first pick. The mode and the first pick are kept, so
      // another slot can be tried.
      if (slot == sel->firstPick || !IsDesignFileSlot(sel->kind, slot)) {
        owner->PlayDesignSound(kDesignFileSoundRefused);
        return;
      }
      if (!copy && inArmy) {
        owner->PlayDesignSound(kDesignFileSoundRefused);
        owner->ShowDesignNotice(DesignSystemText(kDesignFileTextSwapInArmy));
        return;
      }
      owner->PlayDesignSound(kDesignFileSoundDecide);
      sel->secondPick = slot;
      // An unused target loses nothing, so no question is asked. With first pick 2 and decide on
      // unused slot 5, a copy writes 2 into 5 at once and browsing resumes on 5.
      if (!used) {
        FinishDesignPicks(sel, owner, !copy);
        return;
      }
      // Set before the question for the same reason as the edit warning: the owner may answer from
      // within AskDesignQuestion.
      sel->waiting = copy ? EDIT_DESIGN_WAIT_COPY : EDIT_DESIGN_WAIT_SWAP;
      sel->waitSlot = slot;
      if (copy) {
        // Copying over a design that an army uses is allowed, unlike swapping it, but the question
        // then uses a text of its own.
        owner->AskDesignQuestion(inArmy ? DesignSystemText(kDesignFileTextCopyOverArmy) : DesignRowText(kDesignFileRowCopyAsk));
      } else {
        owner->AskDesignQuestion(DesignRowText(kDesignFileRowSwapAsk));
      }
      return;
    }
    default:
      return;
  }
}

// Only asks; the record is reset in OnEditDesignFileAnswer after a yes. The mark is tested before
// the army, so a slot with both gets the notice about the mark.
void OnDesignDelete(EditDesignFileSel* sel, IEditDesignFileOwner* owner, int32_t slot) {
  if (sel->mode != EDIT_DESIGN_BROWSE || !IsEditFileUsed(sel->kind, slot)) return;
  if (IsEditFileMarked(GetEditTable(), sel->kind, slot)) {
    owner->PlayDesignSound(kDesignFileSoundRefused);
    owner->ShowDesignNotice(DesignRowText(kDesignFileRowDeleteMarked));
    return;
  }
  if (IsEditFileInAnyArmy(sel->kind, slot)) {
    owner->PlayDesignSound(kDesignFileSoundRefused);
    owner->ShowDesignNotice(DesignSystemText(kDesignFileTextDeleteInArmy));
    return;
  }
  sel->waiting = EDIT_DESIGN_WAIT_DELETE;
  sel->waitSlot = slot;
  owner->AskDesignQuestion(DesignRowText(kDesignFileRowDeleteAsk));
}

void OnDesignCursorMoved(EditDesignFileSel* sel, IEditDesignFileOwner* owner, int32_t slot) {
  owner->SetDesignHelp(DesignHelpFor(sel, slot));
  MakeDesignSlotCurrent(sel, slot);
  // Each move starts the wait again, so running through the list does not load a preview for every
  // slot passed.
  sel->previewTimer = 0;
  if (DesignKindOf(sel).previewWait <= 0) {
    sel->previewPending = false;
    owner->ShowDesignPreview(slot);
    return;
  }
  // The flag preview is hidden during the wait; for other kinds the previous one is left standing
  // until the new one is shown.
  if (sel->kind == EDIT_KIND_FLAG) owner->HideDesignPreview();
  sel->previewPending = true;
}

// The list shown on the kind's current slot (slot 0 when its edit context
// names none), as it opens.
void ShowDesignFilesOnCurrent(EditDesignFileSel* sel, IEditDesignFileOwner* owner) {
  const EditDesignFileKind& k = DesignKindOf(sel);
  int32_t slot = GetEditContextSlot(static_cast<EDIT_CONTEXT_ID>(k.context));
  // The context may name no file of this kind, and the calls below need a real slot.
  if (!IsDesignFileSlot(sel->kind, slot)) slot = 0;
  MakeDesignSlotCurrent(sel, slot);
  owner->SetDesignHelp(DesignHelpFor(sel, slot));
  owner->SetDesignGuide(kDesignFileGuideBrowse);
  owner->EnterDesignScreen();
  owner->OpenDesignList(slot);
  owner->ShowDesignPreview(slot);
}

// The save ended: a failed one gives the list back with its changes still
// unsaved, so that leaving again tries once more.
void OnDesignSaveEnded(EditDesignFileSel* sel, IEditDesignFileOwner* owner) {
  sel->saving = false;
  owner->CloseDesignMessage();
  if (GetSaveRequest()->outcome == SAVE_OUTCOME_SUCCEEDED) {
    owner->EndDesignFiles();
    return;
  }
  // LeaveDesignFiles cleared this when the save began, so it has to be set again here.
  sel->changed = true;
  ShowDesignFilesOnCurrent(sel, owner);
  owner->SetDesignListActive(true);
  // `waiting` stays at none, so closing this warning runs no action and the list goes on taking
  // events.
  owner->ShowDesignWarning(DesignRowText(kDesignFileRowSaveFailed));
}

}  // namespace

// ================================================================ the kinds

const EditDesignFileKind* GetEditDesignFileKind(int32_t kind) {
  for (const EditDesignFileKind& k : kDesignFileKinds) {
    if (k.kind == kind) return &k;
  }
  return nullptr;
}

bool IsEditFileUsed(int32_t kind, int32_t slot) {
  // The accessors read -1 as the current record; a file list's slot never
  // means that.
  if (slot < 0 || slot >= GetEditFileSlotCount(kind)) return false;
  switch (kind) {
    case EDIT_KIND_SOLDIER: return IsEditSoldierUsed(slot);
    case EDIT_KIND_HORSE: return IsEditHorseUsed(slot);
    case EDIT_KIND_FLAG: return IsEditFlagUsed(slot);
    // Armies have no row in the kinds table but can still be asked about here, which is why the
    // range test uses GetEditFileSlotCount.
    case EDIT_KIND_ARMY: return IsEditArmyUsed(slot);
    default: return false;
  }
}

// Writes the label of a slot into `out`: the unused text, the horse's name, or the kind's numbered
// text. The buffer is emptied first, so a bad kind or slot returns 0 with a valid empty string.
int32_t GetEditDesignFileLabel(int32_t kind, int32_t slot, char* out, uint32_t outBytes) {
  if (out == nullptr || outBytes == 0) return 0;
  out[0] = '\0';
  const EditDesignFileKind* k = GetEditDesignFileKind(kind);
  if (k == nullptr || !IsDesignFileSlot(kind, slot)) return 0;
  if (!IsEditFileUsed(kind, slot)) return FormatText(out, outBytes, "%s", GetSystemText(kDesignFileTextUnusedLabel));
  if (k->labelRow < 0) return FormatText(out, outBytes, "%s", GetEditTableHorseName(slot));
  // Slots count from 0 but are shown from 1: slot 0 reads as number 1.
  const int32_t number = slot + 1;
  return FormatTextWithValues(out, outBytes, GetEditDataRowText(GetEditDataTextTable(), k->labelRow), &number, 1);
}

EditDesignLineLook GetEditDesignLineLook(const EditDesignFileSel* sel, int32_t kind, int32_t slot) {
  EditDesignLineLook look{false, false};
  if (!IsEditFileUsed(kind, slot)) return look;
  look.mark = IsEditFileMarked(GetEditTable(), kind, slot);
  // Only the first pick of a copy or swap is highlighted, and only in the list of the same kind.
  // `sel` may be null, which gives no highlight.
  look.highlight = sel != nullptr && sel->kind == kind && sel->mode != EDIT_DESIGN_BROWSE && sel->firstPick == slot;
  return look;
}

// ============================================================== the records

bool CopyEditDesignFile(int32_t kind, int32_t first, int32_t second) {
  // Also refuses a copy onto itself, which would otherwise do nothing but clear the slot's mark.
  if (!IsDesignFileSlot(kind, first) || !IsDesignFileSlot(kind, second) || first == second) return false;
  if (!IsEditFileUsed(kind, first)) return false;
  switch (kind) {
    case EDIT_KIND_SOLDIER: *GetEditTableSoldier(second) = *GetEditTableSoldier(first); break;
    case EDIT_KIND_HORSE: *GetEditTableHorse(second) = *GetEditTableHorse(first); break;
    case EDIT_KIND_FLAG: *GetEditTableFlag(second) = *GetEditTableFlag(first); break;
    default: return false;
  }
  // Comes after the record is written, so that the copy of a marked design does not start out
  // marked.
  ClearEditFileMark(kind, second);
  return true;
}

// Does not look at marks or armies; OnDesignDelete refuses those slots before the question, and
// another caller would have to do the same.
bool DeleteEditDesignFile(int32_t kind, int32_t slot) {
  if (!IsDesignFileSlot(kind, slot) || GetEditTable() == nullptr) return false;
  switch (kind) {
    case EDIT_KIND_SOLDIER: ResetEditSoldier(GetEditTableSoldier(slot)); break;
    case EDIT_KIND_HORSE: InitEditSlotRecord(GetEditTableHorse(slot)); break;
    case EDIT_KIND_FLAG: ResetEditFlag(GetEditTableFlag(slot)); break;
    default: return false;
  }
  return true;
}

bool ToggleEditDesignMark(int32_t kind, int32_t slot) {
  if (GetEditDesignFileKind(kind) == nullptr || !IsEditFileUsed(kind, slot)) return false;
  EditTable* table = GetEditTable();
  const bool marked = IsEditFileMarked(table, kind, slot);
  // The result is passed on, and the list counts an unsaved change only when it is true.
  return SetEditFileMark(table, kind, slot, !marked, true);
}

// ======================================================= the command window

CEditFileCommandSelectWin::CEditFileCommandSelectWin() {
  // The primitives start hidden because they have no place or text until DrawContents lays them
  // out.
  frame.SetHidden(true);
  for (CPrimStretch9& cursorFrame : cursorFrames) cursorFrame.SetHidden(true);
  for (CPrimFont& label : labels) label.SetHidden(true);
}

// Runs at each opening of the window, so the cursor starts on the first command and no earlier
// result is left over.
void CEditFileCommandSelectWin::SetUp() {
  cursor = 0;
  result = -1;
  blink = 0;
}

void CEditFileCommandSelectWin::DrawContents() {
  constexpr float kRowStep = 52.0f;
  blink = StepPhase(blink, kFileWindowBlinkTicks);
  // The height fits two rows of 52 with a margin of 22 above and below: 22 + 52 + 52 + 22 = 148.
  // The cursor is 212 wide, which leaves the same 22 on either side of 256. With the cursor on row
  // 1 its frame stands at y + 74 and that row's label at y + 88.
  SetupSheetSprite141(&frame, Point2D{x, y}, Point2D{256.0f, 148.0f});
  SetupCursorFramePair(cursorFrames, blink, Point2D{x + 22.0f, y + 22.0f + kRowStep * static_cast<float>(cursor)},
                       Point2D{212.0f, kRowStep});
  const CXLSBinary* texts = GetEditDataTextTable();
  for (int32_t i = 0; i < kDesignCommandCount; ++i) {
    LayOutFileWindowLabel(&labels[i], x + 128.0f, y + 36.0f + kRowStep * static_cast<float>(i),
                          i == cursor ? kFileWindowChosenColour : kFileWindowOtherColour,
                          GetEditDataRowText(texts, kDesignFileRowCommandFirst + i));
  }
  // Queues one run of primitives from the frame to just past the last label. The frame, cursor
  // frames and labels must therefore stay adjacent members in this order.
  if (!Is2DDrawListFull()) PushDrawEntry(&frame, &labels[kDesignCommandCount - 1] + 1, kDrawLayerAll);
}

bool CEditFileCommandSelectWin::OnDecide() {
  // Stored before the callback, because the owner reads `result` from inside it.
  result = cursor;
  CallWindowCallback(this);
  return true;
}

bool CEditFileCommandSelectWin::OnCancel() {
  // -1 matches no cursor row, so OnEditDesignFileCommand keeps the mode and just gives the list
  // back.
  result = -1;
  CallWindowCallback(this);
  return true;
}

bool CEditFileCommandSelectWin::OnUp(bool fresh) {
  return StepFileWindowCursor(&cursor, kDesignCommandCount - 1, -1, fresh);
}
bool CEditFileCommandSelectWin::OnDown(bool fresh) {
  return StepFileWindowCursor(&cursor, kDesignCommandCount - 1, 1, fresh);
}

// ============================================================ the controller

bool SetUpEditDesignFileSel(EditDesignFileSel* sel, int32_t kind) {
  // The kind is checked before the reset, so a refused call leaves the earlier state as it was.
  if (sel == nullptr || GetEditDesignFileKind(kind) == nullptr) return false;
  *sel = EditDesignFileSel{};
  sel->kind = kind;
  return true;
}

bool OffersEditDesignFileEvent(const EditDesignFileSel* sel, int32_t event, int32_t slot) {
  if (sel == nullptr) return false;
  // Delete and mark are offered on a used slot in every mode; their handlers then do nothing
  // outside browsing.
  if (event == 3 || event == 4) return IsEditFileUsed(sel->kind, slot);
  if (event == 11) return sel->mode == EDIT_DESIGN_BROWSE;
  return false;
}

void OpenEditDesignFileSel(EditDesignFileSel* sel, IEditDesignFileOwner* owner) {
  if (sel == nullptr || owner == nullptr || GetEditDesignFileKind(sel->kind) == nullptr) return;
  ShowDesignFilesOnCurrent(sel, owner);
}

void OnEditDesignFileEvent(EditDesignFileSel* sel, IEditDesignFileOwner* owner, int32_t event, int32_t slot) {
  if (sel == nullptr || owner == nullptr || GetEditDesignFileKind(sel->kind) == nullptr) return;
  // Holding events back keeps the picks and the waiting slot unchanged until the answer comes, and
  // keeps the records from being edited through the list during a save.
  if (sel->saving || sel->waiting != EDIT_DESIGN_WAIT_NONE) return;
  // A slot that is no file of the kind is neither opened nor previewed;
  // cancel needs none.
  if (event != 2 && !IsDesignFileSlot(sel->kind, slot)) {
    // Only decide gets the refusing sound; other events without a valid slot pass in silence.
    if (event == 1) owner->PlayDesignSound(kDesignFileSoundRefused);
    return;
  }
  switch (event) {
    case 1:
      OnDesignDecide(sel, owner, slot);
      return;
    case 2:
      // Cancel goes back one level: out of a copy or swap to browsing, and from browsing out of
      // the list.
      if (sel->mode == EDIT_DESIGN_BROWSE) {
        LeaveDesignFiles(sel, owner);
      } else {
        // The slot may be -1 here, since cancel skips the slot test; the help line then reads as
        // for an unused slot.
        BackToDesignBrowse(sel, owner, slot);
      }
      return;
    case 3:
      OnDesignDelete(sel, owner, slot);
      return;
    case 4:
      // A mark is part of the saved data, so toggling it makes leaving the list save.
      if (sel->mode == EDIT_DESIGN_BROWSE && ToggleEditDesignMark(sel->kind, slot)) sel->changed = true;
      return;
    case 11:
      if (sel->mode != EDIT_DESIGN_BROWSE) return;
      owner->PlayDesignSound(kDesignFileSoundDecide);
      // The list takes the focus back in OnEditDesignFileCommand, whether a command was chosen or
      // cancelled.
      owner->SetDesignListActive(false);
      owner->OpenDesignCommands();
      return;
    case 13:
    // Codes 13 to 16 are handled alike as cursor moves, with `slot` already the line arrived at.
    case 14:
    case 15:
    case 16:
      OnDesignCursorMoved(sel, owner, slot);
      return;
    default:
      return;
  }
}

void OnEditDesignFileCommand(EditDesignFileSel* sel, IEditDesignFileOwner* owner, int32_t result, int32_t slot) {
  if (sel == nullptr || owner == nullptr || GetEditDesignFileKind(sel->kind) == nullptr) return;
  if (result == kDesignCommandCopy || result == kDesignCommandSwap) {
    const bool copy = result == kDesignCommandCopy;
    owner->ShowDesignNotice(DesignRowText(copy ? kDesignFileRowCopyChosen : kDesignFileRowSwapChosen));
    sel->mode = copy ? EDIT_DESIGN_COPY_SOURCE : EDIT_DESIGN_SWAP_FIRST;
    sel->firstPick = -1;
    sel->secondPick = -1;
    owner->SetDesignGuide(copy ? kDesignFileGuideCopy : kDesignFileGuideSwap);
  }
  // Reached after a cancel too. It follows the mode change so that the help fits the pick that
  // comes next.
  owner->SetDesignHelp(DesignHelpFor(sel, slot));
  owner->SetDesignListActive(true);
}

void OnEditDesignFileAnswer(EditDesignFileSel* sel, IEditDesignFileOwner* owner, int32_t answer) {
  if (sel == nullptr || owner == nullptr || GetEditDesignFileKind(sel->kind) == nullptr) return;
  const int32_t asked = sel->waiting;
  const int32_t slot = sel->waitSlot;
  // The edit warning is not a question; its close is handled by OnEditDesignFileMessageClosed and
  // must not be used up here.
  if (asked == EDIT_DESIGN_WAIT_NONE || asked == EDIT_DESIGN_WAIT_EDIT_WARNING) return;
  // Cleared before acting, with the old values held in locals, so the list takes events again and
  // a second answer finds nothing to do.
  sel->waiting = EDIT_DESIGN_WAIT_NONE;
  sel->waitSlot = -1;
  const bool yes = answer == kDesignFileAnswerYes;
  if (asked == EDIT_DESIGN_WAIT_DELETE) {
    // A no leaves the record alone, and nothing needs restoring because delete is only asked while
    // browsing.
    if (!yes || !DeleteEditDesignFile(sel->kind, slot)) return;
    sel->changed = true;
    owner->SetDesignHelp(DesignKindOf(sel).helpEmpty);
    owner->ShowDesignPreview(slot);
    return;
  }
  if (yes) {
    // Both picks are still in `sel`; the kind of wait is what tells a swap from a copy.
    FinishDesignPicks(sel, owner, asked == EDIT_DESIGN_WAIT_SWAP);
  } else {
    // Declining drops the first pick as well, so the copy or swap has to be started again from the
    // command window.
    BackToDesignBrowse(sel, owner, slot);
  }
}

void OnEditDesignFileMessageClosed(EditDesignFileSel* sel, IEditDesignFileOwner* owner) {
  if (sel == nullptr || owner == nullptr || GetEditDesignFileKind(sel->kind) == nullptr) return;
  // The close of any other message is ignored, so only the edit warning leads on to the designer.
  if (sel->waiting != EDIT_DESIGN_WAIT_EDIT_WARNING) return;
  const int32_t slot = sel->waitSlot;
  sel->waiting = EDIT_DESIGN_WAIT_NONE;
  sel->waitSlot = -1;
  OpenDesignerOn(sel, owner, slot);
}

void OnEditDesignerClosed(EditDesignFileSel* sel, IEditDesignFileOwner* owner, int32_t slot) {
  if (sel == nullptr || owner == nullptr || GetEditDesignFileKind(sel->kind) == nullptr) return;
  // The list's own slot is preferred, then the current record of the kind, then slot 0, so the
  // list reopens on a real slot.
  if (!IsDesignFileSlot(sel->kind, slot)) slot = GetEditCurrent(DesignKindOf(sel).current);
  if (!IsDesignFileSlot(sel->kind, slot)) slot = 0;
  owner->OpenDesignList(slot);
  owner->SetDesignListActive(true);
  owner->EnterDesignScreen();
  owner->SetDesignHelp(DesignHelpFor(sel, slot));
  MakeDesignSlotCurrent(sel, slot);
  owner->ShowDesignPreview(slot);
}

void UpdateEditDesignFileSel(EditDesignFileSel* sel, IEditDesignFileOwner* owner, int32_t slot) {
  if (sel == nullptr || owner == nullptr || GetEditDesignFileKind(sel->kind) == nullptr) return;
  if (sel->saving) {
    if (sel->saveStartPending) {
      // One attempt per frame. The request is not stepped until a start has succeeded, since its
      // outcome would not belong to this save.
      sel->saveStartPending = !StartEditDataSave();
      return;
    }
    // True means the save is still running; the outcome is read only after it turns false.
    if (StepSaveRequest(GetSaveRequest())) return;
    OnDesignSaveEnded(sel, owner);
    return;
  }
  if (!sel->previewPending) return;
  sel->previewTimer += owner->GetDesignTimeStep();
  // The wait is over at the first frame that reaches it. With a wait of 15 ticks and 4 ticks a
  // frame the timer runs 4, 8, 12, 16, and the preview comes on the fourth frame.
  if (sel->previewTimer < DesignKindOf(sel).previewWait) return;
  // A flag preview also waits until the viewer has finished loading; it stays pending and is shown
  // on the first idle frame.
  if (sel->kind == EDIT_KIND_FLAG && owner->IsDesignPreviewLoading()) return;
  if (IsDesignFileSlot(sel->kind, slot)) {
    MakeDesignSlotCurrent(sel, slot);
    owner->ShowDesignPreview(slot);
  }
  // Cleared even when the slot was not valid, so the wait does not run on without a line under the
  // cursor; the next move sets it again.
  sel->previewPending = false;
  sel->previewTimer = 0;
}
