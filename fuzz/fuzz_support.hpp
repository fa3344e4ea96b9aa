// Shared bits of the fuzz targets: a finding is reported on standard error and
// aborts, so libFuzzer and the seed replay both see it.
#pragma once

#include <cstdio>
#include <cstdlib>

#define VORLA_FUZZ_EXPECT(cond, what)                                        \
    do {                                                                     \
        if (!(cond)) {                                                       \
            std::fprintf(stderr, "fuzz finding: %s (%s)\n", what, #cond);    \
            std::abort();                                                    \
        }                                                                    \
    } while (0)
