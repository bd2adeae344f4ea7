/*
 * Implements RunHarness. It serves a generated version file and the listed files from its HTTPS
 * server, and runs one install into dir with settings that point at that server and trust its CA.
 * It also lists the opening events that every run with a plan sends.
 */
#include "tests/engine/run_harness.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace engine_test {

// server is declared before roots, and temp before dir, so both already exist when these
// initialisers read them.
RunHarness::RunHarness() : roots{server.ca_pem()}, dir((temp / "install").string()) {}

void RunHarness::serve_manifest(const std::vector<Listed>& files, const std::string& version) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& f : files) list.push_back({{"path", f.path}, {"size", f.size}});
  // The baseUrl ends in "//" while files are registered under "/files/"; the run tests rely on the
  // engine reaching them there.
  const nlohmann::json manifest = {
      {"version", version}, {"baseUrl", server.url("/files//")}, {"files", list}};
  server.on("/version.json", test_support::text(200, manifest.dump()));
}

void RunHarness::serve_file(const std::string& path, test_support::Reply reply) {
  std::string url_path = "/files/" + path;
  // A backslash in a listed path becomes a URL slash, matching the path the run requests.
  std::replace(url_path.begin(), url_path.end(), '\\', '/');
  server.on(url_path, std::move(reply));
}

std::string RunHarness::file_url(const std::string& path) const {
  return server.url("/files/" + path);
}

engine::RunSettings RunHarness::settings() const { return {server.url(""), &roots}; }

engine::RunResult RunHarness::run() {
  // report_run_result adds the closing error or status event, as the workers do, so summaries end
  // the way a real run's would.
  auto result = engine::run_install_with(events.sink(), engine::InstallRequest{dir}, settings());
  engine::report_run_result(events.sink(), result);
  return result;
}

std::vector<std::string> RunHarness::head(std::uint64_t planned, const std::string& version) const {
  return {"status Nolt kontrol ediliyor…", "status Sürüm bilgisi alınıyor…", "manifest " + version,
          "plan " + std::to_string(planned) + " " + version};
}

}  // namespace engine_test
