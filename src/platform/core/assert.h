// Programmer-error checks. A failed MK_ASSERT names the broken expectation in
// words meant for the caller, then aborts: these are never bad data from
// outside, which is logged and replaced by a safe default instead.
#pragma once

#include <cstdio>
#include <cstdlib>

#define MK_ASSERT(cond, msg)                                                              \
  do {                                                                                    \
    if (!(cond)) {                                                                        \
      std::fprintf(stderr, "%s:%d: assertion failed: %s\n  %s\n", __FILE__, __LINE__, #cond, \
                   msg);                                                                  \
      std::abort();                                                                       \
    }                                                                                     \
  } while (false)
