#include "tests/wine/wine_setup.hpp"

#include <fstream>
#include <sstream>

namespace wine_test {
namespace {

std::string read_text(const char* path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

std::string windows_program(const std::string& name) {
  return std::string(NOLT_WINDOWS_BIN) + "/" + name + ".exe";
}

const test_support::CaIdentity& built_in_test_ca() {
  static const test_support::CaIdentity ca{read_text(NOLT_TEST_CA_CERT),
                                           read_text(NOLT_TEST_CA_KEY)};
  return ca;
}

}  // namespace wine_test
