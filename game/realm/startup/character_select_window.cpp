/*
 * Runs the choice of the officer to play: a filtered list under two tab rows, with a land map, an
 * information panel and the model viewer following its cursor. SetUp must come first, since it
 * adds the four children and binds the list's events; OpenCharacterSelect then picks the tabs,
 * rebuilds the list and previews its current officer. After that OnListEvent either stores a
 * result and reports it, or redraws the map and restarts the wait held in previewPending and
 * previewDelay. OnUpdate counts that wait down to the panel and the viewer. The free functions
 * turn ids into texts, colours and values, mostly giving an empty or fallback text for an unusable
 * id.
 */
#include "game/realm/startup/character_select_window.h"

// Sections: the list filters, the tabs and the line, the list, the
// previews, the window.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/actor/core/actor_lead_links.h"
#include "game/actor/core/actor_spawn_points.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/app/mode_services.h"
#include "game/app/scene_menu_model.h"
#include "game/data/state/character_record.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/edit_scenario_header.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/data/state/officer_stat_scaling.h"
#include "game/data/state/record_text_getters.h"
#include "game/data/state/weapon_type_record.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/startup/scenario_data.h"
#include "game/realm/startup/start_record.h"
#include "game/realm/startup/startup_draw.h"
#include "game/ui/list_support/selectable_values.h"
#include "game/ui/ui_state.h"

namespace {

// Last officer id, so it has to stay one below kCharacterSelectItems (2103), the item count of the
// list.
constexpr int32_t kMaxOfficer = 2102;
constexpr int32_t kLastNamedInfluenceId = 57;
// The rulers' edit names use this single range, which is wider than the two ranges of
// IsCharacterSelectEditName: ids 1700, 1701 and 2008..2049 are read from the edit record here but
// not on a list line.
constexpr int32_t kFirstEditRulerName = 850;
constexpr int32_t kLastEditRulerName = 2049;
// The officers the campaign settings and the playable test split.
constexpr int32_t kLastStoryOfficer = 82;
constexpr int32_t kFirstSecondOfficer = 100;
constexpr int32_t kLastSecondOfficer = 837;
constexpr int32_t kFirstEditOfficer = 850;
constexpr int32_t kLastEditOfficer = 1699;
constexpr int32_t kFirstLateEditOfficer = 1702;
constexpr int32_t kLastLateEditOfficer = 2007;
constexpr int32_t kVagabondMemberPosition = 8;
// Positions 0..9 sit on tabs 1..10, because tab 0 stands for all positions; tab and position
// therefore differ by one throughout.
constexpr int32_t kPositionTabs = 10;
constexpr int32_t kLandColours = 24;
constexpr int32_t kLastWeaponType = 124;
// Start record words of the officer settings.
constexpr int32_t kStoryOfficersWord = 5;
constexpr int32_t kSecondOfficersWord = 6;
constexpr int32_t kEditOfficersWord = 7;
// Edit record flags: in use, marked.
constexpr uint16_t kEditUsed = 0x1;
constexpr uint16_t kEditMarked = 0x4;
// Officer flag bit 0: the marker the -2 tab lists.
constexpr int32_t kMarkerFlag = 0;

// Texts.
constexpr int32_t kMainTabText = 71;
constexpr int32_t kMarkedTabText = 852;
constexpr int32_t kAllTabText = 319;
constexpr int32_t kAllPositionsText = 70;
constexpr int32_t kNoneText = 23;
// First row of a run indexed by the scenario id, like kScenarioNameText below: scenario 2 takes
// its label from row 3319 and its name from row 3327.
constexpr int32_t kScenarioLabelText = 3317;
constexpr int32_t kScenarioNameText = 3325;
constexpr int32_t kEditLabelText = 3324;
constexpr int32_t kNoEditTitleText = 3332;
constexpr int32_t kScenarioCaptionText = 332;
constexpr int32_t kInfoTitleText = 757;
constexpr int32_t kInfoCaptionText = 742;
constexpr int32_t kStatLabelTexts[4] = {160, 161, 162, 400};
constexpr int32_t kWeaponCaptionText = 172;

// Line colours.
constexpr int32_t kColourCursor = 0;
constexpr int32_t kColourLine = 4;
constexpr int32_t kColourMarked = 5;
constexpr int32_t kColourCopies = 11;

constexpr float kGaugeLength = 208.0f;
// The stat value that fills a gauge: 500 draws half of kGaugeLength, 104 units.
constexpr float kStatScale = 1000.0f;
constexpr int32_t kOpenKind = 0;
constexpr int32_t kCloseKind = 13;

bool IsOfficerId(int32_t officer) { return officer >= 0 && officer <= kMaxOfficer; }
bool InRange(int32_t v, int32_t first, int32_t last) { return v >= first && v <= last; }

// Folds "no record" and "a record without a person" into one null, so callers need a single test
// before they use the officer.
const OfficerRecord* PersonRecord(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  return record != nullptr && OfficerHasPerson(record) ? record : nullptr;
}

const EditOfficerData* EditRecordOf(int32_t officer) {
  // Edit entries are counted from kEditOfficerEntryPerson, so the officer id has to be shifted
  // down before the lookup. Callers test the result for null.
  return GetEditOfficerEntry(static_cast<const EditOfficerTable*>(GetEditOfficerTable()),
                             officer - kEditOfficerEntryPerson);
}

bool IsEditRecordUsed(int32_t officer) {
  const EditOfficerData* data = EditRecordOf(officer);
  return data != nullptr && (data->flags & kEditUsed) != 0;
}

}  // namespace

// ------------------------------------------------------------- the list filters

namespace UiFilteringFunc {
namespace DominyCharacterSelect {

bool IsMatchBushou(int32_t officer, int32_t) {
  if (InRange(officer, 0, kLastStoryOfficer) || InRange(officer, kFirstSecondOfficer, kLastSecondOfficer)) {
    return IsOfficerInPlay(officer);
  }
  if (InRange(officer, kFirstEditOfficer, kLastEditOfficer)) return IsEditRecordUsed(officer);
  if (InRange(officer, kFirstLateEditOfficer, kLastLateEditOfficer)) {
    return IsOfficerInPlay(officer) && IsEditRecordUsed(officer);
  }
  return false;
}

bool IsNotVagavondMember(int32_t officer, int32_t) {
  if (officer > kMaxOfficer) return true;
  return GetOfficerPosition(officer) != kVagabondMemberPosition;
}

// Narrower than IsMatchBushou in one range: 1702..2007 is refused whatever the settings say. It is
// not among the filters of DominyCharacterFiltering, so changing it does not change this window's
// list.
bool IsMatchCampaignSetting(int32_t officer, int32_t) {
  const StartRecord* start = GetStartRecord();
  if (start == nullptr) return false;
  if (InRange(officer, 0, kLastStoryOfficer)) return start->words[kStoryOfficersWord] == 0;
  if (InRange(officer, kFirstSecondOfficer, kLastSecondOfficer)) return start->words[kSecondOfficersWord] == 0;
  if (!InRange(officer, kFirstEditOfficer, kLastEditOfficer)) return false;
  const EditOfficerData* data = EditRecordOf(officer);
  if (data == nullptr || (data->flags & kEditUsed) == 0) return false;
  // Value 1 and any unknown value share the default and admit no edit officer. For value 2 the
  // record needs both flag bits, in use and marked (0x5).
  switch (start->words[kEditOfficersWord]) {
    case 0: return true;
    case 2: return (data->flags & kEditMarked) != 0;
    default: return false;
  }
}

}  // namespace DominyCharacterSelect
}  // namespace UiFilteringFunc

// ------------------------------------------------------------ the tabs and the line

const char* GetRealmInfluenceName(int32_t influence) {
  InfluenceTable* table = GetInfluenceTable();
  const InfluenceRecord* record = table != nullptr ? GetInfluenceRecord(table, influence) : nullptr;
  // The ruler is tested before the name id, so an influence with a name of its own still gives the
  // empty text when its ruler has no person. With a valid ruler, name id 12 gives influence name
  // 12, while name id 60 gives the ruler's name: from the edit record for ruler 900, from the
  // officer table for ruler 300.
  if (record == nullptr || PersonRecord(record->leader) == nullptr) return "";
  if (InRange(record->nameId, 0, kLastNamedInfluenceId)) return GetInfluenceName(record->nameId);
  return GetCharacterLineName(record->leader, InRange(record->leader, kFirstEditRulerName, kLastEditRulerName)).text;
}

const char* GetCharacterInfluenceTabTitle(int32_t tab) {
  switch (tab) {
    case kInfluenceTabMain: return GetSystemText(kMainTabText);
    case kInfluenceTabMarked: return GetSystemText(kMarkedTabText);
    case kInfluenceTabAll: return GetSystemText(kAllTabText);
    default: return InRange(tab, 0, kInfluenceTabLast) ? GetRealmInfluenceName(tab) : "";
  }
}

const char* GetCharacterPositionTabTitle(int32_t tab) {
  if (tab == kPositionTabAll) return GetSystemText(kAllPositionsText);
  // Tab 9 gives the name of position 8. From kPositionTabFirstPage (11) on, the offset starts
  // again at 0, so tab 13 reads custom text 2.
  if (InRange(tab, 1, kPositionTabs)) return GetPositionName(tab - 1);
  if (InRange(tab, kPositionTabFirstPage, kPositionTabLast)) {
    GameProgressData* progress = GetGameProgressData();
    if (progress == nullptr) return "";
    return GetProgressText(SelectProgressCopy(progress, false), tab - kPositionTabFirstPage);
  }
  return "";
}

bool IsCharacterSelectEditName(int32_t officer) {
  return InRange(officer, kFirstEditOfficer, kLastEditOfficer) ||
         InRange(officer, kFirstLateEditOfficer, kLastLateEditOfficer);
}

CharacterLineName GetCharacterLineName(int32_t officer, bool editRecord) {
  CharacterLineName name;
  if (!editRecord) {
    name.text = GetOfficerName(GetOfficerRecord(GetOfficerTable(), officer));
    return name;
  }
  name.text = GetEditOfficerName(officer);
  const EditOfficerData* data = EditRecordOf(officer);
  // A reference within 0..kCharacterCount - 1 marks the record as a copy of that character; a
  // value outside means an officer of its own. Officers named from the officer table left above
  // with copies still false.
  name.copies = data != nullptr && data->reference >= 0 && data->reference < kCharacterCount;
  return name;
}

int32_t CharacterLineColour(bool marked, bool cursor, bool copies) {
  // The order of the tests is the ranking: a copied name keeps 11 even when its line is marked and
  // under the cursor, and a marked line keeps 5 under the cursor.
  if (copies) return kColourCopies;
  if (marked) return kColourMarked;
  return cursor ? kColourCursor : kColourLine;
}

void CDominyCharacterSelectLine::Draw() {
  if (!active) return;
  // The name is looked up on every draw instead of being kept in the line, so it follows the item
  // when the list scrolls or is rebuilt.
  const CharacterLineName name = GetCharacterLineName(item, IsCharacterSelectEditName(item));
  WriteStartupText(&name_, x + 24.0f, y + 15.0f, name.text, 0.0f, CharacterLineColour(marked, cursor, name.copies));
}

// ------------------------------------------------------------------ the list

bool CDominyCharacterSelectListWin::IsCharaLoadSettled() {
  // A queued job is tested before the loader's state, so a load that is waiting counts as
  // unsettled whatever the state says.
  if (IsCharaRscJobQueued()) return false;
  const CharaRscLoader* loader = GetCharaRscLoader();
  if (loader == nullptr) return true;
  // Read once into a local, so that all three comparisons judge the same value even if the loader
  // changes its state meanwhile.
  const int32_t state = loader->state.load();
  return state < 0 || state == 0 || state == 1;
}

void CDominyCharacterSelectListWin::SetUp() {
  CListWindow::SetUp();
  RebuildList();
  SetTabHidden(kCharacterPositionSlot, 1, true);
  // Position 8 is on tab 9. IsNotVagavondMember keeps these officers out of the list, so the tab
  // could show nobody.
  SetTabHidden(kCharacterPositionSlot, 1 + kVagabondMemberPosition, true);
}

// ---------------------------------------------------------------- the previews

CharacterScenarioTexts GetCharacterScenarioTexts(int32_t scenario, char* editTitle, int32_t editTitleBytes) {
  CharacterScenarioTexts texts;
  if (InRange(scenario, 0, kHeroScenario)) {
    texts.label = GetSystemText(kScenarioLabelText + scenario);
    texts.name = GetSystemText(kScenarioNameText + scenario);
  } else if (InRange(scenario, kFirstDlcScenario, kLastDlcScenario)) {
    const DlcScenarioTexts dlc = GetDlcScenarioTexts(scenario);
    texts.label = dlc.shortText;
    texts.name = dlc.title;
  } else if (InRange(scenario, kFirstEditScenarioSlot, kLastEditScenarioSlot)) {
    texts.label = GetSystemText(kEditLabelText);
    texts.name = GetSystemText(kNoEditTitleText);
    // The fallback name set above stays unless a header is loaded, the buffer can hold the title
    // plus a terminator, and the title is not empty. On success the returned name points into the
    // caller's buffer, which must live as long as the texts are used.
    const EditScenarioHeader* header = GetEditScenarioHeader();
    if (header != nullptr && editTitle != nullptr && editTitleBytes > kEditScenarioTitleBytes) {
      // The header keeps no terminator of its own.
      std::memcpy(editTitle, header->title, kEditScenarioTitleBytes);
      editTitle[kEditScenarioTitleBytes] = '\0';
      if (editTitle[0] != '\0') texts.name = editTitle;
    }
  }
  return texts;
}

void CDominyCharacterSelectMapBaseWin::DrawContents() {
  // Edit slots and content scenarios are covered by one range, which relies on the edit slots
  // being numbered below the content ids. The initial -1 fails both tests, so not even the frame
  // is drawn.
  const bool known = InRange(scenario, 0, kHeroScenario) || InRange(scenario, kFirstEditScenarioSlot, kLastDlcScenario);
  if (!known) return;
  const CharacterScenarioTexts texts =
      GetCharacterScenarioTexts(scenario, editTitle_, static_cast<int32_t>(sizeof(editTitle_)));
  DrawStartupFrame(&frame_, *this);
  WriteStartupText(&label_, x + 16.0f, y + 16.0f, texts.label);
  WriteStartupText(&caption_, x + 16.0f + kStartupGlyph * 6.0f, y + 16.0f, GetSystemText(kScenarioCaptionText));
  WriteStartupText(&name_, x + 16.0f, y + 44.0f, texts.name);
}

CharacterMapPreview PreviewCharacterLandMap(int32_t officer) {
  CharacterMapPreview preview;
  // The colours have no initial value in the struct, so they are filled before the first return;
  // each early exit then hands back a fully hidden map.
  std::fill(std::begin(preview.colours), std::end(preview.colours), -1);
  if (PersonRecord(officer) == nullptr) return preview;
  const int32_t land = GetOfficerLand(officer);
  // The range test guards the shift as well as the meaning: land 5 gives bit 0x20, and an officer
  // without a valid land leaves the mask 0.
  if (InRange(land, 0, kLandMapLands - 1)) preview.highlight = 1u << land;
  const int32_t influence = GetOfficerInfluence(officer);
  InfluenceTable* table = GetInfluenceTable();
  const InfluenceRecord* record = table != nullptr ? GetInfluenceRecord(table, influence) : nullptr;
  // Leaving here keeps the highlight set above, so an officer without a usable influence still has
  // his own land marked on a map without colours.
  if (record == nullptr || !InRange(record->colour, 0, kLandColours - 1)) return preview;
  for (int32_t n = 0; n < kLandMapLands; ++n) {
    // For influence 3 with colour 7, the lands held by influence 3 become 7 and the rest keep -1.
    if (GetLandHolderInfluence(n) == influence) preview.colours[n] = record->colour;
  }
  return preview;
}

CharacterInfo GetCharacterInfo(int32_t officer) {
  CharacterInfo info;
  if (!IsOfficerId(officer)) return info;
  info.shown = true;
  // The order has to match kStatLabelTexts, because the panel pairs label and value by index: B,
  // D, C, then the stat without a letter.
  info.stats[0] = GetOfficerScaledStatB(officer);
  info.stats[1] = GetOfficerScaledStatD(officer);
  info.stats[2] = GetOfficerScaledStatC(officer);
  info.stats[3] = GetOfficerScaledStat(officer);
  info.weaponType = GetSystemText(kNoneText);
  // The weapon type belongs to the character row, which is found through the officer's root
  // character and not by the officer id itself. The fallback text set above stays if the row, the
  // type or the level test fails.
  const CharacterRecord* row =
      GetCharacterRecord(static_cast<const CharacterTable*>(GetCharacterTable()), GetRootOfficerCharacter(officer));
  if (row != nullptr && InRange(row->weaponType, 0, kLastWeaponType)) {
    WeaponTypeTable* types = GetWeaponTypeTable();
    const WeaponTypeRecord* type = types != nullptr ? GetWeaponTypeRecord(types, row->weaponType) : nullptr;
    if (type != nullptr && IsWeaponLevelBelow9(type)) info.weaponType = GetWeaponTypeNameOfRecord(row->weaponType);
  }
  // An officer without a person gets -1, which fails the range test below and ends as the fallback
  // text, so his position is never asked for.
  const int32_t position = PersonRecord(officer) != nullptr ? GetOfficerPosition(officer) : -1;
  info.position = InRange(position, 0, kPositionTabs - 1) ? GetPositionName(position) : GetSystemText(kNoneText);
  const int32_t influence = GetOfficerInfluence(officer);
  const char* name = InRange(influence, 0, kInfluenceTabLast) ? GetRealmInfluenceName(influence) : "";
  // GetRealmInfluenceName signals failure with an empty text, not with null, so the first
  // character decides whether the fallback is shown.
  info.influence = name[0] != '\0' ? name : GetSystemText(kNoneText);
  return info;
}

void CDominyCharacterSelectInfoWin::DrawContents() {
  // Worked out anew on each draw, so changing `officer` is enough to change the panel. With -1 the
  // frame is left out too.
  const CharacterInfo shown = GetCharacterInfo(officer);
  if (!shown.shown) return;
  Prims& p = prims_;
  DrawStartupFrame(&p.frame, *this);
  WriteStartupText(&p.title, x + 16.0f, y + 12.0f, GetSystemText(kInfoTitleText));
  WriteStartupText(&p.caption, x + 16.0f, y + 40.0f, GetSystemText(kInfoCaptionText));
  // Long enough for any 32-bit value: the longest has 11 characters with its sign, plus the
  // terminator.
  char number[16];
  for (int32_t k = 0; k < 4; ++k) {
    const float rowY = y + 72.0f + 36.0f * static_cast<float>(k);
    WriteStartupText(&p.labels[k], x + 16.0f, rowY, GetSystemText(kStatLabelTexts[k]));
    std::snprintf(number, sizeof(number), "%d", shown.stats[k]);
    WriteStartupText(&p.values[k], x + 180.0f, rowY, number);
    // A stat of 750 gives 0.75 and a gauge of 156 units. Values above 1000 stop at the full 208
    // while the number beside them is printed unclamped; at 0 or below no gauge is drawn.
    const float fill = std::clamp(static_cast<float>(shown.stats[k]) / kStatScale, 0.0f, 1.0f);
    if (fill > 0.0f) DrawStartupFrameAt(&p.gauges[k], x + 40.0f, rowY + 24.0f, kGaugeLength * fill, 6.0f);
  }
  WriteStartupText(&p.weaponCaption, x + 16.0f, y + 216.0f, GetSystemText(kWeaponCaptionText));
  WriteStartupText(&p.weaponType, x + 40.0f, y + 240.0f, shown.weaponType);
  WriteStartupText(&p.position, x + 16.0f, y + 272.0f, shown.position);
  WriteStartupText(&p.influence, x + 16.0f, y + 300.0f, shown.influence);
}

bool StepCharacterPreview(uint8_t* pending, uint8_t* delay) {
  // While nothing is pending the delay is left alone. The count is capped at 16 before it is
  // stored, so a frame with many ticks cannot overflow the byte. With 2 ticks a frame the eighth
  // call reaches 16 and returns true; the next call finds pending cleared, so one move yields one
  // preview.
  if (*pending == 0) return false;
  *delay = static_cast<uint8_t>(std::min(*delay + GetStepTicks(), kCharacterPreviewFrames));
  if (*delay < kCharacterPreviewFrames) return false;
  *pending = 0;
  *delay = 0;
  return true;
}

void ShowCharacterPreview(CDominyCharacterSelectInfoWin* info, int32_t officer) {
  info->officer = officer;
  ModelViewerContext* viewer = GetModelViewerContext();
  // The officer is set before the display goes on, so a viewer hidden by HideCharacterModel does
  // not come back still set to the previous officer.
  SetViewerPerson(viewer, officer, false, false);
  viewer->visible = 1;
}

void HideCharacterModel() { GetModelViewerContext()->visible = 0; }

// ------------------------------------------------------------------ the window

void CDominyCharacterSelectWindow::SetUp() {
  open = 0;
  list.SetUp();
  panel.SetUp();
  map.SetUp();
  info.SetUp();
  CWindow* const children[] = {&list, &panel, &map, &info};
  for (CWindow* child : children) {
    // Lets SetUp run again without adding a child twice.
    if (!IsChild(child)) AddChild(child);
  }
  SetInputChild(&list);
  PlaceStartupWindow(&list, 97, 138, 378, 461);
  // The map's place below lies inside this panel: 936..1134 by 130..283 within 905..1179 by
  // 66..298. Moving the panel means moving the map with it, and the information window starts at
  // 298, where the panel ends.
  PlaceStartupWindow(&panel, 905, 66, 274, 232);
  PlaceStartupWindow(&map, 936, 130, 198, 153);
  PlaceStartupWindow(&info, 905, 298, 274, 328);
  // The handler captures nothing and gets the window back through eventTarget, so this window must
  // stay at the same address while the list can raise events.
  list.eventTarget = this;
  list.eventHandler = [](void* target, int32_t event) {
    static_cast<CDominyCharacterSelectWindow*>(target)->OnListEvent(event);
  };
  // The member's own initialiser leaves the colours at 0, which is a valid colour; -1 is what
  // hides a land.
  std::fill(std::begin(mapPreview.colours), std::end(mapPreview.colours), -1);
}

void CDominyCharacterSelectWindow::TearDown() {
  CWindow* const children[] = {&list, &panel, &map, &info};
  for (CWindow* child : children) RemoveChild(child);
  ClearInputChild();
}

void CDominyCharacterSelectWindow::PreviewMap(int32_t officer) {
  // Replaces the whole preview, so no colour or highlight of the previous officer survives. The
  // cursor fields below keep the map a display without a land cursor of its own.
  mapPreview = PreviewCharacterLandMap(officer);
  map.highlightMode = 1;
  map.cursorShown = 0;
  map.cursorLand = -1;
  map.view.glowLands = mapPreview.highlight;
  ShowLandColours(&map, mapPreview.colours);
}

// The order matters: tabs are hidden first, then the filters are set to a visible tab, then the
// list is rebuilt, and after that the current item is read for the preview.
void CDominyCharacterSelectWindow::OpenCharacterSelect() {
  open = 1;
  inputLock = 0;
  previewPending = 0;
  previewDelay = 0;
  result = kCharacterSelectCancelled;
  // The marked tab only while somebody in play carries the marker; an
  // influence tab only for an influence with a ruler.
  bool anyMarked = false;
  // Stops at the first match. The marker counts only on an officer who is in play, so a flag left
  // on someone else does not bring up the tab.
  for (int32_t officer = 0; officer <= kMaxOfficer && !anyMarked; ++officer) {
    const OfficerRecord* record = GetRealmOfficer(officer);
    anyMarked = IsOfficerInPlay(officer) && record != nullptr && TestOfficerStateFlag(&record->live, kMarkerFlag);
  }
  list.SetTabHidden(kCharacterInfluenceSlot, kInfluenceTabMarked, !anyMarked);
  for (int32_t influence = 0; influence <= kInfluenceTabLast; ++influence) {
    list.SetTabHidden(kCharacterInfluenceSlot, influence, !IsOfficerId(GetInfluenceRuler(influence)));
  }
  // Starts on the marked tab (-2). If that was hidden above, the search moves on from it to the
  // next tab that can be selected; without a filter row to search, the value stays -2.
  int32_t first = kInfluenceTabMarked;
  const ListModelLinks links = GetListModelLinks(list.listObject);
  const CFilter* influenceRow = links.filtering != nullptr ? links.filtering->GetFilter(kCharacterInfluenceSlot) : nullptr;
  if (influenceRow != nullptr && list.IsTabHidden(kCharacterInfluenceSlot, first)) {
    first = NextSelectableIndex(*influenceRow, first, false);
  }
  list.SetFilterParamAt(kCharacterInfluenceSlot, first);
  list.SetFilterParamAt(kCharacterPositionSlot, kPositionTabAll);
  list.RebuildList();
  list.Activate(kOpenKind);
  panel.Activate(kOpenKind);
  map.Activate(kOpenKind);
  info.Activate(kOpenKind);
  SetInputChild(&list);
  // Read after the rebuild, so it belongs to the new filters. The preview is shown directly,
  // without the 16 frame wait, which is why previewPending was cleared and stays 0.
  const int32_t officer = list.GetCurrentItem();
  PreviewMap(officer);
  ShowCharacterPreview(&info, officer);
}

void CDominyCharacterSelectWindow::CloseCharacterSelect() {
  // Cleared first, which stops OnUpdate. A preview still pending is therefore not shown, and the
  // next opening resets it.
  open = 0;
  info.Deactivate(kCloseKind);
  map.Deactivate(kCloseKind);
  panel.Deactivate(kCloseKind);
  list.Deactivate(kCloseKind);
  ClearInputChild();
  HideCharacterModel();
  // With open at 0, OnUpdate no longer reaches FollowViewerLoading, so a wait message still on
  // screen has to be closed here.
  if (waitMessage != nullptr && waitMessage->state != kUiHidden) CloseWindowRecord(waitMessage, false);
}

void CDominyCharacterSelectWindow::OnListEvent(int32_t event) {
  // While the lock is set each event is dropped, deciding and cancelling included; it is not kept
  // for later.
  if (inputLock != 0) return;
  const int32_t item = list.GetCurrentItem();
  switch (event) {
    case 1:
      // The result is stored before Report, so it is in place when the report goes out. The player
      // officer is changed only for an id in 0..2102.
      result = item;
      if (IsOfficerId(item)) SetPlayerOfficer(item);
      Report();
      return;
    case 2:
      result = kCharacterSelectCancelled;
      // Cancelling brings the lead actor links, the viewer model and the spawn parameters up to
      // date before it reports, so this work is done when the report goes out.
      UpdateLeadActorLinks();
      GetModeServices().refreshViewerModel(GetModelDispMgr());
      (void)ResetActorSpawnParams();
      Report();
      return;
    case 5: case 6: case 7: case 8:
    case 13: case 14: case 15: case 16:
      // An item of -1 is let through on purpose: PreviewMap then clears the map, where returning
      // would leave the last officer's lands on it.
      if (!IsOfficerId(item) && item != -1) return;
      PreviewMap(item);
      // The wait starts again on every move: only an officer the cursor
      // rests on is loaded.
      previewPending = 1;
      previewDelay = 0;
      // The old model goes at once, while the information window keeps the previous officer until
      // the wait is over.
      HideCharacterModel();
      return;
    default: return;
  }
}

void CDominyCharacterSelectWindow::OnUpdate() {
  if (open == 0) return;
  // The officer is read when the wait ends, not when it began. This runs before
  // FollowViewerLoading, so in the frame that shows the officer the pending flag passed on is
  // already false.
  if (StepCharacterPreview(&previewPending, &previewDelay)) ShowCharacterPreview(&info, list.GetCurrentItem());
  FollowViewerLoading(waitMessage, previewPending != 0);
}
