#pragma once
// RealmEventServices: what the realm event player asks of the layers above
// it (the running screen), in one set. The demo system's installer
// (InstallDemoSystem) gives the message owner, the message-open answer and
// the realm's music; the choice window waits for its owner (below). Tests install fakes through ScopedServices
// (tests/support/scoped_services.h). Every member starts as the answer
// the player meets while no screen runs.

#include <cstdint>

#include "engine/core/math/vector4.h"

struct WindowOpenRecord;

// The post-effect parameters an event scene drives: once the override
// word is 1 the scene's focus holds and is not refreshed again.
struct PostEffectParamBlock {
  int32_t overrideWord = 0;
  uint8_t enabled = 0;
  int32_t quality = 0;
  float storedFocus = 0.0f;
  float usedFocus = 0.0f;
};

struct RealmEventServices {
  // The running screen's message-owner record, which the player fills while
  // it holds the message window across a cast load; null while no screen
  // runs. Production: the current CFrame's wait-cursor record
  // (InstallDemoSystem).
  WindowOpenRecord* (*frameMessageOwner)() = []() -> WindowOpenRecord* { return nullptr; };
  // Whether the running screen shows its message window; false while none
  // runs. Production: CFrame::IsMessageOpen of the current frame
  // (InstallDemoSystem).
  bool (*frameMessageOpen)() = []() { return false; };
  // The realm player record's current music number (the residence music
  // the player chose, 0..849), -1 without a realm or a choice. Production:
  // the record's residence music word (GetLastWord, InstallDemoSystem).
  int32_t (*realmCurrentMusic)() = []() { return -1; };
  // Puts talk text `text` of speaker row `officerRow` (-1: no speaker) into
  // the message window and opens it; false when nothing was shown.
  // Production: the strategy direction's PrepareTalkMessage
  // (InstallStrategyDirection, run by the realm mode's installation).
  bool (*prepareTalkMessage)(int32_t officerRow, int32_t text, int32_t open) = [](int32_t, int32_t, int32_t) {
    return false;
  };
  // Opens the realm choice window in mode `kind` (0 yes/no, 1 three
  // answers, 2 four) with the choice's texts; `answer` is called with the
  // answer 0..2 when the player picks. False when no window opened.
  // Production: the realm's choice window (awaits the realm's
  // OpenChoiceYesNo, OpenChoiceList and OpenChoiceList2).
  bool (*openEventChoice)(int32_t kind, const char* const (&texts)[4], void (*answer)(int32_t)) =
      [](int32_t, const char* const (&)[4], void (*)(int32_t)) { return false; };
  // The player character of officer row `row` back with its battle unit,
  // put at `position` (an event's end). Awaits the battle units' owner.
  void (*handOverPlayerCharacter)(int32_t row, const hxgl::S_VECTOR4& position) =
      [](int32_t, const hxgl::S_VECTOR4&) {};
  // The battle told an event ended: its mode-state refresh and its event
  // queue run once with the event bit. Awaits the battle scene's services.
  void (*runBattleEventEnd)() = [] {};
  // The residence's notice byte set, so the residence looks again at what
  // the event changed. Awaits the realm residence.
  void (*setResidenceNotice)() = [] {};
  // The post-effect parameter block the scene's focus goes to; null while
  // no renderer runs. Awaits the renderer's post-effect parameters.
  PostEffectParamBlock* (*postEffectParams)() = []() -> PostEffectParamBlock* { return nullptr; };
  // The quality table's value of (level, item); 0 while none is loaded.
  // The application's GetQualityTableValue is not installed here yet.
  int32_t (*qualityValue)(int32_t level, int32_t item) = [](int32_t, int32_t) { return 0; };
};

// The set in place: the installed one, else the defaults.
const RealmEventServices& GetRealmEventServices();
// Null puts the defaults back. The set must outlive its installation.
void InstallRealmEventServices(const RealmEventServices* services);
