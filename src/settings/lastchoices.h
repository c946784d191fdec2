#pragma once
#include <QByteArray>
#include <QList>
#include <QStringList>
#include <optional>

// What the user chose last, kept in section [state] of Tarn.ini as it changes, so that the next
// start begins there. Each write replaces the file atomically: a logout or a kill keeps the last
// choice whole. A value that is missing or unreadable counts as never chosen.

enum class PlaceKind { CategoryFolders, RemovableDrives };

struct LastChoices {
    std::optional<QStringList> extensions;  // the ticked extension boxes' captions
    std::optional<PlaceKind> source;
    QList<QByteArray> folders;  // the ticked category folders, by their native names
    std::optional<PlaceKind> output;
};

LastChoices ReadLastChoices();

void KeepTickedExtensions(const QStringList& captions);
void KeepSourceKind(PlaceKind kind);
// Names that cannot be kept on one line of the file are left out, and so are those past what a
// value holds: a restart then finds them unticked, never another folder ticked.
void KeepTickedFolders(const QList<QByteArray>& names);
void KeepOutputKind(PlaceKind kind);
