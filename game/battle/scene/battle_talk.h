#pragma once
// The battle's spoken lines between the event script and the HUD: the
// event system's talk entries become the talk system's lines, which step
// once a frame with the event queues (through the event services' message
// step), and a finished line frees its entry so the script goes on.

// The current side's entry handed over when its line is idle, the talk
// system stepped, the subtitle windows stepped, and the entry of a line
// that has ended freed.
void StepBattleTalk();
// The HUD's talk operations that reach the battle records (army flag
// words, player units), the voice manager's channels and the battle
// sound manager's speech (the line's voice, a unit's call), the edit
// officers' voice tone, the speaker's face and the draw of the event
// script's message lines installed over `services`.
struct HudServices;
void InstallBattleTalkServices(HudServices& services);
