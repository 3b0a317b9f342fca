#pragma once
// CReqBtlDetail_: the battle summary panel of a direction scene, opened by
// the line that announces a battle with a question and closed with that
// line's other panels. Like the still picture it draws nothing of its own
// yet: what it shows of the coming battle has no layout of its own.

#include "game/ui/dominy_window.h"

class CReqBtlDetail_ : public CDominyWindowBase {
 public:
  CReqBtlDetail_() : CDominyWindowBase(false) {}
  void DrawContents() override {}
};
