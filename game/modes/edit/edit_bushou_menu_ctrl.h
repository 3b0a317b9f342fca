#pragma once
// The officer editor: its top controller (the eight-command menu, the
// pages it opens and closes, its save, finish, discard and random-look
// steps) and its own steps on the edited officer (the selected edit
// officer n, its record and master row 850 + n): the random look and the
// stock look template it ends with.
//
// Sections: the controller, look template and random look.
//
// Threads: the thread that steps the edit screens.

#include <cstdint>

#include "game/modes/edit/edit_bushou_action.h"
#include "game/modes/edit/edit_bushou_armour.h"
#include "game/modes/edit/edit_bushou_body.h"
#include "game/modes/edit/edit_bushou_face.h"
#include "game/modes/edit/edit_bushou_info.h"
#include "game/modes/edit/edit_bushou_lists.h"
#include "game/modes/edit/edit_bushou_name.h"
#include "game/modes/edit/edit_bushou_voice.h"
#include "game/ui/command_menus.h"
#include "game/ui/window.h"

// ========================================================== the controller

// The menu's commands (EDIT_BUSHOU_MENU_ID, in menu order).
enum EDIT_BUSHOU_COMMAND_ID : int32_t {
  EDIT_BUSHOU_NAME = 0,
  EDIT_BUSHOU_GENDER_FACE = 1,
  EDIT_BUSHOU_BODY = 2,
  EDIT_BUSHOU_ARMOUR = 3,
  EDIT_BUSHOU_ACTIONS = 4,
  EDIT_BUSHOU_ABILITIES = 5,
  EDIT_BUSHOU_SAVE = 6,
  EDIT_BUSHOU_FINISH = 7,
};

// The question the controller waits for an answer to.
enum EDIT_BUSHOU_QUESTION_ID : int32_t {
  EDIT_BUSHOU_NO_QUESTION = 0,
  EDIT_BUSHOU_ASK_SAVE = 1,     // system text 1372
  EDIT_BUSHOU_ASK_DISCARD = 2,  // edit-data text 25
  EDIT_BUSHOU_ASK_RANDOM = 3,   // system text 1373
  EDIT_BUSHOU_SAVE_FAILED = 4,  // edit-data text 24
};

// Message answers: 2 confirms, 3 declines.
inline constexpr int32_t kEditBushouAnswerYes = 2;
inline constexpr int32_t kEditBushouAnswerNo = 3;

// The owner (the officer file list) prepares it for the current slot,
// gives it the focus and, once the owner callback reports its end, resets
// it. A cursor on no item opens nothing. The information window shows
// the edited officer beside the menu and hides while a page is open.
class CEditBushouMenuCtrl : public CCtrlWindow {
 public:
  // Out of line, as its pages': the pages and their list windows are
  // built in their own units, not again in every unit that makes the menu.
  CEditBushouMenuCtrl();
  ~CEditBushouMenuCtrl() override;

  // The menu (layer 1), the pages (layer 0) as children, set up, placed
  // and listened to; the preset timer -1.
  void SetUp() override;
  void TearDown() override;
  // The save step while saving.
  void OnUpdate() override;

  // Saving and edited cleared; the menu focused and active with both
  // cursors on Name; the viewer's camera at preset 0 (flags 257); guide
  // 137 and help 323.
  void PrepareOfficerEditor();
  // Unless saving: guide and help hidden and the menu inactive. Always:
  // the preset state cleared (timer 0, no apply pending).
  void ResetOfficerEditor();

  // The menu's events: 1 decide (the command under the cursor), 2 cancel,
  // 11 the cursor to Finish, 12 a random look; others nothing.
  void OnMenuEvent(int32_t event);
  // A page ended: the menu back in front, the page's close step, the
  // viewer's camera back to preset 0, guide 137 and help 323.
  void OnPageEnded();
  // The answer to the question asked (EDIT_BUSHOU_QUESTION_ID).
  void OnMessageAnswer(int32_t answer);
  // The preset list's events: a cursor or page move (5, 6, 13..16) shows
  // the preset under the cursor once the viewer is idle; decide keeps the
  // look, cancel restores the committed copy, both back to the menu and
  // both ignored while a preview is pending.
  void OnPresetEvent(int32_t event);
  // One frame of a pending preset preview.
  void StepPresetPreview();

  // Stores the look and starts the system save of the edit data; the
  // menu is inactive while it runs.
  void BeginSaveEditOfficer();
  // One frame of a running save: the request stepped; on its end the
  // outcome is handled (see the .cpp).
  void StepSave();

  bool saving = false;
  bool saveSucceeded = false;
  bool stayAfterSave = false;
  bool edited = false;
  bool presetApplyPending = false;
  int32_t presetTimer = -1;
  // The save manager was busy when the save was to start: it starts on a
  // later frame.
  bool saveStartPending = false;
  int32_t question = EDIT_BUSHOU_NO_QUESTION;

  CEditBushouMenu menu;
  CEditBushouNameCtrl name;
  CEditBushouBodyCtrl body;
  CEditBushouGenderFaceCtrl face;
  CEditBushouInfoAllWin info;
  // The named-officer presets: set up and placed, but no command opens
  // them (see OnPresetEvent).
  CPresetVordaBushouListWin presets;
  // -1 while a preset's look waits for an idle viewer, 0 once it went in
  // (the preset timer then counts the frames of the viewer's load).
  int32_t presetWait = 0;
  CEditBushouProtectorCtrl armour;
  CEditBushouActionCtrl action;
  // The voice alone: set up, listened to and torn down with the others,
  // but no command opens it (Abilities reaches the voice).
  CEditBushouVoiceCtrl voice;
  CEditBushouAbilityCtrl ability;
};

// ============================================== look template and random look

// Applies face template `t` (0..255) to the record: body shape (byte 15)
// from entry byte 2, the 14 part numbers and 14 part bytes, record bytes
// 60..69 from the entry's half-words at 60..78, the 27 face sliders and the
// 6 body sliders, each limited to its cap. For an officer 0..849 the look
// is then stored and the officer shown again on the model viewer (reload
// and reset). Nothing for another t or without the record.
void ApplyLookTemplate(int32_t t);
// A random basic look of the officer's gender: ten steps of the shared
// generator give, in order, the voice band and the voice (banks 149.. or
// 169.. of a male officer, 159.. or 179.. of a female one), the voice pitch
// (-10..10), an Ex type 0..120 with its weapon type and that type's weapon,
// the first (0..101), second (194..290), aerial (102..193) and awakening
// (291..387) special moves, the ability type (0..12) and one of the
// gender's 60 basic face templates (100..159 male, 160..219 female). The
// name and the gender stay. Master-row fields are written only inside
// their ranges; the Ex type's weapon type only when it is 0..124 or -1.
// Nothing, and no step, without the record.
void RandomizeEditOfficer();
