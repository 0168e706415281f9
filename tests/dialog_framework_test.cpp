// The framework's dialog layer on the headless controls: message maps, keyboard routing,
// scroll-bar and text rules, and the colour chooser's block.
#include <gtest/gtest.h>

#include <vector>

#include "framework/afx.h"
#include "dialog/settings_dialog.h"
#include "tests/support/program_fixture.h"

namespace {

// A dialog over template 112 that records which handler each message reached.
class ProbeDialog : public CDialog {
 public:
  ProbeDialog() : CDialog(112, nullptr) {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Entries are tried from top to bottom and the first match ends the search, so their order is
    // part of what is tested.
    static const fw::MessageMapEntry<ProbeDialog> map[] = {
        fw::on_hscroll(&ProbeDialog::scrolled),
        fw::on_command(BN_CLICKED, 1021, &ProbeDialog::first),
        fw::on_command(BN_CLICKED, 1021, &ProbeDialog::second),  // never reached: the first entry wins
        fw::on_command(EN_CHANGE, 1025, &ProbeDialog::second),
        fw::on_move(&ProbeDialog::moved),
    };
    // What the map does not handle goes on to CDialog, which turns the OK and cancel commands and
    // the close box into the two overrides below.
    if (fw::dispatch_message_map<ProbeDialog>(*this, map, message, wParam, lParam)) return 0;
    return CDialog::WindowProc(message, wParam, lParam);
  }
  // Neither override calls the base class, so the dialog stays open and one probe can serve a
  // whole table of cases.
  void OnOK() override { log.push_back("ok"); }
  void OnCancel() override { log.push_back("cancel"); }
  void scrolled(UINT code, UINT pos, CScrollBar* bar) {
    // The handler can be given no bar, and this is recorded as control id 0.
    log.push_back("scroll " + std::to_string(code) + " " + std::to_string(pos) + " " +
                  std::to_string(bar ? bar->GetDlgCtrlID() : 0));
  }
  void first() { log.push_back("first"); }
  void second() { log.push_back("second"); }
  void moved(int x, int y) { log.push_back("move " + std::to_string(x) + " " + std::to_string(y)); }
  std::vector<std::string> log;
};

// A dialog over template 112 that exchanges a check box, the grid list, the column-count bar
// and a bar the template does not have with four variables.
class ExchangeDialog : public CDialog {
 public:
  ExchangeDialog() : CDialog(112, nullptr) {}
  // One list of exchanges serves both directions. The exchange object carries the direction that
  // was passed to UpdateData.
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Check(dx, 1003, check);
    DDX_CBIndex(dx, 1024, index);
    DDX_Scroll(dx, 1008, position);
    DDX_Scroll(dx, 4242, absent);
  }
  int check = 0, index = 0, position = 0, absent = 0;
};

class DialogFrameworkTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // A fatal failure here keeps the test body from running against a dialog that has no window.
    ASSERT_TRUE(probe.Create());
    probe.log.clear();  // the EN_CHANGE of nothing: no text is set while the probe is made
  }
  void TearDown() override {
    // The window goes first, while the program state and the backend it belongs to are still set
    // up.
    probe.DestroyWindow();
    ProgramTest::TearDown();
  }
  HWND item(int id) { return ::GetDlgItem(probe.GetSafeHwnd(), id); }
  ProbeDialog probe;
};

TEST_F(DialogFrameworkTest, MessagesReachTheFirstMatchingEntryElseTheDialogsOwnRouting) {
  struct Case {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    const char* reached;
  };
  const HWND bar = item(1007);
  // wParam packs two words: the scroll code with the position, or the control id with the
  // notification. For a move, lParam holds x in the low word and y in the high word, so -20
  // travels as 0xFFEC and must be sign-extended on arrival, or it would read as 65516.
  const Case cases[] = {
      {WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 77), static_cast<LPARAM>(bar), "scroll 5 77 1007"},
      {WM_COMMAND, MAKEWPARAM(1021, BN_CLICKED), 0, "first"},
      {WM_COMMAND, MAKEWPARAM(1025, EN_CHANGE), 0, "second"},
      {WM_COMMAND, MAKEWPARAM(1025, BN_CLICKED), 0, ""},  // id matches, notification does not
      {WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0, "ok"},
      {WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0, "cancel"},
      {WM_CLOSE, 0, 0, "cancel"},
      {WM_MOVE, 0, static_cast<LPARAM>(MAKEWPARAM(static_cast<unsigned>(-20), 35)), "move -20 35"},
  };
  for (const Case& c : cases) {
    probe.log.clear();
    probe.SendMessage(c.message, c.wParam, c.lParam);
    // The whole log is compared, so a message that reached two handlers fails just like one that
    // reached none.
    EXPECT_EQ(probe.log, (*c.reached ? std::vector<std::string>{c.reached} : std::vector<std::string>{}))
        << "message 0x" << std::hex << c.message << " wParam 0x" << c.wParam;
  }
  EnableWindow(item(IDCANCEL), FALSE);
  probe.log.clear();
  probe.SendMessage(WM_CLOSE);
  EXPECT_TRUE(probe.log.empty()) << "the close box does nothing while the cancel button is disabled";
}

TEST_F(DialogFrameworkTest, AProgramSetEditTextReportsAtOnceButOtherSettersDoNot) {
  // The change notification is handled inside this call, before it returns. Code that sets the
  // text of a mapped edit must therefore expect its own handler to run at that moment.
  SetDlgItemTextA(probe.GetSafeHwnd(), 1025, "12");
  EXPECT_EQ(probe.log, (std::vector<std::string>{"second"}));
  probe.log.clear();
  SetDlgItemTextA(probe.GetSafeHwnd(), 1009, "3");  // an edit as well, but nothing is mapped to it
  CheckDlgButton(probe.GetSafeHwnd(), 1005, BST_CHECKED);
  SendDlgItemMessageA(probe.GetSafeHwnd(), 1024, CB_SETCURSEL, 1, 0);
  // Moving a bar from the program sends no scroll message. Only the user's scrolling does, so a
  // handler's work is not triggered from here.
  SetScrollPos(item(1007), SB_CTL, 40, TRUE);
  EXPECT_TRUE(probe.log.empty());
  EXPECT_EQ(backend().queued_messages(), 0u) << "nor is anything posted";
}

TEST_F(DialogFrameworkTest, KeyboardHandlingTakesOnlyTheDialogsMessages) {
  // A second window outside the dialog shows that keys meant for others are left to the normal
  // message loop.
  const HWND other = backend().create_host_window({0, 0, 50, 50}, "other");
  struct Case {
    HWND to;
    UINT message;
    WPARAM key;
    BOOL taken;
    const char* reached;
  };
  const Case cases[] = {
      {other, WM_KEYDOWN, VK_ESCAPE, FALSE, ""},
      {0, WM_KEYDOWN, VK_ESCAPE, FALSE, ""},
      {probe.GetSafeHwnd(), WM_KEYDOWN, VK_ESCAPE, TRUE, "cancel"},
      {item(1008), WM_KEYDOWN, VK_ESCAPE, TRUE, "cancel"},
      {item(1008), WM_KEYDOWN, VK_RETURN, TRUE, "cancel"},  // Exit, id 2, is the default button
      {item(1), WM_KEYDOWN, VK_RETURN, TRUE, ""},           // Apply has the focus but is disabled
      {probe.GetSafeHwnd(), WM_MOVE, 0, TRUE, "move 0 0"},  // the dialog's own messages it handles itself
  };
  for (const Case& c : cases) {
    probe.log.clear();
    // Enter acts on the focused button, so Apply needs the focus for its case. As it is disabled,
    // the key is taken but has no effect.
    if (c.to == item(1)) SetFocus(item(1));
    MSG msg{c.to, c.message, c.key, 0};
    EXPECT_EQ(probe.IsDialogMessage(&msg), c.taken) << "to " << c.to << " key " << c.key;
    EXPECT_EQ(probe.log, (*c.reached ? std::vector<std::string>{c.reached} : std::vector<std::string>{}));
  }
}

TEST_F(DialogFrameworkTest, AScrollBarKeepsItsPositionInsideItsRange) {
  const HWND bar = item(1008);
  struct Step {
    enum { range, pos } what;
    int a, b;
    int position_after;
  };
  // The steps build on each other, so their order matters. A range of 1 to 400 lifts the initial
  // position to 1, then 405 is held at 400 and -3 at 1. Narrowing the range to 0..100 pulls 250
  // down to 100, and 120..130 pushes that up to 120.
  const Step steps[] = {{Step::range, 1, 400, 1},    {Step::pos, 398, 0, 398}, {Step::pos, 405, 0, 400},
                        {Step::pos, -3, 0, 1},       {Step::pos, 250, 0, 250}, {Step::range, 0, 100, 100},
                        {Step::range, 120, 130, 120}};
  for (const Step& s : steps) {
    if (s.what == Step::range) ASSERT_TRUE(SetScrollRange(bar, SB_CTL, s.a, s.b, TRUE));
    else SetScrollPos(bar, SB_CTL, s.a, TRUE);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), s.position_after);
  }
  int lo = 0, hi = 0;
  ASSERT_TRUE(GetScrollRange(bar, SB_CTL, &lo, &hi));
  EXPECT_EQ(lo, 120);
  EXPECT_EQ(hi, 130);
  EXPECT_FALSE(SetScrollRange(bar, 0 /* SB_HORZ */, 0, 5, TRUE)) << "only scroll-bar controls here";
  // 120 is the position left by the last step of the table.
  EXPECT_EQ(SetScrollPos(bar, SB_CTL, 125, TRUE), 120) << "returns the previous position";
}

TEST_F(DialogFrameworkTest, UpdateDataMovesTheValuesTheWayItIsAsked) {
  ExchangeDialog d;
  ASSERT_TRUE(d.Create());
  const HWND dialog = d.GetSafeHwnd();
  // A position is held inside the bar's range, so the range has to be wide enough before 123 can
  // be shown.
  ASSERT_TRUE(SetScrollRange(::GetDlgItem(dialog, 1008), SB_CTL, 1, 400, TRUE));
  // Variables to controls.
  d.check = 1;
  d.index = 2;
  d.position = 123;
  d.absent = 9;
  d.UpdateData(FALSE);
  EXPECT_EQ(d.SendDlgItemMessage(1003, BM_GETCHECK), 1);
  EXPECT_EQ(d.SendDlgItemMessage(1024, CB_GETCURSEL), 2);
  EXPECT_EQ(GetScrollPos(::GetDlgItem(dialog, 1008), SB_CTL), 123);
  EXPECT_EQ(d.absent, 9) << "showing changes no variable";
  // Controls to variables: what the user left there.
  d.SendDlgItemMessage(1003, BM_SETCHECK, 0);
  d.SendDlgItemMessage(1024, CB_SETCURSEL, 0);
  SetScrollPos(::GetDlgItem(dialog, 1008), SB_CTL, 7, TRUE);
  // The variables still hold the values shown earlier. Setting them to -5 makes sure that what is
  // checked next was really read from the controls.
  d.check = d.index = d.position = -5;
  d.UpdateData(TRUE);
  EXPECT_EQ(d.check, 0);
  EXPECT_EQ(d.index, 0);
  EXPECT_EQ(d.position, 7);
  EXPECT_EQ(d.absent, 0) << "a bar the dialog does not have reads as 0";
  d.DestroyWindow();
}

TEST_F(DialogFrameworkTest, TheColourChooserBlockAndItsAnswer) {
  // As constructed: an initial colour asks for CC_RGBINIT, black does not.
  const CColorDialog black(0, CC_ANYCOLOR, nullptr);
  // The constructor adds the hook flag by itself, so it appears although the caller passed only
  // CC_ANYCOLOR.
  EXPECT_EQ(black.m_cc.Flags, CC_ANYCOLOR | CC_ENABLEHOOK);
  const CColorDialog red(RGB(255, 0, 0), 0, &probe);
  EXPECT_EQ(red.m_cc.Flags, CC_RGBINIT | CC_ENABLEHOOK);
  EXPECT_EQ(red.m_cc.hwndOwner, probe.GetSafeHwnd());
  EXPECT_NE(red.m_cc.lpCustColors, nullptr);

  COLORREF custom[16] = {};
  std::array<std::uint32_t, 16> defined{};
  defined[3] = RGB(1, 2, 3);
  CColorDialog chooser(RGB(9, 8, 7), 0, &probe);
  // The chooser writes the custom colours back through this pointer, so the array must outlive
  // DoModal. A local array lets the test see the write.
  chooser.m_cc.lpCustColors = custom;
  chooser.m_cc.Flags = CC_FULLOPEN;  // no CC_RGBINIT: the initial colour is not offered
  // The answer must be scripted before DoModal, which returns with it at once and does not wait
  // for a user.
  backend().script_color_choice(RGB(50, 60, 70), defined);
  EXPECT_EQ(chooser.DoModal(), IDOK);
  EXPECT_EQ(chooser.GetColor(), RGB(50, 60, 70));
  EXPECT_EQ(custom[3], RGB(1, 2, 3)) << "the user's custom colours come back";
  ASSERT_EQ(backend().color_requests().size(), 1u);
  EXPECT_FALSE(backend().color_requests()[0].initial_given);
  EXPECT_TRUE(backend().color_requests()[0].full_open);

  // An empty choice stands for the user cancelling.
  backend().script_color_choice(std::nullopt);
  EXPECT_EQ(chooser.DoModal(), IDCANCEL);
  EXPECT_EQ(chooser.GetColor(), RGB(50, 60, 70)) << "a cancelled chooser leaves the result alone";
  chooser.m_cc.lpCustColors = nullptr;
  backend().script_color_choice(RGB(1, 1, 1));
  EXPECT_EQ(chooser.DoModal(), IDCANCEL) << "no custom-colour table: the chooser cannot open";
  // The two requests are the accepted one and the cancelled one. The attempt without a table fails
  // before any request is recorded, although an answer was waiting.
  EXPECT_EQ(backend().color_requests().size(), 2u);
}

TEST_F(DialogFrameworkTest, NumbersReadFromAControlsText) {
  struct Case {
    const char* text;
    BOOL is_signed;
    UINT value;
    BOOL translated;
  };
  // Signed results come back as the bit pattern of an unsigned value, so -17 arrives as
  // 4294967279. Values one past a limit are refused and do not wrap: 2147483648 fails when signed
  // and 4294967296 when unsigned. A refusal also returns 0, so only the flag tells it from a real
  // zero.
  const Case cases[] = {{"42", TRUE, 42, TRUE},
                        {"  -17", TRUE, static_cast<UINT>(-17), TRUE},
                        {"-17", FALSE, 0, FALSE},
                        {"", TRUE, 0, FALSE},
                        {"12ab", TRUE, 0, FALSE},
                        {"4294967295", FALSE, 4294967295u, TRUE},
                        {"4294967296", FALSE, 0, FALSE},
                        {"2147483648", TRUE, 0, FALSE},
                        {"-2147483648", TRUE, 0x80000000u, TRUE}};
  for (const Case& c : cases) {
    SetDlgItemTextA(probe.GetSafeHwnd(), 1009, c.text);
    // -1 is neither TRUE nor FALSE, so the check below fails if the call leaves the flag
    // unwritten.
    BOOL translated = -1;
    EXPECT_EQ(GetDlgItemInt(probe.GetSafeHwnd(), 1009, &translated, c.is_signed), c.value) << c.text;
    EXPECT_EQ(translated, c.translated) << c.text;
  }
}

}  // namespace
