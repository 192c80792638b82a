// The runs through the chain for CPUs with AVX-512 (F, VL and DQ); compiled with those flags. The same operations
// again, four frames at a time, with AVX-512's 32 registers, which hold the filters' coefficients and histories that
// the 16 of AVX have to keep in memory.
#include "dsp/processor_run.h"

template struct kt514::Processor::Build<kt514::Processor::InstructionSet::Avx512>;
