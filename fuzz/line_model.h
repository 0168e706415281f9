// A second, plain implementation of the store's file form for the fuzz targets: the text as
// a list of lines, searched and edited one line at a time. The document must agree with it.
// Blanks (space, tab) around names, `=`, values and headers are layout; a file's first line
// ending is the one its new lines get.
#pragma once

#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ascii.h"
#include "platform/store/ini_document.h"

namespace fuzz_model {

struct Line {
  enum class Kind { section, value, other } kind = Kind::other;
  std::string raw, key, value;
  int section = -1;
  std::size_t data_at = 0, data_size = 0;  // a value's escaped data in raw
};

inline bool blank(char c) { return c == ' ' || c == '\t'; }

// The text between the first and the last character that is not a blank, as a position and a size in `s`.
inline std::pair<std::size_t, std::size_t> inner(std::string_view s, std::size_t from, std::size_t to) {
  while (from < to && blank(s[from])) ++from;
  while (to > from && blank(s[to - 1])) --to;
  return {from, to - from};
}

class LineModel {
 public:
  explicit LineModel(std::string_view text) {
    const std::size_t first_break = text.find('\n');
    crlf_ = first_break != std::string_view::npos && first_break > 0 && text[first_break - 1] == '\r';
    int section = -1;
    const bool marked = text.substr(0, 3) == "\xEF\xBB\xBF";
    std::size_t start = marked ? 3 : 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      Line line;
      line.raw = std::string(text.substr(start, end - start));
      if (end == text.size() && crlf_) line.raw += '\r';  // the ending a rewrite gives it
      start = end + 1;
      read(line, section);
      if (line.kind == Line::Kind::section) section = static_cast<int>(lines_.size());
      lines_.push_back(std::move(line));
    }
    if (marked) {
      if (lines_.empty()) lines_.emplace_back();
      lines_.front().raw.insert(0, "\xEF\xBB\xBF");
      lines_.front().data_at += 3;
    }
  }

  std::size_t unreadable() const { return unreadable_; }

  std::optional<std::string> read_value(std::string_view path, std::string_view name) const {
    const std::size_t i = find_value(path, name);
    if (i == lines_.size()) return std::nullopt;
    return lines_[i].value;
  }

  bool write_value(std::string_view path, std::string_view name, std::string_view data) {
    if (!storable(path, "]\r\n") || !storable(name, "=\r\n")) return false;
    if (!name.empty() && (name.front() == '[' || name.front() == ';' || name.front() == '#')) return false;
    const std::string escaped = platform::ini::escape(data);
    if (const std::size_t i = find_value(path, name); i < lines_.size()) {
      Line& l = lines_[i];
      l.raw = l.raw.substr(0, l.data_at) + escaped + l.raw.substr(l.data_at + l.data_size);
      l.data_size = escaped.size();
      l.value = std::string(data);
      return true;
    }
    const std::string ending = crlf_ ? "\r" : "";
    std::size_t section = lines_.size();
    for (std::size_t i = 0; i < lines_.size(); ++i)
      if (lines_[i].kind == Line::Kind::section && platform::same_ascii_name(lines_[i].key, path)) {
        section = i;
        break;
      }
    if (section == lines_.size()) {
      // After a blank line (a CRLF one too, whatever the file's ending).
      if (!lines_.empty() && lines_.back().raw != "" && lines_.back().raw != "\r")
        lines_.push_back(Line{.kind = Line::Kind::other, .raw = ending});
      Line l;
      l.kind = Line::Kind::section;
      l.key = std::string(path);
      l.raw = "[" + l.key + "]" + ending;
      lines_.push_back(l);
      section = lines_.size() - 1;
    }
    std::size_t at = section + 1;
    for (std::size_t i = section + 1; i < lines_.size() && lines_[i].kind != Line::Kind::section; ++i)
      if (lines_[i].kind == Line::Kind::value) at = i + 1;
    Line l;
    l.kind = Line::Kind::value;
    l.key = std::string(name);
    l.value = std::string(data);
    l.raw = l.key + "=" + escaped + ending;
    l.data_at = name.size() + 1;
    l.data_size = escaped.size();
    l.section = static_cast<int>(section);
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), l);
    // Later lines' section indices move with the insertion.
    for (std::size_t i = at + 1; i < lines_.size(); ++i)
      if (lines_[i].section >= static_cast<int>(at)) ++lines_[i].section;
    return true;
  }

  std::string text() const {
    std::string out;
    for (const Line& l : lines_) out += l.raw + "\n";
    return out;
  }

 private:
  std::size_t find_value(std::string_view path, std::string_view name) const {
    std::size_t found = lines_.size();
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      const Line& l = lines_[i];
      if (l.kind == Line::Kind::value && platform::same_ascii_name(l.key, name) &&
          platform::same_ascii_name(lines_[static_cast<std::size_t>(l.section)].key, path))
        found = i;
    }
    return found;
  }

  // No character of `refused`, and no blank at either end.
  static bool storable(std::string_view s, const char* refused) {
    return s.find_first_of(refused) == std::string_view::npos && (s.empty() || (!blank(s.front()) && !blank(s.back())));
  }

  // Blank lines and comments are other lines; a line that is no header and no value in a section is unreadable.
  void read(Line& line, int section) {
    std::string_view body = line.raw;
    if (!body.empty() && body.back() == '\r') body.remove_suffix(1);
    const auto [from, size] = inner(body, 0, body.size());
    const std::string_view t = body.substr(from, size);
    if (t.empty() || t[0] == ';' || t[0] == '#') return;
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']' &&
        t.substr(1, t.size() - 2).find(']') == std::string_view::npos) {
      const auto [at, n] = inner(body, from + 1, from + size - 1);
      line.kind = Line::Kind::section;
      line.key = std::string(body.substr(at, n));
      return;
    }
    const std::size_t eq = t.find('=');
    if (section >= 0 && eq != std::string_view::npos && t.front() != '[') {
      const auto [data_at, data_size] = inner(body, from + eq + 1, from + size);
      if (platform::ini::unescape(body.substr(data_at, data_size), line.value)) {
        const auto [key_at, key_size] = inner(body, from, from + eq);
        line.kind = Line::Kind::value;
        line.key = std::string(body.substr(key_at, key_size));
        line.section = section;
        line.data_at = data_at;
        line.data_size = data_size;
        return;
      }
    }
    ++unreadable_;
  }

  std::vector<Line> lines_;
  bool crlf_ = false;
  std::size_t unreadable_ = 0;
};

}  // namespace fuzz_model
