#pragma once
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace tsn {

// The client of an OpenAI-compatible chat-completion server that the user runs on this
// machine (the usual local model servers on the loopback address). Sends no key or
// token. Every operation answers through its future, finished on the GUI thread; none
// fails: every failure (an address refused, no server, a time-out, an HTTP error, a body
// without the expected members) finishes it with nothing. An answer past its size cap or
// its deadline, and a chat request redirected other than by 307 or 308 to the same
// origin, also announce why with requestFailed(). Several requests may be in flight at
// once. GUI thread only.
class LocalModelTranslator : public QObject {
    Q_OBJECT
public:
    struct Timeouts {
        // The longest waits for the next bytes of an answer.
        std::chrono::milliseconds models{3000};  // the model list
        std::chrono::milliseconds chat{120000};  // an answer
        // The longest whole requests, however steadily the bytes come.
        std::chrono::milliseconds modelsDeadline{10000};
        std::chrono::milliseconds chatDeadline{300000};
        // The largest answer read: a model list or a few translated headlines.
        qint64 maxAnswerBytes = 4 * 1024 * 1024;
    };

    explicit LocalModelTranslator(QObject *parent = nullptr) : LocalModelTranslator(Timeouts{}, parent) {}
    explicit LocalModelTranslator(Timeouts timeouts, QObject *parent = nullptr);
    ~LocalModelTranslator() override;

    // The base addresses where the usual servers listen, in the order the search asks them.
    static QStringList candidateBaseURLs();

    // The endpoint `path` ("models", "chat/completions") below the base address
    // `baseURL` ("http://127.0.0.1:8080/v1"; blanks and line breaks around it ignored).
    // Nothing unless the address is http or https with a host and carries no user,
    // password, query or fragment.
    static std::optional<QUrl> endpoint(const QString &baseURL, const QString &path);

    // The first non-empty model id the server at `baseURL` lists.
    QFuture<std::optional<QString>> fetchModels(const QString &baseURL);
    // The first of `candidates` whose server lists a model (the address, not the model),
    // asked one after the other.
    QFuture<std::optional<QString>> detectBaseURL(const QStringList &candidates = candidateBaseURLs());
    // The text of `model`'s answer to `prompt` as one user message, unchanged.
    QFuture<std::optional<QString>> chat(const QString &baseURL, const QString &model, const QString &prompt);

Q_SIGNALS:
    // Why a request ended with nothing where the user should know it (German).
    void requestFailed(const QString &message);

private:
    using Answer = std::optional<QString>;
    using Reader = Answer (*)(const QByteArray &body);
    using Promise = std::shared_ptr<QPromise<Answer>>;
    void detectFrom(const QStringList &candidates, qsizetype index, Promise promise);
    // Settles `promise` with what `read` finds in the answer to `reply`. A chat POST
    // (`post` holds its body) is sent again where a 307 or 308 leads on the same origin.
    void send(QNetworkReply *reply, Reader read, std::chrono::milliseconds deadline, Promise promise,
              std::optional<QByteArray> post = std::nullopt, int redirects = 0);
    QNetworkRequest request(const QUrl &url, std::chrono::milliseconds timeout) const;
    QNetworkRequest chatRequest(const QUrl &url) const;

    Timeouts m_timeouts;
    QNetworkAccessManager *m_network;
};

} // namespace tsn
