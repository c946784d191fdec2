#include "window/checkrowmodel.h"

#include "window/resultrow.h"

int CheckRowModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

QVariant CheckRowModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= Count()) return {};
    if (role == Qt::DisplayRole) return Text(index.row());
    if (role == Qt::CheckStateRole) return Ticked(index.row()) ? Qt::Checked : Qt::Unchecked;
    return {};
}

Qt::ItemFlags CheckRowModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

QString CheckRowModel::Text(int i) const {
    const CheckRow& row = Row(i);
    return row.found ? ResultRowText(row.native, row.bytes) : row.text;
}

void CheckRowModel::Clear() {
    beginResetModel();
    std::vector<CheckRow>().swap(rows_);
    drives_.clear();
    ticked_ = 0;
    endResetModel();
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
    one[0].drive = int(drives_.size());
    drives_.push_back(drive);
    AppendRows(std::move(one));
}

void CheckRowModel::AppendFound(std::vector<FoundFile>&& files) {
    std::vector<CheckRow> rows(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        rows[i].native = std::move(files[i].path);
        rows[i].bytes = double(files[i].bytes);
        rows[i].found = true;
    }
    files = {};
    AppendRows(std::move(rows));
}

const RemovableDrive* CheckRowModel::Drive(int i) const {
    const int at = Row(i).drive;
    return at < 0 ? nullptr : &drives_[size_t(at)];
}

std::vector<FoundFile> CheckRowModel::TickedFound() const {
    std::vector<FoundFile> files;
    files.reserve(size_t(ticked_));
    for (const CheckRow& row : rows_)
        if (row.ticked && row.found) files.push_back({row.native, qint64(row.bytes)});
    return files;
}

void CheckRowModel::AppendRows(std::vector<CheckRow>&& rows) {
    if (rows.empty()) return;
    const int first = Count();
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    if (rows_.empty()) {
        rows_ = std::move(rows);
    } else {
        rows_.reserve(rows_.size() + rows.size());
        std::move(rows.begin(), rows.end(), std::back_inserter(rows_));
    }
    for (size_t i = size_t(first); i < rows_.size(); ++i) ticked_ += rows_[i].ticked ? 1 : 0;
    endInsertRows();
}

void CheckRowModel::SetTicked(int i, bool ticked) {
    CheckRow& row = rows_[size_t(i)];
    if (row.ticked == ticked) return;
    row.ticked = ticked;
    ticked_ += ticked ? 1 : -1;
    const QModelIndex at = index(i);
    emit dataChanged(at, at, {Qt::CheckStateRole});
}

void CheckRowModel::TickAll() {
    if (rows_.empty()) return;
    for (CheckRow& row : rows_) row.ticked = true;
    ticked_ = Count();
    emit dataChanged(index(0), index(Count() - 1), {Qt::CheckStateRole});
}
