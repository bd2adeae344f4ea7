#pragma once
// Reads the registry through Wine's own reg.exe, as a user would check it, and through the
// registry API where the text must come back exactly.
#include <optional>
#include <string>

namespace win_test {

// The data of one REG_SZ value, or none when the key or value is missing.
std::optional<std::string> reg_value(const std::string& key, const std::string& name);
// True when the key exists.
bool reg_key_exists(const std::string& key);
// reg add KEY /v NAME /d DATA /f; true on success.
bool reg_set(const std::string& key, const std::string& name, const std::string& data);
void reg_delete(const std::string& key);

// The data of one REG_SZ value under HKCU ("HKCU\\..." keys), as UTF-8 through the registry
// API: reg query's output passes the console code page, which loses non-ASCII text.
std::optional<std::string> registry_text(const std::string& key, const std::string& name);

}  // namespace win_test
