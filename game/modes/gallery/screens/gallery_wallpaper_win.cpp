/*
 * Runs the wallpaper screen as three states held in `screenState`: the category list, the
 * wallpaper list and the full view. Input serves the list of the current state, and the event
 * handlers move between states, passing activation or focus along. The chosen category travels
 * through the shared category table, which the wallpaper list's filter reads, so it must be set
 * before that list is set up. The guide message is worked out from the state and the selection
 * under the cursor, so ApplyGuides follows each change of either.
 */
#include "game/modes/gallery/screens/gallery_wallpaper_win.h"

#include <cstdint>

#include "engine/core/format_text.h"
#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/record_text_getters.h"
#include "game/data/state/wallpaper_record.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/gallery/screens/gallery_movie_win.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/window_sheet.h"
#include "sound/managers/se_manager.h"

namespace {

constexpr int32_t kEventDecide = 1;
constexpr int32_t kEventCancel = 2;
constexpr float kListX = 97.0f;
constexpr float kListY = 136.0f;
constexpr float kLineGlyph = 24.0f;
constexpr float kIndexGlyph = 22.0f;
constexpr int32_t kColourEnabled = 0;
constexpr int32_t kColourDisabled = 4;
constexpr int32_t kMarkerOff = 2;
constexpr int32_t kMarkerOn = 3;
constexpr int32_t kOtherNameRow = 1752;
constexpr int32_t kCountJoinRow = 237;
constexpr int32_t kOtherTitleRow = 1750;
constexpr int32_t kTabFirstRow = 1742;
constexpr int32_t kIndexLeftRow = 182;
constexpr int32_t kIndexRightRow = 181;
constexpr float kIndexWidth = 376.0f;
constexpr float kIndexHeight = 36.0f;
constexpr int32_t kLineLayer = 0;
// Cursor and tab actions of the repeated-actions word.
constexpr uint32_t kCursorActions = 0x10 | 0x40;
constexpr uint32_t kPageActions = 0x20 | 0x80;
constexpr uint32_t kTabActions = 0x40000 | 0x80000;

int32_t LineColour(bool disabled) { return disabled ? kColourDisabled : kColourEnabled; }

void SetMarker(CPrimSprt* marker, bool selected, float x, float y) {
  SetSheetSprite(marker, WINDOW_SHEET_COMMON, selected ? kMarkerOn : kMarkerOff, Point2D{x, y}, 1.0f);
}

// The range test turns a negative current item, or one past the last wallpaper, into a null
// record.
const WallpaperRecord* RecordUnderCursor(const CGalleryWallpaperWin& window) {
  const int32_t w = static_cast<int32_t>(window.wallpaperList.GetCurrentItem());
  return w >= 0 && w < kGalleryWallpaperCount ? GetWallpaperRecord(GetWallpaperTable(), w) : nullptr;
}

// The still follows the wallpaper under the cursor.
void FollowWallpaperCursor(CGalleryWallpaperWin* window) {
  window->still.wallpaper = RecordUnderCursor(*window);
  // Without a record the still's wallpaper becomes null while its picture id keeps the last value.
  if (window->still.wallpaper != nullptr) GetGalleryWallpaperStill(&window->still);
}

// Only puts the question. The selection changes later, when the frame message calls `answer`, and
// the guides hidden here come back in AnswerAll whatever the reply.
void AskAll(CGalleryWallpaperWin* window, int32_t row, CFrame::Callback answer) {
  window->ApplyGuides(false, true);
  OpenFrameMessage(GetSystemText(row), 1, 0, nullptr);
  SetCurFrameMessageCallback(window, answer);
  PlayUiSe3();
}

void AnswerAll(void* object, bool selected) {
  auto* window = static_cast<CGalleryWallpaperWin*>(object);
  // Read before it is cleared on the next line; the other way round the answer would be lost.
  const int32_t answer = GetCurFrameMessageResult();
  ClearCurFrameMessageResult();
  if (answer == kGalleryQuestionYes) SetAllGalleryWallpapersSelected(selected);
  if (window != nullptr) window->ApplyGuides(true, false);
}

bool IsFlag(char c) { return c == '-' || c == '+' || c == '0' || c == ' ' || c == '#' || c == '='; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Conversions that take an integer argument. 's' is left out because it would treat the number as
// a pointer.
bool IsNumberConversion(char c) {
  return c == 'd' || c == 'i' || c == 'u' || c == 'x' || c == 'X' || c == 'o' || c == 'w' || c == 'c';
}

}  // namespace

// Guards text from a table that is about to be used as a format with one integer argument. "%03d"
// passes, as does text without a conversion; "%s" and "%d/%d" are refused. A '*' width is refused
// too, since it would consume an argument of its own.
bool IsGalleryNumberFormat(const char* format) {
  if (format == nullptr) return false;
  int32_t values = 0;
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') continue;
    ++p;
    // "%%" prints a percent sign and takes no argument, so it is not counted.
    if (*p == '%') continue;
    while (IsFlag(*p)) ++p;
    while (IsDigit(*p)) ++p;
    if (*p == '.') {
      ++p;
      while (IsDigit(*p)) ++p;
    }
    if (*p == 'l' || *p == 'h') ++p;
    // This also catches a '%' at the end of the text: the terminator is no conversion, so the
    // function returns before the loop could step past it.
    if (!IsNumberConversion(*p)) return false;
    // A second conversion would read an argument that the caller does not pass.
    if (++values > 1) return false;
  }
  return true;
}

// ------------------------------------------------------------- the lines ---

void CUiGalleryLineWallPaperCategory::Update() {
  // `item` is a position in the category table, not a category id; the id comes from the record.
  const GalleryWallpaperCategory* record = GetGalleryWallpaperCategoryAt(item);
  selected = IsWallpaperCategorySelected(record);
  // Empty values come first, so a row without a record does not keep the text of the item it
  // showed before.
  countText[0] = '\0';
  name = "";
  if (record == nullptr) return;
  name = record->id == kGalleryOtherCategory ? GetSystemText(kOtherNameRow)
                                             : GetOfficerName(GetOfficerRecord(GetOfficerTable(), record->id));
  (void)FormatText(countText, sizeof(countText), "%d%s%d", record->count, GetSystemText(kCountJoinRow),
                   record->count);
}

void CUiGalleryLineWallPaperCategory::Draw() {
  if (!active) return;
  SetMarker(&marker, selected, x + 18.0f, y + 14.0f);
  (void)PushDrawEntry(&marker, &marker + 1, kLineLayer);
  const int32_t colour = LineColour(disabled);
  QueueFontText(&nameFont, x + 94.0f, y + 14.0f, kLineGlyph, colour, TEXT_ALIGN_CENTRE, name, 0.0f);
  QueueFontText(&countFont, x + 329.0f, y + 14.0f, kLineGlyph, colour, TEXT_ALIGN_CENTRE, countText, 0.0f);
}

void CUiGalleryLineWallPaper::Update() {
  const int32_t w = static_cast<int32_t>(item);
  selected = IsGalleryWallpaperSelected(w);
  nameText[0] = '\0';
  keyText[0] = '\0';
  // `name` points at the row's own buffer by default. The branches below either fill that buffer
  // or point `name` at text held elsewhere.
  name = nameText;
  const WallpaperRecord* record = GetGalleryWallpaperRecord(w);
  if (record == nullptr) return;
  if (GetWallpaperField(record, WALLPAPER_WORD2) == kGalleryOtherWallpaperCategory) {
    // The row is table data: it formats the number only when it asks for
    // nothing but one number.
    const char* format = GetSystemText(kOtherTitleRow);
    if (IsGalleryNumberFormat(format)) {
      (void)FormatText(nameText, sizeof(nameText), format, static_cast<int32_t>(record->word3));
    } else {
      // Shown as it stands, percent signs included, because it is never passed to the formatter.
      name = format;
    }
    return;
  }
  // An officer wallpaper puts the name and its key number in separate columns; an other wallpaper
  // leaves `keyText` empty, and Draw then skips the second column.
  name = GetOfficerName(GetOfficerRecord(GetOfficerTable(), GetWallpaperField(record, WALLPAPER_OFFICER)));
  (void)FormatText(keyText, sizeof(keyText), "%w", static_cast<int32_t>(record->word3));
}

void CUiGalleryLineWallPaper::Draw() {
  if (!active) return;
  SetMarker(&marker, selected, x + 30.0f, y + 14.0f);
  (void)PushDrawEntry(&marker, &marker + 1, kLineLayer);
  const int32_t colour = LineColour(disabled);
  QueueFontText(&nameFont, x + 68.0f, y + 14.0f, kLineGlyph, colour, TEXT_ALIGN_LEFT, name, 0.0f);
  if (keyText[0] != '\0') {
    QueueFontText(&keyFont, x + 152.0f, y + 14.0f, kLineGlyph, colour, TEXT_ALIGN_LEFT, keyText, 0.0f);
  }
}

void CUiGalleryTabWallPaperCategory::Update() {
  // Held as unsigned so that one upper limit is enough: a negative value would wrap to a very
  // large number and take the -1 row. Tab 3 reads row 1742 + 3 = 1745.
  const uint32_t tab = value;
  title = GetSystemText(tab <= static_cast<uint32_t>(kGalleryCategoryTabLast) ? kTabFirstRow + static_cast<int32_t>(tab)
                                                                               : -1);
}

void CUiGalleryIndexWallPaperCategory::BeforeDraw() {
  // The box is pushed before the two captions that are placed on it.
  SetupSheetSprite152(&box, Point2D{x, y}, Point2D{kIndexWidth, kIndexHeight});
  (void)PushDrawEntry(&box, &box + 1, kLineLayer);
  QueueFontText(&leftFont, x + 151.0f, y + 7.0f, kIndexGlyph, kColourEnabled, TEXT_ALIGN_CENTRE,
                GetSystemText(kIndexLeftRow), 0.0f);
  QueueFontText(&rightFont, x + 324.0f, y + 7.0f, kIndexGlyph, kColourEnabled, TEXT_ALIGN_CENTRE,
                GetSystemText(kIndexRightRow), 0.0f);
}

// ------------------------------------------------------------ the window ---

CGalleryWallpaperWin::CGalleryWallpaperWin() {
  messageOwner = kGalleryWallpaperMessage;
  guideRow = kGalleryWallpaperGuideRow;
}

void CGalleryWallpaperWin::LinkChildren() {
  guideRow = kGalleryWallpaperGuideRow;
  messageOwner = kGalleryWallpaperMessage;
  screenState = kGalleryWallpaperStateCategories;
  // Comes before the category list is set up, because that list's filter looks its items up in
  // this table.
  BuildGalleryWallpaperCategories();
  categoryCount = GetGalleryWallpaperCategories().count;

  categoryList.SetUp();
  categoryList.x = kListX;
  categoryList.y = kListY;
  categoryList.eventTarget = this;
  categoryList.eventHandler = &OnGalleryWallpaperCategoryEvent;
  AppendToChain(this, &categoryList);
  wallpaperList.SetUp();
  wallpaperList.x = kListX;
  wallpaperList.y = kListY;
  wallpaperList.eventTarget = this;
  wallpaperList.eventHandler = &OnGalleryWallpaperListEvent;
  AppendToChain(this, &wallpaperList);

  // A part window that is already shown is not appended to the chain again.
  if (!IsPartWindowShown(&still)) AppendToChain(this, &still);
  if (!IsPartWindowShown(&viewer)) {
    AppendToChain(this, &viewer);
    viewer.OnOpen();
  }
  SetWindowCallback(&viewer, this, &OnGalleryWallpaperViewEnd);
}

// Unlinks the children in the reverse of the order in which LinkChildren added them, then clears
// the callbacks that still point at this window.
void CGalleryWallpaperWin::TearDown() {
  RemoveFromChain(this, &viewer);
  RemoveFromChain(this, &still);
  RemoveFromChain(this, &wallpaperList);
  RemoveFromChain(this, &categoryList);
  ClearWindowCallback(&viewer);
  categoryList.eventTarget = nullptr;
  categoryList.eventHandler = nullptr;
  wallpaperList.eventTarget = nullptr;
  wallpaperList.eventHandler = nullptr;
}

void CGalleryWallpaperWin::Open(bool immediate) {
  CGallerySubMenuWin::Open(immediate);
  SetGalleryListActive(&categoryList, true);
  SetScreenGuide(kGalleryWallpaperGuideRow, 0, -1);
  ApplyGuides(true, false);
}

void CGalleryWallpaperWin::Close(bool immediate) {
  // Undoes Open from the end backwards: guides, then list, then the window itself.
  ApplyGuides(false, false);
  SetGalleryListActive(&categoryList, false);
  CGallerySubMenuWin::Close(immediate);
}

int32_t CGalleryWallpaperWin::GuideMessageOwner() const {
  switch (screenState) {
    case kGalleryWallpaperStateCategories: {
      // A cursor on no record counts as not selected and gives the plain category message.
      const GalleryWallpaperCategory* record = GetGalleryWallpaperCategoryAt(categoryList.GetCurrentItem());
      return IsWallpaperCategorySelected(record) ? kGalleryCategorySelectedMessage : kGalleryWallpaperMessage;
    }
    case kGalleryWallpaperStateList:
      return IsGalleryWallpaperSelected(static_cast<int32_t>(wallpaperList.GetCurrentItem()))
                 ? kGalleryWallpaperSelectedMessage
                 : kGalleryWallpaperPlainMessage;
    default: return kGalleryWallpaperViewMessage;
  }
}

void CGalleryWallpaperWin::ApplyGuides(bool show, bool flag) {
  if (!show) {
    ReleaseCurFrameMessage(flag);
    return;
  }
  const int32_t owner = GuideMessageOwner();
  // In the category state an owner that has not changed forces the flag on, even when the caller
  // passed false; the other states use the caller's flag.
  if (screenState == kGalleryWallpaperStateCategories && owner == GetCurFrameMessageOwner()) flag = true;
  SetCurFrameMessageOwner(owner, flag);
}

bool CGalleryWallpaperWin::Input() {
  const PadStateBlock* pads = GetPadStateBlock();
  const uint32_t pressed = GetPressed(pads, 0);
  const uint32_t repeated = GetRepeat(pads, 0);
  if (screenState == kGalleryWallpaperStateCategories) {
    const bool taken = categoryList.Input();
    // The screen's own buttons count only when the list has not used the input. They are tried in
    // order, so one frame performs at most one of them, and the toggle wins.
    if (!taken) {
      if ((pressed & kGalleryWallpaperToggleAction) != 0) {
        ToggleGalleryWallpaperCategory(GetGalleryWallpaperCategoryAt(categoryList.GetCurrentItem()));
        // Toggling can change which message fits the category, so the owner is worked out again
        // after the change.
        ApplyGuides(true, true);
        PlayUiSe3();
      } else if ((pressed & kGallerySelectAllAction) != 0) {
        AskAll(this, kGallerySelectAllQuestionRow, &OnGallerySelectAllAnswer);
      } else if ((pressed & kGalleryDeselectAllAction) != 0) {
        AskAll(this, kGalleryDeselectAllQuestionRow, &OnGalleryDeselectAllAnswer);
      }
    }
    // The guides follow the cursor and the tab.
    if ((repeated & kCursorActions) != 0) ApplyGuides(true, true);
    // Checked whatever the list answered, since a cursor or tab move may be exactly what it took.
    if ((repeated & kTabActions) != 0) ApplyGuides(true, true);
    return taken;
  }
  if (screenState == kGalleryWallpaperStateList) {
    const bool taken = wallpaperList.Input();
    if (!taken && (pressed & kGalleryWallpaperToggleAction) != 0) {
      ToggleGalleryWallpaper(static_cast<int32_t>(wallpaperList.GetCurrentItem()));
      ApplyGuides(true, false);
      PlayUiSe3();
    }
    if ((repeated & (kCursorActions | kPageActions)) != 0) {
      // Runs after the list's input, so the still is taken from the new cursor position.
      FollowWallpaperCursor(this);
      ApplyGuides(true, false);
    }
    return taken;
  }
  // In the view state the viewer has the focus, and this window takes nothing.
  return false;
}

void OpenGalleryWallpaperList(CGalleryWallpaperWin* window) {
  if (window == nullptr) return;
  window->categoryList.Deactivate(kGalleryListHiddenKind);
  // Set up again at each opening, because the filter's result depends on the category chosen just
  // before.
  window->wallpaperList.SetUp();
  window->wallpaperList.Activate(kGalleryListShownKind);
  // The still always fades in, whatever slide its own opening would take;
  // one that is opening already goes on from where it is.
  if (window->still.state != kWindowOpening) OpenPartWindow(&window->still, 2 * kGallerySlideFade, false);
  // Waits until the list has been set up, as the cursor then stands on an item of the new
  // category.
  FollowWallpaperCursor(window);
}

void OnGalleryWallpaperCategoryEvent(void* target, int32_t event) {
  auto* window = static_cast<CGalleryWallpaperWin*>(target);
  if (window == nullptr) return;
  if (event == kEventDecide) {
    // Has to precede the opening: the wallpaper filter compares against this record. An index that
    // names no record lets no wallpaper through.
    GetGalleryWallpaperCategories().current = window->categoryList.GetCurrentItem();
    OpenGalleryWallpaperList(window);
    // Set before ApplyGuides, which picks the message from the state.
    window->screenState = kGalleryWallpaperStateList;
    window->ApplyGuides(true, false);
  } else if (event == kEventCancel) {
    window->screenState = kGalleryWallpaperStateCategories;
    window->categoryList.Deactivate(kGalleryListHiddenKind);
    window->Finish();
  }
}

void OnGalleryWallpaperListEvent(void* target, int32_t event) {
  auto* window = static_cast<CGalleryWallpaperWin*>(target);
  if (window == nullptr) return;
  if (event == kEventDecide) {
    window->screenState = kGalleryWallpaperStateView;
    OpenGalleryWallpaperView(static_cast<int32_t>(window->wallpaperList.GetCurrentItem()), &window->viewer);
    // The focus passes to the viewer until OnGalleryWallpaperViewEnd hands it back.
    window->SetFocusWindow(false);
    window->viewer.SetFocusWindow(true);
  } else if (event == kEventCancel) {
    window->screenState = kGalleryWallpaperStateCategories;
    SetGalleryListActive(&window->wallpaperList, false);
    SetGalleryListActive(&window->categoryList, true);
    window->still.Close(false);
  } else {
    // Other events changed nothing, so they skip the guide update shared by the two branches
    // above.
    return;
  }
  window->ApplyGuides(true, false);
}

void OnGalleryWallpaperViewEnd(void* target) {
  auto* window = static_cast<CGalleryWallpaperWin*>(target);
  if (window == nullptr) return;
  // Returns to the wallpaper list, not to the categories; the still was not closed when the view
  // opened.
  window->screenState = kGalleryWallpaperStateList;
  CloseGalleryWallpaperView(&window->viewer);
  SetGalleryListActive(&window->wallpaperList, true);
  window->viewer.SetFocusWindow(false);
  window->SetFocusWindow(true);
  window->ApplyGuides(true, false);
}

// The frame message passes its callback just the window, so the two answers need separate
// functions to carry the selected value.
void OnGallerySelectAllAnswer(void* window) { AnswerAll(window, true); }
void OnGalleryDeselectAllAnswer(void* window) { AnswerAll(window, false); }
