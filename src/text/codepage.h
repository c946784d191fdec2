#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

// Code page 936 (GBK), the code page the captions and the settings file were first written in.

// Bytes one character takes in code page 936: 2 for a Chinese character, 1 for ASCII,
// 1 for a character the code page lacks (written there as "?").
int Cp936Width(char32_t ch);

// Decodes code page 936 text; nullopt when the bytes are not valid in that code page.
std::optional<QString> DecodeCp936(const QByteArray& bytes);
// Encodes to code page 936; characters it lacks become "?".
QByteArray EncodeCp936(const QString& text);
