// The keys a recording project states about a machine, from the NAME.expect beside its recording.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

// key=value lines; blank lines and lines starting with '#' say nothing. An absent file states nothing.
inline std::map<std::string, std::string> read_expect(const std::filesystem::path& path) {
  std::map<std::string, std::string> keys;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const auto eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
    keys[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return keys;
}
