#pragma once
// What a Windows call allocated with LocalAlloc for its caller, freed with LocalFree.
#include <windows.h>

namespace os {

struct LocalMemoryFree {
  void operator()(void* memory) const { ::LocalFree(memory); }
};

}  // namespace os
