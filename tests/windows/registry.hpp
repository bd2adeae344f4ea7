#pragma once
// Reads the registry through Wine's own reg.exe, as a user would check it.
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

}  // namespace win_test
