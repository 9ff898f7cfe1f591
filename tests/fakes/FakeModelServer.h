#pragma once
// A local OpenAI-compatible model server on 127.0.0.1 for tests and benchmarks of the
// headline translation: GET ".../models" lists the configured model ids, POST
// ".../chat/completions" answers with the configured reply or, by default, echoes the
// input array at the end of the prompt, as a model would answer with the texts unchanged.
// Every answer can be held back for a fixed latency, and either endpoint can be given a
// raw answer of its own. It records the requests. Serves from the event loop of the
// thread that made it.
// Header-only, on FakeHttpServer.
#include "tests/fakes/FakeHttpServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <optional>

namespace tsn::test {

class FakeModelServer {
public:
    FakeModelServer() : m_http([this](const FakeHttpRequest &request) { return answer(request); }) {}

    // "http://127.0.0.1:<port>/v1"
    QString baseUrl() const { return m_http.baseUrl() + QStringLiteral("/v1"); }
    quint16 port() const { return m_http.port(); }
    const QList<FakeHttpRequest> &requests() const { return m_http.requests(); }

    // The ids the model list names, in order; none by default.
    void setModels(const QStringList &ids) { m_models = ids; }
    // The text of every chat answer; none (the default) echoes the prompt's input array.
    void setReply(std::optional<QString> content) { m_reply = std::move(content); }
    // Answers the model list or the chat with exactly this, whatever else is set.
    void setModelsResponse(std::optional<FakeHttpResponse> response) { m_modelsResponse = std::move(response); }
    void setChatResponse(std::optional<FakeHttpResponse> response) { m_chatResponse = std::move(response); }
    void setLatency(std::chrono::milliseconds latency) { m_latency = latency; }

    // The parsed bodies of the chat requests received so far.
    QList<QJsonObject> chatBodies() const
    {
        QList<QJsonObject> bodies;
        for (const FakeHttpRequest &request : requests()) {
            if (request.target.endsWith("/chat/completions"))
                bodies.append(QJsonDocument::fromJson(request.body).object());
        }
        return bodies;
    }

    // The body of a chat answer whose first choice says `content`.
    static QByteArray chatAnswer(const QString &content)
    {
        const QJsonObject message{{QStringLiteral("role"), QStringLiteral("assistant")},
                                  {QStringLiteral("content"), content}};
        const QJsonObject choice{{QStringLiteral("index"), 0}, {QStringLiteral("message"), message}};
        return QJsonDocument(QJsonObject{{QStringLiteral("choices"), QJsonArray{choice}}}).toJson(QJsonDocument::Compact);
    }

private:
    FakeHttpResponse answer(const FakeHttpRequest &request) const
    {
        FakeHttpResponse response = respond(request);
        response.delay = m_latency;
        return response;
    }

    FakeHttpResponse respond(const FakeHttpRequest &request) const
    {
        if (request.method == "GET" && request.target.endsWith("/models")) {
            if (m_modelsResponse)
                return *m_modelsResponse;
            QJsonArray data;
            for (const QString &id : m_models)
                data.append(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("object"), QStringLiteral("model")}});
            return {200, QJsonDocument(QJsonObject{{QStringLiteral("object"), QStringLiteral("list")},
                                                   {QStringLiteral("data"), data}})
                             .toJson(QJsonDocument::Compact)};
        }
        if (request.method == "POST" && request.target.endsWith("/chat/completions")) {
            if (m_chatResponse)
                return *m_chatResponse;
            return {200, chatAnswer(m_reply ? *m_reply : echo(request.body))};
        }
        return {404, QByteArrayLiteral("{\"error\":\"not found\"}")};
    }

    // The input array of the prompt in the last message, as the text of the reply.
    static QString echo(const QByteArray &body)
    {
        const QJsonArray messages = QJsonDocument::fromJson(body).object().value(QLatin1String("messages")).toArray();
        if (messages.isEmpty())
            return QStringLiteral("[]");
        const QString prompt = messages.last().toObject().value(QLatin1String("content")).toString();
        const QLatin1String marker("Input (JSON array):\n");
        const qsizetype at = prompt.lastIndexOf(marker);
        return at < 0 ? QStringLiteral("[]") : prompt.mid(at + marker.size());
    }

    FakeHttpServer m_http;
    QStringList m_models;
    std::optional<QString> m_reply;
    std::optional<FakeHttpResponse> m_modelsResponse;
    std::optional<FakeHttpResponse> m_chatResponse;
    std::chrono::milliseconds m_latency{0};
};

} // namespace tsn::test
