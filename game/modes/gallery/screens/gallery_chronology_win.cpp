#include "game/modes/gallery/screens/gallery_chronology_win.h"

#include "engine/core/format_text.h"
#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/player_block.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/chronology/chronology_build.h"
#include "game/ui/command_menu_window.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "sound/managers/se_manager.h"

namespace {

constexpr int32_t kEventDecide = 1;
constexpr int32_t kEventCancel = 2;
constexpr int32_t kEventUp = 13;
constexpr int32_t kEventDown = 14;
// Show-part kinds of the two lists: the display's plain activation, the
// record list's return from the display and the display's deactivation.
constexpr int32_t kListActivateKind = 0;
constexpr int32_t kListReturnKind = 1;
constexpr int32_t kListDeactivateKind = 13;
constexpr int32_t kCountSuffixRow = 332;
constexpr int32_t kLineEnabledColour = 0;
constexpr int32_t kLineDisabledColour = 4;
constexpr int32_t kShadowColour = 14;
constexpr float kGlyph = 24.0f;
constexpr float kTextY = 14.0f;
constexpr float kNameX = 22.0f;
constexpr float kTitleX = 190.0f;
constexpr float kCountX = 478.0f;
constexpr uint32_t kCountBytes = 64;

void SetLineText(CPrimFont* font, float x, float y, int32_t colour, int32_t alignment, const char* text) {
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{x, y}, TextPoint{kGlyph, kGlyph}, colour, 0, kShadowColour);
  context.alignment = alignment;
  font->SetString(&context, text != nullptr ? text : "", false, 0.0f);
  font->SetHidden(false);
}

}  // namespace

const PlayerBlock* GetGalleryChronicle(int32_t record) {
  const GameProgressData* data = GetGameProgressData();
  if (data == nullptr || record < 0 || record >= kGalleryChronicleCount) return nullptr;
  return &data->copies[0].playerBlocks[record];
}

// ----------------------------------------------------------- the record list ---

namespace UiFilteringFunc {
namespace Chronology {

bool IsMatchCategory(int32_t record, int32_t) { return record >= 0 && record < kGalleryChronicleCount; }

}  // namespace Chronology
}  // namespace UiFilteringFunc

void CUiLineChronology::Draw() {
  const PlayerBlock* chronicle = GetGalleryChronicle(item);
  if (!HasPlayerBlockOfficerD(chronicle)) return;
  const int32_t colour = disabled ? kLineDisabledColour : kLineEnabledColour;
  char count[kCountBytes];
  FormatText(count, sizeof count, "%w%s", static_cast<int32_t>(chronicle->valueD), GetSystemText(kCountSuffixRow));
  SetLineText(&texts[0], x + kNameX, y + kTextY, colour, TEXT_ALIGN_LEFT,
              GetPlayerBlockText(chronicle, PLAYER_BLOCK_NAME_D));
  SetLineText(&texts[1], x + kTitleX, y + kTextY, colour, TEXT_ALIGN_LEFT, GetMainTextRow22286(chronicle->valueE));
  SetLineText(&texts[2], x + kCountX, y + kTextY, colour, TEXT_ALIGN_RIGHT, count);
  PushDrawEntry(&texts[0], &texts[2] + 1, 0);
}

void CUiIndexChronology::SetUp() {
  struct Column {
    float x;
    int32_t row;
    int32_t alignment;
  };
  constexpr Column kColumns[3] = {{55.0f, 232, TEXT_ALIGN_LEFT}, {224.0f, 577, TEXT_ALIGN_LEFT},
                                  {493.0f, 913, TEXT_ALIGN_RIGHT}};
  ListIndexEntry& box = entryStore[0];
  box.framed = true;
  box.width = 562.0f;
  for (int32_t i = 0; i < 3; ++i) {
    ListIndexEntry& entry = entryStore[i + 1];
    entry.x = kColumns[i].x;
    entry.y = 7.0f;
    entry.text = GetSystemText(kColumns[i].row);
    entry.alignment = kColumns[i].alignment;
    entry.glyphSize = TextPoint{kGlyph, kGlyph};
  }
}

// ----------------------------------------------------------------- the window ---

void CGalleryChronologyWin::LinkChildren() {
  slideKind = kGallerySlideSide;
  messageOwner = kGalleryChronologyMessage;
  guideRow = kGalleryChronologyGuideRow;
  recordList.SetUp();
  recordList.x = kGalleryChronologyListX;
  recordList.y = kGalleryChronologyListY;
  recordList.eventTarget = this;
  recordList.eventHandler = &OnGalleryChronologyEvent;
  recordList.RebuildList();
  AppendToChain(this, &recordList);
  display.SetUp();
  display.eventTarget = this;
  display.eventHandler = &OnGalleryChronologyEvent;
  AppendToChain(this, &display);
  BuildChronology(GetGalleryChronicle(0), &display.listObject);
  displayOpen = 0;
}

void CGalleryChronologyWin::TearDown() {
  RemoveFromChain(this, &recordList);
  RemoveFromChain(this, &display);
  recordList.eventTarget = nullptr;
  recordList.eventHandler = nullptr;
  display.eventTarget = nullptr;
  display.eventHandler = nullptr;
}

void CGalleryChronologyWin::Open(bool immediate) {
  recordList.Activate(GetMenuCursorKind(true));
  CGallerySubMenuWin::Open(immediate);
  ApplyGuides(true, false);
  SetCurFrameMessageOwner(kGalleryChronologyListMessage, false);
}

void CGalleryChronologyWin::Close(bool immediate) {
  ApplyGuides(false, false);
  CGallerySubMenuWin::Close(immediate);
  recordList.Deactivate(GetMenuCursorKind(false));
}

bool CGalleryChronologyWin::Input() {
  if (recordList.Input()) return true;
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads == nullptr || !IsMaskBPressed(pads)) return false;
  PlayUiSe5();
  Finish();
  return true;
}

void OpenGalleryChronicleDisplay(CGalleryChronologyWin* window) {
  if (window == nullptr) return;
  window->recordList.Deactivate(GetMenuCursorKind(false));
  window->display.Activate(kListActivateKind);
  window->display.SetFocusWindow(true);
  SetCurFrameMessageOwner(kGalleryChronologyDisplayMessage, false);
}

void OnGalleryChronologyEvent(void* target, int32_t event) {
  auto* window = static_cast<CGalleryChronologyWin*>(target);
  if (window == nullptr) return;
  switch (event) {
    case kEventDecide:
      if (window->displayOpen != 0) return;
      OpenGalleryChronicleDisplay(window);
      window->displayOpen = 1;
      return;
    case kEventCancel:
      if (window->displayOpen != 0) {
        window->displayOpen = 0;
        window->recordList.Activate(kListReturnKind);
        window->recordList.SetFocusWindow(true);
        window->display.Deactivate(kListDeactivateKind);
        SetCurFrameMessageOwner(kGalleryChronologyListMessage, false);
        return;
      }
      PlayUiSe5();
      window->Finish();
      return;
    case kEventUp:
    case kEventDown:
      if (window->displayOpen == 0) {
        BuildChronology(GetGalleryChronicle(window->recordList.GetCurrentItem()), &window->display.listObject);
      }
      return;
    default: return;
  }
}
