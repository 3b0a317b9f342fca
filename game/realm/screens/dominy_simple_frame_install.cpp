/*
 * Copies the installed mode services into a static record, which must outlive the call because its
 * address is installed, and wraps dominyStep; a second run would make the wrapper its own
 * fallback.
 */
#include "game/realm/screens/dominy_simple_frame_install.h"

#include "game/app/mode_services.h"
#include "game/realm/screens/dominy_simple_frames.h"

namespace {

ModeServices g_simpleFrameModes;
int32_t (*g_simpleFrameOtherStep)(int32_t) = nullptr;

int32_t SimpleFrameDominyStep(int32_t step) { return RunDominySimpleFrameStep(step, g_simpleFrameOtherStep); }

}  // namespace

void InstallDominySimpleFrames() {
  g_simpleFrameModes = GetModeServices();
  g_simpleFrameOtherStep = g_simpleFrameModes.dominyStep;
  g_simpleFrameModes.dominyStep = &SimpleFrameDominyStep;
  InstallModeServices(&g_simpleFrameModes);
}
