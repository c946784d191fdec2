/*
 * Asks UDisks2 over D-Bus for a block object's IdType property.
 */
#include "drives/blocktype.h"

#include <QDBusMessage>
#include <QDBusVariant>

#include "drives/udisks.h"

QByteArray FileSystemTypeOf(const QString& blockObject) {
    if (blockObject.isEmpty()) return {};
    QDBusMessage get = QDBusMessage::createMethodCall(
        udisks::kService, blockObject, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << udisks::kBlock << QStringLiteral("IdType");
    // Blocks for at most 1000 ms.
    const QDBusMessage reply = UdisksBus().call(get, QDBus::Block, 1000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    // The reply's first argument is a variant wrapping the type string.
    return reply.arguments().front().value<QDBusVariant>().variant().toString().toUtf8();
}
