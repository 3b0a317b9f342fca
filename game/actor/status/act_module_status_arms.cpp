/*
 * Shapes siege arms by the body row of their model and keeps track of their crew and operator.
 * Set-up runs the unit part first, then derives the arms and crew flags that the getters and the
 * two free functions at the end test later. Height and radii are copied once at set-up, while the
 * attribute and second shape parameter look the row up on each call.
 */
#include "game/actor/status/act_module_status_arms.h"

#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_behavior_base.h"
#include "game/actor/core/actor_services.h"
#include "game/data/state/character_record.h"

namespace {
constexpr int32_t kSingleOperatorKind = 44;
constexpr uint32_t kMarkFlagCrewed = 0x8;

bool BodyRowOf(int32_t model, ActorBodyRow* row) { return GetActorServices().modelBodyRow(model, row); }
}  // namespace

// The destructor out of line keeps the class's virtual table in this file.
CActModuleStatusArms::~CActModuleStatusArms() = default;

void CActModuleStatusArms::Setup() {
  CActModuleStatusUnitCommon::Setup();
  if (kind == kSingleOperatorKind) armsFlags |= kArmsFlagSingleOperator;
  const CharacterRecord* record = GetCharacterRecord(GetCharacterTable(), GetCharaId());
  // Without this mark the crew mode keeps its reset value of -1, which GetCostumeId hides by
  // answering 0.
  if ((GetCharacterFlagByte(record, CHARACTER_MARK_FLAGS) & kMarkFlagCrewed) != 0) {
    crewFlags |= kArmsCrewTaken;
    crewMode = GetActorServices().armyCrewReady(index) ? kArmsCrewReady : kArmsCrewWaiting;
  }
  ActorBodyRow row;
  if (BodyRowOf(GetModelId(), &row)) {
    bodyHeight = static_cast<float>(row.height);
    bodyRadius = static_cast<float>(row.radius);
    bodySubRadius = static_cast<float>(row.subRadius);
  }
}

int32_t CActModuleStatusArms::Reset() {
  crewFlags = 0;
  crewMode = -1;
  armsFlags = 0;
  operatorLink.Forget();
  bodyHeight = 0.0f;
  bodyRadius = 0.0f;
  bodySubRadius = 0.0f;
  return CActModuleStatusUnitCommon::Reset();
}

int32_t CActModuleStatusArms::GetModelAttribute() {
  ActorBodyRow row;
  if ((armsFlags & kArmsFlagSingleOperator) == 0 || !BodyRowOf(GetModelId(), &row)) return -1;
  return row.attribute;
}

// The crew mode doubles as the costume number: a ready crew gives costume 0, a waiting one costume
// 2.
int32_t CActModuleStatusArms::GetCostumeId() { return (crewFlags & kArmsCrewTaken) != 0 ? crewMode : 0; }

float CActModuleStatusArms::GetShapeParam2() {
  ActorBodyRow row;
  return BodyRowOf(GetModelId(), &row) ? static_cast<float>(row.shapeValue) : 0.0f;
}

float CActModuleStatusArms::GetShapeParam4() {
  CActModuleBehaviorBase* behaviour = owner != nullptr ? owner->GetBehavior() : nullptr;
  return behaviour != nullptr ? behaviour->GetAimYaw() : 0.0f;
}

bool IsArmsCrewReady(const CActModuleStatusArms* arms) {
  return arms != nullptr && (arms->crewFlags & kArmsCrewTaken) != 0 && arms->crewMode == kArmsCrewReady;
}

int32_t GetArmsOperatorSlot(const CActModuleStatusArms* arms) {
  CActDataBase* op = arms != nullptr ? arms->operatorLink.Get() : nullptr;
  // The operator is looked up once and tested before use, since a link to an actor that left play
  // reads as null.
  return op != nullptr ? op->GetStatus()->PlayerSlotFromFlags() : -1;
}
