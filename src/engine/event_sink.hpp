#pragma once
// Where a run's events go: the window host's application handle in the program, a recorder in
// tests. Must be callable from any thread; copies are the handle's clones.
#include <functional>
#include <string_view>

namespace engine {

using EventSink = std::function<void(std::string_view name, std::string_view payload)>;

}  // namespace engine
