#include "app/output_guard.h"

#include <optional>
#include <system_error>

#include "base/catalogue.h"
#include "base/path_text.h"
#include "base/text_format.h"

namespace fs = std::filesystem;

namespace {

struct Input {
  const std::string* name;
  FileIdentity identity;
  bool folder;
};

// The folders that hold `path` as the system finds them (links and ".." resolved), nearest first.
std::vector<fs::path> folders_holding(const fs::path& path) {
  std::vector<fs::path> folders;
  std::error_code error;
  fs::path folder = fs::weakly_canonical(fs::absolute(path, error).parent_path(), error);
  if (error) return folders;
  for (;;) {
    folders.push_back(folder);
    if (folder == folder.parent_path() || folder.empty()) break;
    folder = folder.parent_path();
  }
  return folders;
}

}  // namespace

std::string output_on_input(const Files& files, const std::vector<fs::path>& outputs,
                            const std::vector<std::string>& inputs, bool baseline) {
  std::vector<Input> found;
  for (const std::string& input : inputs) {
    const fs::path path = text_path(input);
    if (const std::optional<FileIdentity> identity = files.identity(path)) {
      std::error_code error;
      found.push_back({&input, *identity, fs::is_directory(path, error)});
    }
  }
  if (found.empty()) return {};
  for (const fs::path& output : outputs) {
    if (const std::optional<FileIdentity> identity = files.identity(output))
      for (const Input& input : found)
        if (input.identity == *identity)
          return trf(Text::output_on_input, path_text(output).c_str(), input.name->c_str());
    if (!baseline) continue;
    // Where the writer puts it: beside the name, or beside the file a link there names.
    std::vector<fs::path> places = {output};
    std::error_code error;
    if (fs::is_symlink(output, error)) places.push_back(fs::canonical(output, error));
    for (const fs::path& place : places)
      for (const fs::path& folder : folders_holding(place)) {
        const std::optional<FileIdentity> identity = files.identity(folder);
        if (!identity) continue;
        for (const Input& input : found)
          if (input.folder && input.identity == *identity)
            return trf(Text::baseline_output_in_input, input.name->c_str(), path_text(output).c_str());
      }
  }
  return {};
}
