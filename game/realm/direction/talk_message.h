#pragma once
// Talk messages: which row of the message table a character speaks for a
// talk message number. The table keeps one block of lines per body model
// (33 lines for the base band, 79 for the second), the models of the
// additional-content characters in blocks of their own, and a few models
// whose lines 34 and 35 are stored the other way round.
//
// Sections: the row rule, the speakers, showing a talk.

#include <cstdint>

class CMessageWindow;

// ----------------------------------------------------------------- the row rule

struct TalkMessageRow {
  int32_t shownId = -1;  // the id the window shows (its voice)
  int32_t textRow = -1;  // the message-table row of the text
};

// The row of talk message `message` whose voice id is `voice` (-1 none)
// for a speaker of body model `model` (-1 none). A message without a voice
// keeps its own row and shows no voice.
TalkMessageRow ResolveTalkMessageRow(int32_t model, int32_t message, int32_t voice);

// ----------------------------------------------------------------- the speakers

// The character that speaks a message whose text id is `textId`: ids
// 0..2359 speak themselves; 2360..2367 speak as the first character whose
// model is textId - 2260 (character 0 when none has it); 2368..2374 give
// character 0; every other id character 2068.
int32_t ResolveMessageSpeaker(int32_t textId);
// The first character 0..2359 of body model `model`; -1 when none.
int32_t FindCharacterOfModel(int32_t model);

// ------------------------------------------------------------- showing a talk

// Talk message `message` shown in `window` for `character`, as the first
// (`talkKind` 1) or the second person of the layout. False when nothing
// was shown: a character outside 0..2359, no window, or no person message
// to show it with.
bool PrepareTalkMessage(CMessageWindow* window, int32_t character, int32_t message, int32_t talkKind);
