#pragma once

#include <string>

namespace tolvar {

// The one log stream: "> " then the text, nothing appended. Every message
// carries its own line feed, so callers control the line structure exactly.
void log(const char* text);
void log(const std::string& text);

}  // namespace tolvar
