#pragma once
// Pairs of path texts and how each platform compares them, for the POSIX and the Windows suites.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "os/path_names.hpp"
#include "os/path_text.hpp"

namespace test_support {

// outer and inner name the same place, outer is a folder on the way to inner, or neither leads
// to the other.
enum class PathRelation { same, leads, apart };

struct PathCase {
  std::string_view outer;
  std::string_view inner;
  PathRelation posix;
  PathRelation windows;
};

using enum PathRelation;

inline constexpr PathCase PATH_CASES[] = {
    {"C:/Users", "C:\\Users\\Me\\Desktop", leads, leads},
    {"C:\\Users\\", "C:\\Users\\Me\\Desktop", leads, leads},
    {"C:\\Users\\Me\\Desktop\\\\", "C:/Users/Me/Desktop", same, same},
    {"c:\\users", "C:\\Users\\Me\\Desktop", apart, leads},
    {"C:\\Apps\\Nolt\\x.exe", "c:/Apps/Nolt/x.exe", same, same},
    {"C:\\Apps\\Nolt\\x.exe", "C:\\apps\\Nolt\\X.EXE", apart, same},
    {"C:\\Users\\g\xC3\xB6khan", "C:\\Users\\G\xC3\x96KHAN\\Desktop", apart, leads},
    {"C:x", "C:\\x", apart, apart},
    {"/opt//nolt/./Nolt Bootstrapper.exe", "/opt/nolt/Nolt Bootstrapper.exe", same, same},
    {"/opt/nolt/x.exe", "opt/nolt/x.exe", apart, apart},
    {"/opt/nolt/x.exe", "/opt/nolt/x.exe/..", leads, leads},
    {"/home/us", "/home/u/Desktop", apart, apart},
    {"/home/U", "/home/u/Desktop", apart, leads},
    {"", "Nolt", leads, leads},
    {".", "/home", apart, apart},
};

// Every case through os::same_path and os::path_leads_to, both ways, against the answers of the
// platform that the member names.
inline void check_path_cases(PathRelation PathCase::*platform) {
  for (const PathCase& c : PATH_CASES) {
    const auto outer = os::utf8_path(c.outer);
    const auto inner = os::utf8_path(c.inner);
    const PathRelation expected = c.*platform;
    SCOPED_TRACE(std::string(c.outer) + " | " + std::string(c.inner));
    EXPECT_EQ(os::same_path(outer, inner), expected == same);
    EXPECT_EQ(os::path_leads_to(outer, inner), expected != apart);
    EXPECT_EQ(os::path_leads_to(inner, outer), expected == same);
  }
}

}  // namespace test_support
