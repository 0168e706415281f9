// The RPM, built by CPack into a temporary folder: the same files as the Debian package,
// byte for byte; the libraries the program links found by rpmbuild; its name, version and
// changelog; and rpmlint's verdict.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "installed_tree.h"
#include "veltrane_version.h"

namespace install_test {
namespace {

// Builds an RPM and a Debian package once for the whole suite from the same CPack configuration,
// then lets each test question the finished RPM with rpm, readelf, dpkg-deb or rpmlint. Both
// builds and everything unpacked from them live in one sandbox, which has to exist before any
// helper runs because the helpers take their paths from it. Before each test the RPM build is
// checked, so a failed build shows its output instead of a string of puzzling mismatches.
class RpmPackage : public ::testing::Test {
 protected:
  // The sandbox comes first because own_home() and the -B folders are derived from it. Build
  // results are only stored here; SetUp judges the RPM's, and the one test that compares the
  // packages judges the Debian one, so a failed Debian build fails that test alone.
  static void SetUpTestSuite() {
    box_ = new e2e::Sandbox();
    const std::string config = std::string(VELTRANE_BINARY_DIR) + "/CPackConfig.cmake";
    rpm_build_ = new Ran(
        run({VELTRANE_CPACK, "-G", "RPM", "--config", config, "-B", (box_->root() / "rpm").string()}, own_home()));
    deb_build_ = new Ran(
        run({VELTRANE_CPACK, "-G", "DEB", "--config", config, "-B", (box_->root() / "deb").string()}, own_home()));
  }
  // rpmbuild and rpmlint read macros and settings from the home folder: one of the test's own.
  static std::vector<std::string> own_home() {
    fs::create_directories(box_->root() / "tmp");
    return {"HOME=" + box_->root().string(), "XDG_CONFIG_HOME=" + box_->config().string(),
            "XDG_CACHE_HOME=" + (box_->root() / "cache").string(), "TMPDIR=" + (box_->root() / "tmp").string()};
  }
  static void TearDownTestSuite() {
    delete rpm_build_;
    delete deb_build_;
    delete box_;
  }
  void SetUp() override {
    ASSERT_EQ(rpm_build_->status, 0) << rpm_build_->output;
    ASSERT_TRUE(fs::exists(rpm())) << "expected " << rpm() << "\n" << rpm_build_->output;
  }
  // CPack's file name is rebuilt from the version, release 1 and the machine name: version 1.0.0
  // on x86_64 gives veltrane-1.0.0-1.x86_64.rpm. If uname prints nothing, at(0) throws rather than
  // yielding a wrong path.
  static fs::path rpm() {
    const std::string arch = lines_of(run({"uname", "-m"}).output).at(0);
    return box_->root() / "rpm" / ("veltrane-" + std::string(VELTRANE_VERSION_TEXT) + "-1." + arch + ".rpm");
  }
  // Returns the output untrimmed: rpm adds no newline to a --qf format, so callers can compare
  // exactly and must write their own \n between records.
  static std::string query(const std::string& format) {
    return run({"rpm", "-qp", "--qf", format, rpm().string()}, own_home()).output;
  }
  // The folder's existence marks the work as done, so the first caller unpacks and later ones
  // reuse the result, whatever order the tests run in.
  static fs::path unpacked() {
    fs::path root = box_->root() / "rpm-unpacked";
    if (!fs::exists(root)) {
      fs::create_directories(root);
      // After -c's script, sh takes the next arguments as $0 (the package) and $1 (the target), so
      // the quoted paths need no escaping. The cd matters because cpio extracts into the current
      // folder.
      const Ran r =
          run({"sh", "-c", "cd \"$1\" && rpm2cpio \"$0\" | cpio -idm --quiet", rpm().string(), root.string()});
      // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that
      // returns a value.
      EXPECT_EQ(r.status, 0) << r.output;
    }
    return root;
  }

  // Static because GoogleTest makes a new fixture object for each test, while the builds must
  // outlast them all.
  static e2e::Sandbox* box_;
  static Ran* rpm_build_;
  static Ran* deb_build_;
};
e2e::Sandbox* RpmPackage::box_ = nullptr;
Ran* RpmPackage::rpm_build_ = nullptr;
Ran* RpmPackage::deb_build_ = nullptr;

TEST_F(RpmPackage, NameVersionSummaryAndChangelog) {
  EXPECT_EQ(query("%{NAME} %{VERSION} %{RELEASE}"), "veltrane " + std::string(VELTRANE_VERSION_TEXT) + " 1");
  EXPECT_EQ(query("%{SUMMARY}"), "Falling-glyph rain screen saver");
  EXPECT_NE(query("%{DESCRIPTION}").find("Columns of tiny stick-figure glyphs"), std::string::npos);
  // "* Tue Dec 22 2026 veltrane developers <veltrane@example.org> - 1.0.0-1"
  const auto changelog = lines_of(run({"rpm", "-qp", "--changelog", rpm().string()}, own_home()).output);
  ASSERT_FALSE(changelog.empty());
  EXPECT_EQ(changelog[0].substr(0, 2), "* ");
  // The date and weekday before the address are left unchecked.
  EXPECT_NE(changelog[0].find("<veltrane@example.org> - " + std::string(VELTRANE_VERSION_TEXT) + "-1"),
            std::string::npos)
      << changelog[0];
  EXPECT_EQ(query("%{PACKAGER}"), "veltrane developers <veltrane@example.org>");
}

// rpm -qpl lists the files and the folders the package owns: the install layout, and only
// the folders no other package holds.
TEST_F(RpmPackage, ListsTheInstallLayoutAndItsOwnFolders) {
  std::set<std::string> listed;
  for (const std::string& path : lines_of(run({"rpm", "-qpl", rpm().string()}, own_home()).output)) {
    // substr(5) cuts "/usr/", making "/usr/bin/veltrane" into "bin/veltrane" as expected_files()
    // spells it. An entry for "/usr" itself would fail here, having no closing slash.
    ASSERT_EQ(path.rfind("/usr/", 0), 0u) << path;
    listed.insert(path.substr(5));
  }
  std::set<std::string> expected = expected_files(true);
  for (const char* folder : {"libexec/veltrane", "libexec/xscreensaver", "share/applications/screensavers",
                             "share/doc/veltrane", "share/xscreensaver", "share/xscreensaver/config"})
    expected.insert(folder);
  EXPECT_EQ(listed, expected);
  // Owned by root, the program and folders executable, everything else read-only for others.
  for (const std::string& line :
       lines_of(query("[%{FILEMODES:perms} %{FILEUSERNAME}:%{FILEGROUPNAME} %{FILENAMES}\n]"))) {
    std::istringstream words(line);
    std::string mode, owner, path;
    words >> mode >> owner >> path;
    EXPECT_EQ(owner, "root:root") << line;
    const bool program = path == "/usr/bin/veltrane" || path == "/usr/libexec/veltrane/veltrane-dialogs";
    // The mode's first character is the file type and the other nine the permissions. What is
    // neither folder nor regular file, such as a link, may only be the screen saver's entry.
    if (mode[0] == 'd' || program) EXPECT_EQ(mode.substr(1), "rwxr-xr-x") << line;
    else if (mode[0] == '-') EXPECT_EQ(mode.substr(1), "rw-r--r--") << line;
    else EXPECT_EQ(path, "/usr/libexec/xscreensaver/veltrane") << line;
  }
}

TEST_F(RpmPackage, HoldsTheDebianPackagesFilesByteForByte) {
  ASSERT_EQ(deb_build_->status, 0) << deb_build_->output;
  const fs::path deb_root = box_->root() / "deb-unpacked";
  fs::path deb;
  for (const auto& e : fs::directory_iterator(box_->root() / "deb"))
    if (e.path().extension() == ".deb") deb = e.path();
  ASSERT_FALSE(deb.empty());
  ASSERT_EQ(run({"dpkg-deb", "-x", deb.string(), deb_root.string()}).status, 0);
  const fs::path rpm_root = unpacked();
  const auto files = files_below(deb_root);
  // Comparing the whole sets catches files that only the RPM has, which the loop over the Debian
  // files would miss.
  EXPECT_EQ(files_below(rpm_root), files);
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    // Links are tested first because is_regular_file follows them; their targets are compared, not
    // the contents behind them.
    if (fs::is_symlink(deb_root / f)) {
      EXPECT_EQ(fs::read_symlink(rpm_root / f), fs::read_symlink(deb_root / f));
    } else if (fs::is_regular_file(deb_root / f)) {
      // EXPECT_TRUE on == keeps whole binaries out of the failure message.
      EXPECT_TRUE(read_file(rpm_root / f) == read_file(deb_root / f)) << "differs";
    }
  }
}

// Every library the programs name (readelf's NEEDED entries) is a requirement, as rpmbuild
// writes them for a 64-bit program, and nothing else is but rpm's own features and the
// symbol versions of those libraries. Qt is the program with dialogs' alone.
TEST_F(RpmPackage, RequiresTheLibrariesTheProgramLinks) {
  std::set<std::string> needed;
  std::map<std::string, std::set<std::string>> needed_by;
  for (const char* program : {"usr/bin/veltrane", "usr/libexec/veltrane/veltrane-dialogs"}) {
    const Ran elf = run({"readelf", "-d", (unpacked() / program).string()});
    ASSERT_EQ(elf.status, 0) << elf.output;
    for (const std::string& line : lines_of(elf.output))
      if (const auto at = line.find("(NEEDED)"); at != std::string::npos) {
        // The name stands between brackets: "[libQt6Widgets.so.6]" gives "libQt6Widgets.so.6".
        const auto open = line.find('[', at), close = line.find(']', at);
        needed.insert(line.substr(open + 1, close - open - 1));
        needed_by[program].insert(line.substr(open + 1, close - open - 1));
      }
  }
  EXPECT_TRUE(needed_by["usr/libexec/veltrane/veltrane-dialogs"].count("libQt6Widgets.so.6"));
  for (const std::string& library : needed_by["usr/bin/veltrane"])
    EXPECT_EQ(library.rfind("libQt", 0), std::string::npos) << "the command needs " << library;
  std::set<std::string> requires_;
  for (const std::string& r : lines_of(run({"rpm", "-qpR", rpm().string()}, own_home()).output)) requires_.insert(r);
  for (const std::string& library : needed) EXPECT_TRUE(requires_.count(library + "()(64bit)")) << library;
  for (const std::string& r : requires_) {
    // "libc.so.6(GLIBC_2.34)(64bit)" is cut to "libc.so.6" and looked up among the needed
    // libraries. Without a parenthesis the whole text is looked up, so a requirement like
    // "/bin/sh" fails.
    const auto paren = r.find('(');
    const bool a_library = needed.count(r.substr(0, paren)) > 0;
    EXPECT_TRUE(a_library || r.rfind("rpmlib(", 0) == 0 || r == "rtld(GNU_HASH)") << r;
  }
}

TEST_F(RpmPackage, RpmlintReportsNoErrorAndNoWarning) {
  const Ran r =
      run({"rpmlint", "-c", std::string(VELTRANE_SOURCE_DIR) + "/packaging/rpmlint.toml", rpm().string()}, own_home());
  EXPECT_EQ(r.status, 0) << r.output;
  // The summary is checked as well because rpmlint can exit with 0 despite warnings.
  EXPECT_NE(r.output.find("0 errors, 0 warnings"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace install_test
