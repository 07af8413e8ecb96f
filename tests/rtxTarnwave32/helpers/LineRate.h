#pragma once
#include <string>

namespace rtxtest {
// The output rate a terminal device is set to, in baud, as the kernel keeps it (also for rates
// without a B-constant); 0 when it cannot be read.
unsigned long OutputRate(const std::string& devicePath);
} // namespace rtxtest
