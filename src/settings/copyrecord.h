#pragma once
#include <QByteArray>
#include <QChar>
#include <QDateTime>
#include <QString>

#include <cstdint>

// The record of the sticks copies wrote to: 复制记录.csv in the program folder, one line a
// stick, kept for the shop's books. UTF-8 with a byte-order mark and CRLF line ends, so that a
// spreadsheet in a Chinese locale opens it as it is.

// How the copy onto a stick ended.
enum class StickOutcome {
    Done,              // every file is there
    FilesFailed,       // some files could not be written
    Full,              // it ran out of room
    Pulled,            // it was pulled out or swapped during the copy
    Counterfeit,       // it holds less than it claims
    Mismatch,          // a file read back other bytes
    StagingNotFolder,  // its root holds something else under the staging folder's name
    Stopped,           // the copy was stopped before every file was written
};

struct StickRecord {
    QDateTime time;
    QChar letter;
    QString label;
    QString uuid;  // of its file system
    QString serial;
    QString model;
    uint64_t size = 0;  // bytes
    int copied = 0;
    int present = 0;  // already there
    int failed = 0;
    int verified = 0;
    StickOutcome outcome = StickOutcome::Done;
};

// The file's name in the program folder.
QString CopyRecordName();
// What a new file starts with: the byte-order mark and the line of column names.
QByteArray CopyRecordHead();
// One stick's line, ending in CRLF.
QByteArray CopyRecordLine(const StickRecord& record);
// Adds the stick's line to the record in folder, making the file (with its head) when it is not
// there or empty. Lines from several threads never mix. 0, or the errno of the failed step.
int AppendCopyRecord(const QByteArray& folder, const StickRecord& record);
