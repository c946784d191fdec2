// Times reads and writes of the settings file: a typical small one, one near the size limit,
// and one over it (which must be turned away quickly).
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

#include "settings/config.h"
#include "settings/programfolder.h"

namespace {
const QString kKey = QStringLiteral("扩展名");
const QString kList = QStringLiteral(".mp4.3gp.avi.wma.wmv.wav.mid.ra.rm.ram.rmvb.mgp.mpeg.mpe.mov");

// Writes the bytes as Tarn.ini in the temporary folder, which main also sets as the program
// folder.
void Store(const QTemporaryDir& dir, const QByteArray& bytes) {
    QFile file(dir.filePath("Tarn.ini"));
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

// Runs step once per round, passing the round's index, and prints the mean time per round: 2000
// rounds taking 50 ms in all print 0.025 ms each.
void Time(const char* what, int rounds, const std::function<void(int)>& step) {
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i) step(i);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    std::printf("%-44s %6d rounds  %9.3f ms each\n", what, rounds, ms / rounds);
}

// Odd rounds write kList and even rounds kList plus ".flac", so each write changes the stored
// value instead of repeating it.
QString Alternate(int i) { return i % 2 ? kList : kList + ".flac"; }
}  // namespace

int main() {
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    SetProgramFolder(QFile::encodeName(dir.path()));

    const QByteArray small = "; Tarn\n[other]\na=1\n[config]\n扩展名=" + kList.toUtf8() + "\n";
    Store(dir, small);
    Time("read, small UTF-8 file", 2000, [](int) { ReadConfig(kKey); });
    Time("write, small UTF-8 file (fsync, rename)", 200, [](int i) { WriteConfig(kKey, Alternate(i)); });

    const QByteArray gbk = "[config]\r\n\xC0\xA9\xD5\xB9\xC3\xFB=.mp3\xD6\xD0\r\n";
    Store(dir, gbk);
    Time("read, small code page 936 file", 2000, [](int) { ReadConfig(kKey); });

    // Each filler line is 63 bytes ("; ", 60 letters, newline), so 16,000 lines come to 1,008,000
    // bytes before the section.
    const QByteArray filler = ("; " + QByteArray(60, 'y') + "\n").repeated(16000);  // about 1 MB
    Store(dir, filler + "[config]\n扩展名=.mp3\n");
    Time("read, 1 MB file, key at the end", 50, [](int) { ReadConfig(kKey); });
    Time("write, 1 MB file, key at the end", 20, [](int i) { WriteConfig(kKey, Alternate(i)); });

    // 8 << 20 is 8 MiB of one byte repeated, with no section or key in it.
    Store(dir, QByteArray(8 << 20, 'z'));
    Time("read, 8 MB file (over the limit)", 2000, [](int) { ReadConfig(kKey); });
    return 0;
}
