#pragma once
// Character resource numbers: the part files, animation and voice
// resources of a character, numbered by its model, and the relation test
// that picks between two forms of a line.
//
// A character's model is its model field when that is 0..238. Models fall
// into four groups, 0..82, 100..107, 149..188 and 189..228, and only those
// have resources. A resource number is count x model + sub-index + the
// base of the operation for the model's group:
//
//   operation                  sub-index  count  0..82  100..107  149..188  189..228
//   GetCharacterPartFileId     part 0..32    33      0     -561    8,915    13,912
//   GetCharacterResourceA      n 0..4         5  6,188    6,103   15,807    21,924
//   GetCharacterResourceB      n 0..8         9  5,369    5,216   14,851    20,808
//   GetCharacterResourceC      n 0..6         7  4,732    4,613   14,869    20,906
//   GetCharacterLineResource   line 0..18    19  3,003    2,680   12,321    17,878
//
// Characters are 0..2359. Any argument outside its bounds, a missing
// character table, or a model outside the groups gives -1.

#include <cstdint>

int32_t GetCharacterPartFileId(int32_t character, int32_t part);
int32_t GetCharacterResourceA(int32_t character, int32_t n);
int32_t GetCharacterResourceB(int32_t character, int32_t n);
// `other` is only checked to be a character id.
int32_t GetCharacterResourceC(int32_t character, int32_t n, int32_t other);
// The speaker's resource for the form of `line` that SelectLineForm picks
// for speaker and listener.
int32_t GetCharacterLineResource(int32_t speaker, int32_t listener, int32_t line);

// When both models are 0..99: true exactly when b's model is not in the
// relation set of the growth record of a's model (true without the growth
// table). Otherwise: a's rank (0..3, else -1) is above b's, or a has flag
// bit 1.
bool CharacterOutranks(int32_t a, int32_t b);
bool CharacterDoesNotOutrank(int32_t a, int32_t b);

// The line form for speaker a and listener b: with c = CharacterOutranks:
// lines 0, 5, 12 give 0 or 5; 1, 6 give 1 or 6; 2, 7 give 2 or 7; 3, 8
// give 3 or 8; 4, 9 give 4 or 9; 10, 11 give 10 or 11 (the first when c);
// any other line is kept.
int32_t SelectLineForm(int32_t a, int32_t b, int32_t line);
