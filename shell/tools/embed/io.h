// Whole-file reads and writes for the generator; failures throw with the path.
#pragma once
#include <filesystem>
#include <string>

namespace embed {
std::string read_all(const std::filesystem::path& p);
void write_all(const std::filesystem::path& p, const std::string& data);
std::string cpp_string_literal(const std::string& s);
}
