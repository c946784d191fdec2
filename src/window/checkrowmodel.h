#pragma once
#include <QAbstractListModel>
#include <QByteArray>
#include <QString>
#include <map>
#include <vector>

#include "drives/drives.h"
#include "search/foundfile.h"
#include "window/foundrows.h"

// One row of a check-row list, holding what it stands for. Found files hold only their native
// path and byte count; their text is derived when shown. Other rows (folders, drives) hold their text.
struct CheckRow {
    QByteArray native;  // found file: full path; category folder: its name; drive: empty
    QString text;       // rows that are not found files
    double bytes = 0;   // found file: its size
    int drive = -1;     // drive row: its drive among the model's drives
    bool ticked = false;
    bool found = false;  // a found file (result row)
};

// A drive row as it should be shown now.
struct DriveRowValue {
    QString text;
    RemovableDrive drive;
};

// What a drive row shows of a copy onto its drive, beside the drive's own text: while it runs,
// the share written and how fast; then how it ended. tip adds the counts to the row's tooltip.
struct StickStatus {
    double done = -1;  // 0..1 while the copy onto it runs; negative once it ended
    QString text;
    QString percent;  // while it runs, text's parts: "50%", "1.0 MB/s", "剩余 0:12" (the last two once known)
    QString speed;
    QString left;
    QString tip;
    bool bad = false;  // it ended with files not written
};

// The rows of a check-row list. Rows are added in batches so that very long lists stay quick.
// Found files are held packed (FoundRows), after any other rows: a search lists a million.
class CheckRowModel : public QAbstractListModel {
    Q_OBJECT
  public:
    using QAbstractListModel::QAbstractListModel;

    // A found file's row: its first field, the name as the row shows it, which the view may
    // narrow so that the size after it stays in sight. Other rows have none.
    static constexpr int kNameFieldRole = Qt::UserRole + 1;
    // A drive row with a copy's status (StickStatus): done (double), text (QString), bad (bool).
    static constexpr int kStickDoneRole = Qt::UserRole + 2;
    static constexpr int kStickTextRole = Qt::UserRole + 3;
    static constexpr int kStickBadRole = Qt::UserRole + 4;
    // A found file's folder as its row shows it after the size: the searched place's name and the
    // folders below it. Other rows have none.
    static constexpr int kFolderFieldRole = Qt::UserRole + 5;
    // A found file's size text (FormatSize). Other rows have none.
    static constexpr int kSizeFieldRole = Qt::UserRole + 6;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void Clear();
    // A category folder row: its name as shown, and its native name bytes.
    void AddTextRow(const QString& text, const QByteArray& native = {});
    // A drive row: its text, and the drive as it was listed.
    void AddDriveRow(const QString& text, const RemovableDrive& drive);
    // Makes a list of drive rows these, in this order: the row of a drive still there (SameStickInSlot)
    // keeps its tick and place and takes the new text and drive; rows of drives gone
    // go; new drives come in at their place, not ticked.
    void FollowDrives(const std::vector<DriveRowValue>& wanted);
    // Takes out a row that is not a found file.
    void RemoveRow(int i);
    // The text of a row that is neither a found file nor a drive.
    void SetRowText(int i, const QString& text);
    // What the list says while it has no row (empty: nothing). Clear() takes it away, so a
    // list filled with something else never says it.
    void SetEmptyText(const QString& text);
    QString EmptyText() const { return emptyText_; }
    // Appends found files as rows, with one insertion.
    void AppendFound(std::vector<FoundFile>&& files);

    int Count() const { return int(rows_.size() + found_.Count()); }
    // What row i stands for, made when asked.
    CheckRow Row(int i) const;
    // The drive a drive row was made from; nullptr for other rows.
    const RemovableDrive* Drive(int i) const;
    // The ticked found files, in row order.
    std::vector<FoundFile> TickedFound() const;
    // The drives of the ticked drive rows, in row order.
    std::vector<RemovableDrive> TickedDrives() const;
    QString Text(int i) const;
    bool Ticked(int i) const;
    void SetTicked(int i, bool ticked);
    void Toggle(int i) { SetTicked(i, !Ticked(i)); }
    void TickAll();
    void UntickAll();
    int TickedCount() const { return ticked_; }
    // The bytes of all found files, and of the ticked ones: the totals the status line shows.
    qint64 FoundBytes() const { return found_.TotalBytes(); }
    qint64 TickedFoundBytes() const { return found_.TickedBytes(); }
    // What the last search found in all. It stays while the list shows sources again, until the
    // next search begins: 全选 over the sources shows it.
    qint64 SearchedBytes() const { return searchedBytes_; }

    // Ticks or unticks rows first to last (either may be the greater), with one change signal.
    // Returns what that adds to the ticked found files' sizes (negative when unticking).
    double SetTickedRange(int first, int last, bool ticked);
    // How many of rows first..last are ticked.
    int TickedIn(int first, int last) const;
    // The rows of the files in the folder of found row i, as ranges first..last in row order;
    // none for other rows.
    std::vector<std::pair<int, int>> FolderRows(int i) const;
    // Empties the list for a search in these folders, whose names begin each found row's folder
    // field; the last search's total goes.
    void BeginSearch(const QList<QByteArray>& folders);

    // The copy's status on the row of that drive (by block object), kept while rows follow drives.
    void SetStickStatus(const QString& blockObject, const StickStatus& status);
    void ClearStickStatuses();
    // Once the copy's end has been read: rows show their drive's own text again, whole, and how
    // the copy ended stays in their tooltips until the next copy.
    void MoveStickEndsToToolTips();

  signals:
    void EmptyTextChanged();

  private:
    QVariant StickData(int i, int role) const;  // invalid when the row shows no copy
    void AppendRows(std::vector<CheckRow>&& rows);
    // Row i as a found file's index, or -1 when it is another kind of row.
    qsizetype FoundAt(int i) const { return i < int(rows_.size()) ? -1 : i - qsizetype(rows_.size()); }

    std::vector<CheckRow> rows_;
    FoundRows found_;
    std::vector<RemovableDrive> drives_;
    int ticked_ = 0;
    QString emptyText_;
    std::map<QString, StickStatus> sticks_;
    QList<QByteArray> searched_;
    qint64 searchedBytes_ = 0;
};
