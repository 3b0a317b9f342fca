#pragma once
// TalkShotRecord: the camera shots of a talk event, one record per camera
// slot in the view-module slots: two shots the talk-event view moves
// between, the cursor of the next shot to take and a shake to start. Kept
// in the slots so the event code can write the shots before the view
// exists.

#include <cstdint>

struct TalkShot {
  float eye[3];
  float target[3];
  uint16_t duration;   // ticks
  uint16_t moveType;   // 0..20
  uint16_t turnDirection;
  float fovDegrees;
};

inline constexpr int32_t kTalkShotCount = 2;

struct TalkShotRecord {
  TalkShot shots[kTalkShotCount];
  int32_t cursor;  // the next shot to take; 2 = none
  // A shake kind 0..5 to start at the next Apply; -1 none.
  int32_t pendingShake;
};

// Every coordinate -1.0, every 16-bit field 0xffff, the field of view -1,
// the cursor 2 and no shake. The operations on a record live with the
// talk-event view that reads it (view_module_talk_event.h).
inline constexpr TalkShot kUnusedTalkShot{{-1.0f, -1.0f, -1.0f}, {-1.0f, -1.0f, -1.0f}, 0xffff, 0xffff, 0xffff, -1.0f};
inline constexpr TalkShotRecord kEmptyTalkShotRecord{{kUnusedTalkShot, kUnusedTalkShot}, kTalkShotCount, -1};
