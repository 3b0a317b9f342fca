/*
 * Checks that the initialisers of two collision records set each field compared below, without
 * relying on what the memory held before. Each record is first filled with the byte 0x3C, so a
 * field the initialiser skipped would keep a value that matches none of the expected ones. The
 * comparisons are exact, which suits constants stored without arithmetic. Both initialisers must
 * also accept null.
 */
#include "game/actor/collision/contact_record.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

void ExpectVector(const hxgl::S_VECTOR4& v, float x, float y, float z, float w, const char* what) {
  EXPECT_EQ(v.x, x) << what;
  EXPECT_EQ(v.y, y) << what;
  EXPECT_EQ(v.z, z) << what;
  EXPECT_EQ(v.w, w) << what;
}

TEST(ContactRecordTest, AContactStartsAtTheOriginUnrotatedAndEnabled) {
  ContactRecord record;
  std::memset(static_cast<void*>(&record), 0x3C, sizeof(record));
  InitContactRecord(&record);
  // The points start with w 0, while the rotations are the unit quaternion with w 1.
  ExpectVector(record.pointA, 0, 0, 0, 0, "first point");
  ExpectVector(record.rotationA, 0, 0, 0, 1, "first rotation");
  ExpectVector(record.pointB, 0, 0, 0, 0, "second point");
  ExpectVector(record.rotationB, 0, 0, 0, 1, "second rotation");
  for (int32_t w : record.cleared) EXPECT_EQ(w, 0);
  const float factors[kContactFactorCount] = {1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.2f, 0.2f};
  for (int32_t i = 0; i < kContactFactorCount; ++i) EXPECT_EQ(record.factors[i], factors[i]) << "factor " << i;
  EXPECT_EQ(record.flag, 0);
  EXPECT_EQ(record.link, nullptr);
  EXPECT_EQ(record.enabled, 1);
  InitContactRecord(nullptr);
}

TEST(ContactRecordTest, ACollisionSlotStartsEmptyWithUnitScale) {
  CollisionSlotRecord slot;
  std::memset(static_cast<void*>(&slot), 0x3C, sizeof(slot));
  InitCollisionSlot(&slot);
  ExpectVector(slot.rotation, 0, 0, 0, 1, "rotation");
  for (int32_t w : slot.cleared) EXPECT_EQ(w, 0);
  EXPECT_EQ(slot.scale, 1.0f);
  for (int32_t w : slot.cleared2) EXPECT_EQ(w, 0);
  EXPECT_EQ(slot.index, -1);
  InitCollisionSlot(nullptr);
}

}  // namespace
