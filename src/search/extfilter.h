#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

// The extension filter: "." & caption & "&" for every ticked box, in box order (".mp3&.avi&").
QString BuildExtFilter(const QStringList& tickedCaptions);

// Tests file names against a filter text. A name matches when the part from its last "."
// followed by "&" occurs in the filter, letter case aside. Built once per search.
class ExtMatcher {
  public:
    explicit ExtMatcher(const QString& filter);
    // name holds at least one "."; native bytes as read from the folder.
    bool Matches(const QByteArray& name) const { return Matches(name.constData(), size_t(name.size())); }
    bool Matches(const char* name, size_t length) const;

  private:
    QByteArray lowered_;  // the filter as lower-case UTF-8
};
