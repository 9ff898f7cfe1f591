/*
 * Shows the translation settings and keeps one status line about the chosen provider up to date.
 * Controls write to the settings store, whose change signals come back to followCheck(); it
 * compares an identity string and lets startCheck() run when that differs. The answer arrives
 * later, from the local server's client or from a worker thread, and finishCheck() stores it if
 * its generation number is still current. A server search runs beside this with an object of its
 * own and ends in a recheck. The show methods redraw from the members, so state has to be changed
 * before they are called.
 */
#include "app/screens/TranslationSettingsView.h"

#include "app/kit/BoundLineEdit.h"
#include "app/marketing/AgentTranslator.h"
#include "app/kit/Colors.h"
#include "app/kit/Divider.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/SettingsTheme.h"
#include "app/kit/SettingsToggleRow.h"
#include "app/kit/SymbolView.h"
#include "app/kit/ThemeFollower.h"
#include "app/model/SettingsStore.h"
#include "app/screens/SettingsPageParts.h"
#include "core/AppStoreLocales.h"
#include "core/LocaleDisplayName.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace tsn {

using settingspage::Tone;

namespace {

constexpr int sectionSpacing = 12;
constexpr int localSpacing = 6;
constexpr int extraPadding = 4;
constexpr int rowSpacing = 8;
// The symbol's circle fills 20 of its 24 units: a 9-point dot.
constexpr int dotSymbolSize = 11;

// These strings are what the picker stores and what the comparisons below expect. A stored value
// that is neither of them is treated as Claude Code, in the status text as well as in
// startCheck().
const QString localAgent = QStringLiteral("local");
const QString codexAgent = QStringLiteral("codex");

QPushButton *smallButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(Labels::plainActionText(text), parent);
    // In a QDialog a push button is auto-default from the start, and Return in a text field could
    // then click it.
    button->setAutoDefault(false);
    button->setFont(Fonts::style(TextStyle::Footnote));
    return button;
}

} // namespace

// Members are initialised in the order of their declaration, so m_probes already holds the
// moved-in probes when m_local reads the timeouts from it. The body builds the widgets first, then
// connects, then calls the show methods, because those use the widgets without a null test.
TranslationSettingsView::TranslationSettingsView(SettingsStore &settings, TranslationProbes probes, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_probes(std::move(probes)),
      m_local(new LocalModelTranslator(m_probes.timeouts, this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(sectionSpacing);

    // Each pair holds the text to show and then the code that is stored, for example "Deutsch
    // (Deutschland) (de-DE)" with "de-DE".
    QList<std::pair<QString, QString>> languages;
    for (const QString &code : AppStoreLocales::all())
        languages.append({languageLabel(code), code});
    m_masterLanguage = settingspage::picker(
        languages,
        Binding<QString>::of(&m_settings, &SettingsStore::translationMasterLanguage,
                             &SettingsStore::setTranslationMasterLanguage, &SettingsStore::translationMasterLanguageChanged),
        QStringLiteral("Mastersprache"), this);
    column->addWidget(settingspage::controlRow(
        settingspage::titleWithCaption(
            QStringLiteral("Mastersprache für Übersetzungen"),
            QStringLiteral("Von dieser Sprache wird in die anderen übersetzt. Pro Projekt im Komposer überschreibbar."),
            this),
        m_masterLanguage, this));

    column->addWidget(new Divider(Qt::Horizontal, this));

    m_useAgent = new SettingsToggleRow(
        QStringLiteral("Anderes Übersetzungsmodell verwenden"), useAgentSubtitle(true),
        "sparkles", std::nullopt, std::nullopt,
        Binding<bool>::of(&m_settings, &SettingsStore::translationUseAgent, &SettingsStore::setTranslationUseAgent,
                          &SettingsStore::translationUseAgentChanged),
        this);
    column->addWidget(m_useAgent);
    column->addWidget(buildAgentBlock());

    // Switching on needs no showStatus() here: followCheck() emptied the identity when the switch
    // went off, so it now starts a check, and that redraws the line.
    connect(&m_settings, &SettingsStore::translationUseAgentChanged, this, [this] {
        showAgentBlock();
        followCheck();
    });
    connect(&m_settings, &SettingsStore::translationAgentChanged, this, [this] {
        showAgentBlock();
        showStatus();
        followCheck();
    });
    // The address is part of the identity whichever provider is chosen, so a changed address also
    // starts a new check of Claude Code or Codex while the switch is on.
    connect(&m_settings, &SettingsStore::translationLocalURLChanged, this, &TranslationSettingsView::followCheck);
    // The dot's waiting colour comes from the theme, so a new theme has to draw the status again.
    followTheme(this, [this](const SettingsTheme &) { showStatus(); });

    showAgentBlock();
    showSearch();
    followCheck();
}

TranslationSettingsView::~TranslationSettingsView()
{
    // Nothing that ends after the page may touch it: newer generations drop late checks,
    // a running shell is stopped, and the model requests end with their client here,
    // while the view is still whole.
    ++m_checkGeneration;
    m_agentCancel.cancel();
    delete m_local;
}

// Creates the part below the switch and returns it for the caller to place. It sets no visibility
// and no status; showAgentBlock() and showStatus() do that from the settings and the last check.
QWidget *TranslationSettingsView::buildAgentBlock()
{
    m_agentBlock = new QWidget(this);
    auto *block = new QVBoxLayout(m_agentBlock);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(sectionSpacing);

    m_agentPicker = settingspage::picker(
        {{QStringLiteral("Claude Code"), QStringLiteral("claude")},
         {QStringLiteral("Codex"), codexAgent},
         {QStringLiteral("Lokales Modell"), localAgent}},
        Binding<QString>::of(&m_settings, &SettingsStore::translationAgent, &SettingsStore::setTranslationAgent,
                             &SettingsStore::translationAgentChanged),
        QStringLiteral("Agent"), m_agentBlock, 0);
    block->addWidget(settingspage::controlRow(settingspage::rowTitle(QStringLiteral("Agent"), m_agentBlock),
                                              m_agentPicker, m_agentBlock));

    // A child of the agent block, so hiding that block hides the address and model too, whatever
    // visibility this one was given itself.
    m_localBlock = new QWidget(m_agentBlock);
    auto *local = new QVBoxLayout(m_localBlock);
    local->setContentsMargins(0, extraPadding, 0, extraPadding);
    local->setSpacing(localSpacing);
    auto *urlRow = new QHBoxLayout;
    urlRow->setSpacing(rowSpacing);
    m_url = boundLineEdit(Binding<QString>::of(&m_settings, &SettingsStore::translationLocalURL,
                                               &SettingsStore::setTranslationLocalURL,
                                               &SettingsStore::translationLocalURLChanged),
                          QStringLiteral("http://127.0.0.1:8080/v1"), m_localBlock);
    m_search = smallButton(QStringLiteral("Suchen"), m_localBlock);
    m_search->setToolTip(QStringLiteral("Gängige lokale Ports abklopfen (MLX 8080, LM Studio 1234, Ollama 11434) und "
                                        "die erste antwortende Adresse eintragen."));
    connect(m_search, &QPushButton::clicked, this, &TranslationSettingsView::searchTranslationServer);
    urlRow->addWidget(m_url, 1);
    urlRow->addWidget(m_search);
    local->addLayout(urlRow);
    m_model = boundLineEdit(Binding<QString>::of(&m_settings, &SettingsStore::translationLocalModel,
                                                 &SettingsStore::setTranslationLocalModel,
                                                 &SettingsStore::translationLocalModelChanged),
                            QStringLiteral("Modell (leer = erstes geladenes)"), m_localBlock);
    local->addWidget(m_model);
    local->addWidget(settingspage::text(
        QStringLiteral("OpenAI-kompatibler Endpunkt inklusive /v1. Passt für mlx_lm.server, LM Studio, Ollama und "
                       "llama.cpp."),
        Fonts::style(TextStyle::Caption2), Tone::Secondary, m_localBlock));
    block->addWidget(m_localBlock);

    auto *statusRow = new QWidget(m_agentBlock);
    auto *status = new QHBoxLayout(statusRow);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(rowSpacing);
    m_dot = new SymbolView("circle.fill", QColor(), dotSymbolSize, statusRow);
    m_status = settingspage::text(QString(), Fonts::style(TextStyle::Caption), Tone::Secondary, statusRow);
    m_check = smallButton(QStringLiteral("Prüfen"), statusRow);
    m_check->setFlat(true);
    connect(m_check, &QPushButton::clicked, this, &TranslationSettingsView::recheck);
    status->addWidget(m_dot, 0, Qt::AlignVCenter);
    status->addWidget(m_status, 1);
    status->addWidget(m_check, 0, Qt::AlignVCenter);
    block->addWidget(statusRow);
    return m_agentBlock;
}

QString TranslationSettingsView::useAgentSubtitle(bool onDeviceAvailable)
{
    const QString choice = QStringLiteral("Claude, Codex oder einen lokalen Modellserver verwenden.");
    if (onDeviceAvailable)
        return choice + QStringLiteral(" Bei einem Fehler übernimmt Apples Übersetzung.");
    return choice + QStringLiteral(" Eine Übersetzung auf dem Gerät gibt es auf diesem System nicht: ohne ein "
                                   "solches Modell werden Headlines nicht übersetzt.");
}

void TranslationSettingsView::setOnDeviceTranslationAvailable(bool available)
{
    m_useAgent->subtitleLabel()->setText(useAgentSubtitle(available));
}

QString TranslationSettingsView::languageLabel(const QString &code)
{
    // The name alone is the code itself when no name is known, so the code shows twice.
    return localeDisplayNameOnly(code) + QStringLiteral(" (") + code + QLatin1Char(')');
}

// Picks the name first, then the state. With "codex", no value gives "Codex wird geprüft…", true
// gives "Codex verfügbar" and false the hint to install the CLI; with "local", false asks about
// the server and its URL instead.
QString TranslationSettingsView::agentStatusText(const QString &agent, std::optional<bool> available)
{
    const bool local = agent == localAgent;
    const QString name = local ? QStringLiteral("Lokales Modell")
                         : agent == codexAgent ? QStringLiteral("Codex")
                                               : QStringLiteral("Claude Code");
    // Tests whether there is a result at all, not whether the result is false; the value itself is
    // read below.
    if (!available)
        return name + QStringLiteral(" wird geprüft…");
    if (*available)
        return name + QStringLiteral(" verfügbar");
    if (local)
        return name + QStringLiteral(" nicht erreichbar. Läuft der Server, und stimmt die URL (inkl. /v1)?");
    return name + QStringLiteral(" nicht gefunden. CLI installieren und einmal im Terminal anmelden.");
}

void TranslationSettingsView::showAgentBlock()
{
    m_agentBlock->setVisible(m_settings.translationUseAgent());
    m_localBlock->setVisible(m_settings.translationAgent() == localAgent);
}

void TranslationSettingsView::showStatus()
{
    const SettingsTheme theme = Env<SettingsTheme>::of(this);
    // Three states share one optional: empty is the secondary text colour, true is green and false
    // is orange.
    m_dot->setColour(!m_agentAvailable ? theme.textSecondary
                                               : *m_agentAvailable ? Colors::green()
                                                                   : Colors::orange());
    // A message from a shell that gave no answer takes the place of the usual text. startCheck()
    // clears it, so it does not outlast the check it belongs to.
    m_status->setText(m_agentNoAnswer.value_or(agentStatusText(m_settings.translationAgent(), m_agentAvailable)));
    // The result is empty from startCheck() until finishCheck(), which keeps the button disabled
    // while a check runs.
    m_check->setEnabled(m_agentAvailable.has_value());
}

void TranslationSettingsView::showSearch()
{
    m_search->setText(m_searching ? QStringLiteral("Sucht …") : QStringLiteral("Suchen"));
    m_search->setEnabled(!m_searching);
}

// The counter is part of the identity, so raising it makes an otherwise equal identity differ.
// Without that step followCheck() would find nothing changed and start nothing. While the switch
// is off the counter still rises, but no check starts.
void TranslationSettingsView::recheck()
{
    ++m_agentCheckToken;
    followCheck();
}

// Decides whether a check is wanted and may be called at any time: with the switch on and an
// unchanged identity it does nothing, so a repeated signal does not restart a running check.
void TranslationSettingsView::followCheck()
{
    if (!m_settings.translationUseAgent()) {
        // The status line is gone: the running check may no longer store its result.
        if (!m_checkIdentity.isEmpty()) {
            // With the identity empty, switching on again starts a fresh check even if provider,
            // address and counter are the same as before.
            m_checkIdentity.clear();
            // The cancel token is handed to the shell check alone. A model request to the local
            // server is not stopped here, and it is the raised generation that makes finishCheck()
            // drop its answer.
            ++m_checkGeneration;
            m_agentCancel.cancel();
        }
        return;
    }
    const QString identity = m_settings.translationAgent() + QLatin1Char('#') + m_settings.translationLocalURL()
        + QLatin1Char('#') + QString::number(m_agentCheckToken);
    if (identity != m_checkIdentity)
        startCheck(identity);
}

// Replaces whatever check is running. The generation is raised and the old token cancelled before
// anything new begins, and the old result is cleared before showStatus(), so the line reads "wird
// geprüft…" and not the last provider's outcome.
void TranslationSettingsView::startCheck(const QString &identity)
{
    m_checkIdentity = identity;
    const int generation = ++m_checkGeneration;
    m_agentCancel.cancel(); // a shell still looking for the last provider is of no use now
    // The next check needs a token of its own, since the one it replaces has just been cancelled.
    m_agentCancel = CancelToken();
    m_agentAvailable.reset();
    m_agentNoAnswer.reset();
    showStatus();

    const QString agent = m_settings.translationAgent();
    if (agent == localAgent) {
        // With the view as context, Qt runs the continuation in the view's thread, so it may call
        // finishCheck() directly. A server that yields no model counts as not available.
        m_local->fetchModels(m_settings.translationLocalURL())
            .then(this, [this, generation](const std::optional<QString> &model) {
                finishCheck(generation, model.has_value());
            });
        return;
    }
    // The shell blocks its thread for up to its deadline: never the GUI thread.
    const MarketingAgentKind kind = agent == codexAgent ? MarketingAgentKind::Codex : MarketingAgentKind::Claude;
    // The shell may end after the page: the result goes through the application object
    // and reaches the page only while it is there.
    const AgentTranslator translator(m_probes.agent);
    // The worker gets copies of the provider kind, the translator and the token, and no pointer to
    // the view, so it can go on after the view is gone. The continuation is launched with Sync and
    // usually runs on the pool thread, so it does not touch widgets and only passes the view's
    // QPointer on.
    QtConcurrent::run([kind, translator, cancel = m_agentCancel] { return translator.availability(kind, cancel); })
        .then(QtFuture::Launch::Sync, [view = QPointer<TranslationSettingsView>(this), generation, kind,
                                       translator](AgentTranslator::Availability availability) {
            // Anything but Available counts as false. NoAnswer is false too, but brings its own
            // message, so the line does not claim that the tool was not found.
            const bool available = availability == AgentTranslator::Availability::Available;
            std::optional<QString> noAnswer;
            if (availability == AgentTranslator::Availability::NoAnswer)
                noAnswer = translator.noAnswerMessage(kind);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [view, generation, available, noAnswer] {
                    // This runs in the application object's thread, the same one that destroys the
                    // view, so the view cannot vanish between the test and the call.
                    if (view)
                        view->finishCheck(generation, available, noAnswer);
                },
                Qt::QueuedConnection);
        });
}

// The single place where a check's result is stored. If check 3 is still running when the address
// changes, startCheck() raises the generation to 4; the late answer still carries 3 and is dropped
// here.
void TranslationSettingsView::finishCheck(int generation, bool available, const std::optional<QString> &noAnswer)
{
    if (generation != m_checkGeneration)
        return; // a newer check, or none, owns the status line
    m_agentAvailable = available;
    m_agentNoAnswer = noAnswer;
    showStatus();
    // Emitted after the members and the line are updated, so a slot that asks agentAvailable()
    // gets the new result.
    Q_EMIT agentAvailableChanged();
}

void TranslationSettingsView::searchTranslationServer()
{
    if (m_searching)
        return;
    m_searching = true;
    showSearch();
    // The address as it stands at the start. A found server is entered only if the setting still
    // equals it, so text typed during the search is not overwritten.
    const QString start = m_settings.translationLocalURL();
    // The search is not the page's: it owns its client and ends on its own.
    auto *searcher = new LocalModelTranslator(m_probes.timeouts);
    searcher->detectBaseURL(m_probes.serverCandidates)
        .then(searcher, [searcher, settings = QPointer<SettingsStore>(&m_settings),
                         view = QPointer<TranslationSettingsView>(this), start](const std::optional<QString> &found) {
            if (found && settings && settings->translationUseAgent() && settings->translationAgent() == localAgent
                && settings->translationLocalURL() == start)
                settings->setTranslationLocalURL(*found);
            if (view)
                view->finishSearch();
            // Deleted later and not at once, because this code runs as a continuation in the
            // searcher's own context.
            searcher->deleteLater();
        });
}

// Runs whether or not a server was found. The flag is cleared before showSearch(), which reads it
// to name and enable the button, and the recheck renews the status even if the address stayed the
// same.
void TranslationSettingsView::finishSearch()
{
    m_searching = false;
    showSearch();
    recheck();
}

} // namespace tsn
