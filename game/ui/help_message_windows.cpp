/*
 * Draws one line of help text in a frame sized to fit it, asking a virtual call for the text at
 * each draw.
 */
#include "game/ui/help_message_windows.h"

#include "game/data/tables/text_tables.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/window_sheet.h"

CHelpMessageWindowBase::~CHelpMessageWindowBase() {
  help.text.Reset();
  help.frame.Reset();
}

void CHelpMessageWindowBase::DrawContents() {
  const char* text = HelpText();
  if (text == nullptr) {
    help.frame.SetHidden(true);
    help.text.SetHidden(true);
  } else {
    TextLayoutContext context{};
    SetTextStyle(&context, TextPoint{x + kHelpTextInset, y + kHelpTextInset}, TextPoint{kHelpGlyph, kHelpGlyph},
                 kHelpTextColour, 0, 0);
    // Laid out before the frame, whose width needs the returned character count: ten characters
    // give 22 x 10 + 14 = 234 units.
    const int32_t characters = help.text.SetString(&context, text, false, 0.0f);
    help.text.SetHidden(false);
    SetupSheetSprite152(&help.frame, Point2D{x, y},
                        Point2D{kHelpGlyph * static_cast<float>(characters) + 2.0f * kHelpTextInset,
                                kHelpFrameHeight});
  }
  if (!Is2DDrawListFull()) PushDrawEntry(&help.frame, &help + 1, kDrawLayerAll);
}

const char* CSubOneLineHelpMessageWindow::HelpText() const {
  return textId < 0 ? nullptr : GetSystemText(textId);
}

const char* CSubKeyHelpMessageWindow::HelpText() const {
  // Key 5 reads row 2595, for example; a negative key yields null, which hides both primitives.
  return key < 0 ? nullptr : GetSystemText(kKeyHelpFirstRow + key);
}
