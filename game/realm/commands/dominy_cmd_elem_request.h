#pragma once
// CDominyCmdElemRequest (step kind 8): the player takes one of the
// requests offered in his land or its neighbours through the request
// selection window; the request id (0..191) is what the step decides.
//
// Threads: the thread that steps the residence screens.

#include <cstdint>

#include "game/realm/commands/dominy_cmd_elem_base.h"
#include "game/realm/screens/request_sel_window.h"

inline constexpr int32_t kRequestStepClassKind = 8;
// The result slot the request goes into.
inline constexpr int32_t kRequestExtraId = 2;

class CDominyCmdElemRequest : public CDominyCmdElemBase {
 public:
  CDominyCmdElemRequest() : CDominyCmdElemBase(kRequestStepClassKind) {}

  // The window registered, set up, with the step as both its listeners.
  void SetUp() override;
  // The window opened (its land scan) and focused.
  void Activate() override;

  // The confirmed request into extraIds[2] (ids outside 0..191 are not
  // taken), the window closed and the step confirmed.
  void OnAccept();
  // The window closed and the step left.
  void OnCancel();

  CDominyRequestSelWindow window;
};
