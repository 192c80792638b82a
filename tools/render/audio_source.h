#pragma once
// Interleaved audio frames from a file or a generator, read front to back.

#include <sndfile.h>

namespace norvel::render {

class AudioSource {
public:
    virtual ~AudioSource() = default;
    virtual int sampleRate() const = 0;
    virtual int channels() const = 0;
    // The frames the source says it holds; -1 when it cannot say (a pipe).
    virtual sf_count_t frames() const = 0;
    // Reads up to `count` frames; fewer only at the end. Throws Failure(kExitFile).
    virtual sf_count_t read(double* interleaved, sf_count_t count) = 0;
};

} // namespace norvel::render
