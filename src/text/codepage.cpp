/*
 * Converts between code page 936 and Unicode through iconv's GBK tables, using one lazily opened
 * converter per direction shared by all callers under a single mutex. Cp936Width caches each
 * character's width. EncodeCp936 converts one character at a time, so a character GBK lacks
 * becomes "?" on its own instead of failing the whole text.
 */
#include "text/codepage.h"

#include <iconv.h>
#include <QList>

#include <cerrno>
#include <mutex>
#include <unordered_map>

namespace {
// iconv with a descriptor opened once per direction and reset before each use.
class Converter {
  public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts all of in; false when the input holds a sequence the target cannot take.
    bool Convert(const QByteArray& in, QByteArray& out) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) return false;
        // Resets the conversion state, so a call that failed earlier cannot affect this one.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        // The whole input goes through a single iconv call, which returns false if the output
        // buffer is too small, so the buffer is sized up front.
        out.resize(in.size() * 4 + 16);
        char* src = const_cast<char*>(in.constData());
        size_t srcLeft = size_t(in.size());
        char* dst = out.data();
        size_t dstLeft = size_t(out.size());
        if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == size_t(-1)) return false;
        // Flushes any closing shift sequence into the output before the size is taken.
        if (iconv(cd_, nullptr, nullptr, &dst, &dstLeft) == size_t(-1)) return false;
        out.resize(out.size() - qsizetype(dstLeft));
        return true;
    }

  private:
    iconv_t cd_;
};

std::mutex converterLock;

Converter& ToGbk() {
    static Converter c("GBK", "UTF-8");
    return c;
}
Converter& FromGbk() {
    static Converter c("UTF-8", "GBK");
    return c;
}
}  // namespace

int Cp936Width(char32_t ch) {
    if (ch < 0x80) return 1;
    // The cache is shared across threads; the lock_guard taken just below guards every lookup and
    // insert.
    static std::unordered_map<char32_t, int> cache;
    std::lock_guard lock(converterLock);
    auto it = cache.find(ch);
    if (it != cache.end()) return it->second;
    QByteArray out;
    const QByteArray in = QString::fromUcs4(&ch, 1).toUtf8();
    // A character GBK cannot hold counts as 1 byte, matching the "?" that EncodeCp936 writes for
    // it.
    const int width = ToGbk().Convert(in, out) ? int(out.size()) : 1;
    cache.emplace(ch, width);
    return width;
}

std::optional<QString> DecodeCp936(const QByteArray& bytes) {
    std::lock_guard lock(converterLock);
    QByteArray out;
    if (!FromGbk().Convert(bytes, out)) return std::nullopt;
    return QString::fromUtf8(out);
}

QByteArray EncodeCp936(const QString& text) {
    QByteArray result;
    for (char32_t ch : text.toUcs4()) {
        QByteArray out;
        const QByteArray in = QString::fromUcs4(&ch, 1).toUtf8();
        bool ok;
        {
            std::lock_guard lock(converterLock);
            // The lock is held only around each single conversion, not for the whole loop.
            ok = ToGbk().Convert(in, out);
        }
        result += ok ? out : QByteArray("?");
    }
    return result;
}
