/*
 * Fetches a system text, opens it as a choice message on the current frame and then registers who
 * receives the answer; the numbered functions only fix the row.
 */
#include "game/realm/screens/realm_prompts.h"

#include "game/app/game_system.h"
#include "game/data/tables/text_tables.h"

void OpenPrompt(int32_t row, void* owner, CFrame::Callback handler) {
  const char* text = GetSystemText(row);
  (void)GetGameSystem();
  // The null place leaves the position to the frame, where ShowCenteredMessage passes a rectangle
  // of its own.
  OpenFrameMessage(text, 1, 0, nullptr);
  SetCurFrameMessageCallback(owner, handler);
}

void OpenPrompt1312(void* owner, CFrame::Callback handler) { OpenPrompt(1312, owner, handler); }
void OpenPrompt1348(void* owner, CFrame::Callback handler) { OpenPrompt(1348, owner, handler); }
void OpenPrompt1353(void* owner, CFrame::Callback handler) { OpenPrompt(1353, owner, handler); }
void OpenPrompt1354(void* owner, CFrame::Callback handler) { OpenPrompt(1354, owner, handler); }
void OpenPrompt1355(void* owner, CFrame::Callback handler) { OpenPrompt(1355, owner, handler); }
void OpenPrompt1359(void* owner, CFrame::Callback handler) { OpenPrompt(1359, owner, handler); }
void OpenPrompt1360(void* owner, CFrame::Callback handler) { OpenPrompt(1360, owner, handler); }
