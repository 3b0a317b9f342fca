// The weapon lists' primitive groups: each is one run that the draw list
// can walk from its first primitive to its end, in member order.

#include "game/ui/list_prim_groups.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The primitives met walking Next() from `first` until `end`; stops early
// (and the test fails) when a step lands past the end.
std::vector<const void*> Walk(CPrim* first, const void* end) {
  std::vector<const void*> met;
  IOverlayPrim* prim = first;
  while (static_cast<const void*>(prim) < end && met.size() < 64) {
    met.push_back(prim);
    prim = prim->Next();
  }
  EXPECT_EQ(static_cast<const void*>(prim), end) << "the walk ends exactly at the group's end";
  return met;
}

template <typename Group>
const void* EndOf(const Group& group) {
  return reinterpret_cast<const uint8_t*>(&group) + sizeof(Group);
}

TEST(ListPrimGroups, EachGroupIsOneRunInMemberOrder) {
  EquipWeaponPrimGroup equip;
  const std::vector<const void*> equipWant = {&equip.leading[0], &equip.leading[1], &equip.name,
                                              &equip.mark,       &equip.trailing[0], &equip.trailing[1],
                                              &equip.trailing[2], &equip.trailing[3]};
  EXPECT_EQ(Walk(&equip.leading[0], EndOf(equip)), equipWant);

  WeaponTypePrimGroup type;
  const std::vector<const void*> typeMet = Walk(&type.first[0], EndOf(type));
  int32_t total = 0;
  for (const int32_t run : kWeaponTypeGroupRuns) total += run;
  ASSERT_EQ(static_cast<int32_t>(typeMet.size()), total);
  EXPECT_EQ(typeMet[3], &type.second[0]);
  EXPECT_EQ(typeMet[11], &type.third[0]);
  EXPECT_EQ(typeMet[15], &type.fourth[0]);

  WeaponListPrimGroup line;
  const std::vector<const void*> lineWant = {&line.leading, &line.name,     &line.mark,  &line.icons[0], &line.icons[1],
                                             &line.icons[2], &line.icons[3], &line.value, &line.trailing};
  EXPECT_EQ(Walk(&line.leading, EndOf(line)), lineWant);

  WeaponListFramePrimGroup index;
  const std::vector<const void*> indexMet = Walk(&index.frame, EndOf(index));
  ASSERT_EQ(indexMet.size(), 9u);
  EXPECT_EQ(indexMet[1], &index.sprites[0]);
  EXPECT_EQ(indexMet[4], &index.labels[0]);
}

}  // namespace
