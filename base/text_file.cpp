#include "base/text_file.h"

#include <chrono>
#include <random>
#include <system_error>

#include "base/catalogue.h"
#include "base/text_format.h"

namespace {

constexpr std::string_view kTemporaryMark = ".leafscope-";
constexpr std::string_view kTemporaryEnd = ".tmp";
constexpr std::size_t kRandomDigits = 16;

bool all_of(std::string_view text, bool (*accept)(char)) {
  for (const char c : text)
    if (!accept(c)) return false;
  return !text.empty();
}

}  // namespace

std::filesystem::path temporary_path_of(const std::filesystem::path& path, const Files& files) {
  // The longest entry name of the file systems met (ext4's 255 bytes, NTFS's 255 UTF-16 units).
  constexpr std::size_t kNameLimit = 255;
  std::random_device random;
  const unsigned long long digits = (static_cast<unsigned long long>(random()) << 32) | random();
  const std::filesystem::path suffix =
      text_path(strf("%s%c%lu-%016llx%s", std::string(kTemporaryMark).c_str(), files.temporary_host(),
                     files.process_id(), digits, std::string(kTemporaryEnd).c_str()));
  std::filesystem::path::string_type name = path.filename().native();
  const std::size_t room = kNameLimit - suffix.native().size();
  if (name.size() > room) {
    // Cut between characters: never inside a UTF-8 sequence or a surrogate pair.
    std::size_t cut = room;
    const auto inside = [&](std::size_t at) {
      const auto unit = static_cast<unsigned long>(name[at]);
      return sizeof(name[0]) == 1 ? (unit & 0xC0) == 0x80 : unit >= 0xDC00 && unit <= 0xDFFF;
    };
    while (cut > 1 && inside(cut)) --cut;
    name.resize(cut);
  }
  std::filesystem::path temporary = path;
  temporary.replace_filename(std::filesystem::path(name));
  temporary += suffix;
  return temporary;
}

char temporary_host_of(const std::filesystem::path& filename) {
  const std::string name = path_text(filename);
  if (!name.ends_with(kTemporaryEnd)) return 0;
  const std::size_t mark = name.rfind(kTemporaryMark);
  if (mark == std::string::npos || mark == 0) return 0;
  // What follows the mark: the host letter, the process id, "-", the random digits.
  const std::string_view rest =
      std::string_view(name).substr(mark + kTemporaryMark.size(),
                                    name.size() - mark - kTemporaryMark.size() - kTemporaryEnd.size());
  const std::size_t dash = rest.find('-');
  if (rest.size() < 2 || (rest[0] != 'l' && rest[0] != 'w') || dash == std::string_view::npos) return 0;
  const std::string_view pid = rest.substr(1, dash - 1), digits = rest.substr(dash + 1);
  if (!all_of(pid, [](char c) { return c >= '0' && c <= '9'; }) || digits.size() != kRandomDigits ||
      !all_of(digits, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
    return 0;
  return rest[0];
}

void clear_abandoned_temporaries(const std::filesystem::path& dir, const Files& files) {
  namespace fs = std::filesystem;
  // The other host's writer takes well under a second; an hour leaves room for any stalled one.
  constexpr auto kForeignAge = std::chrono::hours(1);
  std::error_code error;
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    const char host = temporary_host_of(it->path().filename());
    if (host == files.temporary_host()) {
      files.remove_abandoned(it->path());
    } else if (host != 0) {
      std::error_code ignored;
      const auto changed = fs::last_write_time(it->path(), ignored);
      if (!ignored && fs::file_time_type::clock::now() - changed > kForeignAge && !it->is_directory(ignored))
        fs::remove(it->path(), ignored);
    }
  }
}

bool OutputFiles::prepare() {
  std::string reason;
  if (files_.create_folder(dir_, reason)) return true;
  failures_.push_back(trf(Text::cannot_make_folder, path_text(dir_).c_str(), reason.c_str()));
  return false;
}

bool OutputFiles::write(const std::string& name, std::string_view text) {
  std::string bytes;
  if (!encode_file(text, encoding_, bytes, files_)) return fail(name, tr(Text::cannot_encode));
  return store(name, bytes);
}

bool OutputFiles::write_utf8(const std::string& name, std::string_view utf8) { return store(name, utf8); }

bool OutputFiles::store(const std::string& name, std::string_view bytes) {
  const std::filesystem::path path = path_of(name);
  if (cleared_.insert(path.parent_path()).second) clear_abandoned_temporaries(path.parent_path(), files_);
  std::string reason;
  if (!files_.replace(path, bytes, reason)) return fail(name, reason);
  written_.push_back(path_text(path));
  return true;
}

bool OutputFiles::fail(const std::string& name, const std::string& reason) {
  failures_.push_back(trf(Text::cannot_write_file, path_text(path_of(name)).c_str(), reason.c_str()));
  return false;
}
