// A library message as the program says it: each setting it mentions
// ("{depth}") spelt as the flag of the same name ("--depth"), which is how
// the program's flags read for every setting the tests name.
#pragma once

#include <string>

#include "simhost/Error.h"

namespace kx::test {

inline std::string AsFlags(const std::string& message) {
  return simhost::SpellMentions(message, [](simhost::Setting s) {
    return "--" + std::string(simhost::SettingName(s));
  });
}

}  // namespace kx::test
