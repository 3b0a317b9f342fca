#include "game/data/state/info_menu_shared.h"

InfoMenuShared& GetInfoMenuShared() {
  static InfoMenuShared shared{};
  return shared;
}

void ResetInfoMenuShared() {
  InfoMenuShared& shared = GetInfoMenuShared();
  for (int32_t i = 0; i < kInfoMenuSharedWords - 1; ++i) shared.words[i] = 0;
  shared.words[kInfoMenuSharedWords - 1] = kInfoMenuSharedStart;
}
