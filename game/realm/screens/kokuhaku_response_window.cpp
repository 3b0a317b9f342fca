/*
 * Lets the player pick one officer from a list and confirm the pick, while a profile and a face
 * panel track the list's cursor. Codes from the list come in through a plain function that SetUp
 * installs as its event handler, and deciding opens a yes/no message on the current frame. The
 * answer returns through the static OnConfirmAnswer, and the outcome is left in `finished` and
 * `accepted`. SetUp has to run before Open, since it connects the list and attaches the three
 * child windows.
 */
#include "game/realm/screens/kokuhaku_response_window.h"

// Sections: the list line, the window.

#include "engine/core/format_text.h"
#include "game/app/frame.h"
#include "game/data/state/officer_record.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/realm_accessors.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr int32_t kPositions = 10;
// Position 3, for example, draws sheet entry 6 + 3 = 9, and the last position, 9, draws entry 15.
constexpr int32_t kPositionIconFirst = 6;

constexpr int32_t kCodeDecide = 1;
constexpr int32_t kCodeCancel = 2;
constexpr int32_t kCodeFirstMove = 13;
constexpr int32_t kCodeLastMove = 16;

// Open and close kinds of the list, the profile and the face.
constexpr int32_t kListOpen = 1;
constexpr int32_t kProfileOpen = 2;
constexpr int32_t kFaceOpen = 0;
constexpr int32_t kListClose = 14;
constexpr int32_t kProfileClose = 15;
constexpr int32_t kFaceClose = 13;

constexpr float kListX = 97.0f;
constexpr float kListY = 136.0f;
constexpr float kProfileX = 893.0f;
constexpr float kProfileY = 136.0f;
constexpr float kFaceX = 432.0f;
constexpr float kFaceY = 148.0f;

constexpr int32_t kTextStyle = 14;
constexpr float kLineGlyph = 24.0f;
constexpr int32_t kColourDisabled = 5;
constexpr int32_t kColourCursor = 0;
constexpr int32_t kColourLine = 4;
constexpr int32_t kLineLayer = 0;
// The question's choice layout: yes and no.
constexpr int32_t kMessageChoice = 1;

// `window` has to be the control window itself, which is what SetUp stores as the list's event
// target.
void OnKokuhakuListCode(void* window, int32_t code) {
  if (window != nullptr) static_cast<CDominyKokuhakuResponseCtrlWindow*>(window)->OnResponseListCode(code);
}

}  // namespace

// --------------------------------------------------------------- the list line

void CUiLineKokuhakuResponse::Draw() {
  const int32_t officer = static_cast<int32_t>(item);
  if (!IsOfficer(officer)) return;
  const int32_t position = GetOfficerPosition(officer);
  if (position >= 0 && position < kPositions) {
    SetSheetSprite(&prims.positionIcon, WINDOW_SHEET_MARK, kPositionIconFirst + position, Point2D{x + 61.0f, y + 6.0f},
                   1.0f);
  } else {
    // The primitives are members and outlive one Draw, so an icon set for an earlier officer would
    // otherwise remain.
    prims.positionIcon.SetHidden(true);
  }
  // Disabled is tested first, so a refused line under the cursor takes colour 5, not 0.
  const int32_t colour = disabled ? kColourDisabled : cursor ? kColourCursor : kColourLine;
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{x + 144.0f, y + 14.0f}, TextPoint{kLineGlyph, kLineGlyph}, colour, 0, kTextStyle);
  context.alignment = TEXT_ALIGN_LEFT;
  // The officer's person link names him; without a person the name of
  // person -1 (the empty one).
  const char* name = GetOfficerNameAlt(officer);
  prims.name.SetString(&context, name != nullptr ? name : "", true, 0.0f);
  prims.name.SetHidden(false);
  // The range starts at the first member of `prims` and ends one past the struct, so all three
  // primitives go in with one call. `name` must stay the first member for this to hold.
  PushDrawEntry(&prims.name, &prims + 1, kLineLayer);
}

// ------------------------------------------------------------------ the window

CDominyKokuhakuResponseCtrlWindow::~CDominyKokuhakuResponseCtrlWindow() = default;

void CDominyKokuhakuResponseCtrlWindow::SetUp() {
  list.SetUp();
  list.eventTarget = this;
  list.eventHandler = &OnKokuhakuListCode;
  PlaceDominyWindow(&list, kListX, kListY);
  // The child tests let SetUp run again on the same window without adding a child twice.
  if (!IsChild(&list)) AddChild(&list);
  SetInputChild(&list);
  profile.SetUp();
  PlaceDominyWindow(&profile, kProfileX, kProfileY);
  if (!IsChild(&profile)) AddChild(&profile);
  face.SetUp();
  PlaceDominyWindow(&face, kFaceX, kFaceY);
  if (!IsChild(&face)) AddChild(&face);
  // Cleared so that an owner polling after a new SetUp does not read the previous answer.
  finished = 0;
  accepted = 0;
}

void CDominyKokuhakuResponseCtrlWindow::Open(int32_t open, int32_t, int32_t) {
  if (open != 0) {
    const int32_t officer = CurrentOfficer();
    list.Activate(kListOpen);
    profile.Activate(kProfileOpen);
    face.Activate(kFaceOpen);
    // The two panels differ for an invalid officer: the profile is left as it was, while the face
    // is handed the index unchecked, including the -1 of an empty list.
    if (IsOfficer(officer)) profile.SetOfficer(officer);
    face.SetFaceOfficer(officer);
    SetCurFrameMessageOwner(kKokuhakuHelpOwner, false);
    return;
  }
  list.Deactivate(kListClose);
  profile.Deactivate(kProfileClose);
  face.Deactivate(kFaceClose);
}

void CDominyKokuhakuResponseCtrlWindow::FollowCursor() {
  const int32_t officer = CurrentOfficer();
  if (IsOfficer(officer)) profile.SetOfficer(officer);
  face.SetFaceOfficer(officer);
}

void CDominyKokuhakuResponseCtrlWindow::OnResponseListCode(int32_t code) {
  if (code == kCodeDecide) {
    // Leaving before the focus is dropped matters: with no frame there is no question, so no
    // answer would ever give the focus back.
    if (CurrentFrame() == nullptr) return;
    SetFocusWindow(false);
    const char* name = GetOfficerNameAlt(CurrentOfficer());
    FormatTextWithTexts(question, sizeof(question), GetSystemText(kKokuhakuConfirmText), &name, 1);
    OpenFrameMessage(question, kMessageChoice, 0, nullptr);
    SetCurFrameMessageCallback(this, &OnConfirmAnswer);
  } else if (code == kCodeCancel) {
    // A listener that looks at `finished` still reads 0 here. `accepted` is not touched, which is
    // how the owner tells a cancel from a yes.
    CallWindowCallback(this);
    finished = 1;
  } else if (code >= kCodeFirstMove && code <= kCodeLastMove) {
    // The code's own value is not used further; the officer is read again from the list.
    FollowCursor();
  }
}

void CDominyKokuhakuResponseCtrlWindow::AnswerConfirmation(int32_t answer) {
  if (answer == kKokuhakuAnswerYes) {
    // The focus stays off on this path, because the window has nothing more to ask.
    finished = 1;
    accepted = 1;
    return;
  }
  // The question took the focus away; without it back the list would
  // never hear the pad again.
  SetFocusWindow(true);
}

void CDominyKokuhakuResponseCtrlWindow::OnConfirmAnswer(void* window) {
  if (window != nullptr) {
    // The callback carries only the window, so the answer has to be fetched from the current
    // frame.
    static_cast<CDominyKokuhakuResponseCtrlWindow*>(window)->AnswerConfirmation(GetCurFrameMessageResult());
  }
}
