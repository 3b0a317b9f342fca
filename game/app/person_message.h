#pragma once
// The speaker of a person's message, for the screens that show a person's
// line: the names and titles its talk box shows for one or two persons,
// the face picture it asks for, and the tone an edit officer's voice is
// played with.
//
// Threads: the thread that steps the screens.

#include <cstdint>

#include "game/ui/emit_2d.h"

struct TalkBoxPrims;

inline constexpr int32_t kLastMessagePerson = 2359;

// The voice tone of person p's lines. A person whose character names an
// edit officer (officer id 850..2049, `fromEditOfficer`) speaks with that
// officer's voice byte v: `value` is GetEditOfficerVoiceValue (shifted)
// and `band` 1 for v below -3, 2 above 3, else 0; without the edit table
// (or its record) value 0 and band 0. Every other person, and a person
// outside 0..2359, has band 0 and no value of its own: a window keeps
// the tone it had.
struct PersonVoiceTone {
  float value = 0.0f;
  int32_t band = 0;
  bool fromEditOfficer = false;
};
PersonVoiceTone GetPersonVoiceTone(int32_t person);

// One speaker of a message layout: the person id the name is read by
// (the character's first word; -1 above 2,269) and the officer's position
// the title shows (-1 when the character's officer is outside 0..2102,
// which hides the title). A person outside 0..2359, or without the
// character table, gives -1 for both.
struct MessageSpeaker {
  int32_t person = -1;
  int32_t title = -1;
};
MessageSpeaker ResolveLayoutSpeaker(int32_t person);

// Asks for the face picture a message of person p shows in resource slot
// 4: the character image of p (0..2359) in the face of message `voiceId`
// (the message's kind 0..5; -1, which gives the default picture, for
// none or without the message table). A picture id goes into the slot
// unless it holds it already; an edited character whose picture the
// character-resource loader draws (id -1) takes the slot as a character
// slot of p, which discards a read in flight for the slot, unless the
// slot already is p's. Nothing without the texture-slot table.
void RequestPersonMessageFace(int32_t person, int32_t voiceId);

// Lays `text` out in `lines` at `origin` for the two speakers (either -1
// for none): `first` on the left side, `second` on the right, each
// resolved as above; `advanceIcon` shows the box's advance icon. Returns
// the line count (the body glyphs laid out, at most 128); 0 for null
// `lines`.
int32_t LayoutPersonMessage(int32_t first, int32_t second, Point2D origin, TalkBoxPrims* lines, const char* text,
                            bool advanceIcon);
