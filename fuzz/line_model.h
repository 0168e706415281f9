// A second, plain implementation of the store's file form for the fuzz targets: the text as
// a list of lines, searched and edited one line at a time. The document must agree with it.
#pragma once

#include <optional>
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
};

class LineModel {
 public:
  explicit LineModel(std::string_view text) {
    int section = -1;
    const bool marked = text.substr(0, 3) == "\xEF\xBB\xBF";
    std::size_t start = marked ? 3 : 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      Line line;
      line.raw = std::string(text.substr(start, end - start));
      start = end + 1;
      std::string_view body = line.raw;
      if (!body.empty() && body.back() == '\r') body.remove_suffix(1);
      if (body.size() >= 2 && body.front() == '[' && body.back() == ']' &&
          body.substr(1, body.size() - 2).find(']') == std::string_view::npos) {
        line.kind = Line::Kind::section;
        line.key = std::string(body.substr(1, body.size() - 2));
        section = static_cast<int>(lines_.size());
      } else if (const std::size_t eq = body.find('=');
                 section >= 0 && eq != std::string_view::npos && body.front() != '[') {
        if (platform::ini::unescape(body.substr(eq + 1), line.value)) {
          line.kind = Line::Kind::value;
          line.key = std::string(body.substr(0, eq));
          line.section = section;
        }
      }
      lines_.push_back(std::move(line));
    }
    if (marked) {
      if (lines_.empty()) lines_.emplace_back();
      lines_.front().raw.insert(0, "\xEF\xBB\xBF");
    }
  }

  std::optional<std::string> read_value(std::string_view path, std::string_view name) const {
    const std::size_t i = find_value(path, name);
    if (i == lines_.size()) return std::nullopt;
    return lines_[i].value;
  }

  bool write_value(std::string_view path, std::string_view name, std::string_view data) {
    if (path.find_first_of("]\r\n") != std::string_view::npos) return false;
    if (name.find_first_of("=\r\n") != std::string_view::npos || (!name.empty() && name.front() == '[')) return false;
    if (const std::size_t i = find_value(path, name); i < lines_.size()) {
      lines_[i].raw = lines_[i].key + "=" + platform::ini::escape(data);
      lines_[i].value = std::string(data);
      return true;
    }
    std::size_t section = lines_.size();
    for (std::size_t i = 0; i < lines_.size(); ++i)
      if (lines_[i].kind == Line::Kind::section && platform::same_ascii_name(lines_[i].key, path)) {
        section = i;
        break;
      }
    if (section == lines_.size()) {
      if (!lines_.empty() && !lines_.back().raw.empty()) lines_.push_back(Line{});
      Line l;
      l.kind = Line::Kind::section;
      l.key = std::string(path);
      l.raw = "[" + l.key + "]";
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
    l.raw = l.key + "=" + platform::ini::escape(data);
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

  std::vector<Line> lines_;
};

}  // namespace fuzz_model
