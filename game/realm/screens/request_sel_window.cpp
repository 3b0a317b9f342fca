/*
 * Lets the player choose a land on a map, then one of the requests listed for it, while a panel
 * describes the request under the list cursor. A decide on the map freezes it and hands input to
 * the list; a cancel in the list hands it back. A decide in the list asks for confirmation, and
 * only a yes calls the accept listener. The map and list report codes through free functions that
 * receive this window as a plain pointer. SetUp must run before Open, because it links the
 * children and stores the player's land that the scan of selectable lands reads.
 */
#include "game/realm/screens/request_sel_window.h"

#include <cstring>

#include "engine/core/format_text.h"
#include "game/data/state/character_record.h"
#include "game/data/state/equip_item_record.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/strategy_event_record.h"
#include "game/data/state/stratagem_record.h"
#include "game/data/state/weapon_record.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/land_request_assignment.h"
#include "game/realm/land_requests.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_land_lists.h"
#include "game/realm/realm_record_routines.h"
#include "game/realm/battle/battle_result_lines.h"
#include "game/realm/battle/item_icons.h"
#include "game/realm/battle/weapon_grade_stars.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/sheet_gauge.h"
#include "game/ui/ui_services.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr int32_t kLands = 24;
constexpr int32_t kOfficers = 2103;
constexpr int32_t kPersons = 2270;
constexpr int32_t kRequestKinds = 64;

constexpr int32_t kCodeDecide = 1;
constexpr int32_t kCodeCancel = 2;
constexpr int32_t kCodeFirstMove = 13;
constexpr int32_t kCodeLastMove = 16;

// Open and close kinds.
constexpr int32_t kListOpen = 5;
constexpr int32_t kMapOpen = 9;
constexpr int32_t kInfoOpen = 6;
constexpr int32_t kListClose = 18;
constexpr int32_t kMapClose = 22;
constexpr int32_t kInfoClose = 19;
constexpr int32_t kMapSelecting = 1;
constexpr int32_t kMapScale = 80;

constexpr float kListX = 97.0f;
constexpr float kListY = 136.0f;
constexpr float kInfoX = 736.0f;
constexpr float kInfoY = 168.0f;
constexpr float kInfoWidth = 444.0f;
constexpr float kInfoHeight = 290.0f;
constexpr float kMapX = 738.0f;
constexpr float kMapY = 158.0f;

// Texts.
constexpr int32_t kTextStyle = 14;
constexpr int32_t kColourCursor = 0;
constexpr int32_t kColourLine = 4;
constexpr int32_t kColourLabel = 2;
constexpr int32_t kColourName = 1;
constexpr int32_t kLineLayer = 0;
constexpr float kLineGlyph = 24.0f;
constexpr float kInfoGlyph = 22.0f;
constexpr float kTitleWidth = 360.0f;
constexpr int32_t kNoneRow = 23;

// The requester: officers by their master row; a request without one
// names a fixed person by its definition's requester class.
constexpr int32_t kRequesterClassA = 4;
constexpr int32_t kRequesterClassB = 5;
constexpr int32_t kRequesterRowA = 2211;
constexpr int32_t kRequesterRowB = 2242;
constexpr int32_t kPositionIconFirst = 6;
constexpr int32_t kPositions = 10;

// The request definition (realm table 6) at its byte offsets.
constexpr size_t kDefinitionAmounts = 28;  // resource kinds 0, 2, 1
constexpr size_t kDefinitionShownNumber = 40;
constexpr size_t kDefinitionSign = 44;

// Reward kinds and what they show.
constexpr int32_t kRewardWeapon = 0;
constexpr int32_t kRewardStratagem = 1;
constexpr int32_t kRewardItem = 2;
constexpr int32_t kRewardNamed = 3;
constexpr int32_t kRewardTypeRows[] = {918, 919, 920};
constexpr int32_t kNamedRewardRow = 13171;
constexpr int32_t kLastNamedRewardRow = 22745;
constexpr int32_t kTableEntries = 128;
constexpr float kItemIconScale = 0.73f;
constexpr float kItemIconY = 201.0f;
constexpr float kWeaponTypeIconScale = 0.75f;
constexpr float kWeaponStyleIconSize = 20.0f;
// The flag bit that gives a weapon's rank stars their special look.
constexpr int32_t kWeaponSpecialFlagBit = 3;

// Info labels and icons.
constexpr int32_t kTitleRowBase = 2954;
constexpr int32_t kLabelRows[4] = {710, 725, 726, 727};
constexpr int32_t kResourceIcons[3] = {12, 11, 10};
constexpr int32_t kSignUpIcon = 1;
constexpr int32_t kSignDownIcon = 3;

bool IsRequestId(int32_t id) { return id >= 0 && id < kRequestIds; }

// Null both for an id out of range and for a slot with no request set, so callers need one test
// before they read the fields.
const RealmCalendarSlot* SlotOf(int32_t id) {
  if (!IsRequestId(id)) return nullptr;
  const RealmCalendarSlot* slot = GetLandSlot(id);
  return IsLandRequestSet(slot) ? slot : nullptr;
}

// The kind is bounded to 0..63 here, which also bounds what callers derive from it. The record is
// handed out as raw bytes because its fields are read by offset.
const uint8_t* DefinitionOf(int32_t kind) {
  if (kind < 0 || kind >= kRequestKinds) return nullptr;
  return reinterpret_cast<const uint8_t*>(GetRealmRecord64(kind));
}

// Copying the bytes keeps the read valid whatever the alignment of the offset. The definition must
// not be null and the four bytes must lie inside the record.
int32_t DefinitionInt(const uint8_t* definition, size_t at) {
  int32_t value = 0;
  std::memcpy(&value, definition + at, sizeof value);
  return value;
}

// A null text is laid as the empty one, so table lookups can be passed in directly. Only the info
// window's title gives a width; the other texts pass 0.
void Lay(CPrimFont* font, float x, float y, float glyph, int32_t colour, const char* text, float width = 0.0f) {
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{x, y}, TextPoint{glyph, glyph}, colour, 0, kTextStyle);
  context.alignment = TEXT_ALIGN_LEFT;
  font->SetString(&context, text != nullptr ? text : "", true, width);
  font->SetHidden(false);
}

void LayNumber(CPrimFont* font, float x, float y, int32_t colour, int32_t value) {
  // The longest value, -2147483648, takes 11 characters and a terminator, so 16 bytes hold any
  // number.
  char digits[16];
  FormatText(digits, sizeof digits, "%d", value);
  Lay(font, x, y, kInfoGlyph, colour, digits);
}

void SetHelpOwner(int32_t owner) { GetUiServices().setCurrentMessageOwner(owner, false); }

// The pointer must be the CDominyRequestSelWindow that SetUp stored as the event target, since the
// cast back is unchecked.
void OnRequestMapCode(void* window, int32_t code) {
  if (window != nullptr) static_cast<CDominyRequestSelWindow*>(window)->OnMapCode(code);
}
void OnRequestListCode(void* window, int32_t code) {
  if (window != nullptr) static_cast<CDominyRequestSelWindow*>(window)->OnListCode(code);
}
// The frame's callback carries no code; OnRequestAnswer asks the frame for the answer itself.
void OnRequestAnswered(void* window) {
  if (window != nullptr) static_cast<CDominyRequestSelWindow*>(window)->OnRequestAnswer();
}

}  // namespace

// ------------------------------------------------- the list line and index ---

int32_t GetRequestRequesterPerson(int32_t id) {
  const RealmCalendarSlot* slot = SlotOf(id);
  if (slot == nullptr) return -1;
  const LandRequestFields fields = ReadLandRequest(slot);
  int32_t row = -1;
  // An officer id in 0..2102 finds its character row through the officer. Any other value falls
  // back on the class of the request kind: class 4 gives row 2211, class 5 row 2242, and other
  // classes leave -1.
  if (fields.requester >= 0 && fields.requester < kOfficers) {
    row = GetRootOfficerCharacter(fields.requester);
  } else {
    const int32_t requesterClass = GetLandRequestOfficerClass(fields.requestKind);
    row = requesterClass == kRequesterClassA ? kRequesterRowA
          : requesterClass == kRequesterClassB ? kRequesterRowB
                                               : -1;
  }
  // Row -1 skips the table, and a person outside 0..2269 is turned into -1 as well, so callers
  // only have to test the sign.
  const CharacterRecord* master = row >= 0 ? GetCharacterRecord(GetCharacterTable(), row) : nullptr;
  return master != nullptr && master->person >= 0 && master->person < kPersons ? master->person : -1;
}

// Kinds 0, 1 and 2 read rows 918, 919 and 920. Kind 3 and unknown kinds get row 23, which also
// keeps the array from being indexed past its end.
int32_t GetRequestRewardTypeRow(int32_t rewardKind) {
  return rewardKind >= kRewardWeapon && rewardKind <= kRewardItem ? kRewardTypeRows[rewardKind] : kNoneRow;
}

void CUiLineRequest::Draw() {
  const RealmCalendarSlot* slot = SlotOf(item);
  // Returning before the push means a line whose slot holds no request adds nothing to the draw
  // list.
  if (slot == nullptr) return;
  const LandRequestFields fields = ReadLandRequest(slot);
  const int32_t colour = cursor ? kColourCursor : kColourLine;
  const int32_t position = fields.requester >= 0 && fields.requester < kOfficers ? GetOfficerPosition(fields.requester) : -1;
  if (position >= 0 && position < kPositions) {
    // Position 0 shows icon 6 and position 9 icon 15.
    SetSheetSprite(&prims.positionIcon, WINDOW_SHEET_MARK, kPositionIconFirst + position, Point2D{x + 21.0f, y + 6.0f},
                   1.0f);
  } else {
    // The primitive belongs to the line and keeps its state between draws, so an icon left by an
    // earlier request has to be hidden.
    prims.positionIcon.SetHidden(true);
  }
  const int32_t person = GetRequestRequesterPerson(item);
  Lay(&prims.requester, x + 104.0f, y + 14.0f, kLineGlyph, colour, person >= 0 ? GetPersonName(person) : "");
  Lay(&prims.kind, x + 264.0f, y + 14.0f, kLineGlyph, colour, GetSystemTextRow2890(fields.requestKind));
  Lay(&prims.rewardType, x + 424.0f, y + 14.0f, kLineGlyph, colour,
      GetSystemText(GetRequestRewardTypeRow(fields.rewardKind)));
  // One entry covers the run from the icon to the end of the set. The icon therefore has to stay
  // the first member, or the ones before it would not be drawn.
  PushDrawEntry(&prims.positionIcon, &prims + 1, kLineLayer);
}

void CUiRequestIndex::SetUp() {
  constexpr float kHeadY = 7.0f;
  constexpr struct {
    float x;
    int32_t row;
  } kHeads[] = {{99.0f, 737}, {259.0f, 738}, {419.0f, 726}};
  // Each heading's x is 5 less than its column offset in CUiLineRequest::Draw: 99 for 104, 259 for
  // 264 and 419 for 424. A column that moves needs both changed, and the entry store needs room
  // for one entry per heading.
  int32_t i = 0;
  for (const auto& head : kHeads) {
    ListIndexEntry& entry = entryStore[i++];
    entry.x = head.x;
    entry.y = kHeadY;
    entry.text = GetSystemText(head.row);
  }
  entryCount = i;
}

void CRequestListWindow::Update() {
  CListWindow::Update();
  // Applied after the base update so that it has the last word while input is on the map. The
  // selection window switches cursorOn as input moves between map and list.
  if (!cursorOn) SetListViewPassive(View(), true);
}

// ------------------------------------------------ the information window ---

RequestInfoContent GetRequestInfoContent(int32_t id) {
  // The early returns hand back the defaults. The valid flag is raised only once both the slot and
  // its definition are found, and DrawContents draws nothing without it.
  RequestInfoContent content;
  const RealmCalendarSlot* slot = SlotOf(id);
  if (slot == nullptr) return content;
  const LandRequestFields fields = ReadLandRequest(slot);
  const uint8_t* definition = DefinitionOf(fields.requestKind);
  if (definition == nullptr) return content;
  content.valid = true;
  // The definition lookup has already limited the kind to 0..63, so the title row lies in
  // 2954..3017.
  content.titleRow = kTitleRowBase + fields.requestKind;
  content.shownNumber = DefinitionInt(definition, kDefinitionShownNumber);
  // The definition keeps kinds 0, 2, 1; the row shows 0, 1, 2.
  content.amounts[0] = DefinitionInt(definition, kDefinitionAmounts);
  // Byte 32 feeds column 2 and byte 36 column 1; reading them in column order would put two
  // amounts beside each other's icons.
  content.amounts[2] = DefinitionInt(definition, kDefinitionAmounts + 4);
  content.amounts[1] = DefinitionInt(definition, kDefinitionAmounts + 8);
  const int32_t sign = DefinitionInt(definition, kDefinitionSign);
  // Only the sign counts: 7 and 1 both give icon 1, a negative value gives icon 3, and 0 gives -1,
  // which hides the icon.
  content.signIcon = sign > 0 ? kSignUpIcon : sign < 0 ? kSignDownIcon : -1;

  const int32_t reward = fields.rewardId;
  // Guards the stratagem and item lookups, whose ids run 0..127; an id outside shows system text
  // row 23 as its name.
  const bool tableId = reward >= 0 && reward < kTableEntries;
  switch (fields.rewardKind) {
    case kRewardWeapon: {
      const WeaponRecord* record = GetResultWeapon(reward);
      if (record != nullptr) {
        content.weaponType = record->type >= 0 && record->type < kSheetGaugeCountLimit ? record->type : -1;
        content.weaponStyle = GetStyleFromBits(record);
        // A grade outside the range of the pips becomes -1, which DrawContents takes as no star
        // row.
        content.weaponRank = record->grade >= 0 && record->grade < kWeaponGradePips ? record->grade : -1;
        content.weaponSpecial = TestWeaponRecordFlag(record, kWeaponSpecialFlagBit);
      }
      content.rewardName = GetWeaponName(reward);
      break;
    }
    case kRewardStratagem: {
      content.rewardIcon = GetStratagemIconEntry(tableId ? GetStratagemIconCode(reward) : -1);
      content.rewardName = tableId ? GetStratagemName(reward) : GetSystemText(kNoneRow);
      break;
    }
    case kRewardItem: {
      // A negative icon byte means the item has none.
      const EquipItemRecord* record = tableId ? GetTable128Entry(GetEquipItemTable(), reward) : nullptr;
      if (record != nullptr && record->byte2 >= 0) {
        content.rewardIcon = record->byte2;
        // Items replace the default scale and height of the reward icon; stratagem icons keep the
        // defaults.
        content.rewardIconScale = kItemIconScale;
        content.rewardIconY = kItemIconY;
      }
      content.rewardName = tableId ? GetEquipItemName(reward) : GetSystemText(kNoneRow);
      break;
    }
    case kRewardNamed: {
      // Reward 0 reads row 13171 and reward 9574 the last row, 22745; ids beyond either end show
      // an empty name.
      const int32_t row = kNamedRewardRow + reward;
      content.rewardName = reward >= 0 && row <= kLastNamedRewardRow ? GetMainText(row) : "";
      break;
    }
    default: content.rewardName = GetSystemText(kNoneRow); break;
  }
  // The name getters may yield null, and this one step spares every reader of the content a test.
  if (content.rewardName == nullptr) content.rewardName = "";
  return content;
}

void CDominyRequestInfoWindow::DrawContents() {
  // The content is rebuilt from the request id on each draw, so storing another id is all it takes
  // to change the panel.
  const RequestInfoContent content = GetRequestInfoContent(request);
  if (!content.valid) return;
  RequestInfoPrims* p = &prims;
  SetupSheetSprite141(&p->panel, Point2D{x, y}, Point2D{kInfoWidth, kInfoHeight});
  SetupSheetSprite142(&p->frame, Point2D{x + 16.0f, y + 126.0f}, Point2D{412.0f, 148.0f});
  Lay(&p->title, x + 42.0f, y + 28.0f, kLineGlyph, kColourCursor, GetSystemText(content.titleRow), kTitleWidth);
  for (int32_t k = 0; k < 4; ++k) {
    Lay(&p->labels[k], x + 24.0f, y + 134.0f + 36.0f * static_cast<float>(k), kInfoGlyph, kColourLabel,
        GetSystemText(kLabelRows[k]));
  }
  LayNumber(&p->number, x + 115.0f, y + 134.0f, kColourCursor, content.shownNumber);
  for (int32_t k = 0; k < 3; ++k) {
    const float column = 103.0f * static_cast<float>(k);
    // Icon and amount share the index k, so both arrays must keep the same resource order. The
    // icons stand at x + 113, 216 and 319.
    SetSheetSprite(&p->resourceIcons[k], WINDOW_SHEET_COMMON, kResourceIcons[k], Point2D{x + 113.0f + column, y + 165.0f},
                   1.0f);
    LayNumber(&p->amounts[k], x + 141.0f + column, y + 170.0f, kColourLine, content.amounts[k]);
  }
  // Which of these apply depends on the reward kind. Without the reset, the stars of a weapon
  // would stay when the cursor moves on to a stratagem.
  p->rewardIcon.SetHidden(true);
  p->weaponStyleIcon.SetHidden(true);
  for (CPrimSprt& star : p->weaponStars) star.SetHidden(true);
  DrawSheetGauge(Point2D{x + 113.0f, y + 205.0f}, p->weaponTypeIcon, WINDOW_SHEET_COMMON, content.weaponType, -1,
                 kWeaponTypeIconScale, 0);
  if (content.weaponStyle >= 0) {
    DrawAffinityIcon(content.weaponStyle, Point2D{x + 135.0f, y + 211.0f}, WINDOW_SHEET_COMMON, &p->weaponStyleIcon);
    // The far corner is set from the near one that DrawAffinityIcon has just placed, so this has
    // to follow that call; the icon becomes 20 x 20.
    p->weaponStyleIcon.x1 = p->weaponStyleIcon.x0 + kWeaponStyleIconSize;
    p->weaponStyleIcon.y1 = p->weaponStyleIcon.y0 + kWeaponStyleIconSize;
  }
  if (content.weaponRank >= 0) {
    // Each rank moves the row 6 to the right: rank 0 starts at x + 71, and rank 2 at 113 + 6 + 12
    // - 48 = x + 83.
    const float starsX = x + 113.0f + 6.0f + 6.0f * static_cast<float>(content.weaponRank) - 48.0f;
    DrawStarRow(p->weaponStars, content.weaponSpecial, Point2D{starsX, y + 194.0f}, WINDOW_SHEET_COMMON,
                content.weaponRank);
  }
  if (content.rewardIcon >= 0) {
    SetSheetSprite(&p->rewardIcon, WINDOW_SHEET_COMMON, content.rewardIcon, Point2D{x + 113.0f, y + content.rewardIconY},
                   content.rewardIconScale);
  }
  Lay(&p->rewardName, x + 157.0f, y + 206.0f, kInfoGlyph, kColourName, content.rewardName);
  if (content.signIcon >= 0) {
    SetSheetSprite(&p->signIcon, WINDOW_SHEET_COMMON, content.signIcon, Point2D{x + 112.0f, y + 236.0f}, 1.0f);
  } else {
    p->signIcon.SetHidden(true);
  }
  // The whole set goes in as one entry from the panel to its end, so a part that does not apply is
  // left out by its hidden flag alone.
  if (!Is2DDrawListFull()) PushDrawEntry(&p->panel, p + 1, kDrawLayerAll);
}

// ------------------------------------------------------------- the window ---

CDominyRequestSelWindow::CDominyRequestSelWindow() {
  map.extra = 0;
  map.cursorMovable = 1;
  // No slot answers to -1, so the panel stays blank until the list supplies a request.
  info.request = -1;
}

void CDominyRequestSelWindow::SetUp() {
  const OfficerRecord* player = GetRealmOfficer(GetPlayerOfficerIndex());
  // Without an officer record the land stays -1, and ScanLands then marks no land selectable.
  playerLand = player != nullptr ? GetPlayerLand() : -1;
  map.SetUp();
  list.SetUp();
  info.SetUp();
  // The membership tests let SetUp run again without adding a child twice.
  if (!IsChild(&map)) AddChild(&map);
  if (!IsChild(&list)) AddChild(&list);
  if (!IsChild(&info)) AddChild(&info);
  SetInputChild(&map);
  map.cursorLand = playerLand;
  map.eventTarget = this;
  map.eventHandler = &OnRequestMapCode;
  list.eventTarget = this;
  list.eventHandler = &OnRequestListCode;
  // Places and sizes are given after the children's own SetUp, so nothing done there can override
  // them.
  PlaceDominyWindow(&list, kListX, kListY);
  PlaceDominyWindow(&info, kInfoX, kInfoY);
  info.width = kInfoWidth;
  info.height = kInfoHeight;
  PlaceDominyWindow(&map, kMapX, kMapY);
  SetZoomPercent(&map.view, kMapScale);
}

void CDominyRequestSelWindow::Open(int32_t open, int32_t, int32_t) {
  if (open != 0) {
    // The step opens the window again when the player comes back to it
    // from a later step, after it was closed in the list phase: it starts
    // on the map every time.
    SetInputChild(&map);
    // Closing in the list phase does not itself lift the freeze that the map's decide put on, so
    // reopening has to, or the map would take input while still frozen.
    if (map.frozen != 0) {
      map.ClearFreeze();
      map.frozen = 0;
    }
    list.cursorOn = false;
    list.Activate(kListOpen);
    map.Activate(kMapOpen);
    map.mode = kMapSelecting;
    // Comes after the activations because it ends by deciding, from the land under the cursor,
    // whether the list is hidden and which help is shown.
    ScanLands();
    return;
  }
  list.Deactivate(kListClose);
  map.Deactivate(kMapClose);
  // Closed from the list phase the information window would stay on the
  // screen over whatever comes next.
  if (info.IsShown()) info.Deactivate(kInfoClose);
  SetHelpOwner(kRequestHelpList);
}

void CDominyRequestSelWindow::ScanLands() {
  // With no valid player land the neighbour test is never reached and every land ends up
  // unselectable.
  const bool playerOnLand = playerLand >= 0 && playerLand < kLands;
  for (int32_t land = 0; land < kLands; ++land) {
    // The list itself does the counting: it is filtered to each land in turn and its item count
    // read. A land is selectable when it is the player's or a neighbour and has at least one
    // request.
    list.SetFilterParam(land);
    const bool reachable = playerOnLand && (land == playerLand || IsNeighbourLand(playerLand, land));
    const CUiListBase* data = list.Data();
    SetLandSelectable(&map.view, land, reachable && data != nullptr && data->count > 0);
  }
  // The loop leaves the list filtered to land 23, so the filter has to be put back to the land
  // under the cursor.
  FollowMapCursor();
}

void CDominyRequestSelWindow::FollowMapCursor() {
  list.SetFilterParam(map.cursorLand);
  // Reads the mark ScanLands made, so the scan has to come first. The list is filtered either way
  // and only hidden when the land cannot be chosen.
  const bool target = IsLandSelectable(&map.view, map.cursorLand);
  list.hidden = target ? 0 : 1;
  SetHelpOwner(target ? kRequestHelpLand : kRequestHelpNoLand);
}

void CDominyRequestSelWindow::ShowCursorRequest() {
  const int32_t item = list.GetCurrentItem();
  // An item of -1 is let through and blanks the panel; any other value outside the request ids
  // leaves the request shown before.
  if (item >= -1 && item < kRequestIds) info.request = item;
}

void CDominyRequestSelWindow::OnMapCode(int32_t code) {
  if (code == kCodeDecide) {
    list.cursorOn = true;
    GetUiServices().setFrameMessageCallback(this, &OnRequestAnswered);
    SetInputChild(&list);
    map.Freeze();
    info.Activate(kInfoOpen);
    // No move code has arrived from the list yet, so the first request is taken from its cursor
    // here; later ones follow the move codes.
    ShowCursorRequest();
    SetHelpOwner(kRequestHelpList);
  } else if (code == kCodeCancel) {
    // Nothing is closed here; input and children stay as they are until the listener acts.
    cancelListener.Call();
  } else if (code >= kCodeFirstMove && code <= kCodeLastMove) {
    FollowMapCursor();
  }
}

void CDominyRequestSelWindow::OnListCode(int32_t code) {
  if (code == kCodeDecide) {
    const UiServices& ui = GetUiServices();
    // Deciding only asks. The list phase stays set up behind the notice, and the answer arrives in
    // OnRequestAnswer.
    ui.openFrameNotice(GetSystemText(kRequestConfirmText), 0);
    ui.setFrameMessageCallback(this, &OnRequestAnswered);
  } else if (code == kCodeCancel) {
    // Undoes the map's decide step by step: input, list cursor, freeze, panel and help. The map's
    // cursor land is unchanged, so the list keeps its filter and stays visible.
    SetInputChild(&map);
    list.cursorOn = false;
    map.Unfreeze();
    info.Deactivate(kInfoClose);
    SetHelpOwner(kRequestHelpLand);
  } else if (code >= kCodeFirstMove && code <= kCodeLastMove) {
    ShowCursorRequest();
  }
}

void CDominyRequestSelWindow::OnRequestAnswer() {
  // Any other answer changes nothing, so the player is back in the list and can pick again or
  // cancel.
  if (GetUiServices().frameMessageAnswer() != kRequestAnswerYes) return;
  // Done before the listener is called, so whatever it does next finds the stratagem slots already
  // tidied.
  TidyPlayerStratagemSlots();
  acceptListener.Call();
}
