#pragma once
// The battle result screen reaches the aftermath rules of a realm battle
// through the realm services (realm_services.h): the context and the
// captive fates when the screen settles, the captive's answer to an offer
// and the execution event of a captive the player condemns,
// the outcome steps with their texts, which become the screen's aftermath
// items, and the outcome rules of the event battles.
//
// Threads: the main thread, at the realm mode's installation.

struct BattleAftermathItems;
struct BattleResultText;

// Installs the rules over the services in place, keeping the others.
void InstallRealmBattleRules();

// The result texts as aftermath items, from the first free item on: the
// text the display mode shows first (the first text, or the second under
// a still scene), then every other text that is not empty; each a message
// over the land map when it lights a land, else a plain message. Nothing
// for a null record.
void AddResultTextItems(const BattleResultText* text, BattleAftermathItems* items);
