// The accessory creator registry, the accessory base and the accessory
// steps of shader creation.

#include "engine/gfx/shader_accessory.h"

#include <cstring>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/gfx/shader_decorator.h"

namespace hxgl {

namespace {

// Keeps the process-wide list of accessory creators and uses it to turn a library's accessory
// declarations into a chain of objects built in place. Shader creation first measures the
// declarations, allocates once, then builds the accessories, threads the parameter chain through
// them and gathers their shared blocks. Measuring and building walk the same declarations and must
// agree on which are skipped and how large each one is. The list head is null before any
// constructor runs, so creators with static storage can register during start-up; the list has no
// lock of its own.
CShaderAccessoryCreator* g_head = nullptr;

}  // namespace

bool CShaderAccessory::MatchesName(const char* name, uint32_t hash) const {
  if (declaration == nullptr || name == nullptr || declaration->nameHash != hash) return false;
  const char* own = AccessoryDeclName(declaration);
  return own != nullptr && std::strcmp(own, name) == 0;
}

CShaderAccessoryCreator::CShaderAccessoryCreator(const char* accessoryName)
    : nameHash(HashShaderName(accessoryName)), name(accessoryName) {
  // Walking the links rather than the nodes lets an insert at the head, in the middle or into an
  // empty list share one path.
  CShaderAccessoryCreator** at = &g_head;
  while (*at != nullptr && (*at)->nameHash < nameHash) at = &(*at)->next;
  next = *at;
  *at = this;
}

CShaderAccessoryCreator::~CShaderAccessoryCreator() {
  for (CShaderAccessoryCreator** at = &g_head; *at != nullptr; at = &(*at)->next) {
    if (*at == this) {
      *at = next;
      return;
    }
  }
}

CShaderAccessoryCreator* CShaderAccessoryCreator::Head() { return g_head; }

CShaderAccessoryCreator* CShaderAccessoryCreator::Find(const S_LHSQ_ACCESSORY_DECL* decl) {
  if (decl == nullptr) return nullptr;
  const char* declName = AccessoryDeclName(decl);
  // Hashes ascend, so the walk can stop at the first larger one; creators with equal hashes are
  // told apart by name.
  for (CShaderAccessoryCreator* c = g_head; c != nullptr && c->nameHash <= decl->nameHash; c = c->next) {
    if (c->nameHash == decl->nameHash && std::strcmp(c->name, declName) == 0) return c;
  }
  return nullptr;
}

bool CShaderFile::MeasureAccessories(uint32_t* bytes, uint32_t* parameters) const {
  uint32_t size = 0, count = 0;
  for (uint32_t i = 0; i < header_.accessoryCount; ++i) {
    const S_LHSQ_ACCESSORY_DECL* decl = AccessoryDecl(i);
    const CShaderAccessoryCreator* creator = CShaderAccessoryCreator::Find(decl);
    if (creator == nullptr) {
      // An unregistered accessory fails the library only when its declaration is marked required;
      // an optional one takes no space.
      if (decl == nullptr || (decl->flags & kLhsqAccessoryRequired) != 0) return false;
      continue;
    }
    count += creator->GetParameterCount(decl);
    // Sizes of 40 and 16 bytes add 48 and 16, the same steps CreateAccessories advances by.
    size += RoundUp16(creator->GetSize(decl));
  }
  if (bytes != nullptr) *bytes = size;
  if (parameters != nullptr) *parameters = count;
  return true;
}

CShaderAccessory* CShaderFile::CreateAccessories(void* memory) const {
  // The first accessory made lands exactly at `memory`, where the decorator's First() expects the
  // chain to start.
  uint8_t* at = static_cast<uint8_t*>(memory);
  CShaderAccessory* first = nullptr;
  CShaderAccessory* last = nullptr;
  for (uint32_t i = 0; i < header_.accessoryCount; ++i) {
    const S_LHSQ_ACCESSORY_DECL* decl = AccessoryDecl(i);
    const CShaderAccessoryCreator* creator = CShaderAccessoryCreator::Find(decl);
    if (creator == nullptr) continue;
    CShaderAccessory* made = creator->Create(at, decl);
    if (made == nullptr) {
      // Only accessories already linked are destroyed; the memory stays with the caller.
      DestroyAccessories(first);
      return nullptr;
    }
    made->next = nullptr;
    made->declaration = decl;
    (last != nullptr ? last->next : first) = made;
    last = made;
    at += RoundUp16(creator->GetSize(decl));
  }
  return first;
}

uint32_t CollectSharedBlocks(CShaderAccessory* first, ShaderRegisterBlock* out[4], IMemoryAllocator* allocator) {
  uint32_t n = 0;
  for (CShaderAccessory* a = first; a != nullptr; a = a->next) {
    ShaderRegisterBlock* block = a->GetSharedParameters(allocator);
    if (block == nullptr) continue;
    // Counting goes on past four, so the caller can tell that blocks were left out and refuse the
    // shader.
    if (n < 4) out[n] = block;
    ++n;
  }
  return n;
}

CShaderAccessory* FindAccessoryByName(CShaderAccessory* first, const char* name) {
  if (name == nullptr) return nullptr;
  const uint32_t hash = HashShaderName(name);
  for (CShaderAccessory* a = first; a != nullptr; a = a->next) {
    if (a->MatchesName(name, hash)) return a;
  }
  return nullptr;
}

const S_SHADER_REG_NAME_NODE* LinkAccessoryParameters(CShaderAccessory* first, const S_SHADER_REG_NAME_NODE* chain) {
  for (CShaderAccessory* a = first; a != nullptr; a = a->next) chain = a->LinkParameters(chain);
  return chain;
}

CShaderFile* ReadShaderStream(IInputStream* stream) {
  if (stream == nullptr) return nullptr;
  CShaderFile* library = CShaderFile::CreateFromStream(stream, GetSystemAllocator(), GetSystemAllocator());
  if (library != nullptr && std::memcmp(library->Header().magic, "LHSQ", 4) != 0) {
    library->Release();
    return nullptr;
  }
  return library;
}

CShaderFile* ReadShaderBlob(const void* data, uint32_t size) {
  CByteArrayInputStream stream;
  if (!stream.Open(data, size)) return nullptr;
  return ReadShaderStream(&stream);
}

void DestroyAccessories(CShaderAccessory* first) {
  while (first != nullptr) {
    // The link is read first because the destructor ends the object's lifetime.
    CShaderAccessory* next = first->next;
    first->~CShaderAccessory();
    first = next;
  }
}

}  // namespace hxgl
