#pragma once
// For tests that show an input cannot make the code ask for memory its bytes do not justify: the
// code runs in a child process whose address space is limited.

#include <cstddef>
#include <functional>

namespace testsupport {

// The address sanitizer reserves far more address space than any useful limit.
bool underAddressSanitizer();

// Runs `body` in a forked child limited to `bytes` of address space: its return value as the
// exit status, or -1 when the child was killed (for example by an abort on a failed allocation).
int runWithMemoryLimit(size_t bytes, const std::function<int()>& body);

} // namespace testsupport
