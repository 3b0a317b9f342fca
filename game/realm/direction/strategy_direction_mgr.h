#pragma once
// CStrategyDirectionMgr: the controller that plays a direction scene, the
// short staged sequence through which a strategy event is shown on the
// strategy map: speech and narration lines, questions, the land map, the
// weapon, item and stratagem panels, a still picture, the resource
// changes and the lists of the officers whose friendship changed or who
// gained merit. The event resolution hands it a DirectionSceneRequest with
// StartDirectionScene; the manager's update then runs the scene's lines one
// by one, and the residence turn waits while the manager is busy and reads
// its result byte (the answer to the scene's question) afterwards.
//
// One manager is current: the last constructed, reached through
// GetStrategyDirectionMgr; its destructor clears the pointer.
//
// Sections: the scene states, the manager, the scene's steps, the shared
// manager and the resource display.
//
// Threads: the thread that steps the owning screen.

#include <cstdint>

#include "game/modes/infomenu/equip_item_explain_window.h"
#include "game/modes/infomenu/select_stratagem_win.h"
#include "game/modes/infomenu/weapon_detail.h"
#include "game/realm/direction/direction_lists.h"
#include "game/realm/events/direction_scene_request.h"
#include "game/realm/direction/direction_scene_table.h"
#include "game/realm/direction/req_btl_detail.h"
#include "game/realm/direction/strategy_direction_battle_bushou_check.h"
#include "game/realm/direction/strategy_direction_still_window.h"
#include "game/realm/screens/dominy_income_and_expenditure.h"
#include "game/realm/strategy/land_map.h"
#include "game/ui/free_win.h"
#include "game/ui/keyboard_win.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/window.h"

// ------------------------------------------------------------- the scene states

enum DirectionSceneState : int32_t {
  kDirectionIdle = -1,
  kDirectionStart = 0,
  kDirectionReadLine = 1,
  kDirectionRunLine = 2,
  kDirectionWaitTalk = 4,
  kDirectionWaitMessage = 5,
  kDirectionLineDone = 6,
  kDirectionEnd = 7,
  kDirectionNameEntry = 8,
  kDirectionOfficerCheck = 9,
  kDirectionFriendshipList = 10,
  kDirectionMeritList = 11,
};

inline constexpr int32_t kDirectionIncomeFigures = 6;
// The name typed for officer 1700: at most 12 bytes and the terminator.
inline constexpr uint32_t kOfficer1700NameBytes = 13;

// ------------------------------------------------------------------ the manager

class CStrategyDirectionMgr : public CCtrlWindow {
 public:
  // The result lists cannot be cancelled: the scene goes on only by
  // decide, which an empty list answers as refused with the decide sound.
  class CUiDominyBushouChangeFriendshipListWinDerived : public CListWindow<CDirectionFriendshipListMVC, BUSHOU_ID> {
   public:
    bool OnCancel() override { return false; }
    void GetDecideRefusedSound(int32_t* sound) override { *sound = 3; }
  };
  class CUiDominyBushouGainMeritListWinDerived : public CListWindow<CDirectionMeritListMVC, BUSHOU_ID> {
   public:
    bool OnCancel() override { return false; }
    void GetDecideRefusedSound(int32_t* sound) override { *sound = 3; }
  };

  // The request reset; the manager becomes the current one.
  CStrategyDirectionMgr();
  // The current pointer is cleared first, when it is this manager.
  ~CStrategyDirectionMgr() override;
  CStrategyDirectionMgr(const CStrategyDirectionMgr&) = delete;
  CStrategyDirectionMgr& operator=(const CStrategyDirectionMgr&) = delete;

  // Slot 14: the panels set up, the narration window emptied, the children
  // added (panels drawn, the keyboard not), the panels placed; not busy.
  void SetUp() override;
  void TearDown() override {}  // slot 15
  // Slot 16: while busy with a message shown, the pad belongs to the
  // message: decide completes a text still being written and advances a
  // finished one. Otherwise the input goes on to the children.
  bool OnInput() override;
  // Slot 17: while busy, the land map placed and the scene stepped, then
  // the message and narration windows; otherwise the narration window
  // emptied.
  void OnUpdate() override;
  // Slots 18, 19: while busy, the message window (on its own layer) and
  // the narration window; the message window's late draw.
  void OnDraw() override;
  void OnDrawLate() override;

  // The panels the current line opened, closed again.
  void SetPanelSelectStates();

  // --- the members, in drawing order
  CLandMap landMap;
  CEquipItemExplainWindow equipItemPanel;
  int32_t shownEquipItem = -1;
  CStratagemInfoWin stratagemPanel;
  int32_t shownStratagem = -1;
  int32_t stratagemWord = 0;
  int32_t stratagemPage = 9;
  CWeaponDetail weaponPanel;
  CStrategyDirectionStillWindow stillWindow;
  CReqBtlDetail_ battleSummary;
  CUiDominyBushouChangeFriendshipListWinDerived friendshipList;
  CDominyIncomeAndExpenditure incomePanel;
  // Gain and loss of each of the three resources, in resource order.
  int32_t incomeFigures[kDirectionIncomeFigures] = {};
  // The officer check of an event battle's line; its owner callback ends
  // the line.
  CStrategyDirectionBattleBushouCheck officerCheck;
  CUiDominyBushouGainMeritListWinDerived meritList;
  CFreeWin narration;
  // --- the scene block
  DirectionSceneRequest request{};
  DirectionLine line;
  int32_t lineCounter = 0;
  int32_t sceneState = kDirectionIdle;
  int32_t sceneId = -1;
  uint8_t result = 0;
  uint8_t busy = 0;
  CKeyboardCtrl keyboard;
  // The pad's decide button is the one of mask 0x200000.
  uint8_t decideIsMaskA = 0;
  uint8_t narrationWords[2] = {};
  uint8_t musicChanged = 0;
  // The caption the narration window shows above a result list.
  char caption[1024] = {};
  // The name typed for officer 1700 (the default name for an empty one),
  // kept for the naming's owner.
  char officer1700Name[kOfficer1700NameBytes] = {};

  // The answer handlers of the line's message (AnnounceOfficer1700) and
  // question, the name entry's owner callback (NameOfficer1700).
  static void OnDirectionMessageAnswer(void* manager);
  static void OnDirectionQuestionAnswer(void* manager);
  static void OnDirectionNameEntered(void* manager);
  // The officer check's owner callback: the line is done.
  static void OnCheckFinished(void* manager);
  // Either list's listener: decide (1) or a refused decide (0) closes the
  // list and ends its line; other events do nothing.
  static void OnListClosed(void* manager, int32_t event);
};

// ----------------------------------------------------------- the scene's steps

// The scene handed to `manager`: the request copied, state 0, the scene id
// stored, the result byte cleared, busy, and the manager takes the focus.
// Nothing for a null manager.
void StartDirectionScene(CStrategyDirectionMgr* manager, const DirectionSceneRequest& request, int32_t scene);
// One step of the scene's state machine.
void StepStrategyDirection(CStrategyDirectionMgr* manager);
// Runs the line just read: music, the talk or the message, then its panels.
void ExecuteDirectionStep(const DirectionLine& line, CStrategyDirectionMgr* manager,
                          const DirectionSceneRequest& request);
// The text of a narration or question line into `buffer` (`size` bytes):
// system text message + 3,061 with its "%s" placeholders replaced, in
// order, by the formatted slots of the line's placeholder set. The empty
// text for a message number outside 0..255. Returns the buffer.
const char* GetDirectionText(const DirectionLine& line, const DirectionSceneRequest& request, char* buffer,
                             uint32_t size);
// The text of line `entry` (0..7) of scene `group` (0..255) straight from
// the scene table, as GetDirectionText builds it from the line's text
// number and parameter set, whatever the line's kind (the line reader's
// refusals are the scene's, not the text's). The empty text without
// the table or for an entry or group out of range. Returns the buffer.
// Its caller will be the command screens' event description line.
const char* FormatEventDescription(int32_t entry, int32_t group, char* buffer, uint32_t size,
                                   const DirectionSceneRequest& context);
// `format` into `buffer` (`size` bytes, always terminated) with the game's
// formatter: each "%s" takes the next of the `count` values (the empty
// text once they run out), with its width and flags; any other conversion
// reads 0. Returns the buffer.
const char* FillDirectionText(const char* format, const char* const* values, int32_t count, char* buffer,
                              uint32_t size);

// ------------------------------------------------------- naming officer 1700

// The answer to a line's message: the line is done (state 6) and its
// panels closed; after the still picture's line the naming follows: the
// notice (system text 1350 for officer 1700 of gender 1, else 1349) shown
// waiting, the keyboard opened as the manager's input with
// NameOfficer1700 as its completion, state 8, and the current frame's
// message owner 324. Nothing for a null manager.
void AnnounceOfficer1700(CStrategyDirectionMgr* manager);
// The keyboard's completion: the typed name (the default name when
// empty) kept in `officer1700Name`, system text 1371 with the name shown
// on the current frame, and FinishOfficer1700Naming registered as the
// message's callback.
void NameOfficer1700(CStrategyDirectionMgr* manager);
// The confirmation's callback (object: the manager): the keyboard closed
// and released as the input, the line done.
void FinishOfficer1700Naming(void* manager);
// `typed`, or `defaultName` when `typed` is null or empty (the empty text
// for a null default): as many whole characters as `size` - 1 bytes hold,
// into `buffer`, terminated. Returns the buffer; the empty text for no
// buffer.
const char* PickOfficer1700Name(const char* typed, const char* defaultName, char* buffer, uint32_t size);

// ------------------------------------------- the shared manager and the resource display

// The current manager, null without one.
CStrategyDirectionMgr* GetStrategyDirectionMgr();
// The current manager plays a scene; false without one.
bool IsDirectionScenePlaying();
// The result byte of the current manager's last scene; 0 without one.
int32_t GetDirectionSceneResult();

// The resource change the income panel shows at a scene's income line:
// three signed amounts, in resource order.
void ResetResourceDisplay();
void ShowResourceChange(int32_t first, int32_t second, int32_t third);
// The change in place.
void GetResourceChange(int32_t out[3]);
