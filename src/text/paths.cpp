/*
 * Joins and splits byte paths on "/" without touching the file system.
 */
#include "text/paths.h"

QByteArray JoinPath(const QByteArray& folder, const QByteArray& name) {
    if (folder.endsWith('/')) return folder + name;
    return folder + '/' + name;
}

std::pair<QByteArray, QByteArray> SplitPath(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    // A bare name lies in "."; a path such as "/a" splits into "/" and "a".
    if (slash < 0) return {QByteArrayLiteral("."), path};
    return {slash == 0 ? QByteArrayLiteral("/") : path.left(slash), path.mid(slash + 1)};
}

QByteArray FileNameOf(const QByteArray& path) { return path.mid(path.lastIndexOf('/') + 1); }

// With no ".", lastIndexOf gives -1, so mid(0) returns the whole name.
QByteArray ExtensionOf(const QByteArray& name) { return name.mid(name.lastIndexOf('.') + 1); }

bool IsPlainEntryName(const QByteArray& name) {
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\0');
}
