/*
 * Wraps the Toolhelp and process functions of Win32 without Qt. snapshotProcesses lists every
 * process but the idle one, with its parent and, where it can be opened for a limited query, its
 * full image path. terminateProcessById opens one process for termination and ends it. Each
 * reports a failure as text with the Win32 error code and closes every handle it opens.
 */
#include "platform/process/windows/win32_process_table.h"

#include <windows.h>
#include <tlhelp32.h>

namespace gridhawk::windows {

namespace {

std::wstring fullImagePath(DWORD pid)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (process == nullptr)
        return {};
    // 32768 wide characters is the longest Windows path. `size` goes in as the buffer length and
    // comes back as the number of characters written, without the terminator, which resize then
    // keeps.
    std::wstring path(32768, L'\0');
    DWORD size = static_cast<DWORD>(path.size());
    // Win32 form (drive letters), not the device form that would never match a configured path.
    const BOOL ok = QueryFullProcessImageNameW(process, 0, path.data(), &size);
    CloseHandle(process);
    if (!ok)
        return {};
    path.resize(size);
    return path;
}

}  // namespace

bool snapshotProcesses(std::vector<Win32Process>& processes, std::string& error)
{
    processes.clear();
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        error = "cannot take a process snapshot (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    // Process32FirstW and Process32NextW each return FALSE at the end of the list, which ends the
    // loop.
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == 0)
            continue;  // the idle process
        processes.push_back(Win32Process{entry.th32ProcessID, entry.th32ParentProcessID, fullImagePath(entry.th32ProcessID)});
    }
    CloseHandle(snapshot);
    return true;
}

bool terminateProcessById(unsigned long pid, std::string& error)
{
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, pid);
    if (process == nullptr) {
        const DWORD code = GetLastError();
        if (code != ERROR_INVALID_PARAMETER)  // no such process: already gone
            error = "cannot open process " + std::to_string(pid) + " (error " + std::to_string(code) + ")";
        return false;
    }
    // The ended process gets 1 as its exit code.
    const BOOL ok = TerminateProcess(process, 1);
    if (!ok)
        error = "cannot end process " + std::to_string(pid) + " (error " + std::to_string(GetLastError()) + ")";
    CloseHandle(process);
    return ok != FALSE;
}

}  // namespace gridhawk::windows
