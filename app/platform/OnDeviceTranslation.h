#pragma once
#include <QFuture>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace tsn {

// One line to translate. The identifier comes back with its translation.
struct OnDeviceTranslationRequest {
    QString sourceText;
    QString clientIdentifier;

    bool operator==(const OnDeviceTranslationRequest &) const = default;
};

struct OnDeviceTranslationResponse {
    QString clientIdentifier;
    QString targetText;

    bool operator==(const OnDeviceTranslationResponse &) const = default;
};

// What a batch gave: the responses, or the German message of why the batch failed.
struct OnDeviceTranslationOutcome {
    QList<OnDeviceTranslationResponse> responses;
    std::optional<QString> error;

    static OnDeviceTranslationOutcome failure(QString message) { return {{}, std::move(message)}; }
};

// The system's own translation, which runs on the device without a server. One batch is
// one call: every request of it is translated from `source` to `target` (locale codes).
// translate() returns at once; the future finishes on the calling thread, which runs an
// event loop. A response may be missing for a request the system could not translate.
// GUI thread only.
class OnDeviceTranslation {
public:
    virtual ~OnDeviceTranslation() = default;

    virtual QFuture<OnDeviceTranslationOutcome> translate(const QString &source, const QString &target,
                                                          const QList<OnDeviceTranslationRequest> &batch) = 0;
    // False where every batch fails at once for want of a translation on this system.
    virtual bool isAvailable() const { return true; }

    // The translation of this system. Where there is none (Linux), every batch fails at
    // once with unavailableMessage(), so a marketing run never waits for it.
    static std::unique_ptr<OnDeviceTranslation> system();
    static QString unavailableMessage();
};

} // namespace tsn
