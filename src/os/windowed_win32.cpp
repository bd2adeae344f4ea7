#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>

#include <initializer_list>

#include "os/windowed.hpp"

namespace os {

void prepare_windowed_process() {
  // A GUI-subsystem program's abort() would otherwise show the runtime's message box.
  (void)_set_error_mode(_OUT_TO_STDERR);
  // Text mode would write "\r\n" for each "\n" of the refusal line and the fatal report.
  // A stream the program was not handed has no descriptor.
  for (FILE* stream : {stdout, stderr}) {
    if (_fileno(stream) >= 0) (void)_setmode(_fileno(stream), _O_BINARY);
  }
}

}  // namespace os
