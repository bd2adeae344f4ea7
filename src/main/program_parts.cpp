#include "main/process_entry.hpp"

namespace shell {

EntryParts program_entry_parts() {
  return EntryParts{
      .make_host = host::make_host,
      .build_context = [] { return host::context_worker(host::embedded_assets()); },
      .workers = Workers{},
  };
}

}  // namespace shell
