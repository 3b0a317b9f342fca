/*
 * Runs the one shared window that asks a question with two or three answers and reports the chosen
 * index to a callback. Ask stores the question and activates the window, which takes the focus. A
 * decide comes back through OnChoiceCode, which starts the closing, and OnDeactivate marks the
 * question as decided. IsInputLocked then waits for the closing transition to end, returns the
 * focus and calls the listener. The free functions work on g_talkChoice, so until
 * CreateTalkEventChoiseWindow has succeeded, opening a question does nothing and its listener is
 * not called.
 */
#include "game/realm/strategy/talk_event_choise_window.h"

#include "engine/core/memory/program_heap.h"
#include "game/data/tables/text_tables.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/ui_services.h"
#include "game/ui/window.h"

namespace {

constexpr float kGlyph = 24.0f;
constexpr float kAnswerIndent = 40.0f;
constexpr float kLineStep = 24.0f;
constexpr int32_t kTextStyle = 14;
constexpr int32_t kTextColour = 1;
constexpr int32_t kCursorColour = 13;
constexpr int32_t kFirstAnswerRow = 0;
constexpr int32_t kSecondAnswerRow = 1;

CTalkEventChoiseWindow* g_talkChoice = nullptr;

// Yields the address of the focus slot, so callers can both read the focus and replace it; they
// test it for null first.
CUIWindow** FocusSlot() { return GetUiServices().currentFocusSlot(); }

void LayOut(CPrimFont* font, float x, float y, int32_t colour, const char* text) {
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{x, y}, TextPoint{kGlyph, kGlyph}, colour, 0, kTextStyle);
  font->SetString(&context, text != nullptr ? text : "", false, 0.0f);
  font->SetHidden(false);
}

}  // namespace

CTalkEventChoiseWindow::CTalkEventChoiseWindow() : CDominyWindowBase(false) {
  PlaceDominyWindow(this, kTalkChoiceX, kTalkChoiceY);
  // The window is its own event target, so the codes it reports arrive at the static OnChoiceCode
  // with the window as object.
  eventTarget = this;
  eventHandler = &OnChoiceCode;
}

CTalkEventChoiseWindow::~CTalkEventChoiseWindow() {
  questionFont.Reset();
  for (CPrimFont& font : answerFonts) font.Reset();
}

// A kind not named here has no answers: up and down then do nothing, and every answer line is
// drawn empty.
int32_t CTalkEventChoiseWindow::AnswerCount() const {
  switch (kind) {
    case kTalkChoiceSystemAnswers:
    case kTalkChoiceTwoAnswers: return 2;
    case kTalkChoiceThreeAnswers: return 3;
    default: return 0;
  }
}

// Asking again before an answer was delivered overwrites the listener too, so the earlier one
// never hears a result.
void CTalkEventChoiseWindow::Ask(int32_t k, void* object, TalkChoiceListener listener, const char* q,
                                 const char* answer0, const char* answer1, const char* answer2) {
  kind = k;
  resultObject = object;
  resultListener = listener;
  question = q;
  answers[0] = answer0;
  answers[1] = answer1;
  answers[2] = answer2;
  Activate(kTalkChoiceOpenKind);
}

// More than a query: this is also where the answer is delivered. It has to be called after the
// closing transition has run out, or the focus is not returned and the listener is not told.
bool CTalkEventChoiseWindow::IsInputLocked() {
  if (decided != 0 && showPart.kind >= kTransitionFirstClosing && showPart.kind <= kTransitionLastClosing &&
      showPart.frame >= showPart.frames) {
    // The focus goes back before the listener hears the answer, so a
    // listener that asks the next question saves the right window.
    decided = 0;
    SetFocusWindow(false);
    if (CUIWindow** slot = FocusSlot()) *slot = savedFocus;
    if (resultListener != nullptr) resultListener(resultObject, cursor);
    // The step of the delivery takes no press either: the window is closed,
    // and a decide reaching it would close it again and answer twice.
    return true;
  }
  // From the decide until the delivery the window stays locked, so presses during the closing
  // cannot change the answer.
  return decided != 0;
}

void CTalkEventChoiseWindow::OnActivate() {
  decided = 0;
  // Asked again before the answer came, the window still holds the focus:
  // the window it took the focus from stays the one to give it back to.
  if (CUIWindow** slot = FocusSlot(); slot != nullptr && *slot != this) savedFocus = *slot;
  // No answer is highlighted at first; the first press of up or down lands on answer 0.
  cursor = -1;
  SetFocusWindow(true);
}

// Only sets the mark. Calling the listener here would answer while the window is still closing.
void CTalkEventChoiseWindow::OnDeactivate() { decided = 1; }

void CTalkEventChoiseWindow::DrawContents() {
  LayOut(&questionFont, x, y, kTextColour, question);
  const int32_t count = AnswerCount();
  // Goes through all the answer lines, not just the count, so a two-answer question blanks the
  // third line left by an earlier one.
  for (int32_t i = 0; i < kTalkChoiceMaxAnswers; ++i) {
    LayOut(&answerFonts[i], x + kAnswerIndent, y + kLineStep * static_cast<float>(i + 1),
           i == cursor ? kCursorColour : kTextColour, i < count ? answers[i] : "");
  }
  // Drawn as one range from questionFont to one past the last answer, which needs the answer fonts
  // to follow the question font in the class.
  if (!Is2DDrawListFull()) PushDrawEntry(&questionFont, &answerFonts[kTalkChoiceMaxAnswers - 1] + 1, kDrawLayerAll);
}

bool CTalkEventChoiseWindow::OnUp(bool fresh) {
  const int32_t count = AnswerCount();
  if (count == 0) return false;
  if (cursor == -1) {
    cursor = 0;
    return true;
  }
  if (cursor > 0) {
    --cursor;
    return true;
  }
  // A held press stops at the first answer; a fresh one wraps, with three answers from 0 to 2.
  if (!fresh) return false;
  cursor = count - 1;
  return cursor != 0;
}

bool CTalkEventChoiseWindow::OnDown(bool fresh) {
  const int32_t count = AnswerCount();
  if (count == 0) return false;
  if (cursor == -1) {
    cursor = 0;
    return true;
  }
  if (cursor < count - 1) {
    ++cursor;
    return true;
  }
  if (!fresh) return false;
  cursor = 0;
  // True only if the wrap moved the cursor, which a list of one answer would not do.
  return cursor != count - 1;
}

void CTalkEventChoiseWindow::OnChoiceCode(void* object, int32_t code) {
  // Only code 1, the decide, closes the window; other codes, such as cursor moves, are ignored
  // here.
  if (object == nullptr || code != 1) return;
  static_cast<CTalkEventChoiseWindow*>(object)->Deactivate(kTalkChoiceCloseKind);
}

// ----------------------------------------------------------- the one instance

bool CreateTalkEventChoiseWindow() {
  // A second call keeps the existing window and still reports success.
  if (g_talkChoice != nullptr) return true;
  g_talkChoice = NewOnProgramHeap<CTalkEventChoiseWindow>();
  if (g_talkChoice == nullptr) return false;
  g_talkChoice->SetUp();
  return true;
}

void DestroyTalkEventChoiseWindow() {
  if (g_talkChoice == nullptr) return;
  // A window deleted while it asks must not stay the focus.
  g_talkChoice->SetFocusWindow(false);
  DeleteOnProgramHeap(g_talkChoice);
  // Cleared so that the getters report no window and a later create can build a new one.
  g_talkChoice = nullptr;
}

CTalkEventChoiseWindow* GetTalkEventChoiseWindow() { return g_talkChoice; }

bool HasTalkEventChoiseWindow() { return g_talkChoice != nullptr; }

bool AttachTalkEventChoiseWindowToFrame() {
  return g_talkChoice != nullptr && GetUiServices().attachFrameWindow(g_talkChoice);
}

bool AddTalkEventChoiseWindowTo(CCtrlWindow* control) {
  // AddChild answers with a number, and one of kCtrlChildSlots or above counts as not added.
  return g_talkChoice != nullptr && control != nullptr && control->AddChild(g_talkChoice) < kCtrlChildSlots;
}

void OpenTalkEventChoise(void* object, TalkChoiceListener listener, const char* question) {
  if (g_talkChoice == nullptr) return;
  // The two answers come from system text rows 0 and 1. The third is null, and the two-answer
  // count keeps it from being drawn or reached.
  g_talkChoice->Ask(kTalkChoiceSystemAnswers, object, listener, question, GetSystemText(kFirstAnswerRow),
                    GetSystemText(kSecondAnswerRow), nullptr);
}

void OpenTalkEventChoise(void* object, TalkChoiceListener listener, const char* question, const char* answer0,
                         const char* answer1) {
  if (g_talkChoice == nullptr) return;
  g_talkChoice->Ask(kTalkChoiceTwoAnswers, object, listener, question, answer0, answer1, nullptr);
}

void OpenTalkEventChoise(void* object, TalkChoiceListener listener, const char* question, const char* answer0,
                         const char* answer1, const char* answer2) {
  if (g_talkChoice == nullptr) return;
  g_talkChoice->Ask(kTalkChoiceThreeAnswers, object, listener, question, answer0, answer1, answer2);
}
