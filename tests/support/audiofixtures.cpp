/*
 * Makes audio and picture files for tests by running the ffmpeg program, and reads files back
 * through ffprobe. Each helper starts its program with QProcess and waits with no time limit. It
 * counts success only as a normal exit with code 0. RunFfmpeg adds options that ignore stdin,
 * overwrite the output and print only errors, while MakeTone and MakePicture build their input
 * from lavfi generators. DecodesCleanly needs both a zero exit and no error text.
 */
#include "support/audiofixtures.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

namespace {
// Blocks until the child ends, then returns stdout followed by stderr in one buffer.
QByteArray Run(const QString& program, const QStringList& arguments, bool* ok) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(-1);
    *ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return process.readAllStandardOutput() + process.readAllStandardError();
}
}  // namespace

bool RunFfmpeg(const QStringList& arguments) {
    bool ok = false;
    Run(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-y", "-loglevel", "error"} + arguments, &ok);
    return ok;
}

bool MakeTone(const QByteArray& path, double seconds, int rate, int channels, const QStringList& tags,
              const QStringList& extra) {
    QStringList arguments{"-f",  "lavfi",
                          "-i",  QStringLiteral("sine=frequency=440:sample_rate=%1:duration=%2").arg(rate).arg(seconds),
                          "-ac", QString::number(channels)};
    for (const QString& tag : tags) arguments << "-metadata" << tag;
    return RunFfmpeg(arguments + extra + QStringList{QFile::decodeName(path)});
}

bool MakePicture(const QByteArray& path, int width, int height) {
    // Random cells: a picture that compresses as badly as a photo does.
    return RunFfmpeg({"-f", "lavfi", "-i",
                      QStringLiteral("cellauto=s=%1x%2:rule=30:random_fill_ratio=0.5").arg(width).arg(height),
                      "-frames:v", "1", "-q:v", "2", QFile::decodeName(path)});
}

// Gives ffprobe's JSON with format and streams, or an empty object when ffprobe fails.
QJsonObject Probe(const QByteArray& path) {
    bool ok = false;
    QProcess process;
    process.start(QStringLiteral("ffprobe"),
                  {"-v", "quiet", "-print_format", "json", "-show_format", "-show_streams", QFile::decodeName(path)});
    process.waitForFinished(-1);
    ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return ok ? QJsonDocument::fromJson(process.readAllStandardOutput()).object() : QJsonObject();
}

QString ProbedTag(const QJsonObject& probe, const QString& tag) {
    // Keys are compared ignoring case, so "TITLE" matches "title". The first match in the object's
    // key order wins.
    const QJsonObject tags = probe["format"].toObject()["tags"].toObject();
    for (auto it = tags.begin(); it != tags.end(); ++it)
        if (it.key().compare(tag, Qt::CaseInsensitive) == 0) return it.value().toString();
    return {};
}

bool DecodesCleanly(const QByteArray& path) {
    bool ok = false;
    // Decoding to the null muxer reads the whole file and writes nothing. With -v error, any text
    // left after trimming is an error report.
    const QByteArray errors = Run(QStringLiteral("ffmpeg"),
                                  {"-nostdin", "-v", "error", "-i", QFile::decodeName(path), "-f", "null", "-"}, &ok);
    return ok && errors.trimmed().isEmpty();
}
