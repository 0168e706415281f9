// The settings store on Linux: one INI file per user. Every call reads the file afresh, so
// another process's writes are seen at once; every write replaces the whole file atomically.
#include "platform/store/ini_store.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/store/memory_store.h"

namespace platform {
namespace {

// Far beyond any real settings file; a bigger one is not ours to load into memory.
constexpr off_t kMaxFileBytes = 16 * 1024 * 1024;

struct Line {
  enum class Kind { section, value, other };
  Kind kind = Kind::other;
  std::string raw;    // the line as in the file, without its '\n'
  std::string key;    // section: the key path; value: the value name
  std::string value;  // value: the decoded data
  int section = -1;   // value: index of the section line it belongs to
};

using Lines = std::vector<Line>;

enum class Loaded { ok, missing, unreadable };

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// Backslash, line breaks, NUL and the other control bytes would break or hide in a line.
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

// False for an unknown or cut-off escape: the line is damaged.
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

bool same(const std::string& a, const std::string& b) { return a.size() == b.size() && ascii_lower(a) == ascii_lower(b); }

Lines parse(std::string_view text) {
  Lines lines;
  int section = -1;
  const bool marked = text.substr(0, 3) == "\xEF\xBB\xBF";  // a byte-order mark left by an editor
  std::size_t start = marked ? 3 : 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    Line line;
    line.raw = std::string(text.substr(start, end - start));
    start = end + 1;
    std::string_view body = line.raw;
    if (!body.empty() && body.back() == '\r') body.remove_suffix(1);  // an editor's CRLF

    if (body.size() >= 2 && body.front() == '[' && body.back() == ']' &&
        body.substr(1, body.size() - 2).find(']') == std::string_view::npos) {
      line.kind = Line::Kind::section;
      line.key = std::string(body.substr(1, body.size() - 2));
      section = static_cast<int>(lines.size());
    } else if (const std::size_t eq = body.find('='); section >= 0 && eq != std::string_view::npos && body.front() != '[') {
      if (unescape(body.substr(eq + 1), line.value)) {
        line.kind = Line::Kind::value;
        line.key = std::string(body.substr(0, eq));
        line.section = section;
      }
    }
    lines.push_back(std::move(line));
  }
  // Keep the mark on the first line so that a rewrite leaves it where it was.
  if (marked) {
    if (lines.empty()) lines.emplace_back();
    lines.front().raw.insert(0, "\xEF\xBB\xBF");
  }
  return lines;
}

Loaded load(const std::filesystem::path& file, Lines& lines) {
  lines.clear();
  if (file.empty()) return Loaded::missing;
  // Non-blocking, so that a FIFO in the file's place cannot hang the program.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? Loaded::missing : Loaded::unreadable;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileBytes) {
    ::close(fd);
    return Loaded::unreadable;
  }
  std::string text;
  char chunk[8192];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || text.size() + static_cast<std::size_t>(n) > static_cast<std::size_t>(kMaxFileBytes)) {
      ::close(fd);
      return Loaded::unreadable;
    }
    if (n == 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  lines = parse(text);
  return Loaded::ok;
}

std::size_t find_section(const Lines& lines, const std::string& path) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].kind == Line::Kind::section && same(lines[i].key, path)) return i;
  return lines.size();
}

// The last matching line wins, as a reader that goes through the file top to bottom would have it.
std::size_t find_value(const Lines& lines, const std::string& path, const std::string& name) {
  std::size_t found = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& l = lines[i];
    if (l.kind == Line::Kind::value && same(l.key, name) && same(lines[static_cast<std::size_t>(l.section)].key, path))
      found = i;
  }
  return found;
}

bool valid_path(const std::string& path) { return path.find_first_of("]\r\n") == std::string::npos; }

bool valid_name(const std::string& name) {
  return name.find_first_of("=\r\n") == std::string::npos && (name.empty() || name.front() != '[');
}

Line section_line(const std::string& path) {
  Line l;
  l.kind = Line::Kind::section;
  l.key = path;
  l.raw = "[" + path + "]";
  return l;
}

// Appends a section at the end, after a blank line when the file already holds something.
std::size_t add_section(Lines& lines, const std::string& path) {
  if (!lines.empty() && !lines.back().raw.empty()) lines.push_back(Line{});
  lines.push_back(section_line(path));
  return lines.size() - 1;
}

// Makes each missing folder on the way with 0700; an existing one is left as it is.
bool make_folders(const std::filesystem::path& folder) {
  if (folder.empty()) return true;
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  if (folder.has_parent_path() && folder.parent_path() != folder && !make_folders(folder.parent_path())) return false;
  return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

bool write_all(std::FILE* f, const Lines& lines) {
  for (const Line& l : lines) {
    if (!l.raw.empty() && std::fwrite(l.raw.data(), 1, l.raw.size(), f) != l.raw.size()) return false;
    if (std::fputc('\n', f) == EOF) return false;
  }
  return std::fflush(f) == 0 && ::fsync(::fileno(f)) == 0;
}

// Writes the lines to a temporary file beside the store and renames it over the store.
bool replace_file(const std::filesystem::path& file, const Lines& lines) {
  if (file.empty() || !file.has_filename()) return false;
  const std::filesystem::path folder = file.parent_path();
  if (!make_folders(folder)) return false;
  std::string temp_name(1, '.');
  temp_name += file.filename().string();
  temp_name += ".XXXXXX";
  std::string temp = (folder / temp_name).string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  std::FILE* f = ::fdopen(fd, "wb");
  if (!f) {
    ::close(fd);
    ::unlink(temp.c_str());
    return false;
  }
  bool ok = ::fchmod(fd, 0600) == 0 && write_all(f, lines);
  ok = std::fclose(f) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), file.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // Make the rename itself durable; the new file is already in place if this fails.
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

std::filesystem::path home_folder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
  return {};
}

}  // namespace

IniStore::IniStore(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path IniStore::default_path() {
  std::filesystem::path config;
  // A relative value is not a valid base folder and is ignored, as for an unset one.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
    config = xdg;
  } else {
    const std::filesystem::path home = home_folder();
    if (home.empty()) return {};
    config = home / ".config";
  }
  return config / "veltrane" / "registry.ini";
}

bool IniStore::key_exists(const std::string& path) {
  Lines lines;
  if (load(file_, lines) != Loaded::ok) return false;
  // A key also exists when only keys below it were written, as in the registry.
  const std::string below = ascii_lower(path) + "\\";
  for (const Line& l : lines) {
    if (l.kind != Line::Kind::section) continue;
    if (same(l.key, path)) return true;
    if (!path.empty() && ascii_lower(l.key).starts_with(below)) return true;
  }
  return false;
}

bool IniStore::create_key(const std::string& path) {
  if (!valid_path(path)) return false;
  Lines lines;
  const Loaded loaded = load(file_, lines);
  if (loaded == Loaded::unreadable) return false;  // never overwrite what could not be read
  if (loaded == Loaded::ok && find_section(lines, path) < lines.size()) return true;
  add_section(lines, path);
  return replace_file(file_, lines);
}

std::optional<std::string> IniStore::read_value(const std::string& path, const std::string& name) {
  Lines lines;
  if (load(file_, lines) != Loaded::ok) return std::nullopt;
  const std::size_t i = find_value(lines, path, name);
  if (i == lines.size()) return std::nullopt;
  return lines[i].value;
}

bool IniStore::write_value(const std::string& path, const std::string& name, const std::string& data) {
  if (!valid_path(path) || !valid_name(name)) return false;
  Lines lines;
  if (load(file_, lines) == Loaded::unreadable) return false;
  if (const std::size_t i = find_value(lines, path, name); i < lines.size()) {
    // The name keeps the spelling it was first written with.
    const std::string raw = lines[i].key + "=" + escape(data);
    if (lines[i].raw == raw) return true;
    lines[i].raw = raw;
    lines[i].value = data;
    return replace_file(file_, lines);
  }
  std::size_t section = find_section(lines, path);
  if (section == lines.size()) section = add_section(lines, path);
  // After the section's last value, so that blank lines between sections stay between them.
  std::size_t at = section + 1;
  for (std::size_t i = section + 1; i < lines.size() && lines[i].kind != Line::Kind::section; ++i)
    if (lines[i].kind == Line::Kind::value) at = i + 1;
  Line l;
  l.kind = Line::Kind::value;
  l.raw = name + "=" + escape(data);
  l.key = name;
  l.value = data;
  l.section = static_cast<int>(section);
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(l));
  return replace_file(file_, lines);
}

}  // namespace platform
