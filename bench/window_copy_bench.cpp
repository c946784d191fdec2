// Copies 50,000 files of 4 KiB into a category folder twice: through the real window (found,
// ticked, the copy button clicked, until the final message shows) and with the copy core alone, on the
// same disk, and prints the times and their ratio.
//   window_copy_bench [work folder on a real disk, default /var/tmp] [runs, default 3] [files]

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "copy/copyjob.h"
#include "median.h"
#include "settings/programfolder.h"
#include "support/searchwait.h"
#include "support/waituntil.h"
#include "support/windowcontrols.h"
#include "window/checkrowlist.h"
#include "window/mainwindow.h"

namespace {

using Clock = std::chrono::steady_clock;

int RowOf(CheckRowList* list, const QString& start) {
    for (int i = 0; i < list->Rows().Count(); ++i)
        if (list->Rows().Text(i).startsWith(start)) return i;
    return 0;
}

void Empty(const QByteArray& folder) {
    QDir(QFile::decodeName(folder)).removeRecursively();
    QDir().mkpath(QFile::decodeName(folder));
    sync();
}

// From the click on the copy button to the final message, which is closed at once.
double TimeWindow(const QByteArray& program) {
    Empty(program + "/dst");
    MainWindow window;
    WindowControls ui(&window);
    window.show();
    // The window remembers the folders ticked in the run before (Tarn.ini): a click would
    // untick it, and the search would then find no source and wait for ever.
    if (!QTest::qWaitForWindowExposed(&window)) std::exit((std::fprintf(stderr, "the window never showed\n"), 1));
    const int source = RowOf(ui.sourceList, QStringLiteral("src"));
    if (!ui.sourceList->Rows().Ticked(source)) ClickRow(ui.sourceList, source);
    if (!WaitUntil([&] { return ui.sourceList->Rows().Ticked(source); }))
        std::exit((std::fprintf(stderr, "the source folder's row could not be ticked\n"), 1));
    ui.searchButton->click();
    WaitForSearchEnd(ui.searchButton);  // the search runs beside the window; select-all waits for it
    ui.selectAllButton->click();
    ui.destinationKind[1]->click();
    ClickRow(ui.destinationList, RowOf(ui.destinationList, QStringLiteral("dst")));
    Clock::time_point end{};
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        if (box->text() != QStringLiteral("复制完成！")) std::fprintf(stderr, "%s\n", qPrintable(box->text()));
        end = Clock::now();
        box->buttons().first()->click();
    });
    poll.start(1);
    const auto start = Clock::now();
    ui.copyButton->click();
    while (ui.copyButton->text() != QStringLiteral("复制(&C)"))
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return std::chrono::duration<double>(end - start).count();
}

double TimeCore(const QByteArray& program, const std::vector<FoundFile>& files) {
    Empty(program + "/dst");
    const auto start = Clock::now();
    CopyJob job(PlanFolderCopy(files, program + "/dst"));
    job.Start();
    job.Wait();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    setvbuf(stdout, nullptr, _IOLBF, 0);  // each run as it ends, also into a log file
    const QByteArray base = argc > 1 ? argv[1] : "/var/tmp";
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const int count = argc > 3 ? std::max(1, std::atoi(argv[3])) : 50000;
    const QByteArray program = base + "/tarn-window-bench";
    QDir().mkpath(QFile::decodeName(program + "/src"));
    std::vector<FoundFile> files;
    const QByteArray block(4096, 'x');
    for (int i = 0; i < count; ++i) {
        const QByteArray path = program + "/src/f" + QByteArray::number(i) + ".mp3";
        const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || write(fd, block.constData(), block.size()) != block.size()) return 1;
        close(fd);
        files.push_back({path, block.size()});
    }
    SetProgramFolder(program);
    std::vector<double> window, core;
    for (int run = 0; run < runs; ++run) {
        window.push_back(TimeWindow(program));
        core.push_back(TimeCore(program, files));
        std::printf("  run %d: window %.2f s, core %.2f s\n", run + 1, window.back(), core.back());
    }
    const auto [wMin, wMax] = std::minmax_element(window.begin(), window.end());
    const auto [cMin, cMax] = std::minmax_element(core.begin(), core.end());
    std::printf("%d files of 4 KiB: window %.2f s (%.2f-%.2f), core %.2f s (%.2f-%.2f), ratio %.2f (goal <= 1.10)\n",
                count, Median(window), *wMin, *wMax, Median(core), *cMin, *cMax, Median(window) / Median(core));
    QDir(QFile::decodeName(program)).removeRecursively();
    return 0;
}
