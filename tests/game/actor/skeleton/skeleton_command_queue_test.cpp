// The skeleton command queue: recording into the buffer, bone-operation
// hand-over, the flush into a real model command channel (items split by
// opcode bytes, Save and Load between them, operands), the direct appends.

#include "game/actor/skeleton/skeleton_command_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/core/threads/model_object_channel.h"
#include "engine/core/threads/model_object_commands.h"
#include "engine/physics/cloth/cloth_object.h"
#include "engine/physics/cloth/cloth_set.h"
#include "engine/scene/model_attachment.h"
#include "engine/scene/model_object.h"
#include "game/actor/skeleton/actor_motion_handle.h"
#include "game/actor/skeleton/bone_operation_list.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/support/test_allocator.h"

namespace {

using hxgl::ModelObjectItemHeader;

// One item read back from the channel's write buffer.
struct SkqItem {
  // The two vectors run in parallel: records[i] is where the operands of opcodes[i] begin. The
  // pointers lead into the channel's write buffer and are not copies, so read them before that
  // buffer is rewound or the channel destroyed.
  std::vector<uint8_t> opcodes;
  std::vector<const uint8_t*> records;
};

// Node matrices the cloth captures point at.
class SkqAttachment : public hxgl::IModelAttachment {
 public:
  // The modulo keeps any node number inside the four matrices, so node 5 reads the same matrix as
  // node 1.
  void GetNodeMatrix(uint32_t node, hxgl::S_MATRIX44* out) const override { *out = matrices[node % 4]; }
  void GetNodeInverseMatrix(uint32_t node, hxgl::S_MATRIX44* out) const override { *out = matrices[node % 4]; }
  void MultiplyByNodeMatrix(uint32_t, hxgl::S_MATRIX44* out, const hxgl::S_MATRIX44* m) const override { *out = *m; }
  void GetNodeState(uint32_t node, hxgl::S_MATRIX44* out) const override { *out = matrices[node % 4]; }
  // Hands out an address inside this object. The tests tell captures apart by comparing that
  // address, so the attachment has to stay in place while a cloth refers to it.
  hxgl::S_MATRIX44* GetNodeMatrixPointer(uint32_t node) override { return &matrices[node % 4]; }
  hxgl::S_MATRIX44 matrices[4] = {};
};

// A mass-spring cloth without particles that counts its published results.
class SkqCloth : public hxgl::CClothObject {
 public:
  // Builds the cloth in place in a block taken through the set, sized for the class plus a tail
  // for zero particles. The size AllocateBlock reports goes on to the constructor, and a failed
  // allocation gives null.
  static SkqCloth* Make(hxgl::ClothSet* set, hxgl::IModelAttachment* owner, int32_t node) {
    uint32_t size = 0;
    void* block = AllocateBlock(set, sizeof(SkqCloth), TailSizeFor(0), &size);
    return block == nullptr ? nullptr : new (block) SkqCloth(size, set, owner, node);
  }
  void Update(float, const hxgl::ClothPoseSnapshot*) override {}
  // Counting the calls lets a test see that a step was started without any simulation behind it.
  void PublishResult() override { ++published; }
  int32_t published = 0;

 private:
  SkqCloth(uint32_t size, hxgl::ClothSet* set, hxgl::IModelAttachment* owner, int32_t node)
      : CClothObject(size, sizeof(SkqCloth), set, nullptr, owner, node, nullptr) {}
};

// A cloth set built by hand: cloth 0 is shown, cloth 1 masked out in
// variation 7, the skeleton index of the fixture's items, which the worker
// steps the set with (the model itself shows variation 0, where cloth 1
// would show); with `bones` it also lists a ponytail (its entry null), so
// its step writes bones into the palette.
struct SkqClothSet {
  // The set gets its allocator, owner and arrays before Make is called, because Make passes the
  // set on to AllocateBlock and to the cloth constructor.
  explicit SkqClothSet(bool bones) {
    set.allocator = &allocator;
    set.owner = &model;
    set.cloths = cloths;
    set.clothCount = 2;
    set.ponytails = ponytails;
    set.ponytailCount = bones ? 1 : 0;
    // The two cloths sit on different nodes, 1 and 2, so a captured pointer to matrices[1] can
    // only have come from the shown one.
    shown = SkqCloth::Make(&set, &attachment, 1);
    masked = SkqCloth::Make(&set, &attachment, 2);
    // Bit 7 stands for variation 7, the skeletonIndex SetUp gives the binding. Changing one
    // without the other would make the masked cloth capture as well.
    masked->skipMask = 1u << 7;
    cloths[0] = shown;
    cloths[1] = masked;
  }
  // The destructor body runs before the members are destroyed, so the cloths are released while
  // the allocator and the attachment still exist.
  ~SkqClothSet() { set.ReleaseObjects(); }
  // The node matrix the cloth's last capture points at (null: none).
  static const hxgl::S_MATRIX44* Captured(const SkqCloth* cloth) { return cloth->GetSnapshotBuffer(0)->clothNodeMatrix; }

  TestAllocator allocator;
  hxgl::CModelObject model;
  SkqAttachment attachment;
  hxgl::CClothObject* cloths[2] = {};
  hxgl::CPonytailObject* ponytails[1] = {};
  hxgl::ClothSet set{};
  SkqCloth* shown = nullptr;
  SkqCloth* masked = nullptr;
};

// Tests record commands into context_, flush them into channel_ and decode what arrived with
// Items(). A flush clears the context's model, so a test that flushes again has to set
// context_.model before that next flush.
class SkeletonQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hxgl::ModelObjectCounts counts{};
    counts.items = 8;
    for (uint32_t& c : counts.commands) c = 32;
    const hxgl::ModelObjectThreadSettings settings{nullptr, 0, 0};
    // The fifth argument, the command table, is null here because most tests only read the write
    // buffer back. The test that lets the worker run commands builds its own channel with a table.
    channel_ = hxgl::CModelObjectChannel::Create(nullptr, &counts, nullptr, &settings, nullptr, nullptr);
    ASSERT_NE(channel_, nullptr);
    context_.channels[0] = channel_;
    // Save and Load copy the pose through this area when a flush spreads over several items. The
    // split test expects a Load to name exactly this address.
    context_.saveBuffers[0] = saveArea_;
    ClearModelChannelLoads(&context_.loads, 1);
    context_.buffer = buffer_;
    context_.capacity = sizeof(buffer_);
    // This index serves twice: Items() checks it in every header, and the cloth sets use it as the
    // variation that masks out their second cloth.
    binding_.header.skeletonIndex = 7;
    binding_.header.attachmentExtraIndex = -1;
    context_.model = &binding_;
  }
  void TearDown() override {
    // The channel is null when SetUp failed to create it, and after the worker test, which
    // destroys the channel itself.
    if (channel_ != nullptr) channel_->Destroy();
  }

  // Walks the write buffer from its start. Items lie back to back, each a header followed by one
  // record per opcode, and since a record's length depends on its opcode, the position of a record
  // is found by adding up the sizes before it.
  std::vector<SkqItem> Items() const {
    std::vector<SkqItem> items;
    const hxgl::ModelObjectBufferHeader& side = *channel_->GetWriteBuffer();
    uint32_t offset = 0;
    for (uint32_t i = 0; i < side.count; ++i) {
      ModelObjectItemHeader header;
      // Copying the bytes out avoids reading a header through a pointer that may not be aligned
      // for it.
      std::memcpy(&header, side.start + offset, sizeof(header));
      EXPECT_EQ(header.skeletonIndex, 7) << "every item names the recorded model object";
      SkqItem item;
      const uint8_t* record = side.start + offset + sizeof(header);
      for (uint32_t c = 0; c < hxgl::ModelObjectItemCommandCount(header); ++c) {
        item.opcodes.push_back(header.commands[c]);
        item.records.push_back(record);
        record += hxgl::ModelObjectRecordSize(header.commands[c]);
      }
      // The item size has to agree with the header plus the records just walked, otherwise the
      // next header would be read from the wrong place.
      offset += hxgl::ModelObjectItemSize(header);
      items.push_back(item);
    }
    return items;
  }
  // Records n commands of one opcode each, which makes the item counts easy to predict. A failed
  // ASSERT here leaves only this helper, and the calling test goes on.
  void RecordDefaults(int n) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(RecordSkeletonCommand<CActMocOpEnqSkeletonApplyDefaultMotion>(&context_));
  }

  SystemArena system_;
  hxgl::CModelObjectChannel* channel_ = nullptr;
  SkeletonCommandContext context_;
  SkeletonModelBinding binding_;
  alignas(16) uint8_t buffer_[2048] = {};
  alignas(16) uint8_t saveArea_[256] = {};  // four bones of 48 bytes
};

TEST_F(SkeletonQueueTest, ARefusedItemDropsTheRestOfTheModelsCommands) {
  // A 22-command flush makes four items, the middle two carrying a Save and
  // a Load each. With room for the first and the last only, the second is
  // refused, and nothing may follow it: the last would load a pose the
  // refused item never saved.
  RecordDefaults(22);
  // This first flush is for measuring only: it shows how large the four items are, so that the
  // space for the second flush can be set exactly.
  FlushSkeletonCommands(&context_);
  hxgl::ModelObjectBufferHeader& side = *channel_->GetWriteBuffer();
  ASSERT_EQ(side.count, 4u);
  uint32_t sizes[4] = {};
  uint32_t at = 0;
  for (uint32_t& size : sizes) {
    ModelObjectItemHeader header;
    std::memcpy(&header, side.start + at, sizeof(header));
    size = hxgl::ModelObjectItemSize(header);
    at += size;
  }
  // The last item has to be smaller than the second. Then, once the first is in, the remaining
  // space would hold the last but not the second, and a count of 1 proves that the last was
  // dropped because of the refusal and not for lack of space.
  ASSERT_GT(sizes[1], sizes[3]);
  // Leaves free exactly the bytes of the first and last items, and the zeroed count makes the
  // check below see the second flush alone.
  side.used = side.capacity - (sizes[0] + sizes[3]);
  side.count = 0;
  context_.model = &binding_;
  RecordDefaults(22);
  FlushSkeletonCommands(&context_);
  EXPECT_EQ(side.count, 1u);
  // Commands that were dropped with the refused item are still removed from the buffer, so they
  // cannot turn up in a later flush.
  EXPECT_EQ(context_.commandCount, 0u);
  EXPECT_EQ(context_.used, 0u);
}

TEST_F(SkeletonQueueTest, FlushSplitsItemsByOpcodeBytes) {
  struct Case {
    int commands;
    std::vector<int> perItem;  // commands (not Save or Load) per item
  };
  // An item holds eight opcodes, and Save and Load take places too. Eight commands fit in one
  // item. Nine become 7 and a Save, then a Load and 2. Twenty-two become 7 and a Save, twice a
  // Load, 6 and a Save, then a Load and 3.
  for (const Case& c : {Case{8, {8}}, Case{9, {7, 2}}, Case{22, {7, 6, 6, 3}}, Case{1, {1}}}) {
    // Rewinds the write buffer so that Items() sees this case alone.
    channel_->GetWriteBuffer()->used = 0;
    channel_->GetWriteBuffer()->count = 0;
    context_.model = &binding_;
    RecordDefaults(c.commands);
    FlushSkeletonCommands(&context_);
    const std::vector<SkqItem> items = Items();
    ASSERT_EQ(items.size(), c.perItem.size()) << c.commands;
    for (size_t i = 0; i < items.size(); ++i) {
      const SkqItem& item = items[i];
      const bool first = i == 0;
      const bool last = i + 1 == items.size();
      EXPECT_LE(item.opcodes.size(), 8u);
      // Every item but the first has a Load added, and every item but the last a Save. For 22
      // commands the opcode counts are therefore 8, 8, 8 and 4.
      EXPECT_EQ(item.opcodes.size(), c.perItem[i] + (first ? 0 : 1) + (last ? 0 : 1)) << c.commands << " " << i;
      if (!first) {
        EXPECT_EQ(item.opcodes.front(), hxgl::MOC_POSE_COPY);
        hxgl::PoseCopyArgs load;
        std::memcpy(&load, item.records.front(), sizeof(load));
        // Save and Load share one opcode and differ in the direction operand: 0 loads the pose
        // from the buffer, 1 saves it there.
        EXPECT_EQ(load.direction, 0);
        EXPECT_EQ(load.buffer, saveArea_);
      }
      if (!last) {
        hxgl::PoseCopyArgs save;
        std::memcpy(&save, item.records.back(), sizeof(save));
        EXPECT_EQ(item.opcodes.back(), hxgl::MOC_POSE_COPY);
        EXPECT_EQ(save.direction, 1);
      }
    }
    EXPECT_EQ(context_.commandCount, 0u);
    EXPECT_EQ(context_.used, 0u);
    EXPECT_EQ(context_.model, nullptr);
  }
}

TEST_F(SkeletonQueueTest, ClothAndPaletteNeverPushesAnItemPastEightOpcodes) {
  // A set without ponytails needs two opcodes, the step and then the palette. A set with ponytails
  // needs one, the skinned step, which covers the palette as well.
  SkqClothSet plain(false);
  SkqClothSet bones(true);
  int palette = 0;
  binding_.palette = &palette;
  binding_.paletteModeA = 1;
  binding_.paletteModeB = 2;
  // Six one-opcode commands, then two that may write two each.
  RecordDefaults(6);
  ASSERT_TRUE(RecordSkeletonCommand<CActMocOpEnqEnqSimulateClothAndCalcDrawMatrixPalette>(&context_, &plain.set,
                                                                                           0.5f));
  ASSERT_TRUE(RecordSkeletonCommand<CActMocOpEnqEnqSimulateClothAndCalcDrawMatrixPalette>(&context_, &bones.set,
                                                                                           0.5f));
  FlushSkeletonCommands(&context_);
  const std::vector<SkqItem> items = Items();
  // Six opcodes plus the pair of the first cloth command would fill all eight places and leave
  // none for the Save that must follow. The pair therefore moves as a whole to the second item,
  // behind its Load.
  ASSERT_EQ(items.size(), 2u);
  for (const SkqItem& item : items) EXPECT_LE(item.opcodes.size(), 8u);
  EXPECT_EQ(items[0].opcodes.back(), hxgl::MOC_POSE_COPY);
  const std::vector<uint8_t> tail(items[1].opcodes.end() - 3, items[1].opcodes.end());
  EXPECT_EQ(tail, (std::vector<uint8_t>{hxgl::MOC_CLOTH_STEP, hxgl::MOC_BUILD_SKIN_PALETTE,
                                        hxgl::MOC_CLOTH_STEP_SKINNED}));
  hxgl::ClothStepSkinnedArgs skinned;
  std::memcpy(&skinned, items[1].records.back(), sizeof(skinned));
  EXPECT_EQ(skinned.clothSet, &bones.set);
  EXPECT_EQ(skinned.timeStep, 0.5f);
  EXPECT_EQ(skinned.skinningRecord, &palette) << "the palette rebuilt after the step";
  // Mode A lies in the low byte and mode B in the next one: 1 | (2 << 8) = 0x102.
  EXPECT_EQ(skinned.unused, 0x102u) << "the two mode bytes, as the palette command orders them";
  // Both steps started: each set captured the cloth its variation shows.
  EXPECT_EQ(SkqClothSet::Captured(plain.shown), &plain.attachment.matrices[1]);
  // Cloth 0 of each set hangs on node 1, so the expected address is matrices[1] of that set's own
  // attachment.
  EXPECT_EQ(SkqClothSet::Captured(bones.shown), &bones.attachment.matrices[1]);
}

TEST_F(SkeletonQueueTest, AClothStepStartsOnlyOnceTheChannelTakesItsItem) {
  // One cloth step: the item is a header and the step's record. A step the
  // channel does not take must capture nothing, or the set's captures run
  // one ahead of its steps for good.
  const uint32_t item =
      static_cast<uint32_t>(sizeof(ModelObjectItemHeader)) + hxgl::ModelObjectRecordSize(hxgl::MOC_CLOTH_STEP);
  struct Case {
    const char* name;
    bool channel;
    uint32_t room;
    bool taken;
  };
  // The room is set to the byte: exactly one item, then one byte less, which still holds the
  // header but not the whole record. In the third case there is room enough but no channel to
  // flush to.
  for (const Case& c : {Case{"room for the item", true, item, true},
                        Case{"room for the header, not the step", true, item - 1, false},
                        Case{"no channel", false, item, false}}) {
    // A fresh set for each case starts with zero published results and no capture, so the checks
    // need no reset.
    SkqClothSet cloth(false);
    hxgl::ModelObjectBufferHeader& side = *channel_->GetWriteBuffer();
    side.used = side.capacity - c.room;
    side.count = 0;
    context_.channels[0] = c.channel ? channel_ : nullptr;
    context_.model = &binding_;
    // Recording succeeds in all three cases, because it only fills the context's buffer. Whether
    // the step is taken is decided in the flush.
    ASSERT_TRUE(RecordSkeletonCommand<CActMocOpEnqEnqSimulateCloth>(&context_, &cloth.set, 0.25f));
    FlushSkeletonCommands(&context_);
    EXPECT_EQ(side.count, c.taken ? 1u : 0u) << c.name;
    EXPECT_EQ(cloth.shown->published, c.taken ? 1 : 0) << c.name;
    // Publishing does not look at the variation mask, so the masked cloth counts too. The mask
    // only decides which cloths are captured.
    EXPECT_EQ(cloth.masked->published, c.taken ? 1 : 0) << c.name;
    EXPECT_EQ(SkqClothSet::Captured(cloth.shown), c.taken ? &cloth.attachment.matrices[1] : nullptr) << c.name;
    EXPECT_EQ(SkqClothSet::Captured(cloth.masked), nullptr) << c.name << ": the item's variation masks it out";
    EXPECT_EQ(context_.commandCount, 0u);
  }
}

TEST_F(SkeletonQueueTest, DirectClothAppendsStartTheStepAtTheCloseAndARefusedAppendNever) {
  SkqClothSet cloth(false);
  SkeletonEngineList list;
  list.channel = channel_;
  ASSERT_TRUE(OpenSkeletonChunk(&list, &binding_));
  // The append stores the operands in the list and notes the set. The set itself is first touched
  // when CloseSkeletonChunk has handed the item over.
  ASSERT_TRUE(CommandBufferAppendClothStep(&list, &cloth.set, 0.25f));
  EXPECT_EQ(cloth.shown->published, 0) << "nothing starts before the channel holds the step";
  EXPECT_EQ(SkqClothSet::Captured(cloth.shown), nullptr);
  hxgl::ClothStepArgs step;
  std::memcpy(&step, list.operands[0], sizeof(step));
  EXPECT_EQ(step.clothSet, &cloth.set);
  EXPECT_EQ(step.timeStep, 0.25f);

  // A full item takes no further step and notes no further set.
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(AppendSkeletonOpcode(&list, hxgl::MOC_POSE_RESET_TO_BIND, nullptr, 0));
  // One step and seven resets make eight opcodes, so neither kind of cloth append finds a place.
  EXPECT_FALSE(CommandBufferAppendClothStep(&list, &cloth.set, 0.25f));
  EXPECT_FALSE(CommandBufferAppendClothAndPalette(&list, &cloth.set, 0.25f));
  EXPECT_EQ(list.opcodeCount, 8u);
  ASSERT_TRUE(CloseSkeletonChunk(&list));
  EXPECT_EQ(cloth.shown->published, 1);
  EXPECT_EQ(cloth.masked->published, 1) << "every cloth publishes its last result";
  EXPECT_EQ(SkqClothSet::Captured(cloth.shown), &cloth.attachment.matrices[1]);
  EXPECT_EQ(SkqClothSet::Captured(cloth.masked), nullptr) << "the item's variation does not show it";
  // Had one of the two refused appends noted the set again, the close would have captured twice
  // and filled the second snapshot buffer.
  EXPECT_EQ(cloth.shown->GetSnapshotBuffer(1)->clothNodeMatrix, nullptr) << "one capture for the one step";
}

TEST_F(SkeletonQueueTest, TheSkinnedClothStepRebuildsOnlyTheModelsPalette) {
  SkqClothSet bones(true);
  int palette = 0;
  binding_.paletteModeA = 1;
  binding_.paletteModeB = 2;
  // A non-null pointer sits here so that the case without a palette would fail if the model
  // instance were ever used as a substitute target.
  binding_.header.modelInstance = &bones;  // never a palette
  struct Case {
    void* palette;
    std::vector<uint8_t> opcodes;  // then the palette command recorded after it
  };
  // With a palette, one skinned step does the work of both. Without one the command falls back to
  // a plain step and a palette build. The last opcode in each list comes from the separate palette
  // command.
  for (const Case& c : {Case{&palette, {hxgl::MOC_CLOTH_STEP_SKINNED, hxgl::MOC_BUILD_SKIN_PALETTE}},
                        Case{nullptr, {hxgl::MOC_CLOTH_STEP, hxgl::MOC_BUILD_SKIN_PALETTE, hxgl::MOC_BUILD_SKIN_PALETTE}}}) {
    channel_->GetWriteBuffer()->used = 0;
    channel_->GetWriteBuffer()->count = 0;
    binding_.palette = c.palette;
    context_.model = &binding_;
    ASSERT_TRUE(RecordSkeletonCommand<CActMocOpEnqEnqSimulateClothAndCalcDrawMatrixPalette>(&context_, &bones.set,
                                                                                             0.5f));
    ASSERT_TRUE(RecordSkeletonCommand<CActMocOpEnqCalcDrawMatrixPalette>(&context_));
    FlushSkeletonCommands(&context_);
    const std::vector<SkqItem> items = Items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].opcodes, c.opcodes) << (c.palette != nullptr);
    hxgl::SkinPaletteArgs rebuilt;
    std::memcpy(&rebuilt, items[0].records.back(), sizeof(rebuilt));
    // In the second case this expects null: the palette command passes on the binding's palette as
    // it is.
    EXPECT_EQ(rebuilt.paletteTarget, c.palette);
    if (c.palette != nullptr) {
      hxgl::ClothStepSkinnedArgs skinned;
      std::memcpy(&skinned, items[0].records.front(), sizeof(skinned));
      EXPECT_EQ(skinned.skinningRecord, rebuilt.paletteTarget) << "the palette command's own target";
      // Packs the palette command's two option bytes the way the skinned step carries them, so
      // both ways of rebuilding the palette must agree on target and modes.
      EXPECT_EQ(skinned.unused, rebuilt.optionA | (uint32_t{rebuilt.optionB} << 8)) << "and its mode bytes";
    }
  }
}

TEST_F(SkeletonQueueTest, AnItemHeaderIsReservedOnlyWithRoomAndNoOpenItem) {
  SkeletonEngineList list;
  list.channel = channel_;
  hxgl::ModelObjectBufferHeader& side = *channel_->GetWriteBuffer();
  // Leaves one byte less than a header needs. The next attempt has exactly the header's size free,
  // so the two together fix the limit.
  side.used = side.capacity - static_cast<uint32_t>(sizeof(ModelObjectItemHeader)) + 1;
  EXPECT_FALSE(CommandBufferAppendBatch(&list, &binding_)) << "no room for a header";
  EXPECT_FALSE(list.open);
  side.used = side.capacity - static_cast<uint32_t>(sizeof(ModelObjectItemHeader));
  binding_.header.commands[0] = 99;  // whatever the model left there, the item starts empty
  ASSERT_TRUE(CommandBufferAppendBatch(&list, &binding_));
  // The indices come from the binding's header while the command bytes start at zero, so the 99
  // planted above must not come through.
  EXPECT_EQ(list.header.skeletonIndex, 7);
  EXPECT_EQ(list.header.attachmentExtraIndex, -1);
  EXPECT_EQ(list.header.commands[0], 0);
  EXPECT_EQ(list.model, &binding_);
  EXPECT_FALSE(CommandBufferAppendBatch(&list, &binding_)) << "one open item at a time";
}

TEST_F(SkeletonQueueTest, CommandsWriteTheirOpcodesAndOperands) {
  ActorMotionData motion;
  // The address only serves as a recognisable value: the record must carry this pointer and not
  // the address of the handle that holds it.
  const hxgl::CMotionData2* data = reinterpret_cast<const hxgl::CMotionData2*>(&motion);  // only compared
  motion.data = data;
  int root = 0;
  int parent = 0;
  int scale = 0;
  ASSERT_TRUE(RecordSkeletonCommand<CActMocOpEnqCalcHierarchy>(&context_, &root, nullptr));
  ASSERT_TRUE(RecordSkeletonCommand<CActMocOpEnqSkeletonApplyMotion>(&context_, nullptr, &motion, 0.25f));
  ASSERT_TRUE(RecordSkeletonCommand<CActMocOpEnqSkeletonApplyLinearInterpolateMotionOp>(
      &context_, nullptr, kDefaultBoneInterpolationTable, &motion, 0.5f, 0.75f));
  ASSERT_TRUE(RecordSkeletonCommand<CActMocOpEnqCalcDrawBlendingPalette>(&context_));  // cannot blend: nothing
  // The mode is set after recording, yet the first item carries 3. The binding is read during the
  // flush, so it has to stay alive and hold its final values until then.
  binding_.hierarchyMode = 3;
  FlushSkeletonCommands(&context_);
  binding_.parentNodeMatrix = &parent;
  context_.model = &binding_;
  // The same command as at the start of the test, now with a scale table and a parent node. It
  // writes opcode 8 in place of 7, and the parent's matrix replaces the root passed here.
  ASSERT_TRUE(RecordSkeletonCommand<CActMocOpEnqCalcHierarchy>(&context_, &root, &scale));
  FlushSkeletonCommands(&context_);

  const std::vector<SkqItem> items = Items();
  ASSERT_EQ(items.size(), 2u);
  // Four commands were recorded but three opcodes arrive: the blending palette command was
  // accepted, then wrote nothing for a model that cannot blend.
  EXPECT_EQ(items[0].opcodes, (std::vector<uint8_t>{7, 24, 22}));
  hxgl::UpdateSkeletonWorldArgs world;
  std::memcpy(&world, items[0].records[0], sizeof(world));
  EXPECT_EQ(world.flag, 3u);
  EXPECT_EQ(world.rootMatrix, &root);
  hxgl::MotionTimeArgs apply;
  std::memcpy(&apply, items[0].records[1], sizeof(apply));
  EXPECT_EQ(apply.motion, data) << "the motion data, not the handle";
  EXPECT_EQ(apply.time, 0.25f);
  hxgl::CompressedMaskedArgs weighted;
  std::memcpy(&weighted, items[0].records[2], sizeof(weighted));
  EXPECT_EQ(weighted.boneTable, kDefaultBoneInterpolationTable);
  EXPECT_EQ(weighted.weight, 0.75f);

  EXPECT_EQ(items[1].opcodes, (std::vector<uint8_t>{8}));
  hxgl::AttachmentWorldArgs scaled;
  std::memcpy(&scaled, items[1].records[0], sizeof(scaled));
  EXPECT_EQ(scaled.rootMatrix, &parent) << "a model on another model's node follows that node";
  EXPECT_EQ(scaled.scaleTable, &scale);
}

TEST_F(SkeletonQueueTest, RecordingDropsWhatDoesNotFitAndBoneOperationsQueueOnlyNewEntries) {
  // Room for exactly two commands, counted in strides, so the third is the first that cannot fit.
  context_.capacity = static_cast<uint32_t>(2 * SkeletonCommandStride<CActMocOpEnqSkeletonApplyDefaultMotion>());
  EXPECT_TRUE(RecordSkeletonCommand<CActMocOpEnqSkeletonApplyDefaultMotion>(&context_));
  EXPECT_TRUE(RecordSkeletonCommand<CActMocOpEnqSkeletonApplyDefaultMotion>(&context_));
  EXPECT_FALSE(RecordSkeletonCommand<CActMocOpEnqSkeletonApplyDefaultMotion>(&context_));
  EXPECT_EQ(context_.commandCount, 2u) << "a dropped command is not counted";
  FlushSkeletonCommands(&context_);
  context_.capacity = sizeof(buffer_);

  ActorBoneOpList list;
  list.count = 2;
  list.handed = 2;
  QueueBoneOperations(&context_, &list);
  // With count and handed both at 2 there is no new entry, so no command is queued.
  EXPECT_EQ(context_.commandCount, 0u);
  list.count = 5;
  // Entries 2, 3 and 4 are new, 5 - 2 = 3 in all. Afterwards count and handed are equal again at
  // 6, so another call without additions would queue nothing.
  QueueBoneOperations(&context_, &list);
  EXPECT_EQ(list.count, 6u);
  EXPECT_EQ(list.handed, 6u);
  // The earlier flush cleared the model. Setting it after the recording is early enough, because
  // it is needed when the flush builds the item.
  context_.model = &binding_;
  FlushSkeletonCommands(&context_);
  const std::vector<SkqItem> items = Items();
  ASSERT_EQ(items.size(), 2u);
  ASSERT_EQ(items[1].opcodes, (std::vector<uint8_t>{hxgl::MOC_POSE_OVERRIDES}));
  hxgl::OverrideTableArgs ops;
  std::memcpy(&ops, items[1].records[0], sizeof(ops));
  EXPECT_EQ(ops.count, 3);
  // The record points into the list and holds no copy of the entries, so the list must outlive the
  // use of the item.
  EXPECT_EQ(ops.table, &list.entries[2]);
}

TEST_F(SkeletonQueueTest, ARefusedItemLeavesTheChannelUnchanged) {
  hxgl::ModelObjectBufferHeader& side = *channel_->GetWriteBuffer();
  side.used = side.capacity - 8;  // no room for another item
  const uint32_t used = side.used;
  RecordDefaults(3);
  FlushSkeletonCommands(&context_);
  // An unchanged fill level shows that no part of the refused item, such as a header without its
  // records, was left behind.
  EXPECT_EQ(side.used, used);
  EXPECT_EQ(side.count, 0u);
  EXPECT_EQ(context_.commandCount, 0u) << "the buffer is emptied all the same";
}

// What a channel's worker ran, for the run test: opcodes in order.
struct SkqRunLog {
  // Atomic because the channel's worker adds to it while the test thread polls it.
  std::atomic<int32_t> count{0};
  uint8_t opcodes[64] = {};
  // The place is claimed before the opcode is stored, so a reader can see the new count a moment
  // before the entry is there. Calls past the 64th are counted but not stored.
  void Add(uint8_t opcode) {
    const int32_t n = count.fetch_add(1);
    if (n < 64) opcodes[n] = opcode;
  }
};
// The command table holds plain functions without a context argument, so they reach the log
// through this global. It must be set before the worker runs and stay set until the channel is
// destroyed.
SkqRunLog* g_skqRunLog = nullptr;

void SkqResetPose(hxgl::S_TEMP_MODEL_OBJECT*) { g_skqRunLog->Add(hxgl::MOC_POSE_RESET_TO_BIND); }
void SkqApplyMotion(hxgl::S_TEMP_MODEL_OBJECT*, const hxgl::MotionTimeArgs&) {
  g_skqRunLog->Add(hxgl::MOC_POSE_APPLY_MOTION);
}
// Four bones of 48 bytes make 192, which fits the 256 bytes of saveArea_ when a pose is saved
// between items.
uint32_t SkqBoneCount(const hxgl::S_TEMP_MODEL_OBJECT*) { return 4; }

TEST_F(SkeletonQueueTest, AWorkerRunsTheItemsInOrder) {
  SkqRunLog log;
  g_skqRunLog = &log;
  hxgl::ModelObjectCommands commands{};
  commands.poseResetToBind = &SkqResetPose;
  commands.poseApplyMotion = &SkqApplyMotion;
  commands.skeletonBoneCount = &SkqBoneCount;
  // The channel from SetUp has no command table, so it is replaced by one that calls the logging
  // functions.
  channel_->Destroy();
  hxgl::ModelObjectCounts counts{};
  counts.items = 8;
  for (uint32_t& c : counts.commands) c = 32;
  const hxgl::ModelObjectThreadSettings settings{nullptr, 0, 0};
  channel_ = hxgl::CModelObjectChannel::Create(nullptr, &counts, nullptr, &settings, &commands, nullptr);
  ASSERT_NE(channel_, nullptr);
  // The context still points to the destroyed channel until this line, so nothing may be flushed
  // before it.
  context_.channels[0] = channel_;

  ActorMotionData motion;
  // Eight resets and one motion make nine commands, which the flush splits into 7 and 2. The
  // worker thus has to go through a Save and a Load on the way.
  RecordDefaults(8);
  ASSERT_TRUE(RecordSkeletonCommand<CActMocOpEnqSkeletonApplyMotion>(&context_, nullptr, &motion, 0.0f));
  FlushSkeletonCommands(&context_);
  KickSkeletonCommandLists(&context_);
  // The time limit turns a stuck worker into a failed count below, where an open-ended wait would
  // hang the test run.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (log.count.load() < 9 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  // Needed before the opcodes are read: the count can reach 9 just before the ninth opcode is
  // stored, and this call waits until the worker is done.
  KickSkeletonCommandLists(&context_);  // returns once the worker has finished the side
  ASSERT_EQ(log.count.load(), 9);
  const std::vector<uint8_t> ran(log.opcodes, log.opcodes + 9);
  EXPECT_EQ(ran, (std::vector<uint8_t>{25, 25, 25, 25, 25, 25, 25, 25, 24}))
      << "the pose saved after the seventh and loaded before the eighth";
  EXPECT_EQ(channel_->GetRefusedItemCount(), 0u);
  // The channel goes first, so the worker can no longer call the logging functions when the global
  // is cleared and the local log ends.
  channel_->Destroy();
  channel_ = nullptr;
  g_skqRunLog = nullptr;
}

TEST(SkeletonEngineListTest, DirectAppendsRespectTheEightOpcodes) {
  SkeletonModelBinding model;
  SkeletonEngineList list;
  // No channel is set on this list. Opening and appending work without one, and its absence shows
  // only at the close.
  ASSERT_TRUE(OpenSkeletonChunk(&list, &model));
  EXPECT_FALSE(OpenSkeletonChunk(&list, &model)) << "one open item at a time";
  EXPECT_FALSE(CommandBufferAppendValue(&list)) << "no attachment block, no blending";
  int block = 0;
  model.attachmentBlock = &block;
  model.blendPalette = &block;
  model.blendNeedsParent = true;
  EXPECT_FALSE(CommandBufferAppendValue(&list)) << "blend data that reads a parent the object lacks";
  // The binding is changed while the item is open, and the next append sees it, so the list reads
  // the model through its pointer and not from a copy.
  model.parentNodeMatrix = &block;
  model.palette = &block;
  EXPECT_TRUE(CommandBufferAppendValue(&list));
  hxgl::ClothSet plain{};
  hxgl::CPonytailObject* tails[1] = {};
  hxgl::ClothSet bones{};
  bones.ponytails = tails;
  bones.ponytailCount = 1;
  // Together with the blending opcode these six steps make seven, which leaves a single place.
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(CommandBufferAppendClothStep(&list, &plain, 1.0f));
  EXPECT_FALSE(CommandBufferAppendClothAndPalette(&list, &plain, 1.0f)) << "13 and 10 need two places";
  EXPECT_EQ(list.opcodeCount, 7u);
  // The set with a ponytail needs only the one skinned opcode, so it still fits where the plain
  // set's pair was refused.
  EXPECT_TRUE(CommandBufferAppendClothAndPalette(&list, &bones, 1.0f));
  EXPECT_FALSE(CommandBufferAppendClothStep(&list, &plain, 1.0f));
  EXPECT_EQ(list.header.commands[0], hxgl::MOC_BONE_CONSTRAINTS);
  EXPECT_EQ(list.header.commands[7], hxgl::MOC_CLOTH_STEP_SKINNED);
  EXPECT_FALSE(CloseSkeletonChunk(&list)) << "without a channel nothing takes the item";
}

}  // namespace
