#pragma once
// The realm turn's own simple commands: the turn start (raised by no
// request), the turn end (request 12) and the message command.
//
// Threads: the thread that steps the realm turn.

#include <cstdint>

#include "game/realm/dominy_cmd_base.h"

inline constexpr int32_t kCommandKindSelect = 0;
inline constexpr int32_t kCommandKindTurnStart = 2;
inline constexpr int32_t kCommandKindTurnEnd = 3;
inline constexpr int32_t kCommandKindMessage = 6;
// The definition row whose result message the turn end shows.
inline constexpr int32_t kTurnEndCommandId = 57;

// Its Execute leaves the command running; the default resolution.
class CDominyCmdTurnStart : public CDominyCmdBase {
 public:
  CDominyCmdTurnStart() : CDominyCmdBase(kCommandKindTurnStart) {}
};

// Ends at once; resolving it pays nothing and applies nothing.
class CDominyCmdTurnEnd : public CDominyCmdBase {
 public:
  CDominyCmdTurnEnd() : CDominyCmdBase(kCommandKindTurnEnd) { commandId = kTurnEndCommandId; }
  void Execute() override { ended = 1; }
  void Resolve() override {}
};

// Ends at once and asks for the follow-up window with its notice.
class CDominyCmdMessage : public CDominyCmdBase {
 public:
  CDominyCmdMessage() : CDominyCmdBase(kCommandKindMessage) {}
  void Execute() override {
    ended = 1;
    wantsFollowUpWindow = 1;
  }
};
