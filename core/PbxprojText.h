#pragma once
#include <QByteArrayView>
#include <QString>

// Byte-level text rules shared by the readers and the writer of project.pbxproj.
// They work on the UTF-8 bytes as read from disk, so a 20 MB project file is
// never copied or decoded as a whole; only the values picked out become QStrings.
namespace tsn::PbxprojText {

// The first occurrence of `needle` at or after `from`, or -1. A skip search (the C
// library's memmem): on a 20 MB project file several times faster than
// QByteArrayView::indexOf, which matters because every reader searches the whole text.
qsizetype find(QByteArrayView text, QByteArrayView needle, qsizetype from = 0);

// "Spaces" are the Unicode space separators (category Zs) and tab; "white space"
// adds the line breaks (LF, VT, FF, CR, NEL, U+2028, U+2029). These return the
// byte length of such a character starting at / ending before `pos`, 0 when none.
qsizetype spaceAt(QByteArrayView text, qsizetype pos);
qsizetype spaceBefore(QByteArrayView text, qsizetype pos);
qsizetype whiteSpaceAt(QByteArrayView text, qsizetype pos);
qsizetype whiteSpaceBefore(QByteArrayView text, qsizetype pos);

// Where the line that holds `pos` ends: the next line feed, or the end of the text. Lines of
// a project file or Fastfile end at a line feed; a carriage return directly before it
// belongs to the line break, which then does not end the line.
qsizetype lineEnd(QByteArrayView text, qsizetype pos);

QByteArrayView trimmedSpaces(QByteArrayView text);
QByteArrayView trimmedWhiteSpace(QByteArrayView text);

// Every double quote removed from both ends.
QByteArrayView withoutQuotes(QByteArrayView text);
// One trailing ";" removed when present.
QByteArrayView withoutSemicolon(QByteArrayView text);

// The value of a setting line after its first " = ": trimmed of spaces, one
// trailing ";" removed, then double quotes removed from both ends.
QByteArrayView settingValue(QByteArrayView afterEquals);

inline QString toQString(QByteArrayView bytes)
{
    return QString::fromUtf8(bytes);
}

// Whether a value refers to another build setting, in either of the forms Xcode writes:
// "$(NAME)" or "${NAME}". Such a value is resolved only by a build, never by reading the file.
inline bool containsReference(QByteArrayView value)
{
    return find(value, "$(") >= 0 || find(value, "${") >= 0;
}

} // namespace tsn::PbxprojText
