#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gridhawk::host {

// UTF-16 to UTF-8, strict: a text with an unpaired surrogate cannot be converted and gives the
// empty text, as does no text at all. Portable, so it is tested on every platform; the Windows
// module feeds it the process's wide command line.
std::string utf16ToUtf8(const char16_t* text);
std::string utf16ToUtf8(std::u16string_view text);

// The arguments after the program name, each converted with utf16ToUtf8.
std::vector<std::string> argumentsAfterProgramName(const std::vector<std::u16string>& arguments);

}  // namespace gridhawk::host
