#pragma once
// Which install folder each caller takes from the settings document; each has its own fallback.
#include <string>
#include <string_view>

#include "main/settings.hpp"

namespace shell {

// `launch_nolt`: the stored string, else the empty text (the current folder).
std::string install_folder_for_launch(const ConfigDocument& document);
// `start_install` with a blank "dir": the stored string, else the relative folder "Nolt".
std::string install_folder_for_blank_start(const ConfigDocument& document);
// The "--check" run: the stored string, else the empty text.
std::string install_folder_for_check(const ConfigDocument& document);
// The uninstall mode: a non-empty stored string, else the default folder ("Nolt" when the
// Roaming folder cannot be had).
std::string install_folder_for_uninstall(const ConfigDocument& document);

// Whether the folder already holds Nolt: "Nolt.exe" or the installed copy, as files. A picked
// folder that does is used as it is; any other gets a Nolt folder of its own inside it.
bool folder_holds_install(std::string_view folder);

}  // namespace shell
