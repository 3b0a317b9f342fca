/*
 * Shows the battle's situation: armies and bases in a tabbed list, details of the row under the
 * cursor, and the victory and defeat conditions, with history and purpose pages that take their
 * place. ReadCurrent turns the list item into an army or base index for the explain window, which
 * draws the details and marks the same thing on the battle map. CInfoComBattle switches pages by
 * deactivating the situation windows and opening a page, whose callback brings them back or ends
 * the command. The map belongs to the HUD, so the command notes whether it was already up before
 * showing it.
 */
#include "game/modes/infomenu/info_com_battle.h"

#include <cstdint>

#include "engine/core/format_text.h"
#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/battle/ai/army_services.h"
#include "game/battle/hud/battle_map_window.h"
#include "game/battle/hud/hud_object_table.h"
#include "game/battle/hud/info_map_history_marks.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_hud_support.h"
#include "game/battle/mode/battle_setup_queries.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_reduced_step.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/character_record.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/infomenu/info_menu_state.h"
#include "game/modes/infomenu/info_menu_win.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/pad_event.h"
#include "game/ui/ui_state.h"
#include "game/ui/window_sheet.h"

// Sections: the list (items, line, tab, window), the explain window, the
// condition window, the command.

namespace {

constexpr int32_t kLayer = kDrawLayerAll;
constexpr int32_t kTextShadow = 0;
constexpr int32_t kSiegeBattleKind = 12;
constexpr uint32_t kArmyWithdrawn = 0x10000u;
constexpr int32_t kLastOutOfActionState = 3;
// Base indexes run from 0 to 19 here; 20 stands for no base and fails the range checks before a
// record is fetched.
constexpr int32_t kNoBase = 20;
// The kind of the explain window's mark: the plain (not emphasised) one.
constexpr int32_t kExplainMarkKind = 0;

// The pause button: out of the whole menu.

// List events.
constexpr int32_t kEventCancel = 2;
constexpr int32_t kEventHistory = 3;

// Guides and frame message owners.
constexpr int32_t kInfoGuide = 232;
constexpr int32_t kInfoHelp = 30;
constexpr int32_t kInfoHelpPreparation = 1;
constexpr int32_t kPurposeHelpBack = 152;
// The situation page steps back with this transition while the history
// page is up.
constexpr int32_t kHistorySwitchTransition = 14;

// System texts.
constexpr int32_t kSideTabText = 942;
constexpr int32_t kBasesTabText = 786;
constexpr int32_t kNotPresentText = 776;
constexpr int32_t kOutOfActionText = 777;
constexpr int32_t kNoNameText = 23;
constexpr int32_t kCountsLabel = 768;
constexpr int32_t kGradeLabel = 769;
constexpr int32_t kOrderLabel = 770;
constexpr int32_t kTargetLabel = 771;
constexpr int32_t kOrderNames = 763;  // 763..767 for kinds 0..4
constexpr int32_t kNoOrderName = 767;
constexpr int32_t kTargetFormats = 1277;  // 1277..1280 for kinds 0..3
constexpr int32_t kNoTargetText = 1274;
constexpr int32_t kOwnerLabel = 520;
constexpr int32_t kGarrisonLabel = 521;
constexpr int32_t kValueLabel = 522;
constexpr int32_t kVictoryTitle = 26;
constexpr int32_t kDefeatTitle = 27;
constexpr int32_t kVictoryTitleColour = 13;
constexpr int32_t kDefeatTitleColour = 4;

// Text colours.
constexpr int32_t kLabelColour = 3;
constexpr int32_t kSide0Colour = 3;
constexpr int32_t kSide1Colour = 10;
constexpr int32_t kSide0SelectedColour = 4;
constexpr int32_t kSide1SelectedColour = 16;
constexpr int32_t kDisabledColour = 5;
constexpr int32_t kNoOwnerColour = 1;
constexpr int32_t kBodyColour = 1;

// Gives null for an army whose side is neither 0 nor 1, so callers that get a record can treat the
// side as a choice of two.
const BattleArmyRecord* SidedArmy(int32_t army) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  return record != nullptr && (record->side == 0 || record->side == 1) ? record : nullptr;
}

bool IsOutOfAction(const BattleArmyRecord& army) {
  return army.state >= 0 && army.state <= kLastOutOfActionState;
}

const char* ArmyOfficerName(const BattleArmyRecord& army) {
  const CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), army.masterRow);
  return row != nullptr ? GetPersonName(row->person) : "";
}

void SetText(CPrimFont* font, const char* text, float x, float y, float glyph, int32_t colour, float fit) {
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{x, y}, TextPoint{glyph, glyph}, colour, 0, kTextShadow);
  font->SetString(&context, text != nullptr ? text : "", false, fit);
  font->SetHidden(false);
}

void Queue(CPrimFont* font) { PushDrawEntry(font, font + 1, kLayer); }
void Queue(CPrimSprt* sprite) { PushDrawEntry(sprite, sprite + 1, kLayer); }
void Queue(CPrimStretch9* frame) { PushDrawEntry(frame, frame + 1, kLayer); }

// The side name through system text 942; empty for no side.
void FormatSideLabel(char* out, uint32_t size, int32_t side) {
  if (side != 0 && side != 1) {
    out[0] = '\0';
    return;
  }
  const char* name[1] = {GetSideName(side)};
  FormatTextWithTexts(out, size, GetSystemText(kSideTabText), name, 1);
}

bool IsSiegeBattle() {
  const BattleSetup* setup = GetBattleSetup();
  return setup != nullptr && GetBattleType(setup) == kSiegeBattleKind;
}

}  // namespace

// ---------------------------------------------------------------- the list ---

void CUiSBattleInfoListElement::Draw() {
  const int32_t id = static_cast<int32_t>(item);
  for (CPrimFont* font : {&name, &status, &baseName, &baseLevel}) font->SetHidden(true);
  for (CPrimSprt* sprite : {&kindIcon, &baseKindIcon, &levelLabel}) sprite->SetHidden(true);
  // One number range holds both kinds of row: items below kBattleListFirstBase lead to armies, and
  // kBattleListFirstBase + 3 is base 3.
  if (id >= 0 && id < kBattleListFirstBase) {
    const BattleArmyRecord* army = SidedArmy(ArmyOfBattleInfoItem(id));
    if (army == nullptr) return;
    // The state is tested before the flag, so a withdrawn army in state 2 gets the out-of-action
    // text, and the flag decides just for armies still in action.
    if (IsOutOfAction(*army)) {
      const bool notPresent = army->state == 0;
      SetText(&status, GetSystemText(notPresent ? kNotPresentText : kOutOfActionText), x + 171.0f, y + 18.0f, 20.0f,
              notPresent ? 4 : 10, 0.0f);
    } else if ((army->flags & kArmyWithdrawn) != 0) {
      SetText(&status, GetSystemText(kNotPresentText), x + 171.0f, y + 18.0f, 20.0f, 4, 0.0f);
    }
    // The players' armies carry their marker.
    if (army->index == 0 || army->index == 1) {
      // Army 0 gets sprite 6 and army 1 sprite 7, 18 units lower; for other armies the icon stays
      // hidden though it is queued below.
      SetSheetSprite(&kindIcon, WINDOW_SHEET_MARK, army->index == 0 ? 6 : 7, {x + 237.0f, y + (army->index == 0 ? 8.0f : 26.0f)},
                     1.0f);
    }
    int32_t colour = army->side == 0 ? (cursor ? kSide0SelectedColour : kSide0Colour)
                                     : (cursor ? kSide1SelectedColour : kSide1Colour);
    if (disabled) colour = kDisabledColour;
    SetText(&name, ArmyOfficerName(*army), x + 21.0f, y + 14.0f, 24.0f, colour, 144.0f);
    Queue(&kindIcon);
    Queue(&status);
    Queue(&name);
  } else if (id >= kBattleListFirstBase && id < kBattleListFirstBase + kBattleBases) {
    if (!DrawBaseInfoLine(this, id - kBattleListFirstBase)) return;
    Queue(&baseKindIcon);
    Queue(&levelLabel);
    Queue(&baseName);
    Queue(&baseLevel);
  }
}

// Fills the four primitives of the line without queueing them; the caller does that when true
// comes back. They are not hidden here, so a line reused with a bad base must be hidden by its
// caller, as Draw does.
bool DrawBaseInfoLine(CUiSBattleInfoListElement* line, int32_t base) {
  const BattleBaseRecord* record = line != nullptr && base >= 0 && base < kBattleBases ? GetBaseRecord(base) : nullptr;
  if (record == nullptr) return false;
  const float x = line->x;
  const float y = line->y;
  const bool selected = line->cursor;
  const bool owned = record->owner == 0 || record->owner == 1;
  int32_t colour = kNoOwnerColour;
  if (owned) {
    colour = record->owner == 0 ? (selected ? kSide0SelectedColour : kSide0Colour)
                                : (selected ? kSide1SelectedColour : kSide1Colour);
  }
  // Owner 0 gives sprite 8, owner 1 sprite 9, and a base held by neither side sprite 10.
  SetSheetSprite(&line->baseKindIcon, WINDOW_SHEET_MARK, owned ? 8 + record->owner : 10, {x + 27.0f, y + 26.0f}, 1.0f);
  SetText(&line->baseName, GetBaseNameText(record->kind), x + 47.0f, y + 14.0f, 24.0f, colour, 144.0f);
  SetSheetSprite(&line->levelLabel, WINDOW_SHEET_MARK, 5, {x + 207.0f, y + 15.0f}, 1.0f);
  char figure[16];
  FormatText(figure, sizeof(figure), "%d", record->level + 1);
  SetText(&line->baseLevel, figure, x + 244.0f, y + 15.0f, 20.0f, colour, 0.0f);
  return true;
}

void CUiBattleInfoTab::Update() {
  const int32_t category = static_cast<int32_t>(value);
  if (category == kBattleInfoTabBases) {
    title = GetSystemText(kBasesTabText);
    return;
  }
  FormatSideLabel(label, sizeof(label), category == kBattleInfoTabSide1 ? 1 : 0);
  // The label is a member rather than a local, so that title may keep pointing at it after Update
  // returns.
  title = label;
}

void CBattleInfoListWin::SetUp() {
  CListWindow::SetUp();
  RebuildList();
}

int32_t CBattleInfoListWin::CurrentCategory() const {
  const CFilteringManagerBase* manager = GetListModelLinks(listObject).filtering;
  if (manager == nullptr || manager->filters[0] == nullptr) return kBattleInfoTabSide0;
  // The tab is not stored in the window: it is the parameter of the first filter, and side 0 is
  // assumed when no filter is bound.
  return manager->filters[0]->parameter;
}

void CBattleInfoListWin::SetBasesTabAvailable(bool available) {
  CFilteringManagerBase* manager = GetListModelLinks(listObject).filtering;
  if (manager == nullptr || manager->filters[0] == nullptr) return;
  CFilter* filter = manager->filters[0];
  // A set bit makes the filter pass over the tab. Bits count from the filter's minimum, 32 to a
  // word: a distance of 2 is mask 4 in word 0, a distance of 33 mask 2 in word 1. Values outside
  // the bit table are left alone, which also keeps the shift from seeing a negative count.
  const int32_t bit = kBattleInfoTabBases - filter->minimum;
  if (bit < 0 || bit >= kFilterSkipValueBits) return;
  const uint32_t mask = 1u << (bit % 32);
  if (available) {
    filter->skipValues[bit / 32] &= ~mask;
  } else {
    filter->skipValues[bit / 32] |= mask;
  }
}

// ------------------------------------------------------ the explain window ---

BattleInfoOrder ReadBattleInfoOrder(int32_t army) {
  // Joins two records: the kind comes from the army's first order word, the target from its AI
  // record. The target is not fully range-checked here, so HasBattleInfoOrderTarget has to be
  // asked before it is used.
  const BattleArmyRecord* record = GetArmyRecord(army);
  if (record == nullptr) return {};
  const int32_t kind = record->orderWords[0];
  if (kind < 0 || kind > 4) return {};
  const ArmyAiRecord* ai = GetArmyAiRecord(army);
  BattleInfoOrder order{kind, -1};
  // Without an AI record the kind is still returned, with target -1, which
  // HasBattleInfoOrderTarget rejects.
  if (ai == nullptr) return order;
  switch (kind) {
    case 0:
      // Kind 0 takes the AI order's target army while that order is a follow with a valid index;
      // otherwise the policy's target is shown.
      order.target = ai->order == kAiOrderFollow && ai->orderTargetArmy >= 0 && ai->orderTargetArmy < kBattleNoArmy
                         ? ai->orderTargetArmy
                         : ai->policyTargetArmy;
      break;
    case 1:
      order.target = ai->orderTargetArmy;
      break;
    case 2:
    case 3:
      order.target = ai->policyTargetBase;
      break;
    default:
      break;
  }
  return order;
}

bool HasBattleInfoOrderTarget(const BattleInfoOrder& order) {
  // The kind decides which range applies: kinds 0 and 1 hold an army index below kBattleNoArmy,
  // kinds 2 and 3 a base index below 20. Target 25 with kind 2 thus counts as no target.
  switch (order.kind) {
    case 0:
    case 1:
      return order.target >= 0 && order.target < kBattleNoArmy;
    case 2:
    case 3:
      return order.target >= 0 && order.target < kNoBase;
    default:
      return false;
  }
}

bool DrawBaseDetailPanel(CPrimFont texts[kBattleDetailPanelTexts], Point2D origin, int32_t base, int32_t garrison) {
  // Nothing is written when the base record or the array is missing. Otherwise texts 0 to 6 are
  // set and the rest left as they were, so the caller hides the whole array first and queues it
  // after.
  const BattleBaseRecord* record = base >= 0 && base < kNoBase ? GetBaseRecord(base) : nullptr;
  if (texts == nullptr || record == nullptr) return false;
  const float x = origin.x;
  const float y = origin.y;
  char owner[128];
  FormatSideLabel(owner, sizeof(owner), record->owner);
  char value[32];
  FormatText(value, sizeof(value), "%w", record->strengthMax);
  char figure[32];
  FormatText(figure, sizeof(figure), "%w", garrison);
  SetText(&texts[0], GetBaseNameText(record->kind), x + 16.0f, y + 16.0f, 22.0f, kBodyColour, 144.0f);
  SetText(&texts[1], GetSystemText(kOwnerLabel), x + 174.0f, y + 16.0f, 22.0f, kLabelColour, 52.0f);
  SetText(&texts[2], owner, x + 226.0f, y + 16.0f, 22.0f, kBodyColour, 274.0f);
  SetText(&texts[3], GetSystemText(kValueLabel), x + 16.0f, y + 44.0f, 22.0f, kLabelColour, 52.0f);
  SetText(&texts[4], value, x + 68.0f, y + 44.0f, 22.0f, kBodyColour, 100.0f);
  SetText(&texts[5], GetSystemText(kGarrisonLabel), x + 174.0f, y + 44.0f, 22.0f, kLabelColour, 52.0f);
  SetText(&texts[6], figure, x + 226.0f, y + 44.0f, 22.0f, kBodyColour, 100.0f);
  return true;
}

bool DrawArmyDetailPanel(CPrimFont texts[kBattleDetailPanelTexts], CPrimSprt* gradeIcon, Point2D origin, int32_t armyIndex,
                         const BattleInfoOrder& order) {
  const BattleArmyRecord* army = armyIndex >= 0 && armyIndex < kBattleNoArmy ? SidedArmy(armyIndex) : nullptr;
  if (texts == nullptr || gradeIcon == nullptr || army == nullptr) return false;
  const float x = origin.x;
  const float y = origin.y;
  SetText(&texts[0], ArmyOfficerName(*army), x + 16.0f, y + 16.0f, 22.0f, kBodyColour, 150.0f);
  SetText(&texts[1], GetSystemText(kCountsLabel), x + 174.0f, y + 16.0f, 22.0f, kLabelColour, 52.0f);
  // In a siege a single text takes the place of the two counts. Without a setup entry texts 2 to 4
  // stay as the caller left them, which is hidden in DrawContents.
  if (IsSiegeBattle()) {
    SetText(&texts[2], GetSystemText(kNoNameText), x + 226.0f, y + 16.0f, 22.0f, kBodyColour, 190.0f);
  } else if (const SideSetupEntry* entry = GetSideSetupEntry(army->index)) {
    char third[16];
    char second[16];
    FormatText(third, sizeof(third), "%d", entry->words[1]);
    FormatText(second, sizeof(second), "%d", entry->words[0]);
    SetText(&texts[2], third, x + 226.0f, y + 16.0f, 22.0f, kBodyColour, 86.0f);
    SetText(&texts[3], "/", x + 315.0f, y + 16.0f, 22.0f, kBodyColour, 0.0f);
    SetText(&texts[4], second, x + 330.0f, y + 16.0f, 22.0f, kBodyColour, 86.0f);
  }
  SetText(&texts[5], GetSystemText(kGradeLabel), x + 430.0f, y + 16.0f, 22.0f, kLabelColour, 40.0f);
  if (army->gradeShown >= 0 && army->gradeShown <= 4) {
    // The sprites run the other way from the grade: grade 0 takes sprite 4 and grade 4 sprite 0.
    // Outside 0..4 the icon is not set.
    SetSheetSprite(gradeIcon, WINDOW_SHEET_MARK, 4 - army->gradeShown, {x + 473.0f, y + 16.0f}, 1.0f);
  }
  const bool hasTarget = HasBattleInfoOrderTarget(order);
  const bool known = order.kind >= 0 && order.kind <= 4;
  // Kind 2 with a valid target gives 763 + 2 = 765; without one it falls back to 767. Kind 4 needs
  // no target and reaches the same 767, so it reads like no order.
  const int32_t orderName = known && (order.kind == 4 || hasTarget) ? kOrderNames + order.kind : kNoOrderName;
  SetText(&texts[6], GetSystemText(kOrderLabel), x + 16.0f, y + 44.0f, 22.0f, kLabelColour, 52.0f);
  SetText(&texts[7], GetSystemText(orderName), x + 68.0f, y + 44.0f, 22.0f, kBodyColour, 100.0f);
  SetText(&texts[8], GetSystemText(kTargetLabel), x + 174.0f, y + 44.0f, 22.0f, kLabelColour, 52.0f);
  char target[256];
  if (!hasTarget) {
    FormatText(target, sizeof(target), "%s", GetSystemText(kNoTargetText));
  } else {
    const char* argument[1] = {""};
    // hasTarget has already limited the kind to 0..3: the first two look up an army, the others a
    // base. Kind 3 takes format 1277 + 3 = 1280. A record that is missing gives an empty name.
    if (order.kind <= 1) {
      const BattleArmyRecord* other = GetArmyRecord(order.target);
      argument[0] = other != nullptr ? ArmyOfficerName(*other) : "";
    } else {
      const BattleBaseRecord* base = GetBaseRecord(order.target);
      argument[0] = base != nullptr ? GetBaseNameText(base->kind) : "";
    }
    FormatTextWithTexts(target, sizeof(target), GetSystemText(kTargetFormats + order.kind), argument, 1);
  }
  SetText(&texts[9], target, x + 226.0f, y + 44.0f, 22.0f, kBodyColour, 274.0f);
  return true;
}

void CBattleInfoExplainWin::SetUp() {
  x = 382.0f;
  y = 539.0f;
  width = 516.0f;
  height = 82.0f;
  ResetOverride();
  tab = kBattleInfoTabSide0;
  item = kBattleNoArmy;
  blink = 0;
}

void CBattleInfoExplainWin::OnUpdate() { blink += GetStepTicks(); }

void CBattleInfoExplainWin::MarkOnBattleMap() const {
  CInfoMap* map = GetInfoMenuBattleMap();
  if (map == nullptr) return;
  if (tab == kBattleInfoTabBases) {
    MarkBaseOnInfoMenuBattleMap(item, blink);
    return;
  }
  // Cleared before the army is judged, so moving from an army in action to one that is out removes
  // the old mark too.
  ClearBattleMapMarkers(map);
  // An army out of the fight has no place on the map to show.
  const BattleArmyRecord* army = item >= 0 && item < kBattleNoArmy ? SidedArmy(item) : nullptr;
  if (army == nullptr || IsOutOfAction(*army) || (army->flags & kArmyWithdrawn) != 0) return;
  const HistoryMarker mark{kExplainMarkKind, item, army->position[0], army->position[2],
                           static_cast<uint8_t>(army->side)};
  ShowHistoryMarker(mark, map, 0, blink);
}

void CBattleInfoExplainWin::DrawContents() {
  for (CPrimFont& text : texts) text.SetHidden(true);
  gradeIcon.SetHidden(true);
  SetupSheetSprite141(&frame, {x, y}, {width, height});
  Queue(&frame);
  // The map mark is renewed with each draw and does not wait for the details: it is made or
  // cleared even when no panel can be filled.
  MarkOnBattleMap();
  bool drawn = false;
  if (tab == kBattleInfoTabBases) {
    const BattleBaseRecord* base = item >= 0 && item < kNoBase ? GetBaseRecord(item) : nullptr;
    // The base record keeps one garrison (strength) with its maximum: the
    // garrison figure is the current one.
    if (base != nullptr) drawn = DrawBaseDetailPanel(texts, {x, y}, item, base->strength);
  } else {
    BattleInfoOrder order = ReadBattleInfoOrder(item);
    // An override with a kind in 0..4 replaces the kind and target together; with another kind the
    // army's own order stands.
    if (overrideOrder.kind >= 0 && overrideOrder.kind <= 4) order = {overrideOrder.kind, overrideOrder.target};
    drawn = DrawArmyDetailPanel(texts, &gradeIcon, {x, y}, item, order);
  }
  if (!drawn) return;
  for (CPrimFont& text : texts) Queue(&text);
  Queue(&gradeIcon);
}

// ---------------------------------------------------- the condition window ---

void CBattleConditionInfoWin::SetUp() {
  x = 896.0f;
  y = 130.0f;
  width = 288.0f;
  height = 124.0f;
}

void DrawTitledTextBox(TitledTextBox* box, Point2D origin, const char* title, int32_t titleColour, const char* body) {
  if (box == nullptr) return;
  SetupSheetSprite141(&box->frame, origin, {kTitledTextBoxWidth, kTitledTextBoxHeight});
  // The inner box spans 15 to 273 and the body text 23 to 23 + 242 = 265, which gives 8 units of
  // margin on both sides.
  SetupSheetSprite142(&box->inner, {origin.x + 15.0f, origin.y + 46.0f}, {258.0f, 93.0f});
  SetText(&box->title, title, origin.x + 16.0f, origin.y + 16.0f, 22.0f, titleColour, 0.0f);
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{origin.x + 23.0f, origin.y + 54.0f}, TextPoint{22.0f, 22.0f}, kBodyColour, 0,
               kTextShadow);
  context.lineSpacing = 6.0f;
  context.widthLimit = 242.0f;
  context.wrap = 1;
  box->body.SetString(&context, body != nullptr ? body : "", false, 0.0f);
  Queue(&box->frame);
  Queue(&box->inner);
  Queue(&box->title);
  Queue(&box->body);
}

void DrawBattleConditionPanel(TitledTextBox boxes[2], Point2D origin, const char* victory, const char* defeat) {
  if (boxes == nullptr) return;
  DrawTitledTextBox(&boxes[0], origin, GetSystemText(kVictoryTitle), kVictoryTitleColour, victory);
  DrawTitledTextBox(&boxes[1], {origin.x, origin.y + kTitledTextBoxHeight}, GetSystemText(kDefeatTitle),
                    kDefeatTitleColour, defeat);
}

void CBattleConditionInfoWin::DrawContents() {
  // The condition texts are the battle scene's; they join here with it.
  DrawBattleConditionPanel(boxes, {x, y}, "", "");
}

// ------------------------------------------------------------- the command ---

CInfoMap* GetInfoMenuBattleMap() {
  HudObjectTable* scene = GetHudObjectTable();
  return scene != nullptr ? scene->infoMap : nullptr;
}

void MarkBaseOnInfoMenuBattleMap(int32_t base, int32_t blink) {
  CInfoMap* map = GetInfoMenuBattleMap();
  if (map == nullptr) return;
  // Clearing comes before the range check, so a call with base 20 or -1 takes the old mark away
  // and sets none.
  ClearBattleMapMarkers(map);
  const BattleBaseRecord* record = base >= 0 && base < kNoBase ? GetBaseRecord(base) : nullptr;
  if (record == nullptr) return;
  // The army field holds kBattleNoArmy because the mark stands for a base. The owner is narrowed
  // to a byte, so -1 would travel as 255.
  const HistoryMarker mark{kExplainMarkKind, kBattleNoArmy, record->position[0], record->position[2],
                           static_cast<uint8_t>(record->owner)};
  ShowHistoryMarker(mark, map, 0, blink);
}

bool IsInfoMenuBattleMapShown() {
  const CInfoMap* map = GetInfoMenuBattleMap();
  return map != nullptr && map->state != kWindowClosed && map->state != kWindowIdle;
}

void CInfoComBattle::SetUp() {
  if (TestAppBusyState()) return;
  condition.SetUp();
  explain.SetUp();
  list.SetUp();
  // A siege has its bases tab skipped; the call follows list.SetUp because it works on the filter
  // bound there, and does nothing when none is bound.
  list.SetBasesTabAvailable(!IsSiegeBattle());
  list.eventTarget = this;
  list.eventHandler = OnListEvent;
  // The idle state marks a page that has not been set up: it is moved to closed first, so later
  // runs of SetUp leave the page as it is and renew just its owner and callback.
  if (history.state == kWindowIdle) {
    history.state = kWindowClosed;
    history.SetUp();
  }
  history.userData = this;
  history.callback = OnHistoryWindowEvent;
  if (purposePage.state == kWindowIdle) {
    purposePage.state = kWindowClosed;
    purposePage.OnOpen();
  }
  purposePage.userData = this;
  purposePage.callback = OnPurposeWindowEvent;
  ReadCurrent();
  mapAlreadyShown = 0;
}

void CInfoComBattle::ReadCurrent() {
  currentTab = list.CurrentCategory();
  const int32_t item = list.GetCurrentItem();
  if (currentTab == kBattleInfoTabBases) {
    // Turns a list item back into a base index: kBattleListFirstBase + 4 becomes 4. An army item
    // under the bases tab becomes 20, which the explain window takes as nothing to show.
    currentItem = item >= kBattleListFirstBase ? item - kBattleListFirstBase : kNoBase;
  } else {
    currentItem = ArmyOfBattleInfoItem(item);
  }
  explain.tab = currentTab;
  explain.item = currentItem;
}

void CInfoComBattle::OnListEvent(void* object, int32_t code) {
  CInfoComBattle* command = static_cast<CInfoComBattle*>(object);
  if (command == nullptr) return;
  switch (code) {
    case kEventCancel:
      CallWindowCallback(command);
      break;
    case kEventHistory:
      command->OpenHistoryPage();
      break;
    // These codes share one reaction: the tab or the cursor may have changed, so the explain
    // window is given the current row again.
    case 5:
    case 6:
    case 13:
    case 14:
    case 15:
    case 16:
      command->ReadCurrent();
      break;
    default:
      break;
  }
}

int32_t CInfoComBattle::GuidePad() const {
  const CInfoMenuWin* menu = GetInfoMenuWin();
  return menu != nullptr && menu->twoPads != 0 ? padWords[1] : -1;
}

void CInfoComBattle::OpenHistoryPage() {
  PlayUiSe(kUiSeDecide);
  // menuState stays at open while a page is up; Input looks at the state of the page itself to
  // decide who gets the pad.
  list.Deactivate(kHistorySwitchTransition);
  condition.Deactivate(kHistorySwitchTransition);
  explain.Deactivate(kHistorySwitchTransition);
  history.PrepareHistoryPage(GuidePad(), padWords[0]);
  history.Open(1, 0, 0);
  UpdateArmyTargetRange(GetHudObjectTable(), kInfoMapLayoutHistory);
}

void CInfoComBattle::OnHistoryWindowEvent(void* object) {
  CInfoComBattle* command = static_cast<CInfoComBattle*>(object);
  if (command == nullptr) return;
  CBattleHistoryListWin& page = command->history;
  // Three ways back: out of the whole menu, out of the command when history is its sole page, or
  // back to the situation windows.
  if (page.closeAll != 0) {
    // The whole menu closes and the battle resumes: the map goes with it,
    // back in the battle's own layout for its next showing.
    page.Open(0, 1, 0);
    // With the state already closed, a close from the owner returns early in Open and does not
    // reach the map code there, which is why the map and its layout are dealt with here.
    command->menuState = kSubMenuClosed;
    if (CInfoMap* map = GetInfoMenuBattleMap()) map->state = kWindowClosed;
    UpdateArmyTargetRange(GetHudObjectTable(), kInfoMapLayoutBattle);
    command->AskLeaveMenu();
    return;
  }
  // With windowMode set the situation windows were not activated, so there is nothing to return to
  // and the owner is asked to go back. menuState is left alone, so the owner's close still runs
  // its course.
  if (command->windowMode != 0) {
    page.Open(0, 0, 0);
    CallWindowCallback(command);
    return;
  }
  page.Open(0, 0, 0);
  command->condition.Activate(1);
  command->explain.Activate(1);
  command->list.Activate(1);
  command->ReadCurrent();
  UpdateArmyTargetRange(GetHudObjectTable(), kInfoMapLayoutSituation);
  SetScreenGuide(kInfoGuide, 0, command->GuidePad());
  SetCurFrameMessageOwner(kInfoHelp, false);
}

void CInfoComBattle::OpenPurposePage() {
  // The battle map's purpose layout (its mode word and companion cleared)
  // joins here with the battle map window.
  list.Deactivate(kHistorySwitchTransition);
  condition.Deactivate(kHistorySwitchTransition);
  explain.Deactivate(kHistorySwitchTransition);
  purposePage.PreparePurposePage(padWords[0]);
  purposePage.Open(1, 0, 0);
}

void CInfoComBattle::OnPurposeWindowEvent(void* object) {
  CInfoComBattle* command = static_cast<CInfoComBattle*>(object);
  if (command == nullptr) return;
  CBattlePurposeInfoWin& page = command->purposePage;
  if (page.closeAll != 0) {
    page.Open(0, 1, 0);
    command->closeAll = 1;
    command->menuState = kSubMenuClosed;
    CallWindowCallback(command);
    return;
  }
  page.Open(0, 0, 0);
  command->condition.Activate(1);
  command->explain.Activate(1);
  command->list.Activate(1);
  command->ReadCurrent();
  SetCurFrameMessageOwner(TestGameModeFlags(kModePurposes, 0) ? kPurposeHelpBack : kInfoHelp, false);
}

void CInfoComBattle::Update() {
  StepOpenClose();
  condition.Update();
  explain.Update();
  list.Update();
  history.Update();
  purposePage.Update();
}

void CInfoComBattle::Draw() {
  condition.Draw();
  explain.Draw();
  list.Draw();
  history.Draw();
  purposePage.Draw();
}

bool CInfoComBattle::Input() {
  if (menuState != kSubMenuOpen && menuState != 4 && menuState != 7) return false;
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads == nullptr) return false;
  // The history page, while it opens or is up, has the pad to itself.
  if (history.state == kWindowOpening) return true;
  if (history.state == kWindowOpen) return history.Input();
  // The purpose page follows the same rule: while opening it claims the input unread, so no press
  // reaches the cancel test or the list below.
  if (purposePage.state == kWindowOpening) return true;
  if (purposePage.state == kWindowOpen) return purposePage.Input();
  const uint32_t pressed = GetEntryPressed(pads, padWords[0]);
  // Leaving the whole menu resumes the battle: the map goes at once, with
  // no leave of its own over the running battle.
  const bool leaving =
      (pressed & GetButtonMaskB(pads)) == 0 && (pressed & kInfoMenuLeaveButton) != 0 && !InPreparation();
  // Same test as in RunCancelOrLeave, made ahead of it since the callback there may close the
  // command. With cancel pressed too, or in the preparation phase, the map is left to the ordinary
  // close.
  if (leaving) {
    if (CInfoMap* map = GetInfoMenuBattleMap()) map->state = kWindowClosed;
  }
  if (RunCancelOrLeave(pads, pressed)) return true;
  if ((pressed & kPurposeButton) != 0 && TestGameModeFlags(kModePurposes, 0)) {
    PlayUiSe(kUiSeDecide);
    OpenPurposePage();
    return true;
  }
  // In this mode the list was not activated, so it must not get the pad; cancel and leave above
  // still work.
  if (windowMode != 0) return false;
  return list.Input();
}

void CInfoComBattle::Open(int32_t open, int32_t immediate, int32_t) {
  if (open != 0) {
    // Taken before ShowBattleMap; asked later it would find the map this command put up, and the
    // close would leave it standing.
    mapAlreadyShown = IsInfoMenuBattleMapShown() ? 1 : 0;
    if (menuState != kSubMenuClosed) return;
    timer = 0;
    closeAll = 0;
    menuState = immediate != 0 ? kSubMenuOpen : kSubMenuOpening;
    const int32_t guidePad = GuidePad();
    // The windows are linked again when the command opens; purposePage is not linked and is
    // reached by name in Update, Draw and Input.
    next = &condition;
    condition.next = &explain;
    explain.next = &list;
    list.next = &history;
    history.next = nullptr;
    // The history page opens alone in this mode, and the close below skips the three situation
    // windows to match.
    if (windowMode != 0) {
      history.PrepareHistoryPage(guidePad, padWords[0]);
      history.Open(1, immediate, 0);
      UpdateArmyTargetRange(GetHudObjectTable(), kInfoMapLayoutHistory);
      if (mapAlreadyShown == 0) ShowBattleMap(GetInfoMenuBattleMap(), false);
      return;
    }
    SetScreenGuide(kInfoGuide, 0, guidePad);
    SetCurFrameMessageOwner(InPreparation() ? kInfoHelpPreparation : kInfoHelp, false);
    condition.Activate(1);
    // An override left from an earlier use is dropped, so the window starts with the army's own
    // order.
    explain.ResetOverride();
    explain.Activate(1);
    const int32_t pad = padWords[1];
    if (pad == 0 || pad == 1) {
      list.padEnabled[pad] = 1;
      list.padEnabled[1 - pad] = 0;
    }
    list.Activate(1);
    ReadCurrent();
    UpdateArmyTargetRange(GetHudObjectTable(), kInfoMapLayoutSituation);
    if (mapAlreadyShown == 0) ShowBattleMap(GetInfoMenuBattleMap(), false);
    return;
  }
  // A close at once (the menu's forced close) also ends an opening or
  // closing under way, and takes the windows down with it: left up, they
  // would stay shown under a closed command.
  if (menuState != kSubMenuOpen && (immediate == 0 || menuState == kSubMenuClosed)) return;
  timer = 0;
  menuState = immediate != 0 ? kSubMenuClosed : kSubMenuClosing;
  // A map that was up before this command opened stays up; just its layout is changed back at the
  // end.
  if (mapAlreadyShown == 0) HideBattleMap(GetInfoMenuBattleMap(), false);
  history.Open(0, immediate, 0);
  purposePage.Open(0, immediate, 0);
  if (windowMode == 0) {
    const int32_t kind = immediate != 0 ? kTransitionCloseAtOnce : 14;
    list.Deactivate(kind);
    condition.Deactivate(kind);
    explain.Deactivate(kind);
  }
  // The map goes back to the battle's own layout whichever page had it.
  UpdateArmyTargetRange(GetHudObjectTable(), kInfoMapLayoutBattle);
}
