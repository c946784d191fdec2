/*
 * Backs the check lists with one row range: rows_ holds text and drive rows first, found_ holds
 * the found files after them, and each accessor asks FoundAt which one a row index falls in, a
 * negative answer meaning rows_. ticked_ counts ticked rows across both and is kept in step by
 * every call that adds, removes or ticks a row. A drive row keeps an index into drives_, not the
 * drive itself. BeginSearch empties the model and records the folders that found files' folder
 * fields are shown against.
 */
#include "window/checkrowmodel.h"

#include "window/bytetext.h"
#include "window/drivetooltip.h"
#include "window/resultrow.h"

int CheckRowModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

QVariant CheckRowModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= Count()) return {};
    // Whatever StickData answers for this row and role is returned ahead of every role below,
    // display text included.
    if (QVariant stick = StickData(index.row(), role); stick.isValid()) return stick;
    if (role == Qt::DisplayRole) return Text(index.row());
    if (role == Qt::CheckStateRole) return Ticked(index.row()) ? Qt::Checked : Qt::Unchecked;
    // The three field roles answer only for found files; the invalid variant a text or drive row
    // gets is how the delegate tells it to draw the row whole.
    if (role == kNameFieldRole) {
        const qsizetype at = FoundAt(index.row());
        return at < 0 ? QVariant() : QVariant(ResultRowNameField(found_.Path(size_t(at))));
    }
    if (role == kSizeFieldRole) {
        const qsizetype at = FoundAt(index.row());
        return at < 0 ? QVariant() : QVariant(FormatSize(double(found_.Bytes(size_t(at)))));
    }
    if (role == kFolderFieldRole) {
        const qsizetype at = FoundAt(index.row());
        return at < 0 ? QVariant() : QVariant(ResultRowFolderField(found_.Path(size_t(at)), searched_));
    }
    if (role == Qt::ToolTipRole) {
        const qsizetype at = FoundAt(index.row());
        if (at >= 0) return FoundToolTip(found_.Path(size_t(at)), found_.Bytes(size_t(at)));
    }
    // The free space as last looked at, off the window's thread: a stick may not answer at all.
    if (role == Qt::ToolTipRole && Drive(index.row())) return DriveToolTip(*Drive(index.row()));
    return {};
}

Qt::ItemFlags CheckRowModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

// found_ keeps path, size and tick apart, so a found file's CheckRow is built here on each call.
CheckRow CheckRowModel::Row(int i) const {
    const qsizetype at = FoundAt(i);
    if (at < 0) return rows_[size_t(i)];
    CheckRow row;
    row.native = found_.Path(size_t(at));
    row.bytes = double(found_.Bytes(size_t(at)));
    row.ticked = found_.Ticked(size_t(at));
    row.found = true;
    return row;
}

bool CheckRowModel::Ticked(int i) const {
    const qsizetype at = FoundAt(i);
    return at < 0 ? rows_[size_t(i)].ticked : found_.Ticked(size_t(at));
}

QString CheckRowModel::Text(int i) const {
    const qsizetype at = FoundAt(i);
    if (at < 0) return rows_[size_t(i)].text;
    return ResultRowText(found_.Path(size_t(at)), double(found_.Bytes(size_t(at))));
}

void CheckRowModel::Clear() {
    beginResetModel();
    // Swapping with an empty vector gives up the storage as well, which clear() would keep.
    std::vector<CheckRow>().swap(rows_);
    found_.Clear();
    drives_.clear();
    ticked_ = 0;
    searched_.clear();
    endResetModel();
    SetEmptyText({});
}

void CheckRowModel::SetEmptyText(const QString& text) {
    // An unchanged text emits nothing, so the list is not repainted for nothing.
    if (text == emptyText_) return;
    emptyText_ = text;
    emit EmptyTextChanged();
}

void CheckRowModel::RemoveRow(int i) {
    // Only rows_ rows can be taken out: with 2 drive rows and 100 found files, RemoveRow(5) does
    // nothing.
    if (i < 0 || i >= int(rows_.size())) return;
    beginRemoveRows({}, i, i);
    if (rows_[size_t(i)].ticked) --ticked_;
    rows_.erase(rows_.begin() + i);
    endRemoveRows();
}

void CheckRowModel::AddTextRow(const QString& text, const QByteArray& native) {
    CheckRow row;
    row.text = text;
    row.native = native;
    std::vector<CheckRow> one;
    one.push_back(std::move(row));
    AppendRows(std::move(one));
}

void CheckRowModel::AddDriveRow(const QString& text, const RemovableDrive& drive) {
    std::vector<CheckRow> one(1);
    one[0].text = text;
    // The row's index is the store's size before the push: with 3 drives stored the new row points
    // at drives_[3].
    one[0].drive = int(drives_.size());
    drives_.push_back(drive);
    AppendRows(std::move(one));
}

void CheckRowModel::AppendFound(std::vector<FoundFile>&& files) {
    if (files.empty()) return;
    const int first = Count();
    // Found files always go after every row: with Count() at 4 and 10 files, rows 4 to 13 are
    // inserted.
    beginInsertRows({}, first, first + int(files.size()) - 1);
    // searchedBytes_ only grows here; Clear leaves it, and BeginSearch sets it back to 0.
    for (const FoundFile& file : files) searchedBytes_ += file.bytes;
    found_.Append(std::move(files));
    endInsertRows();
}

void CheckRowModel::BeginSearch(const QList<QByteArray>& folders) {
    Clear();
    // Set after Clear, which empties searched_.
    searched_ = folders;
    searchedBytes_ = 0;
}

const RemovableDrive* CheckRowModel::Drive(int i) const {
    // Found files are never drives, and a text row's negative drive index gives none either.
    if (FoundAt(i) >= 0) return nullptr;
    const int at = rows_[size_t(i)].drive;
    return at < 0 ? nullptr : &drives_[size_t(at)];
}

std::vector<FoundFile> CheckRowModel::TickedFound() const {
    std::vector<FoundFile> files;
    // ticked_ counts ticked rows of every kind, so it is at least the number of found files pushed
    // below.
    files.reserve(size_t(ticked_));
    for (size_t i = 0; i < found_.Count(); ++i)
        if (found_.Ticked(i)) files.push_back({found_.Path(i), found_.Bytes(i)});
    return files;
}

std::vector<RemovableDrive> CheckRowModel::TickedDrives() const {
    std::vector<RemovableDrive> drives;
    for (int i = 0; i < int(rows_.size()); ++i)
        if (rows_[size_t(i)].ticked && Drive(i)) drives.push_back(*Drive(i));
    return drives;
}

// Other rows come before found files; none are added once found files are there.
void CheckRowModel::AppendRows(std::vector<CheckRow>&& rows) {
    if (rows.empty()) return;
    const int first = int(rows_.size());
    // rows_.size() is the row just before the first found file, so new rows land ahead of any
    // found ones.
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    for (CheckRow& row : rows) {
        ticked_ += row.ticked ? 1 : 0;
        rows_.push_back(std::move(row));
    }
    endInsertRows();
}

void CheckRowModel::SetRowText(int i, const QString& text) {
    // Out of range, a found file, or the same text: nothing changes and no signal goes out.
    if (i < 0 || size_t(i) >= rows_.size() || FoundAt(i) >= 0 || rows_[size_t(i)].text == text) return;
    rows_[size_t(i)].text = text;
    const QModelIndex at = index(i);
    emit dataChanged(at, at, {Qt::DisplayRole});
}

void CheckRowModel::SetTicked(int i, bool ticked) {
    // Returning on no change keeps the one-step count below exact.
    if (Ticked(i) == ticked) return;
    if (const qsizetype found = FoundAt(i); found >= 0)
        found_.SetTicked(size_t(found), ticked);
    else
        rows_[size_t(i)].ticked = ticked;
    ticked_ += ticked ? 1 : -1;
    const QModelIndex at = index(i);
    emit dataChanged(at, at, {Qt::CheckStateRole});
}

void CheckRowModel::TickAll() {
    if (Count() == 0) return;
    for (CheckRow& row : rows_) row.ticked = true;
    found_.TickAll();
    // Every row is ticked now, so the count is set outright, with one dataChanged over the whole
    // range in place of one per row.
    ticked_ = Count();
    emit dataChanged(index(0), index(Count() - 1), {Qt::CheckStateRole});
}

namespace {
bool Wanted(const std::vector<DriveRowValue>& wanted, const RemovableDrive& drive) {
    for (const DriveRowValue& w : wanted)
        if (SameStickInSlot(w.drive, drive)) return true;
    return false;
}
}  // namespace

// Lists hold a handful of drives: row by row is quick, and lets the view keep its current row.
void CheckRowModel::FollowDrives(const std::vector<DriveRowValue>& wanted) {
    // Going backward keeps the indices still to visit in place as rows go; text rows are removed
    // too, being no wanted drive.
    for (int i = int(rows_.size()) - 1; i >= 0; --i) {  // found files, if any, are not drives
        const RemovableDrive* drive = Drive(i);
        if (drive && Wanted(wanted, *drive)) continue;
        beginRemoveRows({}, i, i);
        if (rows_[size_t(i)].ticked) --ticked_;
        rows_.erase(rows_.begin() + i);
        endRemoveRows();
    }
    // Walks wanted in order: a row j holding the same stick is kept and refreshed, else a new row
    // goes in at j. Rows [A, C] with wanted [A, B, C]: A is kept, B goes in at 1, and C, now at 2,
    // is kept.
    for (int j = 0; j < int(wanted.size()); ++j) {
        const DriveRowValue& w = wanted[size_t(j)];
        const RemovableDrive* drive = j < int(rows_.size()) ? Drive(j) : nullptr;
        if (drive && SameStickInSlot(*drive, w.drive)) {
            // The drive is replaced in place, so the row's index into drives_ stays as it was.
            drives_[size_t(rows_[size_t(j)].drive)] = w.drive;
            if (rows_[size_t(j)].text != w.text) {
                rows_[size_t(j)].text = w.text;
                emit dataChanged(index(j), index(j), {Qt::DisplayRole});
            }
            continue;
        }
        CheckRow row;
        row.text = w.text;
        row.drive = int(drives_.size());
        drives_.push_back(w.drive);
        beginInsertRows({}, j, j);
        rows_.insert(rows_.begin() + j, std::move(row));
        endInsertRows();
    }
}
