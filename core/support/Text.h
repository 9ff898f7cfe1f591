#pragma once
#include <QString>
#include <chrono>
#include <optional>

namespace tsn {

// One single-quoted shell word: 'text', each ' inside written as '\''.
QString shellQuote(const QString &text);

// True when `name` can be used as one path component: not empty, not "." or "..",
// no "/" and no NUL. Names from files, servers and users pass this before they
// become part of a path.
bool isSafeFileName(const QString &name);

// isSafeFileName() and more, for names a user types or a file gives that become folders
// other programs list (locale codes): no control characters or line breaks anywhere, no
// blank at either end. "de-DE " would otherwise make a second folder beside "de-DE".
bool isCleanName(const QString &name);

// `text` with every control character and line break written visibly ("\n", "\t",
// "\x1B", "\u2028"), so that a name cannot forge lines or terminal output.
QString escapedControlCharacters(const QString &text);

// `text` when it has at most `maxCharacters` UTF-16 units, else its beginning followed
// by "…", `maxCharacters` units in all and never cut inside a surrogate pair.
QString cutText(QStringView text, qsizetype maxCharacters);

// A short one-line excerpt of a text that came from outside (an error body, a process's
// output), fit for a message: control and format characters dropped, every run of white
// space and line breaks one blank, blanks at both ends removed, and no more than
// `maxCharacters` UTF-16 units, a cut one ending in "…" (never inside a surrogate pair).
// Reads at most about four times `maxCharacters` of `text`, so a huge body costs nothing.
QString oneLineExcerpt(QStringView text, qsizetype maxCharacters = 300);

// `text` without spaces and tabs at both ends; line breaks and other white space stay.
QString trimmedSpacesAndTabs(const QString &text);

// The last component of a "/"-separated path ("a/b/c.png" gives "c.png"); the whole text
// when it holds no "/".
QString lastPathComponent(const QString &path);

// The file browser's order of names: numbers inside names compared by value,
// letter case ignored, the user's locale collating. Negative, zero or positive.
// Thread-safe (one collator per thread).
int naturalCompare(const QString &a, const QString &b);
inline bool naturalLess(const QString &a, const QString &b) { return naturalCompare(a, b) < 0; }

// `text` without tabs and Unicode space separators (category Zs: the space, the
// no-break space, the ideographic space …) at both ends; line breaks stay.
QString trimmedSpaceSeparatorsAndTabs(const QString &text);

// The number of user-perceived characters (extended grapheme clusters) in `text`, as the
// App Store counts a field against its limit: "ä" written as a + combining diaeresis, a
// flag, a family joined by zero-width joiners or an emoji with a skin tone is one; CR LF
// is one. Counted with ICU's character break iterator, whose Unicode tables are newer
// than Qt's. Thread-safe.
int userPerceivedLength(const QString &text);

// Where the first `count` user-perceived characters of `text` end (a UTF-16 index), or
// nothing when `text` has no more than `count` of them. Thread-safe.
std::optional<qsizetype> userPerceivedCut(const QString &text, int count);

// A duration as a message names it: whole minutes as "2 min", whole seconds as "30 s",
// else milliseconds ("300 ms").
QString durationText(std::chrono::milliseconds duration);

// Ascending order of Unicode code points. QString's own operator< compares UTF-16 units,
// which puts characters beyond U+FFFF before those from U+E000 to U+FFFF.
bool codePointLess(const QString &a, const QString &b);

} // namespace tsn
