/*
 * Turns a copy report into the final message's MP3 lines: a count of converted files, then a
 * heading and up to ten names of sources that failed as unconvertible.
 */
#include "window/mp3texts.h"

#include <QCoreApplication>
#include <QFile>

#include <set>

namespace {
// The message names this many at most; the details list every one.
constexpr int kNamedAtMost = 10;

// A std::set across all destinations, so a source that failed on several drives is named once,
// with names ordered by their bytes.
std::set<QByteArray> Unconvertible(const CopyReport& report) {
    std::set<QByteArray> sources;
    for (const DestinationReport& destination : report.destinations)
        for (const NotCopied& failed : destination.failed)
            if (failed.failure.kind == FailKind::Unconvertible) sources.insert(failed.source);
    return sources;
}
}  // namespace

QStringList Mp3EndLines(const CopyReport& report) {
    QStringList lines;
    if (report.converted > 0)
        lines << QCoreApplication::translate("Mp3Texts", "%n个文件已转换为MP3", nullptr, report.converted);
    const std::set<QByteArray> failed = Unconvertible(report);
    if (failed.empty()) return lines;
    lines << QCoreApplication::translate("Mp3Texts", "以下文件无法转换：文件已损坏或格式不受支持");
    int named = 0;
    for (const QByteArray& source : failed) {
        // named is compared before it is incremented: with 12 failures, ten names are listed, then
        // the eleventh pass adds the ellipsis and stops; exactly ten failures get no ellipsis.
        if (named++ == kNamedAtMost) {
            lines << QStringLiteral("  …");
            break;
        }
        // Only the part after the last '/' is shown; with no slash, lastIndexOf gives -1 and
        // mid(0) keeps the whole name.
        lines << QStringLiteral("  ") + QFile::decodeName(source.mid(source.lastIndexOf('/') + 1));
    }
    return lines;
}
