// The link tree: construction, building, rows and pose operations.
//
//   1. Lifetime.
//   2. Building.
//   3. Rows.
//   4. Pose operations.

#include "engine/physics/ik/fb_ik_link_tree.h"

#include <array>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/math/quaternion.h"
#include "engine/physics/ik/fb_ik_joint_factory.h"

namespace hxgl {
namespace {

// Builds a tree of links and joints over chosen bones of a pose, grows the row matrices for the
// solver and moves limits and frames between joints and pose. A build first measures everything,
// then allocates a joint block, a link block and one zeroed work block for the per-link, per-bone
// and per-DOF arrays, and then constructs the links in list order, parents before children. A
// failed build ends in the same reset that a rebuild starts with, so each pointer is stored in its
// field as soon as it is allocated. The solver matrices outlive a reset and are freed with the
// tree.
constexpr uint32_t Round16(uint64_t bytes) { return static_cast<uint32_t>((bytes + 15u) & ~uint64_t{15}); }

// Serves as the parent frame of a bone that has no pose parent.
const S_BONE_TRANSFORM kIdentityFrame = {{0, 0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}};

// The descriptor of link i; null when the table has none.
const FbIkJointDesc* FindJointDesc(const FbIkJointDesc* descs, int32_t n, int32_t i) {
  // Here n is the number of links, and the table holds one descriptor fewer because the root has
  // none: with n = 4 the loop reads entries 0 to 2. If two entries name the same link, the first
  // one wins.
  for (int32_t k = 0; k + 1 < n; ++k) {
    if (descs[k].linkIndex == i) return &descs[k];
  }
  return nullptr;
}

}  // namespace

// --- 1. Lifetime ---

CFbIkLinkTree::CFbIkLinkTree(IMemoryAllocator* allocator) : allocator_(allocator) {
  // A matrix missing from SolverMatrices would get no allocator here and would not be freed by the
  // destructor, so a new matrix field belongs in that list. The LU factors are handled separately
  // in both places.
  for (IkMatrix* m : SolverMatrices()) m->allocator = allocator;
  solveLu.factors.allocator = allocator;
}

std::array<IkMatrix*, 16> CFbIkLinkTree::SolverMatrices() {
  return {&jacobian,     &effectorJacobian, &error,        &rowScale,     &step,
          &bias,         &dofWeights,       &previousSolution, &solveReduced, &solveScaled,
          &solveWeights, &solveSystem,      &solveRight,   &solveX,       &solvePadded,
          &solveGuess};
}

CFbIkLinkTree::~CFbIkLinkTree() {
  // The IK worker, when one was started, is stopped by its owner's code
  // before the tree goes (the worker runs this tree's Solve).
  DestroyMutexRecord(mutexRecord);
  mutexRecord = nullptr;
  // Must run while allocator_ and the storage fields are still alive, since it destroys the links
  // and returns their memory. It leaves the matrices alone, so they are freed after it.
  Reset();
  for (IkMatrix* m : SolverMatrices()) IkMatrix::Free(m);
  IkLuFactors::Release(&solveLu);
}

void CFbIkLinkTree::Destroy() {
  // The destructor ends the life of the allocator_ field, so the pointer is copied out before the
  // object's own memory is freed.
  IMemoryAllocator* allocator = allocator_;
  this->~CFbIkLinkTree();
  allocator->Free(this);
}

void CFbIkLinkTree::Reset() {
  // Links and joints are destroyed in place; their memory goes with the
  // chunks.
  for (int32_t i = 0; i < linkCount; ++i) {
    // The links array lies in the work block and the links in the link storage, so this loop has
    // to finish before either is let go. linkCount covers just the links that were fully
    // constructed, which makes this work after a build that stopped halfway.
    if (links[i] != nullptr) links[i]->~CFbIkLink();
  }
  linkCount = 0;
  ReleaseAndClear(&linkStorage);
  ReleaseAndClear(&jointStorage);
  if (workBlock != nullptr) allocator_->Free(workBlock);
  workBlock = nullptr;
  links = nullptr;
  firstDof = nullptr;
  boneToLink = nullptr;
  dofEnabled = nullptr;
  dofBaseWeights = nullptr;
  dofCount = 0;
  enabledDofCount = 0;
  ReleaseAndClear(&pose);
  // A rebuild therefore drops the owner as well, so an owner has to be set after Build rather than
  // before it.
  ReleaseAndClear(&owner);
}

// --- 2. Building ---

bool CFbIkLinkTree::Build(const FbIkJointDesc* descs, CPose* newPose, const int32_t* bones,
                          int32_t n, const FbIkTreeSettings& settings) {
  // The new pose is held before the old one is let go: they may be the
  // same.
  if (newPose != nullptr) newPose->AddRef();
  Reset();
  pose = newPose;
  // The settings are copied before BuildLinks runs, because it reads the root's anchor and weights
  // from these fields.
  maxGoalSpeed = settings.maxGoalSpeed;
  rootRotationWeight = settings.rootRotationWeight;
  for (int32_t k = 0; k < 3; ++k) rootTranslationWeights[k] = settings.rootTranslationWeights[k];
  twistRelaxationGain = settings.twistRelaxationGain;
  for (int32_t k = 0; k < 4; ++k) rootAnchor[k] = settings.rootAnchor[k];
  dampingReference = kFbIkDampingReference;
  // Starts very large, so the first link of usable length replaces it in OnLinkAdded.
  inverseLongestLink = kFbIkInfinite;
  // A tree of one link needs no descriptors, so a null table is refused only when n is above 1.
  // The matrices come last because their sizes depend on the dofCount that BuildLinks sets.
  if (pose == nullptr || bones == nullptr || n < 1 || (n > 1 && descs == nullptr) ||
      !BuildLinks(descs, bones, n) || AllocateSolverMatrices() != 0) {
    Reset();
    return false;
  }
  return true;
}

bool CFbIkLinkTree::BuildLinks(const FbIkJointDesc* descs, const int32_t* bones, int32_t n) {
  const int32_t boneCount = pose->GetBoneCount();
  // Sizes: the root's free joint first, then one joint per descriptor.
  int32_t dofs = FbIkJointDofCount(FB_IK_JOINT_FREE);
  // The sums are kept in 64 bits so that the check below can catch a total that does not fit the
  // chunk's 32-bit size.
  uint64_t jointBytes = FbIkJointStorageSize(FB_IK_JOINT_FREE);
  for (int32_t i = 0; i < n; ++i) {
    if (bones[i] < 0 || bones[i] >= boneCount) return false;
    if (i == 0) continue;
    const FbIkJointDesc* desc = FindJointDesc(descs, n, i);
    // Every descriptor is checked in this pass, so the construction loop below can use its result
    // without a null test.
    if (desc == nullptr || FbIkJointDofCount(desc->kind) == 0) return false;
    dofs += FbIkJointDofCount(desc->kind);
    jointBytes += FbIkJointStorageSize(desc->kind);
  }
  const uint64_t linkBytes = uint64_t{GetLinkSize()} * static_cast<uint64_t>(n);
  if (jointBytes > UINT32_MAX || linkBytes > UINT32_MAX) return false;
  jointStorage = CDataChunk::Create(allocator_, static_cast<uint32_t>(jointBytes));
  if (jointStorage == nullptr) return false;
  linkStorage = CDataChunk::Create(allocator_, static_cast<uint32_t>(linkBytes));
  if (linkStorage == nullptr) return false;

  const uint32_t linksAt = 0;
  // Each part is rounded up to 16 bytes so that the next starts aligned. With 8-byte pointers, 3
  // links, 10 bones and 10 DOFs, the parts start at 0, 32, 48, 96 and 144, and the block takes 160
  // bytes.
  const uint32_t firstDofAt = linksAt + Round16(sizeof(CFbIkLink*) * static_cast<uint64_t>(n));
  const uint32_t boneToLinkAt = firstDofAt + Round16(sizeof(int32_t) * static_cast<uint64_t>(n));
  const uint32_t weightsAt = boneToLinkAt + Round16(sizeof(int32_t) * static_cast<uint64_t>(boneCount));
  const uint32_t enabledAt = weightsAt + Round16(sizeof(float) * static_cast<uint64_t>(dofs));
  const uint32_t workBytes = enabledAt + Round16(static_cast<uint64_t>(dofs));
  auto* work = static_cast<uint8_t*>(allocator_->AllocAligned(workBytes, 16, kIkTag));
  if (work == nullptr) return false;
  std::memset(work, 0, workBytes);
  workBlock = work;
  links = reinterpret_cast<CFbIkLink**>(work + linksAt);
  firstDof = reinterpret_cast<int32_t*>(work + firstDofAt);
  boneToLink = reinterpret_cast<int32_t*>(work + boneToLinkAt);
  dofBaseWeights = reinterpret_cast<float*>(work + weightsAt);
  dofEnabled = work + enabledAt;
  // -1 has to mean unlinked because 0 is the root's link index; the zeroed block would otherwise
  // map every bone to the root.
  for (int32_t b = 0; b < boneCount; ++b) boneToLink[b] = -1;
  for (int32_t i = 0; i < n; ++i) {
    if (boneToLink[bones[i]] != -1) return false;  // a bone listed twice
    boneToLink[bones[i]] = i;
  }
  std::memset(dofEnabled, 1, static_cast<size_t>(dofs));
  dofCount = dofs;
  enabledDofCount = dofs;

  uint8_t* jointAt = jointStorage->data;
  uint8_t* linkAt = linkStorage->data;
  int32_t offset = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t bone = bones[i];
    // With a root, a hinge and a ball in that order, the first DOFs are 0, 6 and 7, and the total
    // is 10.
    firstDof[i] = offset;
    // The nearest linked pose ancestor; it must be an earlier entry.
    int32_t parentLink = -1;
    // Climbs past unlinked bones, so a link's parent can lie several pose bones above it.
    for (int32_t b = pose->ParentOf(bone); b >= 0 && parentLink < 0; b = pose->ParentOf(b)) {
      parentLink = boneToLink[b];
    }
    // The map already holds all entries, so an ancestor listed later is found too and has to be
    // refused: the tree relies on parents coming first in link order.
    if (i > 0 && (parentLink < 0 || parentLink >= i)) return false;
    if (i == 0) parentLink = -1;

    // The root has no entry in the caller's table, so its descriptor is made here from the
    // settings. It is declared outside the branch because desc still points to it when the joint
    // is constructed.
    FbIkJointDesc rootDesc;
    const FbIkJointDesc* desc;
    int32_t parentBone;
    float weight;
    if (i == 0) {
      rootDesc.kind = FB_IK_JOINT_FREE;
      rootDesc.linkIndex = 0;
      rootDesc.anchor = {rootAnchor[0], rootAnchor[1], rootAnchor[2], 0.0f};
      rootDesc.dofWeight = rootRotationWeight;
      desc = &rootDesc;
      parentBone = 0;
      weight = rootRotationWeight;
    } else {
      desc = FindJointDesc(descs, n, i);
      parentBone = pose->ParentOf(bone);
      weight = desc->dofWeight;
    }
    const S_BONE_TRANSFORM boneFrame = *pose->GetWorldTransform(bone);
    const S_BONE_TRANSFORM parentFrame =
        parentBone >= 0 ? *pose->GetWorldTransform(parentBone) : kIdentityFrame;
    CFbIkJoint* joint = ConstructFbIkJoint(jointAt, desc, &boneFrame, &parentFrame);
    if (joint == nullptr) return false;
    // The block was sized with FbIkJointStorageSize, so the joint's own GetSize has to report the
    // same number for this cursor to stay inside it.
    jointAt += joint->GetSize();
    CFbIkLink* link = ConstructLink(linkAt, i, parentLink, bone, joint);
    if (link == nullptr) {
      // No link took over this joint, so the reset after a failed build could not reach it through
      // a link.
      DestroyFbIkJoint(joint);
      return false;
    }
    linkAt += link->GetSize();
    links[i] = link;
    // Raised only once the link is stored, so that Reset destroys exactly the links that exist.
    linkCount = i + 1;
    const int32_t jointDofs = joint->GetDofCount();
    for (int32_t k = 0; k < jointDofs; ++k) dofBaseWeights[offset + k] = weight;
    OnLinkAdded(i, parentLink, bones);
    offset += jointDofs;
  }
  // The loop gave all six root DOFs the rotation weight; the first three are translations and get
  // their own weights here. With a rotation weight of 0.001 and translation weights 0.001, 0.005
  // and 0.001, entry 1 becomes 0.005 and entries 3 to 5 keep 0.001.
  for (int32_t k = 0; k < 3; ++k) dofBaseWeights[k] = rootTranslationWeights[k];
  return true;
}

int32_t CFbIkLinkTree::AllocateSolverMatrices() {
  const int32_t d = dofCount;
  // The row matrices start with no rows but ask for room for d of them: with 10 DOFs, 100 values
  // for the Jacobian and 10 each for the error and row scale.
  if (!IkMatrix::Allocate(&dofWeights, d, 1, 0) || !IkMatrix::Allocate(&bias, d, 1, 0) ||
      !IkMatrix::Allocate(&step, d, 1, 0) || !IkMatrix::Allocate(&jacobian, 0, d, d * d) ||
      !IkMatrix::Allocate(&effectorJacobian, 3, d, 0) || !IkMatrix::Allocate(&error, 0, 1, d) ||
      !IkMatrix::Allocate(&rowScale, 0, 1, d)) {
    return -1;
  }
  preparedRowCount = 0;
  return 0;
}

void CFbIkLinkTree::OnLinkAdded(int32_t index, int32_t parentLink, const int32_t* bones) {
  if (index == 0 || parentLink < 0) return;
  const S_VECTOR4& p = pose->GetWorldTransform(bones[index])->translation;
  const S_VECTOR4& q = pose->GetWorldTransform(bones[parentLink])->translation;
  const S_VECTOR4 d = {p.x - q.x, p.y - q.y, p.z - q.z, 0.0f};
  const float length = Vec3Length(&d);
  // Keeps the smallest inverse, which belongs to the longest link: lengths 0.25 and then 0.5 give
  // 4 and then 2. The distance runs between linked bones, across any unlinked ones between them.
  // Near-zero lengths are skipped to avoid a huge or infinite quotient.
  if (length >= kFbIkSmallLength && 1.0f / length < inverseLongestLink) {
    inverseLongestLink = 1.0f / length;
  }
}

CFbIkLink* CFbIkLinkTree::ConstructLink(void* memory, int32_t index, int32_t parentLink,
                                        int32_t bone, CFbIkJoint* joint) {
  return new (memory) CFbIkLink(allocator_, this, joint, index, parentLink, bone);
}

// --- 3. Rows ---

bool CFbIkLinkTree::AppendRows(int32_t count, int32_t* firstRow) {
  const int32_t rows = jacobian.rows;
  // Written before any check, so the caller gets the old row count even when the call fails or
  // adds nothing.
  if (firstRow != nullptr) *firstRow = rows;
  if (count < 0) return false;
  if (count == 0) return true;
  if (!IkMatrix::Resize(&jacobian, rows + count, dofCount)) return false;
  // Row r of the error belongs to row r of the Jacobian, so both must have the same row count; if
  // this resize fails, the Jacobian goes back to its old size.
  if (!IkMatrix::Resize(&error, rows + count, 1)) {
    IkMatrix::Resize(&jacobian, rows, dofCount);  // shrinking keeps the buffer
    return false;
  }
  return true;
}

void CFbIkLinkTree::ClearRows() {
  // The test skips a matrix that has no buffer yet, as before the first build. The column count is
  // kept so that rows can be appended again.
  if (jacobian.data != nullptr) IkMatrix::Resize(&jacobian, 0, jacobian.cols);
  if (error.data != nullptr) IkMatrix::Resize(&error, 0, 1);
}

// --- 4. Pose operations ---

S_VECTOR4 CFbIkLinkTree::EffectorWorldPoint(const CFbIkLink* link,
                                            const S_VECTOR4& localPoint) const {
  const S_BONE_TRANSFORM* frame = pose->GetWorldTransform(link->bone);
  const S_VECTOR4 point = {localPoint.x, localPoint.y, localPoint.z, 0.0f};
  S_VECTOR4 out;
  TransformPointTRS(&point, frame, &out);
  out.w = 0.0f;
  return out;
}

S_VECTOR4 CFbIkLinkTree::AnchorWorld(const CFbIkJoint* joint, const S_BONE_TRANSFORM& boneFrame) {
  S_VECTOR4 out;
  TransformPointTRS(&joint->anchor, &boneFrame, &out);
  out.w = 0.0f;
  return out;
}

void CFbIkLinkTree::ApplyJointLimits() {
  for (int32_t i = 0; i < linkCount; ++i) {
    CFbIkLink* link = links[i];
    if (link->joint == nullptr) continue;
    S_BONE_TRANSFORM boneFrame;
    S_BONE_TRANSFORM parentFrame;
    // The frames are fetched inside the loop and links run parent before child, so a link is
    // measured after its parent has been corrected.
    link->GetBoneFrames(&boneFrame, &parentFrame);
    S_VECTOR4 correction;
    // A false result means that there is nothing to apply, and the correction is not read.
    if (!link->joint->ProjectToLimits(&boneFrame, &parentFrame, &correction)) continue;
    S_VECTOR4 rotation;
    QuatMul(&rotation, &correction, &boneFrame.rotation);
    pose->SetWorldRotation(link->bone, &rotation);
  }
}

void CFbIkLinkTree::CopyUnlinkedLocals(CPose* source) {
  if (pose == nullptr || source == nullptr || source->GetBoneCount() < pose->GetBoneCount()) return;
  // Starts at 1, so bone 0 is never copied, whether it is linked or not.
  for (int32_t i = 1; i < pose->GetBoneCount(); ++i) {
    if (boneToLink[i] != -1) continue;
    // The local has to be brought up to date before it is read straight from the source's array.
    source->UpdateLocalTransform(i);
    pose->SetLocalTransform(i, &source->GetLocalArray()[i]);
  }
}

void CFbIkLinkTree::SyncFromPose(CPose* source) {
  if (pose == nullptr || source == nullptr || source->GetBoneCount() < pose->GetBoneCount()) return;
  CopyUnlinkedLocals(source);
  for (int32_t i = 0; i < linkCount; ++i) {
    const int32_t k = links[i]->bone;
    const int32_t p = source->ParentOf(k);
    // Both frames come from the source and not from the tree's own pose, so the twist reference
    // follows the source even where the linked bones differ.
    const S_BONE_TRANSFORM boneFrame = *source->GetWorldTransform(k);
    const S_BONE_TRANSFORM parentFrame =
        p >= 0 ? *source->GetWorldTransform(p) : kIdentityFrame;
    // This call takes the parent frame first, while ProjectToLimits takes the bone frame first;
    // both have the same type, so the compiler would not notice a swap.
    links[i]->joint->SetTwistReference(&parentFrame, &boneFrame);
  }
}

}  // namespace hxgl
