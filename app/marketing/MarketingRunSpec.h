#pragma once
#include "app/marketing/MarketingAgentKind.h"
#include "app/marketing/MarketingConfig.h"
#include "app/marketing/MarketingDesign.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

// The requests in which the composer hands work to the marketing run: the images to
// render in the composer's language and, optionally, the plan that carries the headlines
// into other languages first. Plain values, safe to copy between threads.
namespace tsn {

// One image to render. Paths are absolute file paths.
struct MarketingRenderJob {
    QString src;        // the screenshot
    QString out;        // the PNG to write: "<base>-store.png" beside the screenshot
    QString headline;   // may be empty
    MarketingConfig config;
    QString localeCode; // the store locale of the image, such as "de-DE"
    QString base;       // the screenshot's file name without its extension, for messages

    bool operator==(const MarketingRenderJob &) const = default;
};

// One image of a target language; it becomes a render job once its headline is known.
struct MarketingJobTemplate {
    QString src;
    QString out;
    MarketingConfig config;
    QString localeCode;
    QString base;
    QString sourceHeadline; // the source image's headline, the key of its translation
    std::optional<MktGradient> bg;    // the image's own background, if it has one
    std::optional<MktTextStyle> text; // the image's own headline style, if it has one

    bool operator==(const MarketingJobTemplate &) const = default;
};

// Who translates: an agent tool, a local OpenAI-compatible server, or the platform's
// on-device translation.
struct MarketingTranslationEngine {
    enum class Kind { Agent, Local, Apple };
    Kind kind = Kind::Apple;
    MarketingAgentKind agent = MarketingAgentKind::Claude; // Agent only
    QString url;   // Local only: the base address including its version path
    QString model; // Local only: a model name; blank for the first the server lists

    static MarketingTranslationEngine agentTool(MarketingAgentKind agent) { return {Kind::Agent, agent, {}, {}}; }
    static MarketingTranslationEngine local(QString url, QString model)
    {
        return {Kind::Local, MarketingAgentKind::Claude, std::move(url), std::move(model)};
    }
    static MarketingTranslationEngine apple() { return {}; }

    // The name warnings give the engine: "Lokales Modell", "Claude Code", "Codex", "Apple".
    QString label() const;

    bool operator==(const MarketingTranslationEngine &) const = default;
};

// The translation part of a run: the headlines of the source language, the languages to
// carry them into (in this order), and per target the images to render with them.
struct MarketingTranslationPlan {
    QString sourceLocale;
    QStringList targets;
    QStringList sources; // each translated as a whole
    QMap<QString, QList<MarketingJobTemplate>> templatesByLocale;
    bool overwriteExisting = false; // translations replace headlines a target already has
    MarketingTranslationEngine engine;

    bool operator==(const MarketingTranslationPlan &) const = default;
};

// One run request.
struct MarketingRunSpec {
    QString fastlaneDirectory;
    QList<MarketingRenderJob> sourceJobs; // one per marked image of the composer's language
    std::optional<MarketingTranslationPlan> translation; // none: the source language alone
    bool replaceUploadSelection = false; // the outputs become their languages' upload selection

    bool operator==(const MarketingRunSpec &) const = default;
};

} // namespace tsn
