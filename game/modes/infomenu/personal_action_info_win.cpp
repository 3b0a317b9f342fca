/*
 * Lays out and runs an information page for one officer: a chart of attack icons in six columns,
 * up to two special attacks and three named actions. Opening the page picks the officer from the
 * realm or the battle and hands it to the panel, whose prepare step then reads that officer's
 * records and rebuilds texts and sprites, which are queued as two blocks. The page has no timer of
 * its own: its opening and closing states end when the panel's motion ends. Cancel only calls the
 * owner's callback; the page's state changes when Open is called with 0.
 */
#include "game/modes/infomenu/personal_action_info_win.h"

#include <cstdio>

#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/character_record.h"
#include "game/data/state/ex_type_block.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/growth_rules.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/weapon_type_record.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/infomenu/info_menu_state.h"
#include "game/modes/infomenu/info_menu_win.h"
#include "game/modes/infomenu/weapon_draw.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/pad_event.h"
#include "game/ui/ui_state.h"
#include "game/ui/window_sheet.h"

// Sections: shared helpers, the panel (frame and labels, the attack set,
// the actions), the page.

namespace {

constexpr int32_t kSheet = WINDOW_SHEET_COMMON;
constexpr int32_t kSeparatorEntry = 243;
constexpr int32_t kLinkMarkEntry = 41;
constexpr int32_t kDropMarkEntry = 39;
constexpr int32_t kSpecialMarkEntry = 40;
constexpr int32_t kLabelColour = 2;
constexpr int32_t kValueColour = 1;
constexpr int32_t kMissingColour = 5;
// The number of a special that is not marked.
constexpr int32_t kDimmedColour = 4;
// Chart column i starts at 278 + 62 * i from the panel's left edge, so column 0 is at 278 and
// column 5 at 588. Icons, marks and special markers all use this pitch and must move together.
constexpr float kColumnPitch = 62.0f;
constexpr float kChartLeft = 278.0f;

// Inline pad icons: the two attack buttons.
constexpr const char* kAttackIcon = "\x1bPN";
constexpr const char* kChargeIcon = "\x1bPO";

Point2D At(float x, float y, float dx, float dy) { return Point2D{x + dx, y + dy}; }

// The sheet entry is placed first at scale 1, then the right and bottom edges are overwritten to
// stretch it to the wanted size. In the other order the sheet setup would replace the size.
void PlaceBar(CPrimSprt* sprite, int32_t entry, Point2D at, float width, float height) {
  SetSheetSprite(sprite, kSheet, entry, at, 1.0f);
  sprite->x1 = sprite->x0 + width;
  sprite->y1 = sprite->y0 + height;
}

// What the panel reads of the officer: the action set's weapon type and
// special values, and the character's three actions; -1 for every entry
// that the tables do not give.
struct ActionSet {
  int32_t set = -1;
  int32_t weaponType = -1;
  // Chart column of each special: 0..5 points at a column, and -1 at none.
  int32_t specials[kActionInfoSpecials] = {-1, -1};
  int32_t actions[kActionInfoActions] = {-1, -1, -1};
};

// Fills the result in stages and returns at the first missing table, so whatever was not reached
// keeps its -1. An officer without a character record gives -1 throughout.
ActionSet ReadActionSet(int32_t officer) {
  ActionSet out;
  const CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), GetRootOfficerCharacter(officer));
  if (row == nullptr) return out;
  // Copied before the set index is checked, so a character with an unusable action set still shows
  // its actions.
  for (int32_t i = 0; i < kActionInfoActions; ++i) out.actions[i] = row->lookWords[i];
  // The action set index is the row's word at offset 28.
  const int32_t set = row->value18;
  // From here on a weapon type other than -1 implies a set in 0..139; Layout relies on this when
  // it uses the set to look up a special's name.
  if (set < 0 || set >= kActionSets) return out;
  out.set = set;
  const ExTypeBlock* block = GetExTypeBlock();
  if (block == nullptr) return out;
  out.weaponType = GetExTypeField(block, EX_TYPE_A, set);
  out.specials[0] = GetExTypeField(block, EX_TYPE_B, set);
  out.specials[1] = GetExTypeField(block, EX_TYPE_C, set);
  return out;
}

}  // namespace

// ------------------------------------------------------------------ the panel ---

void CActionInfoDetail::OnOpen() {
  // The constructor runs this too. With officer -1 Prepare lays nothing out, so the texts hidden
  // below stay hidden until Open has stored an officer.
  pad = -1;
  officer = -1;
  for (CPrimFont& font : contentPrims.actionNames) font.SetHidden(true);
  for (CPrimFont& font : contentPrims.actionTexts) font.SetHidden(true);
  for (auto& row : contentPrims.chartIcons) {
    for (CPrimFont& font : row) font.SetHidden(true);
  }
}

void CActionInfoDetail::Prepare() {
  if (!IsOfficer(officer)) return;
  Layout(officer);
}

void CActionInfoDetail::QueueContents() {
  // Each block is queued as one run of primitives, from its first member to one past its end. The
  // structs must therefore hold nothing but primitives, and the member named here must stay the
  // first.
  PushDrawEntry(&framePrims.frame, &framePrims + 1, kDrawLayerAll);
  PushDrawEntry(&contentPrims.chartIcons[0][0], &contentPrims + 1, kDrawLayerAll);
}

void CActionInfoDetail::Layout(int32_t who) {
  const float x = panelX;
  const float y = panelY;
  ActionInfoFramePrims& f = framePrims;
  ActionInfoContentPrims& c = contentPrims;

  // Frame and labels.
  SetupSheetSprite141(&f.frame, At(x, y, 0.0f, 0.0f), Point2D{746.0f, 526.0f});
  // Panels 0 and 1 back the two chart rows, panel 2 both specials, and panels 3 to 5 one action
  // each, which is why the action code reads kPanelTops[3 + a].
  static constexpr float kPanelTops[6] = {16.0f, 68.0f, 120.0f, 298.0f, 370.0f, 442.0f};
  static constexpr float kPanelHeights[6] = {40.0f, 40.0f, 176.0f, 68.0f, 68.0f, 68.0f};
  for (int32_t i = 0; i < 6; ++i) {
    SetupSheetSprite142(&f.panels[i], At(x, y, 16.0f, kPanelTops[i]), Point2D{714.0f, kPanelHeights[i]});
  }
  // The first two lines are 68 apart, like the special rows; the last three sit 34 below the tops
  // of their action panels, for example 298 + 34 = 332.
  static constexpr struct {
    float x, y, w;
  } kSeparators[5] = {{278, 191, 381}, {278, 259, 381}, {278, 332, 132}, {278, 404, 132}, {278, 476, 132}};
  for (int32_t i = 0; i < 5; ++i) {
    PlaceBar(&f.separators[i], kSeparatorEntry, At(x, y, kSeparators[i].x, kSeparators[i].y), kSeparators[i].w, 4.0f);
  }
  LayoutPanelText(&f.rowLabels[0], x + 27.0f, y + 26.0f, GetSystemText(56), PanelText(22.0f, kLabelColour, 88.0f));
  LayoutPanelText(&f.rowLabels[1], x + 27.0f, y + 78.0f, GetSystemText(57), PanelText(22.0f, kLabelColour, 132.0f));
  for (int32_t k = 0; k < kActionInfoSpecials; ++k) {
    LayoutPanelText(&f.specialLabels[k], x + 27.0f, y + 130.0f + 68.0f * static_cast<float>(k),
                    GetSystemText(405 + k), PanelText(22.0f, kLabelColour, 200.0f));
  }
  for (int32_t a = 0; a < kActionInfoActions; ++a) {
    const float top = kPanelTops[3 + a];
    LayoutPanelText(&f.actionHeadings[a], x + 27.0f, y + top + 10.0f, GetSystemText(290 + a),
                    PanelText(22.0f, kLabelColour, 200.0f));
    LayoutPanelText(&f.actionLabels[a], x + 27.0f, y + top + 38.0f, GetSystemText(906 + a),
                    PanelText(22.0f, kLabelColour, 200.0f));
  }
  // One mark for each gap between neighbouring columns, so five for six columns. The first link
  // mark is at 309, halfway between the column starts 278 and 340.
  for (int32_t i = 0; i < kActionInfoChartColumns - 1; ++i) {
    const float dx = kColumnPitch * static_cast<float>(i);
    SetSheetSprite(&f.linkMarks[i], kSheet, kLinkMarkEntry, At(x, y, 309.0f + dx, 28.0f), 1.0f);
    SetSheetSprite(&f.dropMarks[i], kSheet, kDropMarkEntry, At(x, y, 307.0f + dx, 47.0f), 1.0f);
  }

  // The attack set: the chart does not depend on the officer.
  for (int32_t j = 0; j < kActionInfoChartColumns; ++j) {
    const float dx = kColumnPitch * static_cast<float>(j);
    LayoutPanelText(&c.chartIcons[0][j], x + kChartLeft + dx, y + 21.0f, kAttackIcon,
                    PanelText(32.0f, kValueColour, 0.0f));
    LayoutPanelText(&c.chartIcons[1][j], x + kChartLeft + dx, y + 73.0f, kChargeIcon,
                    PanelText(32.0f, kValueColour, 0.0f));
  }
  const ActionSet set = ReadActionSet(who);
  const bool typeKnown = set.weaponType >= 0 && set.weaponType < kWeaponTypeCount;
  // The primitives keep their contents from the previous layout, so each path below either sets or
  // hides every one of a special's primitives; one left out would still show the last officer's
  // data.
  for (int32_t k = 0; k < kActionInfoSpecials; ++k) {
    ActionInfoSpecialPrims& s = c.specials[k];
    const float row = 68.0f * static_cast<float>(k);
    const int32_t value = set.specials[k];
    // The second special exists only with a column of its own.
    const bool exists = typeKnown && (k == 0 || (value >= 0 && value < kActionInfoChartColumns));
    // A value of -1 counts as marked, so the special keeps its normal colour and its name. Only
    // the first special can be unmarked here, for example with value 6, because the second does
    // not exist outside 0..5.
    const bool marked = value >= -1 && value < kActionInfoChartColumns;
    if (!exists) {
      for (CPrimFont* font : {&s.marker, &s.number, &s.label, &s.typeName}) HidePanelText(font);
      s.mark.SetHidden(true);
      HideSprites(s.typeIcon, 3);
      LayoutPanelText(&s.name, x + 530.0f, y + 165.0f + row, GetSystemText(973),
                      PanelText(22.0f, kMissingColour, 190.0f));
      continue;
    }
    // A special of column -1 belongs to no column: it is named, but no
    // marker points anywhere.
    if (marked && value >= 0) {
      // For value 2 the offset is 124, which puts the marker at 278 + 124 = 402 and the mark at
      // 284 + 124 = 408.
      const float dx = kColumnPitch * static_cast<float>(value);
      LayoutPanelText(&s.marker, x + kChartLeft + dx, y + 125.0f, kChargeIcon, PanelText(32.0f, kValueColour, 0.0f));
      SetSheetSprite(&s.mark, kSheet, kSpecialMarkEntry, At(x, y, 284.0f + dx, 103.0f), 1.0f);
    } else {
      HidePanelText(&s.marker);
      s.mark.SetHidden(true);
    }
    char number[8];
    std::snprintf(number, sizeof(number), "%d", k + 1);
    LayoutPanelText(&s.number, x + 282.0f, y + 165.0f + row, number,
                    PanelText(22.0f, marked ? kValueColour : kDimmedColour, 0.0f));
    LayoutPanelText(&s.label, x + 306.0f, y + 165.0f + row, GetSystemText(289), PanelText(22.0f, kLabelColour, 120.0f));
    DrawWeaponTypeIcon(At(x, y, 464.0f, 159.0f + row), s.typeIcon, kSheet, set.weaponType, -1, 1.0f, false);
    const WeaponTypeRecord* type = GetWeaponTypeRecord(GetWeaponTypeTable(), set.weaponType);
    LayoutPanelText(&s.typeName, x + 500.0f, y + 150.0f + row,
                    type != nullptr ? GetWeaponTypeNameOfRecord(type->index) : "",
                    PanelText(22.0f, kValueColour, 210.0f));
    if (marked) {
      LayoutPanelText(&s.name, x + 500.0f, y + 180.0f + row, GetMainTextPair18209(set.set, k == 1),
                      PanelText(22.0f, kValueColour, 210.0f));
    } else {
      LayoutPanelText(&s.name, x + 500.0f, y + 180.0f + row, GetSystemText(342),
                      PanelText(22.0f, kMissingColour, 210.0f));
    }
  }

  // The actions.
  for (int32_t a = 0; a < kActionInfoActions; ++a) {
    const float top = kPanelTops[3 + a];
    const int32_t id = set.actions[a];
    // Ids 0..467 have texts. For anything else, including the -1 of a missing record, the name is
    // hidden and the text column shows the "none" line.
    if (id >= 0 && id < kActionIds) {
      LayoutPanelText(&c.actionNames[a], x + 150.0f, y + top + 10.0f, GetMainTextRow16665(id),
                      PanelText(22.0f, kValueColour, 120.0f));
      LayoutPanelText(&c.actionTexts[a], x + 420.0f, y + top + 10.0f, GetMainTextRow17133(id),
                      PanelText(22.0f, kValueColour, 300.0f));
    } else {
      HidePanelText(&c.actionNames[a]);
      LayoutPanelText(&c.actionTexts[a], x + 420.0f, y + top + 10.0f, GetSystemText(972),
                      PanelText(22.0f, kMissingColour, 300.0f));
    }
  }
}

// ------------------------------------------------------------------- the page ---

void CPersonalActionInfoWin::Update() {
  // The panel steps first, so the page reaches its resting state in the same update in which the
  // panel's motion ends.
  panel.Update();
  if (panel.IsInTransition()) return;
  if (menuState == kSubMenuOpening) {
    menuState = kSubMenuOpen;
  } else if (menuState == kSubMenuClosing) {
    menuState = kSubMenuClosed;
  }
}

// Both are asked because the page's own state still reads as opening or closing until the next
// Update settles it, even when the panel already rests.
bool CPersonalActionInfoWin::IsInTransition() { return panel.IsInTransition() || IsUiInTransition(menuState); }

bool CPersonalActionInfoWin::Input() {
  if (menuState != kSubMenuOpen || (pad != 0 && pad != 1)) return false;
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads == nullptr) return false;
  // A zero mask means no cancel button is assigned, and the press is then ignored.
  const uint32_t cancel = GetButtonMaskB(pads);
  if (cancel == 0 || (GetPressed(pads, pad) & cancel) == 0) return false;
  PlayUiSe(kUiSeCancel);
  // The page stays open here; the owner's callback has to close it through Open.
  CallWindowCallback(this);
  return true;
}

void CPersonalActionInfoWin::Open(int32_t open, int32_t immediate, int32_t message) {
  if (open != 0) {
    // Opening works only from closed. A call in any other state returns at once, without touching
    // the officer, the guide or the help line.
    if (menuState != kSubMenuClosed) return;
    closeAll = 0;
    menuState = immediate != 0 ? kSubMenuOpen : kSubMenuOpening;
    SetFocusWindow(true);
    const bool realm = TestGameModeFlags(kGameModeRealmScreen, 0);
    int32_t who = -1;
    int32_t whose = 0;
    if (realm) {
      who = GetPlayerOfficerIndex();
    } else {
      whose = GetInfoMenuState().player;
      who = GetBattleOfficerId(whose);
    }
    if (panel.state != kWindowOpening) OpenPartWindow(&panel, panel.transitionMode, immediate != 0);
    // Stored after the panel is opened, because the panel's OnOpen sets both to -1 and would wipe
    // values written earlier if the opening runs it.
    panel.pad = whose;
    panel.officer = who;
    const CInfoMenuWin* menu = GetInfoMenuWin();
    // The guide is tied to one pad only in a battle menu shared by two pads; otherwise -1 is
    // passed.
    const bool twoPads = !realm && menu != nullptr && menu->twoPads != 0;
    SetScreenGuide(kActionInfoGuide, 0, twoPads ? whose : -1);
  } else if (immediate != 0) {
    // A close at once (the whole menu leaving) ends any state: a page left
    // moving would finish unseen and swallow its next opening.
    if (menuState == kSubMenuClosed) return;
    menuState = kSubMenuClosed;
    if (panel.state != kWindowClosing) ClosePartWindow(&panel, panel.transitionMode, true);
  } else {
    // An animated close is accepted only from the open state, so a page still opening ignores it;
    // the immediate close above does not.
    if (menuState != kSubMenuOpen) return;
    menuState = kSubMenuClosing;
    if (panel.state != kWindowClosing) ClosePartWindow(&panel, panel.transitionMode, false);
  }
  // Reached only when the state really changed, since the refused calls have already returned.
  if (message != 0) OnMessageState(open, 1);
}

void CPersonalActionInfoWin::OnMessageState(int32_t open, int32_t flag) {
  if (open != 0) {
    SetCurFrameMessageOwner(kActionInfoHelp, flag != 0);
  } else {
    ReleaseCurFrameMessage(false);
  }
}

void CPersonalActionInfoWin::SetUp() {
  menuState = kSubMenuClosed;
  // Only an idle panel is reset, so setting the page up again leaves a panel in any other state as
  // it is, apart from its position.
  if (panel.state == kWindowIdle) {
    // A panel that has never run, or was reset, rests closed and still.
    panel.counter = 0;
    panel.duration = 0;
    panel.state = kWindowClosed;
    panel.OnOpen();
    panel.state = kWindowIdle;
    panel.transitionMode = 3;
  }
  next = &panel;
  panel.panelX = kActionInfoPanelX;
  panel.panelY = kActionInfoPanelY;
}
