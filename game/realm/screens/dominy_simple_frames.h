#pragma once
// The three plain realm screens on CDominySimpleFrameTmpl, and the realm
// mode's steps that run them. The way-of-life choice and the game-clear
// questions and the chronology hold their controls.
//
// Sections: the screens, the load jobs, the realm mode's steps.

#include <atomic>
#include <cstdint>

#include "game/realm/screens/dominy_chronology_ctrl_window.h"
#include "game/realm/screens/dominy_game_clear_ctrl_window.h"
#include "game/realm/screens/dominy_simple_frame_tmpl.h"
#include "game/realm/screens/wayoflife_ctrl_window.h"

// ---------------------------------------------------------------- the screens ---

// Shows the player's way of life once the realm is won. Set-up adopts the
// best way of life the player now qualifies for; decide ends the screen.
class CDominyWayoflifeFrame : public CDominySimpleFrameTmpl<CDominyWayoflifeFrame> {
 public:
  static SimpleFrameKind SimpleKind();

  // The control on the frame, its confirmation ending the screen (state
  // 2); the player's officer on the model viewer; then the way of life
  // recorded and, for an edit officer, its favourite stratagems ranked.
  void OnSetUp() override;
  // The control off the frame and torn down.
  void OnTearDown() override;
  // The way of life shown (and its points awarded), the focus on the
  // control.
  void OnStart() override;
  // The way-of-life pictures given back.
  void OnLeaving() override;

  CDominyWayoflifeCtrlWindow control;
};

// Shows the player's chronology and offers to store it in a chronology
// slot; every end of the control ends the screen.
class CDominyChronologyFrame : public CDominySimpleFrameTmpl<CDominyChronologyFrame> {
 public:
  static SimpleFrameKind SimpleKind();

  // The control on the frame, its owner listener ending the screen.
  void OnSetUp() override;
  // The control off the frame and torn down.
  void OnTearDown() override;
  // The display opened, the focus on the control, the chronology's screen
  // guide shown.
  void OnStart() override;

  CDominyChronologyCtrlWindow control;
};

class CDominyGameClearFrame : public CDominySimpleFrameTmpl<CDominyGameClearFrame> {
 public:
  static SimpleFrameKind SimpleKind();

  // The control on the frame, its owner listener ending the screen.
  void OnSetUp() override;
  // The control off the frame and torn down.
  void OnTearDown() override;
  // The first question asked, the focus on the control.
  void OnStart() override;

  CDominyGameClearCtrlWindow control;
};

// The screen guide entry of the chronology screen.
inline constexpr int32_t kChronologyGuideEntry = 187;

// -------------------------------------------------------------- the load jobs ---

// Texture-slot table slot that shows the picture of the player's way of
// life, with the format and sizes it is made with.
inline constexpr int32_t kWayoflifePictureSlot = 32;
inline constexpr uint32_t kWayoflifePictureFormat = 8;
inline constexpr uint32_t kWayoflifePictureImageWidth = 600;
inline constexpr uint32_t kWayoflifePictureImageHeight = 128;
inline constexpr uint32_t kWayoflifePictureTextureWidth = 1024;
inline constexpr uint32_t kWayoflifePictureTextureHeight = 128;
// The way-of-life pictures: archive files 29708 + 0..99.
inline constexpr int32_t kWayoflifePictureFirstFile = 29708;
inline constexpr int32_t kWayoflifePictureCount = 100;

// The archive file of the picture of way of life n: 29708 + n for n in
// 0..99, else 29708.
int32_t GetWayoflifePictureFile(int8_t pictureByte);

// The jobs reader 0 runs for each screen, and the flags they set.
void LoadWayoflifeScreenPicture();
void LoadChronologyResources();
void GameClearLoadJob();
std::atomic<uint8_t>& WayoflifeLoadedFlag();
std::atomic<uint8_t>& ChronologyLoadedFlag();
std::atomic<uint8_t>& GameClearLoadedFlag();

// ------------------------------------------------------- the realm mode's steps ---

// The flag-word bits that mark the running screen (kWayoflifeFrameFlag,
// kGameClearFrameFlag) live beside the template, whose set-up reads them.
// The realm mode's sequence steps that follow.
inline constexpr int32_t kDominyStepAfterWayoflife = 13;
inline constexpr int32_t kDominyStepAfterChronology = 14;
inline constexpr int32_t kDominyStepEnd = 18;

// The realm mode's sequence steps that run the screens.
inline constexpr int32_t kDominyStepWayoflife = 12;
inline constexpr int32_t kDominyStepChronology = kDominyStepAfterWayoflife;
inline constexpr int32_t kDominyStepGameClear = kDominyStepAfterChronology;

// Runs a made screen, marker bit set, to its end and returns its result
// code (production: HostDominySimpleFrame).
using DominySimpleFrameHost = int32_t (*)(CDominySimpleFrameBase* frame);
// RunFrame on the game system.
int32_t HostDominySimpleFrame(CDominySimpleFrameBase* frame);

// Each makes its screen on the program heap, sets its marker bit, runs it
// through `host`, clears the bit, destroys it, presents two black
// pictures, drops the device's bound objects and returns the next step: 13
// (way of life) or 14 (chronology) when the screen finished with result 1,
// else 18; the game clear always 18. A screen that cannot be made, or no
// host, gives 18.
int32_t RunDominyWayoflifeStep(DominySimpleFrameHost host = &HostDominySimpleFrame);
int32_t RunDominyChronologyStep(DominySimpleFrameHost host = &HostDominySimpleFrame);
int32_t RunDominyGameClearStep(DominySimpleFrameHost host = &HostDominySimpleFrame);

// The movie the game clear opens with, and the achievement event of a won
// realm game.
inline constexpr int32_t kGameClearMovie = 5;
inline constexpr int32_t kGameClearAchievement = 1;

// The game-clear step whole: movie 5 (skippable, the skip confirmed) with
// the soft-reset combination off, its setting restored after; then,
// unless the game is quitting, the achievement event and the game-clear
// screen (RunDominyGameClearStep). Always 18.
int32_t RunDominyGameClearSequence(DominySimpleFrameHost host = &HostDominySimpleFrame);

// One realm-mode step: 12 and 13 run their screens, 14 the game-clear
// sequence; any other step is `other`'s to answer (18 without one).
int32_t RunDominySimpleFrameStep(int32_t step, int32_t (*other)(int32_t));
