#pragma once
// One check-and-update run and the two thread bodies that start it.
#include <atomic>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/event_sink.hpp"
#include "engine/manifest.hpp"
#include "engine/run_error.hpp"
#include "net/http_client.hpp"

namespace engine {

// The one process-wide flag: set by the page's cancel, cleared by each run as it begins.
extern std::atomic<bool> CANCEL_REQUESTED;

// The folder's text, as the page or the settings gave it: the events carry it unchanged. The
// run makes it a path once, as it begins, and works with that path.
struct InstallRequest {
  std::string dir;
};

// Success, or why the run ended early: a failure's text or a cancel through CANCEL_REQUESTED.
using RunResult = std::expected<void, RunError>;

RunResult run_install(const EventSink& sink, const InstallRequest& request);

// Thread bodies: run once and turn an early end into an event (a cancel into the status
// "İptal edildi", a failure into "error").
void install_worker(EventSink sink, InstallRequest request);
void check_worker(EventSink sink, InstallRequest request);

// What a run takes from the build: where "version.json" is fetched and which roots the client
// trusts. The program uses the built-in ones; tests point them at a local server.
struct RunSettings {
  std::string version_base_url;
  const net::TrustRoots* roots = nullptr;
};
RunSettings builtin_run_settings();
RunResult run_install_with(const EventSink& sink, const InstallRequest& request,
                           const RunSettings& settings);

// The workers' closing event for a failed run; nothing for a success.
void report_run_result(const EventSink& sink, const RunResult& result);

// What both workers do, with the given settings: one run, then its closing event.
void run_and_report(const EventSink& sink, const InstallRequest& request,
                    const RunSettings& settings);

inline constexpr std::string_view INSTALLED_COPY_NAME = "Nolt Bootstrapper.exe";

// The listed files to fetch, in manifest order: missing ones (or unreadable metadata), and
// present ones whose length differs from a non-zero listed size.
using DownloadPlan = std::vector<std::reference_wrapper<const ManifestFile>>;
DownloadPlan plan_downloads(const Manifest& manifest, const std::filesystem::path& install_dir);

// The first listed path that holds a control character, leaves the install folder or cannot be
// held apart on this platform (check_manifest_names), as the run's error text.
std::expected<void, std::string> check_manifest_paths(const Manifest& manifest);

// After a complete non-empty plan: the installed copy (when the own path is known, differs from
// the target and ends in "exe"), then shortcut and uninstall entry when a file stands there.
void finish_install(const std::filesystem::path& install_dir,
                    const std::expected<std::filesystem::path, std::string>& own_path);

}  // namespace engine
