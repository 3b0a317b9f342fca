#pragma once
// The input maps: the bindings that turn keys and game-pad controls into
// the two logical pads, their defaults (with the game-pad models known by
// product name), their files, the per-pad keyboard / game-pad mode, and
// the evaluation into the raw pad record each frame.
//
// Sections: the records, the maps, defaults, files, modes, evaluation.
//
// Threads: the thread that steps the frame, except the file load and
// save of maps 0 and 1, which the save worker runs; the maps are not
// locked.

#include <cstddef>
#include <cstdint>

#include "engine/core/i_pad_devices.h"

// ------------------------------------------------------------- the records ---

// One binding source; stored raw in the map files.
struct InputSource {
  int32_t device;    // 0..7 a game pad, 8 the keyboard, 10 none (9 and up: none for pads)
  uint8_t axis;      // the number is an axis
  uint8_t pov;       // the number is a direction-pad bit (0 up, 1 down, 2 left, 3 right)
  uint8_t unused[2];
  int32_t axisMode;  // 0 positive half, 1 negative half, 2 full axis
  int32_t number;    // button, axis, direction bit or key code; -1 none
};
static_assert(sizeof(InputSource) == 16);
static_assert(offsetof(InputSource, axis) == 4);
static_assert(offsetof(InputSource, pov) == 5);
static_assert(offsetof(InputSource, axisMode) == 8);
static_assert(offsetof(InputSource, number) == 12);

// One entry of a map; stored raw in the map files.
struct InputBinding {
  uint8_t enabled;  // always 1
  uint8_t unused[3];
  int32_t word;     // always 0
  InputSource a;    // pad maps: the key; keyboard map: the key
  InputSource b;    // pad maps: the game-pad control; keyboard map: a second key
};
static_assert(sizeof(InputBinding) == 40);
static_assert(offsetof(InputBinding, word) == 4);
static_assert(offsetof(InputBinding, a) == 8);
static_assert(offsetof(InputBinding, b) == 24);

inline constexpr int32_t kInputMapCapacity = 24;
inline constexpr int32_t kPadMapEntries = 24;
inline constexpr int32_t kKeyboardMapEntries = 21;
inline constexpr int32_t kKeyboardMap = 2;
inline constexpr int32_t kInputMapFileHeaderBytes = 20;
inline constexpr int32_t kInputMapFileEntryBytes = 44;

struct InputMap {
  InputBinding entries[kInputMapCapacity];
  int32_t count;  // 24 for the pad maps, 21 for the keyboard map; 0 before defaults
  uint8_t flag;   // always 0
  int32_t word;   // always 10
};

// The game-pad models known by product name, and their button layouts.
inline constexpr int32_t kPadModelCount = 20;
inline constexpr int32_t kPadLayoutCount = 11;
inline constexpr int32_t kPadLayoutColumns = 16;
// The layout of a product name (exact bytes); 0 for a name not known.
int32_t FindPadLayout(const char* productName);
// The value of a layout column: a button index, or for columns 12-15 a
// direction-pad bit; -1 out of range.
int32_t PadLayoutValue(int32_t layout, int32_t column);

// ---------------------------------------------------------------- the maps ---

// Back to the program's start: the six maps freshly initialised, no
// device for either pad, nothing pending, both pads in keyboard mode.
void InitInputMaps();
void InitInputMapEntries(InputMap* map);
// Back to a fresh entry: enabled, word 0, both sources empty (device 10,
// no flags, mode 0, number -1).
void ClearInputBinding(InputBinding* binding);
// Live map n (0 pad 1, 1 pad 2, 2 keyboard map), or null.
InputMap* GetInputMap(int32_t n);
InputMap* GetSavedInputMap(int32_t n);
void StoreInputMap(int32_t n);    // live -> saved; pads also set maps-changed
void RestoreInputMap(int32_t n);  // saved -> live
// The device index each logical pad reads (10 none).
int32_t GetPadDeviceIndex(int32_t pad);
// Set when a pad map is stored; cleared by the screens that read it.
uint8_t GetInputMapsChanged();
void ClearInputMapsChanged();

// ---------------------------------------------------------------- defaults ---

void SetPad1KeyDefaults();
void SetPad2KeyDefaults();
void SetKeyboardMapDefaults();
bool SetPadLayoutDefaults(int32_t pad);
void ResetInputMap(int32_t n);

// ------------------------------------------------------------------- files ---

// "inputmap1.dat", "inputmap2.dat", "inputmapm.dat" in the documents
// folder's maker and product folder.
bool LoadInputMap(int32_t n);
bool SaveInputMap(int32_t n);
// The full path of map n's file; false without a documents folder.
bool InputMapFilePath(int32_t n, char* out, uint32_t size);
// The keyboard map's defaults, then maps 0 and 1 from their files.
void ResetInputDevices();

// ------------------------------------------------------------------- modes ---

// Mode bytes: 1 game-pad mode, 0 keyboard mode. Pad -1 means both.
void SetPadMode(int32_t pad, bool on);
uint8_t GetPadMode(int32_t pad);
// Puts pad `pad` in keyboard mode (on) and the other in game-pad mode.
void SetKeyboardPad(int32_t pad, bool on);
void SetPendingKeyboardPad(int32_t pad);
void ApplyPendingKeyboardPad();

// -------------------------------------------------------------- evaluation ---

bool IsBindingKeyDown(const InputMap* map, int32_t entry);
int32_t ReadBindingValue(int32_t pad, int32_t entry);  // 0..127
uint8_t ReadPadButtonsA(int32_t pad);
uint8_t ReadPadButtonsB(int32_t pad);
uint8_t ReadKeyboardButtonsA(int32_t pad);
uint8_t ReadKeyboardButtonsB(int32_t pad);
uint16_t ReadButtonWordA(int32_t pad);
uint16_t ReadButtonWordB(int32_t pad);

struct StickValue {
  int32_t x;
  int32_t y;
};
StickValue ReadPadLeftStick(int32_t pad);
StickValue ReadPadRightStick(int32_t pad);
StickValue ReadKeyboardLeftStick(int32_t pad);
StickValue ReadKeyboardRightStick(int32_t pad);
// One axis of a combined stick from the game-pad and keyboard values.
int32_t CombineStickAxis(int32_t g, int32_t k);
StickValue CombineLeftStick(int32_t pad);
StickValue CombineRightStick(int32_t pad);
void BuildPadRecord(int32_t pad, RawPadRecord* record);
