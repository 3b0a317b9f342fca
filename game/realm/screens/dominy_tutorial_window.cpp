/*
 * Browses the topics in a tabbed list and draws the one under the cursor on a page beside it. The
 * window has the list and the page as children; the list reports result codes through
 * OnTutorialTopicEvent, and a cursor move or tab change copies its current item into the page and
 * asks for the picture. The page picks one of two layouts at each draw. GetTutorialPicture serves
 * both the request and that choice, so they agree on which topics have a picture. SetUp has to run
 * before Open, since it connects the list to the window.
 */
#include "game/realm/screens/dominy_tutorial_window.h"

// Sections: the list filter, the line and the tab, the page drawers, the
// page, the window.

#include <cstdio>

#include "game/data/state/game_progress_data.h"
#include "game/data/state/growth_rules.h"
#include "game/data/state/tutorial_record.h"
#include "game/data/tables/text_tables.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/resource_slots.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/texture_slots.h"
#include "game/ui/ui_services.h"
#include "game/ui/ui_state.h"
#include "game/ui/window_sheet.h"

namespace {

// Bytes of a topic table entry.
constexpr int32_t kTopicExistsByte = 1;
constexpr int32_t kTopicPictureByte = 3;

constexpr float kLineWidth = 346.0f;
constexpr float kTabWidth = 336.0f;

constexpr float kListX = 97.0f;
constexpr float kListY = 136.0f;
constexpr float kPageX = 591.0f;
constexpr float kPageY = 136.0f;

// Built-in settings texts of the folder words.
constexpr int32_t kMakerWordRow = 17;
constexpr int32_t kProductWordRow = 41;

// The page's geometry.
constexpr float kPictureFrameX = 126.0f;
constexpr float kPictureFrameY = 49.0f;
constexpr float kPictureFrameWidth = 344.0f;
constexpr float kPictureFrameHeight = 204.0f;
// The text frame ends at 16 + 564 = 580 on the 596-wide page, so this inset is the same on both
// sides.
constexpr float kFrameInset = 16.0f;
constexpr float kTextFrameWidth = 564.0f;
constexpr float kPictureTextFrameY = 257.0f;
// Text frames end 16 above the page's lower edge, so these heights go with the page heights in the
// header: 257 + 219 = 476 of 492 here, 47 + 239 = 286 of 302 without a picture, 47 + 389 = 436 of
// 452 for the import topic.
constexpr float kPictureTextFrameHeight = 219.0f;
constexpr float kTextFrameY = 47.0f;
constexpr float kTextFrameHeight = 239.0f;
constexpr float kImportTextFrameHeight = 389.0f;
constexpr float kPictureTitleX = 298.0f;
constexpr float kTextTitleX = 299.0f;
constexpr float kTitleY = 18.0f;
constexpr float kTitleGlyph = 24.0f;
constexpr uint32_t kTitleStyle = 14;
constexpr int32_t kTitleColour = 7;
constexpr float kTitleWidth = 288.0f;
constexpr float kTextX = 23.0f;
constexpr float kPictureTextY = 265.0f;
constexpr float kTextY = 55.0f;
constexpr float kTextGlyph = 22.0f;
constexpr int32_t kTextColour = 1;
constexpr float kTextLineSpacing = 8.0f;
constexpr float kTextWidth = 550.0f;
constexpr float kLeftArrowX = 36.0f;
constexpr float kRightArrowX = 560.0f;
constexpr float kArrowY = 28.0f;
constexpr int32_t kLeftArrowRecord = 4;
constexpr int32_t kRightArrowRecord = 5;
// The picture lies 12 inside its frame on both axes (126 + 12 and 49 + 12), so it has to move with
// the frame.
constexpr float kPictureX = 138.0f;
constexpr float kPictureY = 61.0f;

// The dispatch's result codes the list reports.
constexpr int32_t kCodeCancel = 2;
constexpr int32_t kCodePrevTab = 5;
constexpr int32_t kCodeNextTab = 6;
constexpr int32_t kCodeFirstMove = 13;
constexpr int32_t kCodeLastMove = 16;

// Null stands for both a topic out of range and a table that is not there, so callers test one
// pointer and need no range check of their own.
const TutorialRecord* TopicRecord(int32_t topic) {
  if (topic < 0 || topic >= kTutorialTopics) return nullptr;
  const TutorialTable* table = GetTutorialTable();
  return table != nullptr ? GetTutorialRecord(table, topic) : nullptr;
}

bool IsScreenRunning() { return GetUiServices().currentFocusSlot() != nullptr; }

// A topic without a picture asks for nothing; the page then takes the text layout, which hides the
// picture primitive. Picture 7 asks for resource 27865 + 7 = 27872.
void RequestTopicPicture(int32_t topic) {
  const int32_t picture = GetTutorialPicture(topic);
  if (picture >= 0) SetResourceSlot(kTutorialPictureSlot, kTutorialPictureResource + picture);
}

void SetFrame(CPrimStretch9* frame, Point2D at, Point2D size, bool outer) {
  if (outer) {
    SetupSheetSprite141(frame, at, size);
  } else {
    SetupSheetSprite142(frame, at, size);
  }
}

void LayOutTitle(CPrimFont* font, float x, float y, int32_t topic) {
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{x, y}, TextPoint{kTitleGlyph, kTitleGlyph}, kTitleColour, 0, 0);
  context.outlineStyle = kTitleStyle;
  context.alignment = TEXT_ALIGN_CENTRE;
  font->SetString(&context, GetMainText(topic), false, kTitleWidth);
  font->SetHidden(false);
}

void LayOutText(CPrimFont* font, float x, float y, const char* text) {
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{x, y}, TextPoint{kTextGlyph, kTextGlyph}, kTextColour, 0, 0);
  context.lineSpacing = kTextLineSpacing;
  context.widthLimit = kTextWidth;
  context.wrap = 1;
  // The width limit is in the context along with wrap, so the call's own width is 0, while the
  // title passes its 288 there. Null text is laid out as an empty string, which replaces the
  // previous topic's words.
  font->SetString(&context, text != nullptr ? text : "", false, 0.0f);
  font->SetHidden(false);
}

// An arrow that is not wanted is hidden explicitly, because the primitives persist between draws
// and would keep the state of an earlier call.
void LayOutArrows(TutorialPagePrims* prims, float x, float y, bool previous, bool next) {
  if (previous) {
    SetSheetSprite(&prims->leftArrow, WINDOW_SHEET_COMMON, kLeftArrowRecord, {x + kLeftArrowX, y + kArrowY}, 1.0f);
  } else {
    prims->leftArrow.SetHidden(true);
  }
  if (next) {
    SetSheetSprite(&prims->rightArrow, WINDOW_SHEET_COMMON, kRightArrowRecord, {x + kRightArrowX, y + kArrowY},
                   1.0f);
  } else {
    prims->rightArrow.SetHidden(true);
  }
}

void HideAll(TutorialPagePrims* prims) {
  prims->outerFrame.SetHidden(true);
  prims->pictureFrame.SetHidden(true);
  prims->textFrame.SetHidden(true);
  prims->title.SetHidden(true);
  prims->text.SetHidden(true);
  prims->leftArrow.SetHidden(true);
  prims->rightArrow.SetHidden(true);
  prims->picture.SetHidden(true);
}

}  // namespace

// ---------------------------------------------------------- the list filter ---

namespace UiFilteringFunc {
namespace Tutorial {

// Category 3 covers 3 * 50 = 150 up to 199, so the import topic can match there only; it skips the
// table test but still needs its progress bit. Without a table, the other topics all fail.
bool IsMatchCategory(int32_t topic, int32_t category) {
  if (category < 0 || category >= kTutorialCategories) return false;
  const int32_t first = category * kTutorialTopicsPerCategory;
  if (topic < first || topic >= first + kTutorialTopicsPerCategory) return false;
  if (topic != kTutorialImportTopic) {
    const TutorialRecord* record = TopicRecord(topic);
    if (record == nullptr || record->bytes[kTopicExistsByte] == 0) return false;
  }
  return TestProgressFlag256(SelectProgressCopy(GetGameProgressData(), false), topic);
}

}  // namespace Tutorial
}  // namespace UiFilteringFunc

int32_t GetTutorialPicture(int32_t topic) {
  const TutorialRecord* record = TopicRecord(topic);
  if (record == nullptr) return -1;
  const int32_t picture = record->bytes[kTopicPictureByte];
  // A byte of 50 or more counts as no picture, so the request cannot run past the picture
  // resources.
  return picture < kTutorialPictureCount ? picture : -1;
}

// ----------------------------------------------------- the line and the tab ---

void CUiSimpleLineTutorial::SetLineItem(int32_t topic) {
  // A line past the end of the list keeps what it showed last.
  if (topic < 0 || topic >= kTutorialTopics) return;
  text = GetMainText(topic);
  fitWidth = 0.0f;
  width = kLineWidth;
}

void CUiSimpleTabTutorial::SetTabItem(int32_t tab) {
  title = GetSystemText(tab >= 0 && tab < kTutorialCategories ? kTutorialTabTextRow + tab : -1);
  width = kTabWidth;
}

// -------------------------------------------------------- the page drawers ---

bool FormatTutorialImportFolder(char* out, uint32_t size) {
  if (out == nullptr || size == 0) return false;
  const int n = std::snprintf(out, size, "\\%s\\%s\\Import\\", GetBuiltinSettingText(kMakerWordRow),
                              GetBuiltinSettingText(kProductWordRow));
  // snprintf returns the length the whole text needs without its terminator, so a result equal to
  // size already means a lost character. The partial path is dropped.
  if (n < 0 || static_cast<uint32_t>(n) >= size) {
    out[0] = '\0';
    return false;
  }
  return true;
}

const char* FormatTutorialImportText(char* out, uint32_t size, const char* explanation, const char* folder) {
  if (explanation == nullptr) return "";
  if (out == nullptr || size == 0 || folder == nullptr) return explanation;
  int32_t directives = 0;
  for (const char* p = explanation; *p != '\0'; ++p) {
    if (*p != '%') continue;
    // Steps over both characters of a literal percent, so the second is not taken for the start of
    // a directive: in "100%% %s" only the %s counts.
    if (p[1] == '%') {
      ++p;
    } else if (p[1] == 's') {
      ++directives;
    } else {
      // A lone percent at the very end also lands here, because p[1] is then the terminator.
      return explanation;
    }
  }
  // A text with no %s is accepted: the spare argument is ignored, and snprintf still turns %% into
  // %. A text returned unformatted keeps its doubled signs.
  if (directives > 1) return explanation;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  const int n = std::snprintf(out, size, explanation, folder);
#pragma GCC diagnostic pop
  if (n < 0 || static_cast<uint32_t>(n) >= size) return explanation;
  return out;
}

void DrawTutorialPicturePage(TutorialPagePrims* prims, float x, float y, int32_t topic, bool previous, bool next) {
  if (prims == nullptr) return;
  if (topic < 0 || topic >= kTutorialTopics) {
    HideAll(prims);
    return;
  }
  SetFrame(&prims->outerFrame, {x, y}, {kTutorialPageWidth, kTutorialPicturePageHeight}, true);
  SetFrame(&prims->pictureFrame, {x + kPictureFrameX, y + kPictureFrameY}, {kPictureFrameWidth, kPictureFrameHeight},
           false);
  SetFrame(&prims->textFrame, {x + kFrameInset, y + kPictureTextFrameY}, {kTextFrameWidth, kPictureTextFrameHeight},
           false);
  LayOutTitle(&prims->title, x + kPictureTitleX, y + kTitleY, topic);
  LayOutText(&prims->text, x + kTextX, y + kPictureTextY, GetMainText(kTutorialExplanationRow + topic));
  LayOutArrows(prims, x, y, previous, next);
  // Hidden first, so that the early returns below leave no earlier picture in the frame. The rest
  // of the page is already laid out and shows without it; each later draw tries again.
  prims->picture.SetHidden(true);
  SpriteSheetRecord sheet;
  if (!IsResourceSlotReady(kTutorialPictureSlot)) return;
  const hxgl::CDX9TexContext* context = GetTextureSlotSheet(&sheet, kTutorialPictureSlot);
  if (context == nullptr) return;
  prims->picture.SetSprite(context, sheet, x + kPictureX, y + kPictureY);
  prims->picture.SetHidden(false);
}

void DrawTutorialTextPage(TutorialPagePrims* prims, float x, float y, int32_t topic, bool previous, bool next) {
  if (prims == nullptr) return;
  if (topic < 0 || topic >= kTutorialTopics) {
    HideAll(prims);
    return;
  }
  const bool import = topic == kTutorialImportTopic;
  SetFrame(&prims->outerFrame, {x, y},
           {kTutorialPageWidth, import ? kTutorialImportPageHeight : kTutorialTextPageHeight}, true);
  prims->pictureFrame.SetHidden(true);
  SetFrame(&prims->textFrame, {x + kFrameInset, y + kTextFrameY},
           {kTextFrameWidth, import ? kImportTextFrameHeight : kTextFrameHeight}, false);
  LayOutTitle(&prims->title, x + kTextTitleX, y + kTitleY, topic);
  const char* explanation = GetMainText(kTutorialExplanationRow + topic);
  // Outlives the branch: the explanation may point into it.
  char formatted[1024];
  if (import) {
    char folder[160];
    if (!FormatTutorialImportFolder(folder, sizeof(folder))) folder[0] = '\0';
    explanation = FormatTutorialImportText(formatted, sizeof(formatted), explanation, folder);
  }
  LayOutText(&prims->text, x + kTextX, y + kTextY, explanation);
  LayOutArrows(prims, x, y, previous, next);
  prims->picture.SetHidden(true);
}

// ----------------------------------------------------------------- the page ---

void CTutorialInfoDetail::DrawContents() {
  if (GetTutorialPicture(topic) >= 0) {
    DrawTutorialPicturePage(&prims, x, y, topic, false, false);
  } else {
    DrawTutorialTextPage(&prims, x, y, topic, false, false);
  }
  // The range runs from the first member to the end of the struct, hidden primitives included, so
  // TutorialPagePrims must hold nothing but primitives. An out-of-range topic also comes through
  // here, after the text drawer has hidden them all.
  if (!Is2DDrawListFull()) PushDrawEntry(&prims.outerFrame, &prims + 1, kDrawLayerAll);
}

// --------------------------------------------------------------- the window ---

void CDominyTutorialWindow::SetUp() {
  windowState = kUiHidden;
  timer = 0;
  viewer[0] = 0;
  viewer[1] = 0;
  list.SetUp();
  page.SetUp();
  if (!IsChild(&list)) AddChild(&list);
  if (!IsChild(&page)) AddChild(&page);
  SetInputChild(&list);
  list.eventTarget = this;
  list.eventHandler = OnTutorialTopicEvent;
  list.x = kListX;
  list.y = kListY;
  page.x = kPageX;
  page.y = kPageY;
}

void CDominyTutorialWindow::Open(int32_t open, int32_t instant, int32_t guide) {
  OpenUiRecord(&windowState, &timer, open != 0, instant != 0);
  if (open != 0) {
    if (viewer[0] != 0 || viewer[1] != 0) {
      list.padEnabled[0] = viewer[0];
      list.padEnabled[1] = viewer[1];
    }
    // The order matters: the tab is chosen before the rebuild that fills the list for it, and
    // ShowCurrentTopic comes after both because it reads the cursor's item. Called earlier, it
    // could show a topic of the previous opening.
    list.SetFilterParam(HasGameModeFlags(kTutorialTab2Modes, 0) ? kTutorialTab2 : 0);
    list.RebuildList();
    list.OnOpen();
    list.Activate(1);
    page.Activate(kTransitionFadeIn);
    ShowCurrentTopic();
  } else {
    list.Deactivate(14);
    page.Deactivate(kTransitionFadeOut);
    GetUiServices().releaseCurrentMessage(false);
  }
  if (guide != 0) {
    if (IsScreenRunning()) SetScreenGuideEntry(0, kTutorialGuideEntry, -1);
    GetUiServices().setCurrentMessageOwner(kTutorialMessageOwner, false);
  }
}

bool CDominyTutorialWindow::IsInTransition() { return IsUiInTransition(windowState); }

void CDominyTutorialWindow::OnUpdate() { StepUiOpenClose(&windowState, &timer, GetStepTicks()); }

bool CDominyTutorialWindow::Input() {
  // The list's input waits until the reference is open and at rest; a
  // closed reference takes nothing.
  if (windowState != kUiShown) return windowState != kUiHidden;
  return CCtrlWindow::Input();
}

void CDominyTutorialWindow::ShowCurrentTopic() {
  currentTopic = list.GetCurrentItem();
  page.topic = currentTopic;
  RequestTopicPicture(currentTopic);
}

void CDominyTutorialWindow::OnTopicEvent(int32_t code) {
  if (code == kCodeCancel) {
    // This branch only reports the wish to leave; the closing itself starts in Open with open = 0.
    CallWindowCallback(this);
  } else if (code == kCodePrevTab || code == kCodeNextTab || (code >= kCodeFirstMove && code <= kCodeLastMove)) {
    // The code carries no topic, so the list must have moved its cursor before it reports.
    ShowCurrentTopic();
  }
}

// The cast is unchecked: the target has to be the CDominyTutorialWindow that SetUp stored in the
// list.
void OnTutorialTopicEvent(void* window, int32_t code) {
  if (window != nullptr) static_cast<CDominyTutorialWindow*>(window)->OnTopicEvent(code);
}
