#pragma once

// Windows-only steps of the host. Compiled only on Windows (and cross-compiled in CI).

#include <string>
#include <vector>

namespace gridhawk::host::windows {

// Attaches to the parent's console; without one, under a debugger, opens a new console and
// points standard output and error at it.
void attachConsole();
void attachDebugConsole();

// Enters a single-threaded COM apartment for the process's main thread; leaveComApartment()
// undoes it at exit.
bool enterComApartment();
void leaveComApartment();

// The process's arguments after the program name, as UTF-8.
std::vector<std::string> commandLineArgumentsUtf8();
std::string wideToUtf8(const wchar_t* text);

// The product's identity as the executable's own version block states it (StringFileInfo,
// language 0409, code page 04e4): the application-support folder and the version the app shows
// follow it. A field that cannot be read is empty.
struct VersionBlock {
    std::string companyName;
    std::string productName;
    std::string productVersion;
};
VersionBlock readOwnVersionBlock();

// Reads AppsUseLightTheme of the current user; false when it cannot be read.
bool readAppsUseLightTheme(unsigned long* value);
// Sets DWM attribute 20 (immersive dark mode) of `window` from the system's app theme.
void applySystemColorMode(void* window);
// True for the message that says the system's colours changed.
bool isColorizationChangedMessage(unsigned int message);

}  // namespace gridhawk::host::windows
