/*
 * Builds and recognises the staging names. NewRun makes a random run, and LockOf and TempOf append
 * the lock suffix or "-<n>" plus the temp suffix. Parse accepts only a name that a 16-character
 * run followed by exactly one of those two forms would give, and returns the kind together with
 * the run.
 */
#include "fs/stagingnames.h"

#include <QRandomGenerator>

#include <algorithm>

namespace stagingnames {
namespace {

constexpr qsizetype kRunLength = 16;
constexpr char kLockSuffix[] = ".lock";
constexpr char kTempSuffix[] = ".part";

bool IsRun(QByteArrayView text) {
    // Only lowercase hex digits count, which matches what NewRun produces, so "0123456789ABCDEF"
    // is not a run.
    return text.size() == kRunLength && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// Decimal as Tarn writes it: digits, and no leading zero but in "0".
bool IsNumber(QByteArrayView text) {
    if (text.isEmpty() || text.size() > 20 || (text.size() > 1 && text.front() == '0')) return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

QByteArray NewRun() {
    // A 64-bit value has at most 16 hex digits, so padding with leading zeros makes every run
    // exactly 16 long; 255 becomes fourteen zeros followed by "ff".
    return QByteArray::number(QRandomGenerator::global()->generate64(), 16).rightJustified(kRunLength, '0');
}

QByteArray LockOf(const QByteArray& run) { return run + kLockSuffix; }

QByteArray TempOf(const QByteArray& run, quint64 n) { return run + '-' + QByteArray::number(n) + kTempSuffix; }

Parsed Parse(const QByteArray& name) {
    const QByteArrayView view(name);
    const QByteArray run = name.left(kRunLength);
    if (!IsRun(view.first(std::min(kRunLength, view.size())))) return {};
    const QByteArrayView rest = view.sliced(kRunLength);
    if (rest == kLockSuffix) return {Kind::Lock, run};
    if (rest.startsWith('-') && rest.endsWith(kTempSuffix) &&
        IsNumber(rest.sliced(1, rest.size() - 1 - qsizetype(sizeof kTempSuffix - 1))))
        return {Kind::Temp, run};
    return {};
}

}  // namespace stagingnames
