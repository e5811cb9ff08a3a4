// Content type of an embedded file, chosen by its file-name extension.
#pragma once
#include <string>
#include <string_view>

namespace orvane {
std::string content_type_for(std::string_view path);
}
