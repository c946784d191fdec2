#pragma once
#include <QString>
#include <optional>

// Whether a D-Bus daemon answers at an address, found out without Qt: Qt's own connect runs the
// handshake on its D-Bus thread and waits for it with no bound, so a daemon that accepts the
// socket and never replies (a stopped dbus-daemon) would hang the caller and, at exit, the program.
//
// `addresses` is a D-Bus address list ("unix:path=...;tcp:host=...,port=..."). Returns the first
// entry whose daemon answers the first line of the authentication within timeoutMs (all entries
// together), or nullopt. Only unix (path, abstract) and numeric tcp entries can be asked; other
// transports are passed over.
std::optional<QString> AnsweringBusAddress(const QString& addresses, int timeoutMs);
