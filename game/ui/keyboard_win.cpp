/*
 * Runs an on-screen keyboard for double-byte text: command buttons, a grid of keys and a strip
 * that shows what was typed. The field area says whether the pad drives the commands (0) or the
 * keys (1), and mode says which key set or candidate list fills the grid. Deciding a Zhuyin or
 * syllable key opens the candidates of its group; a candidate, letter or symbol goes into the text
 * through the keyboard services. OpenKeyboard must run first, since it places and links the
 * buttons. At each update the controller copies the text and the cursor to the strip.
 */
#include "game/ui/keyboard_win.h"

#include <cstring>

#include "engine/core/pad_state_block.h"
#include "game/data/tables/text_tables.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/ui_services.h"
#include "game/ui/ui_state.h"
#include "game/ui/widget_frames.h"
#include "game/ui/widget_marks.h"
#include "pf/os/codepage.h"
#include "game/ui/window_sheet.h"

// Sections: sizes and tables, keys and cells, the keyboard window (set-up,
// sets and pages, update and draw, input), the input display, the
// controller.

// ----------------------------------------------------------- sizes and tables ---

namespace {

// Indexed by input kind and counted in two-byte characters: kind 3 holds 60, so its text needs 60
// x 2 + 1 = 121 bytes.
constexpr int32_t kMaxLengthByKind[] = {6, 1, 10, 60, 13, 3, 21};

// The candidates of all groups form one continuous run, and a group's start is the sum of the
// sizes before it. Changing one size therefore moves every later group.
constexpr int32_t kGroupSizes[kKeyboardCandidateGroups] = {
    327, 245, 312, 226, 354, 328, 161, 483, 311, 206, 391, 590, 352, 458, 464, 314, 309,
    124, 168, 153, 187, 5,   2,   33,  25,  22,  9,   23,  3,   6,   15,  473, 225, 222};

// Zhuyin in the order of the keys (and of the candidate groups); the four
// symbols the keys leave out (the e, ei, eng finals) are not among them.
constexpr uint16_t kZhuyinKeys[34] = {0xA374, 0xA375, 0xA376, 0xA377, 0xA378, 0xA379, 0xA37A, 0xA37B, 0xA37C,
                                      0xA37D, 0xA37E, 0xA3A1, 0xA3A2, 0xA3A3, 0xA3A4, 0xA3A5, 0xA3A6, 0xA3A7,
                                      0xA3A8, 0xA3A9, 0xA3AA, 0xA3AB, 0xA3AC, 0xA3AD, 0xA3AF, 0xA3B1, 0xA3B2,
                                      0xA3B3, 0xA3B4, 0xA3B5, 0xA3B7, 0xA3B8, 0xA3B9, 0xA3BA};

// The syllable keys stand five to a row, each over two keys (its text is
// centred on the boundary), with the last column of a row empty. Each
// names the Zhuyin group it spells: both romanisations of the palatal and
// retroflex initials (ci/qi, si/xi, jh/zh) lead to the same group.
struct Syllable {
  const char* latin;
  int8_t group;
};
constexpr Syllable kSyllables[] = {
    {"a", 21},  {"ai", 24}, {"an", 27}, {"ang", 29}, {"ao", 25}, {"b", 0},   {"c", 19},  {"ci", 12},
    {"ch", 15}, {"d", 4},   {"e", 23},  {"en", 28},  {"er", 30}, {"f", 3},   {"g", 8},   {"h", 10},
    {"jh", 14}, {"ji", 11}, {"k", 9},   {"l", 7},    {"m", 2},   {"n", 6},   {"o", 22},  {"ou", 26},
    {"p", 1},   {"qi", 12}, {"r", 17},  {"s", 20},   {"sh", 16}, {"si", 13}, {"t", 5},   {"wu", 32},
    {"xi", 13}, {"yi", 31}, {"yu", 33}, {"z", 18},   {"zh", 14}};
constexpr int32_t kSyllableCount = static_cast<int32_t>(sizeof(kSyllables) / sizeof(kSyllables[0]));
constexpr int32_t kSyllablesPerRow = 5;

// Indexed by mode. The two zeroes belong to modes without a fixed set, for which KeySetEntry
// answers the empty text.
constexpr int32_t kSetSizes[] = {44, 88, 0, 0, 77, 220};

uint16_t FullWidthLower(char c) {
  const int32_t n = c - 'a';
  // The small letters lie in two runs of codes: a to v take 0xA2E9 to 0xA2FE, and w to z continue
  // at 0xA340. Only a to z may be passed in.
  return n < 22 ? static_cast<uint16_t>(0xA2E9 + n) : static_cast<uint16_t>(0xA340 + n - 22);
}

void PutCode(char* out, uint16_t code) {
  out[0] = static_cast<char>(code >> 8);
  out[1] = static_cast<char>(code & 0xFF);
  out[2] = '\0';
}

// The sets as texts, made once.
struct KeySetTexts {
  // Everything starts as zero bytes, so a key that gets no code below keeps an empty text, and
  // CCharaBtn::SetText hides such a key.
  char zhuyin[44][3] = {};
  char syllables[88][8] = {};
  char letters[77][3] = {};
  char symbols[220][3] = {};

  KeySetTexts() {
    for (int32_t i = 0; i < 34; ++i) PutCode(zhuyin[i], kZhuyinKeys[i]);
    for (int32_t s = 0; s < kSyllableCount; ++s) {
      // Syllable 7 ("ci") is third in the second row: row 1, column 4, which is entry 11 + 4 = 15.
      // KeyCandidateGroup undoes this same arithmetic, so the two must change together.
      char* out = syllables[(s / kSyllablesPerRow) * kKeyboardColumns + (s % kSyllablesPerRow) * 2];
      // Each Latin letter becomes a two-byte code, and PutCode ends the text anew after each one.
      // The longest syllable, "ang", needs 6 bytes and the zero, which fits the 8 of an entry.
      for (const char* c = kSyllables[s].latin; *c != '\0'; ++c, out += 2) PutCode(out, FullWidthLower(*c));
    }
    // Laid out in rows of 11 keys: capitals from entry 0, small letters from 33 (the fourth row),
    // digits from 66 (the seventh), with the last key of that row at 76.
    for (int32_t i = 0; i < 26; ++i) {
      PutCode(letters[i], static_cast<uint16_t>(0xA2CF + i));
      PutCode(letters[33 + i], FullWidthLower(static_cast<char>('a' + i)));
    }
    for (int32_t i = 0; i < 10; ++i) PutCode(letters[66 + i], static_cast<uint16_t>(0xA2AF + i));
    PutCode(letters[76], 0xA140);
    // Greek capitals and small letters, the 37 Zhuyin symbols and the five
    // tone marks, then punctuation, brackets and mathematical symbols.
    int32_t n = 0;
    // Trail bytes 0x7F to 0xA0 are not used by this encoding, so each block stops at 0x7E and
    // resumes at 0xA1. The first three loops place 59, 31 and 62 symbols, and the last one fills
    // the remaining 68.
    for (uint16_t c = 0xA344; c <= 0xA37E; ++c) PutCode(symbols[n++], c);
    for (uint16_t c = 0xA3A1; c <= 0xA3BF; ++c) PutCode(symbols[n++], c);
    for (uint16_t c = 0xA141; c <= 0xA17E && n < 220; ++c) PutCode(symbols[n++], c);
    for (uint16_t c = 0xA1A1; n < 220; ++c) PutCode(symbols[n++], c);
  }
};

const KeySetTexts& Sets() {
  // Built on the first call and kept until the program ends, so the pointers KeySetEntry hands out
  // stay valid.
  static const KeySetTexts texts;
  return texts;
}

const UiKeyboardServices& Keyboard() { return GetUiServices().keyboard; }

}  // namespace

bool IsKeyboardSpaceCell(const char* cell) {
  // The casts matter where char is signed: a byte of 0x80 or more would otherwise compare as a
  // negative number.
  return static_cast<uint8_t>(cell[0]) == kFullWidthSpaceLead && static_cast<uint8_t>(cell[1]) == kFullWidthSpaceTrail;
}

void PutKeyboardSpaceCell(char* cell) {
  // Writes two bytes and no terminator, because cells lie side by side inside a longer text.
  cell[0] = static_cast<char>(kFullWidthSpaceLead);
  cell[1] = static_cast<char>(kFullWidthSpaceTrail);
}

int32_t KeyboardMaxLength(int32_t kind) {
  return kind >= 0 && kind < static_cast<int32_t>(sizeof(kMaxLengthByKind) / sizeof(kMaxLengthByKind[0]))
             ? kMaxLengthByKind[kind]
             : kKeyboardMaxChars;
}

int32_t KeyboardBufferBytes(int32_t kind) { return KeyboardMaxLength(kind) * 2 + 1; }

int32_t GetKeyboardCharLimit(const CKeyboardWin* keyboard) {
  // The highest cursor position, one below the length: kind 0 holds 6 characters, so its cursor
  // runs from 0 to 5. A null keyboard is treated like an unknown kind.
  return KeyboardMaxLength(keyboard != nullptr ? keyboard->kind : -1) - 1;
}

int32_t KeySetSize(int32_t mode) { return mode >= 0 && mode < 6 ? kSetSizes[mode] : 0; }

const char* KeySetEntry(int32_t mode, int32_t index) {
  if (index < 0 || index >= KeySetSize(mode)) return "";
  const KeySetTexts& sets = Sets();
  switch (mode) {
    case kKeySetZhuyin:
      return sets.zhuyin[index];
    case kKeySetSyllables:
      return sets.syllables[index];
    case kKeySetLetters:
      return sets.letters[index];
    case kKeySetSymbols:
      return sets.symbols[index];
    default:
      return "";
  }
}

int32_t KeyCandidateGroup(int32_t mode, int32_t key) {
  if (mode == kKeySetZhuyin) return key >= 0 && key < kKeyboardCandidateGroups ? key : -1;
  if (mode != kKeySetSyllables || key < 0 || key >= KeySetSize(mode)) return -1;
  // Key 15 is row 1, column 4, so s = 5 + 2 = 7, "ci", group 12. Odd columns and the last column
  // carry no syllable and answer -1.
  const int32_t column = key % kKeyboardColumns;
  if (column % 2 != 0 || column / 2 >= kSyllablesPerRow) return -1;
  const int32_t s = (key / kKeyboardColumns) * kSyllablesPerRow + column / 2;
  return s < kSyllableCount ? kSyllables[s].group : -1;
}

int32_t CandidateGroupSize(int32_t group) {
  return group >= 0 && group < kKeyboardCandidateGroups ? kGroupSizes[group] : 0;
}

int32_t CandidateGroupStart(int32_t group) {
  if (group < 0 || group >= kKeyboardCandidateGroups) return 0;
  int32_t start = 0;
  // Group 2 starts at 327 + 245 = 572.
  for (int32_t g = 0; g < group; ++g) start += kGroupSizes[g];
  return start;
}

// ------------------------------------------------------------- keys and cells ---

void CCharaBtn::SetText(const char* value) {
  std::memset(text, 0, sizeof(text));
  // The cleared buffer and the limit of one byte less than its size keep the text terminated even
  // when a longer value is cut.
  if (value != nullptr) std::strncpy(text, value, sizeof(text) - 1);
  keyFlags = text[0] == '\0' ? static_cast<uint8_t>(keyFlags | kCharaBtnHidden)
                             : static_cast<uint8_t>(keyFlags & ~kCharaBtnHidden);
  // Hidden keys are passed over by every move.
  flags = IsHidden() ? (flags | kButtonSkipped) : (flags & ~kButtonSkipped);
}

void CCharaBtn::Update() {
  const bool focused = HasFocus();
  if (paused == 0) phase = StepPhase(phase, kKeyboardBlinkTicks);
  if (focused) {
    DrawBlinkFrame(frames, phase, {x, y}, {52.0f, 52.0f}, true);
  } else {
    for (CPrimStretch9& f : frames) f.SetHidden(true);
  }
  TextLayoutContext local{};
  TextLayoutContext* context = SharedTextStyleOr(&local);
  const bool syllable = mode == kKeySetSyllables;
  SetTextStyle(context, {syllable ? x + 49.0f : x + 13.0f, y + 13.0f}, {24.0f, 24.0f}, 14, 0, 14);
  const int32_t colour = focused ? 0 : 4;
  context->mainColour = colour;
  context->mainColourDefault = colour;
  context->alignment = syllable ? TEXT_ALIGN_CENTRE : TEXT_ALIGN_LEFT;
  font.SetString(context, text, false, 0.0f);
}

void CCharaBtn::Draw() {
  if (IsHidden()) return;
  PushDrawEntry(&frames[0], &frames[3], kDrawLayerAll);
  PushDrawEntry(&font, &font + 1, kDrawLayerAll);
}

CKeyBtn::CKeyBtn() {
  for (CPrimSprt& s : cursor) s.SetHidden(true);
}

void CKeyBtn::Update() {
  if (HasFocus()) {
    if (paused == 0) phase = StepPhase(phase, kKeyboardBlinkTicks);
    SetupPulsingSpritePair57(cursor, {x - 5.0f, y - 4.0f}, phase);
  } else {
    for (CPrimSprt& s : cursor) s.SetHidden(true);
  }
  TextLayoutContext local{};
  TextLayoutContext* context = SharedTextStyleOr(&local);
  SetTextStyle(context, {x, y}, {glyphSize, glyphSize}, 14, 0, 14);
  glyph.SetString(context, text, false, 0.0f);
}

void CKeyBtn::Draw() {
  PushDrawEntry(&glyph, &glyph + 1, kDrawLayerAll);
  PushDrawEntry(&cursor[0], &cursor[2], kDrawLayerAll);
}

// ------------------------------------------------------------ the keyboard window ---

namespace {

void CancelHandler(void* window) { static_cast<CKeyboardWin*>(window)->Cancel(true); }
void KeyDecideHandler(void* window) { static_cast<CKeyboardWin*>(window)->DecideKey(); }

// The text keys read alike in both areas: the cursor moves on the
// auto-repeat, the delete takes a fresh press; the one-character kind (1)
// takes neither. True when the key was taken.
bool MoveCursorByPad(CKeyboardWin* keyboard, uint32_t repeat) {
  if (keyboard->kind == 1) return false;
  if ((repeat & kKeyboardPadCursorLeft) != 0) {
    keyboard->MoveCursor(-1);
    return true;
  }
  if ((repeat & kKeyboardPadCursorRight) != 0) {
    keyboard->MoveCursor(1);
    return true;
  }
  return false;
}

bool DeleteByPad(CKeyboardWin* keyboard, uint32_t fresh) {
  if (keyboard->kind == 1 || (fresh & kKeyboardPadDelete) == 0) return false;
  keyboard->DeleteChar();
  return true;
}

}  // namespace

CKeyboardWin::CKeyboardWin() {
  frame.SetHidden(true);
  for (CPrimStretch3& b : pageBar) b.SetHidden(true);
  cursorSprite.SetHidden(true);
}

CKeyboardWin::~CKeyboardWin() {
  // The managers link to buttons that are members of this window, so the links are dropped before
  // those members are destroyed.
  commandManager.Clear();
  keyManager.Clear();
}

void CKeyboardWin::OpenKeyboard(int32_t inputKind) {
  // Set before anything else, as the placement below depends on it.
  kind = inputKind;
  // The window's own rectangle is the keyboard's position: the frame, the
  // keys and the input display are laid out from it.
  x = kind == 3 ? 331.0f : 335.0f;
  y = kind == 3 ? 101.0f : 105.0f;
  Keyboard().clearText(this);
  Keyboard().layoutFrame(this);

  commandManager.Clear();
  commandManager.Init();
  for (int32_t i = 0; i < kKeyboardCommands; ++i) {
    CCoverTxtBtn& b = commands[i];
    b.Setup(172, i);
    b.x = 97.0f;
    // The four key-set commands stand 38 units apart, at 136, 174, 212 and 250; what follows them
    // is set apart at 326.
    b.y = i < 4 ? 136.0f + 38.0f * static_cast<float>(i) : 326.0f;
    b.text = GetSystemText(kKeyboardCaptionRow + i);
    commandManager.Append(&b);
  }
  commandManager.SetHandler(kButtonNotifyPair, this, Keyboard().command);
  commandManager.SetHandler(kButtonCancelPair, this, &CancelHandler);

  keyManager.Clear();
  keyManager.Init();
  for (int32_t i = 0; i < kKeyboardKeys; ++i) {
    CCharaBtn& k = keys[i];
    k.Setup(i);
    const int32_t column = i % kKeyboardColumns;
    const int32_t row = i / kKeyboardColumns;
    if (kind == 3) {
      k.x = x + 57.0f + 44.0f * static_cast<float>(column);
      k.y = y + 114.0f + 39.0f * static_cast<float>(row);
    } else {
      k.x = x + 11.0f + 44.0f * static_cast<float>(column);
      k.y = y + 57.0f + 44.0f * static_cast<float>(row);
    }
    k.SetText("");
    keyManager.Link(&k);
  }
  keyManager.SetHandler(kButtonNotifyPair, this, &KeyDecideHandler);
  keyManager.SetHandler(kButtonCancelPair, this, &CancelHandler);
  area = 0;
  mode = 0;
  command = 0;
  cursor = 0;
  sourceRow = -1;
  result = kKeyboardRunning;
  textDone = 0;
  // Comes last because it overwrites the mode and fills the keys that were set up and linked
  // above.
  ShowKeySet(0);
}

void CKeyboardWin::Reset() {
  // The text stays: a caller may have preset it (SetKeyboardText) after
  // choosing the kind; only the cursor returns to its start.
  Keyboard().layoutFrame(this);
  area = 0;
  command = 0;
  cursor = 0;
  sourceRow = -1;
  result = kKeyboardRunning;
  textDone = 0;
  // The grid gives up its focus before the commands are unlocked and focused, so that only one of
  // the two areas shows a focus.
  keyManager.SetFocus(nullptr, true);
  key = 0;
  commandManager.SetLocked(false);
  FocusCommand(0);
  ShowKeySet(0);
}

void CKeyboardWin::ShowKeySet(int32_t commandIndex) {
  static constexpr int32_t kModeOfCommand[4] = {kKeySetZhuyin, kKeySetSyllables, kKeySetLetters, kKeySetSymbols};
  // Only the first four commands name a key set; for any other index the grid keeps what it shows.
  if (commandIndex < 0 || commandIndex >= 4) return;
  mode = kModeOfCommand[commandIndex];
  page = 0;
  pageOffset = 0;
  pageCount = mode == kKeySetSymbols ? 2 : 1;
  sourceRow = -1;
  FillKeys();
}

void CKeyboardWin::FillKeys() {
  const bool candidates = ShowsCandidates();
  char code[3] = {};
  for (int32_t i = 0; i < kKeyboardKeys; ++i) {
    const char* entry = "";
    if (candidates) {
      // Group 2 covers indices 572 to 883. From 884 on the value is 0, the text stays empty and
      // the key is hidden, so a part-filled last page needs no other handling.
      const int32_t index = candidateStart + pageOffset + i;
      const uint16_t value = index < candidateEnd ? Keyboard().candidateCode(index) : 0;
      if (value != 0) {
        code[0] = static_cast<char>(value >> 8);
        code[1] = static_cast<char>(value & 0xFF);
        entry = code;
      }
    } else {
      entry = KeySetEntry(mode, pageOffset + i);
    }
    // SetText copies the characters, which is why one small buffer can serve every key in turn.
    keys[i].SetText(entry);
    keys[i].mode = mode;
  }
}

bool CKeyboardWin::IsKeyVisible(int32_t index) const {
  return index >= 0 && index < kKeyboardKeys && !keys[index].IsHidden();
}

void CKeyboardWin::FocusKey(int32_t index, bool silent) {
  if (index < 0 || index >= kKeyboardKeys) {
    // Takes the focus off the grid but leaves key at its last value.
    keyManager.SetFocus(nullptr, true);
    return;
  }
  key = index;
  keyManager.SetFocus(&keys[index], silent);
}

void CKeyboardWin::FocusCommand(int32_t index) {
  if (index >= 0 && index < kKeyboardCommands) commandManager.SetFocus(&commands[index], true);
}

bool CKeyboardWin::TurnPage(int32_t step) {
  if (pageCount <= 1) return false;
  // Adding pageCount before the second modulo makes a step back from page 0 land on the last page:
  // with two pages, -1 becomes 1. The focus is not moved here, so callers must check that the
  // focused key still has a text.
  page = ((page + step) % pageCount + pageCount) % pageCount;
  pageOffset = page * kKeyboardKeys;
  FillKeys();
  return true;
}

void CKeyboardWin::OpenCandidates(int32_t group, int32_t newMode, int32_t source) {
  const int32_t size = CandidateGroupSize(group);
  mode = newMode;
  candidateStart = CandidateGroupStart(group);
  candidateEnd = candidateStart + size;
  // Rounded up so that a part-filled last page counts. A group of size 0 gives 0 pages, which
  // TurnPage refuses to turn.
  pageCount = (size + kKeyboardKeys - 1) / kKeyboardKeys;
  page = 0;
  pageOffset = 0;
  // Remembers the key that opened the list, so that CloseCandidates can put the focus back on it.
  sourceRow = source;
  FillKeys();
  FocusKey(0, true);
}

void CKeyboardWin::CloseCandidates() {
  const int32_t source = sourceRow;
  // The mode has to go back before FillKeys runs, because the key texts are taken from it. One
  // page is enough for either of these two sets.
  mode = mode == kKeySetZhuyinCandidates ? kKeySetZhuyin : kKeySetSyllables;
  page = 0;
  pageOffset = 0;
  pageCount = 1;
  FillKeys();
  FocusKey(source, true);
  sourceRow = -1;
}

bool CKeyboardWin::IsTextFull() const {
  const int32_t max = KeyboardMaxLength(kind);
  // Unused cells hold full-width spaces, so anything else in the last cell means there is no room
  // left. For a length of 6 that cell is bytes 10 and 11.
  return cursor >= max || !IsKeyboardSpaceCell(&text[(max - 1) * 2]);
}

void CKeyboardWin::DeleteChar() {
  const int32_t max = KeyboardMaxLength(kind);
  if (cursor < 0 || cursor >= max) {
    PlayUiSe(kUiSeRefused);
    return;
  }
  // Removes the character at the cursor and closes the gap, with the cursor staying put. For a
  // length of 6 and cursor 2, the 6 bytes from byte 6 move to byte 4, and the last cell becomes a
  // space. The ranges overlap, hence memmove.
  std::memmove(&text[cursor * 2], &text[(cursor + 1) * 2], static_cast<size_t>((max - 1 - cursor) * 2));
  PutKeyboardSpaceCell(&text[(max - 1) * 2]);
  PlayUiSe(kUiSeDecide);
}

void CKeyboardWin::MoveCursor(int32_t step) {
  const int32_t next = cursor + step;
  // At either end the cursor stays where it is and no sound plays.
  if (next < 0 || next > GetKeyboardCharLimit(this)) return;
  cursor = next;
  PlayUiSe(kUiSeCursor);
}

void CKeyboardWin::Cancel(bool silent) {
  if (!silent) PlayUiSe(kUiSeCancel);
  // Backs out one level at a time: from the candidates to their key set, from the keys to the
  // commands, and from the commands out of the keyboard as cancelled.
  if (ShowsCandidates()) {
    CloseCandidates();
  } else if (area == 1) {
    area = 0;
    FocusKey(-1, true);
    commandManager.SetLocked(false);
  } else {
    Finish(kKeyboardCancelled);
  }
}

void CKeyboardWin::DecideKey() {
  PlayUiSe(kUiSeDecide);
  // The focused key decides; without a focus, the last key that had it is used.
  const int32_t focusedKey = keyManager.focused != nullptr ? keyManager.focused->id : key;
  switch (mode) {
    case kKeySetZhuyin:
    case kKeySetSyllables: {
      const int32_t group = KeyCandidateGroup(mode, focusedKey);
      if (group >= 0) {
        OpenCandidates(group, mode == kKeySetZhuyin ? kKeySetZhuyinCandidates : kKeySetSyllableCandidates,
                       focusedKey);
      }
      break;
    }
    case kKeySetZhuyinCandidates:
    case kKeySetSyllableCandidates:
      Keyboard().insertCandidate(this, focusedKey);
      break;
    // Letters and symbols have no candidates, so they go into the text directly.
    default:
      Keyboard().insertSetChar(this, focusedKey);
      break;
  }
}

void CKeyboardWin::Finish(int32_t value) {
  // Stored before the callback runs, so the callback can read it.
  result = value;
  CallWindowCallback(this);
}

void CKeyboardWin::OnUpdate() {
  Keyboard().layoutPageBar(this);
  commandManager.Update();
  keyManager.Update();
  if (area == 0 && commandManager.focused != nullptr) {
    const int32_t focusedCommand = commandManager.focused->id;
    // Moving the focus onto a key-set command switches the grid at once, without a decide press.
    // The confirm command is left out, so the last set stays visible while it has the focus.
    // Comparing with command avoids refilling the grid at every update.
    if (focusedCommand != command && focusedCommand >= 0 && focusedCommand < kKeyboardConfirmCommand) {
      command = focusedCommand;
      ShowKeySet(command);
    }
  }
  // A full text refuses every key but the Zhuyin ones, which only open
  // candidates.
  const bool refuse = mode != kKeySetZhuyin && IsTextFull();
  // Worked out again at each update, so the keys come back after a character is deleted.
  for (CCharaBtn& k : keys) k.SetEnabled(!refuse);
}

void CKeyboardWin::DrawContents() {
  PushDrawEntry(&frame, &frame + 1, kDrawLayerAll);
  if (pageBarShown != 0) PushDrawEntry(&pageBar[0], &pageBar[2], kDrawLayerAll);
  commandManager.Draw();
  keyManager.Draw();
}

// A frozen keyboard reports the input as not handled.
bool CKeyboardWin::Input() { return frozen == 0 && HandleKeyboardInput(); }

bool CKeyboardWin::HandleKeyboardInput() {
  const PadStateBlock* pads = GetPadStateBlock();
  const uint32_t fresh = GetPressed(pads, 0);
  const uint32_t repeat = GetRepeat(pads, 0);
  if (area == 0) {
    if (DispatchWindowInput(&commandManager)) return true;
    if ((fresh & kKeyboardPadStart) != 0) {
      PlayUiSe(kUiSeDecide);
      // The first press only moves the focus to the confirm command; a press while it is focused
      // carries the command out.
      if (commandManager.focused == &commands[kKeyboardConfirmCommand]) {
        Keyboard().command(this);
      } else {
        FocusCommand(kKeyboardConfirmCommand);
      }
      return true;
    }
    return MoveCursorByPad(this, repeat) || DeleteByPad(this, fresh);
  }

  if ((repeat & (kPadUp | kPadDown)) != 0) {
    // Only this direction's own fresh bit may turn the page.
    const bool up = (repeat & kPadUp) != 0;
    MoveVertical(up, (fresh & (up ? kPadUp : kPadDown)) != 0);
    return true;
  }
  if ((repeat & (kPadRight | kPadLeft)) != 0) {
    const bool right = (repeat & kPadRight) != 0;
    // Wrapping is allowed only on a fresh press, so holding the direction down does not ask for
    // it.
    const uint32_t wrap = (fresh & (right ? kPadRight : kPadLeft)) != 0 ? kKeyboardWrapAllowed : 0u;
    CCharaBtn* target = right ? Keyboard().nextKeyInRow(this, wrap) : Keyboard().prevKeyInRow(this, wrap);
    // The direction counts as handled even when there is no other key to move to.
    if (target != nullptr && target->id != key) FocusKey(target->id, false);
    return true;
  }
  // The page turn stands between the cursor and the delete.
  if (MoveCursorByPad(this, repeat)) return true;
  if ((fresh & (kKeyboardPadPagePrev | kKeyboardPadPageNext)) != 0) {
    // The focus keeps its place if that key has a text on the new page; otherwise it goes to the
    // first key that has one.
    if (TurnPage((fresh & kKeyboardPadPagePrev) != 0 ? -1 : 1) && !IsKeyVisible(key)) {
      for (int32_t i = 0; i < kKeyboardKeys; ++i) {
        if (IsKeyVisible(i)) {
          FocusKey(i, false);
          break;
        }
      }
    }
    return true;
  }
  if (DeleteByPad(this, fresh)) return true;
  if ((fresh & kKeyboardPadStart) != 0) {
    PlayUiSe(kUiSeDecide);
    if (ShowsCandidates()) {
      CloseCandidates();
    } else {
      area = 0;
      FocusKey(-1, true);
      // The command area must be released from its lock before it takes the focus again.
      commandManager.SetLocked(false);
      FocusCommand(kKeyboardConfirmCommand);
    }
    return true;
  }
  CButton* focusedKey = keyManager.focused;
  if (focusedKey == nullptr) return false;
  // The key decide function plays its own sound.
  focusedKey->flags &= ~kPadEventDecideSound;
  return HandleButtonDecide(focusedKey, &keyManager, fresh);
}

void CKeyboardWin::MoveVertical(bool up, bool fresh) {
  // Adding all rows but one and then taking the remainder moves up a row without going negative:
  // from key 25 with 11 columns it gives key 14.
  const int32_t stride = up ? kKeyboardKeys - kKeyboardColumns : kKeyboardColumns;
  const int32_t column = key % kKeyboardColumns;
  int32_t k = key;
  for (int32_t step = 0; step < kKeyboardRows; ++step) {
    const bool wraps = up ? k < kKeyboardColumns : k >= kKeyboardKeys - kKeyboardColumns;
    if (wraps) {
      // Only a fresh press turns the page; an auto-repeat stays.
      if (!fresh) return;
      // Each pass turns one page and looks for a landing key, at most once round all pages. With a
      // single page TurnPage does nothing, so the search lands on the opposite edge of the same
      // page.
      for (int32_t tries = 0; tries < pageCount; ++tries) {
        TurnPage(up ? -1 : 1);
        const int32_t landing = LandingKey(column, up);
        if (landing >= 0) {
          FocusKey(landing, false);
          return;
        }
        if (pageCount <= 1) return;
      }
      return;
    }
    k = (k + stride) % kKeyboardKeys;
    // Hidden keys are skipped, so the move goes on in the same column until it finds a key or
    // reaches the edge.
    if (IsKeyVisible(k)) {
      FocusKey(k, false);
      return;
    }
  }
}

int32_t CKeyboardWin::LandingKey(int32_t column, bool up) const {
  // Up lands on the lowest visible key of the column, down on the highest.
  for (int32_t r = 0; r < kKeyboardRows; ++r) {
    const int32_t row = up ? kKeyboardRows - 1 - r : r;
    if (IsKeyVisible(row * kKeyboardColumns + column)) return row * kKeyboardColumns + column;
  }
  // An empty column: the nearest visible key of the top row from the right.
  for (int32_t c = kKeyboardColumns - 1; c >= 0; --c) {
    if (IsKeyVisible(c)) return c;
  }
  // Reached only when neither the column nor the top row has a visible key; MoveVertical then
  // tries the next page.
  return -1;
}

// ------------------------------------------------------------ the input display ---

CInputDispWindow::CInputDispWindow() {
  backdrop.SetHidden(true);
  for (CPrimSprt& a : arrows) a.SetHidden(true);
}

CInputDispWindow::~CInputDispWindow() { manager.Clear(); }

void CInputDispWindow::OnUpdate() { GetUiServices().keyboard.updateInputDisplay(this); }

void CInputDispWindow::Layout(int32_t inputKind) {
  kind = inputKind;
  float pitch = 26.0f;
  float origin = kind == 2 ? 138.0f : 180.0f;
  float rowPitch = 0.0f;
  float glyph = 24.0f;
  if (kind == 3) {
    pitch = 24.0f;
    origin = 70.0f;
    rowPitch = 28.0f;
    glyph = 22.0f;
  }
  // Later calls only move the cells and change their glyph size; setting up and linking happen
  // once.
  const bool first = laidOut == 0;
  if (first) {
    manager.Clear();
    manager.Init();
  }
  for (int32_t i = 0; i < kInputDisplayCells; ++i) {
    // Setup clears the position, so it comes first.
    if (first) cells[i].Setup(i);
    // Twenty cells to a row: for kind 3, cell 25 is column 5 of row 1, at x + 70 + 5 x 24 = x +
    // 190 and y + 25 + 28 = y + 53.
    const int32_t column = i < kInputDisplayTextCells ? i % 20 : 20;
    const int32_t row = i < kInputDisplayTextCells ? i / 20 : 2;
    cells[i].x = x + origin + static_cast<float>(column) * pitch;
    cells[i].y = y + 25.0f + static_cast<float>(row) * rowPitch;
    cells[i].glyphSize = glyph;
    if (first) manager.Link(&cells[i]);
  }
  if (first) {
    laidOut = 1;
    manager.SetFocus(&cells[0], true);
  }
}

void CInputDispWindow::SetText(const char* value) {
  int32_t cell = 0;
  const auto* p = reinterpret_cast<const uint8_t*>(value != nullptr ? value : "");
  while (*p != 0 && cell < kInputDisplayTextCells) {
    if (pf::os::IsTextLeadByte(*p)) {
      // A lead byte right before the terminator ends the text, since stepping over two bytes would
      // run past its end.
      if (p[1] == 0) break;
      cells[cell].text[0] = static_cast<char>(p[0]);
      cells[cell].text[1] = static_cast<char>(p[1]);
      cells[cell].text[2] = '\0';
      ++cell;
      p += 2;
    } else if (*p >= '0' && *p <= '9') {
      // Single-byte digits are widened to their two-byte forms, so '7' becomes 0xA2B6. Other
      // single bytes are dropped without taking up a cell.
      PutCode(cells[cell].text, static_cast<uint16_t>(0xA2AF + (*p - '0')));
      ++cell;
      ++p;
    } else {
      ++p;
    }
  }
  // Clears what an earlier, longer text left behind, including any cell after the text cells.
  for (; cell < kInputDisplayCells; ++cell) cells[cell].text[0] = '\0';
}

void CInputDispWindow::DrawContents() {
  if (kind == 3) {
    SetupSheetFrameAt(&backdrop, 140, {x + 13.0f, y + 17.0f}, {592.0f, 94.0f});
    PushDrawEntry(&backdrop, &backdrop + 1, kDrawLayerAll);
  } else {
    backdrop.SetHidden(true);
  }
  Point2D left{x + 151.0f, y + 37.0f};
  Point2D right{x + 363.0f, y + 37.0f};
  if (kind == 2) {
    left = {x + 109.0f, y + 37.0f};
    right = {x + 420.0f, y + 37.0f};
  } else if (kind == 3) {
    left = {x + 39.0f, y + 36.0f};
    // The right mark stands on the third row: 36 + 2 x 28 = 92.
    right = {x + 579.0f, y + 92.0f};
  }
  SetupBouncingMark(&arrows[0], 4, left, frameCounter);
  SetupBouncingMark(&arrows[1], 5, right, frameCounter);
  PushDrawEntry(&arrows[0], &arrows[2], kDrawLayerAll);
  manager.Draw();
}

// ---------------------------------------------------------------- the controller ---

CKeyboardCtrl::CKeyboardCtrl() {
  AddChild(&keyboard);
  AddChild(&display);
  // Only the keyboard receives input; the display just follows it.
  SetInputChild(&keyboard);
}

// Both children are members of this object, so they are unregistered before they are destroyed.
CKeyboardCtrl::~CKeyboardCtrl() { TearDown(); }

void CKeyboardCtrl::TearDown() {
  RemoveChild(&keyboard);
  RemoveChild(&display);
  ClearInputChild();
}

void CKeyboardCtrl::OpenKeyboard(int32_t inputKind) {
  // Comes first, because the display takes over the position that the keyboard picks for this
  // kind.
  keyboard.OpenKeyboard(inputKind);
  display.x = keyboard.x;
  display.y = keyboard.y;
  display.Layout(inputKind);
}

void CKeyboardCtrl::Open(int32_t open, int32_t, int32_t) {
  if (open != 0) {
    // Resets the cursor, the focus and the result before the keyboard fades in, while a text set
    // beforehand is kept.
    keyboard.Reset();
    keyboard.Activate(kTransitionFadeIn);
    if (!display.IsShown()) display.Activate(kTransitionFadeIn);
    return;
  }
  // Refreshes the display before the fade starts, so that it fades out showing the final text.
  CloseHook();
  keyboard.Deactivate(kTransitionFadeOut);
  display.Deactivate(kTransitionFadeOut);
}

void CKeyboardCtrl::ShowTypedText() {
  char typed[kKeyboardTextBytes] = {};
  GetUiServices().keyboard.getText(&keyboard, kKeyboardTextBytes, typed);
  display.SetText(typed);
}

void CKeyboardCtrl::CloseHook() {
  if (keyboard.kind != 1) ShowTypedText();
}

void CKeyboardCtrl::OnUpdate() {
  // The display shows the text as it is typed, with its focus on the cell
  // the next character goes to.
  ShowTypedText();
  // The cursor is a character index, and each character fills one cell, so it serves directly as
  // the cell to focus.
  GetUiServices().keyboard.focusInputCell(&display, keyboard.cursor);
}
