// The concrete model modules' per-frame hand-over to their render objects:
// which objects take the slot values, the draw bytes by detail limit, the
// part limits from the Status part ids, and the blend and colour-controller
// records the mounts and the designer's model append to the frame's tables.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_tex_context.h"
#include "game/actor/core/act_main_model_object.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_draw_lists.h"
#include "game/actor/core/actor_frame_params.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/model/act_module_model.h"
#include "game/actor/model/act_module_model_edit.h"
#include "game/actor/model/act_module_model_parts.h"
#include "game/actor/model/actor_model_services.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/actor_rsc_tables.h"
#include "game/actor/skeleton/actor_skeleton_context.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_part_cells.h"
#include "game/data/state/state_services.h"
#include "tests/game/actor/model/edit_work_block_fixture.h"
#include "tests/game/actor/model/model_manager_fixture.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"

namespace model_variants_test {

// The model modules' detail index is the common module's; these answer a
// fixed one.
template <typename Model>
class AtDetail : public Model {
 public:
  // Tests set detail directly to move a model nearer or farther, so draw decisions can be checked
  // without view distances.
  int32_t GetDetailIndex() override { return detail; }
  int32_t detail = 0;
};

// Keeps model part ids and object part ids in separate tables, so a test can tell which of the two
// a model asked for. An entry of -1 means the part is absent, and every entry starts that way.
class PartsStatus : public CActModuleStatusBase {
 public:
  // The range check answers -1 for a part outside 0..13 instead of reading past the array.
  int32_t GetModelPartId(int32_t part) override { return part >= 0 && part < 14 ? parts[part] : -1; }
  int32_t GetSubResourceId(int32_t part) override { return part >= 0 && part < 14 ? objectParts[part] : -1; }
  int32_t parts[14] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int32_t objectParts[14] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

// Colour channels 1 and 3 of officer 7 take the controller's colour.
bool ChannelsOneAndThree(int32_t channel, int32_t officer) { return officer == 7 && (channel == 1 || channel == 3); }

// Only index 12 has an entry. Its bytes 255, 51, 0 appear in the controller test as 1.0, 0.2, 0.0,
// each divided by 255. For other indices rgb is left untouched and the caller must go by the false
// result.
bool LookColour(int32_t index, uint8_t rgb[3]) {
  if (index != 12) return false;
  rgb[0] = 255;
  rgb[1] = 51;
  rgb[2] = 0;
  return true;
}

// Shared ground for the tests: a draw set whose frame has just been started, an edit work block
// behind the global pointer, hooked colour services, four texture lists and a few render objects.
// Every per-frame value is read back through F() or Built(), which pick the buffer of the frame
// being built.
class ModelVariantsTest : public ModelManagerTest {
 protected:
  void SetUp() override {
    ModelManagerTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so this check is needed
    // before manager_ is used below.
    if (HasFatalFailure()) return;
    set_ = &manager_->drawSet;
    // Starts the frame's tables before a test appends to them. The blend test relies on this when
    // it expects its first record in row 0.
    BeginActorFrameParams(set_);
    block_ = std::make_unique<EditWorkBlockFixture>();
    // The global is a plain pointer to memory owned by block_. TearDown resets it, so it does not
    // outlive the block.
    g_editWorkBlock = block_.get();
    state_->editWorkBlock = DescribeEditWorkBlock;
    // The hooks go in through the scoped services. The officer the channel hook accepts, 7, is
    // also the edit slot DesignerModel uses, so the two have to change together.
    actors_->isEditColourChannelOn = ChannelsOneAndThree;
    actors_->lookColourEntry = LookColour;
    for (auto& list : lists_) {
      list = hxgl::CDX9TexContext::Create(&allocator_, 1);
      ASSERT_NE(list, nullptr);
    }
  }
  void TearDown() override {
    for (auto* list : lists_) {
      // SetUp can stop at a failed Create, which leaves later entries null, hence the check.
      if (list != nullptr) list->Destroy();
    }
    g_editWorkBlock = nullptr;
    // Runs after every test, although only those that read detail limits create the set.
    DestroyActorRscSet();
    ModelManagerTest::TearDown();
  }
  // The frame number modulo the buffer count picks the buffer. F() uses the same expression for
  // the arrays inside the render objects, so a row number read there indexes the tables returned
  // here.
  const ActorFrameParams& Built() const { return set_->frames[RenderFrameBeingBuilt() % kActorFrameBuffers]; }
  static uint32_t F() { return RenderFrameBeingBuilt() % kActorFrameBuffers; }
  // Parts 0..3 of `model` as the objects `parts_`.
  void WireParts(CActModuleModelParts* model) {
    // Only the first four slots are wired. The others stay as the model had them, so loops over
    // parts_ cover everything that was bound.
    for (int32_t p = 0; p < 4; ++p) model->partSlots[p] = &parts_[p];
  }
  // The designer's model of edit officer 7 over `parts_`, with designer
  // textures on the parts listed.
  CActModuleModelEdit& DesignerModel(std::initializer_list<int32_t> textured) {
    editStatus_.editSlot = 7;
    edit_.status = &editStatus_;
    WireParts(&edit_);
    // The parts listed get the list with their own number, so a record's textures pointer shows
    // which part it was built for. Parts not listed get no designer textures, which the tests use
    // to check that they receive no row.
    for (int32_t p : textured) edit_.designerTextures[p] = lists_[p];
    return edit_;
  }

  ActorDrawSet* set_ = nullptr;
  std::unique_ptr<EditWorkBlockFixture> block_;
  ScopedServices<&GetStateServices, &InstallStateServices> state_;
  ScopedServices<&GetActorServices, &InstallActorServices> actors_;
  // TearDown destroys the texture lists made from this allocator, before the fixture's members are
  // destroyed.
  TestAllocator allocator_;
  // Starts as null so that TearDown can tell which lists were really created.
  hxgl::CDX9TexContext* lists_[4] = {};
  CActMainModelObject parts_[4];
  CActMainModelObject extra_;
  CActModuleStatusBase editStatus_;
  CActModuleModelEdit edit_;
};

// ------------------------------------------------------------ draw states

TEST_F(ModelVariantsTest, AnObjectIsDrawnUpToItsDetailLimit) {
  struct Case {
    int32_t limit;
    int32_t detail;
    uint8_t drawn;
  };
  // A limit of 0 to 2 draws the object at details up to and including that number: limit 1 draws
  // at 0 and 1 but not at 2. Limit -1 draws nowhere, and 3 lies past the range, so it draws
  // nowhere even at detail 0.
  const Case cases[] = {{1, 0, 1}, {1, 1, 1}, {1, 2, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {2, 2, 1}, {3, 0, 0}};
  for (const Case& c : cases) {
    AtDetail<CActModuleModel> model;
    model.detail = c.detail;
    model.mainDetailLimit = c.limit;
    // The second limit differs from the main one in every row but none of them share a result by
    // accident: with main limit 2 at detail 2 the main object is drawn while the second, limited
    // to 1, is not.
    model.secondDetailLimit = c.limit == 1 ? -1 : 1;
    model.UpdateSecondModelState();
    EXPECT_EQ(model.drawMain, c.drawn) << c.limit << " at " << c.detail;
    EXPECT_EQ(model.drawSecond, c.limit == 1 ? 0 : (c.detail <= 1 ? 1 : 0)) << c.limit << " at " << c.detail;
  }
}

TEST_F(ModelVariantsTest, APartsModelDrawsItsPartsOnlyWhenANonBodyPartHasALimit) {
  AtDetail<CActModuleModelParts> model;
  model.detail = 1;
  model.partLimits[0] = 2;
  model.partLimits[kModelExtraObject] = 0;
  // The flag is set beforehand so that the expectation below proves the call clears it. The body's
  // limit of 2 and the extra object's limit of 0 are not enough to keep it.
  model.flags = kModelPartsDrawn;
  model.UpdateSecondModelState();
  EXPECT_EQ(model.flags & kModelPartsDrawn, 0u);
  EXPECT_EQ(model.partDrawn[0], 1);
  EXPECT_EQ(model.drawExtra, 0);

  // A part the detail passes still makes the parts drawn one by one.
  model.partLimits[5] = 0;
  model.UpdateSecondModelState();
  // The flag follows the existence of a limit, not the draw byte: part 5 has limit 0 and is not
  // drawn at detail 1, yet the flag is set.
  EXPECT_NE(model.flags & kModelPartsDrawn, 0u);
  EXPECT_EQ(model.partDrawn[5], 0);
}

// The parts drawn and their order: the body alone, or the order table of
// the category and kind, skipping parts without an object or not drawn.
TEST_F(ModelVariantsTest, PartsAreDrawnInTheOrderOfTheirCategoryAndKind) {
  CActModuleModelParts model;
  PartsStatus status;
  model.status = &status;
  CActMainModelObject objects[kModelPartCount];
  for (int32_t p = 0; p < kModelPartCount; ++p) {
    model.partSlots[p] = &objects[p];
    model.partDrawn[p] = 1;
  }
  model.partSlots[4] = nullptr;  // no object
  model.partDrawn[1] = 0;        // not drawn at this detail
  // Returns just the first n entries, n being the count DrawnPartsInOrder answers, so the zeros
  // that fill the rest of the array are not mistaken for the body, part 0.
  const auto drawn = [&](bool instanced) {
    int32_t order[kModelPartCount] = {};
    const int32_t n = model.DrawnPartsInOrder(instanced, order);
    return std::vector<int32_t>(order, order + n);
  };
  const struct {
    const char* name;
    int32_t category;
    int32_t kind;
    bool partsDrawn;
    std::vector<int32_t> order;
    // The instanced order ignores both the parts-drawn flag and the draw bytes: part 1 appears in
    // it although its byte is 0, and the body-only row still lists five parts. A missing object is
    // skipped in either order, so part 4 is in none of the lists.
    std::vector<int32_t> instancedOrder;
  } cases[] = {
      {"body only", 0, 10, false, {0}, {2, 5, 0, 3, 1}},
      {"person", 0, 10, true, {2, 5, 0, 3}, {2, 5, 0, 3, 1}},
      {"sub-set kind", 1, 13, true, {0, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13}, {2, 5, 0, 3, 1}},
      {"object", 3, 13, true, {0, 2, 3, 5}, {0, 1, 2, 3, 5}},
  };
  for (const auto& c : cases) {
    model.category = c.category;
    status.kind = c.kind;
    model.flags = c.partsDrawn ? kModelPartsDrawn : 0;
    EXPECT_EQ(drawn(false), c.order) << c.name;
    EXPECT_EQ(drawn(true), c.instancedOrder) << c.name;
  }
  // A body not drawn at this detail leaves nothing to draw.
  model.flags = 0;
  // With the flag cleared only the body is a candidate, so its draw byte alone decides whether the
  // list is empty.
  model.partDrawn[0] = 0;
  EXPECT_TRUE(drawn(false).empty());
  // The objects were declared after the model and are destroyed before it, so the slots are
  // cleared to leave the model no pointers to dead objects.
  for (auto*& part : model.partSlots) part = nullptr;
}

// ------------------------------------------------------------ slot values

TEST_F(ModelVariantsTest, TheSingleModelHandsItsValuesToItsMainObject) {
  CActModuleModel model;
  // Without an object nothing is written (and nothing fails).
  model.SetModelRimSlot(4);
  model.SetModelColourIndex(7, 0);

  CActMainModelObject main;
  CActMainModelObject second;
  model.mainObject = &main;
  model.secondObject = &second;
  model.SetModelStencilTag(3);
  model.SetModelRimSlot(4);
  model.SetModelShadeSlot(5);
  // The second argument is a part row. A single model has no parts, so row 6 still reaches the
  // main object.
  model.SetModelColourIndex(899, 6);
  EXPECT_EQ(main.stencilTag[F()], 3);
  EXPECT_EQ(main.rimSlot[F()], 4);
  EXPECT_EQ(main.shadeSlot[F()], 5);
  EXPECT_EQ(main.colourIndex[F()], 899);
  // The setters write to the main object alone; the second keeps its initial empty row.
  EXPECT_EQ(second.rimSlot[F()], kNoActorParamRow);
  EXPECT_EQ(model.GetSecondModelObject(), &second);
  EXPECT_EQ(model.GetDrawModelObject(), &main);

  // A value outside the slots or the colour rows is none, not a wrapped row.
  model.SetModelRimSlot(256 + 4);
  // Cut to 16 bits, 65536 + 5 would become the valid row 5, just as 256 + 4 would become slot 4 in
  // a byte. The range must therefore be checked before the value is narrowed.
  model.SetModelColourIndex(65536 + 5, 0);
  EXPECT_EQ(main.rimSlot[F()], kNoActorParamRow);
  EXPECT_EQ(main.colourIndex[F()], kNoColourIndex);

  model.secondObject = nullptr;
  // Without a second object the getter falls back to the main one, so callers still get an object
  // here.
  EXPECT_EQ(model.GetSecondModelObject(), &main);
}

TEST_F(ModelVariantsTest, APartsModelHandsItsValuesToEveryPartAndTheColourToOneOrAll) {
  CActModuleModelParts model;
  WireParts(&model);
  // Leaves a gap in the middle of the wired parts: the setters must skip it and still reach part 3
  // behind it.
  model.partSlots[2] = nullptr;
  model.extraObject = &extra_;
  model.SetModelShadeSlot(9);
  model.SetModelStencilTag(2);
  for (int32_t p : {0, 1, 3}) {
    EXPECT_EQ(parts_[p].shadeSlot[F()], 9) << p;
    EXPECT_EQ(parts_[p].stencilTag[F()], 2) << p;
  }
  EXPECT_EQ(parts_[2].shadeSlot[F()], kNoActorParamRow);
  EXPECT_EQ(extra_.shadeSlot[F()], 9);
  // The dirt row reaches the objects that keep one.
  CActDirtModelObject dirty;
  model.extraObject = &dirty;
  model.SetModelDirtSlot(6);
  EXPECT_EQ(dirty.dirtSlot[F()], 6);

  // A row that names a part colours that part alone, so part 0 must still have no colour index
  // afterwards.
  model.SetModelColourIndex(40, 3);
  EXPECT_EQ(parts_[3].colourIndex[F()], 40);
  EXPECT_EQ(parts_[0].colourIndex[F()], kNoColourIndex);
  // Rows outside 0..13 address all parts. Row -1 writes 40 and row 14 writes 55; part 3 already
  // holds 40 from above, so for the first row it is parts 0 and 1 that show the write.
  for (int32_t row : {-1, 14}) {
    model.SetModelColourIndex(41 + row, row);
    for (int32_t p : {0, 1, 3}) EXPECT_EQ(parts_[p].colourIndex[F()], 41 + row) << row << " part " << p;
  }
}

// ------------------------------------------------------------ part limits

TEST_F(ModelVariantsTest, PartLimitsComeFromTheStatusPartIds) {
  ASSERT_TRUE(CreateActorRscSet());
  ActorRscTables* tables = &GetActorRscSet()->tables;
  const ActorRscTableLayout& layout = GetActorRscTableLayout(AppearanceRscTable);
  const auto setLimit = [&](int32_t row, uint16_t limit) {
    // The table is raw bytes holding 16-bit values, so the value index, row times row length plus
    // column 1, is doubled to give a byte offset. The copy goes through memcpy because the bytes
    // are not typed as uint16_t.
    std::memcpy(tables->bytes + layout.offset + 2 * (row * kAppearanceRowValues + 1), &limit, 2);
  };
  setLimit(100, 2);
  setLimit(2917, 1);

  PartsStatus status;
  AtDetail<CActModuleModelParts> model;
  model.status = &status;
  model.category = 0;
  status.parts[0] = 100;
  status.parts[3] = 2917;
  status.parts[4] = 2918;  // past the character rows
  // Refreshing must overwrite this with -1 for the character kinds, because id 2918 has no row.
  // Were old limits kept, the part would still count as drawable.
  model.partLimits[4] = 2;  // a limit the Status no longer backs

  struct Case {
    int32_t kind;
    int32_t body;
    int32_t part3;
    int32_t part4;
    int32_t extra;
  };
  // 13 is in the main kind set (extra 0), 23 a fixed-detail kind (extra as
  // the body), 130 neither; the object kinds give every object part 0.
  const Case cases[] = {{13, 2, 1, -1, 0}, {23, 2, 1, -1, 2}, {130, 2, 1, -1, 2}, {100, 0, 0, 0, 0}};
  // The object parts name other ids than the model parts.
  status.objectParts[0] = 0;
  // Ids 0, 12 and 3599 count as object parts and 3600 does not, so for kind 100 parts 0, 3 and 4
  // get limit 0 while part 5 stays at -1.
  status.objectParts[3] = 12;
  status.objectParts[4] = 3599;
  status.objectParts[5] = 3600;
  // One model goes through all cases, so each refresh also has to replace the limits left by the
  // kind before.
  for (const Case& c : cases) {
    status.kind = c.kind;
    model.RefreshPartLimits();
    EXPECT_EQ(model.partLimits[0], c.body) << c.kind;
    EXPECT_EQ(model.partLimits[3], c.part3) << c.kind;
    EXPECT_EQ(model.partLimits[4], c.part4) << c.kind;
    EXPECT_EQ(model.partLimits[1], -1) << c.kind;
    EXPECT_EQ(model.partLimits[5], -1) << c.kind;
    EXPECT_EQ(model.partLimits[kModelExtraObject], c.extra) << c.kind;
    // The resource id comes out equal to the body's limit: 2 for the first three kinds and 0 for
    // the object kind.
    EXPECT_EQ(model.GetModelResourceId(), c.body) << c.kind;
  }

  // Another kind leaves the limits; so does the reload hook without a Status.
  status.kind = 120;
  // The last refresh left 0 here, so 1 is a value that only an untouched limit can still show.
  model.partLimits[0] = 1;
  model.HookBeforeSkeleton();
  EXPECT_EQ(model.partLimits[0], 1);
  model.status = nullptr;
  model.HookBeforeSkeleton();
  EXPECT_EQ(model.partLimits[0], 1);
}

// ---------------------------------------------------------- blend records

TEST_F(ModelVariantsTest, AnEditMountPublishesItsHorsesBlendRecord) {
  CActModuleStatusBase status;
  status.kind = 47;
  status.editSlot = 5;
  // The edit-data flag is in the second flag word, hence the 0 for the first. The hook needs it
  // together with the mount kind and a texture set, as the cases at the end of this test show one
  // by one.
  status.SetFlags(0, kStatusSecondEditData);
  CActMainModelObject main;
  main.textureSet = lists_[0];
  CActModuleModel model;
  model.status = &status;
  model.mainObject = &main;

  // The ratio is this byte divided by 4, so 2 gives 0.5. A value of 9 is cut to 4 first and gives
  // 1.0.
  block_->horses[5].look.bytes[22 - 15] = 2;
  model.ColourHookA();
  ASSERT_EQ(main.blendSlot[F()], 0);
  const ActorBlendRecord& record = Built().blends[0];
  EXPECT_FLOAT_EQ(record.ratio1, 0.5f);
  EXPECT_FLOAT_EQ(record.ratio2, 0.0f);
  EXPECT_EQ(record.textures, lists_[0]);
  EXPECT_EQ(record.index1, 3);
  EXPECT_EQ(record.index2, 3);

  // The blend byte is capped at 4.
  block_->horses[5].look.bytes[22 - 15] = 9;
  model.ColourHookA();
  // Each call appends a new record and points the object at it, so the second call in the same
  // frame lands in row 1 and leaves row 0 as it was.
  EXPECT_EQ(main.blendSlot[F()], 1);
  EXPECT_FLOAT_EQ(Built().blends[1].ratio1, 1.0f);

  // Not a mount, not from edit data, or without textures: nothing.
  const auto unpublished = [&](auto change, auto undo) {
    // Clears the row left by the last successful call, which would otherwise look like a fresh
    // publication.
    main.SetBlendSlot(kNoActorParamRow);
    change();
    model.ColourHookA();
    EXPECT_EQ(main.blendSlot[F()], kNoActorParamRow);
    undo();
  };
  unpublished([&] { status.kind = 13; }, [&] { status.kind = 47; });
  unpublished([&] { status.ClearFlags(0, kStatusSecondEditData); }, [&] { status.SetFlags(0, kStatusSecondEditData); });
  unpublished([&] { main.textureSet = nullptr; }, [&] { main.textureSet = lists_[0]; });
  // The two successful calls filled two rows. The three refused ones must not use up a row either,
  // which the object's slot alone would not show.
  EXPECT_EQ(Built().fill[kActorBlendTable], 2);
}

TEST_F(ModelVariantsTest, TheDesignerModelBlendsEachPartWithTheOfficersBlendValue) {
  CActModuleModelEdit& model = DesignerModel({0, 1, 3});
  // One officer value feeds both ratios: 7 fills the first completely, 1.0, and brings the second
  // to 0.4.
  block_->officers[7].data.bodySteps[96 - 70] = 7;

  // Part 2 has no designer textures and so gets no record. The hook must still clear its slot, or
  // it would go on pointing at a row that now belongs to something else.
  parts_[2].SetBlendSlot(42);  // a row three frames old
  model.ColourHookA();
  EXPECT_EQ(parts_[2].blendSlot[F()], kNoActorParamRow);
  // The index pairs depend on the part: 3 and 4 for parts 0 and 3, 6 and 7 for part 1. The zeros
  // for part 2 only keep the array aligned, as the loop skips that part.
  const int32_t indices[4][2] = {{3, 4}, {6, 7}, {0, 0}, {3, 4}};
  for (int32_t p : {0, 1, 3}) {
    const uint8_t row = parts_[p].blendSlot[F()];
    // Fatal on purpose, since the row indexes the blend table on the next line and an empty slot
    // must not be used for that.
    ASSERT_LT(row, kActorRecordRows) << p;
    const ActorBlendRecord& record = Built().blends[row];
    EXPECT_FLOAT_EQ(record.ratio1, 1.0f) << p;
    EXPECT_FLOAT_EQ(record.ratio2, 0.4f) << p;
    EXPECT_EQ(record.textures, lists_[p]) << p;
    EXPECT_EQ(record.index1, indices[p][0]) << p;
    EXPECT_EQ(record.index2, indices[p][1]) << p;
  }

  // An officer without a record blends no part.
  editStatus_.editSlot = 1200;
  model.ColourHookA();
  for (int32_t p = 0; p < 4; ++p) EXPECT_EQ(parts_[p].blendSlot[F()], kNoActorParamRow) << p;
}

// ------------------------------------------------------ colour controllers

TEST_F(ModelVariantsTest, TheDesignerModelsControllerRecordsFollowTheOfficer) {
  // Needs neither a Status nor render objects: the officer is passed in as an argument and only
  // the textures are taken from the model.
  CActModuleModelEdit model;
  for (int32_t p = 0; p < 4; ++p) model.designerTextures[p] = lists_[p];
  EditOfficerRecord& officer = block_->officers[7];
  officer.data.flags = 0x2;  // body row 1
  officer.data.appearanceWords[10] = 3;
  // 12 is the one index LookColour knows, so this byte is what gives part 1's channel 2 its colour
  // of 1.0, 0.2, 0.0.
  officer.data.partBytes2[67 - 65] = 12;
  // The arguments repeat the officer's data set above: appearance word 10, body row 1 and that
  // word's value 3. If they drift apart, the loop below writes to a cell the model does not read.
  const int32_t cell = GetEditPartCellOffset(10, 1, 3);
  // A negative offset would make the write into partCells land outside the array.
  ASSERT_GE(cell, 0);

  struct Channel {
    int32_t part;
    int32_t channel;
    float colour[3];
    int32_t texture;
    uint8_t enabled;
  };
  ActorControllerRecord records[kDesignerParts];
  // The records are reused for both passes. The base channels go from on with atlas word 0 to off
  // with 5, so the second pass also proves that enabled is written when it is 0.
  for (uint8_t atlasWord : {uint8_t{0}, uint8_t{5}}) {
    block_->partCells[cell + 4] = atlasWord;
    model.BuildColourControllers(7, records);
    const uint8_t base = atlasWord == 0 ? 1 : 0;
    // Channel 0 of each part is the base channel: colour 2, 2, 2, enabled according to the atlas
    // word. The other channels do not depend on that word. Part 3's channel 1 keeps its texture
    // index 6 although it is off, while part 0's channel 1 has no texture at all, shown as -1.
    const Channel expected[] = {{0, 0, {2, 2, 2}, 5, base},       {1, 0, {2, 2, 2}, 10, base},
                                {1, 1, {1, 1, 1}, 9, 1},           {1, 2, {1.0f, 0.2f, 0.0f}, 8, 1},
                                {2, 0, {2, 2, 2}, 5, base},       {3, 0, {2, 2, 2}, 5, base},
                                {3, 1, {1, 1, 1}, 6, 0},           {0, 1, {1, 1, 1}, -1, 0}};
    for (const Channel& e : expected) {
      const ActorColourChannel& c = records[e.part].channels[e.channel];
      EXPECT_EQ(c.textureIndex, e.texture) << e.part << "." << e.channel;
      EXPECT_EQ(c.enabled, e.enabled) << e.part << "." << e.channel << " atlas " << int{atlasWord};
      for (int32_t k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(c.colour[k], e.colour[k]) << e.part << "." << e.channel;
    }
    for (int32_t p = 0; p < 4; ++p) EXPECT_EQ(records[p].textures, lists_[p]);
  }

  // No record: no base channel, and no channel the hook does not turn on.
  model.BuildColourControllers(1200, records);
  EXPECT_EQ(records[0].channels[0].enabled, 0);
  // This channel was on for officer 7 a moment ago in the same records, so 0 here shows that it
  // was reset and not merely left alone.
  EXPECT_EQ(records[1].channels[2].enabled, 0);
}

TEST_F(ModelVariantsTest, ControllerRowsGoToThePartsWithDesignerTextures) {
  CActModuleModelEdit& model = DesignerModel({0, 1, 2});
  // A leftover row on the part without designer textures. The hook has to clear it, not just pass
  // the part over.
  parts_[3].SetControllerSlot(17);

  model.ColourHookB();
  // One row for each textured part; part 3 must not take one.
  EXPECT_EQ(Built().fill[kActorControllerTable], 3);
  for (int32_t p : {0, 1, 2}) {
    const uint8_t row = parts_[p].controllerSlot[F()];
    ASSERT_LT(row, kActorRecordRows) << p;
    EXPECT_EQ(Built().controllers[row].textures, lists_[p]) << p;
  }
  // Index 10 is the base texture of part 1, where parts 0, 2 and 3 have 5. It shows that the row
  // holds part 1's own record and not only its textures.
  EXPECT_EQ(Built().controllers[parts_[1].controllerSlot[F()]].channels[0].textureIndex, 10);
  EXPECT_EQ(parts_[3].controllerSlot[F()], kNoActorParamRow);
}

// ------------------------------------------------------------ frame start

TEST_F(ModelVariantsTest, ANewFrameDropsEveryPartsRowsNotOnlyTheBodys) {
  CActModuleModelParts model;
  WireParts(&model);
  for (CActMainModelObject& part : parts_) {
    part.SetRimSlot(3);
    part.SetBlendSlot(4);
    // Unlike the rim and blend slots the stencil tag is not a row in a frame table, so it does not
    // go stale and must survive the frame start.
    part.SetStencilTag(2);
  }
  // The extra object takes the parts' rows, so it drops them as well.
  model.extraObject = &extra_;
  model.SetModelShadeSlot(5);
  // The null entry checks that the frame start copes with a place in the list that has no model.
  CActModuleModelBase* drawables[] = {&model, nullptr};
  BeginActorDrawFrame(set_, drawables);
  for (int32_t p = 0; p < 4; ++p) {
    EXPECT_EQ(parts_[p].rimSlot[F()], kNoActorParamRow) << p;
    EXPECT_EQ(parts_[p].blendSlot[F()], kNoActorParamRow) << p;
    EXPECT_EQ(parts_[p].stencilTag[F()], 2) << p;
  }
  EXPECT_EQ(extra_.shadeSlot[F()], kNoActorParamRow);
}

// ------------------------------------------------------------ model choice

// The ids a Status module answers for the model choice.
class ChoiceStatus : public PartsStatus {
 public:
  // Each getter answers from a plain field. With the defaults of -1 no model is named, so a test
  // sets only the ids its case is about.
  int32_t GetModelId() override { return body; }
  int32_t GetResourceId() override { return object; }
  int32_t GetObjectParam() override { return category5; }
  int32_t GetItemType() override { return category4; }
  int32_t GetCostumeId() override { return sub; }
  int32_t GetSizePercent() override { return size; }
  int32_t body = -1;
  int32_t object = -1;
  int32_t category5 = -1;
  int32_t category4 = -1;
  int32_t sub = -1;
  // Differs from the 100 a module reports when Setup chose nothing, so the size tells whether
  // Setup copied it from the Status.
  int32_t size = 150;
};

// Counts the model data choices Setup asks for.
template <typename Model>
class Preparing : public Model {
 public:
  // Replaces the real choice, so Setup can run here without model data, and counts the calls.
  void ResolveModelData() override { ++prepared; }
  int32_t prepared = 0;
};

// Writes one 16-bit limit into the raw appearance table. CreateActorRscSet must have succeeded
// first, because the set's pointer is used without a check.
void SetDetailLimit(int32_t row, uint16_t limit) {
  ActorRscTables* tables = &GetActorRscSet()->tables;
  const ActorRscTableLayout& layout = GetActorRscTableLayout(AppearanceRscTable);
  std::memcpy(tables->bytes + layout.offset + 2 * (row * kAppearanceRowValues + kCharacterDetailLimitColumn), &limit,
              2);
}

TEST_F(ModelVariantsTest, TheModelChoosesCategoryAndLimitsFromTheStatusIds) {
  ASSERT_TRUE(CreateActorRscSet());
  SetDetailLimit(100, 2);
  SetDetailLimit(110, 1);
  SetDetailLimit(130, 1);
  struct Case {
    const char* what;
    int32_t kind, body, sub, object, category5, category4;
    uint32_t statusFlags;
    int32_t category, mainLimit, secondLimit;
    uint32_t flags;
    int32_t prepared;
  };
  // The rows also fix the order and bounds of the choice. Object id 3600 is out of range, so
  // category-5 id 69 is taken, and it wins over the equally valid category-4 id 5. Id 70 is past
  // the end of category 5, so category-4 id 23 is used. Body 5 has no limit set in the table and
  // comes out as 0.
  const Case cases[] = {
      {"a person", 0, 5, 0, -1, -1, -1, 0, 0, 0, 0, kModelAttachmentBlock, 1},
      {"a person's row limit", 0, 100, 63, -1, -1, -1, 0, 0, 2, 2, 0, 1},
      {"a main-set kind draws its second object near", 13, 100, 0, -1, -1, -1, 0, 0, 2, 0, 0, 1},
      {"a fixed-detail kind keeps one limit", 23, 100, 0, -1, -1, -1, 0, 0, 2, 2, 0, 1},
      {"a special person", 0, 110, 0, -1, -1, -1, 0, 1, 1, 1, 0, 1},
      {"a person of 123..136", 0, 130, 0, -1, -1, -1, 0, 2, 1, 1, 0, 1},
      {"a sub-id past 63 makes no person", 0, 5, 64, 12, -1, -1, 0, 3, 0, 0, 0, 1},
      {"the special object", 100, -1, 0, 281, -1, -1, 0, 3, 0, 0, kModelSpecialObject, 1},
      {"a category-5 id", 0, -1, -1, 3600, 69, 5, 0, 5, 0, 0, 0, 1},
      {"a category-4 id", 0, -1, -1, -1, 70, 23, 0, 4, 0, 0, 0, 1},
      {"no model data choice under flag 0x10000", 0, 5, 0, -1, -1, -1, 0x10000, 0, 0, 0, kModelAttachmentBlock, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChoiceStatus status;
    status.kind = c.kind;
    status.body = c.body;
    status.sub = c.sub;
    status.object = c.object;
    status.category5 = c.category5;
    status.category4 = c.category4;
    status.SetFlags(c.statusFlags, 0);
    // A new module for each case, so the counter starts at 0 and no category carries over.
    Preparing<CActModuleModel> model;
    model.status = &status;
    model.Setup();
    EXPECT_EQ(model.category, c.category);
    EXPECT_EQ(model.mainDetailLimit, c.mainLimit);
    EXPECT_EQ(model.secondDetailLimit, c.secondLimit);
    EXPECT_EQ(model.flags, c.flags);
    EXPECT_EQ(model.prepared, c.prepared);
    EXPECT_EQ(model.sizePercent, 150);
    EXPECT_EQ(model.GetDetailIndex(), 0);
    EXPECT_EQ(model.GetMotionTag(), 0);
    EXPECT_EQ(model.GetFarFlag(), 0);
  }

  // A Status that names no model leaves the module unchosen.
  ChoiceStatus none;
  // One past 23, the highest category-4 id accepted in the cases above. All other ids are -1, so
  // nothing is left to choose from.
  none.category4 = 24;
  Preparing<CActModuleModel> model;
  model.status = &none;
  model.Setup();
  EXPECT_EQ(model.category, -1);
  EXPECT_EQ(model.prepared, 0);
  EXPECT_EQ(model.sizePercent, 100);
  // After a successful Setup the detail index is 0. Here it stays at -1, the mark of a module
  // without a model.
  EXPECT_EQ(model.GetDetailIndex(), -1);
}

TEST_F(ModelVariantsTest, APartsModelChoosesItsCategoryFromTheBodyPart) {
  ASSERT_TRUE(CreateActorRscSet());
  // Only row 110 gets a limit, so bodies 130 and 5 come out as 0 below. Kind 100 has no object
  // part ids, which leaves its limits at -1, yet it still gets category 3 and asks for its model
  // data.
  SetDetailLimit(110, 1);
  struct Case {
    int32_t kind, body;
    uint32_t statusFlags;
    int32_t category, bodyLimit, extraLimit, prepared;
  };
  const Case cases[] = {
      {0, 110, 0, 1, 1, 1, 1},        {92, 130, 0, 2, 0, 0, 1}, {13, 5, 0, 0, 0, 0, 1},
      {100, -1, 0, 3, -1, -1, 1},     {0, 110, 0x10000, 1, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ChoiceStatus status;
    status.kind = c.kind;
    status.parts[0] = c.body;
    status.SetFlags(c.statusFlags, 0);
    Preparing<CActModuleModelParts> model;
    model.status = &status;
    model.Setup();
    EXPECT_EQ(model.category, c.category);
    EXPECT_EQ(model.partLimits[0], c.bodyLimit);
    EXPECT_EQ(model.partLimits[kModelExtraObject], c.extraLimit);
    EXPECT_EQ(model.prepared, c.prepared);
    EXPECT_EQ(model.sizePercent, 150);
    EXPECT_EQ(model.GetFarFlag(), 0);
  }
  // Another kind chooses nothing.
  ChoiceStatus other;
  other.kind = 120;
  Preparing<CActModuleModelParts> model;
  model.status = &other;
  model.Setup();
  EXPECT_EQ(model.category, -1);
  EXPECT_EQ(model.prepared, 0);
}

// -------------------------------------------------------- release, frames

// Puts `count` blocks on the pool's free list; the last one heads it.
template <size_t count>
void SeedRenderObjectPool(ModelObjectReleaseQueue* pool, uint8_t (&blocks)[count][kLargestRenderObjectSize]) {
  // A free block stores the pointer to the next one in its first bytes. Each block is pushed in
  // front of the last, so three blocks are handed out in the order 2, 1, 0.
  for (auto& block : blocks) {
    std::memcpy(block, &pool->freeList, sizeof(void*));
    pool->freeList = block;
  }
}

TEST_F(ModelVariantsTest, ShutdownGivesTheModelObjectsBackToThePool) {
  // Static storage, because the pool's list still links these blocks once the test body has
  // returned.
  alignas(16) static uint8_t blocks[3][kLargestRenderObjectSize];
  ModelObjectReleaseQueue& pool = manager_->releaseQueue;
  SeedRenderObjectPool(&pool, blocks);
  CActModuleModel model;
  model.mainObject = TakeRenderObject(&pool, false);
  // Blocks come off the head of the list: the main object sits in blocks[2] and this one in
  // blocks[1]. The checks on the list after Shutdown depend on that order.
  model.secondObject = TakeRenderObject(&pool, false);
  ASSERT_NE(model.secondObject, nullptr);
  model.flags = kModelLoaded | kModelAttachmentBlock;
  model.mainDetailLimit = 1;
  model.Shutdown();
  EXPECT_EQ(model.mainObject, nullptr);
  EXPECT_EQ(model.secondObject, nullptr);
  EXPECT_EQ(model.mainDetailLimit, -1);
  EXPECT_EQ(model.flags, 0u);
  EXPECT_FALSE(model.IsLoaded());
  // Both blocks are free again: the main one released last heads the list.
  EXPECT_EQ(pool.freeList, static_cast<void*>(blocks[2]));
  void* next = nullptr;
  std::memcpy(&next, pool.freeList, sizeof(void*));
  // The second object was released before the main one, so its block comes next in the list.
  EXPECT_EQ(next, static_cast<void*>(blocks[1]));

  CActModuleModelParts parts;
  parts.partSlots[3] = TakeRenderObject(&pool, false);
  parts.extraObject = TakeRenderObject(&pool, false);
  parts.partLimits[3] = 2;
  parts.Shutdown();
  EXPECT_EQ(parts.partSlots[3], nullptr);
  EXPECT_EQ(parts.extraObject, nullptr);
  EXPECT_EQ(parts.partLimits[3], -1);
  // Part 3 took blocks[2] and the extra object blocks[1]. With blocks[1] at the head, the extra
  // object was released last, after the parts.
  EXPECT_EQ(pool.freeList, static_cast<void*>(blocks[1]));
}

TEST_F(ModelVariantsTest, APlayersModelDropGivesItsObjectsBackBeforeTheReload) {
  alignas(16) static uint8_t blocks[2][kLargestRenderObjectSize];
  ModelObjectReleaseQueue& pool = manager_->releaseQueue;
  SeedRenderObjectPool(&pool, blocks);
  CActModuleModel model;
  EXPECT_FALSE(model.DropModel());  // nothing built
  model.mainObject = TakeRenderObject(&pool, false);
  model.flags = kModelLoaded;
  // A limit other than the initial -1, so that the check after the drop can tell a kept limit from
  // one that was reset, as Shutdown does.
  model.mainDetailLimit = 1;
  EXPECT_TRUE(model.DropModel());
  EXPECT_EQ(model.mainObject, nullptr);
  EXPECT_FALSE(model.IsLoaded());
  EXPECT_EQ(model.mainDetailLimit, 1);  // the choice of Setup stays for the reload
  EXPECT_EQ(pool.freeList, static_cast<void*>(blocks[1]));

  CActModuleModelParts parts;
  parts.partSlots[0] = TakeRenderObject(&pool, false);
  parts.flags = kModelLoaded;
  EXPECT_TRUE(parts.DropModel());
  EXPECT_EQ(parts.partSlots[0], nullptr);
  // The drop above returned blocks[1], this part took it again, and it must be back at the head
  // once more.
  EXPECT_EQ(pool.freeList, static_cast<void*>(blocks[1]));
}

// Records which object each second draw-command run binds, and the cloth
// warm-up it runs with.
template <typename Model>
class SecondCommands : public AtDetail<Model> {
 public:
  // Notes the call instead of building commands. The context is reused from run to run, so what it
  // binds is copied at the moment of the call.
  void EnqueueClothAndPaletteOps(CActModelObjectBase* object, ActorSkeletonContext* context) override {
    runs.push_back({object, context->model != nullptr ? context->model->header.modelInstance : nullptr,
                    context->modelSet, this->clothWarmUp});
  }
  struct Run {
    CActModelObjectBase* object;
    void* bound;
    uint8_t modelSet;
    float clothWarmUp;
  };
  std::vector<Run> runs;
};

TEST_F(ModelVariantsTest, TheSecondObjectsGetTheirDrawCommandsWhenDrawnThisFrame) {
  ActorSkeletonContext context;
  SecondCommands<CActModuleModel> model;
  CActMainModelObject main;
  CActMainModelObject second;
  model.mainObject = &main;
  model.secondObject = &second;
  model.secondDetailLimit = 0;
  model.detail = 1;
  // Refreshes the draw bytes from the detail, so it goes before each build that follows a change
  // of detail. At detail 1 the second object with limit 0 is not drawn and gets no run.
  model.UpdateDetailLevel();
  model.BuildSecondSkeletonCommands(&context, 0, nullptr);
  EXPECT_TRUE(model.runs.empty());
  model.detail = 0;
  model.UpdateDetailLevel();
  model.BuildSecondSkeletonCommands(&context, 0, nullptr);
  ASSERT_EQ(model.runs.size(), 1u);
  EXPECT_EQ(model.runs[0].object, &second);
  // The context must be bound to the second object itself, with model set 1, when its commands are
  // built.
  EXPECT_EQ(model.runs[0].bound, static_cast<void*>(&second));
  EXPECT_EQ(model.runs[0].modelSet, 1);

  // Parts 1..13 drawn this frame, each with its own warm-up, then the extra
  // object; the body is the first skeleton's.
  SecondCommands<CActModuleModelParts> parts;
  WireParts(&parts);
  parts.extraObject = &extra_;
  parts.partLimits[0] = 2;
  parts.partLimits[1] = 0;
  parts.partLimits[2] = 2;
  parts.partLimits[3] = -1;
  // At detail 0 the limits let parts 1 and 2 and the extra object through, which makes three runs.
  // Part 3 has limit -1 and drops out, and the body gets no run here in spite of its limit of 2.
  parts.partLimits[kModelExtraObject] = 1;
  parts.partClothWarmUp[1] = 0.25f;
  parts.partClothWarmUp[2] = 0.5f;
  parts.detail = 0;
  parts.UpdateDetailLevel();
  parts.BuildSecondSkeletonCommands(&context, 0, nullptr);
  ASSERT_EQ(parts.runs.size(), 3u);
  EXPECT_EQ(parts.runs[0].object, &parts_[1]);
  EXPECT_EQ(parts.runs[0].clothWarmUp, 0.25f);
  EXPECT_EQ(parts.runs[1].object, &parts_[2]);
  EXPECT_EQ(parts.runs[1].clothWarmUp, 0.5f);
  EXPECT_EQ(parts.runs[2].object, &extra_);

  // A warm-up set on the module reaches every part: each part's run carries it.
  parts.runs.clear();
  parts.SetClothWarmUp(0.75f);
  // No new UpdateDetailLevel is needed: the detail has not changed, so the draw bytes of the last
  // one still select the same three objects.
  parts.BuildSecondSkeletonCommands(&context, 0, nullptr);
  ASSERT_EQ(parts.runs.size(), 3u);
  EXPECT_EQ(parts.runs[0].clothWarmUp, 0.75f);
  EXPECT_EQ(parts.runs[1].clothWarmUp, 0.75f);
  EXPECT_EQ(parts.clothWarmUp, 0.75f);
}

TEST_F(ModelVariantsTest, TheFrameChoiceMarksAnActorFarFromBothViews) {
  struct Case {
    float view0, view1;
    int32_t far;
  };
  // Far means 10000 or more in both views: 10000 and 20000 count as far, while 9999 in one view is
  // enough to make the actor near. A distance of 0 counts as near too.
  const Case cases[] = {{15000.0f, 15000.0f, 1}, {10000.0f, 20000.0f, 1}, {9999.0f, 15000.0f, 0}, {15000.0f, 0.0f, 0}};
  for (const Case& c : cases) {
    CActModuleModel model;
    model.mainDetailLimit = 0;
    model.detailIndex = 0;
    // A leftover tag that the update has to reset to 0.
    model.motionTag = 7;
    model.SetViewDistance(0, c.view0);
    model.SetViewDistance(1, c.view1);
    model.UpdateDetailLevel();
    EXPECT_EQ(model.GetFarFlag(), c.far) << c.view0 << " " << c.view1;
    EXPECT_EQ(model.GetMotionTag(), 0);
    // With limit 0 the main object is drawn at detail 0 only, so this also shows that the far flag
    // does not raise the detail.
    EXPECT_EQ(model.drawMain, 1);
  }
}

}  // namespace model_variants_test
