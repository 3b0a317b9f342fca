// The arms behaviour's aim commands: which mode each type and flag enters,
// what they set, and the reset and stop.

#include "game/actor/behaviour/act_module_behavior_arms.h"

#include <gtest/gtest.h>

#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_services.h"

namespace {

TEST(ActModuleBehaviorArmsTest, AimCommandsEnterTheirModes) {
  struct Case {
    int32_t type;
    bool flag;
    int32_t mode;
    float range, targetY, pitch, yaw;
  } const cases[] = {
      {0, true, ARMS_AIM_AUTO_YAW, 2000.0f, 10.0f, 0.3f, 0.4f},
      {0, false, ARMS_AIM_RANGE_MOVE, 2000.0f, 10.0f, 0.3f, 0.4f},
      {1, true, ARMS_AIM_AUTO_YAW_PITCH, 500.0f, 210.0f, 0.3f, 0.4f},
      {1, false, ARMS_AIM_ANGLE_MOVE, 500.0f, 10.0f, 0.0f, 0.0f},
      {3, false, ARMS_AIM_RANGE_SECOND, 2000.0f, 10.0f, 0.3f, 0.4f},
      // Type 2, type 3 with the flag and -1 leave the aim as it is.
      {3, true, ARMS_AIM_ANGLE_SECOND, 500.0f, 10.0f, 0.3f, 0.4f},
      {2, false, ARMS_AIM_ANGLE_SECOND, 500.0f, 10.0f, 0.3f, 0.4f},
      {-1, true, ARMS_AIM_ANGLE_SECOND, 500.0f, 10.0f, 0.3f, 0.4f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.flag);
    CActModuleBehaviorArms arms;
    arms.aimMode = ARMS_AIM_ANGLE_SECOND;
    arms.range = 500.0f;
    arms.pitch = 0.3f;
    arms.yaw = 0.4f;
    const hxgl::S_VECTOR4 target{1.0f, 10.0f, 3.0f, 1.0f};
    arms.SetAimTarget(&target);
    arms.AimCommand(c.type, c.flag);
    EXPECT_EQ(arms.aimMode, c.mode);
    EXPECT_EQ(arms.range, c.range);
    EXPECT_EQ(arms.GetAimTarget().y, c.targetY);
    EXPECT_EQ(arms.GetAimTarget().x, 1.0f);
    EXPECT_EQ(arms.pitch, c.pitch);
    EXPECT_EQ(arms.GetAimYaw(), c.yaw);
  }
}

TEST(ActModuleBehaviorArmsTest, ResetClearsTheAimAndStopIdlesIt) {
  CActModuleBehaviorArms arms;
  EXPECT_EQ(arms.aimMode, ARMS_AIM_NONE);
  EXPECT_EQ(arms.GetAimTarget().w, 1.0f);
  const hxgl::S_VECTOR4 target{5.0f, 6.0f, 7.0f, 1.0f};
  arms.SetAimTarget(&target);
  arms.AimCommand(1, false);
  arms.yaw = 1.0f;
  arms.pitch = -0.5f;
  arms.StopAim();
  EXPECT_EQ(arms.aimMode, ARMS_AIM_IDLE);
  EXPECT_EQ(arms.GetAimYaw(), 1.0f);  // stopping keeps the aim
  arms.Reset();
  EXPECT_EQ(arms.aimMode, ARMS_AIM_NONE);
  EXPECT_EQ(arms.yaw, 0.0f);
  EXPECT_EQ(arms.pitch, 0.0f);
  EXPECT_EQ(arms.range, 0.0f);
  EXPECT_EQ(arms.GetAimTarget().x, 0.0f);
  EXPECT_EQ(arms.GetAimTarget().w, 1.0f);
}

// A status that names its character; character 7 operates siege arms
// (byte 61 of its master row has bit 0x10), character 8 does not, and
// character 9 has no master row.
class ArmsStartStatus : public CActModuleStatusBase {
 public:
  explicit ArmsStartStatus(int32_t chara) : chara_(chara) {}
  int32_t GetCharaId() override { return chara_; }

 private:
  int32_t chara_;
};

bool ArmsStartMasterWords(int32_t character, int16_t out[36]) {
  if (character != 7 && character != 8) return false;
  for (int32_t i = 0; i < 36; ++i) out[i] = 0;
  // Byte 60 (the low byte of word 30) carries noise that must not count.
  out[30] = static_cast<int16_t>(character == 7 ? 0x10FF : 0xEFFF);
  return true;
}

TEST(ActModuleBehaviorArmsTest, StartIdlesTheAimAndMarksArmsOperators) {
  ActorServices services;
  services.officerMasterWords = &ArmsStartMasterWords;
  InstallActorServices(&services);
  struct Case {
    int32_t chara;
    bool marked;
  } const cases[] = {{7, true}, {8, false}, {9, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chara);
    ArmsStartStatus status(c.chara);
    CActModuleBehaviorArms arms;
    arms.status = &status;
    arms.Start();
    EXPECT_EQ(arms.aimMode, ARMS_AIM_IDLE);
    EXPECT_EQ((status.SecondFlags() & 0x400u) != 0, c.marked);
    EXPECT_EQ(status.FirstFlags(), 0u);
  }
  InstallActorServices(nullptr);
}

}  // namespace
