#pragma once

// Windows only, and free of Qt so that it cross-compiles on its own.

#include <string>
#include <vector>

namespace gridhawk::windows {

struct Win32Process {
    unsigned long pid = 0;
    unsigned long parentPid = 0;
    std::wstring imagePath;  // full path of the program image; empty when the process cannot be opened
};

// A Toolhelp snapshot of every process, with the full image path of those this user may query.
// False with `error` when no snapshot can be taken.
bool snapshotProcesses(std::vector<Win32Process>& processes, std::string& error);

// Forcibly ends one process. True when it was ended; false with `error` when it could not be
// (a process already gone gives false with an empty `error`).
bool terminateProcessById(unsigned long pid, std::string& error);

}  // namespace gridhawk::windows
