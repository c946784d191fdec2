#pragma once
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A temporary folder for a test, with helpers to lay out files in it. It is removed with all
// it holds, names that are not valid UTF-8 included.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    QByteArray Path() const;                       // native bytes
    QByteArray Join(const QByteArray& rel) const;  // Path() + "/" + rel
    // Makes the parent folders and a file of the given content.
    void WriteFile(const QByteArray& rel, const QByteArray& content = {}) const;
    // Makes the parent folders and a file of the given size without writing its bytes
    // (sparse where the file system allows).
    void MakeSized(const QByteArray& rel, qint64 bytes) const;
    void MakeFolder(const QByteArray& rel) const;

  private:
    QTemporaryDir dir_;
};
