#pragma once
// The per-frame step of the actor resources that the scene runs: the model
// objects given up five frames ago are destroyed.

struct ModelObjectReleaseQueue;

// Stamps the queue with the running screen's frame count, flushes what has
// aged, then steps the character-resource loader. Null does nothing.
void StepActorRscRelease(ModelObjectReleaseQueue* queue);
