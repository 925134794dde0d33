#ifndef PALRAMP_TESTS_EXPECTED_HPP
#define PALRAMP_TESTS_EXPECTED_HPP

#include <string>

// The text the tool must print for these bytes, built one record at a time
// with std::to_string, apart from every formatter.
std::string expected_text(const std::string& bytes);

// The record whose word is w: each field k from the smallest byte that
// scales to it.
std::string record_of(unsigned w);

// 32768 records, one for each word in order.
std::string every_word();

#endif
