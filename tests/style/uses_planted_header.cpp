/*
 * Includes the header and returns twice its constant, 16777216.
 */
#include "planted/widening.h"

std::size_t planted_limit_twice() { return 2 * planted_limit; }
