/*
 * Shows the entries linked to a dictionary entry: a tabbed list of names on the left and the full
 * panel of the link under the cursor on the right. FillDictRelativeWin must run before the window
 * opens, because it stores the link count that OpenClose checks and fills the list from the link
 * block. The list holds pointers into that block, not copies, so the block has to outlive the
 * list's use of it. Input steps the list and, when the cursor or tab moves, passes the new link to
 * ShowDictRelativeDetail, which picks and builds one panel.
 */
#include "game/modes/dictionary/screens/dict_relative_win.h"

#include <cstdint>
#include <cstring>

#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/dictionary/dictionary_data.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/prim.h"
#include "game/ui/window_sheet.h"
#include "sound/managers/se_manager.h"

namespace {

constexpr int32_t kLayer = 0;
constexpr Point2D kTabOrigin{102.0f, 168.0f};
constexpr Point2D kTabSize{252.0f, 36.0f};
constexpr float kTabColumnWidth = 198.0f;
constexpr float kTabColumnSpacing = 6.0f;
constexpr float kTabArrowWidth = 192.0f;
constexpr float kLineSpacing = 6.0f;
constexpr float kListShiftX = 97.0f;
constexpr float kListShiftY = 204.0f;
constexpr uint32_t kBlendBits = 0xFu << kPrimOutputPresetShift;

// The link stored at `record` (4-aligned inside its block).
DictLink ReadLink(const DictLink* record) {
  // A null record gives a zeroed link; its kind 0 matches no case in LinkName or
  // ShowDictRelativeDetail, so it shows nothing.
  DictLink link{};
  if (record != nullptr) std::memcpy(&link, record, sizeof link);
  return link;
}

const DictLink* LinkAt(const uint8_t* block, int32_t index) {
  return reinterpret_cast<const DictLink*>(block + static_cast<size_t>(index) * sizeof(DictLink));
}

// Adds the links of `kind` (0: every kind) before the end link.
void AddLinks(CDictRelativeList* list, int32_t kind) {
  const int32_t count = CountDictLinks(list->block);
  for (int32_t i = 0; i < count; ++i) {
    const DictLink* record = LinkAt(list->block, i);
    const DictLink link = ReadLink(record);
    // With kind 0 even links outside 1..3 get in; with kind 2, a block of kinds 1, 2, 2, 3 gives
    // two items. The item added is the address inside the block.
    if (kind != kDictRelativeTabAll && link.kind != kind) continue;
    (void)ListAddItem(list, 0, const_cast<DictLink*>(record));
  }
}

// Only the tab values whose kind the block holds can be chosen.
void ApplyTabMask(CDictRelativeList* list) { list->tab.enabledTabs = list->tabMask; }

const DictLink* CurrentLink(const CDictRelativeList& list) {
  return static_cast<const DictLink*>(ListCurrentRecord(&list));
}

const char* LinkName(const DictLink& link) {
  switch (link.kind) {
    case kDictLinkChara:
      // The name getter takes no argument and relies on the entry SelectDictEntry has just
      // selected, so it may run only after that call succeeds.
      return SelectDictEntry(DICT_SECTION_CHARA, link.value) != nullptr ? GetDictEntryNamePlain() : nullptr;
    case kDictLinkWar:
    case kDictLinkWord: {
      const DictEntry* entry =
          SelectDictEntry(link.kind == kDictLinkWar ? DICT_SECTION_WAR : DICT_SECTION_WORD, link.value);
      return entry != nullptr ? entry->name : nullptr;
    }
    default:
      return nullptr;
  }
}

void SetUpList(CDictRelativeList* list) {
  // The block taken once stays with the list across set-ups.
  ListCtrlSetup(list, kDictRelativeElements);
  ResetDictListLayout(list);
  PlaceDictTab(&list->tab, kTabOrigin, kTabSize, kTabColumnWidth, kTabColumnSpacing);
  list->tab.LinkColumns();
  list->secondTab = &list->tab;
  LayOutDictTabArrows(&list->tab, kTabArrowWidth, true);
  AttachDictListLines(list, list->lines, kLineSpacing, Point2D{kListShiftX, kListShiftY});
  SetupSheetSprite152(&list->heading, Point2D{102.0f, 136.0f}, kTabSize);
  LayOutDictTextCells(list->headingCells, kDictRelativeHeadingGlyphs, GetSystemText(kDictRelativeHeadingRow),
                      Point2D{228.0f, 142.0f}, TextPoint{24.0f, 24.0f}, 3, TEXT_ALIGN_CENTRE, 144.0f);
}

}  // namespace

// ---------------------------------------------------------------- the list ---

void CDictRelativeListLine::SetData(void* data) { record = static_cast<const DictLink*>(data); }

void CDictRelativeListLine::Layout() {
  // The line can be inactive, have no record or have a link without a name; all three end in
  // hidden cells, so a name from an earlier layout cannot linger.
  const char* name = IsActive() && record != nullptr ? LinkName(ReadLink(record)) : nullptr;
  if (name == nullptr) {
    HideSprites(nameCells, kDictRelativeNameGlyphs);
    return;
  }
  // The offsets centre the name in the 262 by 52 line: 131 is half the width, and (52 - 24) / 2 =
  // 14 puts the 24-high glyphs in the middle.
  LayOutDictTextCells(nameCells, kDictRelativeNameGlyphs, name, Point2D{x + 131.0f, y + 14.0f},
                      TextPoint{24.0f, 24.0f}, TextColour(), TEXT_ALIGN_CENTRE, 192.0f);
}

void CDictRelativeListLine::Draw() {
  CListLineCtrl::Draw();
  PushDrawEntry(&nameCells[0], &nameCells[kDictRelativeNameGlyphs], kLayer);
}

void CDictRelativeList::OnRelativeTabChanged(int32_t value) {
  // Going back to all reruns the full fill, which also rebuilds the mask; the other values keep
  // the stored block and mask and change only the items.
  if (value == kDictRelativeTabAll) {
    FillDictRelativeList(this, block);
    return;
  }
  FilterDictRelativeList(this, value);
}

void FilterDictRelativeList(CDictRelativeList* list, int32_t kind) {
  if (list == nullptr) return;
  // Cleared before adding, or the new items would pile up behind those of the previous tab.
  ListClear(list, false);
  if (list->block != nullptr) AddLinks(list, kind);
  ApplyTabMask(list);
  list->needsLayout = 1;
}

void FillDictRelativeList(CDictRelativeList* list, const uint8_t* block) {
  if (list == nullptr) return;
  ListClear(list, false);
  list->block = block;
  // A new block starts on the all tab, since the tab chosen for the previous block may have no
  // links in this one.
  list->tab.current = kDictRelativeTabAll;
  list->tab.firstVisible = kDictRelativeTabAll;
  list->tab.changed = 1;
  list->tabMask = 1;
  const int32_t count = CountDictLinks(block);
  for (int32_t i = 0; i < count; ++i) {
    const DictLink link = ReadLink(LinkAt(block, i));
    // The range check keeps the shift small, as kind is read from data. Links of kinds 1 and 3
    // give 1 | 2 | 8 = 11: all, characters and words can be chosen, wars cannot.
    if (link.kind >= kDictLinkChara && link.kind <= kDictLinkWord) list->tabMask |= 1u << link.kind;
  }
  if (block != nullptr) AddLinks(list, kDictRelativeTabAll);
  ApplyTabMask(list);
  list->needsLayout = 1;
}

// ---------------------------------------------------------------- the detail ---

bool CDictRelativeDetail::Input() {
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads == nullptr || !IsMaskBPressed(pads)) return false;
  // Runs CloseDictRelativeFromDetail, which CDictRelativeWin::OnOpen installs as this window's
  // callback.
  GoBack();
  return true;
}

void CDictRelativeDetail::Prepare() {
  // ShowDictRelativeDetail has already tried one build; this repeats it on each step until it
  // reports success, then stops, so a finished panel is not rebuilt. The war panel does the same
  // through pictureShown.
  if (charaHidden == 0 && charaBuilt == 0) {
    charaBuilt = BuildDictCharaPanel(value, &charaPanel, false, true, kDictPanelOrigin) ? 1 : 0;
  }
  if (warHidden == 0) {
    if (warPanel.pictureShown == 0) BuildDictWarPanel(&warPanel, kDictPanelOrigin, value, true);
    StepDictWarPanel(&warPanel);
  }
  if (wordHidden == 0) StepDictWordPanel(&wordPanel);
}

void CDictRelativeDetail::QueueContents() {
  if (charaHidden == 0) QueueDictCharaPanel(&charaPanel);
  if (warHidden == 0) QueueDictWarPanel(&warPanel);
  if (wordHidden == 0) QueueDictWordPanel(&wordPanel);
}

void CDictRelativeDetail::OpenClose(bool open, bool immediate) {
  CDictBaseWindow::OpenClose(open, immediate);
  if (open) SetCurFrameMessageOwner(kDictRelativeDetailMessage, false);
}

void ShowDictRelativeDetail(const DictLink* record, CDictRelativeDetail* detail) {
  if (detail == nullptr) return;
  const DictLink link = ReadLink(record);
  detail->kind = link.kind;
  detail->value = link.value;
  // All three panels are hidden before one is chosen, so at most one is visible, and a null or
  // unknown link leaves the detail empty. Clearing charaBuilt lets Prepare build again for the new
  // value.
  detail->charaHidden = 1;
  detail->warHidden = 1;
  detail->wordHidden = 1;
  detail->charaBuilt = 0;
  if (record == nullptr) return;
  switch (link.kind) {
    case kDictLinkChara:
      detail->charaHidden = 0;
      detail->charaBuilt = BuildDictCharaPanel(link.value, &detail->charaPanel, false, true, kDictPanelOrigin) ? 1 : 0;
      return;
    case kDictLinkWar:
      detail->warHidden = 0;
      BuildDictWarPanel(&detail->warPanel, kDictPanelOrigin, link.value, true);
      return;
    case kDictLinkWord:
      detail->wordHidden = 0;
      BuildDictWordPanel(link.value, &detail->wordPanel, kDictPanelOrigin, true);
      return;
    default:
      return;
  }
}

// ---------------------------------------------------------------- the window ---

void CDictRelativeWin::OnOpen() {
  // Only an idle detail is linked, so it is not appended to the chain a second time.
  if (detail.IsIdle()) {
    AppendToChain(this, &detail);
    (void)detail.RestartFromIdle();
  }
  SetWindowCallback(&detail, this, &CloseDictRelativeFromDetail);
  SetUpList(&list);
  // Set-up leaves the window without links, so it refuses to open until FillDictRelativeWin has
  // run after this point.
  linkCount = 0;
  opened = 0;
  dim.x0 = 0.0f;
  dim.y0 = 0.0f;
  dim.x1 = 1280.0f;
  dim.y1 = 720.0f;
  dim.colour = ToLinearColor(0, 0, 0, 125);
  // The blend and shader mode fields are cleared before the new mode is OR-ed in, otherwise old
  // bits would mix with it; the other header bits stay.
  dim.header = (dim.header & ~kBlendBits & ~(0xFFu << kPrimShaderModeShift)) |
               (kPrimShaderModeUntextured << kPrimShaderModeShift);
  dim.SetHidden(false);
}

void CDictRelativeWin::OnClose() {
  // The menu lends its pool anew at its next set-up: a block kept past
  // this point would be handed out twice.
  ListCtrlReset(&list);
  list.block = nullptr;
  // The detail is made idle before it leaves the chain, which is the state OnOpen looks for when
  // it links it again.
  if (!detail.IsIdle()) detail.CloseToIdle();
  RemoveFromChain(this, &detail);
  ClearWindowCallback(&detail);
}

void CDictRelativeWin::AfterUpdate() {
  list.busy = busy;
  ListCtrlUpdate(&list);
}

void CDictRelativeWin::QueueContents() {
  // Queued first so that the list and the heading are drawn over the darkened screen.
  PushDrawEntry(&dim, &dim + 1, kLayer);
  DrawDictList(&list);
  PushDrawEntry(&list.heading, &list.heading + 1, kLayer);
  PushDrawEntry(&list.headingCells[0], &list.headingCells[kDictRelativeHeadingGlyphs], kLayer);
}

void CDictRelativeWin::OpenClose(bool open, bool immediate) {
  if (open) {
    // Returns before anything is saved, so opened stays as it was and a later close has nothing to
    // give back.
    if (linkCount <= 0) return;
    CDictBaseWindow::OpenClose(true, immediate);
    // The owner and the focus are read before this window replaces them. The detail's own
    // OpenClose below then sets its message owner after the 17 set here.
    savedMessage = GetCurFrameMessageOwner();
    CUIWindow** focus = GetCurrentFrameFocusSlot();
    savedFocus = focus != nullptr ? *focus : nullptr;
    SetCurFrameMessageOwner(kDictRelativeMessage, false);
    opened = 1;
    SetFocusWindow(true);
    ShowDictRelativeDetail(CurrentLink(list), &detail);
    detail.OpenClose(true, immediate);
    return;
  }
  CDictBaseWindow::OpenClose(false, immediate);
  // The saved values are given back once per opening; a further close finds opened at 0 and leaves
  // the message and focus of whoever has them now.
  if (opened != 0) {
    if (GetCurFrameMessageOwner() != savedMessage) SetCurFrameMessageOwner(savedMessage, false);
    if (savedFocus != nullptr) {
      savedFocus->SetFocusWindow(true);
    } else {
      SetFocusWindow(false);
    }
    opened = 0;
  }
  detail.OpenClose(false, immediate);
}

bool CDictRelativeWin::Input() {
  const int32_t before = list.tab.current;
  const void* record = ListCurrentRecord(&list);
  if (HandleDictListInput(&list)) {
    // The tab is compared as well as the record, because a new tab can leave the same link under
    // the cursor, for instance when the first link is a character and the tab goes from all to
    // characters.
    if (record != ListCurrentRecord(&list) || before != list.tab.current) {
      ShowDictRelativeDetail(CurrentLink(list), &detail);
    }
    return true;
  }
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads == nullptr || !IsMaskBPressed(pads)) return false;
  PlayUiSe5();
  // The opener's callback runs while this window still holds the saved message and focus;
  // OpenClose then puts them back, so the restored values are the last ones set.
  GoBack();
  OpenClose(false, false);
  return true;
}

// ------------------------------------------------------- filling and showing ---

void FillDictRelativeWin(CDictRelativeWin* window, const uint8_t* block) {
  if (window == nullptr) return;
  window->linkCount = CountDictLinks(block);
  FillDictRelativeList(&window->list, block);
}

void CloseDictRelativeFromDetail(void* object) {
  auto* window = static_cast<CDictRelativeWin*>(object);
  if (window == nullptr) return;
  window->detail.OpenClose(false, false);
  if (CFrame* frame = CurrentFrame()) frame->ResetMessageState(false);
  // Keeps the window marked as open, so that its own close still restores the message owner and
  // focus saved at opening.
  window->opened = 1;
  window->SetFocusWindow(true);
}

void FillDictRelatedWindow(CDictBaseWindow* related, const uint8_t* block) {
  // The cast gives null for a null pointer as well as for another window type, so both are passed
  // over.
  if (auto* window = dynamic_cast<CDictRelativeWin*>(related)) FillDictRelativeWin(window, block);
}
