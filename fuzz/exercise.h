#pragma once
// Runs a file through every reader of the analysis core: the full analysis, backward boundary
// searches from the start, the quarters and the end, frame walks from the first bytes and from
// AudioStart, the gain scan and the texts of the information panel. Aborts with a message when
// a result breaks a rule that holds for every input (a valid file whose audio is empty or
// starts after its end, a negative frame count, a progress value outside 0..100), so that the
// fuzzer and the tests that replay its findings both catch it. Shared by the libFuzzer
// harness and the normal tests; needs no sanitizer of its own.

#include <string>

namespace mevrada::fuzz {

void ExerciseFile(const std::string& path);

} // namespace mevrada::fuzz
