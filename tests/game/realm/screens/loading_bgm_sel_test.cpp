// The loading-music selection's activation: it takes the screen's help
// message and forgets its last outcome.

#include "game/realm/screens/loading_bgm_sel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/ui/ui_services.h"
#include "tests/support/scoped_services.h"

namespace {

std::vector<int32_t> g_owners;

TEST(LoadingBgmSel, ActivationTakesMessageOwner17AndClearsTheOutcome) {
  ScopedServices<&GetUiServices, &InstallUiServices> services;
  g_owners.clear();
  services->setCurrentMessageOwner = [](int32_t id, bool) { g_owners.push_back(id); };
  CDMYLoadingBgmSel window;
  window.chosen = 1;
  window.left = 1;
  window.Activate(kTransitionFadeIn);
  EXPECT_EQ(g_owners, std::vector<int32_t>{17});
  EXPECT_EQ(window.chosen, 0);
  EXPECT_EQ(window.left, 0);
  EXPECT_EQ(window.showPart.kind, kTransitionFadeIn);
}

}  // namespace
