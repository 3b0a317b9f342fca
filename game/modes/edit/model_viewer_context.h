#pragma once
// ModelViewerContext: what the menu scene's model viewer shows: whether the
// model is on show, the officer (0..2102; any other value: no officer) and
// the costume the officer wears there. One per process; the screens that
// show a model write it and read it back to decide whether a change needs
// a new model.
//
// Only the record is here so far; the designers' operations on it (the
// person shown, the content-loaded query) come with the edit mode.
//
// Threads: the thread that steps the screen.

#include <cstdint>

inline constexpr int32_t kViewerLastOfficer = 2102;

struct ModelViewerContext {
  uint8_t visible = 0;
  int32_t officerId = -1;
  int32_t costume = -1;
};

// The process-wide context; never null.
ModelViewerContext* GetModelViewerContext();
// Whether the context names an officer (0..2102).
bool IsViewerOfficerShown(const ModelViewerContext* viewer);
