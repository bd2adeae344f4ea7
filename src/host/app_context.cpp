// Replaced by the real context build; for now it only keeps the headers compiling.
#include "host/app_context.hpp"
