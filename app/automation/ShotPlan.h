#pragma once
#include "app/kit/NormPoint.h"
#include "core/support/EnumTable.h"
#include "core/support/Error.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>
#include <variant>

namespace tsn {

size_t qHash(const NormPoint &point, size_t seed = 0) noexcept;

// The screenshot automation plan of one project, kept in "shots.json": which store
// languages are captured, the shots with the steps that lead from the app's launch to
// each screen, the lanes that group shots, the launch options of the app under test and
// a simulated location. Plain values throughout; each holder has its own copy. Any thread.

// A simulated location in degrees.
struct PlanLocation {
    double latitude = 0;
    double longitude = 0;

    bool operator==(const PlanLocation &) const = default;
};
size_t qHash(const PlanLocation &location, size_t seed = 0) noexcept;

enum class SwipeDirection { Up, Down, Left, Right };
template <>
struct EnumTraits<SwipeDirection> {
    static constexpr std::array table{
        std::pair{SwipeDirection::Up, std::string_view("up")},
        std::pair{SwipeDirection::Down, std::string_view("down")},
        std::pair{SwipeDirection::Left, std::string_view("left")},
        std::pair{SwipeDirection::Right, std::string_view("right")},
    };
};
size_t qHash(SwipeDirection direction, size_t seed = 0) noexcept;

// The four kinds of step. An empty selector or label means the element has none.

// Tap the element with the accessibility identifier `selector`, else the one labelled
// `label`, else the point `at`.
struct TapStep {
    QString selector;
    QString label;
    std::optional<NormPoint> at;

    bool operator==(const TapStep &) const = default;
};

// Type `text` into the field with the accessibility identifier `selector`.
struct TypeTextStep {
    QString selector;
    QString text;

    bool operator==(const TypeTextStep &) const = default;
};

struct WaitStep {
    double seconds = 0;

    bool operator==(const WaitStep &) const = default;
};

// Swipe on the element with the identifier `selector`, else the one labelled `label`;
// `at` is where the gesture was recorded, when known.
struct SwipeStep {
    QString selector;
    QString label;
    std::optional<NormPoint> at;
    SwipeDirection direction = SwipeDirection::Up;

    bool operator==(const SwipeStep &) const = default;
};

// One action on the app under test: exactly one of the four kinds. Steps are equal when
// they are of the same kind with equal fields (numbers compare numerically).
struct ShotStep : std::variant<TapStep, TypeTextStep, WaitStep, SwipeStep> {
    using variant::variant;

    // The short text of the step in step lists: typeText its selector (or "Feld"), wait
    // its seconds as Swift writes a double and " s" ("1.0 s"), tap and swipe
    // targetDescription().
    QString summaryText() const;
    // What a tap or swipe aims at: the selector, else the label, else "—" without a
    // point, else "Position 50%, 82%" (each percentage rounded as "%.0f" rounds, halves
    // to even). Empty for the other kinds.
    QString targetDescription() const;

    bool operator==(const ShotStep &) const = default;
    // Steps have no order. Without this the variant's own ordering would offer itself
    // (to QMetaType, for one) and fail to compile for lack of an order of the kinds.
    bool operator<(const ShotStep &) const = delete;
};
size_t qHash(const ShotStep &step, size_t seed = 0) noexcept;

// A step with an identity of its own, so that lists of steps can be edited and reordered.
struct ShotStepItem {
    QUuid id = QUuid::createUuid();
    ShotStep step;

    bool operator==(const ShotStepItem &) const = default;
};
size_t qHash(const ShotStepItem &item, size_t seed = 0) noexcept;

struct Shot {
    QUuid id = QUuid::createUuid();
    QString name; // names the captured image
    QList<ShotStepItem> steps;
    std::optional<QUuid> laneID;          // none: the plan's first lane
    std::optional<PlanLocation> location; // takes the place of the plan's for this shot

    bool operator==(const Shot &) const = default;
};
size_t qHash(const Shot &shot, size_t seed = 0) noexcept;

struct Lane {
    QUuid id = QUuid::createUuid();
    QString name;

    // A new lane (new id) named "Screenshots".
    static Lane makeDefault();

    bool operator==(const Lane &) const = default;
};
size_t qHash(const Lane &lane, size_t seed = 0) noexcept;

// An environment variable of the app under test.
struct LaunchVariable {
    QUuid id = QUuid::createUuid();
    QString key;
    QString value;

    bool operator==(const LaunchVariable &) const = default;
};
size_t qHash(const LaunchVariable &variable, size_t seed = 0) noexcept;

struct ScreenshotPlan {
    QStringList languages; // store locale codes, such as "de-DE"
    QList<Shot> shots;     // in capture order
    QList<Lane> lanes;     // at least one after reading a file
    QList<LaunchVariable> launchVariables;
    QStringList launchArguments; // as typed; one entry may hold several arguments
    QMap<QString, QString> flagSelections; // launch flag's arg → chosen value
    std::optional<PlanLocation> location;

    // Every launch argument of the app under test: each entry of launchArguments split
    // at white space (QChar::isSpace, line breaks included; no quoting), empty pieces
    // dropped, then flagArgumentList().
    QStringList launchArgumentList() const;
    // For each flag selection in code-point order of its key whose value, trimmed of tabs
    // and space separators, is not empty: the key and the trimmed value.
    QStringList flagArgumentList() const;
    // The variables by their key trimmed of tabs and space separators (blank keys left
    // out, a later variable replacing an earlier one), values untrimmed.
    QMap<QString, QString> launchEnvironment() const;
    // Whether `shot` belongs to the lane `laneID`: its own laneID when it has one, else
    // the plan's first lane. A shot whose lane is not in the plan belongs to none.
    bool isShot(const Shot &shot, const QUuid &laneID) const;
    // Whether the plan editor lists `shot` under the lane `laneID`: as isShot(), and a
    // shot whose lane is not in the plan under the first lane, so that every shot that
    // "Alle starten" runs and the export writes can be seen. The shot keeps its laneID.
    bool showsShot(const Shot &shot, const QUuid &laneID) const;

    bool operator==(const ScreenshotPlan &) const = default;
};

// A "shots.json" that does not follow the format. The file then counts as absent; the
// message says where it broke and is not shown to users.
class ShotPlanFormatError : public Error {
public:
    using Error::Error;
};

// The JSON object of "shots.json": field names as members, absent optionals left out,
// UUIDs in upper case, each step an object with one member named after its kind.
// Throws ShotPlanFormatError for a number that is not finite (JSON has none).
QJsonObject toJson(const ScreenshotPlan &plan);

// Reads the JSON form in full: members no type knows are ignored, integers serve as
// doubles, UUIDs are read in either case; missing, null or empty "lanes" give one new
// default lane. Throws ShotPlanFormatError at the first element that does not fit (a
// step object without exactly one kind member: "Invalid number of keys found, expected
// one.").
ScreenshotPlan screenshotPlanFromJson(const QJsonValue &value);

} // namespace tsn
