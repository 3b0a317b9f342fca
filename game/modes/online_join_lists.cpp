/*
 * Fills in the behaviour of the lobby's officer list and room list. A room line keeps an owner
 * name, a land and a kind; its update resets them, and its draw turns them into strings and lays
 * these out in three columns. The heads read the same column tables as the lines, so moving a
 * column there moves both together.
 */
#include "game/modes/online_join_lists.h"

// Sections: the officer list, the room list.

#include <cstdio>

#include "game/app/platform_utilities.h"
#include "game/modes/online_join_file_list.h"
#include "game/data/tables/text_tables.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"

namespace {

constexpr int32_t kOjRoomOwnerRole = 0;
constexpr int32_t kOjRoomLandFirstText = 22686;
// Indexed by room kind, so the order matters: kind 5 shows text 423.
constexpr int32_t kOjRoomKindTexts[kOnlineJoinRoomKinds] = {14, 15, 16, 17, 18, 423};
constexpr int32_t kOjRoomChosenColour = 0;
constexpr int32_t kOjRoomOtherColour = 4;
constexpr int32_t kOjRoomShadow = 14;
constexpr float kOjRoomGlyph = 22.0f;
// The three columns: owner, land, kind; their heads stand over them.
constexpr float kOjRoomColumnX[3] = {36.0f, 283.0f, 500.0f};
// Each of the first two columns stops 17 pixels short of the next: 36 + 230 = 266 against 283, and
// 283 + 200 = 483 against 500.
constexpr float kOjRoomColumnWidth[3] = {230.0f, 200.0f, 120.0f};
constexpr float kOjRoomLineTextY = 14.0f;
constexpr float kOjRoomHeadY = 7.0f;
constexpr int32_t kOjRoomHeadTexts[3] = {351, 695, 103};

void OjLayOutRoomText(CPrimFont* font, float x, float y, float width, int32_t colour, const char* text) {
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{x, y}, TextPoint{kOjRoomGlyph, kOjRoomGlyph}, colour, 0, kOjRoomShadow);
  font->SetString(&context, text != nullptr ? text : "", false, width);
  font->SetHidden(false);
}

}  // namespace

// ========================================================= the officer list

void COnlineJoinFileListWin::SetUp() {
  CListWindow::SetUp();
  RebuildList();
}

void COnlineJoinFileListWin::OnActivate() { RefreshOnlineJoinFileList(Data()); }

// ============================================================ the room list

int32_t& OnlineJoinRoomCount() {
  // Callers get a reference to this one counter, so a write through it is seen by the room filter
  // on its next call.
  static int32_t count = 0;
  return count;
}

namespace UiFilteringFunc {
namespace RoomSel {
bool IsMatchCategory(int32_t room, int32_t) { return room < 0 && OnlineJoinRoomCount() != 0; }
}  // namespace RoomSel
}  // namespace UiFilteringFunc

// The result borrows the owner pointer instead of copying the name, so the caller's buffer must
// outlive it. Land 3 gives text 22689, while land 24 fails the range check and stays empty.
OnlineJoinRoomTexts DescribeOnlineJoinRoom(const char* owner, int32_t land, int32_t kind) {
  OnlineJoinRoomTexts texts{owner != nullptr ? owner : "", "", ""};
  if (land >= 0 && land < kOnlineJoinRoomLands) texts.land = GetMainText(kOjRoomLandFirstText + land);
  if (kind >= 0 && kind < kOnlineJoinRoomKinds) texts.kind = GetSystemText(kOjRoomKindTexts[kind]);
  return texts;
}

void CUiLineOnlineJoinRoomSel::Update() {
  // The name is cut to 15 characters plus the terminator when it is longer than the buffer.
  std::snprintf(owner, sizeof owner, "%s", GetOnlineRoomRoleText(kOjRoomOwnerRole));
  land = -1;
  kind = -1;
}

void CUiLineOnlineJoinRoomSel::Draw() {
  const OnlineJoinRoomTexts shown = DescribeOnlineJoinRoom(owner, land, kind);
  const char* column[3] = {shown.owner, shown.land, shown.kind};
  const int32_t colour = cursor ? kOjRoomChosenColour : kOjRoomOtherColour;
  for (int32_t i = 0; i < 3; ++i) {
    OjLayOutRoomText(&texts[i], x + kOjRoomColumnX[i], y + kOjRoomLineTextY, kOjRoomColumnWidth[i], colour, column[i]);
  }
  // The end pointer is one past the third text. When the draw list is full, the line is left out
  // for this pass.
  if (!Is2DDrawListFull()) PushDrawEntry(&texts[0], &texts[3], 0);
}

void CUiIndexOnlineJoinRoomSel::SetUp() {
  for (int32_t i = 0; i < 3; ++i) {
    ListIndexEntry& entry = entryStore[i];
    entry.x = kOjRoomColumnX[i];
    entry.y = kOjRoomHeadY;
    entry.width = kOjRoomColumnWidth[i];
    entry.glyphSize = TextPoint{kOjRoomGlyph, kOjRoomGlyph};
  }
}

// The text tables may load after the list is built.
void CUiIndexOnlineJoinRoomSel::BeforeDraw() {
  for (int32_t i = 0; i < 3; ++i) entryStore[i].text = GetSystemText(kOjRoomHeadTexts[i]);
}
