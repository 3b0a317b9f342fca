#pragma once
// The gallery's movie sub-screen: the list of the movies the gallery offers
// with a still of the movie under the cursor. Deciding on an unlocked
// movie leaves a movie request for the mode and ends the sub-screen; the
// mode plays the movie and a new gallery screen reopens this sub-screen,
// whose opening clears the played request.
//
// Threads: the thread that steps the gallery screen (the main thread).

#include <cstdint>

#include "game/modes/gallery/screens/gallery_still_win.h"
#include "game/modes/gallery/screens/gallery_sub_menu_win.h"
#include "game/ui/list_item_ids.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/list_sort/sorting_manager_tmpl.h"
#include "game/ui/prim_font.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_line_tmpl.h"
#include "game/ui/ui_tab_tmpl.h"

inline constexpr int32_t kGalleryMovieLines = 4;
inline constexpr int32_t kGalleryMovieLayout = 51;
inline constexpr int32_t kGalleryMovieMessage = 110;
inline constexpr int32_t kGalleryMovieGuideRow = 186;
// Movie titles in the main text table, and the locked line's system text.
inline constexpr int32_t kGalleryMovieTitleRow = 20327;
inline constexpr int32_t kGalleryMovieLockedRow = 1739;
// Items whose disabled bit follows the unlock bits at every opening.
inline constexpr int32_t kGalleryMovieLockItems = 6;

namespace UiFilteringFunc {
namespace MovieAppreciate {
// Movies 2 to 5 only.
bool IsOwn(int32_t movie, int32_t parameter);
}  // namespace MovieAppreciate
}  // namespace UiFilteringFunc

// Whether movie m (0..9) is unlocked in the live progress copy.
bool IsGalleryMovieUnlocked(int32_t movie);

class CUiGalleryLineMovie : public CUiLineTmpl<MOVIE_ID> {
 public:
  // Slot 1: the title of an unlocked movie (the line enabled), system text
  // row 1,739 for a locked one (the line disabled).
  void Update() override;
  // Slot 2: the text centred at (x + 202, y + 14), glyph 24, in the line's
  // own colour when set, else 0 enabled and 4 disabled.
  void Draw() override;

  CPrimFont font;
  const char* text = "";
  // -1: none of its own.
  int32_t colour = -1;
};

using CGalleryMovieList =
    CListMVCTmpl<kGalleryMovieCount, kGalleryMovieLines, CUiGalleryLineMovie, CUiTabTmpl<int>, CUiIndexTmpl<0>,
                 CListLayout<kGalleryMovieLayout>,
                 CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::MovieAppreciate::IsOwn, 0, 0, 1>>,
                 CSortingManagerTmpl<>>;
using CGalleryMovieListWin = CListWindow<CGalleryMovieList, MOVIE_ID>;

class CGalleryMovieWin : public CGallerySubMenuWin {
 public:
  CGalleryMovieWin();
  ~CGalleryMovieWin() override = default;

  // Slot 6: the list first; otherwise cancel leaves, and the still follows
  // the cursor.
  bool Input() override;
  // Slot 13: slide, message owner and guide; the list set up, placed,
  // listened to and linked; the still linked.
  void LinkChildren() override;
  void TearDown() override;
  // Slots 15 and 17 stay the base's empty ones: the list and the still
  // step and draw themselves in the chain.
  // Slot 18: list active, still opening, lock bits refreshed, a played
  // request cleared, guides shown.
  void Open(bool immediate) override;
  // Slot 19: guides hidden, still closing, list inactive.
  void Close(bool immediate) override;

  CGalleryMovieListWin list;
  CGalleryStillWin still;
};

// The decide step: the movie under the cursor becomes a pending movie
// request, the still settles and the sub-screen ends.
void RequestGalleryMovie(CGalleryMovieWin* window);
// The list's listener (target: the sub-screen).
void OnGalleryMovieListEvent(void* window, int32_t event);
