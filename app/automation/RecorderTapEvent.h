#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

namespace tsn {

// One tap that the recorder library in the app under test reported: the element it hit
// (as the library saw it) and the point, in the window's points and normalised to the
// window. A value; any thread.
struct RecorderTapEvent {
    QUuid id;               // new for every decoded message
    QDateTime receivedAt;   // when the message was decoded
    QString selector;       // the identifier when not empty, else the label, else empty
    QString identifier;
    QString label;
    QString type;           // the element's class name, "?" when none was found
    double x = 0;
    double y = 0;
    double nx = 0;
    double ny = 0;

    bool operator==(const RecorderTapEvent &) const = default;

    // The clock that stamps decoded events; callable from any thread.
    using Clock = std::function<QDateTime()>;

    // One line of the tap protocol (a JSON object without its line feed). Every key but
    // "kind" must be there with its JSON type ("selector", "identifier", "label" and
    // "type" strings; "x", "y", "nx" and "ny" numbers, whole ones too); other keys are
    // ignored. Nothing for a line that is no such object.
    static std::optional<RecorderTapEvent> decode(const QByteArray &line, const QDateTime &receivedAt);
    // The eight message keys in protocol order ("selector", "identifier", "label",
    // "type", "x", "y", "nx", "ny"), compact, without a line feed.
    QByteArray encoded() const;
};

size_t qHash(const RecorderTapEvent &event, size_t seed = 0) noexcept;

} // namespace tsn

Q_DECLARE_METATYPE(tsn::RecorderTapEvent)
