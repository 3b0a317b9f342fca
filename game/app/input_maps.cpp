/*
 * Binds the entries of two pad maps and one keyboard map to keys and game-pad inputs, and turns
 * the polled devices into raw pad records through them. Bindings start from the tables here and
 * can be replaced from map files in the documents folder. BuildPadRecord ends the path: it reads
 * the game pad and the keys of the map that KeyMapOf picks by mode, joins both into button words
 * and sticks, and fills one record. Maps, modes and device indices share the one object behind
 * Maps(), without a lock. A mode change raises the pad's changed flag, which mutes its mapped keys
 * until BuildPadRecord drops it.
 */
#include "game/app/input_maps.h"

// Sections: the tables, the maps, defaults, files, modes, evaluation.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>

#include "game/app/input_devices.h"
#include "game/data/tables/text_tables.h"
#include "pf/os/file.h"
#include "pf/os/path.h"

namespace {

// -------------------------------------------------------------- the tables ---

constexpr int32_t kNoKey = -1;

// Default keys of the pad maps' source A; entry 19 is never written by a
// default.
constexpr int32_t kPad1Keys[kPadMapEntries] = {17, 31, 30, 32, 59, 50, 38, 53, 36, 23, 42, 24,
                                               52, 21, 20, 34, 33, 35, 19, kNoKey, 3, 4, 16, 2};
constexpr int32_t kPad2Keys[kPadMapEntries] = {200, 208, 203, 205, 67, 80, 77, 74, 75, 72, 157, 73,
                                               55, 71, 199, 207, 211, 209, 76, kNoKey, 81, 156, 83, 82};
// The keyboard map: the key, and the second key (source B). A second key
// with device "none" still carries its number in the entries marked so.
constexpr int32_t kKeyboardKeys[kKeyboardMapEntries] = {200, 208, 203, 205, 57, 211, 1, 28, 42, 15, 201,
                                                        209, 199, 207, 87, 210, 88, 17, 31, 30, 32};
// Entry 7 gets this key as a working source B. The entries marked idle get only the number and
// keep device "none", so IsKeySource never matches it for them.
constexpr int32_t kKeyboardSecondKey = 156;
constexpr int32_t kKeyboardSecondKeyEntry = 7;
constexpr bool kKeyboardIdleSecondKey[kKeyboardMapEntries] = {
    false, false, false, false, false, false, false, false, false, false, true,
    true,  true,  true,  true,  true,  false, true,  true,  true,  true};

struct PadModel {
  const char* name;
  // Row of kPadLayouts.
  int32_t layout;
};
// Exact byte strings, blanks included; the first match wins.
constexpr PadModel kPadModels[kPadModelCount] = {
    {"JC-U1012V", 0},
    {"JC - U912V vibration game pad", 0},
    {"JC-U1012F", 0},
    {"Game VIB Joystick", 0},
    {"ELECOM JC-U1512F/V series", 1},
    {"JC-PS101U", 2},
    {"ELECOM JC-PS101U series", 2},
    {"JC-PS102U", 2},
    {"ELECOM JC-PS102U series", 2},
    {"XBOX 360 For Windows (Controller)", 3},
    {"XUSB Gamepad (Controller)", 3},
    {"SANWA SUPPLY USB GAMEPAD", 4},
    {"JY-P60U Series MICRO GRIP2", 4},
    {"USB Dual Vibration Joystick - Twin", 9},
    {"USB,4-Axis,12-Button with POV", 5},
    {"JY-P58U Series MICRO GRIP Pro", 6},
    {"JY-P59U Series MICRO GRIP Pro", 6},
    {"USB Joystick ", 7},
    {"Logitech ChillStream", 8},
    {"Controller (XBOX 360 For Windows)", 10},
};

// Columns 0 to 11 hold button numbers and columns 12 to 15 direction numbers in the order up,
// down, left, right. Row 0 is also the fallback for a product name that matches no model.
constexpr int32_t kPadLayouts[kPadLayoutCount][kPadLayoutColumns] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1, 2, 3},
    {2, 3, 0, 1, 4, 5, 6, 7, 10, 11, 8, 9, 0, 1, 2, 3},
    {3, 0, 2, 1, 6, 7, 4, 5, 10, 11, 9, 8, 0, 1, 2, 3},
    {2, 3, 0, 1, 4, 5, 10, 11, 8, 9, 6, 7, 0, 1, 2, 3},
    {3, 2, 1, 0, 4, 6, 5, 7, 10, 11, 8, 9, 0, 1, 2, 3},
    {2, 3, 0, 1, 4, 5, 6, 7, 10, 11, 8, 9, 0, 1, 2, 3},
    {1, 3, 0, 2, 4, 6, 5, 7, 10, 11, 8, 9, 0, 1, 2, 3},
    {3, 2, 1, 0, 6, 8, 7, 9, 10, 11, 4, 5, 0, 1, 2, 3},
    {2, 3, 1, 0, 4, 5, 10, 11, 8, 9, 7, 6, 0, 1, 2, 3},
    {2, 3, 0, 1, 4, 5, 6, 7, 10, 11, 8, 9, 0, 1, 2, 3},
    {2, 3, 0, 1, 4, 5, 10, 11, 8, 9, 6, 7, 0, 1, 2, 3},
};
// The pad-map entry each layout column binds; column 8 binds none.
constexpr int32_t kLayoutColumnEntry[kPadLayoutColumns] = {8, 9, 5, 6, 10, 11, 7, 13, -1, 18, 12, 4, 20, 22, 23, 21};
// From this column on a layout value goes to IsPadDirection instead of IsPadButtonDown.
constexpr int32_t kFirstDirectionColumn = 12;

// Game-pad sources bound to axis halves (mode 0 positive, 1 negative).
struct AxisBinding {
  // Index into a pad map; only source B of that entry is written, so its key in source A stays.
  int32_t entry;
  int32_t axis;
  int32_t mode;
};
// The sticks: up, down, left, right of the left stick on axes 1 and 0, of
// the right stick on axes 3 and 2.
constexpr AxisBinding kStickAxes[] = {{0, 1, 1},  {1, 1, 0},  {2, 0, 1},  {3, 0, 0},
                                      {14, 3, 1}, {15, 3, 0}, {16, 2, 1}, {17, 2, 0}};
// The XInput-style pads: the right stick on axes 4 and 5, both triggers on
// axis 2.
constexpr AxisBinding kXInputAxes[] = {{14, 4, 1}, {15, 4, 0}, {16, 5, 1}, {17, 5, 0}, {7, 2, 0}, {13, 2, 1}};

// The pad record's button bits: bit k of a word is the binding of entry
// T[k] of a pad map, or K[k] of the keyboard map.
constexpr int32_t kPadWordA[8] = {12, 19, 18, 4, 20, 21, 22, 23};
// The order fixes the bits, so moving an element changes the record's meaning: entry 13 is element
// 1 and sets 0x02.
constexpr int32_t kPadWordB[8] = {7, 13, 10, 11, 9, 6, 5, 8};
// Bits 4 to 7 come from entries 0, 3, 1, 2, the left stick's up, right, down and left keys. In the
// keyboard map the same four keys therefore move the stick and set the direction bits, in the
// order kPadWordA has for entries 20 to 23.
constexpr int32_t kKeyboardWordA[8] = {5, 14, 15, 4, 0, 3, 1, 2};
constexpr int32_t kKeyboardWordB[8] = {12, 13, 10, 11, 9, 7, 6, 8};
constexpr int32_t kRightShift = 54;
constexpr int32_t kF11 = 87;
// Bit 3 of word A, the bit that entry 4 sets through either table of word A.
constexpr uint16_t kF11Bit = 0x8;

// Stick entries in the order up, down, left, right.
constexpr int32_t kPadLeftStick = 0;
constexpr int32_t kPadRightStick = 14;
// The keyboard map keeps its right stick at entries 17 to 20; its entries 14 and 15 feed button
// bits instead.
constexpr int32_t kKeyboardRightStick = 17;

// Indexed by map number: the two pad maps, then the keyboard map.
constexpr const char* kMapFileNames[3] = {"inputmap1.dat", "inputmap2.dat", "inputmapm.dat"};
// Rows of built-in settings table B: the maker's and the product's folder
// words below the documents folder.
constexpr int32_t kMakerWordRow = 17;
constexpr int32_t kProductWordRow = 41;

// ---------------------------------------------------------------- the maps ---

struct InputMaps {
  // The maps that evaluation reads and that the files load into and save from.
  InputMap live[3];
  // Copies made by StoreInputMap and put back by RestoreInputMap; evaluation never reads them.
  InputMap saved[3];
  // Item in the input state's device list for each pad, or kNoInputDevice. SetPadLayoutDefaults
  // uses it to keep the two pads off the same device.
  int32_t padDevice[2];
  // Pad that ApplyPendingKeyboardPad will give the keyboard to; -1 means no request, which it
  // treats as pad 0.
  int32_t pendingKeyboardPad;
  // 0 is keyboard mode, 1 game-pad mode. Change it through SetMode, or the changed flag is not
  // raised.
  uint8_t padMode[2];
  // Set when a pad map is stored; it stays set until ClearInputMapsChanged or InitInputMaps.
  uint8_t mapsChanged;
};

// Builds the state on the first call, with the same values InitInputMaps sets, so a reader that
// comes before any set-up finds empty maps with count 0 and not raw memory.
InputMaps& Maps() {
  static InputMaps maps = [] {
    InputMaps m{};
    for (InputMap& map : m.live) InitInputMapEntries(&map);
    for (InputMap& map : m.saved) InitInputMapEntries(&map);
    m.padDevice[0] = m.padDevice[1] = kNoInputDevice;
    m.pendingKeyboardPad = -1;
    return m;
  }();
  return maps;
}

// Two marks make this source dead: device 10 fails the device tests of both IsKeySource and
// ReadBindingValue, and number -1 fails their range tests.
constexpr InputSource kEmptySource{kNoInputDevice, 0, 0, {0, 0}, 0, -1};

InputSource KeySource(int32_t key) { return InputSource{kKeyboardInputDevice, 0, 0, {0, 0}, 0, key}; }

// Entry count a valid map n must have; 0 marks an unknown map number, which loading and saving
// refuse.
int32_t ExpectedCount(int32_t n) {
  if (n == 0 || n == 1) return kPadMapEntries;
  return n == kKeyboardMap ? kKeyboardMapEntries : 0;
}

// Clears each binding before setting its key, so the game-pad source B is lost too and has to be
// bound again afterwards. An entry marked kNoKey is skipped whole and keeps whatever it held.
void SetPadKeyDefaults(InputMap* map, const int32_t (&keys)[kPadMapEntries]) {
  for (int32_t e = 0; e < kPadMapEntries; ++e) {
    if (keys[e] == kNoKey) continue;
    InputBinding& b = map->entries[e];
    ClearInputBinding(&b);
    b.a = KeySource(keys[e]);
  }
  map->count = kPadMapEntries;
  map->flag = 0;
}

// Gives null when there is no input state or the pad is neither 0 nor 1, so callers must test it
// before writing.
uint8_t* ChangedFlag(int32_t pad) {
  InputState* s = GetInputState();
  if (s == nullptr || pad < 0 || pad > 1) return nullptr;
  return &s->block.padChanged[pad];
}

bool IsPadChanged(int32_t pad) {
  const uint8_t* flag = ChangedFlag(pad);
  return flag != nullptr && *flag != 0;
}

// Setting the mode a pad already has does nothing, so repeated calls do not mute the keys again.
// Without an input state the mode still changes, but no flag is raised. The pad must be 0 or 1, as
// it indexes padMode unchecked.
void SetMode(int32_t pad, uint8_t mode) {
  uint8_t& current = Maps().padMode[pad];
  if (current == mode) return;
  current = mode;
  if (uint8_t* flag = ChangedFlag(pad)) *flag = 1;
}

}  // namespace

int32_t FindPadLayout(const char* productName) {
  if (productName == nullptr) return 0;
  // The compare is exact, case and trailing blanks included: "USB Joystick" without its final
  // blank falls through to layout 0.
  for (const PadModel& model : kPadModels) {
    if (std::strcmp(model.name, productName) == 0) return model.layout;
  }
  return 0;
}

int32_t PadLayoutValue(int32_t layout, int32_t column) {
  if (layout < 0 || layout >= kPadLayoutCount || column < 0 || column >= kPadLayoutColumns) return -1;
  return kPadLayouts[layout][column];
}

// Puts back the start state for live and saved maps alike. Counts become 0, so no entry reads as
// pressed until defaults or a file fill the maps.
void InitInputMaps() {
  InputMaps& m = Maps();
  for (InputMap& map : m.live) InitInputMapEntries(&map);
  for (InputMap& map : m.saved) InitInputMapEntries(&map);
  m.padDevice[0] = m.padDevice[1] = kNoInputDevice;
  m.pendingKeyboardPad = -1;
  m.padMode[0] = m.padMode[1] = 0;
  m.mapsChanged = 0;
}

void ClearInputBinding(InputBinding* binding) {
  if (binding == nullptr) return;
  // The padding bytes go too: the entries are written raw to the map files.
  std::memset(static_cast<void*>(binding), 0, sizeof(*binding));
  binding->enabled = 1;
  binding->word = 0;
  binding->a = kEmptySource;
  binding->b = kEmptySource;
}

void InitInputMapEntries(InputMap* map) {
  if (map == nullptr) return;
  for (InputBinding& b : map->entries) ClearInputBinding(&b);
  // Readers and SaveInputMap both go by the count: at 0 the first find no entry and the second
  // refuses to write.
  map->count = 0;
  map->flag = 0;
  map->word = 10;
}

// Null outside 0 to 2. The pointer also serves as identity: evaluation compares it with KeyMapOf's
// result to tell the keyboard map from a pad map.
InputMap* GetInputMap(int32_t n) { return n >= 0 && n < 3 ? &Maps().live[n] : nullptr; }
InputMap* GetSavedInputMap(int32_t n) { return n >= 0 && n < 3 ? &Maps().saved[n] : nullptr; }

void StoreInputMap(int32_t n) {
  if (n < 0 || n >= 3) return;
  Maps().saved[n] = Maps().live[n];
  // Only the two pad maps raise the flag; storing the keyboard map leaves it as it was.
  if (n < 2) Maps().mapsChanged = 1;
}

void RestoreInputMap(int32_t n) {
  if (n < 0 || n >= 3) return;
  Maps().live[n] = Maps().saved[n];
}

int32_t GetPadDeviceIndex(int32_t pad) { return pad == 0 || pad == 1 ? Maps().padDevice[pad] : kNoInputDevice; }
uint8_t GetInputMapsChanged() { return Maps().mapsChanged; }
void ClearInputMapsChanged() { Maps().mapsChanged = 0; }

// ---------------------------------------------------------------- defaults ---

void SetPad1KeyDefaults() { SetPadKeyDefaults(&Maps().live[0], kPad1Keys); }
void SetPad2KeyDefaults() { SetPadKeyDefaults(&Maps().live[1], kPad2Keys); }

void SetKeyboardMapDefaults() {
  InputMap& map = Maps().live[kKeyboardMap];
  for (int32_t e = 0; e < kKeyboardMapEntries; ++e) {
    InputBinding& b = map.entries[e];
    ClearInputBinding(&b);
    b.a = KeySource(kKeyboardKeys[e]);
    if (e == kKeyboardSecondKeyEntry) {
      b.b = KeySource(kKeyboardSecondKey);
    } else if (kKeyboardIdleSecondKey[e]) {
      // Sets the number alone; the device stays kNoInputDevice from the clear, so the key has no
      // effect but is part of the bytes saved.
      b.b.number = kKeyboardSecondKey;
    }
  }
  map.count = kKeyboardMapEntries;
  map.flag = 0;
}

// Gives the pad the first listed device the other pad does not hold and binds source B from that
// device's layout. With pad 0 on device 0, pad 1 gets device 1; with a single device it gets none
// and the call returns false. On false no binding has been touched, but the pad's device index is
// already reset to none.
bool SetPadLayoutDefaults(int32_t pad) {
  InputState* s = GetInputState();
  if (s == nullptr || pad < 0 || pad > 1) return false;
  InputMaps& m = Maps();
  m.padDevice[pad] = kNoInputDevice;
  // May be kNoInputDevice, 10, which equals no list index and so excludes nothing.
  const int32_t other = m.padDevice[1 - pad];
  int32_t chosen = -1;
  for (int32_t i = 0; i < s->deviceCount && i < kInputPadCapacity; ++i) {
    if (s->devices[i] == nullptr) return false;
    if (i == other) continue;
    chosen = i;
    break;
  }
  if (chosen < 0) return false;
  m.padDevice[pad] = chosen;
  const InputDevice* device = s->devices[chosen];
  const int32_t layout = FindPadLayout(device->productName);
  const int32_t buttons = device->buttonCount;
  InputMap& map = m.live[pad];

  auto bindAxes = [&](std::span<const AxisBinding> bindings) {
    for (const AxisBinding& b : bindings) map.entries[b.entry].b = InputSource{chosen, 1, 0, {0, 0}, b.mode, b.axis};
  };
  // The sticks' entries 0 to 3 and 14 to 17 appear in no layout column, so the loop below cannot
  // overwrite them.
  bindAxes(kStickAxes);
  for (int32_t c = 0; c < kPadLayoutColumns; ++c) {
    const int32_t entry = kLayoutColumnEntry[c];
    if (entry < 0) continue;
    const int32_t value = kPadLayouts[layout][c];
    InputSource& source = map.entries[entry].b;
    // A button number the pad does not have leaves the entry without a game-pad source. With
    // layout 0 and 8 buttons, column 9 holds 9, so entry 18 becomes empty.
    if (value >= buttons) {
      source = kEmptySource;
      continue;
    }
    const uint8_t pov = c >= kFirstDirectionColumn ? 1 : 0;
    source = InputSource{chosen, 0, pov, {0, 0}, 0, value};
  }
  // Must follow the column loop: columns 6 and 7 have just bound entries 7 and 13 to buttons, and
  // here the two halves of axis 2 replace them. The right stick likewise moves from axes 3 and 2
  // to axes 4 and 5.
  if (layout == 3 || layout == 10) bindAxes(kXInputAxes);
  return true;
}

// Keys come first because SetPadKeyDefaults clears both sources, which would erase the layout's
// bindings. If no device is free the pad map is still usable from the keyboard, so the layout
// result is not checked.
void ResetInputMap(int32_t n) {
  switch (n) {
    case 0:
      SetPad1KeyDefaults();
      SetPadLayoutDefaults(0);
      break;
    case 1:
      SetPad2KeyDefaults();
      SetPadLayoutDefaults(1);
      break;
    case kKeyboardMap:
      SetKeyboardMapDefaults();
      break;
    default:
      break;
  }
}

// ------------------------------------------------------------------- files ---

namespace {

bool InputMapFolder(char* out, uint32_t size) {
  char documents[pf::os::kMaxPath];
  if (!pf::os::GetDocumentsFolder(documents, sizeof(documents), true)) return false;
  // The documents folder ends in its separator already.
  const int written = std::snprintf(out, size, "%s%s\\%s\\", documents, GetBuiltinSettingText(kMakerWordRow),
                                    GetBuiltinSettingText(kProductWordRow));
  // snprintf returns the length it wanted without the terminator, so a result equal to size means
  // the path was cut: with size 10, nine characters fit and ten fail.
  return written > 0 && static_cast<uint32_t>(written) < size;
}

// Copies through memcpy since the byte pointer need not be aligned for a uint32_t. The value keeps
// the machine's byte order, as PutU32 writes it.
uint32_t ReadU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}

void PutU32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, sizeof(v)); }

}  // namespace

bool InputMapFilePath(int32_t n, char* out, uint32_t size) {
  if (n < 0 || n >= 3 || out == nullptr) return false;
  char folder[pf::os::kMaxPath];
  if (!InputMapFolder(folder, sizeof(folder))) return false;
  const int written = std::snprintf(out, size, "%s%s", folder, kMapFileNames[n]);
  return written > 0 && static_cast<uint32_t>(written) < size;
}

// Returns true only when a file of the exact size was read. If it cannot be opened or has another
// size, the live map falls back to its defaults and the result is false, so the map is usable
// either way. When no path can be formed, the live map is left untouched.
bool LoadInputMap(int32_t n) {
  const int32_t expected = ExpectedCount(n);
  if (expected == 0) return false;
  char folder[pf::os::kMaxPath];
  char path[pf::os::kMaxPath];
  if (!InputMapFolder(folder, sizeof(folder)) || !InputMapFilePath(n, path, sizeof(path))) return false;
  std::FILE* file = pf::os::FOpen(path, "rb");
  if (file == nullptr) {
    // SaveInputMap does not create the folder itself, so this is what lets a later save succeed on
    // a first run.
    pf::os::CreateDirectoryTree(folder);
    file = pf::os::FOpen(path, "rb");
  }
  if (file == nullptr) {
    ResetInputMap(n);
    return false;
  }
  // One byte more than a valid file holds tells a longer file apart.
  const size_t bytes = static_cast<size_t>(kInputMapFileHeaderBytes + kInputMapFileEntryBytes * expected);
  // Sized for the 24 entries of a pad map, which leaves room for the keyboard map's 21, plus the
  // one extra byte.
  uint8_t image[kInputMapFileHeaderBytes + kInputMapFileEntryBytes * kPadMapEntries + 1];
  const size_t got = std::fread(image, 1, bytes + 1, file);
  std::fclose(file);
  if (got != bytes) {
    ResetInputMap(n);
    return false;
  }
  InputMap& map = Maps().live[n];
  map.flag = 0;
  // The flag field is not carried over: a non-zero value only puts word back to 10, the value
  // InitInputMapEntries gives.
  if (ReadU32(image) != 0) map.word = 10;
  const uint32_t claimed = ReadU32(image + 8);
  // A wrong claim resets the map before the entries are laid over it. This also gives the map its
  // count, without which readers would see no entries.
  if (static_cast<int32_t>(claimed) == expected) {
    map.count = expected;
  } else {
    ResetInputMap(n);
  }
  // Every map file carries both indices, so this replaces any device that the reset above picked.
  // The pair from the latest successful load stands until another load or a reset changes it.
  Maps().padDevice[0] = static_cast<int32_t>(ReadU32(image + 12));
  Maps().padDevice[1] = static_cast<int32_t>(ReadU32(image + 16));
  // The entries the file claims are read over the map. The checked size
  // holds exactly the expected entries: a smaller claim leaves the rest of
  // the map at its defaults, and a larger one finds no index for the
  // entries past the end, so they are stored nowhere.
  const int32_t entries = static_cast<int32_t>(std::min<uint32_t>(claimed, static_cast<uint32_t>(expected)));
  for (int32_t e = 0; e < entries; ++e) {
    const uint8_t* p = image + kInputMapFileHeaderBytes + kInputMapFileEntryBytes * e;
    const uint32_t index = ReadU32(p);
    // The bound is the array's capacity, not the map's count. An index between the two is stored,
    // but readers stop at count and never see it. If an index occurs twice, the later entry wins.
    if (index >= static_cast<uint32_t>(kInputMapCapacity)) continue;
    std::memcpy(&map.entries[index], p + 4, sizeof(InputBinding));
  }
  return true;
}

// Refuses a map whose count is not the full one, so a map that was never filled cannot replace a
// good file.
bool SaveInputMap(int32_t n) {
  const int32_t expected = ExpectedCount(n);
  char path[pf::os::kMaxPath];
  if (!InputMapFilePath(n, path, sizeof(path))) return false;
  const InputMap& map = Maps().live[n];
  if (expected == 0 || map.count != expected) return false;
  uint8_t image[kInputMapFileHeaderBytes + kInputMapFileEntryBytes * kPadMapEntries];
  PutU32(image, map.flag);
  PutU32(image + 4, static_cast<uint32_t>(map.word));
  PutU32(image + 8, static_cast<uint32_t>(expected));
  PutU32(image + 12, static_cast<uint32_t>(Maps().padDevice[0]));
  PutU32(image + 16, static_cast<uint32_t>(Maps().padDevice[1]));
  for (int32_t e = 0; e < expected; ++e) {
    // One file entry is a four-byte index followed by the raw bytes of the binding, so a change to
    // InputBinding's layout changes the file format.
    uint8_t* p = image + kInputMapFileHeaderBytes + kInputMapFileEntryBytes * e;
    PutU32(p, static_cast<uint32_t>(e));
    std::memcpy(p + 4, &map.entries[e], sizeof(InputBinding));
  }
  const size_t bytes = static_cast<size_t>(kInputMapFileHeaderBytes + kInputMapFileEntryBytes * expected);
  // Written aside and renamed over the old file, so a failed write never
  // destroys a good one.
  char temporary[pf::os::kMaxPath + 4];
  // The four extra bytes hold ".tmp": the longest path has kMaxPath - 1 characters and still
  // leaves room for the suffix and the terminator.
  std::snprintf(temporary, sizeof(temporary), "%s.tmp", path);
  std::FILE* file = pf::os::FOpen(temporary, "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(image, 1, bytes, file) == bytes;
  // Closed even after a short write, and its result counts: buffered bytes may reach the disk only
  // here, so a full disk can show up first at the close. The file also has to be closed before it
  // is renamed or deleted.
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed || !pf::os::MoveFile(temporary, path, true)) {
    pf::os::DeleteFile(temporary);
    return false;
  }
  return true;
}

void ResetInputDevices() {
  // Has to come before the loads: their fallback binds the game pads from the input state and
  // finds no device without it.
  EnsureInputState();
  // The keyboard map takes its defaults here and is not read from its file, unlike the two pad
  // maps.
  ResetInputMap(kKeyboardMap);
  LoadInputMap(0);
  LoadInputMap(1);
}

// ------------------------------------------------------------------- modes ---

void SetPadMode(int32_t pad, bool on) {
  // A pad of -1 sets both; any other value outside 0 and 1 matches no pad and changes nothing.
  for (int32_t p = 0; p < 2; ++p) {
    if (pad == -1 || pad == p) SetMode(p, on ? 1 : 0);
  }
}

uint8_t GetPadMode(int32_t pad) { return pad == 0 || pad == 1 ? Maps().padMode[pad] : 0; }

void SetKeyboardPad(int32_t pad, bool on) {
  // The named pad gets the opposite of the other one. With pad 0 and on true, pad 0 goes to
  // keyboard mode (0) and pad 1 to game-pad mode (1); with on false the two are swapped. A pad
  // number that is neither 0 nor 1 puts both in the same mode.
  for (int32_t p = 0; p < 2; ++p) SetMode(p, (p == pad ? !on : on) ? 1 : 0);
}

void SetPendingKeyboardPad(int32_t pad) { Maps().pendingKeyboardPad = pad; }

void ApplyPendingKeyboardPad() {
  const int32_t pending = Maps().pendingKeyboardPad;
  SetKeyboardPad(pending == -1 ? 0 : pending, true);
  // Consumed, so a second call without a new request gives the keyboard to pad 0.
  Maps().pendingKeyboardPad = -1;
}

// -------------------------------------------------------------- evaluation ---

namespace {

bool IsKeySource(const InputSource& s) {
  // The range test comes before IsKeyDown because the number may come from a map file or be the -1
  // of an empty source.
  return s.device == kKeyboardInputDevice && s.number >= 0 && s.number < 256 && IsKeyDown(s.number);
}

uint8_t PadBits(int32_t pad, const int32_t (&entries)[8]) {
  if (pad != 0 && pad != 1) return 0;
  uint8_t bits = 0;
  for (int32_t k = 0; k < 8; ++k) {
    // Any non-zero value counts as pressed, so an axis half bound to a button entry sets its bit
    // at the smallest reading above 0. Entry 20 in kPadWordA is element 4 and gives 0x10.
    if (ReadBindingValue(pad, entries[k]) != 0) bits |= static_cast<uint8_t>(1u << k);
  }
  return bits;
}

// The map whose keys drive pad p this frame: its own pad map while both
// pads are in game-pad mode, the keyboard map for the first pad in
// keyboard mode; null for none.
const InputMap* KeyMapOf(int32_t pad) {
  // While the changed flag is up no map is returned, so a key held across a mode change does not
  // act under the new mode.
  if ((pad != 0 && pad != 1) || IsPadChanged(pad)) return nullptr;
  const InputMaps& m = Maps();
  // With modes {1, 1} each pad has its own keys. With {1, 0} this gives pad 0 null, and the lines
  // below hand pad 1 the keyboard map.
  if (m.padMode[pad] != 0) return m.padMode[0] != 0 && m.padMode[1] != 0 ? &m.live[pad] : nullptr;
  // With both pads in keyboard mode pad 0 alone gets the keyboard, so one key never drives two
  // pads.
  if (pad == 1 && m.padMode[0] == 0) return nullptr;
  return &m.live[kKeyboardMap];
}

uint8_t KeyBits(const InputMap* map, const int32_t (&entries)[8]) {
  uint8_t bits = 0;
  for (int32_t k = 0; k < 8; ++k) {
    if (IsBindingKeyDown(map, entries[k])) bits |= static_cast<uint8_t>(1u << k);
  }
  return bits;
}

StickValue PadStick(int32_t pad, int32_t first) {
  const InputDevice* device = GetPadInputDevice(pad);
  // 128 is the rest position on both axes.
  if (device == nullptr || device->acquired == 0) return {128, 128};
  const int32_t u = ReadBindingValue(pad, first);
  const int32_t d = ReadBindingValue(pad, first + 1);
  const int32_t l = ReadBindingValue(pad, first + 2);
  const int32_t r = ReadBindingValue(pad, first + 3);
  // Full rest returns here because the formula below would give 127, not 128, for a difference of
  // 0.
  if (u == 0 && d == 0 && l == 0 && r == 0) return {128, 128};
  // Stretches 0..254 to 0..255 by skipping 128: full right is 127 - 0 + 127 = 254 and becomes 255,
  // while full left is 0 - 127 + 127 = 0.
  auto axis = [](int32_t v) { return v > 127 ? v + 1 : v; };
  return {axis(r - l + 127), axis(d - u + 127)};
}

StickValue KeyStick(int32_t pad, bool right) {
  const InputMap* map = KeyMapOf(pad);
  if (map == nullptr) return {128, 128};
  const bool keyboardMap = map == GetInputMap(kKeyboardMap);
  const int32_t first = !right ? kPadLeftStick : keyboardMap ? kKeyboardRightStick : kPadRightStick;
  const bool up = IsBindingKeyDown(map, first);
  const bool down = IsBindingKeyDown(map, first + 1);
  const bool left = IsBindingKeyDown(map, first + 2);
  const bool rightKey = IsBindingKeyDown(map, first + 3);
  // Keys are all or nothing, and opposite keys held together cancel to 128.
  auto axis = [](bool low, bool high) { return low && !high ? 0 : high && !low ? 255 : 128; };
  return {axis(left, rightKey), axis(up, down)};
}

StickValue Combine(StickValue g, StickValue k) { return {CombineStickAxis(g.x, k.x), CombineStickAxis(g.y, k.y)}; }

}  // namespace

bool IsBindingKeyDown(const InputMap* map, int32_t entry) {
  // The count is tested as well as the capacity, so entries past a map's filled part never read as
  // pressed.
  if (map == nullptr || entry < 0 || entry >= map->count || entry >= kInputMapCapacity) return false;
  const InputBinding& b = map->entries[entry];
  return IsKeySource(b.a) || IsKeySource(b.b);
}

// Reads source B only, as a strength from 0 up; a button or direction is 0 or 127, so that it
// weighs as much as a fully pushed axis half in PadStick. Bad pads, entries and sources give 0.
int32_t ReadBindingValue(int32_t pad, int32_t entry) {
  const InputMap* map = pad == 0 || pad == 1 ? GetInputMap(pad) : nullptr;
  if (map == nullptr || entry < 0 || entry >= map->count || entry >= kInputMapCapacity) return 0;
  const InputSource& s = map->entries[entry].b;
  if (s.device >= 9 || s.device < 0 || s.number < 0) return 0;
  // Whatever device the source names, the logical pad reads its own.
  if (s.axis != 0) return s.number < kInputAxisCount ? NormalizeAxis(pad, s.axisMode, s.number) : 0;
  // Tested before the plain button case because a direction and a button can carry the same
  // number: 0 is up here and the first button below.
  if (s.pov != 0) return s.number < 4 && IsPadDirection(pad, s.number) ? 127 : 0;
  return IsPadButtonDown(pad, s.number) ? 127 : 0;
}

uint8_t ReadPadButtonsA(int32_t pad) { return PadBits(pad, kPadWordA); }
uint8_t ReadPadButtonsB(int32_t pad) { return PadBits(pad, kPadWordB); }

uint8_t ReadKeyboardButtonsA(int32_t pad) {
  const InputMap* map = KeyMapOf(pad);
  if (map == nullptr) return 0;
  return KeyBits(map, map == GetInputMap(kKeyboardMap) ? kKeyboardWordA : kPadWordA);
}

uint8_t ReadKeyboardButtonsB(int32_t pad) {
  const InputMap* map = KeyMapOf(pad);
  if (map == nullptr) return 0;
  if (map != GetInputMap(kKeyboardMap)) return KeyBits(map, kPadWordB);
  uint8_t bits = KeyBits(map, kKeyboardWordB);
  // Right Shift works as a second, fixed key for entry 8, which is bit 7 in kKeyboardWordB. It
  // applies only while the pad uses the keyboard map.
  if (IsKeyDown(kRightShift)) bits |= 0x80;
  return bits;
}

uint16_t ReadButtonWordA(int32_t pad) {
  if (pad != 0 && pad != 1) return 0;
  // Keyboard and game pad are joined by OR, so either can hold a button down. Both halves are
  // bytes, so bits 8 to 15 are 0.
  return static_cast<uint16_t>(ReadKeyboardButtonsA(pad) | ReadPadButtonsA(pad));
}

uint16_t ReadButtonWordB(int32_t pad) {
  if (pad != 0 && pad != 1) return 0;
  return static_cast<uint16_t>(ReadKeyboardButtonsB(pad) | ReadPadButtonsB(pad));
}

StickValue ReadPadLeftStick(int32_t pad) { return PadStick(pad, kPadLeftStick); }
StickValue ReadPadRightStick(int32_t pad) { return PadStick(pad, kPadRightStick); }
StickValue ReadKeyboardLeftStick(int32_t pad) { return KeyStick(pad, false); }
StickValue ReadKeyboardRightStick(int32_t pad) { return KeyStick(pad, true); }

// Joins two readings centred on 128. On the same side the stronger push wins: 200 and 255 give
// 255, 60 and 0 give 0. On opposite sides the offsets add up: 200 and 0 give 200 + 0 - 128 = 72.
// Results stay in 0..255 for inputs in that range.
int32_t CombineStickAxis(int32_t g, int32_t k) {
  if (g >= 128 && k >= 128) return std::max(g, k);
  if (g > 128 || k > 128) return g + k - 128;
  return std::min(g, k);
}

StickValue CombineLeftStick(int32_t pad) {
  if (pad != 0 && pad != 1) return {128, 128};
  return Combine(ReadPadLeftStick(pad), ReadKeyboardLeftStick(pad));
}

StickValue CombineRightStick(int32_t pad) {
  if (pad != 0 && pad != 1) return {128, 128};
  return Combine(ReadPadRightStick(pad), ReadKeyboardRightStick(pad));
}

// Fills the record from both sources when the pad has input, else with a neutral one. It also
// lowers the changed flag, so muted keys come back only if this keeps being called for the pad.
void BuildPadRecord(int32_t pad, RawPadRecord* record) {
  if (record == nullptr) return;
  if (HasPadInput(pad)) {
    // The buttons and sticks are read before the flag is dropped below, so keys stay mute in this
    // record and count again from the next one.
    record->buttonsA = ReadButtonWordA(pad);
    record->buttonsB = ReadButtonWordB(pad);
    const StickValue right = CombineRightStick(pad);
    const StickValue left = CombineLeftStick(pad);
    record->rightX = static_cast<uint16_t>(right.x);
    record->rightY = static_cast<uint16_t>(right.y);
    record->leftX = static_cast<uint16_t>(left.x);
    record->leftY = static_cast<uint16_t>(left.y);
    record->state = kRawPadAnswered;
    // After a mode change the keyboard waits until every key is up.
    if (uint8_t* flag = ChangedFlag(pad); flag != nullptr && *flag != 0 && !IsAnyKeyDown()) *flag = 0;
  } else {
    record->state = 0;
    record->buttonsA = 0;
    record->buttonsB = 0;
    // Sticks rest at 128; a 0 here would read as fully left and up.
    record->rightX = record->rightY = record->leftX = record->leftY = 128;
    if (uint8_t* flag = ChangedFlag(pad)) *flag = 0;
  }
  // Runs after both branches, so F11 sets the bit for pad 1 even in a neutral record. It reads the
  // key directly and so ignores the bindings and the changed flag. With both pads in game-pad mode
  // it does nothing.
  if (pad == 1 && (Maps().padMode[0] == 0 || Maps().padMode[1] == 0) && IsKeyDown(kF11)) record->buttonsA |= kF11Bit;
}
