#include "os/windowed.hpp"

namespace os {

// POSIX programs report on standard error already, and their streams add nothing.
void prepare_windowed_process() {}

}  // namespace os
