// Opens a web address with the desktop's default application.
#pragma once
#include <string>

namespace orvane::gtk {
void open_in_system(const std::string& uri);
}
