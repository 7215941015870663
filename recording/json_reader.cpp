// Leafscope's own JSON read back as the machine it recorded. The whole text is parsed at once (it is
// no line form); what capture asked each processor is in its "leaves", what the package's first
// processor answered in the package's, and what each kind's first processor answered in the kind's.
//
// The parse keeps only what the reader reads, in a small form: the parser's callback drops every part
// that no field names (padding of any depth costs nothing), empties a container where a value of
// another type is due, and turns each row of "leaves" into an entry of a compact list as soon as it
// is read, so that memory stays within a small multiple of the text however the text is made.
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

// `text` for a message: valid UTF-8 as it is, any other byte as \xNN (a message is UTF-8 text).
std::string shown(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    bool valid = length != 0 && i + length <= text.size() && !(length == 2 && lead < 0xC2);
    uint32_t cp = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      valid = (c & 0xC0) == 0x80;
      cp = (cp << 6) | (c & 0x3F);
    }
    valid = valid && !(length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) &&
            !(length == 4 && (cp < 0x10000 || cp > 0x10FFFF));
    if (valid) {
      out.append(text, i, length);
      i += length;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", lead);
      out += escaped;
      ++i;
    }
  }
  return out;
}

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
    check_text();
    const char* furthest = text_.data();
    furthest_ = &furthest;
    Reader reader(*this);
    Json::sax_parse(Tracked{text_.data(), &furthest}, Tracked{text_.data() + text_.size(), &furthest}, &reader);
    if (!error_.empty()) fail(source_, line_at(text_, error_at_), trf(Text::json_unreadable, shown(error_).c_str()));
    at("", root_, Json::value_t::object);
    const Json& format = field(root_, "", "format", Json::value_t::string);
    if (format.get<std::string>() != "leafscope/1") refuse("/format", tr(Text::json_format));

    const Json& processors = field(root_, "", "processors", Json::value_t::array);
    const Json& unreachable = field(root_, "", "unreachable", Json::value_t::array);
    const Json& packages = field(root_, "", "packages", Json::value_t::array);
    if (processors.size() + unreachable.size() > kRecordingProcessorLimit) refuse("/processors", too_many_processors());
    if (processors.empty()) refuse("/processors", tr(Text::json_no_processors));
    if (packages.empty()) refuse("/packages", tr(Text::json_no_packages));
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
      add_rows(number, path, p);
      if (rows_of(number).size() == before) refuse(path + "/leaves", tr(Text::json_no_rows));
    }
    for (std::size_t i = 0; i < unreachable.size(); ++i)
      claim("/unreachable/" + std::to_string(i), unreachable[i], false);

    // The package's rows are its first processor's (in package order: core, thread, number), each
    // kind's its first processor's.
    for (std::size_t i = 0; i < packages.size(); ++i) {
      const std::string path = "/packages/" + std::to_string(i);
      const Json& pkg = at(path, packages[i], Json::value_t::object);
      if (package_places[i].empty()) refuse(path, tr(Text::json_package_without_processors));
      const uint32_t first = std::min_element(package_places[i].begin(), package_places[i].end())->number;
      add_rows(first, path, pkg);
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
        if (members.empty()) refuse(kpath + "/processors", tr(Text::json_kind_without_processors));
        const std::string mpath = kpath + "/processors/0";
        const uint32_t kind_first = count(mpath, at(mpath, members[0], Json::value_t::number_unsigned), kRecordingProcessorLimit);
        if (std::none_of(package_places[i].begin(), package_places[i].end(), [&](const Place& p) { return p.number == kind_first; }))
          refuse(mpath, tr(Text::json_not_in_package));
        add_rows(kind_first, kpath, kind);
      }
    }

    // Numbered as the JSON numbers them: a number it does not name is a gap.
    JsonMachine machine;
    machine.xcr0 = xcr0;
    machine.os_xstate = os_xstate;
    machine.microcode = std::move(microcode_);
    for (auto& [number, rows] : rows_) {
      RecordedRows& out = machine.processors.emplace_back();
      out.reserve(rows.size());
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
  static constexpr const char* kRowKeys[] = {"leaf", "subleaf", "eax", "ebx", "ecx", "edx"};

  // What a place in the JSON is to the reader: a part it keeps (and its shape), or one it drops.
  enum class Part : unsigned char {
    dropped,     // no field names it: neither kept nor looked into
    emptied,     // a container where another type is due: kept empty, for the type's refusal
    root, processors, processor, leaves, row, value, unreachable, packages, package, kinds, kind, members, os,
  };
  struct Frame {
    Part part;
    bool object;
    std::size_t index = 0;  // of the next element of an array
    std::string key;        // the last key of an object (kept parts only)
    std::vector<std::string> keys;  // the keys seen, for a kept part's duplicates
    std::size_t start = 0;  // where it starts
    Json* node = nullptr;   // the kept container (null where it is dropped)
    std::size_t list = 0;   // of a "leaves": its list in lists_
  };
  // A row of "leaves", read. Each "leaves" is read into a list of its own, and its Json becomes a
  // binary value holding the list's number (no text can make one), so that no Json holds the rows.
  struct ReadRow {
    uint32_t leaf, sub;
    REG32 regs;
  };
  struct Entry {
    REG32 regs;
    uint32_t index;       // of the row in its "leaves"
    std::size_t leaves;   // which "leaves" (in leaves_paths_)
  };
  using Rows = std::map<std::pair<uint32_t, uint32_t>, Entry>;

  std::size_t offset() const { return static_cast<std::size_t>(*furthest_ - text_.data()); }

  // The part that the value now starting in `parent` (its key `key`, or its index) is.
  static Part part_in(const Frame& parent, const std::string& key) {
    const auto is = [&](const char* name) { return key == name; };
    switch (parent.part) {
      case Part::root:
        return is("format") ? Part::value : is("processors") ? Part::processors : is("unreachable") ? Part::unreachable
               : is("packages") ? Part::packages : is("os") ? Part::os : Part::dropped;
      case Part::processors: return Part::processor;
      case Part::processor:
        return is("number") || is("package") || is("core") || is("thread") ? Part::value : is("leaves") ? Part::leaves : Part::dropped;
      case Part::leaves: return Part::row;
      case Part::row: return Part::value;
      case Part::unreachable: return Part::value;
      case Part::packages: return Part::package;
      case Part::package:
        return is("leaves") ? Part::leaves : is("kinds") ? Part::kinds : is("microcode") ? Part::value : Part::dropped;
      case Part::kinds: return Part::kind;
      case Part::kind: return is("processors") ? Part::members : is("leaves") ? Part::leaves : Part::dropped;
      case Part::members: return parent.index == 0 ? Part::value : Part::dropped;  // only the first is read
      case Part::os: return is("xcr0") || is("xstate_features") ? Part::value : Part::dropped;
      default: return Part::dropped;
    }
  }
  static bool is_object_part(Part part) {
    return part == Part::root || part == Part::processor || part == Part::row || part == Part::package || part == Part::kind ||
           part == Part::os;
  }

  // The JSON pointer of the innermost frame (and, with `child`, of the value starting in it).
  std::string pointer(bool child) const {
    std::string p;
    for (std::size_t f = 1; f < frames_.size(); ++f) {
      const Frame& parent = frames_[f - 1];
      p += "/" + (parent.object ? parent.key : std::to_string(parent.index));
    }
    if (child && !frames_.empty()) {
      const Frame& parent = frames_.back();
      p += "/" + (parent.object ? parent.key : std::to_string(parent.index));
    }
    return p;
  }

  Part child_part() const {
    const Frame& parent = frames_.back();
    if (parent.part == Part::dropped || parent.part == Part::emptied) return Part::dropped;
    return part_in(parent, parent.object ? parent.key : std::string());
  }

  // Where a value now read goes: into the innermost kept container (null where it is dropped).
  Json* place(Json&& value) {
    if (frames_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Frame& parent = frames_.back();
    Json* node = parent.node;
    if (parent.object) return &((*node)[parent.key] = std::move(value));
    node->push_back(std::move(value));
    return &node->back();
  }

  // A value that is no container, read: kept where a field names it.
  bool scalar(Json&& value) {
    if (frames_.empty()) {
      place(std::move(value));  // a root that is no object: kept for its refusal
      return true;
    }
    const Part part = child_part();
    if (part == Part::row) refuse_now(pointer(true), offset(), tr(Text::json_not_object));
    Frame& parent = frames_.back();
    count_element(parent);
    if (part != Part::dropped) place(std::move(value));
    if (!parent.object) ++parent.index;
    return true;
  }

  bool open(bool object) {
    Part part = frames_.empty() ? Part::root : child_part();
    if (part == Part::row && !object) refuse_now(pointer(true), offset(), tr(Text::json_not_object));
    if (part != Part::dropped && (part == Part::value || is_object_part(part) != object)) part = Part::emptied;
    if (!frames_.empty()) count_element(frames_.back());
    Json* node = part == Part::dropped ? nullptr : place(object ? Json::object() : Json::array());
    frames_.push_back({part, object, 0, {}, {}, offset(), node, lists_.size()});
    if (part == Part::leaves) lists_.emplace_back();
    return true;
  }

  bool key(std::string& name) {
    Frame& frame = frames_.back();
    if (frame.part == Part::dropped || frame.part == Part::emptied) return true;
    frame.key = std::move(name);
    if (part_in(frame, frame.key) == Part::dropped) return true;
    if (std::find(frame.keys.begin(), frame.keys.end(), frame.key) != frame.keys.end())
      refuse_now(pointer(false), offset(), trf(Text::json_key_twice, shown(frame.key).c_str()));
    frame.keys.push_back(frame.key);
    // A row holds six keys: the seventh already refuses it, before its value is kept.
    if (frame.part == Part::row && frame.keys.size() > 6)
      refuse_at(pointer(false), frame.start, tr(Text::json_row_fields));
    return true;
  }

  bool close() {
    Frame& frame = frames_.back();
    if (frame.part == Part::row) read_row(*frame.node, frame, frames_[frames_.size() - 2].list);
    if (frame.part == Part::leaves) *frame.node = Json::binary({}, frame.list);
    frames_.pop_back();
    if (!frames_.empty() && !frames_.back().object) ++frames_.back().index;
    return true;
  }

  // The parser's events, handed to the recording; a parse error is kept, with its place, and stops it.
  class Reader final : public nlohmann::json_sax<Json> {
   public:
    explicit Reader(JsonRecording& to) : to_(to) {}
    bool null() override { return to_.scalar(Json(nullptr)); }
    bool boolean(bool value) override { return to_.scalar(Json(value)); }
    bool number_integer(number_integer_t value) override { return to_.scalar(Json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return to_.scalar(Json(value)); }
    bool number_float(number_float_t value, const string_t&) override { return to_.scalar(Json(value)); }
    bool string(string_t& value) override { return to_.scalar(Json(std::move(value))); }
    bool binary(binary_t&) override { return to_.scalar(Json(nullptr)); }
    bool start_object(std::size_t) override { return to_.open(true); }
    bool start_array(std::size_t) override { return to_.open(false); }
    bool end_object() override { return to_.close(); }
    bool end_array() override { return to_.close(); }
    bool key(string_t& name) override { return to_.key(name); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
      // A syntax error names its byte (1-based); a number past what a double holds, the parse's stop.
      const auto* syntax = dynamic_cast<const nlohmann::detail::parse_error*>(&error);
      to_.error_at_ = syntax != nullptr ? (syntax->byte == 0 ? 0 : syntax->byte - 1) : to_.back_to_text(to_.offset());
      to_.error_ = error.what();
      return false;
    }

   private:
    JsonRecording& to_;
  };

  // Bounds the kept arrays that could hold more than the processors allow while the parse goes.
  void count_element(const Frame& parent) {
    if (parent.part == Part::processors || parent.part == Part::unreachable) {
      if (++listed_ > kRecordingProcessorLimit) refuse("/processors", too_many_processors());
    } else if ((parent.part == Part::packages || parent.part == Part::kinds) && parent.index >= kRecordingProcessorLimit) {
      refuse_now(pointer(false), parent.start, trf(Text::json_too_many_packages, std::to_string(kRecordingProcessorLimit).c_str()));
    }
  }

  // A row just read, checked and added to the list of its "leaves".
  void read_row(const Json& row, const Frame& frame, std::size_t list) {
    const std::string path = pointer(false);
    if (row.size() != 6) refuse_at(path, frame.start, tr(Text::json_row_fields));
    uint32_t values[6];
    for (int k = 0; k < 6; ++k) {
      const auto found = row.find(kRowKeys[k]);
      if (found == row.end()) refuse_at(path, frame.start, trf(Text::json_missing, kRowKeys[k]));
      values[k] = hex_value(*found, path + "/" + kRowKeys[k]);
    }
    lists_[list].push_back({values[0], values[1], REG32{values[2], values[3], values[4], values[5]}});
  }

  uint32_t hex_value(const Json& value, const std::string& path) const {
    if (!value.is_string()) refuse(path, tr(Text::json_not_string));
    const std::string& text = value.get_ref<const std::string&>();
    std::string_view digits = text;
    uint32_t n = 0;
    if (text.size() != 10 || !read_hex(digits, n, true) || !digits.empty()) refuse(path, tr(Text::json_hex));
    return n;
  }

  // NUL bytes are refused outright (no JSON text holds one), and nesting past kDepthLimit before the
  // parser sees it, at the line it goes too deep.
  void check_text() const {
    int depth = 0;
    bool in_string = false, escaped = false;
    for (std::size_t i = 0; i < text_.size(); ++i) {
      const char c = text_[i];
      if (c == '\0') fail(source_, line_at(text_, i), tr(Text::json_nul_byte));
      if (in_string) {
        if (escaped) escaped = false;
        else if (c == '\\') escaped = true;
        else if (c == '"') in_string = false;
      } else if (c == '"') {
        in_string = true;
      } else if (c == '{' || c == '[') {
        if (++depth > kDepthLimit) fail(source_, line_at(text_, i), trf(Text::json_too_deep, std::to_string(kDepthLimit).c_str()));
      } else if (c == '}' || c == ']') {
        --depth;
      }
    }
  }

  // Where the value at `path` starts: the parser's place when it has read it, which may be one
  // character past a number, so the last non-blank character read.
  std::size_t place_of(const std::string& path) const {
    const char* furthest = text_.data();
    Locator locator(path, &furthest);
    Json::sax_parse(Tracked{text_.data(), &furthest}, Tracked{text_.data() + text_.size(), &furthest}, &locator);
    return back_to_text(locator.found() != nullptr ? static_cast<std::size_t>(locator.found() - text_.data()) : 0);
  }
  std::size_t back_to_text(std::size_t offset) const {
    while (offset > 0 && offset < text_.size() &&
           (text_[offset] == ' ' || text_[offset] == '\t' || text_[offset] == '\n' || text_[offset] == '\r'))
      --offset;
    return offset;
  }

  [[noreturn]] void refuse(const std::string& path, const std::string& what) const {
    refuse_at(path, place_of(path), what);
  }
  // A refusal while the parse goes, at the place it has reached (or the start of the part refused).
  [[noreturn]] void refuse_now(const std::string& path, std::size_t place, const std::string& what) const {
    refuse_at(path, back_to_text(place), what);
  }
  [[noreturn]] void refuse_at(const std::string& path, std::size_t place, const std::string& what) const {
    fail(source_, line_at(text_, place), shown(path.empty() ? "/" : path) + ": " + what);
  }

  static Text not_of_type(Json::value_t type) {
    switch (type) {
      case Json::value_t::object: return Text::json_not_object;
      case Json::value_t::array: return Text::json_not_array;
      case Json::value_t::string: return Text::json_not_string;
      default: return Text::json_not_count;
    }
  }

  const Json& at(const std::string& path, const Json& value, Json::value_t type) const {
    if (value.type() != type) refuse(path, tr(not_of_type(type)));
    return value;
  }

  const Json& field(const Json& object, const std::string& path, const char* name, Json::value_t type) const {
    const auto found = object.find(name);
    if (found == object.end()) refuse(path, trf(Text::json_missing, name));
    return at(path + "/" + name, *found, type);
  }

  uint32_t count(const std::string& path, const Json& value, uint64_t end) const {
    at(path, value, Json::value_t::number_unsigned);
    const auto n = value.get<uint64_t>();
    if (n >= end) refuse(path, trf(Text::json_too_large, std::to_string(end - 1).c_str()));
    return static_cast<uint32_t>(n);
  }

  // A processor number, refused when it was seen before; `read` says whether its rows follow.
  uint32_t claim(const std::string& path, const Json& value, bool read) {
    const uint32_t number = count(path, value, kRecordingProcessorLimit);
    const auto seen = claimed_.find(number);
    if (seen != claimed_.end()) refuse(path, trf(Text::json_processor_twice, std::to_string(number).c_str(), seen->second.c_str()));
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
    if (!hex) refuse(path, tr(Text::json_hex64));
    return n;
  }

  uint32_t hex_field(const Json& row, const std::string& path, const char* name) const {
    const Json& value = field(row, path, name, Json::value_t::string);
    const std::string& text = value.get_ref<const std::string&>();
    std::string_view digits = text;
    uint32_t n = 0;
    if (text.size() != 10 || !read_hex(digits, n, true) || !digits.empty())
      refuse(path + "/" + name, tr(Text::json_hex));
    return n;
  }

  // The rows of the "leaves" of `object` (at `path`), added to processor `number`'s.
  void add_rows(uint32_t number, const std::string& object_path, const Json& object) {
    const std::string path = object_path + "/leaves";
    const auto found = object.find("leaves");
    if (found == object.end()) refuse(object_path, trf(Text::json_missing, "leaves"));
    if (!found->is_binary()) refuse(path, tr(Text::json_not_array));  // every array there became its list
    const std::vector<ReadRow>& list = lists_[static_cast<std::size_t>(found->get_binary().subtype())];
    Rows& rows = rows_of(number);
    const std::size_t which = leaves_paths_.size();
    leaves_paths_.push_back(path);
    for (std::size_t i = 0; i < list.size(); ++i) {
      const ReadRow& read = list[i];
      const auto [entry, added] =
          rows.try_emplace({read.leaf, read.sub}, Entry{read.regs, static_cast<uint32_t>(i), which});
      if (!added && !(entry->second.regs == read.regs)) {
        const std::string first = leaves_paths_[entry->second.leaves] + "/" + std::to_string(entry->second.index);
        refuse(path + "/" + std::to_string(i), trf(Text::json_leaf_twice, read.leaf, read.sub, number, first.c_str()));
      }
    }
  }

  std::string_view text_;
  std::string source_;
  const char** furthest_ = nullptr;
  std::vector<Frame> frames_;
  std::vector<std::vector<ReadRow>> lists_;  // the rows of each "leaves", in the order of the text
  std::vector<std::string> leaves_paths_;
  std::size_t listed_ = 0;  // elements of "processors" and "unreachable" so far
  std::string error_;       // the parse's error, if it met one
  std::size_t error_at_ = 0;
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
    fail(source, line_at(text, kRecordingByteLimit), trf(Text::reader_too_large, kRecordingByteLimit >> 20));
  if (starts_with(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
  return JsonRecording(text, source).read();
}

}  // namespace recording
