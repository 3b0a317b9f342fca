#include "game/actor/model/model_look_queries.h"

#include <gtest/gtest.h>

#include <cstring>

#include "game/actor/core/actor_services.h"
#include "tests/support/scoped_services.h"

namespace {

// The world the queries read: one officer record, a colour table of a few
// entries, a set of usable colour ids and a set of registered items.
struct LookWorld {
  ActorEditOfficerLook officer;
  bool officerPresent = true;
  uint32_t registeredItem = 0;
  int32_t usableColour = -1;
};
LookWorld* gWorld = nullptr;

class ModelLookQueriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gWorld = &world_;
    services_->lookColourEntry = [](int32_t index, uint8_t rgb[3]) {
      if (index != 3) return false;
      rgb[0] = 255;
      rgb[1] = 128;
      rgb[2] = 0;
      return true;
    };
    services_->characterLookColourIndex = [](int32_t row) -> int32_t { return row == 10 ? 3 : -1; };
    services_->editOfficerLook = [](int32_t index, ActorEditOfficerLook* out) {
      if (index != 5 || !gWorld->officerPresent) return false;
      *out = gWorld->officer;
      return true;
    };
    services_->isLookColourUsable = [](int32_t id) { return id == gWorld->usableColour; };
    services_->isDlcItemRegistered = [](uint32_t item) { return item == gWorld->registeredItem; };
  }
  void TearDown() override { gWorld = nullptr; }

  LookWorld world_;
  ScopedServices<&GetActorServices, &InstallActorServices> services_;
};

void ExpectColour(const hxgl::S_VECTOR4& c, float r, float g, float b, float a) {
  EXPECT_FLOAT_EQ(c.x, r);
  EXPECT_FLOAT_EQ(c.y, g);
  EXPECT_FLOAT_EQ(c.z, b);
  EXPECT_FLOAT_EQ(c.w, a);
}

TEST_F(ModelLookQueriesTest, LookColoursScaleTheTableBytesAndFallBackToWhite) {
  ExpectColour(GetLookColour(3), 1.0f, 128.0f / 255.0f, 0.0f, 1.0f);
  EXPECT_NEAR(GetLookColour(3).y, 0.50196f, 1e-5f);
  ExpectColour(GetLookColour(4), 1.0f, 1.0f, 1.0f, 1.0f);
  ExpectColour(GetLookColour(-1), 1.0f, 1.0f, 1.0f, 1.0f);
  ExpectColour(GetCharacterLookColour(10), 1.0f, 128.0f / 255.0f, 0.0f, 1.0f);
  ExpectColour(GetCharacterLookColour(11), 1.0f, 1.0f, 1.0f, 1.0f);
}

TEST_F(ModelLookQueriesTest, PartColourIsCopiedOrWhite) {
  hxgl::S_VECTOR4 out{0.0f, 0.0f, 0.0f, 0.0f};
  FetchCharaPartColour(0, 1, 4, &out);
  ExpectColour(out, 1.0f, 1.0f, 1.0f, 1.0f);

  services_->charaPartColour = [](int32_t source, int32_t character, int32_t part, hxgl::S_VECTOR4* colour) {
    if (source != 2 || character != 7 || part != 4) return false;
    *colour = {0.25f, 0.5f, 0.75f, 1.0f};
    return true;
  };
  FetchCharaPartColour(2, 7, 4, &out);
  ExpectColour(out, 0.25f, 0.5f, 0.75f, 1.0f);
  FetchCharaPartColour(2, 7, 5, &out);
  ExpectColour(out, 1.0f, 1.0f, 1.0f, 1.0f);
  FetchCharaPartColour(2, 7, 4, nullptr);  // nothing to write to
}

TEST_F(ModelLookQueriesTest, ColourVariationNeedsAnAllowedIdOfTheBodyRowAndAUsableEntry) {
  struct Case {
    uint32_t flags;
    int32_t colourId;
    uint32_t registeredItem;
    int32_t usableColour;
    bool expected;
  };
  const Case cases[] = {
      {0x2, 12, 0, 12, true},            // a fixed colour with a usable entry
      {0x0, 12, 0, 12, true},            // the other body row has its colours too
      {0x0, 65, 0, 65, true},
      {0x0, 66, 0, 66, false},           // 66 and 67 are not colours of that row
      {0x0, 67, 0, 67, false},
      {0x2, 66, 0, 66, true},
      {0x0, 68, 7747 + 68, 68, true},    // its add-on colours are items from 7,747
      {0x0, 68, 7879 + 68, 68, false},
      {0x0, 199, 7747 + 199, 199, true},
      {0x0, 200, 0, 200, true},
      {0x0, 12, 0, 13, false},           // the entry is not usable
      {0x2, 12, 0, 13, false},           // the entry is not usable
      {0x2, 67, 0, 67, true},            // last fixed id below the add-ons
      {0x2, 68, 0, 68, false},           // an add-on colour not registered
      {0x2, 68, 7879 + 68, 68, true},    // registered
      {0x2, 68, 7747 + 68, 68, false},   // the other item base does not count with the flag
      {0x2, 199, 7879 + 199, 199, true},
      {0x2, 200, 0, 200, true},          // past the add-on block
      {0x2, -1, 0, -1, false},           // no colour id
  };
  for (const Case& c : cases) {
    world_.officer.flags = c.flags;
    world_.officer.colourId = c.colourId;
    world_.registeredItem = c.registeredItem;
    world_.usableColour = c.usableColour;
    EXPECT_EQ(HasColourVariation(5), c.expected) << "flags " << c.flags << " id " << c.colourId;
  }
  world_.officer.flags = 0x2;
  world_.officer.colourId = 12;
  world_.usableColour = 12;
  EXPECT_FALSE(HasColourVariation(6));  // no such record
  world_.officerPresent = false;
  EXPECT_FALSE(HasColourVariation(5));
}

TEST_F(ModelLookQueriesTest, PartModelClassesFollowTheResourceIdRanges) {
  // The model sits in look slot 16, 17 or 18 (0, 1, 2); the others are empty.
  struct Case {
    int32_t kind;
    int32_t slot;
    int32_t model;
    bool expected;
  };
  const Case cases[] = {
      {1, 0, 23663, false}, {1, 0, 23664, true},  {1, 0, 50000, true},  {1, 0, -1, false},
      {2, 1, 23663, false}, {2, 1, 23664, true},  {2, 1, 23770, true},  {2, 1, 23771, false},
      // kind 2 also takes the third slot's range
      {2, 2, 43468, false}, {2, 2, 43469, true},  {2, 2, 43540, true},  {2, 2, 43541, false},
      {2, 1, 43469, false}, {2, 2, 23664, false},
      {3, 2, 23770, false}, {3, 2, 23771, true},  {3, 2, 43541, true},  {3, 2, 43590, true},
      {3, 2, 20000, false}, {3, 2, -1, false},
  };
  for (const Case& c : cases) {
    world_.officer.slotModel[0] = world_.officer.slotModel[1] = world_.officer.slotModel[2] = -1;
    world_.officer.slotModel[c.slot] = c.model;
    EXPECT_EQ(IsPartModelClass(5, c.kind), c.expected)
        << "kind " << c.kind << " slot " << c.slot << " model " << c.model;
  }
  // Each kind reads its own slot only.
  world_.officer.slotModel[0] = 30000;
  world_.officer.slotModel[1] = -1;
  world_.officer.slotModel[2] = -1;
  EXPECT_TRUE(IsPartModelClass(5, 1));
  EXPECT_FALSE(IsPartModelClass(5, 2));
  EXPECT_FALSE(IsPartModelClass(5, 3));

  world_.officer.colourId10 = 9;
  world_.usableColour = 9;
  EXPECT_TRUE(IsPartModelClass(5, 4));
  world_.usableColour = 8;
  EXPECT_FALSE(IsPartModelClass(5, 4));
  for (int32_t kind : {0, 5, -1}) EXPECT_FALSE(IsPartModelClass(5, kind)) << kind;
  world_.officerPresent = false;
  EXPECT_FALSE(IsPartModelClass(5, 1));
}

}  // namespace
