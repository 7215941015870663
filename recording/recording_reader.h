// The parts that every recording front end shares: lines read with bounds from a file or from
// memory, the processors collected with their checks, and the table of forms that recognises a dump's
// form from the first line that only one form can hold. A new form is one file (its front end and the
// test of its lines) and one row of that table.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/catalogue.h"
#include "base/files.h"
#include "recording/recorded_machine.h"

namespace recording {

constexpr std::size_t kLineLimit = 4096;  // longer than any line of any form

// "source:line: what", the shape of every refusal.
[[noreturn]] void fail(const std::string& source, long line, const std::string& what);

// Lines of text ended by LF, CR LF or CR alone. Refuses, naming the line, a byte that text does not
// hold (NUL and the other control bytes but the tab), a line past kLineLimit and a recording past
// kRecordingByteLimit in all (`budget` is shared by the files of one recording). Bytes past ASCII are
// accepted: the tools' headings and decoded lines, which the forms pass over, may hold UTF-8 or a
// code page; no register row can, and each form refuses them there by its own grammar.
class LineReader {
 public:
  LineReader(std::istream& in, const std::string& source, std::size_t& budget);
  LineReader(std::string_view text, const std::string& source, std::size_t& budget);
  bool next(std::string& line);  // false at the end
  long number() const { return number_; }
  const std::string& source() const { return source_; }

 private:
  bool fill();  // false at the end
  void consume(std::size_t bytes);
  const char* data() const { return in_ != nullptr ? buffer_.data() : text_.data(); }
  std::istream* in_ = nullptr;
  std::string_view text_;
  std::vector<char> buffer_;
  std::size_t at_ = 0, size_ = 0;
  std::string source_;
  std::size_t& budget_;
  long number_ = 0;
  bool after_cr_ = false, started_ = false;
};

// The processors of one recording as a front end finds them, in the order of the recording.
class Builder {
 public:
  // `drop_empty`: whether a block with no rows is left out, as a processor the writing tool did not
  // read (true), or refused (false).
  Builder(const std::string& source, bool drop_empty) : source_(source), drop_empty_(drop_empty) {}
  [[noreturn]] void fail(long line, const std::string& what) const { recording::fail(source_, line, what); }

  // Starts the block of a processor; `number` is the one its heading states (-1: none), refused when
  // it repeats one already seen.
  void begin(long line, long number = -1);
  bool in_block() const { return open_; }
  void add(uint32_t leaf, uint32_t sub, REG32 regs, long line);
  // The rows of the open block so far, in the order they came.
  struct Row {
    RecordedRow row;
    long line;
  };
  const std::vector<Row>& block() const { return block_; }
  std::size_t processors() const { return done_.size(); }
  std::vector<RecordedRows> finish();
  // The number each processor's heading states, in the order of finish() (-1 where it states none).
  const std::vector<long>& numbers() const { return numbers_; }

 private:
  void close();
  std::string source_;
  bool drop_empty_;
  bool open_ = false;
  long block_line_ = 0, block_number_ = -1;
  std::vector<Row> block_;
  std::vector<RecordedRows> done_;
  std::vector<long> numbers_;
  std::vector<long> seen_;  // heading number -> line it was first seen on (0: not yet)
};

// A processor number as a heading writes it: decimal digits, below kRecordingProcessorLimit.
// Returns -1 when `digits` is not one.
long heading_number(std::string_view digits);
// The refusals that state the limits, worded once with the limits' own values.
std::string not_a_processor_number();  // for a heading whose number heading_number refuses
std::string too_many_processors();

inline bool starts_with(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }
inline bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Reads "0x" (when `prefixed`) and one to eight hex digits at the start of `text`, consuming them.
bool read_hex(std::string_view& text, uint32_t& value, bool prefixed);
void skip_blanks(std::string_view& text);  // spaces and tabs
void trim_blanks(std::string_view& text);  // spaces and tabs at the end
bool is_blank(std::string_view text);

// Reads exactly eight hex digits at the start of `text`, consuming them.
bool hex8(std::string_view& text, uint32_t& value);
// Consumes `word` at the start of `text` when it is there.
bool take(std::string_view& text, std::string_view word);

// What a line is to a form's register rows: none of them, a whole one, or one that does not read
// whole (cut off, damaged, or wrapped onto the lines below it as pasted text wraps it).
enum class RowShape { none, whole, broken };

// One dump form's reader: it takes the recording's lines one by one.
class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  virtual void line(std::string_view text, long number) = 0;
  virtual bool ended() const { return false; }  // the rest of the text is not the dump's
  virtual std::vector<RecordedRows> finish(long last_line) = 0;
  // The system processor numbers that the form's headings state, one per processor of finish(); empty
  // where the form's numbers are not the system's.
  virtual std::vector<long> numbers() const { return {}; }
  // The shape of `text` among the form's rows; line() refuses every broken one. The reading joins a
  // broken row with the lines below it that are none while the join reads whole.
  virtual RowShape shape(std::string_view text) const = 0;
  // A hypervisor's log holds two machines: what the guest was shown, which finish() gives, and what
  // the host's processors answer, which host() gives after finish(), with the host's numbers (empty
  // where they are not the system's).
  virtual bool two_machines() const { return false; }
  virtual std::vector<RecordedRows> host(std::vector<long>& /*numbers*/) { return {}; }
};

enum class Form { none, cpuid_r, text_dump, libcpuid, hwloc, virtualbox_log, vmware_log, x86info };

// Each form's file: the test of a line (not blank) that only that form holds, by the headings and
// rows its front end reads, and the front end.
bool is_cpuid_r_line(std::string_view line);
std::unique_ptr<FrontEnd> cpuid_r_reader(const std::string& source);
bool is_text_dump_line(std::string_view line);
std::unique_ptr<FrontEnd> text_dump_reader(const std::string& source);
bool is_libcpuid_line(std::string_view line);
std::unique_ptr<FrontEnd> libcpuid_reader(const std::string& source);
bool is_hwloc_line(std::string_view line);
std::unique_ptr<FrontEnd> hwloc_reader(const std::string& source);  // one pu file: one processor
bool is_virtualbox_log_line(std::string_view line);
std::unique_ptr<FrontEnd> virtualbox_log_reader(const std::string& source);  // guest and host
bool is_vmware_log_line(std::string_view line);
std::unique_ptr<FrontEnd> vmware_log_reader(const std::string& source);  // guest and host
bool is_x86info_line(std::string_view line);
std::unique_ptr<FrontEnd> x86info_reader(const std::string& source);

// One row of the table of forms.
struct FormReader {
  Form form;
  bool (*recognises)(std::string_view line);
  std::unique_ptr<FrontEnd> (*reader)(const std::string& source);
  // The refusal of free text before the form's first line; null for a form whose dumps hold free
  // text beside their rows.
  std::optional<Text> stray_line;
};

// The form that `line` (not blank) belongs to: the first row of the table whose test claims it; none
// when it could belong to no form or only to the free text that the tools' dumps hold beside their
// rows.
Form recognise(std::string_view line);

// A recording as read: its processors with the front end's numbers(), and for a log of two machines
// those of its guest, with the host's beside them. Either side of such a log may have none.
struct Recording {
  std::vector<RecordedRows> processors;
  std::vector<long> numbers;
  bool two_machines = false;
  std::vector<RecordedRows> host;
  std::vector<long> host_numbers;
  long last_line = 0;
};

// A line as pasted text gives it: without the quote marks of a reply ("> ", "> > ", ">>") and the
// indent before them.
std::string_view unquoted(std::string_view line);

// Reads a whole recording of any form, each line unquoted and each row wrapped onto the lines below it
// joined again. When `form_only` is set and the form is recognised as hwloc, returns at once with
// *form set (the caller reads the whole gather folder instead).
Recording read(LineReader& lines, Form* form, bool form_only);

// Leafscope's own JSON (json_reader.cpp): a text whose first character but blanks is "{" is read as
// one, and refused unless its format is leafscope/1. The processors with their system numbers (a
// number the JSON does not name is a gap), each with its rows; those the run could not reach have
// none and are listed apart, by number.
struct JsonMachine {
  std::vector<RecordedRows> processors;
  std::vector<long> numbers;         // one per processor
  std::vector<unsigned> unreachable;  // sorted
  std::optional<uint64_t> xcr0;       // "os": {"xcr0": ...}; none where absent or null
  std::optional<uint64_t> os_xstate;  // "os": {"xstate_features": ...}, as xcr0
  std::map<uint32_t, uint32_t> microcode;  // by processor number: its package's "microcode"
};
bool is_json_text(std::string_view head);
JsonMachine read_json(std::string_view text, const std::string& source);

// Reads an hwloc-gather-cpuid folder: the pu files in it or in its "cpuid" folder. Refuses a folder
// that has none, saying so, and one that holds a pu name other than pu0, pu1, ..., naming it.
std::vector<RecordedRows> read_hwloc_folder(const std::string& folder);

// What a file's name is to a gather folder: one of its processors' files (pu0, pu1, ... as
// hwloc-gather-cpuid names them), "pu" and digits that are no such name (pu07, pu65536), or neither.
enum class PuName { none, canonical, other };
PuName pu_name(std::string_view filename);
std::string not_a_pu_name();  // the refusal of a PuName::other

// Opens the recording file at `path` (`source` in messages) for reading. Refuses what is not a
// regular file (a FIFO would block the run for ever, a device gives no end), and says why a path
// cannot be opened: missing, a loop of symbolic links, access denied. Through the host's files when
// it has lent them (lend_files), whose open cannot block whatever is swapped in at the name; else
// through the C++ library after a look at the type.
std::unique_ptr<std::istream> open_recording(const std::filesystem::path& path, const std::string& source);
// The host's files, for every reader's opens from now on (the program lends them at start-up).
void lend_files(const Files& files);
// "記録を開けません: source: why": the refusal of a path that cannot be opened.
[[noreturn]] void cannot_open(const std::string& source, const std::error_code& error);

}  // namespace recording
