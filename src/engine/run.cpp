#include "engine/run.hpp"

#include "engine/boot_event.hpp"
#include "engine/download.hpp"
#include "engine/install_paths.hpp"
#include "engine/main_app.hpp"
#include "engine/removal_reach.hpp"
#include "os/files.hpp"
#include "os/path_names.hpp"
#include "os/path_text.hpp"
#include "os/self.hpp"

namespace engine {

std::atomic<bool> CANCEL_REQUESTED{false};

namespace {

// The version file read; its text is gone before the run goes on.
std::expected<Manifest, RunError> fetched_manifest(const RunSettings& settings) {
  const auto text = fetch_manifest(settings.version_base_url, *settings.roots);
  if (!text) return std::unexpected(text.error());
  auto manifest = parse_manifest(*text);
  if (!manifest) return run_failure(manifest.error());
  return std::move(*manifest);
}

}  // namespace

RunSettings builtin_run_settings() {
  return RunSettings{std::string(DEFAULT_BASE_URL), &net::builtin_roots()};
}

RunResult run_install(const EventSink& sink, const InstallRequest& request) {
  return run_install_with(sink, request, builtin_run_settings());
}

RunResult run_install_with(const EventSink& sink, const InstallRequest& request,
                           const RunSettings& settings) {
  CANCEL_REQUESTED.exchange(false);
  // Text that names no folder exactly (not UTF-8, on Windows) is refused before anything starts.
  const auto install_dir = os::exact_utf8_path(request.dir);
  if (!install_dir) return run_failure(install_dir.error());
  emit_boot_event(sink, StatusEvent{"Nolt kontrol ediliyor…"});
  kill_main_app();
  emit_boot_event(sink, StatusEvent{"Sürüm bilgisi alınıyor…"});

  const auto manifest = fetched_manifest(settings);
  if (!manifest) return std::unexpected(manifest.error());
  const std::string base_url = choose_base_url(*manifest);
  emit_boot_event(sink, ManifestEvent{manifest->version});

  if (auto paths = check_manifest_paths(*manifest); !paths) return run_failure(paths.error());
  // Before anything is written: an install that the uninstall could not remove is never begun.
  if (auto reach = check_removal_reach(*install_dir, manifest->files, os::removal_path_limit());
      !reach) {
    return run_failure(reach.error());
  }

  if (!install_dir->empty()) {
    if (auto made = os::create_folders(*install_dir); !made) return run_failure(made.error());
  }

  const DownloadPlan plan = plan_downloads(*manifest, *install_dir);
  emit_boot_event(sink, PlanEvent{plan.size(), manifest->version});
  if (plan.empty()) {
    emit_boot_event(sink, ReadyEvent{request.dir});
    return {};
  }

  const TakenPaths listed(*install_dir, manifest->files);
  for (std::size_t i = 0; i < plan.size(); ++i) {
    if (CANCEL_REQUESTED.load()) return run_cancelled();
    auto fetched = download_file(sink, base_url, plan[i], *install_dir, i + 1, plan.size(), listed,
                                 *settings.roots);
    if (!fetched) return fetched;
  }

  finish_install(*install_dir, os::own_executable_path());
  emit_boot_event(sink, ReadyEvent{request.dir});
  return {};
}

void report_run_result(const EventSink& sink, const RunResult& result) {
  if (result) return;
  if (result.error().kind == RunError::Kind::cancelled) {
    emit_boot_event(sink, StatusEvent{"İptal edildi"});
  } else {
    emit_boot_event(sink, ErrorEvent{result.error().text});
  }
}

void run_and_report(const EventSink& sink, const InstallRequest& request,
                    const RunSettings& settings) {
  report_run_result(sink, run_install_with(sink, request, settings));
}

void install_worker(EventSink sink, InstallRequest request) {
  run_and_report(sink, request, builtin_run_settings());
}

void check_worker(EventSink sink, InstallRequest request) {
  run_and_report(sink, request, builtin_run_settings());
}

}  // namespace engine
