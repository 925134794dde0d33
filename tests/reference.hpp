#ifndef PALRAMP_TESTS_REFERENCE_HPP
#define PALRAMP_TESTS_REFERENCE_HPP

#include <cstdio>

// The whole run written as plainly as possible, one getc per byte and one
// fprintf per word, for the fast loop to be checked against. Closes f and out.
int reference_run(std::FILE* f, std::FILE* out);

#endif
