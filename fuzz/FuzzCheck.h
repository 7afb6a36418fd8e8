#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

// A broken invariant ends the run with a message; libFuzzer then keeps the input as a crash.
#define ZP_FUZZ_CHECK(condition, detail)                                                                     \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "invariant broken at %s:%d: %s\n  %s\n", __FILE__, __LINE__, #condition,    \
                         std::string(detail).c_str());                                                       \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)
