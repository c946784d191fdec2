// Nothing the user needs is cut off: a 32 GB stick's row and a long category name fit the destination list or
// are cut in the middle with the whole in their tooltip, a found file's size stays left of the
// vertical scroll bar, and the fixed window offers no maximise button. In Chinese and English.
// With TARN_SCREENSHOTS set to a folder, the window is saved there as the README shows it.
#define QTEST_QPA_MOUSE_HANDLING  // the mouse moves through the window, so tooltips come as they do
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

#include "support/filefixtures.h"
#include "support/modal.h"
#include "support/qtprint.h"
#include "support/shown.h"
#include "support/waituntil.h"
#include "support/windowfixture.h"
#include "window/checkrowlist.h"
#include "window/language.h"

namespace {
const QString kLongCategory = QStringLiteral("2024年夏季车载精选流行金曲合集（无损音质）");
const QString kLongSong = QString(28, QChar(u'歌'));  // 56 bytes in code page 936: the whole name field

QPoint RowCentre(CheckRowList* list, int row) { return list->visualRect(list->Rows().index(row)).center(); }

// The tooltip that shows when the mouse rests on a row; "" when none comes.
QString RestOn(CheckRowList* list, int row) {
    QToolTip::hideText();
    WaitUntil([] { return !QToolTip::isVisible(); });
    QTest::mouseMove(list->viewport(), RowCentre(list, row) + QPoint(1, 0));
    QTest::mouseMove(list->viewport(), RowCentre(list, row));
    WaitUntil([] { return QToolTip::isVisible(); }, 1500);
    return ShownToolTip();
}

// Where the first "|" right of from is drawn in a found file's row: the first column whose ink
// reaches both the highest and the lowest line any character of the row reaches (a "|" goes from
// above the capitals to below the "p"; letters reach one or the other). The underline aside. -1: none.
int FirstBar(CheckRowList* list, int row, int from = 0) {
    const QImage image = list->viewport()->grab().toImage();
    const QRect rect = list->visualRect(list->Rows().index(row)).intersected(image.rect());
    const QColor background = list->viewport()->palette().color(QPalette::Base);
    const int left = rect.left() + rect.height();  // past the tick box
    const auto inked = [&](int x, int y) { return image.pixelColor(x, y) != background; };
    int top = -1;
    int bottom = -1;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        int ink = 0;
        for (int x = left; x <= rect.right(); ++x) ink += inked(x, y) ? 1 : 0;
        if (ink == 0 || ink > (rect.right() - left) / 2) continue;  // nothing, or the underline
        if (top < 0) top = y;
        bottom = y;
    }
    // A bar is a thin column inked over nearly the text's whole height with nothing either side of
    // it: a letter's stem is shorter, and a tall glyph of the folder column is wider.
    const auto inkedShare = [&](int x) {
        if (x < left || x > rect.right()) return 0.0;
        int ink = 0;
        for (int y = top; y <= bottom; ++y) ink += inked(x, y) ? 1 : 0;
        return double(ink) / (bottom - top + 1);
    };
    for (int x = std::max(left, from); top >= 0 && x <= rect.right(); ++x)
        if (inkedShare(x) >= 0.8 && inkedShare(x - 3) < 0.3 && inkedShare(x + 3) < 0.3) return x;
    return -1;
}

class Fit : public WindowFixture, public ::testing::WithParamInterface<const char*> {
  protected:
    void SetUp() override {
        WindowFixture::SetUp();
        root.MakeFolder("stick");
        stick = std::make_unique<TmpfsMount>(root.Join("stick"), "size=32g");
        if (!stick->Mounted()) GTEST_SKIP() << "this machine does not let the test mount a tmpfs";
        fake.AddDrive({.name = "sdb",
                       .mountPoint = root.Join("stick"),
                       .size = uint64_t(32) << 30,
                       .label = QStringLiteral("CAR")});
        root.WriteFile(QStringLiteral("Tarn/流行金曲/%1.mp3").arg(kLongSong).toUtf8(), QByteArray(3 << 20, 'x'));
        for (int i = 1; i <= 30; ++i)
            root.MakeSized(QStringLiteral("Tarn/流行金曲/Track %1.mp3").arg(i, 2, 10, QChar('0')).toUtf8(),
                           qint64(i) * 397 * 1024);
        root.MakeFolder(QStringLiteral("Tarn/%1").arg(kLongCategory).toUtf8());
        root.MakeFolder("Tarn/儿歌");
        english = QString::fromLatin1(GetParam()) == QLatin1String("en");
        ApplyLanguage(english ? QStringList{"en-US"} : QStringList{});
        OpenWindow();
    }
    void TearDown() override {
        WindowFixture::TearDown();
        ApplyLanguage({});
        stick.reset();
    }

    // Saves the window as the README shows it, when screenshots are asked for.
    void Shot(const QString& name) {
        const QString folder = qEnvironmentVariable("TARN_SCREENSHOTS");
        if (folder.isEmpty()) return;
        QToolTip::hideText();
        QTest::qWait(100);
        window->grab().save(folder + QLatin1Char('/') + name +
                            (english ? QStringLiteral("-en.png") : QStringLiteral(".png")));
    }

    // Every file of 流行金曲 found and ticked.
    void FindAll() {
        QTest::mouseClick(ui->sourceList->viewport(), Qt::LeftButton, {},
                          RowCentre(ui->sourceList, int(RowTexts(ui->sourceList).indexOf(QStringLiteral("流行金曲")))));
        const QString caption = ui->searchButton->text();  // again once the search has ended, in either language
        ui->searchButton->click();
        ASSERT_TRUE(WaitUntil([&] { return ui->searchButton->text() == caption; }));
        ui->selectAllButton->click();
        WaitUntil([&] { return ui->sourceList->verticalScrollBar()->isVisible(); });
    }

    std::unique_ptr<TmpfsMount> stick;
    bool english = false;
};

TEST_P(Fit, DriveRowsAndLongNamesFitTheListOrAreCutInTheMiddleWithTheWholeInTheTooltip) {
    ASSERT_EQ(ui->destinationList->Rows().Count(), 1);
    const QString row = ui->destinationList->Rows().Text(0);
    ASSERT_TRUE(row.endsWith(QStringLiteral(" / 32.00G)"))) << row.toStdString();
    const QString tip = RestOn(ui->destinationList, 0);
    EXPECT_TRUE(tip.startsWith(row + QLatin1Char('\n'))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("CAR"))) << "the drive's own tooltip follows";
    EXPECT_FALSE(ui->destinationList->horizontalScrollBar()->isVisible());
    QTest::mouseClick(ui->destinationList->viewport(), Qt::LeftButton, {}, RowCentre(ui->destinationList, 0));

    ui->destinationKind[1]->click();
    ASSERT_EQ(RowTexts(ui->destinationList),
              (QStringList{kLongCategory, QStringLiteral("儿歌"), QStringLiteral("流行金曲")}));
    EXPECT_EQ(RestOn(ui->destinationList, 0), kLongCategory);
    EXPECT_EQ(RestOn(ui->destinationList, 1), QString()) << "a name that fits needs no tooltip";
    EXPECT_FALSE(ui->destinationList->horizontalScrollBar()->isVisible());
    QTest::mouseClick(ui->destinationList->viewport(), Qt::LeftButton, {}, RowCentre(ui->destinationList, 0));
    Shot(QStringLiteral("folders"));
}

TEST_P(Fit, AFoundFilesSizeStaysLeftOfTheVerticalScrollBar) {
    FindAll();
    ASSERT_EQ(ui->sourceList->Rows().Count(), 31);
    ASSERT_TRUE(ui->sourceList->verticalScrollBar()->isVisible());
    const QFontMetrics metrics(ui->sourceList->font());
    // The widest size after the bar, " 999.99 M" (its trailing spaces may go), ends inside the list.
    const int row = 1;  // "Track 01.mp3"
    const int bar = FirstBar(ui->sourceList, row);
    ASSERT_GT(bar, 0);
    EXPECT_LE(bar + metrics.horizontalAdvance(QStringLiteral("| 999.99 M")), ui->sourceList->viewport()->width());

    // The name that fills its whole field is cut short there, and its tooltip has it whole.
    ASSERT_TRUE(ShownPath(ui->sourceList, 0).endsWith((kLongSong + QStringLiteral(".mp3")).toUtf8()));
    EXPECT_EQ(FirstBar(ui->sourceList, 0, bar - 4), bar) << "its size lines up with the others";
    EXPECT_TRUE(RestOn(ui->sourceList, 0).contains(kLongSong + QStringLiteral(".mp3")))
        << RestOn(ui->sourceList, 0).toStdString();

    QTest::mouseClick(ui->destinationList->viewport(), Qt::LeftButton, {}, RowCentre(ui->destinationList, 0));
    Shot(QStringLiteral("window"));
}

// The window keeps its size: the window manager is told it cannot grow and has no maximise button.
TEST_P(Fit, TheWindowOffersNoMaximiseButton) {
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window->windowFlags() & Qt::CustomizeWindowHint) << "without it the desktop adds its own buttons";
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
}

INSTANTIATE_TEST_SUITE_P(Languages, Fit, ::testing::Values("zh", "en"));
}  // namespace
