#pragma once
// CDominyConfessBushouFaceWindow: the face picture of the officer the
// confession event is about, beside its message.
//
// Threads: the thread that steps the owning screen.

#include <cstdint>

#include "game/ui/dominy_window.h"
#include "game/ui/prim_sprt.h"

// The UI resource slot that holds character images.
inline constexpr int32_t kConfessFaceSlot = 4;
inline constexpr float kConfessFaceDx = 110.0f;
inline constexpr float kConfessFaceWidth = 196.0f;
inline constexpr float kConfessFaceHeight = 256.0f;

class CDominyConfessBushouFaceWindow : public CDominyWindowBase {
 public:
  // Slot 14: no officer.
  void SetUp() override { faceOfficer = -1; }
  // Slot 19: the officer's face (FaceImage): its character's image asked
  // of the character slot when the slot holds another, and drawn 196 x 256
  // at 110 right of the origin once the slot is ready; hidden before.
  void DrawContents() override;

  void SetFaceOfficer(int32_t officer) { faceOfficer = officer; }

  CPrimSprt face;
  int32_t faceOfficer = -1;
};

// The character (0..2359) of `officer`; -1 for an officer outside 0..2102
// or a character word outside the characters.
int32_t ConfessFaceCharacter(int32_t officer);

// The face of `officer`'s character, as every realm window with a
// portrait draws it: the character's image asked of the character slot
// (kConfessFaceSlot) when the slot holds another, then, once the slot is
// ready, `face` placed at `position` with `size` and queued alone. Hidden
// and false before, and for an officer without a character.
bool DrawOfficerFace(CPrimSprt* face, int32_t officer, Point2D position, Point2D size);
