// Parameterised cases carry a name; GoogleTest prints a case by it, and
// names the instantiated test after it.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace kx_test {

template <typename Case>
requires requires(const Case& c) {
  c.name;
}
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

template <typename Case>
std::string NameOf(const testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

}  // namespace kx_test
