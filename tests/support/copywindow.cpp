/*
 * Test helpers that drive the copy window as a user would and note what it shows. BarLog and
 * StatusLog collect the progress bar's drawn widths and the status line's texts over time.
 * CopyAnswering clicks copy, waits for the end and hands each message box to a callback that must
 * close it. The CopyWindow fixture makes category folders, source files and sticks, searches and
 * ticks, copies, and reads the copy record back. A test adds sticks and sources before OpenWindow,
 * then searches, ticks sticks and copies, in the order TwoSticksReady follows.
 */
#include "support/copywindow.h"

#include <QAbstractButton>
#include <QEvent>
#include <QRegularExpression>
#include <algorithm>

#include "drives/drives.h"
#include "settings/copyrecord.h"
#include "support/filefixtures.h"
#include "support/modal.h"
#include "support/searchwait.h"

const QString kAllCopied = QStringLiteral("复制完成！");

QString SomeFailed(int n) { return QStringLiteral("复制完成，其中%1个文件复制失败！").arg(n); }

// The current width is noted at once, then again after each paint of the bar.
BarLog::BarLog(const WindowControls& ui) : strip_(ui.progressStrip) {
    Look();
    ui.progressBar->installEventFilter(this);
}

const std::vector<int>& BarLog::Seen() {
    Look();
    return widths;
}

bool BarLog::eventFilter(QObject*, QEvent* event) {
    // The width is read on a zero timer, which runs after the paint event has been handled.
    // Returning false lets the paint go on.
    if (event->type() == QEvent::Paint) QTimer::singleShot(0, this, [this] { Look(); });
    return false;
}

void BarLog::Look() {
    const int width = ShownBarWidth(strip_);
    // Only changes are kept, so many paints at one width add one entry.
    if (widths.empty() || widths.back() != width) widths.push_back(width);
}

StatusLog::StatusLog(QLabel* line) {
    texts << line->text();
    // The label is polled every 5 ms and only changes are appended. A text shown for less than one
    // poll can be missed.
    QObject::connect(&timer_, &QTimer::timeout, [this, line] {
        if (texts.back() != line->text()) texts << line->text();
    });
    timer_.start(5);
}

void ClickButton(QMessageBox* box, const QString& text) {
    // Takes the first button whose text matches exactly, mnemonic ampersand included.
    for (QAbstractButton* button : box->buttons())
        if (button->text() == text) return button->click();
    ADD_FAILURE() << "no button " << text.toStdString();
}

void CopyAnswering(const WindowControls& ui, const std::function<void(QMessageBox*)>& answer) {
    // The click and the wait run as the first lambda. The second receives each modal widget
    // reported meanwhile, and anything that is not a QMessageBox fails the test.
    RespondToModals(
        [&] {
        ui.copyButton->click();
        WaitForCopyEnd(ui);
        },
        [&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr) << "a " << modal->metaObject()->className() << " instead of a message";
        answer(box);
    });
}

QStringList CopyClosingEach(const WindowControls& ui) {
    QStringList texts;
    CopyAnswering(ui, [&](QMessageBox* box) {
        texts << box->text();
        // Each box is closed by whatever its first button is.
        box->buttons().first()->click();
    });
    return texts;
}

void CopyWindow::SetUp() {
    WindowFixture::SetUp();
    for (const char* folder : {"来源", "流行金曲", "经典老歌"}) root.MakeFolder(QByteArray("Tarn/") + folder);
}

QByteArray CopyWindow::Source(const QByteArray& rel, const QByteArray& content) {
    // Writes under root's "Tarn" folder but returns the InProgram path, so here "Tarn" is the
    // program folder.
    root.WriteFile("Tarn/来源/" + rel, content);
    return InProgram("来源/" + rel);
}

QByteArray CopyWindow::AddStick(const char* name) {
    // Adds a drive with that name through FakeUdisks and keeps its block object path in blocks.
    // Returns the mount point FakeUdisks recorded for it.
    const QString block = fake.AddDrive({.name = QString::fromLatin1(name)});
    blocks.push_back(block);
    return fake.MountPoint(block);
}

int CopyWindow::RowStartingWith(CheckRowList* list, const QString& start) {
    for (int i = 0; i < list->Rows().Count(); ++i)
        if (list->Rows().Text(i).startsWith(start)) return i;
    // With no match the failure is recorded and row 0 returned, so the test goes on.
    ADD_FAILURE() << "no row " << start.toStdString();
    return 0;
}

void CopyWindow::SearchAndTickAll() {
    ClickRow(ui->sourceList, RowStartingWith(ui->sourceList, QStringLiteral("来源")));
    // The search click must show no message box.
    ASSERT_EQ(ExpectMessage([&] { ui->searchButton->click(); }), QStringList());
    WaitForSearchEnd(ui->searchButton);
    // Checked before selectAll, since ShowsSources clicks copy and its expected message needs a
    // list of found files.
    ASSERT_FALSE(ShowsSources(*ui));
    ui->selectAllButton->click();
}

void CopyWindow::TickFolder(const char* name) {
    ClickRow(ui->destinationList, RowStartingWith(ui->destinationList, QString::fromUtf8(name)));
}

void CopyWindow::TickStick(const QByteArray& mountPoint) {
    const int row = DriveRowAt(ui->destinationList, mountPoint);
    // With no row at that mount point, the failure is recorded and nothing is clicked.
    if (row < 0) return ADD_FAILURE() << "no drive at " << mountPoint.toStdString();
    ClickRow(ui->destinationList, row);
}

std::pair<QByteArray, QByteArray> CopyWindow::TwoSticksReady() {
    const QByteArray d = AddStick("sdb");
    const QByteArray e = AddStick("sdc");
    Source("a.mp3", "a");
    Source("b.mp3", "b");
    OpenWindow();
    SearchAndTickAll();
    TickStick(d);
    TickStick(e);
    return {d, e};
}

void CopyWindow::WaitForCopyEnd() {
    ::WaitForCopyEnd(*ui);
    // The copy has ended only when the button is back to its idle caption.
    ASSERT_EQ(ui->copyButton->text(), QStringLiteral("复制(&C)"));
}

AtMessage CopyWindow::Copy() {
    AtMessage seen;
    CopyAnswering(*ui, [&](QMessageBox* box) {
        seen.texts.append(box->text());
        seen.details.append(box->detailedText());
        // The window's state is taken while the box is open, before it is closed.
        seen.barWidth = ShownBarWidth(ui->progressStrip);
        seen.sourceListEnabled = ui->sourceList->isEnabled();
        // The space question is answered "write what fits"; any other box closed.
        for (QAbstractButton* button : box->buttons())
            if (button->text() == QStringLiteral("仍然复制(&Y)")) return button->click();
        box->buttons().first()->click();
    });
    EXPECT_EQ(ui->copyButton->text(), QStringLiteral("复制(&C)"));
    return seen;
}

void CopyWindow::ExpectIdle() {
    EXPECT_TRUE(ui->sourceList->isEnabled());
    EXPECT_EQ(ShownBarWidth(ui->progressStrip), 1);
}

QStringList CopyWindow::RecordLines() const {
    const QByteArray bytes = ReadBytes(InProgram(QFile::encodeName(CopyRecordName())));
    EXPECT_TRUE(bytes.startsWith(CopyRecordHead()));
    // Splitting on CRLF leaves an empty piece after the last line, which is removed and checked.
    QStringList lines = QString::fromUtf8(bytes.mid(CopyRecordHead().size())).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.takeLast(), QString());
    for (QString& line : lines) {
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d,")).match(line).hasMatch())
            << line.toStdString();
        // The time column is dropped so lines compare without the clock. They are then sorted,
        // since sticks finish in any order.
        line = line.section(QLatin1Char(','), 1);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}
