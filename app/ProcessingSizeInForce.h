#pragma once
// The processing size the engine's framebuffers have now. The engine writes
// it; the panel reads it to show that size again in its processing fields
// when the engine could not take the size asked for (refused before
// anything was allocated, or an allocation failed and the old size came
// back). Neither side calls the other: like the request flags, this record
// is all they share about it, and both use it on the main thread only.
struct ProcessingSizeInForce {
    // 0 x 0: no size is in force, as after a failed start-up allocation
    // (nothing is allocated and the output stays black).
    int width = 1280;
    int height = 720;
    // Raised by the engine when it kept `width` x `height` instead of the
    // size asked for; lowered by the panel once its fields show that size.
    bool askedSizeNotTaken = false;
};

inline ProcessingSizeInForce processingSizeInForce;
