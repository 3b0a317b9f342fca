/*
 * Keeps a process-wide table of wallpaper categories and answers the questions that the gallery
 * lists put to it. BuildGalleryWallpaperCategories must run before the lookups by index and the
 * filters give useful answers, and the table's `current` decides what the wallpaper filter lets
 * through. Selections are not held in the table: they are flags in the live progress copy, read
 * and written on each call. The still lookup and the sort rule depend on the wallpaper's number
 * and record alone.
 */
#include "game/modes/gallery/screens/gallery_wallpaper.h"

#include <cstdint>

#include "game/data/state/content_availability.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/wallpaper_record.h"
#include "game/modes/gallery/screens/gallery_still_win.h"

namespace {

// Table positions are not category ids. If officer 1 has no wallpapers, officer 2 sits at index 1.
GalleryWallpaperCategories g_categories;

// The other category's base wallpapers, in the order it lists them.
constexpr int32_t kOtherBaseWallpapers[] = {154, 155, 156, 157, 158, 159, 160, 161, 509, 510};

// Both ends belong to the range.
struct WallpaperRange {
  int32_t first, last, offset;
};
// Still pictures by wallpaper range.
constexpr WallpaperRange kStillRanges[] = {
    {0, 161, 28117},
    {162, 498, 37760},
    {499, 512, 27780},
    {513, 999, 48359},
};
constexpr int32_t kDefaultStill = 28117;

GameProgressCopy* LiveProgress() { return SelectProgressCopy(GetGameProgressData(), false); }

int32_t CategoryOf(const WallpaperRecord* record) { return GetWallpaperField(record, WALLPAPER_WORD2); }
int32_t KindOf(const WallpaperRecord* record) { return GetWallpaperField(record, WALLPAPER_WORD4); }
int32_t OfficerOf(const WallpaperRecord* record) { return GetWallpaperField(record, WALLPAPER_OFFICER); }

// A full category drops further wallpapers silently, which keeps `count` within the array.
void Append(GalleryWallpaperCategory* out, int32_t wallpaper) {
  if (out->count >= kGalleryCategoryWallpapers) return;
  out->wallpapers[out->count++] = wallpaper;
}

bool IsOfficerCategoryId(int32_t id) { return id >= 0 && id <= kGalleryOfficerCategoryLast; }

}  // namespace

GalleryWallpaperCategories& GetGalleryWallpaperCategories() { return g_categories; }

void BuildGalleryWallpaperCategories() {
  // Rebuilding also resets the choice to the first record, since an old index could name a
  // different category afterwards.
  g_categories.count = 0;
  g_categories.current = 0;
  for (int32_t id = 0; id < kGalleryCategoryCapacity; ++id) {
    GalleryWallpaperCategory record;
    if (!GetGalleryWallpaperCategory(&record, id)) continue;
    if (g_categories.count >= kGalleryCategoryCapacity) break;
    g_categories.records[g_categories.count++] = record;
  }
}

const GalleryWallpaperCategory* GetGalleryWallpaperCategoryAt(int32_t index) {
  if (index < 0 || index >= g_categories.count) return nullptr;
  return &g_categories.records[index];
}

const GalleryWallpaperCategory* GetCurrentGalleryWallpaperCategory() {
  return GetGalleryWallpaperCategoryAt(g_categories.current);
}

const WallpaperRecord* GetGalleryWallpaperRecord(int32_t wallpaper) {
  const WallpaperRecord* record = GetWallpaperRecord(GetWallpaperTable(), wallpaper);
  return record != nullptr && IsWallpaperValid(record) ? record : nullptr;
}

// `out` is overwritten even when the answer is false, so a caller must check the result before
// using the record.
bool GetGalleryWallpaperCategory(GalleryWallpaperCategory* out, int32_t category) {
  if (out == nullptr) return false;
  out->id = category;
  out->type = -1;
  out->count = 0;
  for (int32_t& id : out->wallpapers) id = -1;
  if (IsOfficerCategoryId(category)) {
    out->type = GetSoldierType(GetOfficerRecord(GetOfficerTable(), category));
    // Matches on the officer alone. The kind is not looked at here; WallpaperTitle::IsOwn tests it
    // for the list.
    for (int32_t w = 0; w < kGalleryWallpaperCount; ++w) {
      const WallpaperRecord* record = GetGalleryWallpaperRecord(w);
      if (record != nullptr && OfficerOf(record) == category) Append(out, w);
    }
    return out->count > 0;
  }
  if (category != kGalleryOtherCategory) return false;
  // The ten base wallpapers go in first and without a record check, which leaves 20 of the 30
  // places for additional content.
  for (int32_t w : kOtherBaseWallpapers) Append(out, w);
  for (int32_t w = 0; w < kGalleryWallpaperCount; ++w) {
    if (!IsDlcGalleryEntry(w)) continue;
    const WallpaperRecord* record = GetGalleryWallpaperRecord(w);
    if (record != nullptr && CategoryOf(record) == kGalleryOtherWallpaperCategory) Append(out, w);
  }
  out->type = kGalleryOtherType;
  return true;
}

bool IsGalleryWallpaperSelected(int32_t wallpaper) { return TestProgressFlag1000(LiveProgress(), wallpaper); }

bool IsWallpaperCategorySelected(const GalleryWallpaperCategory* record) {
  if (record == nullptr) return false;
  for (int32_t i = 0; i < record->count && i < kGalleryCategoryWallpapers; ++i) {
    if (IsGalleryWallpaperSelected(record->wallpapers[i])) return true;
  }
  return false;
}

void SetAllGalleryWallpapersSelected(bool selected) {
  GameProgressCopy* live = LiveProgress();
  for (int32_t w = 0; w < kGalleryWallpaperCount; ++w) {
    if (GetGalleryWallpaperRecord(w) != nullptr && IsGalleryEntryAvailable(w, live)) {
      SetWallpaperSelected(live, w, selected);
    }
  }
}

void ToggleGalleryWallpaperCategory(const GalleryWallpaperCategory* record) {
  if (record == nullptr) return;
  // Taken once before the loop, because the loop changes the very flags it reads. With one of
  // three available wallpapers selected, all three are cleared; the next toggle selects all three.
  const bool any = IsWallpaperCategorySelected(record);
  GameProgressCopy* live = LiveProgress();
  for (int32_t i = 0; i < record->count && i < kGalleryCategoryWallpapers; ++i) {
    const int32_t w = record->wallpapers[i];
    if (IsGalleryEntryAvailable(w, live)) SetWallpaperSelected(live, w, !any);
  }
}

void ToggleGalleryWallpaper(int32_t wallpaper) {
  GameProgressCopy* live = LiveProgress();
  if (!IsGalleryEntryAvailable(wallpaper, live)) return;
  SetWallpaperSelected(live, wallpaper, !TestProgressFlag1000(live, wallpaper));
}

// Adds the range's offset: 161 gives 28117 + 161 = 28278, 162 gives 37760 + 162 = 37922, and 499
// gives 27780 + 499 = 28279, right after 161. A number outside 0 to 999 falls back to the still of
// wallpaper 0.
int32_t GetGalleryWallpaperStillId(int32_t wallpaper) {
  for (const WallpaperRange& range : kStillRanges) {
    if (wallpaper >= range.first && wallpaper <= range.last) return range.offset + wallpaper;
  }
  return kDefaultStill;
}

void GetGalleryWallpaperStill(CGalleryWpStillWin* still) {
  if (still == nullptr || still->wallpaper == nullptr) return;
  still->pictureId = GetGalleryWallpaperStillId(still->wallpaper->index);
}

namespace UiFilteringFunc {
namespace WallpaperCategory {

// `index` is a position in the category table; one past its end gives no record and so no match.
bool IsMatchCategory(int32_t index, int32_t tab) {
  const GalleryWallpaperCategory* record = GetGalleryWallpaperCategoryAt(index);
  return record != nullptr && record->count > 0 && record->id != -1 && record->type != -1 && record->type == tab;
}

}  // namespace WallpaperCategory

namespace WallpaperTitle {

bool IsOwn(int32_t wallpaper, int32_t) {
  const WallpaperRecord* record = GetGalleryWallpaperRecord(wallpaper);
  const GalleryWallpaperCategory* current = GetCurrentGalleryWallpaperCategory();
  if (record == nullptr || current == nullptr) return false;
  // An other wallpaper is judged by the chosen category's type, so its officer and kind play no
  // part.
  if (CategoryOf(record) == kGalleryOtherWallpaperCategory) return current->type == kGalleryOtherType;
  const int32_t kind = KindOf(record);
  if (kind != 0 && kind != 1) return false;
  // The chosen record's officer, not its place in the table: the two differ
  // once an officer before it has no wallpapers.
  return IsOfficerCategoryId(current->id) && OfficerOf(record) == current->id;
}

}  // namespace WallpaperTitle
}  // namespace UiFilteringFunc

namespace CUiSortFunc {

// Answers true when a must go after b, the reverse of a usual less-than: keys 5 and 3 give true,
// so the order is ascending. A missing record or a different category or officer gives false in
// both directions.
bool Wallpaper(int32_t a, int32_t b) {
  const WallpaperTable* table = GetWallpaperTable();
  const WallpaperRecord* ra = GetWallpaperRecord(table, a);
  const WallpaperRecord* rb = GetWallpaperRecord(table, b);
  if (ra == nullptr || rb == nullptr) return false;
  if (CategoryOf(ra) != CategoryOf(rb) || OfficerOf(ra) != OfficerOf(rb)) return false;
  return ra->word3 > rb->word3;
}

}  // namespace CUiSortFunc
