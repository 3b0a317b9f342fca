#pragma once
// CEditFrame: the edit mode's screen: the edit menu with its six file
// lists over the menu model scene (staged) and a tiled background. Its
// set-up queues the load step on background reader 0; the step polls it
// each frame, then opens the menu, fades in and runs the menu scene until
// the menu's owner callback ends the frame towards a test battle or the
// main menu.
//
// Not built yet (their owners are not): the actor render refresh after
// the load and the realm screens' table file of the load step.
//
// Threads: the main thread steps the screen; LoadEditFrameResources runs
// on background reader 0 and touches only the link texture holders, the
// realm tables (through the mode services) and the loaded flag.

#include <cstdint>

#include "game/app/frame.h"
#include "game/modes/edit/edit_menu_ctrl.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/tiled_background.h"

namespace hxgl {
class CDX9TexContext;
}

inline constexpr int32_t kEditBackgroundFile = 26392;
inline constexpr int32_t kEditMusic = 604;
inline constexpr float kEditMusicVolume = 0.5f;
inline constexpr float kEditFadeSeconds = 0.25f;
// The sound-effect bank row of the officer voices the edit pages load.
inline constexpr int32_t kEditVoiceBankRow = 4;
// The frame states: constructed, loading, fading in, running, and the two
// endings (a test battle asked for, back to the main menu).
enum EDIT_FRAME_STATE_ID : int32_t {
  EDIT_FRAME_CONSTRUCTED = -1,
  EDIT_FRAME_LOADING = 0,
  EDIT_FRAME_FADING_IN = 1,
  EDIT_FRAME_RUNNING = 2,
  EDIT_FRAME_TO_TEST_BATTLE = 3,
  EDIT_FRAME_TO_MAIN_MENU = 4,
};
inline constexpr int32_t kEditFrameTestBattle = 1;
inline constexpr int32_t kEditFrameMainMenu = 2;

class CEditFrame final : public CFrame {
 public:
  CEditFrame() = default;
  ~CEditFrame() override;

  // Slot 1, by frame state: 0 PollLoad; 1 on to 2 once the shared fade
  // has run out; 2 the menu model scene; 3 and 4 the results 1 and 2.
  void Update() override;
  void PrepareDraw() override;
  bool IsDone() override { return resultCode.load() != kFrameRunning; }
  // The menu model scene, the background layer, the picture import's
  // preview, the character loader's job, and the voice bank load the
  // sound side handed over queued on background reader 0.
  void Draw() override;
  // In order: the message state reset with the global window, the battle
  // request and the game-mode state reset; the staged menu model scene;
  // the load step queued on reader 0, state 0 and the loaded flag clear;
  // the frame's wait cursor shown (kind 1: it holds the screen's message
  // owner until the step is over); the edit work table's officers rebuilt
  // from the stored edit block (RebuildEditWorkOfficers); the edit work
  // heap; the shared edit selection record made when absent with no
  // selected officer; the edit contexts and the scenario settings
  // (AllocEditWorkRecords); the edit menu work record; the extras data
  // (the dictionary data file) made or read again; the menu set up,
  // reporting to OnMenuClosed and entered as a child window; the
  // background picture over the 15 tiles (blend mode 3, opaque); a picture
  // import left over made idle on no picture with its folder listed
  // again; the user's created officers applied. A record the heap has no room for
  // stays null and the set-up goes on.
  void OnEnter() override;
  // The loaded flag cleared and a load step still queued or running
  // given up (a running one waited for: it makes what goes below); the
  // picture import's preview and the background dropped; the menu detached; the link texture sets released;
  // the officer voice banks (row 4) unloaded when the sound-effect manager
  // exists; the scenario settings and the contexts, then the shared
  // selection record, the edit menu work, the edit work heap and the
  // extras data freed; the menu model scene released; the music faded out over 500 ms; a
  // wait cursor still up hidden (the message owner given back); the
  // message state reset without the global window.
  void OnLeave() override;

  // State 0's poll: nothing while the load step is queued or running. A
  // finished step is given back and the wait cursor hidden; without the
  // loaded flag (the step failed or the reader dropped it) the frame ends
  // with 2. Else music 604, state 1, a fade-in of 0.25 s when the fade
  // exists, and the menu opened and focused.
  void PollLoad();
  // The menu's owner callback: state 3 when the officer list asked for a
  // test battle (GetTestBattleOfficer), else 4.
  void OnMenuClosed();
  // The edit officer 0..849 of the test battle asked for, or -1.
  int32_t GetTestBattleOfficer() const { return menu.GetTestBattleOfficer(); }

  int32_t frameState = EDIT_FRAME_CONSTRUCTED;
  CEditMenuCtrl menu;
  hxgl::CDX9TexContext* background = nullptr;
  CPrimSprt tiles[kTiledBackgroundTiles];
};

// The load step on background reader 0: the link texture sets 36, 25 and
// 23 and the realm tables' reset (ModeServices::resetEditRealmTables);
// the loaded flag is set when the three sets were made.
void LoadEditFrameResources();
bool IsEditFrameLoaded();

// The edit screens' members of the UI services, into the set installed
// before (the shell's start-up keeps them): the army menu's clear button
// clears the design of the item under the cursor (ClearArmyMenuItem);
// and of the mode services: the edit screen (SCREEN_EDIT) made and
// destroyed, the test battle CEdit reads from its words and the test
// battle's game data (PrepareEditTestBattle). Once, at program start.
void InstallEditScreens();
