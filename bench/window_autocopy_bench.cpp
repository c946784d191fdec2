// Automatic copying through the real window (offscreen) onto slow FUSE sticks (4 MB/s): ten
// sticks plugged in 0.5 s apart (the stand-in UDisks2 lists one more each time) against one stick
// alone, each stick taking 12 MiB in four songs, written, read back and ejected. Times from the
// first stick plugged in until the last is ejected; the goal is ten within 1.1x (one + 4.5 s).
// Runs as root (FUSE).
//   window_autocopy_bench [runs, default 3] [sticks, default 10] [MiB, default 12]

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "settings/programfolder.h"
#include "sides.h"
#include "support/fakeudisks.h"
#include "support/fakeudisks_eject.h"
#include "support/searchwait.h"
#include "support/slowstick.h"
#include "support/tempfolder.h"
#include "support/waituntil.h"
#include "support/windowcontrols.h"
#include "window/checkrowlist.h"
#include "window/mainwindow.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr qint64 kRate = 4'000'000;
constexpr int kPlugApartMs = 500;
constexpr int kSongs = 4;

// The window with every song found and ticked, and automatic copying turned on.
struct ReadyWindow {
    MainWindow window;
    WindowControls ui{&window};

    ReadyWindow() {
        window.show();
        const auto source = [&] {
            for (int i = 0; i < ui.sourceList->Rows().Count(); ++i)
                if (ui.sourceList->Rows().Text(i).startsWith(QStringLiteral("src"))) return i;
            return -1;
        };
        WaitUntil([&] { return source() >= 0; });  // the category folders are listed beside the window
        if (!ui.sourceList->Rows().Ticked(source())) ClickRow(ui.sourceList, source());  // ticked as last left
        ui.searchButton->click();
        WaitForSearchEnd(ui.searchButton);
        ui.selectAllButton->click();
        auto* autoCopy = window.findChild<QAction*>(QStringLiteral("AutoCopy"));
        autoCopy->trigger();
        if (!autoCopy->isChecked()) {
            std::fprintf(stderr, "automatic copying did not turn on: %s\n", qPrintable(ui.statusLine->text()));
            std::exit(1);
        }
    }
};

// Plugs count sticks in, kPlugApartMs apart, and waits until every one is ejected: seconds from
// the first plugged in.
double TimeSticks(int count) {
    FakeUdisks& fake = FakeUdisks::Instance();
    fake.Reset();
    std::vector<std::unique_ptr<SlowStick>> sticks;
    for (int i = 0; i < count; ++i) {
        sticks.push_back(std::make_unique<SlowStick>(kRate));
        if (!sticks.back()->Mounted()) {
            std::fprintf(stderr, "no FUSE stick: %s\n", qPrintable(sticks.back()->Error()));
            std::exit(1);
        }
    }
    ReadyWindow ready;
    const QString done = QStringLiteral("自动复制：已完成 %1 个，正在复制 0 个").arg(count);
    int plugged = 0;
    const auto plug = [&] {
        const QString block = fake.AddDrive(
            {.name = QStringLiteral("sd%1").arg(QChar(u'b' + plugged)), .mountPoint = sticks[size_t(plugged)]->Path()});
        fakeeject::AddEjectMethods(block);
        ++plugged;
    };
    QTimer next;
    next.setInterval(kPlugApartMs);
    QObject::connect(&next, &QTimer::timeout, [&] {
        if (plugged < count) plug();
        if (plugged == count) next.stop();
    });
    const auto start = Clock::now();
    plug();
    next.start();
    if (!WaitUntil([&] { return ready.ui.statusLine->text() == done; }, 600000))
        std::fprintf(stderr, "not done: %s\n", qPrintable(ready.ui.statusLine->text()));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ready.window.findChild<QAction*>(QStringLiteral("AutoCopy"))->trigger();  // off, so the window closes freely
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int count = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    const int mib = argc > 3 ? std::max(1, std::atoi(argv[3])) : 12;
    FakeUdisks::Instance();
    TempFolder root;
    const QByteArray program = root.Join("Tarn");
    root.MakeFolder("Tarn/src");
    for (int i = 0; i < kSongs; ++i)
        root.WriteFile("Tarn/src/song" + QByteArray::number(i) + ".mp3",
                       QByteArray(qsizetype(mib) * (1 << 20) / kSongs, char('a' + i)));
    SetProgramFolder(program);

    std::vector<Side> sides;
    sides.emplace_back(std::to_string(count) + " sticks, 0.5 s apart", [&] { return TimeSticks(count); });
    sides.emplace_back("one stick", [] { return TimeSticks(1); });
    RunInterleaved(sides, runs);
    std::printf("%d MiB onto each stick at 4 MB/s, read back and ejected:\n", mib);
    for (const Side& side : sides) PrintSide(side);
    const double plugging = (count - 1) * kPlugApartMs / 1000.0;
    std::printf("  %s / (one stick + %.1f s of plugging): %.2f (goal <= 1.10)\n", sides[0].name.c_str(), plugging,
                Median(sides[0].seconds) / (Median(sides[1].seconds) + plugging));
    return 0;
}
