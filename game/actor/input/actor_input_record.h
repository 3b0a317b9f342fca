#pragma once
// ActorInputRecord: what an input module's GetInputRecord hands its caller
// (a caller-owned 32-byte record): the direction, the four button masks,
// the movement stick and the mash count of the frame, and the pad flags.

#include <cstddef>
#include <cstdint>

// Flag bits.
inline constexpr uint8_t kInputRecordPad = 0x01;            // the module reads a pad
inline constexpr uint8_t kInputRecordRotary = 0x08;         // rotary input on, one rotation at least
inline constexpr uint8_t kInputRecordLeftFlick = 0x10;      // left flick complete
inline constexpr uint8_t kInputRecordRightFlick = 0x20;     // right flick complete
inline constexpr uint8_t kInputRecordDownFlick = 0x40;      // down flick complete

struct ActorInputRecord {
  float direction;
  uint32_t pressed;
  uint32_t held;
  uint32_t released;
  uint32_t latched;
  int32_t reserved;  // always -1
  int16_t stickX;    // 0 for modules without a pad
  int16_t stickY;
  uint16_t mashCount;  // clamped to 65,535
  uint8_t flags;
  uint8_t unwritten;  // left as the caller had it
};
static_assert(sizeof(ActorInputRecord) == 32);
static_assert(offsetof(ActorInputRecord, reserved) == 20);
static_assert(offsetof(ActorInputRecord, mashCount) == 28);
static_assert(offsetof(ActorInputRecord, flags) == 30);
