#pragma once
// The one-line help windows of the menu screens: a framed text on the menu
// window base. Each screen sets its own text (by row id, -1 none) and
// places the frame; the three kinds differ in the keys their screens show
// beside the text.

#include <cstdint>

#include "game/ui/dominy_window.h"
#include "game/ui/framed_text_prim.h"

class CHelpMessageWindowBase : public CDominyWindowBase {
 public:
  FramedTextPrim help;
  int32_t textId = -1;
};

class CSubOneLineHelpMessageWindow : public CHelpMessageWindowBase {};
class CSubStrKeyHelpMessageWindow : public CHelpMessageWindowBase {};
class CSubKeyHelpMessageWindow : public CHelpMessageWindowBase {};
