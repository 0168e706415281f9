// The Linux backends' parts that need no display: the flock instance lock (across real
// processes), the mapping of Qt input onto Win32 messages, X resources and the pointer cache.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QtCore/qnamespace.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include "framework/win_types.h"
#include "platform/qt/input_translation.h"
#include "platform/posix/instance_lock.h"
#include "platform/x11/x_resources.h"
#include "platform/x11/last_pointer.h"

namespace {

using platform::posix::InstanceLocks;
namespace fs = std::filesystem;

// A runtime folder and a TMPDIR of the test's own; the environment is put back afterwards.
class LockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folders.
    // The temporary folder is looked up here while TMPDIR still has the caller's value; the lines
    // below point it inside root_.
    root_ = fs::temp_directory_path() / ("veltrane-lock-" + std::to_string(::getpid()));
    dir_ = root_ / "runtime";
    tmp_ = root_ / "tmp";
    fs::create_directories(dir_);
    fs::create_directories(tmp_);
    // Mode 0700 whatever the umask, since a runtime folder that others can write to is turned down
    // and the lock would land in the private folder instead.
    fs::permissions(dir_, fs::perms::owner_all);
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    ::setenv("TMPDIR", tmp_.c_str(), 1);
  }
  void TearDown() override {
    // A variable that was unset before the test is unset again rather than left as an empty
    // string, which is a different state for code that reads it.
    for (const auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
    fs::remove_all(root_);
  }

  // Runs fn in a child process and returns its exit status.
  template <class F>
  static int in_other_process(F fn) {
    // The child inherits the environment, so it works out the same lock path as the parent. It
    // leaves through _exit so that it runs none of the test program's exit handlers and flushes no
    // output buffered before the fork.
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(fn());
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal gives 100, which cannot be taken for the 0 or 1 that the callers'
    // functions return.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
  }

  // The fallback place the tests expect: under TMPDIR, named by the effective user id, so that two
  // users sharing a temporary folder get separate ones.
  fs::path private_folder() const { return tmp_ / ("veltrane-" + std::to_string(::geteuid())); }

  fs::path root_, dir_, tmp_;
  // The values before SetUp; nullopt stands for a variable that was not set.
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(LockTest, PathIsInTheRuntimeFolderElseInAPrivateFolderOfTheUser) {
  EXPECT_EQ(InstanceLocks::lock_path("VELTRANE_QZ48"), dir_ / "VELTRANE_QZ48.lock");
  const fs::path open_to_all = root_ / "open";
  fs::create_directories(open_to_all);
  // Set explicitly, because the umask usually takes the write bits for others off a newly created
  // folder, and the case needs them.
  fs::permissions(open_to_all, fs::perms::all);
  const struct {
    const char* label;
    std::optional<std::string> runtime;
  } cases[] = {
      {"unset", std::nullopt},
      {"empty", ""},
      {"missing", (root_ / "no such folder").string()},
      {"relative", "runtime"},
      {"writable by all", open_to_all.string()},
  };
  for (const auto& c : cases) {
    // Each case has to make the folder anew; one left by the case before would let the checks
    // below pass without lock_path having created anything.
    fs::remove_all(private_folder());
    if (c.runtime) ::setenv("XDG_RUNTIME_DIR", c.runtime->c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(InstanceLocks::lock_path("VELTRANE_QZ48"), private_folder() / "VELTRANE_QZ48.lock") << c.label;
    struct stat st {};
    // lstat, not stat: a symbolic link to a folder would then show as a link and fail the folder
    // check.
    ASSERT_EQ(::lstat(private_folder().c_str(), &st), 0) << c.label;
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << c.label;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << c.label;
  }
}

TEST_F(LockTest, FileIsPrivateToItsOwner) {
  InstanceLocks locks;
  // Opening is enough to create the file; no wait has been made when its mode is read below.
  const auto h = locks.open("VELTRANE_QZ48");
  EXPECT_TRUE(locks.guarded(h));
  struct stat st {};
  ASSERT_EQ(::stat((dir_ / "VELTRANE_QZ48.lock").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(LockTest, WithTheRuntimeFolderMissingInstancesStillExcludeEachOther) {
  ::setenv("XDG_RUNTIME_DIR", (root_ / "gone").c_str(), 1);
  InstanceLocks locks;
  const auto h = locks.open("VELTRANE_QZ48");
  ASSERT_TRUE(locks.guarded(h));
  ASSERT_TRUE(locks.wait(h, 0));
  EXPECT_TRUE(fs::exists(private_folder() / "VELTRANE_QZ48.lock"));
  // The child opens the file for itself, so its flock is on another open file description and
  // conflicts with the parent's. A timeout of 0 makes it a single try, and the status 0 means the
  // lock was refused.
  EXPECT_EQ(in_other_process([] {
              InstanceLocks theirs;
              return theirs.wait(theirs.open("VELTRANE_QZ48"), 0) ? 1 : 0;
            }),
            0)
      << "a second instance must not get the lock";
}

// Whatever was planted where the lock should be, the lock is had (the saver runs) and the
// reason is said on standard error; nothing planted is changed.
TEST_F(LockTest, APlantedLockLetsTheSaverRunAndSaysWhy) {
  const fs::path path = dir_ / "VELTRANE_QZ48.lock";
  const fs::path target = root_ / "elsewhere";
  const struct {
    const char* label;
    // Set for a case whose planting needs chown to another user; it is passed over when the tests
    // do not run as root.
    bool needs_root;
    std::function<void()> plant;
    const char* said;
  } cases[] = {
      {"symbolic link", false,
       [&] {
         // The content is a marker: it is read back after the loop to show that nothing was
         // written through the link.
         std::ofstream(target) << "x";
         fs::create_symlink(target, path);
       },
       "cannot open"},
      {"file open to everyone", false,
       [&] {
         std::ofstream(path) << "";
         // Mode 0666, set after creation because the umask would normally have removed some of the
         // write bits.
         fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                   fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
       },
       "not a private file"},
      {"another user's file", true,
       [&] {
         std::ofstream(path) << "";
         // The mode is the one a proper lock file has, so the owner is the only thing wrong with
         // this file.
         fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
         if (::chown(path.c_str(), 65534, 65534) != 0) ADD_FAILURE() << "chown";
       },
       "not a private file"},
      {"a folder", false, [&] { fs::create_directories(path); }, "cannot open"},
  };
  for (const auto& c : cases) {
    if (c.needs_root && ::geteuid() != 0) continue;  // only root can give a file away
    // On a symbolic link this removes the link and leaves its target, so the marker survives into
    // the later cases.
    fs::remove_all(path);
    c.plant();
    // The planter holds a flock on what it planted.
    const int held = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    // If the lock code used the planted file after all, this flock would conflict with its own,
    // even within one process, because flock belongs to the open file description. The wait below
    // would then fail. For the symbolic link, open follows it and the flock is on the target.
    if (held >= 0) ::flock(held, LOCK_EX | LOCK_NB);
    ::testing::internal::CaptureStderr();
    // Both start at the failing value, so a case passes only by what the block sets.
    bool got = false, guarded = true;
    {
      InstanceLocks locks;
      const auto h = locks.open("VELTRANE_QZ48");
      // The second wait shows that a holder can take the lock again even when no file stands
      // behind it.
      got = locks.wait(h, 0) && locks.wait(h, 0);
      guarded = locks.guarded(h);
      EXPECT_TRUE(locks.release(h)) << c.label;
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    if (held >= 0) ::close(held);
    EXPECT_TRUE(got) << c.label;
    EXPECT_FALSE(guarded) << c.label;
    // The message has to give both the reason and the path, so that a user can find what is in the
    // way.
    EXPECT_NE(said.find(c.said), std::string::npos) << c.label << ": " << said;
    EXPECT_NE(said.find(path.string()), std::string::npos) << c.label << ": " << said;
  }
  // Read once after all the cases: the file was written by the first one, and no later case
  // touches it on purpose.
  std::ifstream in(target);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "x") << "the link's target is untouched";
}

TEST_F(LockTest, AFolderPlantedInPlaceOfThePrivateOneIsNotUsed) {
  ::unsetenv("XDG_RUNTIME_DIR");
  fs::create_directories(tmp_ / "real");
  // The link leads to a folder of the same user, so being a link is the only ground for refusing
  // it.
  fs::create_directory_symlink(tmp_ / "real", private_folder());
  ::testing::internal::CaptureStderr();
  InstanceLocks locks;
  const auto h = locks.open("VELTRANE_QZ48");
  EXPECT_TRUE(locks.wait(h, 0));
  EXPECT_FALSE(locks.guarded(h));
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("not a private folder"), std::string::npos);
  // No lock file was made through the link.
  EXPECT_TRUE(fs::is_empty(tmp_ / "real"));
}

TEST_F(LockTest, HolderTakesItAgainAndEveryHoldNeedsItsRelease) {
  InstanceLocks locks;
  const auto a = locks.open("VELTRANE_QZ48");
  const auto b = locks.open("VELTRANE_QZ48");  // a second handle on the same name
  ASSERT_TRUE(locks.wait(a, 500));
  EXPECT_TRUE(locks.wait(a, 0));
  EXPECT_TRUE(locks.wait(b, 0)) << "the process owns the lock whichever handle it uses";
  // Two waits through a and one through b add up to 3: holds are counted by name, not by handle.
  EXPECT_EQ(locks.holds(a), 3);
  // Builds its own InstanceLocks in the child. The copy of `locks` that came with the fork would
  // count as the holder and prove nothing.
  auto other_gets_it = [] {
    InstanceLocks theirs;
    return theirs.wait(theirs.open("VELTRANE_QZ48"), 0) ? 1 : 0;
  };
  // The count goes 3, 2, 1 here, and another process must still be refused at 2 and at 1. The
  // release through b below brings it to 0, and only then does the other process get the lock.
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(locks.release(a));
    EXPECT_EQ(in_other_process(other_gets_it), 0) << "released too early, after " << i + 1;
  }
  EXPECT_TRUE(locks.release(b));
  EXPECT_FALSE(locks.release(a)) << "more releases than holds";
  EXPECT_EQ(in_other_process(other_gets_it), 1);
}

TEST_F(LockTest, TimedWaitPollsUntilTheOtherProcessLetsGo) {
  // `ready` carries the child's result to the parent, and `go` carries the parent's permission to
  // end back to the child.
  int ready[2], go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    InstanceLocks theirs;
    const bool got = theirs.wait(theirs.open("VELTRANE_QZ48"), 0);
    char c = got ? 'y' : 'n';
    (void)!::write(ready[1], &c, 1);
    (void)!::read(go[0], &c, 1);  // held until the other side has seen it held
    ::_exit(0);                   // the kernel drops the lock with the process
  }
  char c = 0;
  // Blocks until the child has tried for the lock, so the waits below cannot run ahead of it.
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  InstanceLocks locks;
  const auto h = locks.open("VELTRANE_QZ48");
  EXPECT_FALSE(locks.wait(h, 0));
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(locks.wait(h, 50)) << "the holder is still there";
  // A timed wait that fails must have used its whole time; returning early would show that it gave
  // up after one try.
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(50));
  (void)!::write(go[1], &c, 1);  // the holder ends while the next wait polls
  // The 30 seconds are only an upper limit for a slow machine; the wait returns once a poll finds
  // the lock free.
  EXPECT_TRUE(locks.wait(h, 30000)) << "the wait should succeed once the holder has ended";
  int status = 0;
  ::waitpid(holder, &status, 0);
  for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
}

TEST_F(LockTest, UnknownHandlesFail) {
  InstanceLocks locks;
  // Nothing has been opened yet, so 77 is a handle this object never gave out.
  EXPECT_FALSE(locks.wait(77, 0));
  EXPECT_FALSE(locks.release(77));
  // Returns nothing to check; it only has to leave the object usable for the open that follows.
  locks.close(77);
  const auto h = locks.open("VELTRANE_QZ48");
  locks.close(h);
  EXPECT_FALSE(locks.wait(h, 0)) << "a closed handle is gone";
}

// ---- input ----

struct KeyCase {
  int qt_key;
  int vk;
};

TEST(InputTranslation, KeysBecomeVirtualKeys) {
  // Letters and digits keep their ASCII codes, the function keys run on from F1 (0x70 + 11 = 0x7B
  // for F12), and both Return and the keypad's Enter give VK_RETURN. Keys with no counterpart give
  // 0xFF rather than 0, so they still count as a key.
  const KeyCase cases[] = {
      {Qt::Key_A, 'A'},
      {Qt::Key_Z, 'Z'},
      {Qt::Key_0, '0'},
      {Qt::Key_9, '9'},
      {Qt::Key_Return, VK_RETURN},
      {Qt::Key_Enter, VK_RETURN},
      {Qt::Key_Escape, VK_ESCAPE},
      {Qt::Key_Shift, VK_SHIFT},
      {Qt::Key_Space, 0x20},
      {Qt::Key_F1, 0x70},
      {Qt::Key_F12, 0x7B},
      {Qt::Key_Left, 0x25},
      {Qt::Key_Down, 0x28},
      {Qt::Key_Alt, 0x12},
      {Qt::Key_unknown, 0xFF},
      {Qt::Key_Dead_Grave, 0xFF},
  };
  for (const KeyCase& c : cases) EXPECT_EQ(platform::qt::virtual_key(c.qt_key), c.vk) << "Qt key " << c.qt_key;
}

TEST(InputTranslation, AltAndF10AreSystemKeys) {
  struct Case {
    int vk;
    bool pressed, alt;
    std::uint32_t message;
  };
  // The Alt state turns an ordinary key into a system key, both on press and on release. Alt
  // itself (0x12) and F10 (0x79, nine after F1) are system keys even with the Alt state off, while
  // Escape without Alt stays an ordinary one.
  const Case cases[] = {
      {'X', true, false, WM_KEYDOWN},       {'X', false, false, WM_KEYUP},
      {'X', true, true, WM_SYSKEYDOWN},     {'X', false, true, 0x105},
      {0x12, true, false, WM_SYSKEYDOWN},   {0x79, true, false, WM_SYSKEYDOWN},
      {VK_ESCAPE, true, false, WM_KEYDOWN},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::qt::key_message(c.vk, c.pressed, c.alt), c.message) << "vk " << c.vk << " alt " << c.alt;
}

TEST(InputTranslation, ButtonsAndPointerState) {
  using platform::qt::Button;
  EXPECT_EQ(platform::qt::button_message(Button::left, true), WM_LBUTTONDOWN);
  EXPECT_EQ(platform::qt::button_message(Button::left, false), WM_LBUTTONUP);
  EXPECT_EQ(platform::qt::button_message(Button::right, true), WM_RBUTTONDOWN);
  EXPECT_EQ(platform::qt::button_message(Button::middle, true), WM_MBUTTONDOWN);
  // 0 means that there is no message for this button.
  EXPECT_EQ(platform::qt::button_message(Button::other, true), 0u);

  platform::qt::PointerState s;
  s.x = 300;
  s.y = -2;  // above the window while a button is held
  s.left = true;
  s.shift = true;
  const platform::Message m = platform::qt::pointer_event(0x123, WM_MOUSEMOVE, s);
  EXPECT_EQ(m.window, 0x123u);
  EXPECT_EQ(m.message, WM_MOUSEMOVE);
  // Bit 0x1 is the left button and 0x4 is Shift, the Win32 MK_ flags, so wparam is 5.
  EXPECT_EQ(m.wparam, 0x1u | 0x4u);
  EXPECT_EQ(static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(m.lparam))), 300);
  // Each coordinate is a signed 16-bit half of lparam. -2 is stored as 0xFFFE and would read as
  // 65534 without the cast, so handlers must sign-extend it.
  EXPECT_EQ(static_cast<std::int16_t>(HIWORD(static_cast<std::uintptr_t>(m.lparam))), -2);

  const platform::Message wheel = platform::qt::wheel_event(0x5, -120, {});
  EXPECT_EQ(wheel.message, WM_MOUSEWHEEL);
  // The wheel's turn is in the high half of wparam and is signed too: -120 is stored as 0xFF88, or
  // 65416 unsigned.
  EXPECT_EQ(static_cast<std::int16_t>(HIWORD(wheel.wparam)), -120);
}

TEST(InputTranslation, KeyEventCarriesTheVirtualKeyToItsWindow) {
  const platform::Message m = platform::qt::key_event(0x42, Qt::Key_Q, true, false);
  EXPECT_EQ(m.window, 0x42u);
  EXPECT_EQ(m.message, WM_KEYDOWN);
  EXPECT_EQ(m.wparam, static_cast<std::uintptr_t>('Q'));
}

TEST(XResources, XftDpiIsReadFromTheResourceTextAsXrdbWritesIt) {
  // Blanks around the name and the value, a carriage return and a missing final newline are all
  // accepted. The value must be a number to its end and above zero, and the name must match
  // exactly, case included; otherwise there is no value, and a caller can tell that from a real
  // setting.
  const struct {
    const char* text;
    std::optional<double> dpi;
  } cases[] = {
      {"", std::nullopt},
      {"Xft.dpi:\t192\n", 192.0},
      {"Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 144.0},
      {"Xft.dpi: 120.5", 120.5},
      {"  Xft.dpi :\t96\r\n", 96.0},
      {"Xft.dpi:\t96\nXft.dpi:\t192\n", 192.0},  // the last entry wins
      {"Xft.dpi:\tbig\n", std::nullopt},
      {"Xft.dpi:\t192px\n", std::nullopt},
      {"Xft.dpi:\t0\n", std::nullopt},
      {"Xft.dpi:\t-96\n", std::nullopt},
      {"*dpi:\t192\nXft.dpis:\t192\nxft.dpi:\t192\n", std::nullopt},  // other names, as Qt reads them
      {"Xft.dpi", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::x11::xft_dpi(c.text), c.dpi) << c.text;
}

// The pointer position comes from events; the server is asked again only when the last
// known one is older than the refresh time.
TEST(LastPointer, IsFreshForTheRefreshTimeAfterAnEventAcrossTheTickWrap) {
  platform::x11::LastPointer last;
  EXPECT_FALSE(last.fresh(1000)) << "known before any event";
  const std::uint32_t k = platform::x11::LastPointer::kRefreshMs;
  struct Step {
    std::uint32_t seen, asked;
    bool fresh;
  };
  // The limit is inclusive: an age of exactly k is fresh and k + 1 is not. The age has to be an
  // unsigned 32-bit difference: 0x50 - 0xFFFFFFF0 wraps to 0x60, which is 96, whereas comparing
  // the two ticks directly would put the question before the event.
  const Step steps[] = {
      {1000, 1000, true},
      {1000, 1000 + k, true},
      {1000, 1000 + k + 1, false},
      {0xFFFFFFF0u, 0x50u, true},  // 96 ms later, across the wrap
      {0xFFFFFFF0u, 0xFFFFFFF0u + k + 1, false},
  };
  for (const Step& s : steps) {
    // One object serves all the steps, so each event must replace the time of the one before, even
    // when the new tick is the smaller number.
    last.seen({7, 9}, s.seen);
    const auto at = last.fresh(s.asked);
    EXPECT_EQ(at.has_value(), s.fresh) << s.seen << " -> " << s.asked;
    if (at) {
      EXPECT_EQ(*at, (platform::x11::PointerAt{7, 9}));
    }
  }
}

}  // namespace
