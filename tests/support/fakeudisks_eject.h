#pragma once
#include <QString>

// Ejecting on the UDisks2 stand-in (support/fakeudisks.h): the methods an eject goes through,
// each recording its call in FakeUdisks::TakeCalls() as "<object path> <method>".
namespace fakeeject {
// Adds Filesystem.Unmount (drops one mount point a call) to the block object, and Drive.PowerOff
// and Drive.Eject to its drive.
void AddEjectMethods(const QString& blockObject);
// Unmount records its call, then fails with this D-Bus error message, unmounting nothing.
void FailUnmount(const QString& blockObject, const QString& message);
// PowerOff records its call, then fails with this D-Bus error message.
void FailPowerOff(const QString& blockObject, const QString& message);
}  // namespace fakeeject
