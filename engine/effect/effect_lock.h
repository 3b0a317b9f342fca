#pragma once
// EffectLock: the effect systems' shared critical section, reference
// counted with one reference per live effect system; the parameter
// functions of effect data lock it.

namespace hxgl {

class CDX9CriticalSection;

// Creates the lock on first use, else adds a reference (under the global
// resource lock). False when it cannot be created.
bool AcquireEffectLock();
// Drops one reference; the last destroys the lock.
void ReleaseEffectLock();
// The lock while any effect system holds it, else null.
CDX9CriticalSection* GetEffectLock();

}  // namespace hxgl
