#pragma once
// The one owner of an open file descriptor (POSIX) or kernel HANDLE (Windows). The value is kept
// as an integer so that portable headers can hold one; -1 is none on both. It is closed exactly
// once: by close(), which reports the system's error, or else by the destructor.
#include <cstdint>
#include <expected>
#include <string>
#include <utility>

#include "os/error.hpp"

namespace os {

class Handle {
 public:
  static constexpr std::intptr_t NONE = -1;

  Handle() = default;
  explicit Handle(std::intptr_t value) : value_(value) {}
  Handle(Handle&& other) noexcept : value_(std::exchange(other.value_, NONE)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) reset(std::exchange(other.value_, NONE));
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }

  explicit operator bool() const { return value_ != NONE; }
  std::intptr_t get() const { return value_; }

  // Closes the held value, if any, and takes the new one; a close error goes unseen.
  void reset(std::intptr_t value = NONE) noexcept {
    if (value_ != NONE) (void)close_value(value_);
    value_ = value;
  }
  // The value is gone afterwards even when the system reports an error.
  std::expected<void, std::string> close() {
    if (value_ == NONE) return {};
    if (!close_value(std::exchange(value_, NONE))) return std::unexpected(last_error_text());
    return {};
  }

 private:
  // False when the system reports an error; errno or GetLastError() then says which.
  static bool close_value(std::intptr_t value) noexcept;

  std::intptr_t value_ = NONE;
};

}  // namespace os
