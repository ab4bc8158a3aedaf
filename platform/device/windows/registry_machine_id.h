#pragma once

// Windows only, and free of Qt so that it cross-compiles on its own.

#include <string>

namespace gridhawk::windows {

// Reads the value MachineId of HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\SQMClient into `value`.
// False with `error` when the key cannot be opened or the value is not text. A missing value
// gives true and an empty `value`; the caller decides what an empty id means.
bool readSqmMachineId(std::wstring& value, std::string& error);

}  // namespace gridhawk::windows
