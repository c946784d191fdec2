#include <sys/stat.h>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QRadioButton>
#include <QUrl>

#include "drives/drives.h"
#include "text/paths.h"
#include "settings/programfolder.h"
#include "window/checkrowlist.h"
#include "window/fac.h"
#include "window/formatdialog.h"
#include "window/locationrows.h"

namespace {
// A file URL built from the path's bytes, so a folder whose name is not valid UTF-8 still opens.
QUrl LocalFileUrl(const QByteArray& path) {
    QUrl url;
    url.setScheme(QStringLiteral("file"));
    url.setPath(QString::fromLatin1(path.toPercentEncoding("/")), QUrl::TolerantMode);
    return url;
}

QString AskCategoryName(QWidget* owner) {
    QInputDialog dialog(owner);
    dialog.setWindowTitle(Fac::tr("添加目录"));
    dialog.setLabelText(Fac::tr("请输入影音分类名称"));
    dialog.setTextValue(Fac::tr("流行金曲"));
    dialog.setOkButtonText(Fac::tr("确定"));
    dialog.setCancelButtonText(Fac::tr("取消"));
    return dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
}
}  // namespace

// Formats the current drive, or makes a new category folder; any failure ends it silently.
void Fac::OnCmdClick() {
    if (Outs[0]->isChecked()) {
        const int row = List2->CurrentRow();
        const RemovableDrive* drive = row < 0 ? nullptr : List2->Rows().Drive(row);
        if (drive) FormatDrive(List2, RemovableDrive(*drive));
        return;
    }
    const QString name = AskCategoryName(this);
    const QByteArray bytes = QFile::encodeName(name);
    // Refused like any name the file system refuses.
    if (!IsPlainEntryName(bytes)) return;
    if (mkdir(JoinPath(ProgramFolder(), bytes).constData(), 0777) != 0) return;
    List2->Rows().AddTextRow(name, bytes);
}

// Opens the current destination in the desktop's file manager; never through a shell.
void Fac::OnCopenClick() {
    const int row = List2->CurrentRow();
    QByteArray path;
    if (Outs[0]->isChecked()) {
        if (row < 0) {
            path = QFile::encodeName(QDir::homePath());
        } else {
            const RemovableDrive* drive = List2->Rows().Drive(row);
            if (drive) OpenDrive(List2, RemovableDrive(*drive));
            return;
        }
    } else {
        path = row < 0 ? ProgramFolder() : JoinPath(ProgramFolder(), List2->Rows().Row(row).native);
    }
    QDesktopServices::openUrl(LocalFileUrl(path));
}

void Fac::OpenDrive(CheckRowList* list, const RemovableDrive& drive) {
    if (DrivesStillThere(list, {drive})) QDesktopServices::openUrl(LocalFileUrl(drive.mountPoint));
}

void Fac::FormatDrive(CheckRowList* list, const RemovableDrive& drive) {
    // A copy handles clicks between its files: never wipe a drive it may be writing to.
    if (DriveBusy(drive) || !DrivesStillThere(list, {drive})) return;
    FormatDriveDialog(this, drive, kFormatOptionFull);
    // The drives as they are now, with their ticks, and their new space.
    ShowDrivesNow(list);
}
