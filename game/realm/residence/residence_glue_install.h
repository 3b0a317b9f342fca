#pragma once
// The realm's own answers to the residence services the shops, the task
// rules and the captive rules ask for, and the weapon index the residence
// keeps for them: made and built when the residence step starts (the
// player's side decides the marked weapon types and the open commands),
// returned to the heap with the residence work.
//
// Threads: the main thread installs; the rest runs on the thread that
// steps the residence.

// officerAffinity and commandCategoryOpen installed over the realm services
// installed before, whose other members are kept; the strategy events'
// messages and scenes (storeEventMessage, storeEventScene) kept in the
// event presentation while it exists. And the game data's weapon lookup
// (FindWeaponId) pointed at the index, over the state services in place,
// whose other members are kept; the shell keeps it when it builds its own.
void InstallResidenceGlue();
// The weapon lookup installed as above unless the set in place has it; then the
// weapon index made unless it exists, rebuilt from the weapon records and
// its weapon types marked for the player's side (both skipped without the
// weapon records), and its command sets built. Nothing more when the heap
// has no room for it: the shops then offer no weapon and every command
// stays open to its position.
void PrepareResidenceWeaponIndex();
// The weapon index returned to the heap.
void ReleaseResidenceWeaponIndex();
