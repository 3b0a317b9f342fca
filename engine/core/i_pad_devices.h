#pragma once
// IPadDevices: what pad-state building needs of the input layer of the
// application shell (devices, force feedback, the input maps), and the
// records that cross between them.
//
// Sections: the records, the interface, registration.
//
// The shell sits above the engine, so it implements this interface over its
// input devices and registers it at start-up. While none is registered there
// are no pads: every frame finds the device query failing and keeps both pads
// at rest.

#include <cstddef>
#include <cstdint>

// ------------------------------------------------------------- the records ---

inline constexpr int32_t kPadCount = 2;

// Answer of the pad query: a status word and, per pad 0 and 1, a presence
// word (1 when present) and a capability word.
struct PadQueryRecord {
  uint32_t status;  // bit 0: no pad is to be read this frame; both rest
  uint32_t present[kPadCount];
  uint32_t capability[kPadCount];
};
static_assert(sizeof(PadQueryRecord) == 20);
static_assert(offsetof(PadQueryRecord, capability) == 12);

inline constexpr uint32_t kPadQueryResetting = 0x1;
inline constexpr uint32_t kPadCanVibrate = 16;

// One pad as the input maps give it, read each frame. The caller passes it
// zeroed. A device that does not answer gets buttons 0 and axes 128.
struct RawPadRecord {
  int32_t state;       // kRawPadAnswered when the device answered
  int32_t unused;      // not set by the reader
  uint16_t buttonsA;   // low byte: the first button byte
  uint16_t buttonsB;   // low byte: the second button byte
  uint16_t rightX;     // sticks 0..255; X grows to the right, Y downwards
  uint16_t rightY;
  uint16_t leftX;
  uint16_t leftY;
  uint8_t reserved[112];
};
static_assert(sizeof(RawPadRecord) == 132);
static_assert(offsetof(RawPadRecord, buttonsA) == 8);
static_assert(offsetof(RawPadRecord, rightX) == 12);
static_assert(offsetof(RawPadRecord, leftY) == 18);

inline constexpr int32_t kRawPadAnswered = 7;

// The user's logical binding of one pad: binding k names the logical button
// (0..22) that raw button index k drives; 23 or more leaves it unbound. The
// bytes at 65 and 66 invert the vertical and the horizontal axis when they
// are 1 or more. The other bytes are not read here.
struct LogicalButtonMap {
  uint32_t bindings[16];
  uint8_t reserved64;
  uint8_t invertVertical;
  uint8_t invertHorizontal;
  uint8_t reserved[29];
};
static_assert(sizeof(LogicalButtonMap) == 96);
static_assert(offsetof(LogicalButtonMap, invertVertical) == 65);
static_assert(offsetof(LogicalButtonMap, invertHorizontal) == 66);

inline constexpr uint32_t kLogicalButtonCount = 23;

// ----------------------------------------------------------- the interface ---

class IPadDevices {
 public:
  virtual ~IPadDevices() = default;

  // Polls every input device into the raw input state.
  virtual void PollInputDevices() = 0;
  // The input layer's keyboard-buffer flag, and the refresh done while it
  // is set.
  virtual bool IsKeyboardBufferEnabled() = 0;
  virtual void RefreshKeyboardBuffer() = 0;

  // 0 on success, with the record filled.
  virtual int32_t QueryPadDevices(PadQueryRecord* record) = 0;
  // 0 when data was read for pad 0 or 1.
  virtual int32_t ReadPadDevice(RawPadRecord* record, int32_t pad) = 0;

  // Drives the pad's force feedback; -1 leaves a motor as it is.
  virtual void SetPadVibration(int32_t pad, int32_t motor0, int32_t motor1) = 0;
  // The device's own stop: silences the pad.
  virtual void StopPadVibration(int32_t pad) = 0;

  // Asked whenever the two-button combination is pressed, with the pad that
  // pressed it; true keeps the combination from latching.
  virtual bool IsCombinationBlocked(int32_t flag) = 0;

  // The pad's device must be set up again before its next read (its buttons
  // change meaning, as when the right stick starts or stops acting as
  // direction buttons).
  virtual void MarkPadDeviceForReset(int32_t pad) = 0;

  // Whether the input maps have been loaded, and the map of pad 0 or 1 (null
  // when there is none).
  virtual bool AreInputMapsLoaded() = 0;
  virtual const LogicalButtonMap* GetLogicalButtonMap(int32_t pad) = 0;
};

// ------------------------------------------------------------- the devices ---

// The stand-in while the input layer gives none: every query fails (no pad
// is connected), there are no input maps, and polls and vibration do
// nothing.
IPadDevices* NoPadDevices();

// The devices in place: the EngineCoreServices member `pads`
// (engine_core_services.h), else the stand-in. The frame step reads them on
// the main thread or on the frame-step worker.
IPadDevices* GetPadDevices();
