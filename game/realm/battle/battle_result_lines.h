#pragma once
// The lines and headings of the realm battle result's lists: the allies'
// results (the line of side-0 slot i of the finished battle), the booty
// weapons with their heading and the filter that picks them, and the
// headings of the release and recruit lists. Beside them the weapon looks
// a booty line shows, which any weapon list line can use: the rank icon,
// the skill count and the grade label.
//
// Sections: weapon looks, the booty list, the allies' results, the officer
// list headings.
//
// Threads: the thread that steps the result screen.

#include <cstdint>

#include "game/data/state/weapon_record.h"
#include "game/ui/emit_2d.h"
#include "game/ui/framed_text_prim.h"
#include "game/ui/list_item_ids.h"
#include "game/ui/list_view.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_line_tmpl.h"

struct BattleSetup;

// ------------------------------------------------------------ weapon looks ---

// Weapon 0..4,943 of the live weapon table; null for another id or
// before the table exists.
const WeaponRecord* GetResultWeapon(int32_t weapon);

// The grade label of a weapon, by its flag byte: bit 0 system text row 20
// in colour 3, else bit 1 row 21 in colour 12, else bit 2 row 22 in colour
// 10, else row 20 in colour 3 (a null record reads as no bit).
struct WeaponGradeLabel {
  int32_t row;
  int32_t colour;
};
WeaponGradeLabel GetWeaponGradeLabel(const WeaponRecord* record);
// The label laid out left-aligned at `position` and shown (not queued); an
// empty text for a null record.
void DrawWeaponGradeLabel(CPrimFont* font, Point2D position, const WeaponRecord* record);

// Ranks a rank icon shows; ranks 6 and 7 have none.
inline constexpr int32_t kWeaponRankIcons = 6;
// The rank icon of the weapon's rank 0..5 at `position`, from the sheet's
// second icon row when bit 3 of its flag byte is set; hidden for ranks 6
// and 7, any other rank and a null record.
void DrawWeaponRankIcon(CPrimSprt* sprite, Point2D position, int32_t sheet, const WeaponRecord* record);

// The weapon's skill slots that hold a skill (0..49); a value of 50 or
// more marks an empty slot, and so does a negative one. 0 for a null
// record.
int32_t CountWeaponSkillSlots(const WeaponRecord* record);

// ---------------------------------------------------------- the booty list ---

namespace UiFilteringFunc::BattleResultBooty {
// Weapon `item` is one of the 20 booty ids of the current battle set-up
// that name a weapon 0..4,943. Never without a set-up; the parameter is
// not read.
bool IsMatch(int32_t item, int32_t parameter);
}  // namespace UiFilteringFunc::BattleResultBooty

// One booty weapon: its rank icon, its skill count mark, its name and its
// grade label. The grade label is the simple line's own text; the four
// icons after the skill mark stay hidden. Drawn only for a weapon 0..4,943
// of a loaded table: any other id shows nothing.
class CUiBootyListLine : public CUiSimpleLineTmpl<WEAPON_ID> {
 public:
  void Draw() override;

  CPrimSprt rankIcon;
  CPrimSprt skillMark;
  CPrimSprt flagIcons[4];
  CPrimFont weaponName;
};

// The booty list's heading: a frame behind the columns (entry 0), then the
// rank-and-name, skill and grade titles (system text rows 182, 257 and
// 184). SetUp places the entries; the titles are read at every draw, as
// the text tables may be loaded after the list is built.
inline constexpr int32_t kBootyIndexTitleRows[3] = {182, 257, 184};
class CUiBootyListIndex : public CUiIndexTmpl<4> {
 public:
  void SetUp() override;
  void BeforeDraw() override;
};

// ---------------------------------------------------- the allies' results ---

namespace UiFilteringFunc::AllyInfoAppreciate {
// Side-0 slot `item` of the current battle set-up holds an officer
// 0..2102. Never without a set-up; the parameter is not read.
bool IsMatchCategory(int32_t item, int32_t parameter);
}  // namespace UiFilteringFunc::AllyInfoAppreciate

// What the ally line of side-0 slot `slot` shows.
struct BattleResultAllyRow {
  int32_t officer = -1;  // 0..2102, -1 for an empty slot or one outside 0..19
  int32_t first = 0;     // the slot's first counter
  int32_t second = 0;    // its second counter
  int32_t score = 0;     // its third counter
  int32_t status = -1;   // GetAllyResultStatus
};
// The status of side-0 slot `slot`: 0 when bit 0 of its status is set,
// else 1 when bit 1 is, else -1 (also without a set-up or for a slot
// outside 0..19).
int32_t GetAllyResultStatus(const BattleSetup* setup, int32_t slot);
BattleResultAllyRow ReadBattleResultAllyRow(const BattleSetup* setup, int32_t slot);
// The status text: system text row 708 for status 0, 707 for 1, none (-1)
// otherwise.
int32_t GetAllyResultStatusRow(int32_t status);

// One ally of the battle: its name, the first counter, an icon, the second
// and third counters (right-aligned "%d") and its status text, hidden for
// a status of -1. A line whose slot holds no officer shows nothing.
class CBattleResultAllyInfoLine : public CUiLineTmpl<uint32_t> {
 public:
  void Update() override {}
  void Draw() override;

  CPrimFont name;
  CPrimFont firstNumber;
  CPrimSprt icon;
  CPrimFont secondNumber;
  CPrimFont thirdNumber;
  CPrimFont status;
};

// ------------------------------------------------ the officer list headings ---

// The release and recruit lists' headings: one entry, which keeps its
// construction values and shows no text, then a framed caption (system
// text row 2250) and a count read-out, laid out by the battle result
// windows (battle_result_windows.h): the release list's "kept / 60", the
// recruit list's recruitable officers.
class CUiFireAllyBushouListIndex : public CUiIndexTmpl<1> {
 public:
  void BeforeDraw() override;
  FramedTextPrim caption;
  CPrimFont count;
};
class CUiRecruitAllyBushouListIndex : public CUiIndexTmpl<1> {
 public:
  void BeforeDraw() override;
  FramedTextPrim caption;
  CPrimFont count;
};
