/*
 * Hashes bytes in stripes of four 8-byte words, one word per lane. A partial stripe is held in
 * pending_ between Add calls, so the digest does not depend on how the input is split. Value folds
 * the pending bytes and the total length into copies of the lanes, so it leaves the state
 * unchanged and more bytes may still be added. Fingerprint gives each stretch to whole_, and the
 * parts that fall in the first and the last kEndBytes of a bytes_-long file to head_ and tail_.
 */
#include "fs/contenthash.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr quint64 kPrime1 = 0x9e3779b185ebca87ull;
constexpr quint64 kPrime2 = 0xc2b2ae3d27d4eb4full;
constexpr quint64 kPrime3 = 0x165667b19e3779f9ull;

quint64 Load(const unsigned char* bytes) {
    quint64 value;
    // memcpy reads the word whatever the alignment of the bytes, in host byte order.
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

quint64 Round(quint64 lane, quint64 input) { return std::rotl(lane + input * kPrime2, 31) * kPrime1; }

// Spreads every input bit over the whole word.
quint64 Avalanche(quint64 value) {
    value ^= value >> 33;
    value *= kPrime2;
    value ^= value >> 29;
    value *= kPrime3;
    return value ^ (value >> 32);
}

}  // namespace

void ContentHash::Stripe(const unsigned char* stripe) {
    for (int i = 0; i < 4; ++i) lanes_[i] = Round(lanes_[i], Load(stripe + 8 * i));
}

void ContentHash::Add(const void* data, size_t bytes) {
    auto* in = static_cast<const unsigned char*>(data);
    total_ += bytes;
    if (pendingBytes_ > 0) {
        // Takes only what completes the stripe started earlier; if the input runs out first,
        // nothing is hashed yet.
        const size_t take = std::min(bytes, sizeof pending_ - pendingBytes_);
        std::memcpy(pending_ + pendingBytes_, in, take);
        pendingBytes_ += take;
        in += take;
        bytes -= take;
        if (pendingBytes_ < sizeof pending_) return;
        Stripe(pending_);
        pendingBytes_ = 0;
    }
    // Whole stripes are hashed straight from the input; the rest, shorter than a stripe, waits in
    // pending_.
    for (; bytes >= sizeof pending_; in += sizeof pending_, bytes -= sizeof pending_) Stripe(in);
    std::memcpy(pending_, in, bytes);
    pendingBytes_ = bytes;
}

Digest ContentHash::Value() const {
    quint64 lanes[4];
    // Works on copies, so Value stays const.
    std::copy(std::begin(lanes_), std::end(lanes_), lanes);
    // The last partial stripe, padded with zeros; the length tells it from real zeros.
    unsigned char last[32] = {};
    std::memcpy(last, pending_, pendingBytes_);
    for (int i = 0; i < 4; ++i) lanes[i] = Round(lanes[i], Load(last + 8 * i) ^ (total_ * kPrime3));
    const quint64 low = Avalanche(std::rotl(lanes[0], 1) + std::rotl(lanes[1], 7) + std::rotl(lanes[2], 12) +
                                  std::rotl(lanes[3], 18) + total_);
    const quint64 high =
        Avalanche((lanes[0] * kPrime3) ^ std::rotl(lanes[1], 23) ^ (lanes[2] * kPrime1) ^ std::rotl(lanes[3], 41)) ^
        low;
    return {low, high};
}

void Fingerprint::Add(const void* data, size_t bytes) {
    auto* in = static_cast<const char*>(data);
    const qint64 from = fed_;
    const qint64 to = fed_ + qint64(bytes);
    whole_.Add(in, bytes);
    // The parts of this stretch that fall in the first and in the last kEndBytes of the file.
    const qint64 headEnd = std::min(kEndBytes, bytes_);
    // For a file shorter than kEndBytes, headEnd is bytes_ and tailStart is 0, so head_ and tail_
    // both get every byte.
    if (from < headEnd) head_.Add(in, size_t(std::min(to, headEnd) - from));
    const qint64 tailStart = std::max<qint64>(0, bytes_ - kEndBytes);
    if (to > tailStart) {
        const qint64 start = std::max(from, tailStart);
        // The tail part starts partway into this stretch, at offset start - from.
        tail_.Add(in + (start - from), size_t(to - start));
    }
    fed_ = to;
}
