#pragma once
#include <QtGlobal>

#include <cstddef>

// A 128-bit digest of a file's bytes, quick enough to keep while the bytes are copied, so a
// copy can be checked against what it read without reading the source twice. It guards
// against a device that returns other bytes than it was given, not against an attacker.
struct Digest {
    quint64 low = 0;
    quint64 high = 0;
    bool operator==(const Digest&) const = default;
};

class ContentHash {
  public:
    void Add(const void* data, size_t bytes);
    Digest Value() const;

  private:
    void Stripe(const unsigned char* stripe);

    quint64 lanes_[4] = {0x243f6a8885a308d3ull, 0x13198a2e03707344ull, 0xa4093822299f31d0ull, 0x082efa98ec4e6c89ull};
    unsigned char pending_[32] = {};
    size_t pendingBytes_ = 0;
    quint64 total_ = 0;
};

// What is kept of a file to check it when read back: the digest of all its bytes, and of its
// first and last few KiB, which a short second pass reads again.
struct FileDigest {
    Digest whole;
    Digest head;
    Digest tail;
    qint64 bytes = 0;
    bool operator==(const FileDigest&) const = default;
};

// Fed a file's bytes in order, from its start; `bytes` is the size the file is to have.
class Fingerprint {
  public:
    static constexpr qint64 kEndBytes = 4096;

    // at: the offset of the first byte to be added; the head and tail digests are whole only
    // when every byte of their stretch is added.
    explicit Fingerprint(qint64 bytes, qint64 at = 0) : bytes_(bytes), fed_(at) {}
    void Add(const void* data, size_t bytes);
    // bytes: the offset after the last byte added (the file's size once it is all read).
    FileDigest Value() const { return {whole_.Value(), head_.Value(), tail_.Value(), fed_}; }

  private:
    qint64 bytes_;
    qint64 fed_;
    ContentHash whole_;
    ContentHash head_;
    ContentHash tail_;
};
