// The two outputs of the generator: the embedded file table and the bridge scripts.
#pragma once
#include <string>
#include <vector>

namespace embed {
void write_file_table(const std::string& folder, const std::string& out_base, const std::string& symbol);
void write_scripts(const std::string& out_cpp, const std::vector<std::string>& files);
}
