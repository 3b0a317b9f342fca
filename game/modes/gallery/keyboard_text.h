#pragma once
// The software keyboard's text operations (the keyboard windows are in
// game/ui/keyboard_win.h): the text buffer that the screens preset, read
// and clear, the character inserts, the row moves of the key grid, the
// command column's function, the page bar and frame, and the input
// display's step. The keyboard reaches them through UiServices::keyboard,
// which FillKeyboardServices fills.
//
// The text is Big5: a character is a lead byte 0xA1..0xFA and a trail
// byte; the full-width space 0xA1 0x40 marks an empty cell. The buffer of
// input kind k holds KeyboardMaxLength(k) cells and a terminator.

#include <cstdint>

#include "game/ui/ui_services.h"

class CCharaBtn;
class CInputDispWindow;
class CKeyboardCtrl;
class CKeyboardWin;

// Fills the kind's cells with full-width spaces and terminates the text;
// the cursor returns to 0.
void ClearKeyboardText(CKeyboardWin* keyboard);
// Clears `size` bytes of `buffer`, then copies the text's double-byte
// characters in order (single bytes skipped) while a character and the
// terminator still fit; a full-width space followed only by full-width
// spaces ends the copy, so inner spaces stay and trailing ones go. Answers
// the bytes copied (0 for a null or empty buffer).
int32_t GetKeyboardText(const CKeyboardWin* keyboard, int32_t size, char* buffer);
// Writes the double-byte characters of `text` into the cells (single bytes
// skipped, at most the kind's length), the remaining cells full-width
// spaces; answers the buffer bytes less the terminator.
int32_t SetKeyboardText(CKeyboardWin* keyboard, const char* text);
// Formats `format` with the arguments into a cleared work buffer of
// kKeyboardTextBytes (cut there, never past it), then clears the owner's
// keyboard and presets it with the result. Answers SetKeyboardText's
// answer, 0 without an owner.
int32_t SetKeyboardTextFormatted(CKeyboardCtrl* owner, const char* format, ...);
// Whether the candidate pages go on before (after) the page shown: the
// page above 0; the page + 1 below the page count.
bool HasPrevCandidates(const CKeyboardWin* keyboard);
bool HasNextCandidates(const CKeyboardWin* keyboard);
// Puts the Big5 character `code` at the cursor: nothing (false) with the
// cursor at the maximum length L; the cells from the cursor move one right
// (the last drops), the character is stored and the cursor advances while
// it stays below L. Input kind 1 then marks the text done and returns the
// focus to the command column.
bool InsertKeyboardChar(CKeyboardWin* keyboard, uint16_t code);
// The candidate insert of key `key` (modes 2 and 3): the candidate at
// start + page offset + key, when it lies in the group and is known.
bool InsertKeyboardCodeChar(CKeyboardWin* keyboard, int32_t key);
// The letter and symbol insert of key `key` (modes 4 and 5): the set's
// entry at page offset + key.
bool InsertKeyboardTableChar(CKeyboardWin* keyboard, int32_t key);
// The command column's notification pair (`window`: the keyboard):
// commands 0..3 hand the focus to key 0 of the grid and lock the column;
// command 4 confirms (result 1).
void KeyboardCommand(void* window);
// The next (previous) visible key of the focused key's row; a move that
// would wrap round the row answers null unless `flags` holds 0x20.
CCharaBtn* NextKeyInRow(CKeyboardWin* keyboard, uint32_t flags);
CCharaBtn* PrevKeyInRow(CKeyboardWin* keyboard, uint32_t flags);
// The page bar: a scroll bar of the pages with two or more of them, hidden
// otherwise; its blink phase steps by one (mod 60) on every call, the
// keyboard's update making one a frame.
void LayoutKeyboardPageBar(CKeyboardWin* keyboard);
// The keyboard frame at the keyboard's position, 530 x 514 (618 x 528 for
// input kind 3).
void LayoutKeyboardFrame(CKeyboardWin* keyboard);
// The input display's focus onto cell `cell` (0..60; others: nothing).
void FocusInputCell(CInputDispWindow* display, int32_t cell);
// Steps the display's manager, its blink counter by the frame's ticks
// (within 0..59) and its frame counter by one (mod 60).
void UpdateInputDisplay(CInputDispWindow* display);

// Fills the keyboard members of the UI services with the functions above;
// the candidate table stays as it is.
void FillKeyboardServices(UiKeyboardServices* services);
