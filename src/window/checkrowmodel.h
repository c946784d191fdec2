#pragma once
#include <QAbstractListModel>
#include <QByteArray>
#include <QString>
#include <vector>

// One row of a check-row list. Found files hold only their native path and byte count;
// their text is derived when shown. Other rows (folders, drives) hold their text.
struct CheckRow {
    QByteArray native;  // found file: full path; category folder: its name; drive: empty
    QString text;       // rows that are not found files
    double bytes = 0;   // found file: its size
    bool ticked = false;
    bool found = false;  // a found file (result row)
};

// The rows of a check-row list. Rows are added in batches so that very long lists stay quick.
class CheckRowModel : public QAbstractListModel {
    Q_OBJECT
  public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void Clear();
    void AddTextRow(const QString& text, const QByteArray& native = {});
    void AddFoundRow(const QByteArray& path, double bytes);
    // Appends many rows with one insertion.
    void AppendRows(std::vector<CheckRow>&& rows);

    int Count() const { return int(rows_.size()); }
    const CheckRow& Row(int i) const { return rows_[size_t(i)]; }
    QString Text(int i) const;
    bool Ticked(int i) const { return rows_[size_t(i)].ticked; }
    void SetTicked(int i, bool ticked);
    void Toggle(int i) { SetTicked(i, !Ticked(i)); }
    void TickAll();
    int TickedCount() const { return ticked_; }

  private:
    std::vector<CheckRow> rows_;
    int ticked_ = 0;
};
