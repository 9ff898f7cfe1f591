#pragma once
#include "core/support/EnumTable.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace tsn {

enum class LaunchFlagType { Bool, Enum, String };
template <>
struct EnumTraits<LaunchFlagType> {
    static constexpr std::array table{
        std::pair{LaunchFlagType::Bool, std::string_view("bool")},
        std::pair{LaunchFlagType::Enum, std::string_view("enum")},
        std::pair{LaunchFlagType::String, std::string_view("string")},
    };
};

// One switch of the app under test that its developer lists in the launch-flags
// manifest. `arg` is the launch argument the app reads and the flag's key in a plan's
// flagSelections.
struct LaunchFlag {
    QString arg;
    LaunchFlagType type = LaunchFlagType::Bool;
    QString label;
    std::optional<QString> help;
    std::optional<QStringList> values; // the choices of an enum flag, in order

    bool operator==(const LaunchFlag &) const = default;
};
size_t qHash(const LaunchFlag &flag, size_t seed = 0) noexcept;

// The launch-flags manifest "tessarin-flags.json" in the project folder, written by the
// app's developer. Any thread.
namespace LaunchFlagsManifest {

inline const QString fileName = QStringLiteral("tessarin-flags.json");

struct File {
    QList<LaunchFlag> flags;

    bool operator==(const File &) const = default;
};

// The flags of the project's manifest in file order. Empty when the file is missing,
// unreadable or does not decode anywhere (one bad flag hides all). Never fails; for a file
// that is there but gives no flags, `problem` receives why in German (emptied otherwise).
QList<LaunchFlag> load(const QString &projectFolder, QString *problem = nullptr);
// What the capture tab says about a manifest that is there but gives no flags.
QString unreadableMessage(const QString &problem);

// The decoded file; nothing when it does not follow the format. Members no type knows
// are ignored; a null "help" or "values" counts as absent.
std::optional<File> fileFromJson(const QJsonValue &value);
// The JSON form; an absent "help" or "values" leaves its member out.
QJsonObject toJson(const File &file);

// One entry of a flag's picker: the text shown and the value it stores (none removes
// the selection).
struct Choice {
    QString title;
    std::optional<QString> value;

    bool operator==(const Choice &) const = default;
};
// The picker of a bool flag ("nicht gesetzt", "An", "Aus") or an enum flag
// ("nicht gesetzt", then its values); empty for a string flag, which takes a text field.
QList<Choice> choices(const LaunchFlag &flag);
// Stores the chosen value of the flag `arg` trimmed of tabs and space separators; no
// value, or one that is blank, removes the selection.
void select(QMap<QString, QString> &selections, const QString &arg, const std::optional<QString> &value);

} // namespace LaunchFlagsManifest

} // namespace tsn
