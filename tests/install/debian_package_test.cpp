// The Debian package, built by CPack into a temporary folder: its control fields, its
// contents (the install layout, owned by root, with Debian's compressed documents), its
// changelog, and lintian's verdict.
#include <gtest/gtest.h>

#include <sstream>

#include "installed_tree.h"
#include "veltrane_version.h"

namespace install_test {
namespace {

// CPack runs once, before the first test, and the sandbox, the architecture and the build's result
// stay in static members that the tests share. SetUp stops a test before its body when the build
// failed or the package is not at deb(), so the bodies can rely on that file. They query it with
// outside tools through run() and parse the text that comes back.
class DebianPackage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The sandbox comes first because CPack's -B option points into it.
    box_ = new e2e::Sandbox();
    arch_ = trimmed(run({"dpkg", "--print-architecture"}).output);
    build_ = new Ran(run({VELTRANE_CPACK, "-G", "DEB", "--config",
                          std::string(VELTRANE_BINARY_DIR) + "/CPackConfig.cmake", "-B", box_->root().string()}));
  }
  static void TearDownTestSuite() {
    delete build_;
    delete box_;
  }
  void SetUp() override {
    ASSERT_EQ(build_->status, 0) << build_->output;
    ASSERT_TRUE(fs::exists(deb())) << "expected " << deb() << "\n" << build_->output;
  }
  static fs::path deb() {
    // Version 1.2.0 on amd64 gives veltrane_1.2.0_amd64.deb, so a trailing newline left in arch_
    // would spoil the name.
    return box_->root() / ("veltrane_" + std::string(VELTRANE_VERSION_TEXT) + "_" + arch_ + ".deb");
  }
  static std::string field(const std::string& name) {
    return trimmed(run({"dpkg-deb", "-f", deb().string(), name}).output);
  }

  static e2e::Sandbox* box_;
  static std::string arch_;
  static Ran* build_;
};
e2e::Sandbox* DebianPackage::box_ = nullptr;
std::string DebianPackage::arch_;
Ran* DebianPackage::build_ = nullptr;

TEST_F(DebianPackage, ControlFieldsNameVersionMaintainerAndDescription) {
  EXPECT_EQ(field("Package"), "veltrane");
  EXPECT_EQ(field("Version"), VELTRANE_VERSION_TEXT);
  EXPECT_EQ(field("Architecture"), arch_);
  EXPECT_EQ(field("Section"), "x11");
  // Name <local@host.domain>
  const std::string maintainer = field("Maintainer");
  const auto lt = maintainer.find(" <"), at = maintainer.find('@');
  EXPECT_TRUE(lt != std::string::npos && lt > 0 && at > lt + 2 && maintainer.find('.', at) != std::string::npos &&
              maintainer.back() == '>')
      << maintainer;
  const std::string description = field("Description");
  // The first line is the synopsis; the extended lines after it keep their leading space.
  EXPECT_EQ(description.substr(0, description.find('\n')), "falling-glyph rain screen saver");
  EXPECT_NE(description.find("\n Columns of tiny stick-figure glyphs"), std::string::npos) << "an extended description";
}

// The libraries come from dpkg-shlibdeps; Qt's X11 platform plugin is named by hand.
TEST_F(DebianPackage, DependsOnTheLinkedLibrariesAndQtsX11Plugin) {
  const std::string depends = field("Depends");
  std::set<std::string> packages;  // "libc6 (>= 2.34), libx11-6" -> libc6, libx11-6
  std::istringstream in(depends);
  for (std::string item; std::getline(in, item, ',');) {
    std::istringstream words(item);
    std::string name;
    // Extraction skips the space after the comma and stops before the version in parentheses.
    words >> name;
    packages.insert(name);
  }
  for (const char* package :
       {"libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "libx11-6", "qt6-qpa-plugins"})
    EXPECT_TRUE(packages.count(package)) << package << " missing from: " << depends;
}

TEST_F(DebianPackage, HoldsTheInstallLayoutOwnedByRoot) {
  const Ran listing = run({"dpkg-deb", "--contents", deb().string()});
  ASSERT_EQ(listing.status, 0) << listing.output;
  // drwxr-xr-x root/root 0 2026-12-22 06:24 ./usr/bin/
  // lrwxrwxrwx root/root 0 2026-12-22 06:24 ./usr/libexec/xscreensaver/veltrane -> ../../bin/veltrane
  std::set<std::string> files;
  std::istringstream in(listing.output);
  for (std::string text; std::getline(in, text);) {
    std::istringstream words(text);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    // A plain entry has six words, a symlink two more for the arrow and its target. The size is
    // tested first, so w[5] and w[6] are read only when they exist.
    ASSERT_TRUE((w.size() == 6 || (w.size() == 8 && w[6] == "->")) && w[0].size() == 10 && w[5].rfind("./", 0) == 0)
        << text;
    EXPECT_EQ(w[1], "root/root") << text;
    const char type = w[0][0];
    const std::string mode = w[0].substr(1), path = w[5].substr(2);
    if (type == 'd') {
      EXPECT_EQ(mode, "rwxr-xr-x") << text;
      // Directories leave here because the root entry "./" has an empty path, which would fail the
      // usr/ check below.
      continue;
    }
    ASSERT_EQ(path.rfind("usr/", 0), 0u) << text;
    // Kept relative to the prefix: usr/bin/veltrane becomes bin/veltrane.
    files.insert(path.substr(4));
    if (type == 'l') {
      EXPECT_EQ(path, "usr/libexec/xscreensaver/veltrane");
      EXPECT_EQ(w[7], "../../bin/veltrane");
    } else {
      EXPECT_EQ(type, '-') << text;
      const bool program = path == "usr/bin/veltrane" || path == "usr/libexec/veltrane/veltrane-dialogs";
      EXPECT_EQ(mode, program ? "rwxr-xr-x" : "rw-r--r--") << text;
    }
  }
  // Comparing whole sets catches an extra file as well as a missing one.
  EXPECT_EQ(files, expected_files(true));
}

TEST_F(DebianPackage, ChangelogLeadsWithThisVersionByTheMaintainer) {
  const fs::path root = box_->root() / "unpacked";
  ASSERT_EQ(run({"dpkg-deb", "-x", deb().string(), root.string()}).status, 0);
  const fs::path plain = box_->root() / "changelog";
  // The paths arrive as $0 and $1, so the shell does not parse spaces or quotes in them.
  const Ran unzip = run({"sh", "-c", "gzip -dc \"$0\" > \"$1\"",
                         (root / "usr/share/doc/veltrane/changelog.gz").string(), plain.string()});
  ASSERT_EQ(unzip.status, 0) << unzip.output;
  EXPECT_EQ(trimmed(run({"dpkg-parsechangelog", "-l", plain.string(), "-S", "Version"}).output), VELTRANE_VERSION_TEXT);
  EXPECT_EQ(trimmed(run({"dpkg-parsechangelog", "-l", plain.string(), "-S", "Maintainer"}).output),
            field("Maintainer"));
  // The program is stripped, as Debian ships it.
  const Ran file = run({"file", "-b", (root / "usr/bin/veltrane").string()});
  // The comma matters: "not stripped" also contains the word "stripped".
  EXPECT_NE(file.output.find(", stripped"), std::string::npos) << file.output;
}

TEST_F(DebianPackage, LintianReportsNoErrorAndNoWarning) {
  // Limit 0 shows each tag's every occurrence.
  const Ran r = run({"lintian", "--tag-display-limit", "0", deb().string()});
  std::istringstream in(r.output);
  std::string problems;
  for (std::string text; std::getline(in, text);)
    if (text.rfind("E: ", 0) == 0 || text.rfind("W: ", 0) == 0) problems += text + "\n";
  EXPECT_EQ(problems, "") << r.output;
  // Empty problems alone would also pass if lintian had failed to run.
  EXPECT_EQ(r.status, 0) << r.output;
}

}  // namespace
}  // namespace install_test
