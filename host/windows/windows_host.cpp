/*
 * Handles the host's Windows-side steps: attaching a console, entering the COM apartment, reading
 * the wide command line as UTF-8, reading the executable's own version strings, and setting the
 * DWM dark-mode attribute from the user's app theme. Text from wide Win32 APIs goes through
 * wideToUtf8, so a string with an unpaired surrogate comes out empty.
 */
#include "host/windows/windows_host.h"

#include "host/windows/utf8_conversion.h"

#include <windows.h>
#include <dwmapi.h>
#include <objbase.h>
#include <shellapi.h>
#include <winver.h>

#include <cstdio>
#include <io.h>
#include <iostream>

namespace gridhawk::host::windows {

namespace {
constexpr DWORD kUseImmersiveDarkMode = 20;
}

void attachDebugConsole()
{
    if (!::AllocConsole())
        return;
    FILE* unused = nullptr;
    // Reopening stdout and stderr on CONOUT$ sends C stream output to the newly allocated console.
    if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0)
        _dup2(_fileno(stdout), 1);
    if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0)
        _dup2(_fileno(stdout), 2);
    // Keeps std::cout and std::cerr synchronised with the reopened C streams.
    std::ios::sync_with_stdio();
}

void attachConsole()
{
    // A new console is opened only when there is no parent console and a debugger is attached.
    if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::IsDebuggerPresent())
        attachDebugConsole();
}

bool enterComApartment()
{
    // Returns false when CoInitializeEx fails for this thread.
    return SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

void leaveComApartment()
{
    ::CoUninitialize();
}

std::string wideToUtf8(const wchar_t* text)
{
    // The cast relies on wchar_t being 16 bits, as it is on Windows; the assertion stops the build
    // elsewhere.
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    return utf16ToUtf8(reinterpret_cast<const char16_t*>(text));
}

std::vector<std::string> commandLineArgumentsUtf8()
{
    int count = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!argv)
        return {};
    std::vector<std::string> result;
    // Starts at 1 to skip the program name; the array from CommandLineToArgvW is released with
    // LocalFree after its strings are copied.
    for (int i = 1; i < count; ++i)
        result.push_back(wideToUtf8(argv[i]));
    ::LocalFree(argv);
    return result;
}

bool readAppsUseLightTheme(unsigned long* value)
{
    DWORD data = 0;
    DWORD size = sizeof(data);
    const LSTATUS status = ::RegGetValueW(HKEY_CURRENT_USER,
                                          L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                                          L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &data, &size);
    if (status != ERROR_SUCCESS)
        return false;
    *value = data;
    return true;
}

void applySystemColorMode(void* window)
{
    unsigned long light = 1;
    // If the value cannot be read, the window's attribute is left as it is.
    if (!readAppsUseLightTheme(&light))
        return;
    // AppsUseLightTheme 0 means dark mode; any other value means light.
    const BOOL dark = light == 0 ? TRUE : FALSE;
    ::DwmSetWindowAttribute(static_cast<HWND>(window), kUseImmersiveDarkMode, &dark, sizeof(dark));
}

bool isColorizationChangedMessage(unsigned int message)
{
    return message == WM_DWMCOLORIZATIONCOLORCHANGED;
}


VersionBlock readOwnVersionBlock()
{
    VersionBlock block;
    std::wstring path(MAX_PATH, L'\0');
    // Grows the buffer until the path fits: a result equal to the buffer size means it was
    // truncated. For example, a 300-character path fills 260 slots, so the buffer grows to 520 and
    // the call repeats.
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return block;
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    if (size == 0)
        return block;
    std::vector<unsigned char> data(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, data.data()))
        return block;
    // Each field is looked up in one fixed language and code-page block. A missing or empty value
    // yields an empty string, which main treats as "keep the default".
    const auto field = [&](const wchar_t* name) -> std::string {
        const std::wstring key = std::wstring(L"\\StringFileInfo\\040904e4\\") + name;
        void* value = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(data.data(), key.c_str(), &value, &length) || !value || length == 0)
            return {};
        return wideToUtf8(static_cast<const wchar_t*>(value));
    };
    block.companyName = field(L"CompanyName");
    block.productName = field(L"ProductName");
    block.productVersion = field(L"ProductVersion");
    return block;
}

}  // namespace gridhawk::host::windows
