#pragma once
// For a loop that vectorises only where the compiler need not keep the
// floating-point exception flags of the scalar instructions (a truncation,
// a select on a comparison of doubles): no code here reads them, and the
// values are the same. Clang has no such attribute: the fuzzers' build goes
// without it.

#ifdef __clang__
#define QUARNEL_NO_TRAPPING_MATH
#else
#define QUARNEL_NO_TRAPPING_MATH [[gnu::optimize("no-trapping-math")]]
#endif
