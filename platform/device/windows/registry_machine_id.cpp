#include "platform/device/windows/registry_machine_id.h"

#include <windows.h>

#include <vector>

namespace gridhawk::windows {

bool readSqmMachineId(std::wstring& value, std::string& error)
{
    value.clear();
    HKEY key = nullptr;
    // The 64-bit view: a 32-bit build would otherwise read the redirected WOW6432Node copy.
    LONG status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\SQMClient", 0,
                                KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key);
    if (status != ERROR_SUCCESS) {
        error = "cannot open HKLM\\SOFTWARE\\Microsoft\\SQMClient (error " + std::to_string(status) + ")";
        return false;
    }
    DWORD type = 0;
    DWORD size = 0;
    status = RegQueryValueExW(key, L"MachineId", nullptr, &type, nullptr, &size);
    if (status == ERROR_FILE_NOT_FOUND) {
        RegCloseKey(key);
        return true;
    }
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
        RegCloseKey(key);
        error = "MachineId is unreadable or not text";
        return false;
    }
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
    status = RegQueryValueExW(key, L"MachineId", nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) {
        error = "MachineId could not be read (error " + std::to_string(status) + ")";
        return false;
    }
    // Registry text need not end with a terminator; the buffer's extra element provides one.
    value.assign(buffer.data());
    return true;
}

}  // namespace gridhawk::windows
