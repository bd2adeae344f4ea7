#pragma once
// What the Wine tests take from the two builds: the Windows build's programs, and the CA that
// both builds have compiled in beside the built-in roots (with its key, to sign test servers).
#include <string>

#include "tests/support/https_server.hpp"

namespace wine_test {

// The Windows build's program of this name (without ".exe").
std::string windows_program(const std::string& name);

const test_support::CaIdentity& built_in_test_ca();

}  // namespace wine_test
