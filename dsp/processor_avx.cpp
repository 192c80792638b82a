// The mono runs through the chain for CPUs with AVX, four frames a block; compiled with -mavx. (In stereo AVX did not
// beat the baseline build, which runs stereo on every CPU: bench/README.md.) The same operations in the same order as
// the baseline build, so the same bits: AVX has no fused multiply-add, and its three-operand forms only save the
// register copies that SSE2's two-operand forms need.
#include "dsp/processor_run.h"

template struct kt514::Processor::Build<kt514::Processor::InstructionSet::Avx>;
