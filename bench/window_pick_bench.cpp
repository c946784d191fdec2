// Ticks the files of one folder of 100,000 found files through the found list's menu, and all
// rows with select-all, turn by turn in one run: from the key that chooses the command (or the
// click on the button) until the list and the status line are drawn again. Prints the medians
// and ranges and their ratio (goal: the menu at most what select-all takes).
//   window_pick_bench [work folder, default /var/tmp] [runs, default 15] [files, default 100000]

#define QTEST_QPA_MOUSE_HANDLING  // clicks go through the window, so a right click opens the menu
#include <fcntl.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "median.h"
#include "settings/programfolder.h"
#include "support/searchwait.h"
#include "support/windowcontrols.h"
#include "window/checkrowlist.h"
#include "window/mainwindow.h"

namespace {
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Everything the command changed, drawn.
void Drawn(const WindowControls& ui) {
    QApplication::processEvents();
    ui.sourceList->viewport()->repaint();
    ui.statusLine->repaint();
}

double TimeSelectAll(const WindowControls& ui) {
    const auto start = Clock::now();
    QTest::mouseClick(ui.selectAllButton, Qt::LeftButton);
    Drawn(ui);
    return Seconds(start);
}

// Right-clicks a row, and once the menu shows, times its first command chosen with its key.
double TimeFolderCommand(const WindowControls& ui, int row) {
    Clock::time_point start{};
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible()) return;
        poll.stop();
        start = Clock::now();
        QTest::keyClick(menu, Qt::Key_F);
    });
    poll.start();
    CheckRowList* list = ui.sourceList;
    const QModelIndex at = list->Rows().index(row);
    // The view lays out its rows in batches; it can scroll to a row only once it has laid it out.
    for (int i = 0; i < 100000 && !list->viewport()->rect().contains(list->visualRect(at).center()); ++i) {
        QApplication::processEvents();
        list->scrollTo(at);
    }
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, list->visualRect(at).center());
    Drawn(ui);
    return Seconds(start);
}

void MakeFiles(const QByteArray& folder, int count) {
    QDir().mkpath(QFile::decodeName(folder));
    for (int i = 0; i < count; ++i) {
        const QByteArray path = folder + "/" + QByteArray::number(i).rightJustified(6, '0') + " 歌.mp3";
        const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) close(fd);
    }
}
}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QByteArray base = argc > 1 ? argv[1] : "/var/tmp";
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;
    const int count = argc > 3 ? std::max(1, std::atoi(argv[3])) : 100000;
    const QByteArray program = base + "/tarn-pick-bench";
    QDir(QFile::decodeName(program)).removeRecursively();
    MakeFiles(program + "/专辑", count);
    SetProgramFolder(program);
    MainWindow window;
    WindowControls ui(&window);
    window.show();
    if (!QTest::qWaitForWindowActive(&window)) return std::fprintf(stderr, "the window never became active\n"), 1;
    ClickRow(ui.sourceList, 0);
    ui.searchButton->click();
    WaitForSearchEnd(ui.searchButton);
    if (ui.sourceList->Rows().Count() != count)
        return std::fprintf(stderr, "found %d\n", ui.sourceList->Rows().Count()), 1;

    std::vector<double> menu, all;
    for (int run = 0; run < runs; ++run) {
        menu.push_back(TimeFolderCommand(ui, count / 2));
        if (ui.sourceList->Rows().TickedCount() != count) return std::fprintf(stderr, "the menu ticked no folder\n"), 1;
        QTest::mouseClick(ui.selectAllButton, Qt::LeftButton);  // every row was ticked: this clears them
        all.push_back(TimeSelectAll(ui));
        QTest::mouseClick(ui.selectAllButton, Qt::LeftButton);  // none ticked again
        if (ui.sourceList->Rows().TickedCount() != 0) return std::fprintf(stderr, "rows left ticked\n"), 1;
    }
    const auto [mMin, mMax] = std::minmax_element(menu.begin(), menu.end());
    const auto [aMin, aMax] = std::minmax_element(all.begin(), all.end());
    std::printf(
        "%d rows of one folder: menu %.2f ms (%.2f-%.2f), select-all %.2f ms (%.2f-%.2f), ratio %.2f "
        "(goal <= 1.00)\n",
        count, Median(menu) * 1e3, *mMin * 1e3, *mMax * 1e3, Median(all) * 1e3, *aMin * 1e3, *aMax * 1e3,
        Median(menu) / Median(all));
    QDir(QFile::decodeName(program)).removeRecursively();
    return 0;
}
