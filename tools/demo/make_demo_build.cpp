// Lays out a published Nolt build for the demo content server:
//   make-demo-build OUT_DIR NOLT_PROGRAM [BIG_MIB]
// writes OUT_DIR/version.json and the files it lists, in sub-folders, with Nolt.exe a copy of
// NOLT_PROGRAM and two large data files whose download shows progress, rate and remaining time.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct DemoFile {
  std::string path;
  std::uint64_t size = 0;
};

// Deterministic, incompressible bytes: the same build every time, and gzip gains nothing.
bool write_noise(const fs::path& target, std::uint64_t size, std::uint64_t seed) {
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  std::vector<char> block(1 << 16);
  std::uint64_t state = seed * 0x9E3779B97F4A7C15ULL + 1;
  for (std::uint64_t written = 0; written < size;) {
    for (auto& byte : block) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      byte = static_cast<char>(state & 0xFF);
    }
    const auto n =
        static_cast<std::streamsize>(std::min<std::uint64_t>(block.size(), size - written));
    out.write(block.data(), n);
    written += static_cast<std::uint64_t>(n);
  }
  return static_cast<bool>(out);
}

bool write_text(const fs::path& target, const std::string& text) {
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::cerr << "usage: make-demo-build OUT_DIR NOLT_PROGRAM [BIG_MIB]\n";
    return 2;
  }
  const fs::path out = argv[1];
  const fs::path program = argv[2];
  const std::uint64_t big_mib = argc == 4 ? std::stoull(argv[3]) : 48;

  std::error_code error;
  fs::create_directories(out / "data" / "paks", error);
  fs::create_directories(out / "lib", error);
  if (error) {
    std::cerr << "make-demo-build: " << out.string() << ": " << error.message() << '\n';
    return 1;
  }
  fs::copy_file(program, out / "Nolt.exe", fs::copy_options::overwrite_existing, error);
  if (error) {
    std::cerr << "make-demo-build: " << program.string() << ": " << error.message() << '\n';
    return 1;
  }

  bool ok = true;
  ok = ok && write_text(out / "README.txt",
                        "Nolt demo build.\r\nBu klasör Nolt Bootstrapper tarafından kuruldu.\r\n");
  ok = ok && write_text(out / "data" / "settings.ini", "[nolt]\r\nchannel=demo\r\nlanguage=tr\r\n");
  ok = ok && write_noise(out / "lib" / "nolt-core.so", 3 * 1024 * 1024 + 12345, 1);
  ok = ok && write_noise(out / "data" / "paks" / "world.pak", big_mib * 1024 * 1024, 2);
  ok = ok && write_noise(out / "data" / "paks" / "sounds.pak", big_mib * 1024 * 1024 / 2 + 777, 3);
  if (!ok) {
    std::cerr << "make-demo-build: writing the files failed\n";
    return 1;
  }

  const std::vector<std::string> listed = {
      "Nolt.exe",          "README.txt",          "lib/nolt-core.so",
      "data/settings.ini", "data/paks/world.pak", "data/paks/sounds.pak"};
  std::string manifest = "{\n  \"version\": \"1.4.2-demo\",\n  \"files\": [\n";
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const auto size = fs::file_size(out / listed[i]);
    manifest += "    {\"path\": \"" + listed[i] + "\", \"size\": " + std::to_string(size) + "}";
    manifest += i + 1 < listed.size() ? ",\n" : "\n";
  }
  manifest += "  ]\n}\n";
  if (!write_text(out / "version.json", manifest)) {
    std::cerr << "make-demo-build: writing version.json failed\n";
    return 1;
  }
  std::cout << out.string() << "/version.json lists " << listed.size() << " files\n";
  return 0;
}
