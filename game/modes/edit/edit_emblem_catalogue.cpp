#include "game/modes/edit/edit_emblem_catalogue.h"

// Sections: the pick lists, the picture import.

#include <algorithm>
#include <cstring>

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_surface.h"

#include "game/modes/edit/edit_flag_create.h"
#include "game/modes/edit/edit_param_desc.h"
#include "pf/os/codepage.h"

namespace {

bool IsImportFile(const ImportState* state, int32_t index) {
  return state != nullptr && index >= 0 && static_cast<uint32_t>(index) < state->fileCount &&
         static_cast<uint32_t>(index) < kImportMaxFiles;
}

}  // namespace

// ============================================================ the pick lists

const char* GetEmblemLineCaption(int32_t firstRow, int32_t item) {
  return item < 0 ? "" : GetEditDataText(firstRow + item);
}

const char* GetImportLineName(int32_t item) {
  static char name[kImportLineNameBytes + 1];
  name[0] = 0;
  const ImportState* state = FindImportState();
  if (!IsImportFile(state, item)) return name;
  const auto* source = reinterpret_cast<const uint8_t*>(state->names[item]);
  // The names come from the folder listing: walk them by whole characters
  // so that the cut never leaves half of one, and stop at the field's end
  // even when a name has no terminator.
  uint32_t n = 0;
  while (n < kImportNameBytes && source[n] != 0) {
    const bool wide = pf::os::IsTextLeadByte(source[n]) && n + 1 < kImportNameBytes && source[n + 1] != 0;
    const uint32_t width = wide ? 2 : 1;
    if (n + width > kImportLineNameBytes) break;
    n += width;
  }
  std::memcpy(name, source, n);
  name[n] = 0;
  return name;
}

void CUiImportFileLine::Update() {
  width = kImportFileLineWidth;
  fitWidth = 0.0f;
  // GetImportLineName's buffer is shared by every line: each line keeps
  // its own copy, which the simple line's draw reads later in the frame.
  const char* name = item >= 0 ? GetImportLineName(item) : "";
  const size_t n = std::min<size_t>(std::strlen(name), kImportLineNameBytes);
  std::memcpy(imageName, name, n);
  imageName[n] = 0;
  text = imageName;
}

// ========================================================= the picture import

int32_t GetImportResultRow(int32_t result) {
  switch (result) {
    case kImportResultNoPicture: return 32;
    case kImportResultFolderError:
    case kImportResultSaveFailed: return 31;
    case kImportResultNoFiles: return 30;
    default: return -1;
  }
}

ImportState* GetEmblemImportState() {
  if (ImportState* state = FindImportState()) return state;
  return GetImportState(CreateImportAllocator());
}

bool IsImportBrowsing() {
  const ImportState* state = FindImportState();
  return state != nullptr && (state->state == kImportStateChoosing || state->previousState == kImportStateChoosing);
}

bool DrawImportPreview() {
  if (!IsImportBrowsing()) return false;
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr) return false;
  int32_t width = 1280;
  int32_t height = 720;
  hxgl::S_DX9_GD_TARGET_SET* top = device->GetTopTargets();
  if (const hxgl::CDX9Surface* surface = top != nullptr && top->colorCount > 0 ? top->Color(0) : nullptr) {
    if (surface->width > 0 && surface->height > 0) {
      width = static_cast<int32_t>(surface->width);
      height = static_cast<int32_t>(surface->height);
    }
  }
  return BuildImportTexture(FindImportState(), width, height);
}

bool StartEmblemImport(EmblemImportRun* run, IEmblemImportOwner* owner, ImportState* state, int32_t target) {
  if (run == nullptr || owner == nullptr || state == nullptr || target < 0 || target >= kEditFlagPictureCount) {
    return false;
  }
  *run = EmblemImportRun{};
  run->importing = true;
  run->target = target;
  // The reset shows the first file already.
  ResetImportState(state, target);
  run->shownIndex = 0;
  owner->OpenImportDeviceList();
  return true;
}

namespace {

void EndEmblemImport(EmblemImportRun* run, IEmblemImportOwner* owner) {
  const int32_t result = run->endResult;
  *run = EmblemImportRun{};
  owner->CloseImportLists();
  owner->OnImportEnded(owner->GetStillListCursor(), result);
}

}  // namespace

void StepEmblemImport(EmblemImportRun* run, IEmblemImportOwner* owner, ImportState* state) {
  if (run == nullptr || owner == nullptr || !run->importing || run->noticeShown) return;
  if (state != nullptr && state->state == kImportStateChoosing && state->result == kImportResultNone) {
    // The step decodes the chosen file again each time it runs: it runs
    // only for a new choice, a confirm or a cancel, not every frame.
    if (state->confirm != 0 || state->cancel != 0 || state->currentIndex != run->shownIndex) {
      ImportStep(state);
      run->shownIndex = state->currentIndex;
    }
    if (state->result == kImportResultNone) {
      if (!run->fileListOpen && state->state == kImportStateChoosing) {
        run->fileListOpen = true;
        owner->OpenImportFileList();
      }
      return;
    }
  }
  // A state that went away ends the run as a cancel would.
  const int32_t result = state != nullptr ? state->result : kImportResultCancelled;
  if (result == kImportResultNone) return;
  // The step keeps the state word of the frame before; no step follows
  // the end, so it is settled here or the state would read as browsing
  // until the next import.
  if (state != nullptr) state->previousState = state->state;
  const int32_t row = GetImportResultRow(result);
  run->endResult = result;
  if (row >= 0 && owner->ShowImportResult(row)) {
    run->noticeShown = true;
    return;
  }
  EndEmblemImport(run, owner);
}

void OnEmblemImportNoticeClosed(EmblemImportRun* run, IEmblemImportOwner* owner) {
  if (run == nullptr || owner == nullptr || !run->importing || !run->noticeShown) return;
  EndEmblemImport(run, owner);
}

void MoveEmblemImportCursor(ImportState* state, int32_t index) {
  if (state == nullptr || state->state != kImportStateChoosing || !IsImportFile(state, index)) return;
  state->currentIndex = static_cast<uint32_t>(index);
}

void DecideEmblemImport(ImportState* state, int32_t index) {
  if (state == nullptr || state->state != kImportStateChoosing) return;
  MoveEmblemImportCursor(state, index);
  state->confirm = 1;
}

void CancelEmblemImport(ImportState* state) {
  if (state == nullptr || state->state != kImportStateChoosing) return;
  state->cancel = 1;
}

bool OpenFlagPictureImport(EmblemImportRun* run, IEmblemImportOwner* owner, int32_t target) {
  return StartEmblemImport(run, owner, GetEmblemImportState(), target);
}

bool OpenSoldierPictureImport(EmblemImportRun* run, IEmblemImportOwner* owner, int32_t target) {
  return StartEmblemImport(run, owner, GetEmblemImportState(), target);
}
