// The runs through the chain for every x86-64 CPU: SSE2, two doubles a vector.
#include "dsp/processor_run.h"

template struct kt514::Processor::Build<kt514::Processor::InstructionSet::Baseline>;
