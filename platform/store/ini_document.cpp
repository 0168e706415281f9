// One pass over the text finds the sections and values; everything else stays where it is as
// ranges of the text, so a file of many noise lines costs no more memory than its bytes.
#include "platform/store/ini_document.h"

#include <cstring>

#include "platform/ascii.h"

namespace platform::ini {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";  // left by some editors

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

bool valid_escapes(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') continue;
    if (++i == text.size()) return false;
    switch (text[i]) {
      case '\\':
      case 'r':
      case 'n':
      case 't':
      case '0': break;
      case 'x':
        if (text.size() - i < 3 || !is_hex(text[i + 1]) || !is_hex(text[i + 2])) return false;
        i += 2;
        break;
      default: return false;
    }
  }
  return true;
}

bool valid_path(std::string_view path) { return path.find_first_of("]\r\n") == std::string_view::npos; }

bool valid_name(std::string_view name) {
  return name.find_first_of("=\r\n") == std::string_view::npos && (name.empty() || name.front() != '[');
}

std::uint32_t u32(std::size_t n) { return static_cast<std::uint32_t>(n); }

}  // namespace

std::string escape(std::string_view data) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(data.size());
  for (const char c : data) {
    const auto b = static_cast<unsigned char>(c);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (b < 0x20 || b == 0x7F) {
          out += "\\x";
          out += digits[b >> 4];
          out += digits[b & 0xF];
        } else {
          out += c;
        }
    }
  }
  return out;
}

bool unescape(std::string_view text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) return false;
    switch (text[i]) {
      case '\\': out += '\\'; break;
      case 'r': out += '\r'; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case '0': out += '\0'; break;
      case 'x':
        if (text.size() - i < 3 || !is_hex(text[i + 1]) || !is_hex(text[i + 2])) return false;
        out += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
        i += 2;
        break;
      default: return false;
    }
  }
  return true;
}

bool Document::parse(std::string text) {
  text_ = std::move(text);
  entries_.clear();
  changed_ = false;
  if (!text_.empty() && text_.back() != '\n') text_ += '\n';  // a rewrite ends every line
  const bool marked = std::string_view(text_).starts_with(kByteOrderMark);
  bool in_section = false;
  std::size_t gap = 0;
  for (std::size_t start = 0; start < text_.size();) {
    // Runs of empty lines, the commonest noise, are passed over without a search each.
    if (text_[start] == '\n') {
      ++start;
      continue;
    }
    const std::size_t end =
        static_cast<const char*>(std::memchr(text_.data() + start, '\n', text_.size() - start)) - text_.data();
    // The mark belongs to the first line as written, but not to what the line says.
    const std::size_t body_begin = start == 0 && marked ? kByteOrderMark.size() : start;
    std::size_t body_end = end;
    if (body_end > body_begin && text_[body_end - 1] == '\r') --body_end;  // an editor's CRLF
    const std::string_view body(text_.data() + body_begin, body_end - body_begin);
    Entry e;
    bool found = false;
    if (body.size() >= 2 && body.front() == '[' && body.back() == ']' &&
        body.substr(1, body.size() - 2).find(']') == std::string_view::npos) {
      e.kind = Entry::Kind::section;
      e.key_begin = u32(body_begin - start + 1);
      e.key_end = u32(body_end - start - 1);
      found = in_section = true;
    } else if (const std::size_t eq = body.find('='); in_section && eq != std::string_view::npos &&
                                                      body.front() != '[' && valid_escapes(body.substr(eq + 1))) {
      e.kind = Entry::Kind::value;
      e.key_begin = u32(body_begin - start);
      e.key_end = u32(body_begin - start + eq);
      e.data_begin = e.key_end + 1;
      e.data_end = u32(body_end - start);
      found = true;
    }
    if (found) {
      if (entries_.size() == kMaxEntries) {
        text_.clear();
        entries_.clear();
        tail_begin_ = 0;
        return false;
      }
      e.gap_begin = u32(gap);
      e.gap_end = u32(start);
      e.begin = u32(start);
      e.end = u32(end);
      entries_.push_back(std::move(e));
      gap = end + 1;
    }
    start = end + 1;
  }
  tail_begin_ = u32(gap);
  return true;
}

std::string_view Document::line(const Entry& e) const {
  if (e.owned) return e.own;
  return std::string_view(text_).substr(e.begin, e.end - e.begin);
}

std::size_t Document::find_section(std::string_view path) const {
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].kind == Entry::Kind::section && same_ascii_name(key(entries_[i]), path)) return i;
  return entries_.size();
}

bool Document::key_exists(std::string_view path) const {
  for (const Entry& e : entries_) {
    if (e.kind != Entry::Kind::section) continue;
    const std::string_view k = key(e);
    if (same_ascii_name(k, path)) return true;
    // A key also exists when only keys below it were written, as in the registry.
    if (!path.empty() && k.size() > path.size() && k[path.size()] == '\\' &&
        same_ascii_name(k.substr(0, path.size()), path))
      return true;
  }
  return false;
}

std::optional<std::string> Document::read_value(std::string_view path, std::string_view name) const {
  // The last matching line wins, as a reader that goes through the file top to bottom would have it.
  const Entry* found = nullptr;
  bool in_path = false;
  for (const Entry& e : entries_) {
    if (e.kind == Entry::Kind::section) in_path = same_ascii_name(key(e), path);
    else if (in_path && same_ascii_name(key(e), name)) found = &e;
  }
  if (!found) return std::nullopt;
  std::string out;
  unescape(line(*found).substr(found->data_begin, found->data_end - found->data_begin), out);
  return out;
}

bool Document::last_line_blank() const {
  if (tail_begin_ == text_.size()) return entries_.empty();  // an entry's line is never empty
  const std::size_t last_break = text_.size() - 1;
  return last_break == tail_begin_ || text_[last_break - 1] == '\n';
}

// Appends a section at the end, after a blank line when the document already holds something.
std::size_t Document::add_section(std::string_view path) {
  Entry e;
  e.kind = Entry::Kind::section;
  e.blank_before = !(entries_.empty() && tail_begin_ == text_.size()) && !last_line_blank();
  e.gap_begin = tail_begin_;
  e.gap_end = u32(text_.size());
  e.owned = true;
  e.own.reserve(path.size() + 2);
  e.own += '[';
  e.own += path;
  e.own += ']';
  e.key_begin = 1;
  e.key_end = u32(path.size() + 1);
  tail_begin_ = u32(text_.size());
  entries_.push_back(std::move(e));
  changed_ = true;
  return entries_.size() - 1;
}

bool Document::create_key(std::string_view path) {
  if (!valid_path(path)) return false;
  if (find_section(path) == entries_.size()) add_section(path);
  return true;
}

bool Document::write_value(std::string_view path, std::string_view name, std::string_view data) {
  if (!valid_path(path) || !valid_name(name)) return false;
  Entry* found = nullptr;
  bool in_path = false;
  for (Entry& e : entries_) {
    if (e.kind == Entry::Kind::section) in_path = same_ascii_name(key(e), path);
    else if (in_path && same_ascii_name(key(e), name)) found = &e;
  }
  if (found) {
    // The name keeps the spelling it was first written with.
    std::string raw(key(*found));
    const std::size_t name_size = raw.size();
    raw += '=';
    raw += escape(data);
    if (line(*found) == raw) return true;
    found->owned = true;
    found->own = std::move(raw);
    found->key_begin = 0;
    found->key_end = u32(name_size);
    found->data_begin = u32(name_size + 1);
    found->data_end = u32(found->own.size());
    changed_ = true;
    return true;
  }
  std::size_t section = find_section(path);
  if (section == entries_.size()) section = add_section(path);
  // After the section's last value, so that blank lines between sections stay between them.
  std::size_t at = section + 1;
  while (at < entries_.size() && entries_[at].kind == Entry::Kind::value) ++at;
  Entry e;
  e.kind = Entry::Kind::value;
  e.owned = true;
  e.own = std::string(name) + "=" + escape(data);
  e.key_end = u32(name.size());
  e.data_begin = u32(name.size() + 1);
  e.data_end = u32(e.own.size());
  if (at == entries_.size()) {
    e.gap_begin = e.gap_end = tail_begin_;  // the kept lines after the section stay after the new value
  } else {
    e.gap_begin = e.gap_end = entries_[at].gap_begin;
  }
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at), std::move(e));
  changed_ = true;
  return true;
}

std::string Document::text() const {
  std::size_t size = text_.size() + 2;
  for (const Entry& e : entries_)
    if (e.owned) size += e.own.size() + 2;
  std::string out;
  out.reserve(size);
  for (const Entry& e : entries_) {
    out.append(text_, e.gap_begin, e.gap_end - e.gap_begin);
    if (e.blank_before) out += '\n';
    out += line(e);
    out += '\n';
  }
  out.append(text_, tail_begin_, text_.size() - tail_begin_);
  return out;
}

}  // namespace platform::ini
