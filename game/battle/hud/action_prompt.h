#pragma once
// The action prompt of a view: what the player can do at a stage object,
// up to three line boxes (frame, button icon, text) shown while its shown
// byte is set. An actor's status step asks for it with the object's actor
// type (ShowActionPrompt).

#include <cstdint>

#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch3.h"

inline constexpr int32_t kActionPromptLines = 3;
// Prompt sets 0..4; set 5 (and any other) hides the prompt.
inline constexpr int32_t kActionPromptSets = 5;
inline constexpr int32_t kActionPromptFirstRow = 192;
inline constexpr int32_t kActionPromptGlyphs = 32;

struct PromptLineBox {
  CPrimStretch3 frame;
  CPrimSprt icon;
  CPrimFont text;
};

struct ActionPrompt {
  PromptLineBox boxes[kActionPromptLines];
  // Laid out again each frame the prompt shows; rows of the system text.
  const char* texts[kActionPromptLines] = {};
  float textX[kActionPromptLines] = {};
  float textY[kActionPromptLines] = {};
  int32_t boxCount = 0;
  int32_t view = 0;
  uint8_t splitView = 0;
  uint8_t shown = 0;
};

// The prompt set of an object's actor type; kActionPromptSets for none.
int32_t ActionPromptSet(int32_t actorType);
// Shows the prompt of `actorType`'s set, or hides it.
void ShowActionPrompt(ActionPrompt* prompt, int32_t actorType);
// Shows set `set` (0..4) or hides the prompt: each non-empty row of the set
// gets the next free box.
void ShowActionPromptSet(ActionPrompt* prompt, int32_t set);
// Shows the prompt with the set's three rows: each non-empty row gets the
// next free box with its line's icon; an all-empty set shows no box.
void ShowActionPromptLines(ActionPrompt* prompt, const char* const rows[kActionPromptLines]);
// Lays box `box` out at `x`, `y` with pad icon `icon` (0..3) and `text`.
void LayPromptLine(ActionPrompt* prompt, int32_t box, float x, float y, int32_t icon, const char* text);
// Its boxes pushed while shown and not in a demo battle.
void DrawActionPrompt(ActionPrompt* prompt);
