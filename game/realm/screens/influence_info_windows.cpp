/*
 * Draws a list of influences, two detail pages and a highlighted land map, and carries one
 * selection through them. SetUp places and joins the children; each opening then rebuilds the
 * list, computes the incomes and shows the current page. From there the list reports codes to
 * OnInfluenceListEvent, which hands the list's current item to the visible page and relights the
 * map. The economy page looks up funds and facilities on each draw, while the relations page keeps
 * lists picked by Load, so a new influence has to reach it through Load.
 */
#include "game/realm/screens/influence_info_windows.h"

#include <cstdio>

#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_utility_routines.h"
#include "game/realm/screens/realm_text_lookups.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/prim_font.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/ui_services.h"
#include "game/ui/window_sheet.h"

// Sections: shared helpers, the list, the pages, the window.

namespace {

constexpr int32_t kLayer = 0;
// The realm's icon sheets: the first holds the land marks and the funds
// pictograms, the second the level and position marks.
constexpr int32_t kRealmIconSheet = WINDOW_SHEET_COMMON;
constexpr int32_t kLandMarkIcon = 9;
// Funds words 0, 2, 1 are shown in this order beside these pictograms.
constexpr int32_t kFundsIcons[3] = {12, 11, 10};
constexpr int32_t kSeparatorEntry = 243;
constexpr float kSeparatorHeight = 4.0f;

constexpr int32_t kEmptySlotRow = 23;
constexpr int32_t kOfficerCaptionRow = 944;
constexpr int32_t kFundsRow = 731;
constexpr int32_t kIncomeRow = 759;
constexpr int32_t kFacilitiesRow = 843;
// Base to which a kind 1..7 is added: kind 1 reads row 16152 and kind 7 row 16158.
constexpr int32_t kFirstFacilityNameRow = 16151;
constexpr int32_t kAlliesRow = 945;
constexpr int32_t kFriendliestRow = 946;
constexpr int32_t kHostileRow = 947;
constexpr int32_t kTermUnitRow = 948;

constexpr float kEconomyX = 633.0f;
constexpr float kEconomyY = 341.0f;
constexpr float kRelationsX = 583.0f;
constexpr float kRelationsY = 341.0f;

constexpr int32_t kCodeCancel = 2;
constexpr int32_t kCodePage = 3;
constexpr int32_t kCodeFirstMove = 13;
constexpr int32_t kCodeLastMove = 16;

// The overview's layout and transitions.
constexpr float kMapX = 753.0f;
constexpr float kMapY = 136.0f;
constexpr float kListX = 97.0f;
constexpr float kListY = 136.0f;
constexpr float kListWidth = 334.0f;
constexpr float kListHeight = 52.0f;
constexpr int32_t kListOpenKind = 5;
constexpr int32_t kListCloseKind = 18;

bool IsInfluence(int32_t n) { return n >= 0 && n < kInfluenceInfoItems; }

Point2D At(float x, float y) { return Point2D{x, y}; }

void PutText(CPrimFont* font, float x, float y, const char* text, float glyph, int32_t colour,
             TEXT_ALIGN_ID align = TEXT_ALIGN_LEFT) {
  QueueFontText(font, x, y, glyph, colour, align, text, 0.0f);
}

void PutNumber(CPrimFont* font, float x, float y, const char* format, int32_t value, float glyph, int32_t colour,
               TEXT_ALIGN_ID align = TEXT_ALIGN_LEFT) {
  char text[32];
  std::snprintf(text, sizeof(text), format, value);
  PutText(font, x, y, text, glyph, colour, align);
}

void PutSprite(CPrimSprt* sprite, int32_t sheet, int32_t entry, float x, float y) {
  SetSheetSprite(sprite, sheet, entry, At(x, y), 1.0f);
  PushDrawEntry(sprite, sprite + 1, kLayer);
}

void PutSeparator(CPrimSprt* sprite, float x, float y, float width) {
  SetSheetSprite(sprite, WINDOW_SHEET_COMMON, kSeparatorEntry, At(x, y), 1.0f);
  // The far corner is rewritten after SetSheetSprite has placed the sprite and before it is
  // queued, so the line gets the caller's width and a height of 4 whatever the size of the sheet
  // entry.
  sprite->x1 = sprite->x0 + width;
  sprite->y1 = sprite->y0 + kSeparatorHeight;
  PushDrawEntry(sprite, sprite + 1, kLayer);
}

void PutFrame(CPrimStretch9* frame, float x, float y, float width, float height) {
  SetupSheetSprite141(frame, At(x, y), Point2D{width, height});
  PushDrawEntry(frame, frame + 1, kLayer);
}

void PutPlate(CPrimStretch9* plate, float x, float y, float width, float height) {
  SetupSheetSprite142(plate, At(x, y), Point2D{width, height});
  PushDrawEntry(plate, plate + 1, kLayer);
}

// The funds words in screen order: 0, 2, 1.
int32_t FundsWord(const CounterBlock& block, int32_t column) {
  switch (column) {
    case 0: return block.counter0;
    case 1: return block.counter2;
    default: return block.counter1;
  }
}

// The influences whose keys are above 0, largest key first, a lower
// number first among equal keys, into `slots` (-1 past the last); each
// chosen key drops to 0.
void PickByKey(int32_t keys[kInfluenceInfoItems], int32_t* slots, int32_t count) {
  // One full pass over the keys per slot. The caller's array is used up on the way, so it has to
  // be a scratch copy. With keys 5, 9, 5 for influences 1, 2, 3 and the rest 0, four slots become
  // 2, 1, 3, -1.
  for (int32_t slot = 0; slot < count; ++slot) {
    int32_t best = -1;
    int32_t bestKey = 0;
    for (int32_t j = 0; j < kInfluenceInfoItems; ++j) {
      // The strict comparison against a start of 0 does two jobs: a key of 0 cannot be chosen, and
      // the first of several equal keys stays the best.
      if (keys[j] > bestKey) {
        best = j;
        bestKey = keys[j];
      }
    }
    slots[slot] = best;
    // Takes the winner out of the following passes; without this each slot would receive the same
    // influence.
    if (best >= 0) keys[best] = 0;
  }
}

void OnInfluenceListEventThunk(void* window, int32_t code) {
  // SetUp pairs this function with its own `this` as the event target. The cast back from void*
  // holds only while that target is a CDominyInfoAllianceWindow.
  if (window != nullptr) static_cast<CDominyInfoAllianceWindow*>(window)->OnInfluenceListEvent(code);
}

}  // namespace

// ------------------------------------------------------------------ the list

void CUiLineInfluenceInfo::Draw() {
  const int32_t n = static_cast<int32_t>(item);
  // An item outside 0..39 queues nothing, and its number does not reach the name and count lookups
  // below.
  if (!IsInfluence(n)) return;
  const int32_t colour = cursor ? 0 : 4;
  PutText(&name, x + 20.0f, y + 14.0f, FormatInfluenceName(n), 24.0f, colour);
  // Right-aligned, so x + 225 is where the land counts end, not where they start; the officer
  // counts end at x + 296 in the same way.
  PutNumber(&lands, x + 225.0f, y + 14.0f, "%2d", CountInfluenceLands(n), 24.0f, colour, TEXT_ALIGN_RIGHT);
  PutNumber(&officers, x + 296.0f, y + 14.0f, "%2d", CountInfluenceOfficersInPlay(n), 24.0f, colour,
            TEXT_ALIGN_RIGHT);
}

void CUiIndexInfluenceInfo::BeforeDraw() {
  SetupSheetSprite152(&plate, At(x + 5.0f, y), Point2D{324.0f, 36.0f});
  PushDrawEntry(&plate, &plate + 1, kLayer);
  PutSprite(&landMark, kRealmIconSheet, kLandMarkIcon, x + 192.0f, y + 7.0f);
  PutText(&officerCaption, x + 240.0f, y + 6.0f, GetSystemText(kOfficerCaptionRow), 24.0f, 0);
}

// ----------------------------------------------------------------- the pages

void CountInfluenceFacilities(int32_t a, int32_t counts[kInfluenceInfoFeatureKinds]) {
  for (int32_t k = 0; k < kInfluenceInfoFeatureKinds; ++k) counts[k] = 0;
  if (!IsInfluence(a)) return;
  for (int32_t land = 0; land < kLandCount; ++land) {
    // GetLandHolderInfluence answers -1 for a holder without a person.
    if (GetLandHolderInfluence(land) != a) continue;
    const LandRecord* record = GetLandRecord(land);
    // A land has two facility slots and each counts for itself, so one land with the same kind in
    // both adds 2 to that kind.
    for (int32_t slot = 0; slot < 2; ++slot) {
      const int32_t kind = GetLandByte(record, slot);
      // Kinds start at 1 and the array at 0: kind 3 raises counts[2]. The range test keeps 0 and
      // values above 7 from writing outside the array.
      if (kind >= 1 && kind <= kInfluenceInfoFeatureKinds) ++counts[kind - 1];
    }
  }
}

void CDominyAllianceInfo063::DrawContents() { DrawInfluenceEconomyPage(this); }

void DrawInfluenceEconomyPage(CDominyAllianceInfo063* page) {
  if (page == nullptr) return;
  const int32_t a = page->influence;
  const CounterBlock* incomeTable = page->incomeTable;
  // Tested before anything is queued, so a page without a valid influence or table stays wholly
  // blank instead of showing an empty frame. It also bounds the index into incomeTable below,
  // which needs an entry for each influence 0..39.
  if (!IsInfluence(a) || incomeTable == nullptr) return;
  CPrimStretch9& frame = page->frame;
  CPrimStretch9* plates = page->plates;
  CPrimSprt& headingLine = page->headingLine;
  CPrimFont* headings = page->headings;
  CPrimSprt* pictograms = page->pictograms;
  CPrimFont* amounts = page->amounts;
  CPrimSprt* featureLines = page->featureLines;
  CPrimFont* featureNames = page->featureNames;
  CPrimFont* featureCounts = page->featureCounts;
  const float ox = kEconomyX;
  const float oy = kEconomyY;
  PutFrame(&frame, ox, oy, 504.0f, 286.0f);
  PutPlate(&plates[0], ox + 16.0f, oy + 16.0f, 473.0f, 73.0f);
  PutPlate(&plates[1], ox + 16.0f, oy + 90.0f, 473.0f, 180.0f);
  PutSeparator(&headingLine, ox + 19.0f, oy + 52.0f, 467.0f);
  PutText(&headings[0], ox + 23.0f, oy + 25.0f, GetSystemText(kFundsRow), 22.0f, 2);
  PutText(&headings[1], ox + 23.0f, oy + 61.0f, GetSystemText(kIncomeRow), 22.0f, 2);
  PutText(&headings[2], ox + 23.0f, oy + 97.0f, GetSystemText(kFacilitiesRow), 22.0f, 2);

  InfluenceRecord* record = GetInfluenceRecord(GetInfluenceTable(), a);
  const CounterBlock* funds = GetInfluenceResources(record);
  // Stands in when the record yields no funds, so the row shows three zeros instead of reading
  // through a null pointer.
  const CounterBlock none{0, 0, 0};
  // Each pass fills one column of both rows: prims 0..2 are the funds, 3..5 the income 36 lower.
  // Columns lie 114 apart, so the amounts start at ox + 162, 276 and 390.
  for (int32_t i = 0; i < 3; ++i) {
    const float column = 114.0f * static_cast<float>(i);
    PutSprite(&pictograms[i], kRealmIconSheet, kFundsIcons[i], ox + 134.0f + column, oy + 21.0f);
    PutNumber(&amounts[i], ox + 162.0f + column, oy + 26.0f, "%d", FundsWord(funds != nullptr ? *funds : none, i),
              20.0f, 4);
    PutSprite(&pictograms[3 + i], kRealmIconSheet, kFundsIcons[i], ox + 134.0f + column, oy + 57.0f);
    PutNumber(&amounts[3 + i], ox + 162.0f + column, oy + 62.0f, "%d", FundsWord(incomeTable[a], i), 20.0f, 4);
  }

  int32_t counts[kInfluenceInfoFeatureKinds];
  CountInfluenceFacilities(a, counts);
  for (int32_t k = 1; k <= kInfluenceInfoFeatureKinds; ++k) {
    // Kinds 1..5 fill the left column from the top and 6..7 the right one. Kind 5 is the fifth row
    // on the left, ry = 341 + 124 + 144 = 609; kind 6 starts again at the top right, ry = 465.
    const bool right = k >= 6;
    const float rx = ox + (right ? 331.0f : 136.0f);
    const float ry = oy + 124.0f + 36.0f * static_cast<float>(right ? k - 6 : k - 1);
    PutSeparator(&featureLines[k - 1], rx, ry + 28.0f, 148.0f);
    PutText(&featureNames[k - 1], rx, ry, GetMainText(kFirstFacilityNameRow + k), 22.0f, 0);
    PutNumber(&featureCounts[k - 1], ox + (right ? 480.0f : 285.0f), ry, "%d", counts[k - 1], 22.0f, 0,
              TEXT_ALIGN_RIGHT);
  }
}

void CDominyAllianceInfo064::Load(int32_t s) {
  // Taken even when out of range, so that the page goes blank instead of
  // going on showing the influence loaded before.
  influence = s;
  if (!IsInfluence(s)) return;
  // All three key arrays start at 0, the value PickByKey passes over, so an influence skipped by
  // the loop cannot enter any list.
  int32_t terms[kInfluenceInfoItems] = {};
  int32_t friendly[kInfluenceInfoItems] = {};
  int32_t hostile[kInfluenceInfoItems] = {};
  for (int32_t j = 0; j < kInfluenceInfoItems; ++j) {
    // Leaves out the influence itself and those whose ruler is not an officer.
    if (j == s || !IsOfficer(GetInfluenceRuler(j))) continue;
    // Both lookups are asked with j first and s second. The page reads the term in the same order
    // when it draws, so the number shown is the one the allies were ranked by, as long as the
    // realm has not changed since.
    terms[j] = GetInfluenceAllianceTerm(j, s);
    const int32_t attitude = GetInfluenceGoodwill(j, s);
    // Splits the signed value into two keys that are not negative: 30 gives friendly 30 and
    // hostile 0, -12 gives friendly 0 and hostile 12. An attitude of 0 puts the influence in
    // neither list.
    friendly[j] = attitude > 0 ? attitude : 0;
    hostile[j] = attitude < 0 ? -attitude : 0;
  }
  // The three picks use separate keys, so one influence may stand among the allies and also among
  // the friendliest or most hostile.
  PickByKey(terms, allies, kInfluenceInfoAllySlots);
  PickByKey(friendly, friendliest, kInfluenceInfoShortSlots);
  PickByKey(hostile, mostHostile, kInfluenceInfoShortSlots);
}

void CDominyAllianceInfo064::DrawContents() { DrawInfluenceRelationsPage(this); }

void DrawInfluenceRelationsPage(CDominyAllianceInfo064* page) {
  if (page == nullptr) return;
  const int32_t a = page->influence;
  if (!IsInfluence(a)) return;
  CPrimStretch9& frame = page->frame;
  CPrimStretch9* plates = page->plates;
  CPrimSprt* lines = page->lines;
  CPrimFont* headings = page->headings;
  CPrimFont* allyNames = page->allyNames;
  CPrimFont* allyTerms = page->allyTerms;
  CPrimFont* allyUnits = page->allyUnits;
  CPrimFont* friendlyNames = page->friendlyNames;
  CPrimFont* hostileNames = page->hostileNames;
  const int32_t* allies = page->allies;
  const int32_t* friendliest = page->friendliest;
  const int32_t* mostHostile = page->mostHostile;
  const float ox = kRelationsX;
  const float oy = kRelationsY;
  PutFrame(&frame, ox, oy, 604.0f, 252.0f);
  PutPlate(&plates[0], ox + 16.0f, oy + 16.0f, 315.0f, 220.0f);
  PutPlate(&plates[1], ox + 333.0f, oy + 126.0f, 255.0f, 110.0f);
  PutPlate(&plates[2], ox + 333.0f, oy + 16.0f, 255.0f, 110.0f);
  // Five lines separate six ally rows, and two lines the three rows of each short list. Together
  // they use the nine entries of `lines`: 0..4, 5..6 and 7..8.
  for (int32_t i = 0; i < 5; ++i) PutSeparator(&lines[i], ox + 125.0f, oy + 52.0f + 36.0f * i, 203.0f);
  for (int32_t j = 0; j < 2; ++j) {
    PutSeparator(&lines[5 + j], ox + 441.0f, oy + 52.0f + 36.0f * j, 143.0f);
    PutSeparator(&lines[7 + j], ox + 441.0f, oy + 160.0f + 36.0f * j, 143.0f);
  }
  PutText(&headings[0], ox + 23.0f, oy + 25.0f, GetSystemText(kAlliesRow), 22.0f, 2);
  PutText(&headings[1], ox + 339.0f, oy + 25.0f, GetSystemText(kFriendliestRow), 22.0f, 2);
  PutText(&headings[2], ox + 339.0f, oy + 133.0f, GetSystemText(kHostileRow), 22.0f, 10);

  for (int32_t r = 0; r < kInfluenceInfoAllySlots; ++r) {
    const float ry = oy + 25.0f + 36.0f * r;
    const int32_t u = allies[r];
    if (!IsInfluence(u)) {
      PutText(&allyNames[r], ox + 125.0f, ry, GetSystemText(kEmptySlotRow), 22.0f, 1);
      // An empty row shows only the placeholder in its name prim. The other two may still hold the
      // term and unit of an ally from an earlier Load, so they are hidden.
      allyTerms[r].SetHidden(true);
      allyUnits[r].SetHidden(true);
      continue;
    }
    PutText(&allyNames[r], ox + 125.0f, ry, FormatInfluenceName(u), 22.0f, 1);
    PutNumber(&allyTerms[r], ox + 264.0f, ry, "%d", GetInfluenceAllianceTerm(u, a), 22.0f, 1, TEXT_ALIGN_RIGHT);
    PutText(&allyUnits[r], ox + 280.0f, ry, GetSystemText(kTermUnitRow), 22.0f, 1);
  }
  // One loop serves both short lists because they have the same length; the hostile rows lie 108
  // lower, which is three rows of 36.
  for (int32_t r = 0; r < kInfluenceInfoShortSlots; ++r) {
    const int32_t f = friendliest[r];
    const int32_t h = mostHostile[r];
    PutText(&friendlyNames[r], ox + 441.0f, oy + 25.0f + 36.0f * r,
            IsInfluence(f) ? FormatInfluenceName(f) : GetSystemText(kEmptySlotRow), 22.0f, 1);
    PutText(&hostileNames[r], ox + 441.0f, oy + 133.0f + 36.0f * r,
            IsInfluence(h) ? FormatInfluenceName(h) : GetSystemText(kEmptySlotRow), 22.0f, 1);
  }
}

// ---------------------------------------------------------------- the window

void CDominyInfoAllianceWindow::SetUp() {
  // The children run their own SetUp before anything is assigned to them, so the positions and map
  // settings below stand whatever those calls write.
  landMap.SetUp();
  influenceList.SetUp();
  economyPage.SetUp();
  relationsPage.SetUp();
  landMap.x = kMapX;
  landMap.y = kMapY;
  influenceList.x = kListX;
  influenceList.y = kListY;
  influenceList.width = kListWidth;
  influenceList.height = kListHeight;
  for (CWindow* child : {static_cast<CWindow*>(&landMap), static_cast<CWindow*>(&influenceList),
                         static_cast<CWindow*>(&economyPage), static_cast<CWindow*>(&relationsPage)}) {
    // The test lets SetUp run again without adding a child a second time.
    if (!IsChild(child)) AddChild(child);
  }
  SetInputChild(&influenceList);
  influenceList.eventTarget = this;
  influenceList.eventHandler = &OnInfluenceListEventThunk;
  // The map only shows, every land in its holder's colour; the window
  // keeps its highlight on the selected influence's lands.
  landMap.mode = 0;
  landMap.highlightMode = 1;
  landMap.largeMap = 0;
  SetLandMaskAll(&landMap, true);
  landMap.view.showLandIcons = 1;
  landMap.view.showPlate = 1;
  // The page is reset here and not in Open, which is how a flipped page outlasts closing and
  // opening.
  page = INFLUENCE_INFO_PAGE_ECONOMY;
}

void CDominyInfoAllianceWindow::TearDown() {
  for (CDominyWindowBase* child : {static_cast<CDominyWindowBase*>(&landMap),
                                   static_cast<CDominyWindowBase*>(&influenceList),
                                   static_cast<CDominyWindowBase*>(&economyPage),
                                   static_cast<CDominyWindowBase*>(&relationsPage)}) {
    child->Rebuild();
    RemoveChild(child);
  }
  // Drops the input link to the list that SetUp or Open made, now that the list is no longer a
  // child.
  ClearInputChild();
}

void CDominyInfoAllianceWindow::ShowPageFor(int32_t influence) {
  // The relations page needs Load because its lists are stored; the economy page works out its
  // contents from `influence` on each draw, so setting the number is enough. Any `page` value
  // other than relations is treated as economy.
  if (page == INFLUENCE_INFO_PAGE_RELATIONS) {
    relationsPage.Activate(kTransitionFadeIn);
    relationsPage.Load(influence);
  } else {
    economyPage.Activate(kTransitionFadeIn);
    economyPage.influence = influence;
  }
}

void CDominyInfoAllianceWindow::Open(int32_t open, int32_t, int32_t) {
  if (open == 0) {
    influenceList.Deactivate(kListCloseKind);
    landMap.Deactivate(kTransitionFadeOut);
    // Only the current page has to be closed, since a flip has already faded the other one out.
    if (page == INFLUENCE_INFO_PAGE_RELATIONS) {
      relationsPage.Deactivate(kTransitionFadeOut);
    } else {
      economyPage.Deactivate(kTransitionFadeOut);
    }
    return;
  }
  influenceList.SetUp();
  // The list has to be rebuilt before the highlight and the page are refreshed below, because both
  // take their influence from its current item.
  influenceList.RebuildList();
  influenceList.Activate(kListOpenKind);
  influenceList.SetFocusWindow(true);
  SetInputChild(&influenceList);
  landMap.Activate(kTransitionFadeIn);
  RefreshInfluenceLandHighlight();
  // Computed once per opening. Cursor moves and flips reuse the table, so the incomes shown stay
  // as they were at opening, while the funds beside them are read on each draw.
  ComputeInfluenceIncomes(incomeTable);
  // Set even when the relations page is current: a later flip to the economy page does not pass
  // the table again, and without it that page would draw nothing. The pointer is to the window's
  // own array.
  economyPage.incomeTable = incomeTable;
  ShowPageFor(influenceList.GetCurrentItem());
  SetScreenGuideEntry(0, kInfluenceInfoGuide, -1);
  GetUiServices().setCurrentMessageOwner(kInfluenceInfoMessageOwner, false);
}

void CDominyInfoAllianceWindow::OnInfluenceListEvent(int32_t code) {
  if (code == kCodeCancel) {
    // Cancel only notifies the owner; the window does not close itself here. No member is touched
    // after the callback.
    CallWindowCallback(this);
    return;
  }
  const int32_t s = influenceList.GetCurrentItem();
  if (code == kCodePage) {
    // `page` is switched first, so the test below sees the new page and fades out the opposite
    // one, the page just left.
    page = page == INFLUENCE_INFO_PAGE_RELATIONS ? INFLUENCE_INFO_PAGE_ECONOMY : INFLUENCE_INFO_PAGE_RELATIONS;
    if (page == INFLUENCE_INFO_PAGE_RELATIONS) {
      economyPage.Deactivate(kTransitionFadeOut);
    } else {
      relationsPage.Deactivate(kTransitionFadeOut);
    }
    ShowPageFor(s);
    return;
  }
  if (code < kCodeFirstMove || code > kCodeLastMove) return;
  // Only the visible page follows the cursor. The hidden one may keep an older influence, as
  // ShowPageFor gives it the current one when it is flipped in.
  if (page == INFLUENCE_INFO_PAGE_RELATIONS) {
    relationsPage.Load(s);
  } else {
    economyPage.influence = s;
  }
  RefreshInfluenceLandHighlight();
}

void CDominyInfoAllianceWindow::RefreshInfluenceLandHighlight() {
  const int32_t s = influenceList.GetCurrentItem();
  uint32_t lit = 0;
  for (int32_t land = 0; land < kLandMapLands; ++land) {
    // GetLandHolderInfluence answers -1 for a holder without a person, so without s >= 0 a current
    // item of -1 would light all those lands. Each land takes one bit of a 32-bit word, which
    // means kLandMapLands must not exceed 32; lands 0 and 3 give 1 + 8 = 9.
    if (GetLandHolderInfluence(land) == s && s >= 0) lit |= 1u << land;
  }
  // The whole mask is replaced, which also darkens the lands of the influence selected before.
  landMap.view.glowLands = lit;
}
