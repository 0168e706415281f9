// The INI store's text as a document: read once, searched and edited in memory, and written
// back as one text. Lines that are neither a section nor a value are kept byte for byte, and an
// edited line keeps its layout and ending.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ini {

// Far beyond any real settings file; a text with more sections and values is not ours.
inline constexpr std::size_t kMaxEntries = 65536;
// The unreadable lines a document names (it counts them all).
inline constexpr std::size_t kMostNamed = 10;

struct LineParts;

class Document {
 public:
  // Takes the file's text. False (and an empty document) when it holds more than kMaxEntries
  // sections and values: its cost in memory and time would no longer be bounded.
  bool parse(std::string text);

  bool key_exists(std::string_view path) const;
  std::optional<std::string> read_value(std::string_view path, std::string_view name) const;

  // Edits of the document only; false for a path or name that a line cannot hold.
  bool create_key(std::string_view path);
  bool write_value(std::string_view path, std::string_view name, std::string_view data);

  bool changed() const { return changed_; }

  // Lines that are none of a blank line, a comment (`;` or `#` first), a section header and
  // a value inside a section: kept as they are, and named to whoever loads the file.
  struct Unreadable {
    std::size_t number;                // from 1
    std::uint32_t begin = 0, end = 0;  // in the text, without the '\n'
  };
  std::size_t unreadable_count() const { return unreadable_count_; }
  const std::vector<Unreadable>& unreadable() const { return unreadable_; }  // the first kMostNamed
  // The line as it reads: without a byte order mark or the '\r' of a CRLF ending.
  std::string_view unreadable_text(const Unreadable& u) const;

  // The text to store: the one parsed (with a final line break) and the edits.
  std::string text() const;

 private:
  struct Entry {
    enum class Kind : std::uint8_t { section, value } kind = Kind::section;
    bool blank_before = false;                   // an empty line written before it
    std::uint32_t gap_begin = 0, gap_end = 0;    // the kept lines before it, in text_
    std::uint32_t begin = 0, end = 0;            // the line in text_ (without '\n') unless owned
    std::uint32_t key_begin = 0, key_end = 0;    // the key path or value name, in the line
    std::uint32_t data_begin = 0, data_end = 0;  // a value's escaped data, in the line
    bool owned = false;
    std::string own;  // the line an edit wrote
  };

  std::string_view line(const Entry& e) const;
  std::string_view key(const Entry& e) const { return line(e).substr(e.key_begin, e.key_end - e.key_begin); }
  std::size_t find_section(std::string_view path) const;
  std::size_t add_section(std::string_view path);
  bool last_line_blank() const;
  bool add_entry(const LineParts& parts, std::size_t body_offset, std::size_t gap, std::size_t begin, std::size_t end);
  void note_unreadable(std::size_t number, std::size_t begin, std::size_t end);

  std::string text_;
  std::vector<Entry> entries_;
  std::uint32_t tail_begin_ = 0;  // the kept lines after the last entry: [tail_begin_, text_.size())
  bool changed_ = false;
  bool crlf_ = false;  // the file's lines end in "\r\n"
  std::vector<Unreadable> unreadable_;
  std::size_t unreadable_count_ = 0;
};

// The escaping of a value's data on its line (a blank at either end as \x20).
std::string escape(std::string_view data);
// A line of the file as a message quotes it: its first 60 characters, escaped, "…" after a cut.
std::string quote_line(std::string_view text);
// False for an unknown or cut-off escape: the line is damaged.
bool unescape(std::string_view text, std::string& out);

}  // namespace platform::ini
