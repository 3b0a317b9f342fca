#pragma once
// The realm command framework installed into the residence: the strategy
// control's command rules (the definitions, their availability and
// requirements, the command built in the pool, the turn-end command, the
// selection steps of a command and the hand-over of their results) and
// the player phase's command steps: taking the listed command, checking
// it, finishing it with its result and follow-up events (command_turn_steps.h),
// the end of the command kept for its event, and the month scene.
//
// Threads: the main thread (the realm mode's installation).

// The installed sets start from what was installed before and change only
// the members named above. The pool is made on the first creation.
void InstallStrategyCommandFramework();
// The pool freed with the realm mode's work.
void ReleaseStrategyCommandFramework();
