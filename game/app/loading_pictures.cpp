#include "game/app/loading_pictures.h"

#include "engine/core/shared_random.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/wallpaper_record.h"

namespace {

// While this game-mode flag is set the saved progress copy is the one that
// counts.
constexpr uint32_t kFlagSavedProgress = 0x2000000u;

// The index ranges and the offsets that map them onto resource ids; the
// second and fourth ranges are checked against the picture table.
struct PictureRange {
  int32_t first, last, offset;
  bool checked;
};
constexpr PictureRange kPictureRanges[] = {
    {0, 161, 28295, false},
    {162, 498, 37423, true},
    {499, 512, 27958, false},
    {513, 999, 47869, true},
};

const PictureRange* FindRange(int32_t index) {
  for (const PictureRange& range : kPictureRanges) {
    if (index >= range.first && index <= range.last) return &range;
  }
  return nullptr;
}

bool IsPictureUsable(int32_t index) {
  const WallpaperTable* table = GetWallpaperTable();
  return table != nullptr && IsWallpaperValid(GetWallpaperRecord(table, index));
}

// Removes every copy of `value`; the new count.
int32_t RemoveAll(int32_t* list, int32_t count, int32_t value) {
  int32_t kept = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (list[i] != value) list[kept++] = list[i];
  }
  return kept;
}

}  // namespace

int32_t CollectLoadingTipCandidates(int32_t* out) {
  const WallpaperTable* table = GetWallpaperTable();
  GameProgressData* progress = GetGameProgressData();
  if (out == nullptr || table == nullptr || progress == nullptr) return 0;
  const GameProgressCopy* copy = SelectProgressCopy(progress, TestGameModeFlags(kFlagSavedProgress, 0));
  if (copy == nullptr) return 0;
  int32_t count = 0;
  for (int32_t j = 0; j < kLoadingPictureCount; ++j) {
    if (!IsWallpaperValid(GetWallpaperRecord(table, j))) continue;
    if (TestProgressFlag1000(copy, j)) out[count++] = j;
  }
  return count;
}

int32_t GetLoadingPictureResourceId(int32_t index) {
  const PictureRange* range = FindRange(index);
  return range != nullptr ? index + range->offset : -1;
}

LoadingPictureChoice ChooseLoadingPicture(int32_t* candidates, int32_t count) {
  while (count > 0) {
    const int32_t index = candidates[RandomInt(static_cast<uint32_t>(count))];
    const PictureRange* range = FindRange(index);
    if (range != nullptr && (!range->checked || IsPictureUsable(index))) {
      return {index + range->offset, range->checked};
    }
    count = RemoveAll(candidates, count, index);
  }
  return {kDefaultLoadingPicture, false};
}
