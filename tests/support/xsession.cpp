#include "support/xsession.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>

namespace {
// True once an X client can open this display and is accepted.
bool Accepts(const QString& display) {
    QElapsedTimer timer;
    timer.start();
    do {
        xcb_connection_t* connection = xcb_connect(display.toLatin1().constData(), nullptr);
        const bool ok = !xcb_connection_has_error(connection);
        xcb_disconnect(connection);
        if (ok) return true;
        QThread::msleep(100);
    } while (timer.elapsed() < 10000);
    return false;
}
}  // namespace

XSession::XSession() {
    // A display number of its own, far from :0, which a machine's own X server (seen through the shared
    // abstract socket namespace) or a just-ended test may hold; a number taken or refused is given up.
    std::mt19937 random(std::random_device{}() ^ unsigned(getpid()));
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (Start(int(100 + random() % 800)) && Accepts(display_)) return;
        Stop();
    }
    throw std::runtime_error("no Xvfb display accepted a client");
}

bool XSession::Start(int number) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    // Xvfb writes the display number to -displayfd once it accepts clients, and exits when it is taken.
    server_.setProgram(QStringLiteral("Xvfb"));
    server_.setArguments({QStringLiteral(":%1").arg(number), QStringLiteral("-displayfd"), QString::number(fds[1]),
                          QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1024x768x24"),
                          QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server_.start();
    const bool started = server_.waitForStarted(10000);
    close(fds[1]);
    QByteArray written;
    char c;
    while (started && read(fds[0], &c, 1) == 1 && c != '\n') written += c;
    close(fds[0]);
    if (written.toInt() != number || written.isEmpty()) return false;
    display_ = QStringLiteral(":") + QString::fromLatin1(written);
    return true;
}

void XSession::Stop() {
    if (server_.state() == QProcess::NotRunning) return;
    server_.terminate();
    if (!server_.waitForFinished(5000)) server_.kill();
    server_.waitForFinished(5000);
}

XSession::~XSession() { Stop(); }

QString XSession::Run(const QString& program, const QStringList& args) const {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    process.setProcessEnvironment(env);
    process.start(program, args);
    if (!process.waitForFinished(30000)) {
        process.kill();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

QStringList XSession::WindowsNamed(const QString& title) const {
    const QString out = Run(QStringLiteral("xdotool"),
                            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                             QStringLiteral("^") + QRegularExpression::escape(title) + QStringLiteral("$")});
    return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QRect XSession::Geometry(const QString& window) const {
    const QString out =
        Run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    int values[4] = {0, 0, 0, 0};
    const char* keys[4] = {"X=", "Y=", "WIDTH=", "HEIGHT="};
    for (const QString& line : out.split(QLatin1Char('\n')))
        for (int i = 0; i < 4; ++i)
            if (line.startsWith(QLatin1String(keys[i]))) values[i] = line.mid(int(strlen(keys[i]))).toInt();
    return QRect(values[0], values[1], values[2], values[3]);
}

void XSession::Click(QPoint at) const {
    Run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                    QStringLiteral("click"), QStringLiteral("1")});
}

void XSession::Key(const QString& keys, const QString& window) const {
    // Without a window manager the keyboard goes where X input focus is; give it to the window first.
    if (!window.isEmpty())
        Run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    Run(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
}

void XSession::Screenshot(const QString& pngPath) const {
    Run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), pngPath});
}

namespace {
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

// True once the server took the message.
bool SendClose(xcb_connection_t* connection, xcb_window_t window) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = Atom(connection, "WM_PROTOCOLS");
    message.data.data32[0] = Atom(connection, "WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    if (message.type == XCB_ATOM_NONE || message.data.data32[0] == XCB_ATOM_NONE) return false;
    const xcb_void_cookie_t cookie =
        xcb_send_event_checked(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_generic_error_t* error = xcb_request_check(connection, cookie);
    free(error);
    return error == nullptr;
}
}  // namespace

void XSession::Close(const QString& window) const {
    // As a window manager's close button does: WM_DELETE_WINDOW, sent to the window's owner. A
    // connection refused under load is tried again, so the close is never lost on the way.
    for (int attempt = 0; attempt < 5; ++attempt) {
        xcb_connection_t* connection = xcb_connect(display_.toLatin1().constData(), nullptr);
        const bool sent =
            !xcb_connection_has_error(connection) && SendClose(connection, xcb_window_t(window.toULong()));
        xcb_disconnect(connection);
        if (sent) return;
        QThread::msleep(100);
    }
    qWarning("could not send WM_DELETE_WINDOW to %s", qPrintable(window));
}
