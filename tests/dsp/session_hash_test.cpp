// The processor's sessions hashed bit for bit: one table for every platform and build, since the processor's own
// math functions give every platform the same coefficients.

#include "processor_test_access.h"
#include "test_signal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using kt514::Parameter;
using kt514::Processor;
using Access = kt514::ProcessorTestAccess;
using kt514::test::bits;
using kt514::test::testSignal;

// FNV-1a over the bits of every output sample and every internal value after a session at the given rate:
// a session through parameter changes that start and stop both cross-fades, in double and float, mono and
// stereo. Recorded from the processor as it was designed for audio rates, so that any change in what it
// computes at those rates shows.
std::uint64_t sessionFingerprint(double rate) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    const auto add = [&hash](std::uint64_t value) {
        for (int byte = 0; byte < 8; ++byte) {
            hash ^= (value >> (8 * byte)) & 0xff;
            hash *= 0x100000001b3ull;
        }
    };
    const std::vector<double> left = testSignal(12000, 31), right = testSignal(12000, 32);
    const struct {
        Parameter which;
        double value;
    } changes[] = {{Parameter::LoFi, 1.0}, {Parameter::Slay, 0.5},     {Parameter::ModuleOn, 0.0},
                   {Parameter::Gain, 1.0}, {Parameter::ModuleOn, 1.0}, {Parameter::LoFi, 0.0},
                   {Parameter::Body, 0.1}, {Parameter::Mix, 0.7},      {Parameter::MeterMode, 0.0}};
    constexpr std::size_t kBlock = 1333;
    for (int channels : {1, 2}) {
        for (bool floats : {false, true}) {
            Processor p(rate);
            for (std::size_t done = 0, k = 0; done < left.size(); done += kBlock, ++k) {
                p.setParameter(changes[k % 9].which, changes[k % 9].value);
                const std::size_t n = std::min(kBlock, left.size() - done);
                std::vector<double> outLeft(n), outRight(n);
                if (floats) {
                    std::vector<float> l(left.begin() + done, left.begin() + done + n);
                    std::vector<float> r(right.begin() + done, right.begin() + done + n);
                    if (channels == 1)
                        p.processMono(l.data(), l.data(), n);
                    else
                        p.processStereo(l.data(), r.data(), l.data(), r.data(), n);
                    std::copy(l.begin(), l.end(), outLeft.begin());
                    std::copy(r.begin(), r.end(), outRight.begin());
                } else if (channels == 1) {
                    p.processMono(left.data() + done, outLeft.data(), n);
                } else {
                    p.processStereo(left.data() + done, right.data() + done, outLeft.data(), outRight.data(), n);
                }
                for (std::size_t i = 0; i < n; ++i) {
                    add(bits(outLeft[i]));
                    if (channels == 2)
                        add(bits(outRight[i]));
                }
            }
            for (double value : Access::internals(p))
                add(bits(value));
        }
    }
    return hash;
}

TEST(SampleRates, AudioRatesComputeWhatTheyAlwaysHave) {
    const struct {
        double rate;
        std::uint64_t fingerprint;
    } cases[] = {{8000.0, 0x01613d3a6b94551cull},   {11025.0, 0x799563a3f43df6f9ull},
                 {44100.0, 0xa4eae7d9f3de44f1ull},  {48000.0, 0x376b532178625832ull},
                 {96000.0, 0x12c0843873573fa8ull},  {192000.0, 0xc494ab4a45c01360ull},
                 {768000.0, 0x8befa4d817ad7a90ull}, {1600000.0, 0x7942f0a9df489998ull}};
    for (const auto& c : cases)
        EXPECT_EQ(sessionFingerprint(c.rate), c.fingerprint) << std::hex << c.rate;
}

} // namespace
