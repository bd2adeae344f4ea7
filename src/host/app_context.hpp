#pragma once
// The configuration compiled into the program and handed to the window host.
// Placeholder until the window host lands; its owner fills in the real record.
#include <string>

namespace host {

struct EmbeddedAssets;  // the table of the five page files, made at build time

struct AppContext {
  std::string identifier;
};

const EmbeddedAssets& embedded_assets();
AppContext context_worker(const EmbeddedAssets& assets);

}  // namespace host
