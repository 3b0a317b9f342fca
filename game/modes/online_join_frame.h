#pragma once
// COnlineJoinFrame: the online lobby's screen over the menu model scene,
// around the lobby's control window. The online mode sets it up with its
// request (SetUpOnlineLobbyFrame), runs it and releases it
// (ReleaseOnlineLobbyFrame) before deleting it. Once its resources have
// come it starts the music, fades in and opens the control window; since
// no matching service stands behind the lobby, the screen then ends (back
// to the main menu) as soon as no platform message is up.
//
// Sections: the resources, the frame, set-up and release.
//
// Threads: main thread; the resource job runs on background reader 0 and
// writes only the link texture set and its ready flag.

#include <cstdint>

#include "game/app/frame.h"
#include "game/app/gameflow.h"
#include "game/modes/online_join_ctrl_win.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/tiled_background.h"

namespace hxgl {
class CDX9TexContext;
}

// --------------------------------------------------------------- the resources

inline constexpr int32_t kOnlineLobbyBackgroundFile = 26392;
inline constexpr int32_t kOnlineLobbyMusic = 605;

// Background job (reader 0): the lobby's window sheets (link texture set
// 23); the ready flag is set when they came and no quit was asked for.
void LoadOnlineLobbyResources();
bool IsOnlineLobbyResourceFlagSet();
// The job dropped (or waited for while it runs), the sheets released, the
// flag cleared.
void ReleaseOnlineLobbyResources();

// ------------------------------------------------------------------- the frame

enum ONLINE_LOBBY_FRAME_STATE_ID : int32_t {
  ONLINE_LOBBY_FRAME_LOADING = 0,
  ONLINE_LOBBY_FRAME_OPENED = 1,
  ONLINE_LOBBY_FRAME_WATCHING = 2,
  ONLINE_LOBBY_FRAME_MODEL = 3,
  ONLINE_LOBBY_FRAME_ENDING = 4,
};
inline constexpr int32_t kOnlineLobbyToBattle = 1;
inline constexpr int32_t kOnlineLobbyToMainMenu = 2;

class COnlineJoinFrame final : public CFrame {
 public:
  COnlineJoinFrame() = default;
  ~COnlineJoinFrame() override;

  // Slot 1, by frame state: 0 waits for the resources (result 2 when they
  // did not come; else music 605 at half volume, state 1, the wait cursor
  // hidden and an open message closed, a fade-in over 0.25 s and the control window opened with the
  // focus); 1 goes to 2; 2 ends with result 2 once no platform message is
  // up; 3 steps the menu model scene; 4 ends with result 1 when a room was
  // chosen (lobby state 4), else 2.
  void Update() override;
  // Slot 2: the menu model scene prepared, the 15 background tiles queued
  // on layer 7.
  void PrepareDraw() override;
  bool IsDone() override { return resultCode.load() != kFrameRunning; }
  // Slot 4: the menu model scene drawn, layer 7 flushed, the character
  // resource loader stepped.
  void Draw() override;

  int32_t frameState = ONLINE_LOBBY_FRAME_LOADING;
  COnlineJoinCtrlWin ctrl;
  OnlineJoinRequest* request = nullptr;
  uint8_t lobbyReady = 0;
  hxgl::CDX9TexContext* background = nullptr;
  CPrimSprt tiles[kTiledBackgroundTiles];
};

// The control window's owner callback: the frame (`frame`) to state 4.
void OnOnlineLobbyEnd(void* frame);

// ------------------------------------------------------------ set-up and release

// The game-mode state, the message state and the battle request reset;
// the menu model scene made (no stage); the resource job queued; the
// frame's wait cursor shown (kind 1: it holds the screen's message owner); the
// control window attached and set up over `request` with OnOnlineLobbyEnd
// as its owner callback; the background picture over the tiles; the
// created officers applied and, for the realm officers 0..82 and
// 100..837, three stats taken from their character's master row. Nothing
// for a null frame.
void SetUpOnlineLobbyFrame(COnlineJoinFrame* frame, OnlineJoinRequest* request);
// The ready flag cleared, the background dropped, the control window torn
// down and detached, the resources and the menu model scene released, the
// music faded out over 500 ms, a wait cursor still up hidden (the message
// owner given back), the message state reset. Nothing for null.
void ReleaseOnlineLobbyFrame(COnlineJoinFrame* frame);
// The realm officers' three stats from their characters' master rows:
// master stat 2 into the first (kept when outside 0..1000), stat 0 into
// the second and stat 1 into the third (kept when outside 1..1000).
void CopyOnlineLobbyOfficerStats();
