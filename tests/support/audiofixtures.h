#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QStringList>

// Real audio made for a test by the ffmpeg program, and what ffprobe reads of a file.

// Runs ffmpeg with these arguments after "-y -loglevel error"; true when it succeeded.
bool RunFfmpeg(const QStringList& arguments);

// A sine tone of that many seconds written to path, in the format its extension names, with
// the rate, channels and tags given (tags as "key=value"). extra goes before the output.
bool MakeTone(const QByteArray& path, double seconds, int rate = 44100, int channels = 2, const QStringList& tags = {},
              const QStringList& extra = {});

// A JPEG (or, by its extension, another picture) of that size in pixels, as large in bytes as a
// photo of that size.
bool MakePicture(const QByteArray& path, int width, int height);

// ffprobe's view of a file: {"format": {...}, "streams": [...]}; empty when it reads nothing.
QJsonObject Probe(const QByteArray& path);
// The value of a tag of the file as ffprobe names it ("title", "album_artist"), or "".
QString ProbedTag(const QJsonObject& probe, const QString& tag);
// Decodes the whole file; true when ffmpeg finds no error in it.
bool DecodesCleanly(const QByteArray& path);
