/*
 * Runs the voice screen as a parent window with four children: a menu, two lists and a play
 * window. A menu decision rebuilds the matching list and routes input to it through `kind` and
 * `current`; a list decision goes to PlayGalleryVoiceLine. There a battle call starts a sound
 * whose later parts CGalleryVoiceWin::Input starts, while other lines give the focus to the play
 * window, which shows the parts as messages. OnVoicePlayEnd undoes the owner and focus changes
 * made when playing began, so the two sides must be changed together.
 */
#include "game/modes/gallery/screens/gallery_voice_win.h"

#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/gallery/screens/gallery_chara.h"
#include "game/modes/gallery/screens/gallery_tables.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/ui_state.h"
#include "sound/managers/se_manager.h"

namespace {

constexpr int32_t kEventDecide = 1;
constexpr int32_t kEventCancel = 2;
constexpr int32_t kMenuDeactivateKind = 14;
constexpr int32_t kLookOpenList = 5;
constexpr int32_t kLookCloseList = 18;
constexpr float kListX = 97.0f;
constexpr float kListY = 136.0f;
constexpr int32_t kOfficerBankRow = 4;
constexpr uint32_t kBlendBits = 0x00F00000u;
constexpr uint32_t kBlendMode3 = 0x00300000u;

bool IsValidMessageId(int32_t id) { return id >= 0 && id <= kGalleryMessageIdLast; }

bool IsDecidePressed() { return IsMaskAPressed(GetPadStateBlock()); }

constexpr float kPoliticIndexBarWidth = 326.0f;

// x + 163 is the middle of the 326-wide header bar, so the titles line up with the politic
// header's caption. A null title is drawn as empty text.
void DrawVoiceTitle(CPrimFont* font, float x, float y, bool cursor, const char* title) {
  QueueFontText(font, x + 163.0f, y + 14.0f, 24.0f, cursor ? 0 : 4, TEXT_ALIGN_CENTRE, title != nullptr ? title : "",
                0.0f);
}

// A negative bank number means there is nothing to load, and a bank already held is not acquired a
// second time.
void LoadCharacterBank() {
  const int32_t bank = GalleryVoiceBankOf(GetSelectedGalleryCharacter());
  if (bank >= 0 && !FindVoiceTypeBank(bank)) (void)AcquireVoiceTypeBank(bank);
}

}  // namespace

// ----------------------------------------------------------------- the lists

void CUiPoliticVoiceListLine::Update() {
  text = GetSystemText(kGalleryPoliticFirstLine + item);
  fitWidth = 0.0f;
}

void CUiPoliticVoiceListLine::Draw() { DrawVoiceTitle(&font, x, y, cursor, text); }

void CUiBattleVoiceListLine::Update() {
  text = GetSystemText(kGalleryBattleFirstLine + item);
  fitWidth = 0.0f;
}

void CUiBattleVoiceListLine::Draw() { DrawVoiceTitle(&font, x, y, cursor, text); }

void CUiBattleVoiceListTab::Update() {
  // The range test matters because the rows run on: value 4 reads 1,536 + 4 = 1,540, and the next
  // row, 1,541, is already the title of the first battle voice.
  title = value >= 0 && value < kGalleryVoiceTabs ? GetSystemText(kGalleryBattleTabLabelRow + value) : "";
}

void CUiPoliticVoiceListIndex::SetUp() {
  ListIndexEntry& bar = entryStore[0];
  bar.framed = true;
  bar.x = 0.0f;
  bar.y = 0.0f;
  bar.text = "";
  bar.width = kPoliticIndexBarWidth;
  bar.glyphSize = {kPoliticIndexBarWidth, kSimpleTabHeight};
  ListIndexEntry& caption = entryStore[1];
  caption.x = 163.0f;
  caption.y = 6.0f;
  // Centred on 163, a width of 264 covers 31 to 295, which leaves 31 free at both ends of the bar.
  caption.width = 264.0f;
  caption.alignment = TEXT_ALIGN_CENTRE;
  // The battle list's second group shares its label with this caption.
  caption.text = GetSystemText(kGalleryBattleTabLabelRow + 1);
}

// ------------------------------------------------------------ the play window

CGalleryVoicePlayWin::CGalleryVoicePlayWin() {
  slideKind = kGallerySlideFade;
  shade.x0 = 0.0f;
  shade.y0 = 0.0f;
  shade.x1 = 1280.0f;
  shade.y1 = 720.0f;
  shade.colour = PrimColor{0, 0, 0, 102};
  // The four blend bits are cleared before mode 3 is set; with OR alone, an earlier 0x00400000
  // would end up as 0x00700000. The other header bits are kept.
  shade.header = (shade.header & ~kBlendBits) | kBlendMode3;
}

void OpenVoicePlay(CGalleryVoicePlayWin* window, const GalleryVoiceLine* line) {
  if (window == nullptr) return;
  // Counts the parts started so far, so it is also the number of the next part to ask for: 0 here,
  // 1 once the first message has started.
  window->partCounter = 0;
  window->line = line;
  OpenPartWindow(window, 0, false);
  // Must be read before the owner is set to -1 below, or OnVoicePlayEnd would restore -1 instead
  // of the screen's message.
  window->savedOwner = GetCurFrameMessageOwner();
  // The guide bar makes way for the talk box; the play window's end hands
  // the saved owner back.
  if (CFrame* frame = CurrentFrame()) {
    frame->messageOwnerId = -1;
    CloseGuideBar();
  }
  const int32_t id = VoiceMessageIdOf(line != nullptr ? line->line : -1, 0, GetSelectedGalleryCharacter());
  if (!IsValidMessageId(id)) {
    // Finish leads to OnVoicePlayEnd, which already needs `savedOwner`; that is why the lookup
    // comes after the owner is saved.
    window->Finish();
    return;
  }
  StartGalleryTalk(&window->talk, id);
  ++window->partCounter;
}

// Works down from the busiest state to the idle one, and every path answers true, whether or not a
// button was pressed.
bool CGalleryVoicePlayWin::Input() {
  if (talk.IsInTransition()) return true;
  const int32_t message = talk.message.state;
  if (message == kTalkMessageRevealing) {
    if (IsDecidePressed()) {
      // Decide during the reveal just completes the text; hiding the box takes another press,
      // handled further down once the message is no longer revealing.
      talk.message.state = kTalkMessageShown;
      talk.message.revealTimer = 0;
    }
    return true;
  }
  if (message == kTalkMessageWaitingPortrait) return true;
  if (talk.boxState >= kTalkBoxOpening && talk.boxState <= kTalkBoxOpen) {
    if (IsDecidePressed()) {
      talk.Open(0, 0, 0);
      (void)PlayUiSe1();
    }
    return true;
  }
  // Reached when the box is no longer shown, without needing a press, so hiding one part leads
  // straight to the next. For a line with two parts the counter is 1, then 2, and the lookup for 2
  // fails and ends the window.
  const int32_t id =
      VoiceMessageIdOf(line != nullptr ? line->line : -1, partCounter, GetSelectedGalleryCharacter());
  if (IsValidMessageId(id)) {
    StartGalleryTalk(&talk, id);
    ++partCounter;
  } else {
    Finish();
  }
  return true;
}

void CGalleryVoicePlayWin::UpdateContents() { talk.Update(); }

void CGalleryVoicePlayWin::DrawContents() {
  // When the 2D draw list has no room left the shade is dropped, but the talk box is still drawn.
  if (Get2DDrawListCount() < 1023) PushDrawEntry(&shade, &shade + 1, kDrawLayerAll);
  talk.Draw();
}

// ----------------------------------------------------------- the voice window

CGalleryVoiceWin::CGalleryVoiceWin() {
  slideKind = kGallerySlideSide;
  messageOwner = kGalleryVoiceMessage;
  guideRow = kGalleryVoiceGuideRow;
}

void CGalleryVoiceWin::LinkChildren() {
  kind = kGalleryVoiceKindMenu;
  current = nullptr;
  call.pause = 0;
  AppendToChain(this, &menu);
  menu.SetUp();
  menu.eventTarget = this;
  menu.eventHandler = &OnVoiceMenuEvent;
  // The two lists are different template types; the casts to their common base let one loop set
  // both up.
  for (CDominyWindowBase* list : {static_cast<CDominyWindowBase*>(&politicList),
                                  static_cast<CDominyWindowBase*>(&battleList)}) {
    list->x = kListX;
    list->y = kListY;
    list->eventTarget = this;
    list->eventHandler = &OnVoiceListEvent;
    AppendToChain(this, list);
  }
  politicList.SetUp();
  battleList.SetUp();
  playWin.ResetWindowState(kWindowClosed);
  AppendToChain(this, &playWin);
  playWin.LinkChildren();
  SetWindowCallback(&playWin, this, &OnVoicePlayEnd);
}

void CGalleryVoiceWin::TearDown() {
  // The sound is stopped while its handle is still known; once the handle is cleared, nothing here
  // could reach it.
  if (handle != 0) (void)StopSe(handle);
  handle = 0;
  for (CWindow* child : {static_cast<CWindow*>(&menu), static_cast<CWindow*>(&politicList),
                         static_cast<CWindow*>(&battleList), static_cast<CWindow*>(&playWin)}) {
    RemoveFromChain(this, child);
  }
  menu.eventTarget = nullptr;
  menu.eventHandler = nullptr;
  ClearWindowCallback(&playWin);
  current = nullptr;
  kind = kGalleryVoiceKindMenu;
}

void CGalleryVoiceWin::Open(bool immediate) {
  menu.Activate(kTransitionOpenAtOnce);
  menu.SetCursorLook(true);
  CGallerySubMenuWin::Open(immediate);
  ApplyGuides(true, false);
}

void CGalleryVoiceWin::Close(bool immediate) {
  ApplyGuides(false, false);
  CGallerySubMenuWin::Close(immediate);
  menu.Deactivate(kMenuDeactivateKind);
}

bool CGalleryVoiceWin::Input() {
  // While the window is in transition neither the menu, the lists nor a running call advances.
  if (IsInTransition()) return false;
  bool took = false;
  if (kind == kGalleryVoiceKindPolitic || kind == kGalleryVoiceKindBattle) {
    if (current != nullptr && current->Input()) return true;
  } else {
    took = menu.Input();
  }
  // A handle of 0 means that no call is running. A finished sound keeps its handle, which is what
  // lets the step below run.
  if (handle == 0 || IsSePlaying(handle)) return took;
  // The step may answer neither ended nor play, for instance during a pause. The handle then stays
  // non-zero, so later frames come back here until the next part is due.
  const GalleryCallStep step = StepGalleryCall(&call, GetGalleryTables(), GetSelectedGalleryCharacter(), GetStepTicks());
  if (step.ended) {
    handle = 0;
  } else if (step.play) {
    const int32_t bank = GalleryVoiceBankOf(GetSelectedGalleryCharacter());
    handle = 0;
    (void)PlayOfficerSe(bank, step.cue, 1.0f, 0.0f, 0.0f, &handle);
  }
  return took;
}

void CGalleryVoiceWin::PlayGalleryVoiceLine(int32_t item) {
  if (handle != 0 && IsSePlaying(handle)) (void)StopSe(handle);
  handle = 0;
  const bool battle = kind == kGalleryVoiceKindBattle;
  // The line number equals the title's system row: battle item 3 gives 1,541 + 3 = 1,544.
  lineRecord.line = (battle ? kGalleryBattleFirstLine : kGalleryPoliticFirstLine) + item;
  call.line = lineRecord.line;
  call.part = 0;
  call.pause = 0;
  if (battle && item >= 0 && item < kGalleryBattleCallItems) {
    // Part 0 is started right here, so the stepping in Input continues from part 1. With a
    // negative cue the handle stays 0 and no later part follows.
    call.part = 1;
    const int32_t character = GetSelectedGalleryCharacter();
    const int32_t cue = BattleCallCueOf(0, lineRecord.line, character);
    if (cue >= 0) (void)PlayOfficerSe(GalleryVoiceBankOf(character), cue, 1.0f, 0.0f, 0.0f, &handle);
    return;
  }
  // The focus first: a line without a message ends the play window inside
  // OpenVoicePlay, and its end callback hands the focus back.
  playWin.SetFocusWindow(true);
  // The play window keeps this pointer and reads it again for later parts, so the record is a
  // member and not a local.
  OpenVoicePlay(&playWin, &lineRecord);
}

// ---------------------------------------------------------------- callbacks

void OnVoiceMenuEvent(void* target, int32_t event) {
  auto* window = static_cast<CGalleryVoiceWin*>(target);
  if (window == nullptr) return;
  if (event == kEventCancel) {
    (void)PlayUiSe5();
    window->Finish();
    return;
  }
  if (event != kEventDecide) return;
  const int32_t item = window->menu.GetCurrentItem();
  CDominyWindowBase* list = nullptr;
  if (item == kGalleryVoiceKindPolitic) {
    window->politicList.ResetFilterParam();
    window->politicList.RebuildList();
    list = &window->politicList;
  } else if (item == kGalleryVoiceKindBattle) {
    window->battleList.ResetFilterParam();
    window->battleList.RebuildList();
    list = &window->battleList;
  } else {
    (void)PlayUiSe7();
    // Leaves before `kind` and `current` change, so the menu keeps the input.
    return;
  }
  window->kind = item;
  window->current = list;
  // Close also hides the guides and deactivates the menu, hence the second ApplyGuides at the end.
  window->Close(false);
  list->Activate(kLookOpenList);
  (void)PlayUiSe3();
  LoadCharacterBank();
  window->ApplyGuides(true, false);
}

void OnVoiceListEvent(void* target, int32_t event) {
  auto* window = static_cast<CGalleryVoiceWin*>(target);
  if (window == nullptr || window->current == nullptr) return;
  if (event == kEventDecide) {
    // The item is read from the concrete list, chosen by `kind`, since `current` is held as the
    // base type.
    const int32_t item = window->kind == kGalleryVoiceKindBattle ? window->battleList.GetCurrentItem()
                                                                 : window->politicList.GetCurrentItem();
    if (item >= 0) window->PlayGalleryVoiceLine(item);
    return;
  }
  if (event != kEventCancel) return;
  // Needs `current`, so it comes before the pointer is cleared. Resetting `kind` as well sends
  // Input back to the menu that Open activates below.
  window->current->Deactivate(kLookCloseList);
  window->current = nullptr;
  window->kind = kGalleryVoiceKindMenu;
  (void)PlayUiSe5();
  if (CSEManager* se = GetSeManager()) (void)se->UnloadBankRow(kOfficerBankRow);
  window->Open(false);
}

void OnVoicePlayEnd(void* target) {
  auto* window = static_cast<CGalleryVoiceWin*>(target);
  if (window == nullptr) return;
  CGalleryVoicePlayWin& play = window->playWin;
  ClosePartWindow(&play, 1, false);
  play.talk.Open(0, 1, 0);
  // Gives back the owner that OpenVoicePlay saved. This can run inside OpenVoicePlay itself, when
  // the line has no first message.
  SetCurFrameMessageOwner(play.savedOwner, false);
  play.SetFocusWindow(false);
  window->SetFocusWindow(true);
}
