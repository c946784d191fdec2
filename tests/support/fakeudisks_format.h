#pragma once
#include <QString>
#include <QStringList>

// Formatting on the UDisks2 stand-in (support/fakeudisks.h): the methods a format goes
// through, each recording its call on the block object, in the order made.
// Recorded texts: "Unmount", "Mount", and "Format <type> <option>=<value> ..." with the
// options sorted by name, booleans as true/false.
namespace fakeformat {
// Adds Filesystem.Unmount (drops one mount point a call), Block.Format and Filesystem.Mount
// (mounts the first mount point again) to a drive's block object.
void AddFormatMethods(const QString& blockObject);
// Format records its call, then fails with this D-Bus error message.
void FailFormat(const QString& blockObject, const QString& message);
// Unmount records its call, then fails without unmounting.
void FailUnmount(const QString& blockObject, const QString& message);
// Adds the Manager object, whose CanFormat says these types are available and no other.
void AddManager(const QStringList& availableTypes);
// The calls recorded on a block object so far.
QStringList Calls(const QString& blockObject);
// Sets a property of a stand-in object.
void SetProperty(const QString& object, const QString& interface, const QString& name, const QVariant& value);
}  // namespace fakeformat
