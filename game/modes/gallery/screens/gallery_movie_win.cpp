/*
 * Runs the gallery's movie list and the still shown beside it. Opening the sub-screen copies the
 * unlock state into the list's disabled bits and clears a request that still names a movie. Each
 * input step goes to the list first; when the list leaves it unused, cancel is tested and the
 * still is matched to the item under the cursor. Deciding posts a movie request and cancelling
 * clears it, and both settle the still before they call Finish.
 */
#include "game/modes/gallery/screens/gallery_movie_win.h"

#include <cstdint>

#include "engine/core/pad_state_block.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/gallery/screens/gallery_request.h"
#include "game/ui/command_menu_window.h"
#include "sound/managers/se_manager.h"

namespace {

constexpr int32_t kEventDecide = 1;
constexpr int32_t kEventCancel = 2;
constexpr int32_t kFirstOwnMovie = 2;
constexpr int32_t kLastOwnMovie = 5;
constexpr float kListX = 97.0f;
constexpr float kListY = 136.0f;
constexpr float kTextX = 202.0f;
constexpr float kTextY = 14.0f;
constexpr float kTextGlyph = 24.0f;
constexpr int32_t kColourEnabled = 0;
constexpr int32_t kColourDisabled = 4;

}  // namespace

namespace UiFilteringFunc {
namespace MovieAppreciate {

bool IsOwn(int32_t movie, int32_t) { return movie >= kFirstOwnMovie && movie <= kLastOwnMovie; }

}  // namespace MovieAppreciate
}  // namespace UiFilteringFunc

bool IsGalleryMovieUnlocked(int32_t movie) {
  return TestProgressFlag(SelectProgressCopy(GetGameProgressData(), false), PROGRESS_SET_MOVIE, movie);
}

// ------------------------------------------------------------------ the line ---

void CUiGalleryLineMovie::Update() {
  const int32_t movie = static_cast<int32_t>(item);
  disabled = !IsGalleryMovieUnlocked(movie);
  // Titles lie in movie order from the base row, so unlocked movie 3 takes row 20327 + 3 = 20330.
  text = disabled ? GetSystemText(kGalleryMovieLockedRow) : GetMainText(kGalleryMovieTitleRow + movie);
}

void CUiGalleryLineMovie::Draw() {
  if (!active) return;
  // A colour of 0 or more wins even on a locked line; -1 leaves the choice to the disabled state.
  const int32_t shade = colour >= 0 ? colour : (disabled ? kColourDisabled : kColourEnabled);
  QueueFontText(&font, x + kTextX, y + kTextY, kTextGlyph, shade, TEXT_ALIGN_CENTRE, text, 0.0f);
}

// ---------------------------------------------------------------- the window ---

CGalleryMovieWin::CGalleryMovieWin() {
  slideKind = kGallerySlideSide;
  messageOwner = kGalleryMovieMessage;
  guideRow = kGalleryMovieGuideRow;
}

void CGalleryMovieWin::LinkChildren() {
  // ResetWindowState puts slideKind back to the fade, so the constructor's value alone would not
  // outlast a reset.
  slideKind = kGallerySlideSide;
  messageOwner = kGalleryMovieMessage;
  guideRow = kGalleryMovieGuideRow;
  list.SetUp();
  list.x = kListX;
  list.y = kListY;
  list.eventTarget = this;
  list.eventHandler = &OnGalleryMovieListEvent;
  AppendToChain(this, &list);
  if (!IsPartWindowShown(&still)) AppendToChain(this, &still);
}

void CGalleryMovieWin::TearDown() {
  RemoveFromChain(this, &still);
  RemoveFromChain(this, &list);
  // Once unlinked, the list must not keep a pointer to this window as its listener.
  list.eventTarget = nullptr;
  list.eventHandler = nullptr;
}

void CGalleryMovieWin::Open(bool immediate) {
  SetGalleryListActive(&list, true);
  CGallerySubMenuWin::Open(immediate);
  still.Open(false);
  CUiListBase* data = list.Data();
  // The bits are indexed by movie id and cover 0 to 5, which takes in the whole range IsOwn lets
  // through.
  for (int32_t movie = 0; movie < kGalleryMovieLockItems; ++movie) {
    UiListBase::SetDisabledBit(data, movie, !IsGalleryMovieUnlocked(movie));
  }
  GalleryRequest* request = GetGalleryRequest();
  // A cleared block holds movieId -1 and fails this test, so just a block that names a movie is
  // wiped.
  if (request != nullptr && request->movieId >= 0 && request->movieId < kGalleryMovieCount) {
    ClearGalleryRequest(request);
  }
  ApplyGuides(true, false);
}

void CGalleryMovieWin::Close(bool immediate) {
  // Undoes Open in reverse order: guides, still, window, then list.
  ApplyGuides(false, false);
  still.Close(false);
  CGallerySubMenuWin::Close(immediate);
  SetGalleryListActive(&list, false);
}

bool CGalleryMovieWin::Input() {
  if (list.Input()) return true;
  if (IsMaskBPressed(GetPadStateBlock())) {
    PlayUiSe5();
    // Cleared before Finish, so that no request is pending when the sub-screen ends.
    ClearGalleryRequest(GetGalleryRequest());
    WaitGalleryStillPicture(&still);
    Finish();
    return true;
  }
  // Sets the id alone; the still's UpdateContents asks the slot for the picture.
  still.pictureId = GetGalleryMovieStill(static_cast<int32_t>(list.GetCurrentItem()));
  return false;
}

void RequestGalleryMovie(CGalleryMovieWin* window) {
  if (window == nullptr) return;
  GalleryRequest* request = GetGalleryRequest();
  if (request != nullptr) {
    // PostGalleryRequest sets just the kind and the pending byte, so the movie id is stored first.
    request->movieId = static_cast<int32_t>(window->list.GetCurrentItem());
    PostGalleryRequest(request, kGalleryRequestMovie);
  }
  WaitGalleryStillPicture(&window->still);
  window->Finish();
}

void OnGalleryMovieListEvent(void* target, int32_t event) {
  auto* window = static_cast<CGalleryMovieWin*>(target);
  if (window == nullptr) return;
  if (event == kEventDecide) {
    RequestGalleryMovie(window);
  } else if (event == kEventCancel) {
    PlayUiSe5();
    ClearGalleryRequest(GetGalleryRequest());
    WaitGalleryStillPicture(&window->still);
    window->Finish();
  }
}
