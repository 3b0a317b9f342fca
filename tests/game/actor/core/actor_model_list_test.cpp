// The model-module list: registration takes the first empty entry and
// refuses once the list is full, and the walk reaches every module up to
// the first empty entry.

#include "game/actor/core/actor_model_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/actor/core/act_module_model_base.h"

namespace {

class FinishCountingModel : public CActModuleModelBase {
 public:
  void FinishFrame() override { ++finished; }
  int32_t finished = 0;
};

struct ModelList {
  CActModuleModelBase* entries[kDrawableLimit + 1] = {};
};

TEST(ActorModelList, RegistrationFillsFromTheStartAndRefusesWhenFull) {
  auto list = std::make_unique<ModelList>();
  std::vector<FinishCountingModel> models(kDrawableLimit + 1);
  for (int32_t i = 0; i < kDrawableLimit; ++i) ASSERT_EQ(RegisterModelModule(list->entries, &models[i]), i);
  // The 1,351st gets the limit and the end entry stays empty.
  EXPECT_EQ(RegisterModelModule(list->entries, &models[kDrawableLimit]), kDrawableLimit);
  EXPECT_EQ(list->entries[kDrawableLimit], nullptr);
  EXPECT_EQ(list->entries[kDrawableLimit - 1], &models[kDrawableLimit - 1]);

  ForEachModelModule(list->entries);
  for (int32_t i = 0; i < kDrawableLimit; ++i) ASSERT_EQ(models[i].finished, 1) << i;
  EXPECT_EQ(models[kDrawableLimit].finished, 0);
}

TEST(ActorModelList, AnEmptiedEntryIsTakenAgainAndEndsTheWalk) {
  auto list = std::make_unique<ModelList>();
  FinishCountingModel a, b, c;
  RegisterModelModule(list->entries, &a);
  RegisterModelModule(list->entries, &b);
  list->entries[1] = nullptr;
  EXPECT_EQ(RegisterModelModule(list->entries, &c), 1);
  list->entries[1] = nullptr;
  list->entries[2] = &b;  // past the gap: not reached
  ForEachModelModule(list->entries);
  EXPECT_EQ(a.finished, 1);
  EXPECT_EQ(b.finished, 0);
}

TEST(ActorModelList, NoListOrNoModuleStoresNothing) {
  auto list = std::make_unique<ModelList>();
  FinishCountingModel a;
  EXPECT_EQ(RegisterModelModule(list->entries, nullptr), kDrawableLimit);
  EXPECT_EQ(list->entries[0], nullptr);
  EXPECT_EQ(RegisterModelModule(nullptr, &a), kDrawableLimit);
  ForEachModelModule(nullptr);
}

}  // namespace
