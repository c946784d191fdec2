/*
 * Probes a D-Bus address list with raw POSIX sockets under one shared deadline.
 * AnsweringBusAddress splits the list on ';' and ParseAddress turns each entry into a transport
 * and unescaped keys. UnixAnswers or TcpAnswers then builds a socket address and connects without
 * blocking through ConnectWithin. AnswersAuthentication sends the credentials byte and an AUTH
 * EXTERNAL line and waits for one reply line. Every wait goes through WaitFor, so each step only
 * gets the time left.
 */
#include "drives/busprobe.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QMap>
#include <QStringList>
#include <cstddef>
#include <cstring>

namespace {
// One entry of an address list: "transport:key=value,key=value", values percent-escaped.
struct BusAddress {
    QString transport;
    QMap<QString, QByteArray> keys;
};

std::optional<BusAddress> ParseAddress(const QString& entry) {
    const qsizetype colon = entry.indexOf(QLatin1Char(':'));
    // -1 (no colon) and 0 (empty transport, as in ":path=x") both reject the entry.
    if (colon <= 0) return std::nullopt;
    BusAddress address{entry.left(colon), {}};
    for (const QString& pair : entry.mid(colon + 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        // A pair without '=' or with an empty key spoils the whole entry; a repeated key keeps its
        // last value, as QMap::insert replaces.
        if (equals <= 0) return std::nullopt;
        // Values are percent-decoded to bytes: "path=/tmp/a%20b" gives the path "/tmp/a b".
        address.keys.insert(pair.left(equals), QByteArray::fromPercentEncoding(pair.mid(equals + 1).toUtf8()));
    }
    return address;
}

// Closes its descriptor when it goes out of scope; a negative fd from a failed socket() is never
// closed. No copies, so no descriptor is closed twice.
class Socket {
  public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_;
};

bool WaitFor(int fd, short events, const QDeadlineTimer& deadline) {
    pollfd p{fd, events, 0};
    int ready;
    do {
        // remainingTime() is -1 for a deadline that never expires, which poll takes as no timeout,
        // and 0 once expired, so poll returns at once; after EINTR the remaining time is read
        // anew.
        ready = poll(&p, 1, int(deadline.remainingTime()));
    } while (ready < 0 && errno == EINTR);
    // A timeout (0), a failure (<0), or an error or invalid-descriptor flag all count as not
    // ready.
    return ready > 0 && (p.revents & events) && !(p.revents & (POLLERR | POLLNVAL));
}

bool ConnectWithin(int fd, const sockaddr* address, socklen_t length, const QDeadlineTimer& deadline) {
    if (connect(fd, address, length) == 0) return true;
    if (errno != EINPROGRESS) return false;  // a unix socket with a full backlog says EAGAIN: not answering
    // EINPROGRESS: the connect finishes in the background. Writability marks its end, and SO_ERROR
    // says whether it worked.
    if (!WaitFor(fd, POLLOUT, deadline)) return false;
    int error = 0;
    socklen_t size = sizeof error;
    return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

// Any whole reply line ("OK <guid>", "REJECTED <mechanisms>", ...) shows a live daemon.
bool AnswersAuthentication(int fd, const QDeadlineTimer& deadline) {
    // The uid is written as decimal digits, then those digits in hex: uid 1000 gives "1000", then
    // "31303030".
    const QByteArray uid = QByteArray::number(qulonglong(getuid())).toHex();
    const QByteArray hello = QByteArray(1, '\0') + "AUTH EXTERNAL " + uid + "\r\n";
    // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; a short send counts as no answer.
    if (send(fd, hello.constData(), size_t(hello.size()), MSG_NOSIGNAL) != hello.size()) return false;
    QByteArray reply;
    // The reply is gathered across recv calls until it holds a CRLF; what the line says is not
    // checked.
    while (!reply.contains("\r\n")) {
        if (!WaitFor(fd, POLLIN, deadline)) return false;
        char buffer[256];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        reply.append(buffer, n);
    }
    return true;
}

bool UnixAnswers(const BusAddress& address, const QDeadlineTimer& deadline) {
    const bool abstract = address.keys.contains(QStringLiteral("abstract"));
    const QByteArray name = address.keys.value(abstract ? QStringLiteral("abstract") : QStringLiteral("path"));
    sockaddr_un un{};
    un.sun_family = AF_UNIX;
    const size_t offset = abstract ? 1 : 0;  // an abstract name starts with a NUL
    if (name.isEmpty() || offset + size_t(name.size()) >= sizeof un.sun_path) return false;
    std::memcpy(un.sun_path + offset, name.constData(), size_t(name.size()));
    // A path address counts its trailing NUL, already zero from un{}. An abstract one does not, as
    // every byte within the length is part of the name.
    const socklen_t length =
        socklen_t(offsetof(sockaddr_un, sun_path) + offset + size_t(name.size()) + (abstract ? 0 : 1));
    Socket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    return socket.fd() >= 0 && ConnectWithin(socket.fd(), reinterpret_cast<const sockaddr*>(&un), length, deadline) &&
           AnswersAuthentication(socket.fd(), deadline);
}

// Host names are not looked up: a name server can take as long as it likes.
bool TcpAnswers(const BusAddress& address, const QDeadlineTimer& deadline) {
    QByteArray host = address.keys.value(QStringLiteral("host"), "localhost");
    // AI_NUMERICHOST refuses names, so only "localhost" is mapped by hand; any other host name
    // fails getaddrinfo.
    if (host == "localhost") host = "127.0.0.1";
    const QByteArray port = address.keys.value(QStringLiteral("port"));
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (port.isEmpty() || getaddrinfo(host.constData(), port.constData(), &hints, &found) != 0) return false;
    bool answers = false;
    // Tries each resolved address in turn until one answers, all under the same deadline.
    for (addrinfo* a = found; a && !answers; a = a->ai_next) {
        Socket socket(::socket(a->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        answers = socket.fd() >= 0 && ConnectWithin(socket.fd(), a->ai_addr, a->ai_addrlen, deadline) &&
                  AnswersAuthentication(socket.fd(), deadline);
    }
    freeaddrinfo(found);
    return answers;
}
}  // namespace

std::optional<QString> AnsweringBusAddress(const QString& addresses, int timeoutMs) {
    // One deadline for all entries: a slow first entry leaves less time for the rest.
    const QDeadlineTimer deadline(timeoutMs);
    for (const QString& entry : addresses.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const std::optional<BusAddress> address = ParseAddress(entry);
        // Malformed entries are skipped; an unknown transport falls through both checks.
        if (!address) continue;
        // Returns the entry text as given, percent escapes included.
        if (address->transport == QLatin1String("unix") && UnixAnswers(*address, deadline)) return entry;
        if (address->transport == QLatin1String("tcp") && TcpAnswers(*address, deadline)) return entry;
        if (deadline.hasExpired()) break;
    }
    return std::nullopt;
}
