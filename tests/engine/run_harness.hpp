#pragma once
// One install folder, a local HTTPS server with "version.json" and the listed files, recording
// tool fakes, and a run against them.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/run.hpp"
#include "net/http_client.hpp"
#include "tests/engine/event_recorder.hpp"
#include "tests/engine/fake_tools.hpp"
#include "tests/support/https_server.hpp"
#include "tests/support/temp_folder.hpp"

namespace engine_test {

struct Listed {
  std::string path;
  std::uint64_t size = 0;
};

class RunHarness {
 public:
  RunHarness();

  // "version.json" with these files and a "baseUrl" (with trailing slashes) on this server.
  void serve_manifest(const std::vector<Listed>& files, const std::string& version = "2.0.1");
  // Serves one listed file; a "\" in the path is a "/" in the URL.
  void serve_file(const std::string& path, test_support::Reply reply);
  std::string file_url(const std::string& path) const;

  engine::RunSettings settings() const;
  // run_install_with and the workers' closing event.
  engine::RunResult run();

  // The four events that open every run that got its plan.
  std::vector<std::string> head(std::uint64_t planned, const std::string& version = "2.0.1") const;

  test_support::HttpsServer server;
  net::TrustRoots roots;
  test_support::TempFolder temp;
  std::string dir;
  EventRecorder events;
  FakeTools tools;
};

}  // namespace engine_test
