// veltrane-render as a user runs it: its options, its exit status and the picture it writes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "settings/saver_settings.h"
#include "tests/support/gif_reader.h"
#include "tests/support/png_reader.h"
#include "tests/support/strip_palette.h"
#include "tools/render_options.h"
#include "tests/support/expected_facts.h"

namespace {

namespace fs = std::filesystem;

TEST(RenderOptions, AcceptsItsOptionsInBothSpellings) {
  std::string error;
  // Mixes "--name value" with "--name=value" and repeats --set, whose entries add up. The key
  // given as LINES_CNT is found below under its lower-case name.
  auto o = tools::parse_render_options({"--out", "a.png", "--size=640x480", "--frames", "12", "--seed=7", "--set",
                                        "LINES_CNT=9", "--set=lines_color=255"},
                                       error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->out, "a.png");
  EXPECT_EQ(o->width, 640);
  EXPECT_EQ(o->height, 480);
  EXPECT_EQ(o->frames, 12);
  EXPECT_EQ(o->seed, 7u);
  EXPECT_EQ(o->settings.at("lines_cnt"), "9");
  EXPECT_EQ(o->settings.at("lines_color"), "255");
  auto d = tools::parse_render_options({}, error);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->out, "rain.png");
  EXPECT_EQ(d->width, 1920);
  EXPECT_EQ(d->frames, 700);
  // Without --seed the field stays empty, so a seed of 0 can be told from no seed at all.
  EXPECT_FALSE(d->seed);
  EXPECT_EQ(d->animate, "");
  auto a = tools::parse_render_options({"--animate", "a.gif", "--every=5", "--first", "7", "--frames", "40"}, error);
  ASSERT_TRUE(a) << error;
  EXPECT_EQ(a->animate, "a.gif");
  EXPECT_EQ(a->every, 5);
  EXPECT_EQ(a->first, 7);
}

TEST(RenderOptions, RejectsBadOptionsWithAReason) {
  // Covers a size without a height, sizes outside the accepted range, a number with trailing
  // letters, an option without its value, an unknown setting and a setting without "=". 4294967296
  // is 2^32, one more than a 32-bit seed can hold.
  const std::vector<std::vector<std::string>> bad = {
      {"--size", "640"},
      {"--size", "9x100"},
      {"--size", "100x99999"},
      {"--size", "-5x10"},
      {"--frames", "0"},
      {"--frames", "12abc"},
      {"--frames"},
      {"--seed", "-1"},
      {"--seed", "4294967296"},
      {"--set", "lines_x=1"},
      {"--set", "lines_cnt"},
      {"--bogus"},
      {"--out", ""},
      {"/S"},
  };
  for (const auto& args : bad) {
    std::string error;
    EXPECT_FALSE(tools::parse_render_options(args, error)) << args[0];
    EXPECT_FALSE(error.empty());
  }
}

TEST(RenderOptions, MessagesNameTheTokenThatIsWrong) {
  // said is a part of the expected message, looked up with find, so the wording around it may
  // change. In the row with -x, the unknown option is reported although --out at the end lacks its
  // value too. In the last row the first picture would come at step 6 of a run that ends at step
  // 5.
  const struct {
    std::vector<std::string> args;
    const char* said;
  } cases[] = {
      {{"--bogus", "1"}, "unknown option '--bogus'"},
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--bogus=1"}, "unknown option '--bogus'"},
      {{"/S"}, "unknown option '/S'"},
      {{"--frames", "5", "-x", "--out"}, "unknown option '-x'"},
      {{"--frames"}, "option --frames needs a value"},
      {{"--size", "1x1"}, "not '1x1'"},
      {{"--every=3"}, "--every and --first belong to --animate"},
      {{"--out", "a.png", "--animate", "a.gif"}, "two outputs"},
      {{"--animate", "a.gif", "--frames", "5", "--first", "6"}, "frame step 6"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(tools::parse_render_options(c.args, error)) << c.args[0];
    EXPECT_NE(error.find(c.said), std::string::npos) << c.args[0] << ": " << error;
  }
}

// Runs the built program through the shell in a folder of the test's own. run and run_limited go
// through run_in, which writes both output streams to out.txt; output reads that file back, so it
// shows the latest of these runs.
class RenderTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name together keep tests apart when they run in parallel.
    dir = fs::temp_directory_path() / ("veltrane-render-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    // An empty configuration folder, passed as XDG_CONFIG_HOME, makes a run start from the default
    // settings unless the test stores some there.
    fs::create_directories(dir / "config");
  }
  // Also runs after a fatal assertion in the test body, so the folder goes away then too.
  void TearDown() override { fs::remove_all(dir); }
  int run(const std::string& args) { return run_in("", args); }
  // prefix comes before the variable assignment. A shell command such as "ulimit ...; " can stand
  // there as it is, but a program such as timeout needs env after it, since it would take
  // XDG_CONFIG_HOME=... for the name of the command. args goes in unquoted, so callers quote their
  // paths.
  int run_in(const std::string& prefix, const std::string& args) {
    const std::string cmd = prefix + "XDG_CONFIG_HOME='" + (dir / "config").string() +
                            "' '" VELTRANE_BINARY_DIR "/veltrane-render' " + args + " >'" + (dir / "out.txt").string() +
                            "' 2>&1";
    const int status = std::system(cmd.c_str());
    // A shell that did not exit normally gives -1, which no test expects as a status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The same under an address-space limit in KiB.
  int run_limited(long kib, const std::string& args) { return run_in("ulimit -v " + std::to_string(kib) + "; ", args); }
  std::string output() {
    std::ifstream in(dir / "out.txt");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path dir;
};

TEST_F(RenderTool, BadOptionsExitWithStatus2AndSayWhy) {
  EXPECT_EQ(run("--frames nine"), 2);
  EXPECT_NE(output().find("--frames"), std::string::npos);
  EXPECT_NE(output().find("usage:"), std::string::npos);
  EXPECT_EQ(run("--help"), 0);
  EXPECT_NE(output().find("--seed"), std::string::npos);
}

TEST_F(RenderTool, AnOutputThatIsNoRegularFileIsRefusedWithoutWaiting) {
  const fs::path fifo = dir / "pipe";
  // Nobody reads from this pipe, so opening it for writing in the ordinary way would block.
  // timeout would then end the run with status 124, not 2.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // timeout: a blocking open fails the test instead of hanging it.
  EXPECT_EQ(run_in("timeout 60 env ", "--frames 1 --size 64x64 --out '" + fifo.string() + "'"), 2) << output();
  EXPECT_NE(output().find("not a regular file"), std::string::npos) << output();
  // The refusal must also leave the pipe in place, not replace it with a regular file.
  EXPECT_TRUE(fs::is_fifo(fifo));
  // A device would swallow the picture and a folder cannot hold it.
  const std::string paths[] = {"/dev/null", "/dev/zero", dir.string()};
  for (const std::string& path : paths) {
    // Both kinds of output must make the same check, so each path is tried with each option.
    for (const char* option : {"--out", "--animate"}) {
      SCOPED_TRACE(std::string(option) + " " + path);
      EXPECT_EQ(run(std::string("--frames 2 --size 64x64 ") + option + " '" + path + "'"), 2) << output();
      EXPECT_NE(output().find("not a regular file"), std::string::npos) << output();
    }
  }

  // An existing file is replaced only by a written picture, and a failed run leaves no file of its own.
  const fs::path kept = dir / "kept.png";
  // The temporary stream closes at the end of the statement, so the three bytes are in the file
  // before the program starts.
  std::ofstream(kept) << "old";
  EXPECT_EQ(run("--frames 1 --size 64x64 --bogus --out '" + kept.string() + "'"), 2);
  // Still the three bytes of "old": the bad option ended the run before the output was touched.
  EXPECT_EQ(fs::file_size(kept), 3u);
  EXPECT_EQ(run("--frames 1 --size 64x64 --out '" + kept.string() + "'"), 0) << output();
  Picture p;
  EXPECT_TRUE(read_png(kept.string(), p));
}

// Standard output gets the picture's bytes and nothing else; the messages go to standard error.
TEST_F(RenderTool, APictureOnStandardOutputIsThePictureAlone) {
  const fs::path bytes = dir / "stdout.bin", said = dir / "stderr.txt", png = dir / "file.png";
  // Standard output to `bytes`, through a pipe when `piped`; standard error to `said`.
  const auto run_split = [&](const std::string& args, bool piped) {
    // The program's status goes through a file because a pipeline reports the status of its last
    // command, here cat.
    const fs::path status = dir / "status.txt";
    const std::string program = "XDG_CONFIG_HOME='" + (dir / "config").string() +
                                "' '" VELTRANE_BINARY_DIR "/veltrane-render' " + args + " 2>'" + said.string() + "'";
    const std::string cmd =
        piped ? "{ " + program + "; echo $? >'" + status.string() + "'; } | cat >'" + bytes.string() + "'"
              : program + " >'" + bytes.string() + "'; echo $? >'" + status.string() + "'";
    // This is the status of the shell line, that is of echo or cat, and not of the program, which
    // is read from the file below.
    if (std::system(cmd.c_str()) != 0) return -1;
    int code = -1;
    std::ifstream(status) >> code;
    return code;
  };
  const auto contents = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string common = "--frames 30 --size 96x64 --seed 8 ";
  // The reference picture comes from a named file. With the seed, size and frames fixed, the runs
  // below must give the same bytes.
  ASSERT_EQ(run(common + "--out '" + png.string() + "'"), 0) << output();
  const std::string expected = contents(png);
  // Compares just the first eight bytes, the signature that tells a PNG file from other data.
  ASSERT_EQ(expected.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0) << "the PNG signature starts a PNG file";
  const struct {
    const char* out;
    bool piped;
  } cases[] = {
      {"-", false},
      {"-", true},
      {"/dev/stdout", false},
      {"/proc/self/fd/1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.out) + (c.piped ? " into a pipe" : " into a file"));
    EXPECT_EQ(run_split(common + "--out " + c.out, c.piped), 0) << contents(said);
    // Compared byte for byte, so one stray line of text on standard output would fail here.
    EXPECT_EQ(contents(bytes), expected);
    // A run with a named file reports the path it wrote; with standard output as the target even
    // that line is left out.
    EXPECT_EQ(contents(said), "");
  }
  // A file that is no regular one stays refused when it is standard output.
  EXPECT_EQ(run_split(common + "--out /dev/stdout", true), 2);
  // The same pipe was accepted above for "-". Named as a path, it falls under the rule for files
  // that are not regular.
  EXPECT_NE(contents(said).find("not a regular file"), std::string::npos) << contents(said);
  EXPECT_EQ(contents(bytes), "");

  // Nor does a terminal take the bytes (script gives the program one).
  EXPECT_EQ(run_in("script -qec \"env ", common + "--out -\" /dev/null"), 2) << output();
  // The prefix opens a double quote that the end of the arguments closes, so script receives the
  // whole command as one string. It copies what the program prints on its terminal to its own
  // output, which is how the message reaches out.txt, and -e hands on the program's exit status.
  EXPECT_NE(output().find("standard output is a terminal"), std::string::npos) << output();

  // The same for an animation.
  const fs::path gif = dir / "file.gif";
  ASSERT_EQ(run(common + "--every 10 --animate '" + gif.string() + "'"), 0) << output();
  EXPECT_EQ(run_split(common + "--every 10 --animate -", false), 0) << contents(said);
  // GIF bytes must match as well, so the animation too has to be the same whether it goes to a
  // file or to standard output.
  EXPECT_EQ(contents(bytes), contents(gif));
  EXPECT_EQ(contents(said), "");
}

#if !defined(__SANITIZE_ADDRESS__)
// Address-space limits do not mix with the sanitizer's shadow memory.
TEST_F(RenderTool, ASizeWhoseMemoryIsNotThereIsRefusedWithStatus2) {
  const fs::path png = dir / "big.png";
  // At four bytes a pixel this screen needs 16384 * 16384 * 4 bytes, 1 GiB or 1048576 KiB, far
  // over the limit of 400000 KiB.
  EXPECT_EQ(run_limited(400000, "--size 16384x16384 --frames 1 --out '" + png.string() + "'"), 2) << output();
  EXPECT_NE(output().find("not enough memory for a 16384x16384 screen"), std::string::npos) << output();
  EXPECT_FALSE(fs::exists(png)) << "no file of its own making is left";
}

TEST_F(RenderTool, ThePictureIsWrittenWithoutACopyOfTheSurface) {
  // 8192 x 8192 is 256 MiB of surface: it fits in 450 MB of address space once, not twice.
  const fs::path png = dir / "large.png";
  // In the limit's unit the surface is 262144 KiB. Two of them would be 524288 KiB, over the
  // 450000 allowed, so a writer that first copied the surface would fail here.
  ASSERT_EQ(run_limited(450000, "--size 8192x8192 --frames 1 --seed 3 --out '" + png.string() + "'"), 0) << output();
  Picture p;
  ASSERT_TRUE(read_png(png.string(), p));
  EXPECT_EQ(p.width, 8192);
  EXPECT_EQ(p.height, 8192);
}
#endif

TEST_F(RenderTool, DefaultRainHasWhitishHeadsAndOnlyStripColours) {
  const fs::path png = dir / "rain.png";
  ASSERT_EQ(run("--size 640x400 --frames 700 --seed 12345 --out '" + png.string() + "'"), 0) << output();
  EXPECT_EQ(output(), png.string() + "\n");
  Picture p;
  ASSERT_TRUE(read_png(png.string(), p));
  ASSERT_EQ(p.width, 640);
  ASSERT_EQ(p.height, 400);
  // The program ran with an empty configuration and no --set, so the defaults are what it used.
  // They are set before strip_palette is called, since its argument is read from them.
  saver_settings = default_settings();
  const auto allowed = strip_palette(saver_settings.lines_background);
  std::size_t heads = 0, lit = 0;
  for (std::uint32_t px : p.pixels) {
    // Fatal, so that a wrong colour stops the test at its first pixel instead of reporting
    // thousands.
    ASSERT_TRUE(allowed.count(px)) << std::hex << px;
    heads += px == expected::default_head_pixel;
    lit += px != 0;
  }
  EXPECT_GT(heads, 56u * 5) << "several heads in the head colour";
  // 640 * 400 / 50 is 5120 pixels. Without this floor an all-black picture could pass the colour
  // check.
  EXPECT_GT(lit, p.pixels.size() / 50) << "the screen holds falling columns";
}

TEST_F(RenderTool, SameSeedSamePictureAndStoredSettingsApply) {
  const fs::path a = dir / "a.png", b = dir / "b.png", c = dir / "c.png";
  ASSERT_EQ(run("--size 320x200 --frames 150 --seed 99 --out '" + a.string() + "'"), 0) << output();
  ASSERT_EQ(run("--size 320x200 --frames 150 --seed 99 --out '" + b.string() + "'"), 0) << output();
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  const std::string da((std::istreambuf_iterator<char>(fa)), {}), db((std::istreambuf_iterator<char>(fb)), {});
  // The whole files are compared, not just the decoded pixels: the same seed must give the same
  // bytes.
  EXPECT_EQ(da, db);

  // A stored red background shows; an override wins over it and nothing is written back.
  fs::create_directories(dir / "config" / "veltrane");
  const std::string ini = std::string("[") + expected::settings_key + "]\nlines_background=255\n";
  // Written and closed within the statement, before the next run reads it. The folder is the one
  // that XDG_CONFIG_HOME names.
  std::ofstream(dir / "config" / "veltrane" / "registry.ini") << ini;
  ASSERT_EQ(run("--size 320x200 --frames 20 --seed 99 --out '" + c.string() + "'"), 0) << output();
  Picture p;
  ASSERT_TRUE(read_png(c.string(), p));
  // The setting keeps red in its low byte, so 255 is pure red, while a picture's pixel has red in
  // the high byte: 0xFF0000. The pixel read is the bottom right corner, which shows the background
  // after these 20 frame steps.
  EXPECT_EQ(p.at(319, 199), 0xFF0000u);
  ASSERT_EQ(run("--size 320x200 --frames 20 --seed 99 --set lines_background=65280 --out '" + c.string() + "'"), 0);
  ASSERT_TRUE(read_png(c.string(), p));
  // 65280 is 0x00FF00, green in either byte order.
  EXPECT_EQ(p.at(319, 199), 0x00FF00u);
  std::ifstream stored(dir / "config" / "veltrane" / "registry.ini");
  // The stored text must be unchanged to the byte, so --set holds for its own run and does not
  // reach the file.
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(stored)), {}), ini);
}

TEST_F(RenderTool, ASetGlyphScaleDrawsEveryGlyphPixelAsABlock) {
  // Whole 28-pixel cells across and down: every cell of the gridded rain is whole.
  const fs::path out = dir / "scaled.png";
  // Compares each pixel with the top left one of its k x k block: for k = 2, x = 5 is compared
  // with x = 4. It returns the number of pixels that differ, and it also requires lit pixels,
  // since an empty screen has no broken blocks.
  auto blocks_broken = [&](int k) {
    Picture p;
    EXPECT_TRUE(read_png(out.string(), p));
    int broken = 0, lit = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        broken += p.at(x, y) != p.at(x - x % k, y - y % k);
        lit += p.at(x, y) != 0;
      }
    EXPECT_GT(lit, 2000) << "the rain shows";
    return broken;
  };
  ASSERT_EQ(run("--size 336x224 --frames 200 --seed 5 --set lines_scale=2 --out '" + out.string() + "'"), 0)
      << output();
  EXPECT_EQ(blocks_broken(2), 0);
  ASSERT_EQ(run("--size 336x224 --frames 200 --seed 5 --set lines_scale=1 --out '" + out.string() + "'"), 0)
      << output();
  // The counterpart of the check above: at factor 1 the same count must be large, which proves
  // that it can tell single pixels from blocks.
  EXPECT_GT(blocks_broken(2), 1000) << "at factor 1 the glyphs' pixels stand alone";
}

// At factor k a W x H rain is the factor-1 rain of a ceil(W/k) x ceil(H/k) window, same seed
// and frames, with each pixel made a k x k block and the last blocks cut at the edges.
TEST_F(RenderTool, AScaledRainIsTheFactorOneRainOfTheSmallerWindowEnlarged) {
  // The sizes include ones that the factor does not divide, so blocks cut at the right and bottom
  // edges are tested. The settings vary the grid, the font, the number of lines, the speed and the
  // changing glyphs, which must not depend on the scale.
  const struct {
    int k, w, h;
    const char* settings;
  } cases[] = {
      {2, 640, 360, ""},
      {2, 641, 359, "--set lines_grid=0"},
      {3, 500, 301, "--set lines_cnt=120 --set lines_fchanging=1"},
      {3, 601, 400, "--set lines_grid=2 --set lines_font=0"},
      {4, 403, 250, "--set lines_speed=9 --set lines_speed_low=9 --set lines_changing=60"},
  };
  const fs::path big = dir / "scaled.png", small = dir / "plain.png";
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "factor " << c.k << " at " << c.w << "x" << c.h << " " << c.settings);
    // Division rounded up: 641 x 359 at factor 2 gives 321 x 180, so a partly visible block still
    // has its pixel in the small picture.
    const int sw = (c.w + c.k - 1) / c.k, sh = (c.h + c.k - 1) / c.k;
    const std::string common = std::string(" --frames 700 --seed 31 ") + c.settings;
    ASSERT_EQ(run("--size " + std::to_string(c.w) + "x" + std::to_string(c.h) +
                  " --set lines_scale=" + std::to_string(c.k) + common + " --out '" + big.string() + "'"),
              0)
        << output();
    ASSERT_EQ(run("--size " + std::to_string(sw) + "x" + std::to_string(sh) + " --set lines_scale=1" + common +
                  " --out '" + small.string() + "'"),
              0)
        << output();
    Picture scaled, plain;
    ASSERT_TRUE(read_png(big.string(), scaled));
    ASSERT_TRUE(read_png(small.string(), plain));
    ASSERT_EQ(scaled.width, c.w);
    ASSERT_EQ(scaled.height, c.h);
    ASSERT_EQ(plain.width, sw);
    ASSERT_EQ(plain.height, sh);
    long differ = 0, lit = 0;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        // Integer division finds the small picture's pixel: at factor 2 and width 641, x = 640
        // maps to column 320, whose block is cut to one pixel.
        differ += scaled.at(x, y) != plain.at(x / c.k, y / c.k);
        lit += scaled.at(x, y) != 0;
      }
    EXPECT_EQ(differ, 0) << "pixels unlike the enlarged factor-1 rain";
    // At least a twentieth of the screen must be lit, 11520 pixels at 640 x 360; two black
    // pictures would agree as well.
    EXPECT_GT(lit, c.w * c.h / 20) << "the rain shows";
  }
}

// Each picture of the animation is the PNG that a run of as many frame steps writes, and it
// stays on screen for its frame steps of 10 ms each.
TEST_F(RenderTool, AnAnimationHoldsThePngFramesOfTheSameSeedExactly) {
  const struct {
    const char* settings;
    int first, every, frames;
  } cases[] = {
      {"", 3, 3, 30},                                                         // the rain falling in
      {"--set lines_grid=0 --set lines_cnt=120", 101, 7, 150},                // gliding columns, a full screen
      {"--set lines_color=33023 --set lines_background=4194304", 50, 1, 56},  // custom colours, every step
      {"--set lines_scale=2", 40, 20, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    const fs::path gif = dir / "rain.gif";
    const std::string common = std::string("--size 200x130 --seed 4242 ") + c.settings;
    ASSERT_EQ(run(common + " --animate '" + gif.string() + "' --first " + std::to_string(c.first) + " --every " +
                  std::to_string(c.every) + " --frames " + std::to_string(c.frames)),
              0)
        << output();
    EXPECT_EQ(output(), gif.string() + "\n");
    Animation a;
    std::string error;
    ASSERT_TRUE(read_gif(gif.string(), a, error)) << error;
    EXPECT_TRUE(a.loops);
    // Steps 101 to 150 by 7 give 49 / 7 + 1 = 8 pictures, the last at step 150. The division
    // rounds down, so a last step that is not reached exactly would add no picture.
    ASSERT_EQ(a.frames.size(), static_cast<std::size_t>((c.frames - c.first) / c.every + 1));
    for (std::size_t i = 0; i < a.frames.size(); ++i) {
      const int pass = c.first + static_cast<int>(i) * c.every;
      const fs::path png = dir / "frame.png";
      // A separate run from the start, ended at this step. Equal pixels therefore also show that
      // taking the earlier pictures did not disturb the rain.
      ASSERT_EQ(run(common + " --frames " + std::to_string(pass) + " --out '" + png.string() + "'"), 0) << output();
      Picture p;
      ASSERT_TRUE(read_png(png.string(), p));
      ASSERT_EQ(a.frames[i].width, p.width);
      ASSERT_EQ(a.frames[i].height, p.height);
      std::size_t differ = 0;
      // The dimensions were found equal above, so one index serves both pixel lists. Counting
      // keeps the failure message to one number.
      for (std::size_t k = 0; k < p.pixels.size(); ++k) differ += a.frames[i].pixels[k] != p.pixels[k];
      EXPECT_EQ(differ, 0u) << "pixels of frame step " << pass << " that differ from its PNG";
      // GIF delays are in hundredths of a second, 10 ms, which is one frame step, so the delay
      // equals the number of steps between pictures.
      EXPECT_EQ(a.delays[i], c.every);
    }
    // Guards against an animation that repeats one picture throughout.
    EXPECT_NE(a.frames.front().pixels, a.frames.back().pixels) << "the rain moves";
  }
}

TEST_F(RenderTool, AFailedAnimationLeavesAnExistingFileAsItWas) {
  const fs::path gif = dir / "kept.gif";
  std::ofstream(gif) << "before";
  // The saver's time limit ends it before the last picture.
  EXPECT_EQ(run("--size 64x64 --seed 1 --set lines_timeout=1 --frames 400 --animate '" + gif.string() + "'"), 1)
      << output();
  std::ifstream in(gif);
  // The old content survives whole, so the pictures made before the run ended were not written
  // over it.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "before");
  const fs::path fresh = dir / "fresh.gif";
  // The same run with a name that does not exist yet: there is nothing to keep, and a partly
  // written animation must not stay behind.
  EXPECT_EQ(run("--size 64x64 --seed 1 --set lines_timeout=1 --frames 400 --animate '" + fresh.string() + "'"), 1);
  EXPECT_FALSE(fs::exists(fresh)) << "no file of its own making is left";
}

}  // namespace
