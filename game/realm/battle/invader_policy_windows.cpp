#include "game/realm/battle/invader_policy_windows.h"

// Sections: the notice's contents, the notice, the control.

#include "engine/core/format_text.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/record_text_getters.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/battle/battle_window_layout.h"
#include "game/realm/realm_accessors.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr int32_t kInfluences = 40;
constexpr int32_t kLandCount = 24;
constexpr int32_t kCampaignTurn = 0;
constexpr int32_t kSourceLandByte = 0;
constexpr int32_t kTargetLandByte = 1;
constexpr int32_t kCodeDecide = 1;
constexpr float kNoticeX = 10.0f;
constexpr float kNoticeY = 142.0f;
constexpr float kNoticeWidth = 520.0f;
constexpr float kNoticeHeight = 200.0f;
constexpr float kGlyph = 22.0f;
constexpr int32_t kTextColour = 1;
// The fonts: leader, year, month, land; the others stay empty.
constexpr int32_t kLeaderFont = 0;
constexpr int32_t kYearFont = 1;
constexpr int32_t kMonthFont = 2;
constexpr int32_t kLandFont = 3;
constexpr Point2D kFontPlaces[4] = {{24.0f, 40.0f}, {24.0f, 80.0f}, {120.0f, 80.0f}, {24.0f, 120.0f}};

void LayOut(CPrimFont* font, Point2D at, const char* text) {
  (void)LayOutWindowText(font, at, kGlyph, kTextColour, TEXT_ALIGN_LEFT, text);
}

int32_t PlayerInfluence() {
  const int32_t officer = GetPlayerOfficerIndex();
  return officer >= 0 ? GetOfficerInfluence(officer) : -1;
}

// Display only: every land in its holder's colour, none lit, and the
// invasion the influence plans as the one arrow. An influence outside
// 0..39 has no plan to show, so the map shows no arrow.
void ShowInvasionOnMap(CLandMap* map, int32_t influence) {
  map->mode = 0;
  map->highlightMode = 1;
  SetLandMaskAll(map, true);
  ClearGlowLands(&map->view);
  ClearArrows(&map->view);
  const InfluenceState* campaign =
      influence >= 0 && influence < kInfluences ? GetInfluenceState(GetInfluenceRecord(GetInfluenceTable(), influence))
                                                : nullptr;
  if (campaign != nullptr) {
    AddArrow(&map->view, GetInfluenceLandByte(campaign, kSourceLandByte),
                    GetInfluenceLandByte(campaign, kTargetLandByte));
  }
  map->view.showArrows = 1;
}

// The leader, the year and month and the land of a planned invasion, in
// the notice whose corner is `origin`; the spare fonts stay hidden.
void LayOutInvaderPlan(InvaderNoticePrims* p, const InvaderNoticeContent& shown, Point2D origin) {
  const OfficerRecord* leader = GetRealmOfficer(shown.officer);
  const auto at = [origin](int32_t font) {
    return Point2D{origin.x + kFontPlaces[font].x, origin.y + kFontPlaces[font].y};
  };
  LayOut(&p->fonts[kLeaderFont], at(kLeaderFont),
         leader != nullptr ? GetOfficerName(leader) : GetSystemText(kInvalidNameRow));
  char number[16];
  FormatText(number, sizeof number, "%d", shown.year);
  LayOut(&p->fonts[kYearFont], at(kYearFont), number);
  FormatText(number, sizeof number, "%d", shown.month);
  LayOut(&p->fonts[kMonthFont], at(kMonthFont), number);
  const bool landValid = shown.land >= 0 && shown.land < kLandCount;
  LayOut(&p->fonts[kLandFont], at(kLandFont), landValid ? GetLandName(shown.land) : GetSystemText(kInvalidNameRow));
  for (int32_t i = kLandFont + 1; i < kInvaderNoticeFonts; ++i) p->fonts[i].SetHidden(true);
}

}  // namespace

// --------------------------------------------------------- the notice's contents ---

InvaderNoticeContent GetInvaderNoticeContent(int32_t influence) {
  InvaderNoticeContent content;
  if (influence < 0 || influence >= kInfluences) return content;
  InfluenceState* campaign = GetInfluenceState(GetInfluenceRecord(GetInfluenceTable(), influence));
  if (campaign == nullptr) return content;
  const int32_t month = GetInfluenceCount(campaign, kCampaignTurn);
  if (month < 1 || month > kInvasionPlanLastMonth) return content;
  const RealmCalendarBlock* calendar = GetRealmCalendarBlock();
  content.officer = GetInfluenceStateOfficer(campaign);
  content.year = GetRealmYearOfMonth(calendar != nullptr ? calendar->baseYear : 0, month);
  content.month = GetRealmMonthIndex(month) + 1;
  content.land = GetInfluenceLandByte(campaign, kTargetLandByte);
  return content;
}

// ------------------------------------------------------------------ the notice ---

void ReleaseInvaderNoticePrims(InvaderNoticePrims* prims) {
  for (int32_t i = kInvaderNoticeFonts - 1; i >= 0; --i) prims->fonts[i].Reset();
  for (int32_t i = 1; i >= 0; --i) prims->frames[i].Reset();
}

void CDominyInvaderPolicyNoticeWindow::SetUp() {
  x = kNoticeX;
  y = kNoticeY;
  // The open and close animations scale about the window's rectangle: it
  // spans the frame that DrawContents draws.
  width = kNoticeWidth;
  height = kNoticeHeight;
}

void CDominyInvaderPolicyNoticeWindow::DrawContents() {
  shown = GetInvaderNoticeContent(PlayerInfluence());
  InvaderNoticePrims& p = prims;
  SetupSheetSprite152(&p.frames[0], Point2D{x, y}, Point2D{kNoticeWidth, kNoticeHeight});
  SetupSheetSprite141(&p.frames[1], Point2D{x + 12.0f, y + 30.0f}, Point2D{kNoticeWidth - 24.0f, kNoticeHeight - 42.0f});
  // Without a planned invasion the frame shows empty: no leader, no
  // "0" for the year and month, no land.
  if (shown.month == 0) {
    for (CPrimFont& font : p.fonts) font.SetHidden(true);
  } else {
    LayOutInvaderPlan(&p, shown, Point2D{x, y});
  }
  if (!Is2DDrawListFull()) PushDrawEntry(&p.frames[0], &p + 1, kDrawLayerAll);
}

// ----------------------------------------------------------------- the control ---

void CDominyInvaderPolicyCtrlWindow::SetUp() {
  landMap.SetUp();
  landMap.x = kInvaderPolicyMapX;
  landMap.y = kInvaderPolicyMapY;
  notice.SetUp();
  notice.x = kInvaderPolicyNoticeX;
  notice.y = kInvaderPolicyNoticeY;
  if (!IsChild(&landMap)) AddChild(&landMap);
  if (!IsChild(&notice)) AddChild(&notice);
  notice.eventTarget = this;
  notice.eventHandler = &NoticeInput;
  SetInputChild(&notice);
}

void CDominyInvaderPolicyCtrlWindow::Open(int32_t show, int32_t, int32_t) {
  if (show == 0) {
    notice.Deactivate(CloseKindOf(notice));
    landMap.Deactivate(CloseKindOf(landMap));
    return;
  }
  notice.shown = InvaderNoticeContent{};
  notice.Activate(OpenKindOf(notice));
  landMap.Activate(OpenKindOf(landMap));
  ShowInvasionOnMap(&landMap, PlayerInfluence());
}

void CDominyInvaderPolicyCtrlWindow::NoticeInput(void* object, int32_t code) {
  auto* control = static_cast<CDominyInvaderPolicyCtrlWindow*>(object);
  if (control != nullptr && code == kCodeDecide) control->acceptListener.Call();
}
