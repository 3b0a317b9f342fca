/*
 * Captions the entries of the loading-music list, puts them in order and gathers the music a
 * player may be offered. An item is either a music number below kBgmTrackCount or one of the fixed
 * items 850 and 851, and both the caption and the sort test for the fixed items before they treat
 * the number as a track. PickPlayableBgm fills its own array afresh for each pick, so the random
 * choice sees just the music that passed the filter.
 */
#include "game/ui/loading_bgm_list.h"

#include <cstdint>

#include "engine/core/shared_random.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/growth_rules.h"
#include "game/data/tables/text_tables.h"
#include "sound/managers/bgm_manager.h"

void CDMYLoadingBgmTab::Update() {
  // Widened, so that no source value can wrap round into a row of the table.
  const int64_t row = int64_t{kLoadingBgmSourceTextRow} + static_cast<int32_t>(value);
  title = GetSystemText(row >= 0 && row < kSystemTextRows ? static_cast<int32_t>(row) : -1);
}

bool CDMYLoadingBgmListWin::OnCancel() {
  CallWindowCallback(this);
  return true;
}

void ResetLoadingBgmRows(CDMYLoadingBgmListWin* list) {
  if (list == nullptr) return;
  list->row = 0;
  for (LoadingBgmRow& row : list->rows) {
    for (CPrimSprt& prim : row.prims) prim.SetHidden(true);
    row.size = kLoadingBgmRowReset;
  }
}

// ---------------------------------------------------- the loading-music items ---

void CDMYLoadingBgmLine::Update() {
  const int32_t id = static_cast<int32_t>(item);
  if (id == kLoadingBgmDefaultItem) {
    text = GetSystemText(kLoadingBgmDefaultTextRow);
  } else if (id == kLoadingBgmRandomItem) {
    text = GetSystemText(kLoadingBgmRandomTextRow);
  } else if (id >= 0 && id < kBgmTrackCount) {
    text = GetBgmTitle(id);
  } else {
    text = GetSystemText(-1);
  }
  fitWidth = 0.0f;
  width = kLoadingBgmLineWidth;
}

namespace CUiSortFunc {

namespace {

int32_t DisplayOrder(int32_t music) {
  const BgmEntry* entry = GetBgmEntry(music);
  return entry != nullptr ? entry->listOrder : 1;
}

}  // namespace

bool SoundTestPosition(int32_t a, int32_t b) {
  // The order of these tests keeps the comparison strict: 850 against itself meets the first test
  // and gives false, as 851 does at the third. With a = 12 and b = 850 the second test answers
  // true, so track 12 goes after the default item.
  if (a == kLoadingBgmDefaultItem) return false;
  if (b == kLoadingBgmDefaultItem) return true;
  if (a == kLoadingBgmRandomItem) return false;
  if (b == kLoadingBgmRandomItem) return true;
  if (a < 0 || a >= kBgmTrackCount || b < 0 || b >= kBgmTrackCount) return false;
  return DisplayOrder(a) > DisplayOrder(b);
}

}  // namespace CUiSortFunc

namespace {

// The realm's event pieces, never offered as loading music there.
bool IsRealmEventPiece(int32_t music) {
  if (music == 59 || music == 60 || music == 61 || music == 67 || music == 600 || music == 616) return true;
  return (music >= 69 && music <= 77) || (music >= 400 && music <= 403) || (music >= 411 && music <= 413);
}

constexpr uint32_t kGameModeSavedProgress = 0x2000000;

}  // namespace

int32_t CollectPlayableBgm(int32_t out[850], bool listedOnly) {
  if (out == nullptr) return 0;
  for (int32_t i = 0; i < kBgmTrackCount; ++i) out[i] = -1;
  const GameProgressCopy* copy =
      SelectProgressCopy(GetGameProgressData(), HasGameModeFlags(kGameModeSavedProgress, 0));
  int32_t count = 0;
  for (int32_t music = 0; music < kBgmTrackCount; ++music) {
    if (!IsBgmUnlocked(music, copy)) continue;
    const BgmEntry* entry = GetBgmEntry(music);
    if (entry == nullptr) continue;
    if (listedOnly) {
      if (entry->listFlag == 0) continue;
    } else if (entry->fileNumber == -1 || entry->listFlag != 0 || IsRealmEventPiece(music)) {
      continue;
    }
    // The count cannot run ahead of music, so the write stays within the entries cleared above,
    // and -1 follows the last number.
    out[count++] = music;
  }
  return count;
}

int32_t PickRandomBgm(const int32_t* tracks, int32_t count) {
  if (tracks == nullptr || count <= 0) return -1;
  if (count < 2) return tracks[0];
  return tracks[RandomInt(static_cast<uint32_t>(count))];
}

int32_t PickPlayableBgm(bool listedOnly) {
  int32_t tracks[kBgmTrackCount];
  // Both arguments are evaluated before the call starts, so tracks is filled by the time
  // PickRandomBgm reads it; an empty collection gives a count of 0 and so -1.
  return PickRandomBgm(tracks, CollectPlayableBgm(tracks, listedOnly));
}
