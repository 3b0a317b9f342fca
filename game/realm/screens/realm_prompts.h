#pragma once
// The realm's yes-or-no prompts: a system text shown in the current
// screen's next message window, its answer going to the owner's handler.
// Each prompt's digits are the system text row it shows. The chronology
// raises 1312, 1359 and 1360; the realm mode's flow and its residence
// screens raise 1348, 1353, 1354 and 1355 (the handler of 1354 raises
// 1355).
//
// Without a current screen nothing is shown and no handler is installed.

#include <cstdint>

#include "game/app/frame.h"

// Shows system text `row` as a choice message (layout 1, 0) and makes
// `handler` receive its answer for `owner`. The main object is created
// first when it does not exist yet.
void OpenPrompt(int32_t row, void* owner, CFrame::Callback handler);

void OpenPrompt1312(void* owner, CFrame::Callback handler);
void OpenPrompt1348(void* owner, CFrame::Callback handler);
void OpenPrompt1353(void* owner, CFrame::Callback handler);
void OpenPrompt1354(void* owner, CFrame::Callback handler);
void OpenPrompt1355(void* owner, CFrame::Callback handler);
void OpenPrompt1359(void* owner, CFrame::Callback handler);
void OpenPrompt1360(void* owner, CFrame::Callback handler);
