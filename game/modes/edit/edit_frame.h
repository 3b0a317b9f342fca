#pragma once
// CEditFrame: the edit mode's screen over the menu model scene (staged).
// So far its set-up (slot 22) and tear-down (slot 23) with the shared work
// records they make and free; its step runs the menu model scene once the
// frame has reached its running state and ends with the result its state
// asks for.
//
// Not built yet (their owners are not): the edit menu controller with its
// six file-select controllers and the frame's state changes that follow
// it, the background load job with its texture sets and the realm table
// reset, the frame's loading message, the edit officer table's rebuild,
// the extras data record and the picture-import state's buffer.
//
// Main thread.

#include <cstdint>

#include "game/app/frame.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/tiled_background.h"

namespace hxgl {
class CDX9TexContext;
}

inline constexpr int32_t kEditBackgroundFile = 26392;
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

  void Update() override;
  void PrepareDraw() override;
  bool IsDone() override { return resultCode.load() != kFrameRunning; }
  // The menu model scene, the background layer, the picture import's
  // preview, the character loader's job, and the voice bank load the
  // sound side handed over queued on background reader 0.
  void Draw() override;
  // In order: the message state reset with the global window, the battle
  // request and the game-mode state reset; the staged menu model scene;
  // state 0; the edit work heap; the shared edit selection record made
  // when absent with no selected officer; the edit contexts and the
  // scenario settings (AllocEditWorkRecords); the edit menu work record;
  // the background picture over the 15 tiles (blend mode 3, opaque); the
  // user's created officers applied. A record the heap has no room for
  // stays null and the set-up goes on.
  void OnEnter() override;
  // The background dropped; the scenario settings and the contexts, then
  // the shared selection record, the edit menu work and the edit work heap
  // freed; the menu model scene released; the music faded out over 500 ms;
  // the message state reset without the global window.
  void OnLeave() override;

  int32_t frameState = EDIT_FRAME_CONSTRUCTED;
  hxgl::CDX9TexContext* background = nullptr;
  CPrimSprt tiles[kTiledBackgroundTiles];
};

// The edit screens' members of the UI services, into the set installed
// before (the shell's start-up keeps them): the army menu's clear button
// clears the design of the item under the cursor (ClearArmyMenuItem).
// Once, at program start.
void InstallEditScreens();
