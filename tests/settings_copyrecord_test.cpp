// The copy record's file: what a spreadsheet opens, one line a stick, written by many sticks' writers at once.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <thread>
#include <vector>

#include "settings/copyrecord.h"
#include "support/filefixtures.h"
#include "support/tempfolder.h"

namespace {
// The UTF-8 byte-order mark: the first three bytes of the head, and the start of a record a
// spreadsheet saved.
const QByteArray kBom("\xEF\xBB\xBF");

// One filled-in record shared by the tests. Its outcome is left unset, and the expected lines show
// it as "完成", the same word StickOutcome::Done gets below.
StickRecord Sample() {
    StickRecord record;
    record.time = QDateTime(QDate(2026, 3, 7), QTime(9, 5, 1));
    record.letter = QLatin1Char('E');
    record.label = QStringLiteral("歌曲");
    record.uuid = QStringLiteral("1A2B-3C4D");
    record.serial = QStringLiteral("0401A1B2");
    record.model = QStringLiteral("Cruzer Blade");
    record.size = 16'008'609'792;
    record.copied = 12;
    record.present = 3;
    record.failed = 0;
    record.verified = 12;
    return record;
}

// The record file's path inside a temp folder, with the name encoded as the file system expects.
QByteArray RecordPath(const TempFolder& folder) { return folder.Join(QFile::encodeName(CopyRecordName())); }

TEST(CopyRecordFile, AStickIsOneLineOfTwelveColumnsUnderANamedHead) {
    // The head is the BOM, then twelve column names joined by commas, then CRLF.
    EXPECT_EQ(CopyRecordHead(),
              kBom + QStringLiteral("时间,盘符,卷标,文件系统UUID,序列号,型号,容量(字节),已复制,已存在,"
                                    "失败,已校验,结果\r\n")
                         .toUtf8());
    // Traced from Sample: letter 'E' is written as "E:" and the size as plain digits with no
    // separators. The counts follow in the order copied, present, failed, verified, then the
    // outcome word, and the line ends in CRLF like the head.
    EXPECT_EQ(
        CopyRecordLine(Sample()),
        QStringLiteral("2026-03-07 09:05:01,E:,歌曲,1A2B-3C4D,0401A1B2,Cruzer Blade,16008609792,12,3,0,12,完成\r\n")
            .toUtf8());
}

// A label, serial or model comes from the stick: it never splits a line or a column, and a
// spreadsheet never runs it as a formula.
TEST(CopyRecordFile, TextFromTheStickStaysOneFieldAndNeverAFormula) {
    // Each case sets the text in both label and model and gives the field expected for it. A
    // comma, quote or line break wraps the field in double quotes and doubles any quote in it. A
    // leading =, +, - or @ gets a single quote in front. "=1,2" needs both, with the quote inside
    // the double quotes, and an empty text stays empty.
    struct Case {
        QString label;
        QString field;
    } cases[] = {
        {QStringLiteral("A,B"), QStringLiteral("\"A,B\"")},
        {QStringLiteral("say \"hi\""), QStringLiteral("\"say \"\"hi\"\"\"")},
        {QStringLiteral("two\r\nlines"), QStringLiteral("\"two\r\nlines\"")},
        {QStringLiteral("=HYPERLINK(1)"), QStringLiteral("'=HYPERLINK(1)")},
        {QStringLiteral("+1"), QStringLiteral("'+1")},
        {QStringLiteral("-1"), QStringLiteral("'-1")},
        {QStringLiteral("@SUM(A1)"), QStringLiteral("'@SUM(A1)")},
        {QStringLiteral("=1,2"), QStringLiteral("\"'=1,2\"")},
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        StickRecord record = Sample();
        record.label = c.label;
        record.model = c.label;
        const QString line = QString::fromUtf8(CopyRecordLine(record));
        // %1 fills both the label and the model column, so each case checks that both fields are
        // escaped alike.
        EXPECT_EQ(line, QStringLiteral("2026-03-07 09:05:01,E:,%1,1A2B-3C4D,0401A1B2,%1,16008609792,12,3,0,12,完成\r\n")
                            .arg(c.field))
            << c.label.toStdString();
    }
}

TEST(CopyRecordFile, EachOutcomeHasItsWord) {
    // The word is the last column, so it is checked as the line's tail ",word\r\n".
    const std::pair<StickOutcome, QString> cases[] = {
        {StickOutcome::Done, QStringLiteral("完成")},
        {StickOutcome::FilesFailed, QStringLiteral("文件失败")},
        {StickOutcome::Full, QStringLiteral("已满")},
        {StickOutcome::Pulled, QStringLiteral("已拔出")},
        {StickOutcome::Counterfeit, QStringLiteral("扩容盘")},
        {StickOutcome::Mismatch, QStringLiteral("校验失败")},
        {StickOutcome::StagingNotFolder, QStringLiteral("暂存文件夹被占用")},
        {StickOutcome::Stopped, QStringLiteral("已停止")},
    };
    for (const auto& [outcome, word] : cases) {
        StickRecord record = Sample();
        record.outcome = outcome;
        EXPECT_TRUE(QString::fromUtf8(CopyRecordLine(record)).endsWith(QStringLiteral(",") + word + "\r\n"))
            << word.toStdString();
    }
}

// Ten sticks ending at once: the head once, then ten whole lines, none lost or mixed.
TEST(CopyRecordFile, ManyWritersAtOnceAddWholeLinesUnderOneHead) {
    TempFolder folder;
    std::vector<std::thread> writers;
    // Ten threads append at once, with letters D through M (u'D' + i for i 0..9). Each expects 0,
    // while the failures below come back as errno values such as ELOOP and EISDIR.
    for (int i = 0; i < 10; ++i)
        writers.emplace_back([&folder, i] {
            StickRecord record = Sample();
            record.letter = QChar(u'D' + i);
            EXPECT_EQ(AppendCopyRecord(folder.Path(), record), 0);
        });
    for (std::thread& writer : writers) writer.join();
    // One more append after all threads have joined shows that a file made by concurrent writers
    // still takes a later line under its single head.
    StickRecord later = Sample();
    later.letter = QLatin1Char('Z');
    EXPECT_EQ(AppendCopyRecord(folder.Path(), later), 0);

    const QByteArray bytes = ReadBytes(RecordPath(folder));
    ASSERT_TRUE(bytes.startsWith(CopyRecordHead()));
    // Splitting on '\n' leaves the '\r' on each line and an empty piece after the last newline,
    // which takeLast removes and checks.
    QList<QByteArray> lines = bytes.mid(CopyRecordHead().size()).split('\n');
    ASSERT_EQ(lines.takeLast(), QByteArray());
    ASSERT_EQ(lines.size(), 11);
    QList<QByteArray> letters;
    for (const QByteArray& line : lines) {
        StickRecord record = Sample();
        // Offset 20 is the drive letter: "2026-03-07 09:05:01" is 19 characters, then the comma at
        // 19. Each line is rebuilt from Sample with that letter, so a line mixed from two writers
        // would not match.
        record.letter = QChar::fromLatin1(line.at(20));
        EXPECT_EQ(line + '\n', CopyRecordLine(record));
        letters << line.mid(20, 1);
    }
    // Sorting removes the arbitrary write order. Eleven distinct letters, each present once, means
    // no line was lost or doubled.
    std::sort(letters.begin(), letters.end());
    EXPECT_EQ(letters, (QList<QByteArray>{"D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "Z"}));
}

// A record the user keeps (opened and saved by a spreadsheet, BOM and all) only grows.
TEST(CopyRecordFile, AnExistingRecordIsAddedToNeverRewritten) {
    TempFolder folder;
    // This head differs from CopyRecordHead, so a head added again or a rewritten file would show
    // in the bytes.
    const QByteArray kept = kBom + "时间,盘符\r\nold line\r\n";
    folder.WriteFile(QFile::encodeName(CopyRecordName()), kept);
    EXPECT_EQ(AppendCopyRecord(folder.Path(), Sample()), 0);
    EXPECT_EQ(ReadBytes(RecordPath(folder)), kept + CopyRecordLine(Sample()));
}

// Only a plain file in the folder is written: a link is not followed, a pipe not waited on.
TEST(CopyRecordFile, WhatIsNoPlainFileIsLeftAloneWithItsReason) {
    TempFolder folder;
    TempFolder elsewhere;
    const QByteArray path = RecordPath(folder);
    const QByteArray target = elsewhere.Join("target.csv");
    // A dangling link whose target lies in another folder. ELOOP, with the target still missing,
    // shows the link was not followed.
    ASSERT_EQ(symlink(target.constData(), path.constData()), 0);
    EXPECT_EQ(AppendCopyRecord(folder.Path(), Sample()), ELOOP);
    EXPECT_FALSE(QFile::exists(QFile::decodeName(target)));
    ASSERT_EQ(unlink(path.constData()), 0);

    // A FIFO at the record's path must give some nonzero result instead of blocking while it waits
    // for a reader.
    ASSERT_EQ(mkfifo(path.constData(), 0644), 0);
    EXPECT_NE(AppendCopyRecord(folder.Path(), Sample()), 0);
    ASSERT_EQ(unlink(path.constData()), 0);

    // A folder with the record's name gives EISDIR, and a folder that does not exist gives some
    // nonzero error.
    folder.MakeFolder(QFile::encodeName(CopyRecordName()));
    EXPECT_EQ(AppendCopyRecord(folder.Path(), Sample()), EISDIR);
    EXPECT_NE(AppendCopyRecord(folder.Path() + "/missing", Sample()), 0);
}
}  // namespace
