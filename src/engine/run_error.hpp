#pragma once
// Why a run, or one of its steps, ended early: a failure with its text, or a cancel.
#include <expected>
#include <string>
#include <utility>

namespace engine {

struct RunError {
  enum class Kind { failed, cancelled };
  Kind kind = Kind::failed;
  std::string text;  // the failure as the page shows it; for a cancel, run_cancelled() names it
};

inline std::unexpected<RunError> run_failure(std::string text) {
  return std::unexpected(RunError{RunError::Kind::failed, std::move(text)});
}

// A step stopped through CANCEL_REQUESTED.
inline std::unexpected<RunError> run_cancelled() {
  return std::unexpected(RunError{RunError::Kind::cancelled, "cancelled"});
}

}  // namespace engine
