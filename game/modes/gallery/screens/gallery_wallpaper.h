#pragma once
// The gallery wallpapers' rules, apart from their windows: the categories
// (one per character officer with wallpapers, one "other"), which
// wallpapers a category and the wallpaper list hold and in what order,
// which can be selected, and the selection the scene screens draw their
// loading picture from (the second gallery set of the live progress copy).
//
// Wallpaper record fields as the gallery reads them: the record's index is
// its id (0..999 valid), word 2 its category (0..4 officer wallpapers, 5
// other), word 3 its sort key, word 4 its kind (officer wallpapers of kind
// 0 and 1 are listed), and its officer.
//
// Threads: the thread that steps the gallery screen.

#include <cstdint>

class CGalleryWpStillWin;
struct WallpaperRecord;

inline constexpr int32_t kGalleryWallpaperCount = 1000;
inline constexpr int32_t kGalleryCategoryWallpapers = 30;
inline constexpr int32_t kGalleryCategoryCapacity = 401;
// Category ids: 0..82 a character officer, 100 the other wallpapers.
inline constexpr int32_t kGalleryOfficerCategoryLast = 82;
inline constexpr int32_t kGalleryOtherCategory = 100;
// Category types: the officer's force group 0..4, 5 other, -1 none.
inline constexpr int32_t kGalleryOtherType = 5;
inline constexpr int32_t kGalleryOtherWallpaperCategory = 5;

struct GalleryWallpaperCategory {
  int32_t id = -1;
  int32_t type = -1;
  int32_t count = 0;
  int32_t wallpapers[kGalleryCategoryWallpapers];
};

// The category table the lists read (process-wide): the categories that
// exist, in id order, and the index of the chosen one.
struct GalleryWallpaperCategories {
  GalleryWallpaperCategory records[kGalleryCategoryCapacity];
  int32_t count = 0;
  int32_t current = 0;
};
GalleryWallpaperCategories& GetGalleryWallpaperCategories();
// Count 0, current 0, then every category 0..400 that exists appended.
void BuildGalleryWallpaperCategories();
// The record at index i of the table, null outside 0..count-1.
const GalleryWallpaperCategory* GetGalleryWallpaperCategoryAt(int32_t index);
// The chosen record, null when the index names none.
const GalleryWallpaperCategory* GetCurrentGalleryWallpaperCategory();

// The wallpaper's record when its index is 0..999 and its category 0..5;
// null otherwise and without the wallpaper table.
const WallpaperRecord* GetGalleryWallpaperRecord(int32_t wallpaper);

// Fills `out` for category `category` and answers whether it exists: an
// officer 0..82 with at least one wallpaper (its type the officer's force
// group), or the other category 100 (type 5; wallpapers 154..161, 509 and
// 510, then the additional-content wallpapers of category 5). A category
// holds at most 30 wallpapers; further ones are left out.
bool GetGalleryWallpaperCategory(GalleryWallpaperCategory* out, int32_t category);
// Any of its wallpapers selected.
bool IsWallpaperCategorySelected(const GalleryWallpaperCategory* record);
bool IsGalleryWallpaperSelected(int32_t wallpaper);
// Every wallpaper with a valid record that is available gets `selected`.
void SetAllGalleryWallpapersSelected(bool selected);
// The category action: a category with any wallpaper selected has all its
// available ones cleared, one with none has them all selected.
void ToggleGalleryWallpaperCategory(const GalleryWallpaperCategory* record);
// The wallpaper action: an available wallpaper's selection flips.
void ToggleGalleryWallpaper(int32_t wallpaper);

// The still picture of wallpaper w (an archive file id).
int32_t GetGalleryWallpaperStillId(int32_t wallpaper);
// The still's picture id from its wallpaper record; nothing without one.
void GetGalleryWallpaperStill(CGalleryWpStillWin* still);

namespace UiFilteringFunc {
namespace WallpaperCategory {
// The category record at `index` has wallpapers, an id, a type, and that
// type is `tab` (0..4 force groups, 5 other).
bool IsMatchCategory(int32_t index, int32_t tab);
}  // namespace WallpaperCategory
namespace WallpaperTitle {
// A valid wallpaper of the chosen category: an other wallpaper while the
// other category is chosen; an officer wallpaper of kind 0 or 1 whose
// officer is the chosen category's officer.
bool IsOwn(int32_t wallpaper, int32_t parameter);
}  // namespace WallpaperTitle
}  // namespace UiFilteringFunc

namespace CUiSortFunc {
// Two wallpapers of the same category and officer: true when a's sort key
// is greater than b's (a goes after b). Any other pair keeps its order.
bool Wallpaper(int32_t a, int32_t b);
}  // namespace CUiSortFunc
