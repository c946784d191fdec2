#pragma once
#include <QByteArray>

// The names in Tarn's staging place at a destination root, and nothing else: a copy run's
// lock "<run>.lock" and its temporaries "<run>-<n>.part", run being 16 lowercase hex digits
// and n a number in plain decimal. Anything not of exactly this form is never Tarn's.
namespace stagingnames {

constexpr char kFolder[] = ".tarn-staging";

QByteArray NewRun();  // random
QByteArray LockOf(const QByteArray& run);
QByteArray TempOf(const QByteArray& run, quint64 n);

enum class Kind { None, Lock, Temp };
struct Parsed {
    Kind kind = Kind::None;
    QByteArray run;
};
Parsed Parse(const QByteArray& name);

}  // namespace stagingnames
