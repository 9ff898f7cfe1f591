/*
 * Turns HTTP exchanges with a chat-completion server into optional strings. fetchModels() and
 * chat() check the address with endpoint(), start a promise and pass it to send() with the reply
 * and the reader function that extracts the text. detectBaseURL() runs fetchModels() over the
 * candidates one by one, handing a single promise along. A request's state lives in its promise
 * and in values captured by the handlers, so requests in flight share only the timeouts and the
 * network manager.
 */
#include "app/marketing/LocalModelTranslator.h"

#include "app/platform/BoundedReply.h"
#include "core/support/Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>

#include <memory>

namespace tsn {

namespace {

using Answer = std::optional<QString>;

// Gives a refused address the same kind of result as a real request: a future that has already
// ended, holding `answer`.
QFuture<Answer> finished(Answer answer)
{
    QPromise<Answer> promise;
    promise.start();
    promise.addResult(std::move(answer));
    // Without this the promise's destructor would cancel the future instead of leaving it finished
    // with its result.
    promise.finish();
    return promise.future();
}

// The first non-empty "id" of the objects in "data"; ids that are missing or no text
// are passed over.
Answer firstModel(const QByteArray &body)
{
    const std::optional<QJsonObject> object = jsonObject(body);
    if (!object || !object->value(QLatin1String("data")).isArray())
        return std::nullopt;
    const QJsonArray data = object->value(QLatin1String("data")).toArray();
    // One entry that is no object voids the whole list, even after a usable id: [{"id":"a"}, 5]
    // gives nothing, while [{"id":""}, {"id":7}, {"id":"b"}] gives "b".
    for (const QJsonValue &entry : data) {
        if (!entry.isObject())
            return std::nullopt;
    }
    for (const QJsonValue &entry : data) {
        const QJsonValue id = entry.toObject().value(QLatin1String("id"));
        if (id.isString() && !id.toString().isEmpty())
            return id.toString();
    }
    return std::nullopt;
}

// "choices"[0]."message"."content", untouched.
Answer firstChoiceContent(const QByteArray &body)
{
    const std::optional<QJsonObject> object = jsonObject(body);
    if (!object || !object->value(QLatin1String("choices")).isArray())
        return std::nullopt;
    const QJsonArray choices = object->value(QLatin1String("choices")).toArray();
    if (choices.isEmpty())
        return std::nullopt;
    // As in firstModel(), every element must be an object, although only the first is read.
    for (const QJsonValue &choice : choices) {
        if (!choice.isObject())
            return std::nullopt;
    }
    // toObject() on anything but an object yields an empty one, so both lookups can run before the
    // check below. An empty content string still counts as an answer.
    const QJsonValue message = choices.first().toObject().value(QLatin1String("message"));
    const QJsonValue content = message.toObject().value(QLatin1String("content"));
    if (!message.isObject() || !content.isString())
        return std::nullopt;
    return content.toString();
}

} // namespace

LocalModelTranslator::LocalModelTranslator(Timeouts timeouts, QObject *parent)
    : QObject(parent), m_timeouts(timeouts), m_network(new QNetworkAccessManager(this))
{
    // Nothing of a request outlives it: no disk cache (the manager has none unless
    // given), and no cookies kept or sent (see request()).
}

LocalModelTranslator::~LocalModelTranslator() = default;

QStringList LocalModelTranslator::candidateBaseURLs()
{
    return {QStringLiteral("http://127.0.0.1:8080/v1"), QStringLiteral("http://127.0.0.1:1234/v1"),
            QStringLiteral("http://127.0.0.1:11434/v1")};
}

std::optional<QUrl> LocalModelTranslator::endpoint(const QString &baseURL, const QString &path)
{
    QUrl url(baseURL.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    // setPath() below replaces the path alone, so a user, password, query or fragment accepted
    // here would stay in the finished address.
    if (url.host().isEmpty() || !url.userName().isEmpty() || !url.password().isEmpty() || url.hasQuery()
        || url.hasFragment())
        return std::nullopt;
    // Both "/v1" and "/v1/" become "/v1/models" for the path "models", and an empty path becomes
    // "/models". The path is taken encoded and set in tolerant mode, so existing percent escapes
    // are not encoded a second time.
    QString joined = url.path(QUrl::FullyEncoded);
    if (!joined.endsWith(QLatin1Char('/')))
        joined += QLatin1Char('/');
    url.setPath(joined + path, QUrl::TolerantMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

QNetworkRequest LocalModelTranslator::request(const QUrl &url, std::chrono::milliseconds timeout) const
{
    QNetworkRequest request(url);
    // Limits silence between bytes only; the limit on the whole request is the deadline given to
    // send().
    request.setTransferTimeout(int(timeout.count()));
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    return request;
}

QNetworkRequest LocalModelTranslator::chatRequest(const QUrl &url) const
{
    QNetworkRequest post = request(url, m_timeouts.chat);
    post.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // Followed by hand: Qt would send the headlines to any address a 307 names, and turn
    // the request into a GET on a 302.
    post.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return post;
}

QFuture<LocalModelTranslator::Answer> LocalModelTranslator::fetchModels(const QString &baseURL)
{
    const std::optional<QUrl> url = endpoint(baseURL, QStringLiteral("models"));
    if (!url)
        return finished(std::nullopt);
    auto promise = std::make_shared<QPromise<Answer>>();
    promise->start();
    send(m_network->get(request(*url, m_timeouts.models)), &firstModel, m_timeouts.modelsDeadline, promise);
    return promise->future();
}

QFuture<LocalModelTranslator::Answer> LocalModelTranslator::chat(const QString &baseURL, const QString &model,
                                                                 const QString &prompt)
{
    const std::optional<QUrl> url = endpoint(baseURL, QStringLiteral("chat/completions"));
    if (!url)
        return finished(std::nullopt);
    const QJsonObject message{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), prompt}};
    // With "stream" off the answer comes as a single JSON document, which firstChoiceContent()
    // needs.
    const QJsonObject body{
        {QStringLiteral("model"), model},
        {QStringLiteral("messages"), QJsonArray{message}},
        {QStringLiteral("temperature"), 0.2},
        {QStringLiteral("stream"), false},
    };
    const QByteArray bytes = QJsonDocument(body).toJson(QJsonDocument::Compact);
    auto promise = std::make_shared<QPromise<Answer>>();
    promise->start();
    // The body is passed a second time so that send() can post it again after a redirect.
    send(m_network->post(chatRequest(*url), bytes), &firstChoiceContent, m_timeouts.chatDeadline, promise, bytes);
    return promise->future();
}

QFuture<LocalModelTranslator::Answer> LocalModelTranslator::detectBaseURL(const QStringList &candidates)
{
    auto promise = std::make_shared<QPromise<Answer>>();
    promise->start();
    detectFrom(candidates, 0, promise);
    return promise->future();
}

void LocalModelTranslator::detectFrom(const QStringList &candidates, qsizetype index, Promise promise)
{
    // Reached when no candidate listed a model, and at once for an empty list.
    if (index >= candidates.size()) {
        promise->addResult(Answer());
        promise->finish();
        return;
    }
    // The next candidate is asked only once this one answered or gave up.
    fetchModels(candidates.at(index)).then(this, [this, candidates, index, promise](const Answer &model) {
        if (!model) {
            detectFrom(candidates, index + 1, promise);
            return;
        }
        // The model's name only proves that a server answers; the result is the address as it
        // stood in the list.
        promise->addResult(Answer(candidates.at(index)));
        promise->finish();
    });
}

void LocalModelTranslator::send(QNetworkReply *reply, Reader read, std::chrono::milliseconds deadline,
                                Promise promise, std::optional<QByteArray> post, int redirects)
{
    constexpr int mostRedirects = 5;
    BoundedReply *bounded = BoundedReply::watch(reply, {m_timeouts.maxAnswerBytes, deadline});
    connect(reply, &QNetworkReply::finished, this, [this, reply, bounded, read, deadline, promise, post, redirects] {
        // Deferred because the reply is still emitting its signal and is read further down.
        reply->deleteLater();
        const auto settle = [promise](Answer answer) {
            promise->addResult(std::move(answer));
            promise->finish();
        };
        // Comes before the status check, since a reply cut off midway may already carry status
        // 200.
        if (bounded->overrun() != BoundedReply::Overrun::None) {
            Q_EMIT requestFailed(bounded->overrunMessage());
            settle(std::nullopt);
            return;
        }
        // Without any HTTP response the attribute is empty and the status becomes 0, which ends in
        // the empty answer below.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray location = reply->rawHeader("Location");
        // Only chat() passes `post`, so model list requests skip this branch. A 3xx without a
        // Location also falls through and ends with nothing, without a signal.
        if (post && status >= 300 && status <= 399 && !location.isEmpty()) {
            const QUrl target = reply->url().resolved(QUrl::fromEncoded(location));
            // `redirects` starts at 0 and the sixth redirect is refused, so a prompt is posted at
            // most six times.
            if (redirects >= mostRedirects || !BoundedReply::isWriteRedirectAllowed(status, reply->url(), target)) {
                Q_EMIT requestFailed(BoundedReply::refusedWriteRedirectMessage(status, target));
                settle(std::nullopt);
                return;
            }
            // The promise moves on unsettled to the new request, which gets the full deadline and
            // size cap again.
            send(m_network->post(chatRequest(target), *post), read, deadline, promise, post, redirects + 1);
            return;
        }
        Answer answer;
        // Outside 2xx the body is never parsed, so a server's JSON error text cannot pass for an
        // answer.
        if (reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299)
            answer = read(bounded->takeBody());
        settle(std::move(answer));
    });
}

} // namespace tsn
