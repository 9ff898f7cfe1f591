#pragma once
#include "core/support/EnumTable.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace tsn {

// Warnings about store texts that App Review commonly rejects or that look unfinished.
// Pure functions of one field's key and text; any thread.

enum class PrecheckSeverity { Warning, Error };

template <>
struct EnumTraits<PrecheckSeverity> {
    static constexpr std::array table{
        std::pair{PrecheckSeverity::Warning, std::string_view("warning")},
        std::pair{PrecheckSeverity::Error, std::string_view("error")},
    };
};

struct PrecheckFinding {
    PrecheckSeverity severity = PrecheckSeverity::Warning;
    QString message; // German, shown as is

    // "warning" or "error", U+0001, the message: equal findings share one identity.
    QString id() const;
    bool operator==(const PrecheckFinding &) const = default;
};

size_t qHash(const PrecheckFinding &finding, size_t seed = 0);

// The keys whose texts get the wording checks (precheckText).
const QSet<QString> &precheckTextFieldKeys();
// The word lists of the wording checks, lower case, searched in list order.
const QStringList &precheckPlatformWords();
const QStringList &precheckAnnouncementPhrases();
const QStringList &precheckPlaceholderWords();

// The findings for one field: none for a text that is empty after trimming; the URL
// checks for keys ending in "_url", the year check for "copyright", the wording checks
// for precheckTextFieldKeys(). Each check gets the trimmed text.
QList<PrecheckFinding> precheck(const QString &key, const QString &value);

// The three checks, each taking the trimmed text.
QList<PrecheckFinding> precheckURL(const QString &text);
// Compares the first year in the text with this year of the user's calendar.
QList<PrecheckFinding> precheckCopyrightYear(const QString &text);
QList<PrecheckFinding> precheckCopyrightYear(const QString &text, int currentYear);
QList<PrecheckFinding> precheckText(const QString &text);

// The first entry of `words`, in list order, that occurs anywhere in `text`.
std::optional<QString> firstContainedWord(const QString &text, const QStringList &words);

} // namespace tsn
