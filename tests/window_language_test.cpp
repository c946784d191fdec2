// The window in Chinese, or in English for an English desktop; and the English table is complete.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QStyle>
#include <memory>

#include "settings/programfolder.h"
#include "support/modal.h"
#include "support/qtprint.h"
#include "support/tempfolder.h"
#include "support/windowcontrols.h"
#include "window/language.h"
#include "window/mainwindow.h"
#include "window/searchcontroller.h"

namespace {
// Matches any character from the CJK symbols and punctuation block, the common CJK ideographs or
// the full-width forms, so one such character anywhere in a text marks it as still Chinese.
const QRegularExpression kChinese(QStringLiteral("[\\x{3000}-\\x{303f}\\x{4e00}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));

// Each test gets its own temporary program folder; TearDown applies an empty language list, which
// the cases below show gives the Chinese window, and clears the program folder, so later tests
// start from the default.
class Language : public ::testing::Test {
  protected:
    void SetUp() override { SetProgramFolder(folder_.Path()); }
    void TearDown() override {
        ApplyLanguage({});
        SetProgramFolder({});
    }
    // The language is applied before the window is built, and the tests read the new window's
    // captions straight after building it.
    std::unique_ptr<MainWindow> Open(const QStringList& uiLanguages) {
        ApplyLanguage(uiLanguages);
        return std::make_unique<MainWindow>();
    }

    TempFolder folder_;
};

// Only the first listed language counts: {"de", "de-DE", "en", "en-US"} lists English second and
// still gets Chinese, while "en-GB" first gives English; "C", "eo" and an empty list all give
// Chinese.
TEST_F(Language, EnglishOnlyWhenTheDesktopsFirstLanguageIsEnglish) {
    struct Case {
        QStringList uiLanguages;
        const char* find;
    };
    const Case cases[] = {
        {{"en", "en-Latn-US", "en-US"}, "&Search"},    // LANGUAGE=en
        {{"en-US", "en-Latn-US", "en"}, "&Search"},    // LANG=en_US.UTF-8
        {{"en-GB", "en-Latn-GB"}, "&Search"},          // LC_ALL=en_GB.UTF-8
        {{"C"}, "搜索(&S)"},                           // LANG=C.UTF-8, or nothing set
        {{"zh-CN", "zh-Hans-CN", "zh"}, "搜索(&S)"},   // LANG=zh_CN.UTF-8
        {{"zh-CN", "zh", "en", "en-US"}, "搜索(&S)"},  // LANGUAGE=zh_CN:en
        {{"de", "de-DE", "en", "en-US"}, "搜索(&S)"},  // German first, English second
        {{"eo"}, "搜索(&S)"},                          // not English, though it starts with "e"
        {{}, "搜索(&S)"},
    };
    // Each case builds a fresh window; the one from the previous case is destroyed when its
    // pointer is replaced.
    for (const Case& c : cases) {
        auto window = Open(c.uiLanguages);
        const WindowControls ui(window.get());
        EXPECT_EQ(ui.searchButton->text(), QString::fromUtf8(c.find)) << c.uiLanguages.join(',').toStdString();
    }
}

// Every text the user reads in the window, in English: captions, titles, the status line.
QStringList VisibleTexts(QWidget* window) {
    QStringList texts;
    // findChildren searches recursively, so controls inside group boxes and layouts are included
    // too.
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (auto* button = qobject_cast<QAbstractButton*>(w)) texts << button->text();
        if (auto* group = qobject_cast<QGroupBox*>(w)) texts << group->title();
        if (auto* label = qobject_cast<QLabel*>(w)) texts << label->text();
    }
    return texts;
}

TEST_F(Language, EnglishWindowShowsNoChineseAndItsDialogsSpeakEnglish) {
    auto window = Open({"en-US"});
    const WindowControls ui(window.get());
    // The failure message prints the offending text, so one leftover Chinese caption is named
    // rather than only counted.
    for (const QString& text : VisibleTexts(window.get())) EXPECT_FALSE(text.contains(kChinese)) << text.toStdString();
    EXPECT_EQ(ui.sourceFrame->title(), QStringLiteral("Search in"));
    EXPECT_EQ(ui.sourceKind[1]->text(), QStringLiteral("Drives"));
    EXPECT_EQ(ui.formatOrNewButton->text(), QStringLiteral("&Format"));

    // A message box: its text and its one button.
    ui.extensionBoxes[0]->click();  // no extension ticked any more
    QStringList seen;
    // The first function clicks; the second answers each modal that appears. An ASSERT inside that
    // lambda only returns from the lambda, so a wrong kind of modal fails the test without
    // stopping it here.
    RespondToModals([&] { ui.searchButton->click(); },
                    [&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        seen << box->text() << box->buttons().first()->text();
        box->buttons().first()->click();
    });
    // The message text comes first, then the caption of its only button.
    EXPECT_EQ(seen, (QStringList{"Tick a file type to search for!", "OK"}));

    // The new-category box, with its buttons.
    ui.destinationKind[1]->click();
    EXPECT_EQ(ui.formatOrNewButton->text(), QStringLiteral("&New"));
    seen.clear();
    RespondToModals([&] { ui.formatOrNewButton->click(); },
                    [&](QWidget* modal) {
        auto* input = qobject_cast<QInputDialog*>(modal);
        ASSERT_NE(input, nullptr);
        seen << input->windowTitle() << input->labelText() << input->textValue() << input->okButtonText()
             << input->cancelButtonText();
        // Rejected, as Cancel would; the fields were already read before closing.
        input->reject();
    });
    // The last expected value, "Pop hits", is the name the dialog offers before anything is typed.
    EXPECT_EQ(seen, (QStringList{"New folder", "Name of the new category:", "Pop hits", "OK", "Cancel"}));
}

TEST_F(Language, ChineseWindowStaysAsItWasAfterEnglishWasOn) {
    // The English window is destroyed at once; only the English language it was opened with is
    // left applied.
    Open({"en"});
    auto window = Open({"C"});
    const WindowControls ui(window.get());
    EXPECT_EQ(ui.sourceFrame->title(), QStringLiteral("选择来源"));
    EXPECT_EQ(ui.selectAllButton->text(), QStringLiteral("全选(&A)"));
    ui.extensionBoxes[0]->click();
    // A message box shown after switching back must be Chinese as well, not only the captions
    // built with the new window.
    EXPECT_EQ(ExpectMessage([&] { ui.searchButton->click(); }), QStringList{"请选择搜索条件！"});
}

// Whether a control shows its whole text at its fixed size.
bool ShowsWhole(QWidget* w, const QString& text) {
    const QFontMetrics metrics(w->font());
    QString plain = text;
    // The ampersand only marks the accelerator key and is not drawn, so it takes no width.
    plain.remove(QLatin1Char('&'));
    if (qobject_cast<QPushButton*>(w)) {  // inside the frame, with a little air on each side
        // Push buttons allow twice the frame width plus two pixels each side: with a frame width
        // of 2, a text of 80 pixels needs a button at least 88 wide.
        const int margins = 2 * (w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 2);
        return metrics.horizontalAdvance(plain) + margins <= w->width();
    }
    // Radio and check buttons use their size hint, which already includes the indicator beside the
    // text.
    if (qobject_cast<QAbstractButton*>(w)) return w->sizeHint().width() <= w->width();
    // Group boxes get 16 pixels beyond the title text.
    if (qobject_cast<QGroupBox*>(w)) return metrics.horizontalAdvance(plain) + 16 <= w->width();
    auto* label = qobject_cast<QLabel*>(w);
    // A wrapping label fits when the height it needs at its current width is no more than the
    // height it has.
    if (label && label->wordWrap()) return label->heightForWidth(label->width()) <= label->height();
    return metrics.horizontalAdvance(plain) <= w->width();
}

TEST_F(Language, EnglishCaptionsFitTheirControls) {
    auto window = Open({"en"});
    WindowControls ui(window.get());
    QList<QWidget*> controls = {ui.sourceFrame,  ui.extensionFrame,    ui.destinationFrame,
                                ui.searchButton, ui.selectAllButton,   ui.copyButton,
                                ui.openButton,   ui.formatOrNewButton, ui.instructions};
    // The radio buttons of both kinds are checked separately, since their captions differ from the
    // frames around them.
    controls += {ui.sourceKind[0], ui.sourceKind[1], ui.sourceKind[2], ui.destinationKind[0], ui.destinationKind[1]};
    for (QWidget* w : controls) {
        QString text;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
        if (auto* g = qobject_cast<QGroupBox*>(w)) text = g->title();
        if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
        EXPECT_TRUE(ShowsWhole(w, text)) << w->objectName().toStdString() << ": " << text.toStdString();
    }
    // Switching to categories changes the button's caption to New, which must also fit.
    ui.destinationKind[1]->click();
    EXPECT_TRUE(ShowsWhole(ui.formatOrNewButton, ui.formatOrNewButton->text()))
        << ui.formatOrNewButton->text().toStdString();

    // The status line with the longest figures it shows.
    const QString size = QStringLiteral("  999.99 G   ");
    // The strings go through SearchController's translation context with the count 9999999, so the
    // English plural form and the longest count are measured, along with whatever the status line
    // shows now.
    for (const QString& status : {SearchController::tr("共找到%n个文件，总大小：%1", nullptr, 9999999).arg(size),
                                  SearchController::tr("正在搜索，已找到%n个文件", nullptr, 9999999),
                                  SearchController::tr("选择文件总大小：") + size, ui.statusLine->text()}) {
        EXPECT_FALSE(status.contains(kChinese)) << status.toStdString();
        EXPECT_TRUE(ShowsWhole(ui.statusLine, status)) << status.toStdString();
    }
}

// lupdate over the sources as they are now: every text has its English, and the table holds
// nothing that the sources no longer say.
TEST(EnglishTable, CoversEveryTextOfTheSources) {
    // lupdate is looked for beside Qt's own programs; without it the test is skipped rather than
    // failed.
    const QString lupdate = QLibraryInfo::path(QLibraryInfo::BinariesPath) + QStringLiteral("/lupdate");
    if (!QFile::exists(lupdate)) GTEST_SKIP() << "lupdate is not installed";
    const QString source = QStringLiteral(TARN_SOURCE_DIR);
    const QString committed = source + QStringLiteral("/translations/tarn_en.ts");
    TempFolder work;
    // lupdate works on a copy in a temporary folder, so the committed table is never rewritten by
    // a test run.
    const QString refreshed = QFile::decodeName(work.Join("tarn_en.ts"));
    ASSERT_TRUE(QFile::copy(committed, refreshed));
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    // -no-obsolete drops entries whose source text no longer appears, and the source language is
    // Chinese because the sources are written in Chinese.
    run.start(lupdate, {QStringLiteral("-no-obsolete"), QStringLiteral("-locations"), QStringLiteral("none"),
                        QStringLiteral("-source-language"), QStringLiteral("zh_CN"), source + QStringLiteral("/src"),
                        QStringLiteral("-ts"), refreshed});
    // The process gets up to 60 seconds; its merged output is printed if it exits with an error.
    ASSERT_TRUE(run.waitForFinished(60000));
    ASSERT_EQ(run.exitCode(), 0) << run.readAll().toStdString();

    QFile file(refreshed);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString ts = QString::fromUtf8(file.readAll());
    QStringList untranslated;
    // Each capture is the Chinese source of a message lupdate marked unfinished, that is, a text
    // found in the sources with no English yet.
    const QRegularExpression unfinished(QStringLiteral("<source>([^<]*)</source>\\s*<translation type=\"unfinished\""));
    for (auto it = unfinished.globalMatch(ts); it.hasNext();) untranslated << it.next().captured(1);
    EXPECT_EQ(untranslated, QStringList{}) << "texts without English: update translations/tarn_en.ts";

    // Since obsolete entries were dropped and new ones are caught above as unfinished, fewer
    // messages after the refresh than in the committed file means the table holds texts the
    // sources no longer have.
    QFile before(committed);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(before.readAll()).count(QStringLiteral("<message")),
              ts.count(QStringLiteral("<message")))
        << "translations/tarn_en.ts holds texts the sources no longer have";
}
}  // namespace
