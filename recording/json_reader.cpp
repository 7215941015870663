// Leafscope's own JSON read back as the machine it recorded. The whole text is parsed at once (it is
// no line form); what capture asked each processor is in its "leaves", what the package's first
// processor answered in the package's, and what each kind's first processor answered in the kind's.
#include <algorithm>
#include <cstdio>
#include <iterator>

#include <nlohmann/json.hpp>

#include "recording/recording_reader.h"

namespace recording {

namespace {

using Json = nlohmann::json;

// Deeper than anything the program writes, shallow enough that no input exhausts the parser.
constexpr int kDepthLimit = 32;

// The line that byte `offset` of `text` lies on, lines ended as LineReader ends them.
long line_at(std::string_view text, std::size_t offset) {
  long line = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i)
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) ++line;
  return line;
}

// A character iterator that notes how far the parser has read, so that a SAX event has a place.
struct Tracked {
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;
  const char* at;
  const char** furthest;
  const char& operator*() const {
    *furthest = std::max(*furthest, at);
    return *at;
  }
  Tracked& operator++() {
    ++at;
    return *this;
  }
  Tracked operator++(int) {
    Tracked before = *this;
    ++at;
    return before;
  }
  friend bool operator==(const Tracked& a, const Tracked& b) { return a.at == b.at; }
};

// Finds where the value at a JSON pointer starts: the parser's place when it has read it.
class Locator : public nlohmann::json_sax<Json> {
 public:
  Locator(std::string target, const char** furthest) : target_(std::move(target)), furthest_(furthest) {}
  const char* found() const { return found_; }

  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool string(string_t&) override { return value(); }
  bool binary(binary_t&) override { return value(); }
  bool start_object(std::size_t) override { return open(true); }
  bool start_array(std::size_t) override { return open(false); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool key(string_t& name) override {
    std::string escaped;
    for (const char c : name) escaped += c == '~' ? "~0" : c == '/' ? "~1" : std::string(1, c);
    frames_.back().key = escaped;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    found_ = *furthest_;  // where the parse stopped
    return false;
  }

 private:
  struct Frame {
    bool object;
    std::string key;
    std::size_t index = 0;
  };
  std::string path() const {
    std::string p;
    for (const Frame& f : frames_) p += "/" + (f.object ? f.key : std::to_string(f.index));
    return p;
  }
  // Whether the value that starts now is the one sought; the parse stops there.
  bool here() {
    if (path() != target_) return false;
    found_ = *furthest_;
    return true;
  }
  void next_in_array() {
    if (!frames_.empty() && !frames_.back().object) ++frames_.back().index;
  }
  bool value() {
    if (here()) return false;
    next_in_array();
    return true;
  }
  bool open(bool object) {
    if (here()) return false;
    frames_.push_back({object, {}});
    return true;
  }
  bool close() {
    frames_.pop_back();
    next_in_array();
    return true;
  }
  std::string target_;
  const char** furthest_;
  const char* found_ = nullptr;
  std::vector<Frame> frames_;
};

class JsonRecording {
 public:
  JsonRecording(std::string_view text, const std::string& source) : text_(text), source_(source) {}

  JsonMachine read() {
    check_depth();
    try {
      root_ = Json::parse(text_.begin(), text_.end());
    } catch (const Json::parse_error& error) {
      // The library's byte is the 1-based place where it stopped.
      fail(source_, line_at(text_, error.byte == 0 ? 0 : error.byte - 1), std::string("JSON として読めません（") + error.what() + "）");
    } catch (const Json::exception& error) {
      // A number past what a double holds, say: the library names no place, the parse's stop does.
      fail(source_, line_at(text_, place_of(kNoValue)), std::string("JSON として読めません（") + error.what() + "）");
    }
    at("", root_, Json::value_t::object);
    const Json& format = field(root_, "", "format", Json::value_t::string);
    if (format.get<std::string>() != "leafscope/1") refuse("/format", "leafscope/1 の JSON ではありません");

    const Json& processors = field(root_, "", "processors", Json::value_t::array);
    const Json& unreachable = field(root_, "", "unreachable", Json::value_t::array);
    const Json& packages = field(root_, "", "packages", Json::value_t::array);
    if (processors.size() + unreachable.size() > kRecordingProcessorLimit) refuse("/processors", too_many_processors());
    if (processors.empty()) refuse("/processors", "プロセッサの記録がありません");
    const std::optional<uint64_t> xcr0 = os_value("xcr0"), os_xstate = os_value("xstate_features");

    // Processor numbers, each once: the read ones, then the ones the run could not reach.
    struct Place {
      uint32_t core, thread, number;
      auto operator<=>(const Place&) const = default;
    };
    std::vector<std::vector<Place>> package_places(packages.size());
    for (std::size_t i = 0; i < processors.size(); ++i) {
      const std::string path = "/processors/" + std::to_string(i);
      const Json& p = at(path, processors[i], Json::value_t::object);
      const uint32_t number = claim(path + "/number", field(p, path, "number", Json::value_t::number_unsigned), true);
      const uint32_t package = count(path + "/package", field(p, path, "package", Json::value_t::number_unsigned),
                                     packages.size());
      const uint32_t core = count(path + "/core", field(p, path, "core", Json::value_t::number_unsigned), kUint32End);
      const uint32_t thread = count(path + "/thread", field(p, path, "thread", Json::value_t::number_unsigned), kUint32End);
      package_places[package].push_back({core, thread, number});
      const std::size_t before = rows_of(number).size();
      add_rows(number, path + "/leaves", field(p, path, "leaves", Json::value_t::array));
      if (rows_of(number).size() == before) refuse(path + "/leaves", "プロセッサのレジスタの行がありません");
    }
    for (std::size_t i = 0; i < unreachable.size(); ++i)
      claim("/unreachable/" + std::to_string(i), unreachable[i], false);

    // The package's rows are its first processor's (in package order: core, thread, number), each
    // kind's its first processor's.
    for (std::size_t i = 0; i < packages.size(); ++i) {
      const std::string path = "/packages/" + std::to_string(i);
      const Json& pkg = at(path, packages[i], Json::value_t::object);
      if (package_places[i].empty()) refuse(path, "このパッケージのプロセッサが processors にありません");
      const uint32_t first = std::min_element(package_places[i].begin(), package_places[i].end())->number;
      add_rows(first, path + "/leaves", field(pkg, path, "leaves", Json::value_t::array));
      // "microcode": every processor of the package answers with it; absent in older JSON, null where
      // the run could not tell.
      if (const auto found = pkg.find("microcode"); found != pkg.end() && !found->is_null()) {
        const uint32_t revision = hex_field(pkg, path, "microcode");
        for (const Place& p : package_places[i]) microcode_[p.number] = revision;
      }
      const Json& kinds = field(pkg, path, "kinds", Json::value_t::array);
      for (std::size_t k = 0; k < kinds.size(); ++k) {
        const std::string kpath = path + "/kinds/" + std::to_string(k);
        const Json& kind = at(kpath, kinds[k], Json::value_t::object);
        const Json& members = field(kind, kpath, "processors", Json::value_t::array);
        if (members.empty()) refuse(kpath + "/processors", "プロセッサがありません");
        const std::string mpath = kpath + "/processors/0";
        const uint32_t kind_first = count(mpath, at(mpath, members[0], Json::value_t::number_unsigned), kRecordingProcessorLimit);
        if (std::none_of(package_places[i].begin(), package_places[i].end(), [&](const Place& p) { return p.number == kind_first; }))
          refuse(mpath, "このパッケージのプロセッサではありません");
        add_rows(kind_first, kpath + "/leaves", field(kind, kpath, "leaves", Json::value_t::array));
      }
    }

    // Numbered as the JSON numbers them: a number it does not name is a gap.
    JsonMachine machine;
    machine.xcr0 = xcr0;
    machine.os_xstate = os_xstate;
    machine.microcode = std::move(microcode_);
    for (auto& [number, rows] : rows_) {
      RecordedRows& out = machine.processors.emplace_back();
      for (const auto& [key, entry] : rows) out.push_back({key.first, key.second, entry.regs});
      machine.numbers.push_back(number);
    }
    for (const auto& [number, path] : claimed_) {
      if (rows_.count(number) != 0) continue;
      machine.processors.emplace_back();
      machine.numbers.push_back(number);
      machine.unreachable.push_back(number);
    }
    return machine;
  }

 private:
  static constexpr uint64_t kUint32End = uint64_t{1} << 32;
  static constexpr const char* kNoValue = "#";  // a path no value has: place_of finds the parse's stop
  struct Entry {
    REG32 regs;
    std::string path;  // where it was first stated
  };
  using Rows = std::map<std::pair<uint32_t, uint32_t>, Entry>;

  // Nesting past kDepthLimit is refused before the parser sees it, at the line it goes too deep.
  void check_depth() const {
    int depth = 0;
    bool in_string = false, escaped = false;
    for (std::size_t i = 0; i < text_.size(); ++i) {
      const char c = text_[i];
      if (in_string) {
        if (escaped) escaped = false;
        else if (c == '\\') escaped = true;
        else if (c == '"') in_string = false;
      } else if (c == '"') {
        in_string = true;
      } else if (c == '{' || c == '[') {
        if (++depth > kDepthLimit) fail(source_, line_at(text_, i), "入れ子が深すぎます（" + std::to_string(kDepthLimit) + " 段まで）");
      } else if (c == '}' || c == ']') {
        --depth;
      }
    }
  }

  // Where the value at `path` starts (or, with a path that no value has, where the parse stops at an
  // error): the parser's place when it has read it, which may be one character past a number, so the
  // last non-blank character read.
  std::size_t place_of(const std::string& path) const {
    const char* furthest = text_.data();
    Locator locator(path, &furthest);
    Json::sax_parse(Tracked{text_.data(), &furthest}, Tracked{text_.data() + text_.size(), &furthest}, &locator);
    std::size_t offset = locator.found() != nullptr ? static_cast<std::size_t>(locator.found() - text_.data()) : 0;
    while (offset > 0 && (text_[offset] == ' ' || text_[offset] == '\t' || text_[offset] == '\n' || text_[offset] == '\r'))
      --offset;
    return offset;
  }

  [[noreturn]] void refuse(const std::string& path, const std::string& what) const {
    fail(source_, line_at(text_, place_of(path)), (path.empty() ? "/" : path) + ": " + what);
  }

  static const char* type_word(Json::value_t type) {
    switch (type) {
      case Json::value_t::object: return "オブジェクト";
      case Json::value_t::array: return "配列";
      case Json::value_t::string: return "文字列";
      default: return "0 以上の整数";
    }
  }

  const Json& at(const std::string& path, const Json& value, Json::value_t type) const {
    if (value.type() != type) refuse(path, std::string(type_word(type)) + "ではありません");
    return value;
  }

  const Json& field(const Json& object, const std::string& path, const char* name, Json::value_t type) const {
    const auto found = object.find(name);
    if (found == object.end()) refuse(path, std::string("\"") + name + "\" がありません");
    return at(path + "/" + name, *found, type);
  }

  uint32_t count(const std::string& path, const Json& value, uint64_t end) const {
    at(path, value, Json::value_t::number_unsigned);
    const auto n = value.get<uint64_t>();
    if (n >= end) refuse(path, "大きすぎます（" + std::to_string(end - 1) + " まで）");
    return static_cast<uint32_t>(n);
  }

  // A processor number, refused when it was seen before; `read` says whether its rows follow.
  uint32_t claim(const std::string& path, const Json& value, bool read) {
    const uint32_t number = count(path, value, kRecordingProcessorLimit);
    const auto seen = claimed_.find(number);
    if (seen != claimed_.end()) refuse(path, "プロセッサ " + std::to_string(number) + " が 2 度目です（最初は " + seen->second + "）");
    claimed_[number] = path;
    if (read) rows_[number];
    return number;
  }

  Rows& rows_of(uint32_t number) { return rows_[number]; }

  // "os": {"xcr0": "0x" and 16 hex digits, or null, and so "xstate_features"}; a recording made
  // before one was kept has none.
  std::optional<uint64_t> os_value(const char* name) const {
    const auto os = root_.find("os");
    if (os == root_.end() || os->is_null()) return std::nullopt;
    at("/os", *os, Json::value_t::object);
    const auto value = os->find(name);
    if (value == os->end() || value->is_null()) return std::nullopt;
    const std::string path = std::string("/os/") + name;
    const Json& text = at(path, *value, Json::value_t::string);
    const std::string& digits = text.get_ref<const std::string&>();
    uint64_t n = 0;
    bool hex = digits.size() == 18 && digits.compare(0, 2, "0x") == 0;
    for (std::size_t i = 2; hex && i < digits.size(); ++i) {
      const char c = digits[i];
      const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      hex = d >= 0;
      n = n << 4 | static_cast<uint64_t>(d < 0 ? 0 : d);
    }
    if (!hex) refuse(path, "\"0x\" と 16 進 16 桁ではありません");
    return n;
  }

  uint32_t hex_field(const Json& row, const std::string& path, const char* name) const {
    const Json& value = field(row, path, name, Json::value_t::string);
    const std::string& text = value.get_ref<const std::string&>();
    std::string_view digits = text;
    uint32_t n = 0;
    if (text.size() != 10 || !read_hex(digits, n, true) || !digits.empty())
      refuse(path + "/" + name, "\"0x\" と 16 進 8 桁ではありません");
    return n;
  }

  void add_rows(uint32_t number, const std::string& path, const Json& leaves) {
    Rows& rows = rows_of(number);
    for (std::size_t i = 0; i < leaves.size(); ++i) {
      const std::string rpath = path + "/" + std::to_string(i);
      const Json& row = at(rpath, leaves[i], Json::value_t::object);
      if (row.size() != 6) refuse(rpath, "leaf、subleaf、eax、ebx、ecx、edx の 6 つだけではありません");
      const uint32_t leaf = hex_field(row, rpath, "leaf"), sub = hex_field(row, rpath, "subleaf");
      const REG32 regs{hex_field(row, rpath, "eax"), hex_field(row, rpath, "ebx"), hex_field(row, rpath, "ecx"),
                       hex_field(row, rpath, "edx")};
      const auto [entry, added] = rows.try_emplace({leaf, sub}, Entry{regs, rpath});
      if (!added && !(entry->second.regs == regs)) {
        char what[160];
        std::snprintf(what, sizeof what, "リーフ 0x%X サブリーフ 0x%X がプロセッサ %u に違う値で 2 度あります（最初は ", leaf, sub, number);
        refuse(rpath, what + entry->second.path + "）");
      }
    }
  }

  std::string_view text_;
  std::string source_;
  Json root_;
  std::map<uint32_t, std::string> claimed_;  // processor number -> where it was stated
  std::map<uint32_t, Rows> rows_;            // of the processors that were read
  std::map<uint32_t, uint32_t> microcode_;   // by processor number, from its package
};

}  // namespace

bool is_json_text(std::string_view head) {
  if (starts_with(head, "\xEF\xBB\xBF")) head.remove_prefix(3);
  const std::size_t first = head.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && head[first] == '{';
}

JsonMachine read_json(std::string_view text, const std::string& source) {
  if (text.size() > kRecordingByteLimit)
    fail(source, line_at(text, kRecordingByteLimit), "記録が大きすぎます（" + std::to_string(kRecordingByteLimit >> 20) + " MiB まで）");
  if (starts_with(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
  return JsonRecording(text, source).read();
}

}  // namespace recording
