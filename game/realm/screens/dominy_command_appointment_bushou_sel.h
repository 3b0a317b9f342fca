#pragma once
// The appointment window's officer choices: the list of the influence's
// officers a post may take (CUiAppointmentInfluenceBushouListDerivedWin),
// the control that shows it (CDominyCommandAppointmentBushouSel, for the
// marshal and strategist posts and inside the prefect window), and the
// prefect window (CDominyCommandAppointmentPrefectWindow) that chooses a
// member post's officer and knows what every land is to him.
//
// The list holds all 2,103 officers and shows those its six filter slots
// pass; ConfigureAppointmentList switches slots 2..4 for the post being
// filled, so the list offers only officers the appointment rules
// (game/realm/prefect_appointment.h) accept for it.
//
// Sections: the line and index, the list, the selection, the prefect
// window.
//
// Threads: the thread that steps the realm screens.

#include <cstdint>

#include "game/data/state/land_record.h"
#include "game/realm/prefect_appointment.h"
#include "game/realm/realm_list_predicates.h"
#include "game/realm/screens/dominy_command_appointment_land_sel.h"
#include "game/realm/screens/officer_detail_panel.h"
#include "game/ui/framed_text_prim.h"
#include "game/ui/help_message_windows.h"
#include "game/ui/list_item_ids.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/list_sort/sorting_manager_tmpl.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_line_tmpl.h"
#include "game/ui/ui_tab_tmpl.h"
#include "game/ui/window.h"

inline constexpr int32_t kAppointmentListCapacity = 2103;
inline constexpr int32_t kAppointmentListLines = 10;
// Filter slots of the list.
inline constexpr int32_t kAppointmentSlotInfluence = 0;
inline constexpr int32_t kAppointmentSlotNotRuler = 1;
inline constexpr int32_t kAppointmentSlotNotMarshal = 2;
inline constexpr int32_t kAppointmentSlotNotStrategist = 3;
inline constexpr int32_t kAppointmentSlotPrefect = 4;
inline constexpr int32_t kAppointmentSlotLand = 5;
// Where the selection's list and detail stand, and its open and close
// kinds.
inline constexpr float kAppointmentListX = 97.0f;
inline constexpr float kAppointmentListY = 136.0f;
inline constexpr int32_t kAppointmentListOpenKind = 5;
inline constexpr int32_t kAppointmentListCloseKind = 18;
// The help message the selection shows at once.
inline constexpr int32_t kAppointmentChooseHelp = 260;

// The officer detail panel beside an appointment list, taken from the
// realm services at the owner's set-up (without one the list runs alone)
// and given back when the owner goes.
inline constexpr float kAppointmentDetailX = 633.0f;
inline constexpr float kAppointmentDetailY = 136.0f;
inline constexpr float kAppointmentDetailWidth = 554.0f;
inline constexpr float kAppointmentDetailHeight = 448.0f;
inline constexpr int32_t kAppointmentDetailOpenKind = 6;
inline constexpr int32_t kAppointmentDetailCloseKind = 19;

struct AppointmentDetail {
  AppointmentDetail() = default;
  ~AppointmentDetail();
  AppointmentDetail(const AppointmentDetail&) = delete;
  AppointmentDetail& operator=(const AppointmentDetail&) = delete;

  // Takes the panel once, adds it to `owner` and places it.
  void Acquire(CCtrlWindow* owner);
  // The panel on `officer` (0..2102; another id keeps the one it shows)
  // in mode `mode`.
  void Show(int32_t officer, int32_t mode);
  // Opened (kind 6) or closed (kind 19).
  void Open(bool open);

  IOfficerDetailPanel* panel = nullptr;
  void (*release)(IOfficerDetailPanel* panel) = nullptr;
  int32_t officer = -1;
  int32_t mode = -1;
};

// ---------------------------------------------------- the line and index ---

// One officer: the position icon (mark sheet entry 6 + position 0..9) at
// (+37, +6), his name at (+120, +14) and his land's name at (+312, +14),
// glyph 24; colour 5 on a disabled line, 0 on the cursor line, else 4.
// Nothing for an id outside 0..2102; an empty land name outside 0..23.
struct AppointmentLinePrims {
  CPrimSprt positionIcon;
  CPrimFont name;
  CPrimFont land;
};

class CUiLineAppointmentBushouSelect : public CUiLineTmpl<BUSHOU_ID> {
 public:
  // The texts for the item.
  void Update() override;
  void Draw() override;

  const char* name = "";
  const char* landName = "";
  AppointmentLinePrims prims;
};

// The column head: one entry, which keeps its construction values and
// shows no text, then a framed caption laid out each frame: the header
// panel 478 by 36 at (x + 5, y) and system text row 932 over the names at
// (x + 276, y + 6).
class CUiAppointmentBushouListIndex : public CUiIndexTmpl<1> {
 public:
  void BeforeDraw() override;

  FramedTextPrim heading;
};

// ------------------------------------------------------------- the list ---

using CAppointmentBushouFiltering = CFilteringManagerTmpl<
    CFilterTmpl<&UiFilteringFunc::Community::IsInInfluenceNotPlayer, 0, 39, 1>,
    CFilterTmpl<&UiFilteringFunc::IsPositionNotEmperorOrRuler, 0, 0, 1>,
    CFilterTmpl<&UiFilteringFunc::IsPositionNotMarshal, 0, 0, 1>,
    CFilterTmpl<&UiFilteringFunc::IsPositionNotStrategist, 0, 0, 1>,
    CFilterTmpl<&UiFilteringFunc::IsNotPrefectOrSelectBushou, -1, 2102, 1>,
    CFilterTmpl<&UiFilteringFunc::IsNotLandBushou, -1, 23, 1>>;
using CAppointmentBushouSorting = CSortingManagerTmpl<CUiSortTmpl<&CUiSortFunc::BushouPositionThenIndex, 0>>;
using CAppointmentBushouListMVC =
    CListMVCTmpl<kAppointmentListCapacity, kAppointmentListLines, CUiLineAppointmentBushouSelect,
                 CUiTabTmpl<int32_t>, CUiAppointmentBushouListIndex, CListLayout<14>, CAppointmentBushouFiltering,
                 CAppointmentBushouSorting>;

class CUiAppointmentInfluenceBushouListDerivedWin : public CListWindow<CAppointmentBushouListMVC> {
 public:
  // Slot `slot` switched on or off, then the list rebuilt.
  void EnableFilter(int32_t slot, bool enabled);

  int32_t addedWord = -1;
  CSubStrKeyHelpMessageWindow* help = nullptr;
  uint8_t resultFlag = 1;
};

// -------------------------------------------------------- the selection ---

class CDominyCommandAppointmentBushouSel : public CCtrlWindow {
 public:
  // Slot 14: the list set up and added, placed, reporting to `listener`;
  // the detail panel beside it.
  void SetUp() override;
  // Slot 9: with `open`, the list offers the player's influence again,
  // opens with the detail panel and takes the input, the detail shows the
  // officer under its cursor and help message 260 shows; without, list
  // and panel close and the input is cleared.
  void Open(int32_t open, int32_t, int32_t) override;
  // The list's listener, as the owner set it before SetUp.
  void SetListener(void* target, DominyEventHandler handler);

  AppointmentDetail detail;
  CSubStrKeyHelpMessageWindow* help = nullptr;
  CUiAppointmentInfluenceBushouListDerivedWin list;
  void* listenerTarget = nullptr;
  DominyEventHandler listenerHandler = nullptr;
};

// The candidates of a post: the player's influence, slot 2 on with
// `excludeMarshal`, slot 3 on with `excludeStrategist`, slot 4 on with
// `allowedPrefect` (-1..2102, clamped) as the one prefect who passes,
// slot 5 off. Marshal post: (false, true, -1); strategist post: (true,
// false, -1); a member post of officer P: (true, true, P).
void ConfigureAppointmentList(CDominyCommandAppointmentBushouSel* selection, bool excludeMarshal,
                              bool excludeStrategist, int32_t allowedPrefect);

// The influence the appointment lists: the player's, clamped into 0..39.
int32_t GetAppointmentListInfluence();

// ---------------------------------------------------- the prefect window ---

class CDominyCommandAppointmentPrefectWindow : public CCtrlWindow {
 public:
  // Slot 14: the officer and land selections set up and added, the land
  // selection reading this window's land states.
  void SetUp() override;
  // The member post of `officer` (-1 vacant) is being filled; `position`
  // was his when the command began. The selection offers its candidates.
  void SetPrefectTarget(int32_t officer, int32_t position);
  // Slot 9: the selection opened or closed with `open`, the land states
  // refilled for the post's officer, help message 260.
  void Open(int32_t open, int32_t, int32_t) override;
  // Slot 15: both selections torn down.
  void TearDown() override {
    selection.TearDown();
    landSel.TearDown();
  }

  int32_t prefectOfficer = -1;
  int32_t startPosition = -1;
  CDominyCommandAppointmentBushouSel selection;
  CDominyCommandAppointmentLandSel landSel;
  int32_t landStates[kLandCount] = {};
  CSubStrKeyHelpMessageWindow* help = nullptr;
  uint8_t flag = 1;
};
