// Files the unit tests read back: a whole file's bytes, and the recordings of a corpus folder.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline std::string slurp(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Every `cpuid -r` recording (*.raw) below `dir`, sorted; none when `dir` is absent.
inline std::vector<std::filesystem::path> recordings(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> found;
  if (!std::filesystem::is_directory(dir)) return found;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    if (e.path().extension() == ".raw") found.push_back(e.path());
  std::sort(found.begin(), found.end());
  return found;
}
