#pragma once
// CDominyCmdBase: the base of every realm command object (an action of the
// realm turn: a player's choice from the strategy menu, or one the turn
// itself raises). So far the part the shared screen pieces read: the
// command's kind and state bytes and its outcome; the element results, the
// reward and follow-up records, the factory and the success roll come with
// the command rules.
//
// Threads: the thread that steps the realm turn; nothing is locked.

#include <cstdint>

class CDominyCmdBase {
 public:
  explicit CDominyCmdBase(int32_t kind_) : kind(kind_) {}
  virtual ~CDominyCmdBase() = default;
  CDominyCmdBase(const CDominyCmdBase&) = delete;
  CDominyCmdBase& operator=(const CDominyCmdBase&) = delete;

  // Runs the command's interaction; every command class supplies its own.
  virtual void Execute() {}
  // The outcome byte. A command that decides its success elsewhere (the
  // selection, diplomacy) answers from that decision instead.
  virtual bool IsSucceeded() const { return succeeded != 0; }

  int32_t kind = 0;        // 0..18
  int32_t commandId = 0;   // command definition row 0..99
  int32_t parameter = 0;
  uint8_t ended = 0;
  uint8_t cancelled = 0;
  uint8_t succeeded = 1;   // the success roll's outcome
};
