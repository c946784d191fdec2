/*
 * Picks the folder that holds Tarn.ini: the executable's own folder when the user can write it and
 * it lies outside /usr, otherwise a Tarn folder under the XDG data home, which is created on the
 * first call. The choice is cached for the run in a static. SetProgramFolder stores an override
 * that ProgramFolder checks first on every call.
 */
#include "settings/programfolder.h"

#include <errno.h>
#include <pwd.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>

#include "settings/settingslog.h"
#include "text/paths.h"

namespace {
QByteArray& Override() {
    static QByteArray folder;
    return folder;
}

bool IsUnder(const QByteArray& path, const QByteArray& top) { return path == top || path.startsWith(top + '/'); }

QByteArray HomeFolder() {
    const QByteArray home = qgetenv("HOME");
    // Only an absolute $HOME is taken; otherwise the password entry's home directory is used, or
    // "/" when that is missing too.
    if (home.startsWith('/')) return home;
    const passwd* user = getpwuid(getuid());
    return user && user->pw_dir ? QByteArray(user->pw_dir) : QByteArray("/");
}

// $XDG_DATA_HOME, which counts only when absolute; else ~/.local/share.
QByteArray DataHome() {
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    if (dataHome.startsWith('/')) return dataHome;
    return JoinPath(HomeFolder(), ".local/share");
}

// Makes folder and any missing parent; parents get 0700 as the XDG base directories want.
void MakeFolder(const QByteArray& folder) {
    // Each prefix that ends before a slash is made with 0700; for example, "/a/b/c" makes "/a" and
    // then "/a/b". Errors on these are ignored, and only the last mkdir's errno is logged, with
    // EEXIST counting as success.
    for (qsizetype slash = folder.indexOf('/', 1); slash > 0; slash = folder.indexOf('/', slash + 1))
        mkdir(folder.left(slash).constData(), 0700);
    const int error = mkdir(folder.constData(), 0777) == 0 ? 0 : errno;
    if (error != 0 && error != EEXIST)
        qCWarning(lcSettings) << "cannot make the program folder" << folder << strerror(error);
}

QByteArray Trimmed(QByteArray folder) {
    while (folder.size() > 1 && folder.endsWith('/')) folder.chop(1);
    return folder;
}
}  // namespace

QByteArray ProgramFolderFor(const QByteArray& executableFolder) {
    // IsUnder matches "/usr" or "/usr/…" but not "/usrx". access() tests the real user's write
    // permission, so an unwritable folder counts as installed even outside /usr.
    const bool installed = IsUnder(executableFolder, "/usr") || access(executableFolder.constData(), W_OK) != 0;
    if (!installed) return executableFolder;
    return JoinPath(Trimmed(DataHome()), "Tarn");
}

// Chosen once a run: the executable does not move while it runs.
QByteArray ProgramFolder() {
    // The override wins over the cached choice on every call, so it can be set or cleared at any
    // time.
    if (!Override().isEmpty()) return Override();
    static const QByteArray folder = [] {
        const QByteArray executableFolder = QFile::encodeName(QCoreApplication::applicationDirPath());
        const QByteArray chosen = ProgramFolderFor(executableFolder);
        // Only a data-home choice needs making; the executable's own folder already exists.
        if (chosen != executableFolder) MakeFolder(chosen);
        qCDebug(lcSettings) << "program folder" << chosen;
        return chosen;
    }();
    return folder;
}

void SetProgramFolder(const QByteArray& folder) { Override() = Trimmed(folder); }
