// The Qt settings dialog laid out at the X server's resolution (Xft.dpi in its resource
// database, as desktops set it): every text fits its control, the whole dialog grows with
// its one font, and the dialog stays on a 1280 x 800 screen. The real Qt backend in this
// process, on its own Xvfb; each test runs in a process of its own.
#include <gtest/gtest.h>

#include <QtGui/QFontInfo>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOption>

#include <cmath>
#include <cstdlib>
#include <string>

#include "framework/win_types.h"
#include "platform/qt/qt_backend.h"
#include "res/settings_dialog_template.h"
#include "x_harness.h"

namespace {

using e2e::milliseconds;
using platform::qt::qt_backend;

constexpr int kWidth = 1280, kHeight = 800;

// What a user sees first: the displays at the default settings.
const std::pair<int, const char*> kDisplays[] = {{1009, "50"}, {1017, "50/5"}, {1010, "20/1"},
                                                 {1012, "20"}, {1013, "10"},   {1025, "0"}};

// The server and the sandbox outlive the test: Qt's end-of-process checks run at exit and
// would read a server that has gone as a lost connection.
e2e::XServer& process_server() {
  static e2e::XServer server;
  return server;
}
e2e::Sandbox& process_sandbox() {
  static e2e::Sandbox sandbox;
  return sandbox;
}

struct Clipped {
  std::string what;
  int text_width;
  int room;
};

class DialogLayout : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    static bool started = false;  // one Qt application per process, on one X server
    if (started) GTEST_SKIP() << "run each case in a process of its own (ctest does)";
    const std::string missing = e2e::missing_tools({"Xvfb", "xrdb"});
    if (!missing.empty()) GTEST_SKIP() << "missing: " << missing;
    ASSERT_TRUE(x_.start_xvfb(kWidth, kHeight));
    ASSERT_TRUE(x_.merge_resources("Xft.dpi: " + std::to_string(GetParam())));
    ::setenv("DISPLAY", x_.display().c_str(), 1);
    ::setenv("HOME", box_.root().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", box_.config().c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", box_.runtime().c_str(), 1);
    // Qt's D-Bus thread runs in this process: it finds no bus, whoever runs the test.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", e2e::no_bus().c_str(), 1);
    started = true;
    static char name[] = "dialog_layout_e2e_test";
    static char* argv[] = {name, nullptr};
    qt_backend().start(1, argv);
  }

  // The settings dialog as the program opens it: lists filled, displays set, shown.
  QWidget* open_dialog() {
    auto& b = qt_backend();
    const platform::DialogTemplate* t = &res::kSettingsDialogTemplate;
    dialog_ = b.create_window(platform::WindowRequest{t, 0});
    if (!dialog_) return nullptr;
    for (const platform::DialogInitEntry& e : t->init_entries)
      b.add_list_item(b.dialog_item(dialog_, e.control_id), e.text);
    for (const auto& [id, text] : kDisplays) b.set_title(b.dialog_item(dialog_, id), text);
    b.show_window(dialog_, SW_SHOWNORMAL);
    QWidget* w = QWidget::find(static_cast<WId>(dialog_));
    e2e::wait_until(
        [&] {
          platform::Message m;
          b.peek_message(m);  // runs Qt's events
          const auto g = x_.geometry(dialog_);
          return g && g->viewable;
        },
        milliseconds(10000));
    return w;
  }

  // Each shown control's text against the room its control leaves for it, in its own font
  // and style; nothing is clipped when every text fits.
  static std::vector<Clipped> clipped_texts(QWidget* dialog) {
    std::vector<Clipped> out;
    auto check = [&](const QWidget* w, const QString& text, int room) {
      if (text.isEmpty()) return;
      const int width = QFontMetrics(w->font()).horizontalAdvance(text);
      if (width > room) out.push_back({text.toStdString(), width, room});
    };
    for (QWidget* w : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (!w->isVisibleTo(dialog)) continue;
      QStyle* style = w->style();
      if (auto* label = qobject_cast<QLabel*>(w)) {
        check(label, label->text(), label->contentsRect().width());
        if (QFontMetrics(label->font()).height() > label->contentsRect().height())
          out.push_back({label->text().toStdString() + " (height)", QFontMetrics(label->font()).height(),
                         label->contentsRect().height()});
      } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        check(box, box->text(), style->subElementRect(QStyle::SE_CheckBoxContents, &option, box).width());
      } else if (auto* button = qobject_cast<QPushButton*>(w)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        check(button, button->text(), style->subElementRect(QStyle::SE_PushButtonContents, &option, button).width());
      } else if (auto* list = qobject_cast<QComboBox*>(w)) {
        QStyleOptionComboBox option;
        option.initFrom(list);
        option.frame = list->hasFrame();
        const QRect field = style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
        for (int i = 0; i < list->count(); ++i) check(list, list->itemText(i), field.width() - 2);
      } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        const QMargins m = edit->textMargins();
        const int frame = edit->hasFrame() ? 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit) : 0;
        check(edit, edit->text(), edit->width() - frame - 4 - m.left() - m.right());  // 2 pixels a side, as Qt draws
      }
    }
    return out;
  }

  e2e::XServer& x_ = process_server();
  e2e::Sandbox& box_ = process_sandbox();
  platform::WindowId dialog_ = 0;
};

TEST_P(DialogLayout, EveryTextFitsItsControlAndTheDialogGrowsWithItsOneFont) {
  const int dpi = GetParam();
  QWidget* dialog = open_dialog();
  ASSERT_NE(dialog, nullptr);
  x_.save_png(x_.screenshot(dialog->x(), dialog->y(), dialog->width(), dialog->height()),
              std::filesystem::current_path() / ("settings-dialog-" + std::to_string(dpi) + "dpi.png"));

  // The dialog font is the template's 8 points at the server's resolution.
  const QFont font = dialog->font();
  EXPECT_EQ(QFontInfo(font).pixelSize(), static_cast<int>(std::lround(8.0 * dpi / 72.0)));
  // One font for every text.
  int controls = 0;
  for (QWidget* w : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    ++controls;
    EXPECT_EQ(w->font(), font) << w->metaObject()->className();
  }
  EXPECT_EQ(controls, 35);

  for (const Clipped& c : clipped_texts(dialog))
    ADD_FAILURE() << "\"" << c.what << "\" is " << c.text_width << " pixels in " << c.room;

  // 177 x 222 units of that font: at least its average letter and its height per 4 x 8 units.
  const QFontMetrics m(font);
  const int average = m.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52;
  EXPECT_GE(dialog->width(), 177 * average / 4);
  EXPECT_EQ(dialog->height(), (222 * m.height() + 4) / 8);
  // Every shown control inside the dialog, and the dialog on the screen.
  for (QWidget* w : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (w->isVisibleTo(dialog)) {
      EXPECT_TRUE(dialog->rect().contains(w->geometry())) << w->metaObject()->className();
    }
  }
  const auto g = x_.geometry(dialog_);
  ASSERT_TRUE(g);
  EXPECT_GE(g->x, 0);
  EXPECT_GE(g->y, 0);
  EXPECT_LE(g->x + g->width, kWidth);
  EXPECT_LE(g->y + g->height, kHeight);
}

INSTANTIATE_TEST_SUITE_P(Resolutions, DialogLayout, ::testing::Values(96, 120, 144, 192),
                         [](const auto& test) { return "XftDpi" + std::to_string(test.param); });

}  // namespace
