#pragma once
// CTalkEventChoiseWindow: the question of a realm talk event with two or
// three answers. The window opens with no answer highlighted (the first up
// or down press highlights answer 0), takes no cancel, and reports the
// chosen answer's index to its result listener once its close has ended;
// input stays locked from the decide until then. It takes the screen's
// focus while it asks and gives it back to the window that had it.
//
// One instance exists at a time, on the program heap: the residence makes
// it when its windows are set up and deletes it when they are torn down;
// the talk events open it through the operations below, which do nothing
// while no instance exists.
//
// Threads: the thread that steps the residence.

#include <cstdint>

#include "game/ui/dominy_window.h"
#include "game/ui/prim_font.h"

class CCtrlWindow;

// Kinds: 0 two answers from system text rows 0 and 1; 1 two answers of the
// caller; 2 three answers of the caller. Any other kind has none.
inline constexpr int32_t kTalkChoiceSystemAnswers = 0;
inline constexpr int32_t kTalkChoiceTwoAnswers = 1;
inline constexpr int32_t kTalkChoiceThreeAnswers = 2;
inline constexpr int32_t kTalkChoiceMaxAnswers = 3;
inline constexpr float kTalkChoiceX = 400.0f;
inline constexpr float kTalkChoiceY = 360.0f;
inline constexpr int32_t kTalkChoiceOpenKind = 1;
inline constexpr int32_t kTalkChoiceCloseKind = 14;

// Called with the chosen answer's index 0..2.
using TalkChoiceListener = void (*)(void* object, int32_t answer);

class CTalkEventChoiseWindow : public CDominyWindowBase {
 public:
  CTalkEventChoiseWindow();
  ~CTalkEventChoiseWindow() override;

  // The delivery: once the close that a decide started has ended, the
  // result listener hears the cursor, the window drops the focus and the
  // saved focus window gets it back. True from the decide up to and
  // including the step of the delivery.
  bool IsInputLocked() override;
  // Not decided, cursor -1, the focus saved and taken.
  void OnActivate() override;
  // Decided: the delivery waits for the close to end.
  void OnDeactivate() override;
  // The question at the origin, the answers below it 24 apart and indented
  // by 40, the highlighted one in colour 13; queued as one entry.
  void DrawContents() override;
  // Accepted only with an answer highlighted.
  bool OnDecide() override { return cursor != -1; }
  // The first press highlights answer 0; the cursor moves one answer and
  // wraps only on a fresh press. True when it changed.
  bool OnUp(bool fresh) override;
  bool OnDown(bool fresh) override;

  // The window's own listener: a decide closes it (kind 14).
  static void OnChoiceCode(void* window, int32_t code);

  // 2 for kinds 0 and 1, 3 for kind 2, else 0.
  int32_t AnswerCount() const;
  // The kind's values stored, then opened (kind 1).
  void Ask(int32_t kind, void* object, TalkChoiceListener listener, const char* question, const char* answer0,
           const char* answer1, const char* answer2);

  int32_t kind = kTalkChoiceSystemAnswers;
  const char* question = nullptr;
  const char* answers[kTalkChoiceMaxAnswers] = {};
  int32_t cursor = -1;
  void* resultObject = nullptr;
  TalkChoiceListener resultListener = nullptr;
  uint8_t decided = 0;
  CUIWindow* savedFocus = nullptr;
  CPrimFont questionFont;
  CPrimFont answerFonts[kTalkChoiceMaxAnswers];
};

// ----------------------------------------------------------- the one instance

// Makes the instance on the program heap when none exists and sets it up;
// false when the heap has no room.
bool CreateTalkEventChoiseWindow();
// Deletes the instance and forgets it; nothing without one.
void DestroyTalkEventChoiseWindow();
CTalkEventChoiseWindow* GetTalkEventChoiseWindow();
bool HasTalkEventChoiseWindow();
// The instance attached to the running screen's window slots, or made a
// child of `control`; false without an instance or a free slot.
bool AttachTalkEventChoiseWindowToFrame();
bool AddTalkEventChoiseWindowTo(CCtrlWindow* control);

// The openers; nothing without an instance. Kind 0 answers with system
// text rows 0 and 1.
void OpenTalkEventChoise(void* object, TalkChoiceListener listener, const char* question);
void OpenTalkEventChoise(void* object, TalkChoiceListener listener, const char* question, const char* answer0,
                         const char* answer1);
void OpenTalkEventChoise(void* object, TalkChoiceListener listener, const char* question, const char* answer0,
                         const char* answer1, const char* answer2);
