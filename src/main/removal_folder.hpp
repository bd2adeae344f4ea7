#pragma once
// Which folder the uninstall's removal names, and whether it may be removed at all.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace shell {

// The install folder text as the removal names it: every double quote dropped, nothing else
// changed.
std::string removal_folder(std::string_view install_folder);

// The folder text with "/" and "\" alike, a "\\?\" or "\\.\" prefix taken off, "." and ".."
// and repeated or trailing separators resolved; when windows_trim is set, also the trailing dots
// and blanks that Windows drops from a name. nullopt when what is left names no folder of its
// own: a root of any kind (drive, share, "\"), a device, or the working folder itself.
std::optional<std::string> lexical_folder(std::string_view folder, bool windows_trim);

// True when the removal must not run: the text names a root or no folder of its own, holds a
// control character (no folder can have one, and a line feed would end cmd's line), or names a
// known folder (os::known_folders) or a folder holding one: read lexically or by its real path,
// names compared as the platform compares them, and, where the folder exists, by its identity,
// so that letter case, short names, links and junctions give the same answer.
bool is_protected_folder(std::string_view folder);

// True when cmd could read the folder text as more than the folder it names: a "*" or "?" beyond
// a leading "\\?\" (no Windows name holds one, and rd would take them as wildcards), or a pair
// of "%" around the name of a variable, alone or with a ":" form after it: one of this process's
// environment, of extra_variables (those the child gets on top) or one that cmd makes itself.
// Wine's cmd expands such a name even inside a variable's value.
bool cmd_could_widen(std::string_view folder, std::span<const std::string_view> extra_variables);

}  // namespace shell
