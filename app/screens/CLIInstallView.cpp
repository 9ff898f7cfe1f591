/*
 * Shows and drives the installation of the command-line tool in one card. The installer member
 * holds the state: stateChanged leads to showState(), which turns the state into a Look through
 * lookOf() and writes it to the row, and pathHintChanged leads to showPathHint(). Control runs the
 * other way through the button's install() and the refresh() in showEvent(). A palette change goes
 * through applyColours(), which ends in showState(), so the same path also fills the card at
 * construction.
 */
#include "app/screens/CLIInstallView.h"

#include "app/kit/ButtonColours.h"
#include "app/kit/Colors.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/RichText.h"
#include "app/kit/Symbols.h"
#include "app/kit/SymbolView.h"
#include "app/runs/PlainSymbolButton.h"

#include <QClipboard>
#include <QDir>
#include <QEasingCurve>
#include <QEvent>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace tsn {

namespace {

constexpr int installColumnSpacing = 12;
constexpr int statusSpacing = 10;
constexpr int minimumGap = 8;
constexpr int hintSpacing = 6;
constexpr int hintExtraTop = 2;
constexpr int lineSpacing = 8;
constexpr QMargins lineMargins(8, 5, 8, 5);
constexpr qreal lineRadius = 6;
constexpr int fadeMilliseconds = 200;

// The backticks are inline markdown; the constructor turns the text into rich text before it
// reaches the label.
const QString description = QStringLiteral(
    "Das Kommandozeilen-Tool `tessarin` steuert Screenshots und Metadaten headless — Agents und Terminal rufen es "
    "direkt auf. Es wird nach `~/.local/bin` kopiert.");

using Kind = CLIInstaller::State::Kind;

// How the status row shows a state: symbol, colour and text, then the button.
struct Look {
    Symbol symbol;
    QColor colour;
    QString text;
    QString button;
    bool prominent;
    bool enabled;
};

// Maps a state to the row's look without touching a widget; `card` serves just to look up the
// secondary colour. The button is off while the check runs and when the bundle has no tool to
// copy. After a failure it stays on, so the user can try again.
Look lookOf(const CLIInstaller::State &state, const QWidget *card)
{
    const QColor secondary = Colors::secondaryLabel(card);
    const QString install = QStringLiteral("Installieren");
    switch (state.kind) {
    case Kind::Checking:
        return {"hourglass", secondary, QStringLiteral("Prüfe…"), install, true, false};
    case Kind::NotBundled:
        return {"exclamationmark.triangle.fill", Colors::orange(),
                QStringLiteral("CLI nicht im App-Bundle (Dev-Build ohne Bundle-Phase)."), install, true, false};
    case Kind::NotInstalled:
        return {"terminal", secondary, QStringLiteral("Noch nicht installiert."), install, true, true};
    case Kind::Installed:
        // One kind, two looks: a current copy gets a quiet button that installs again, an outdated
        // one a prominent button that updates. Both clicks run the same install().
        if (state.upToDate)
            return {"checkmark.circle.fill", Colors::green(), QStringLiteral("Installiert in ~/.local/bin."),
                    QStringLiteral("Neu installieren"), false, true};
        return {"arrow.up.circle.fill", Colors::orange(), QStringLiteral("Installiert, aber veraltet."),
                QStringLiteral("Aktualisieren"), true, true};
    case Kind::Failed:
        return {"xmark.octagon.fill", Colors::red(), state.message, QStringLiteral("Erneut versuchen"), true, true};
    }
    // Each case above returns. A new Kind needs a case of its own, as reaching this line is
    // undefined behaviour.
    Q_UNREACHABLE();
}

// The faint rounded fill behind the shell line.
class FaintBox : public QWidget {
public:
    explicit FaintBox(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Looked up at each paint, so this box needs no entry in applyColours().
        painter.setBrush(Colors::quaternaryLabel(this));
        painter.drawRoundedRect(QRectF(rect()), lineRadius, lineRadius);
    }
};

QLabel *wrappingLabel(Qt::TextFormat format, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(format);
    label->setFont(font);
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return label;
}

} // namespace

// Builds the widgets with placeholder colours and texts; the applyColours() call at the end brings
// the real ones. The constructor asks for no check of the installed tool, that waits for
// showEvent().
CLIInstallView::CLIInstallView(QString bundleCopy, QWidget *parent)
    : QWidget(parent), m_installer(std::move(bundleCopy))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(installColumnSpacing);

    m_description = wrappingLabel(Qt::RichText, Fonts::style(TextStyle::Callout), this);
    m_description->setText(RichText::fromInlineMarkdown(description));
    column->addWidget(m_description);

    m_statusRow = new QWidget(this);
    auto *status = new QHBoxLayout(m_statusRow);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(statusSpacing);
    const QFont body = Fonts::style(TextStyle::Body);
    m_stateIcon = new SymbolView("hourglass", QColor(), Symbols::sizeFor(body), m_statusRow);
    // Shown as the installer carries it: a failure's message is never looked up or formatted.
    m_stateText = wrappingLabel(Qt::PlainText, body, m_statusRow);
    m_action = new QPushButton(m_statusRow);
    m_action->setAutoDefault(false);
    connect(m_action, &QPushButton::clicked, this, [this] { m_installer.install(); });
    status->addWidget(m_stateIcon, 0, Qt::AlignVCenter);
    status->addWidget(m_stateText, 1);
    status->addSpacing(minimumGap);
    status->addWidget(m_action, 0, Qt::AlignVCenter);
    column->addWidget(m_statusRow);
    auto *fadeEffect = new QGraphicsOpacityEffect(m_statusRow);
    // The effect is on just for the length of a fade: the connections below set its opacity at
    // each tick and switch it off at the end, after which the row is painted directly again.
    fadeEffect->setEnabled(false);
    m_statusRow->setGraphicsEffect(fadeEffect);
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(fadeMilliseconds);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    connect(m_fade, &QVariantAnimation::valueChanged, fadeEffect,
            [fadeEffect](const QVariant &value) { fadeEffect->setOpacity(value.toReal()); });
    connect(m_fade, &QVariantAnimation::finished, fadeEffect, [fadeEffect] { fadeEffect->setEnabled(false); });

    m_hint = new QWidget(this);
    auto *hint = new QVBoxLayout(m_hint);
    hint->setContentsMargins(0, hintExtraTop, 0, 0);
    hint->setSpacing(hintSpacing);
    auto *warning = new QHBoxLayout;
    warning->setSpacing(hintSpacing);
    const QFont caption = Fonts::style(TextStyle::Caption);
    m_hintIcon = new SymbolView("exclamationmark.triangle.fill", QColor(), Symbols::sizeFor(caption), m_hint);
    m_hintText = wrappingLabel(Qt::RichText, caption, m_hint);
    warning->addWidget(m_hintIcon, 0, Qt::AlignTop);
    warning->addWidget(m_hintText, 1);
    hint->addLayout(warning);
    auto *lineRow = new QHBoxLayout;
    lineRow->setSpacing(lineSpacing);
    m_lineBox = new FaintBox(m_hint);
    m_lineBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *box = new QHBoxLayout(m_lineBox);
    box->setContentsMargins(lineMargins);
    m_pathLine = Labels::plain(pathLine, m_lineBox);
    m_pathLine->setFont(Fonts::style(TextStyle::Caption, QFont::Normal, FontDesign::Monospaced));
    m_pathLine->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_pathLine->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    box->addWidget(m_pathLine, 1);
    m_copy = new PlainSymbolButton("doc.on.doc", QStringLiteral("Zeile kopieren"), m_hint);
    connect(m_copy, &QAbstractButton::clicked, this, &CLIInstallView::copyPathLine);
    lineRow->addWidget(m_lineBox, 1);
    lineRow->addWidget(m_copy, 0, Qt::AlignVCenter);
    hint->addLayout(lineRow);
    column->addWidget(m_hint);
    // A taller host leaves the card's parts together at the top.
    column->addStretch(1);

    connect(&m_installer, &CLIInstaller::stateChanged, this, [this] {
        showState();
        // The row's new symbol, text and button come in with a short fade.
        static_cast<QGraphicsOpacityEffect *>(m_statusRow->graphicsEffect())->setEnabled(true);
        // start() does nothing on a running animation, so a second change within the 200 ms has to
        // stop it first for the fade to begin again at 0. A stop before the end emits no
        // finished(), so the effect stays on.
        m_fade->stop();
        m_fade->start();
    });
    connect(&m_installer, &CLIInstaller::pathHintChanged, this, &CLIInstallView::showPathHint);
    applyColours();
}

CLIInstallView::ShellStartFile CLIInstallView::shellStartFile(const QString &shell, const QString &home)
{
    // Just the last part of the path counts, and it must match exactly: /usr/local/bin/fish gives
    // "fish", while an empty $SHELL gives an empty name and ends at ~/.profile.
    const QString name = QFileInfo(shell).fileName();
    if (name == QLatin1String("zsh"))
        return {QStringLiteral("~/.zshrc"), pathLine};
    if (name == QLatin1String("bash")) {
        // Terminals start bash as an interactive shell, which reads ~/.bashrc; where they
        // start a login shell, whose file is ~/.bash_profile, that file is usually there.
        // The agents' bash reads both.
        const QDir folder(home);
        // With both files present, or neither, the answer is ~/.bashrc. The disk is asked at each
        // call, so the answer can change while the card is open.
        const bool onlyProfile =
            !folder.exists(QStringLiteral(".bashrc")) && folder.exists(QStringLiteral(".bash_profile"));
        return {onlyProfile ? QStringLiteral("~/.bash_profile") : QStringLiteral("~/.bashrc"), pathLine};
    }
    if (name == QLatin1String("fish"))
        return {QStringLiteral("~/.config/fish/config.fish"), fishPathLine};
    return {QStringLiteral("~/.profile"), pathLine};
}

CLIInstallView::ShellStartFile CLIInstallView::userShellStartFile() const
{
    return shellStartFile(qEnvironmentVariable("SHELL"), QDir::homePath());
}

// Works the line out anew instead of reading the label, by the same rule showPathHint() uses, so a
// fish user gets the fish syntax here too.
void CLIInstallView::copyPathLine()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(userShellStartFile().line);
}

void CLIInstallView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Every time the card comes into view: the tool may have changed meanwhile.
    m_installer.refresh();
}

void CLIInstallView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColours();
}

// Writes the installer's present state to the row and starts no fade, so applyColours() can call
// it for a mere change of colour. The fade belongs to the stateChanged connection.
void CLIInstallView::showState()
{
    const Look look = lookOf(m_installer.state(), this);
    m_stateIcon->setSymbol(look.symbol);
    m_stateIcon->setColour(look.colour);
    m_stateText->setText(Labels::boundedMessage(look.text));
    m_action->setText(look.button);
    m_action->setEnabled(look.enabled);
    // One button serves all states, so the plain look has to undo a prominent one left by an
    // earlier state, for example when an update ends in a current copy.
    if (look.prominent)
        ButtonColours::prominent(m_action);
    else
        ButtonColours::reset(m_action);
    showPathHint();
}

// Runs after a change of state as well as of the hint, since visibility depends on both: without a
// tool in the bundle the hint stays hidden even if a folder is reported. The shell line is set in
// either case.
void CLIInstallView::showPathHint()
{
    const std::optional<QString> folder = m_installer.pathHint();
    const ShellStartFile shell = userShellStartFile();
    // The label shows rich text, so the fixed words pass through escaped(), the folder and file
    // name through code().
    m_hintText->setText(folder ? RichText::code(*folder)
                                     + RichText::escaped(QStringLiteral(
                                         " ist nicht im PATH. Füge diese Zeile in deine Shell-Config ("))
                                     + RichText::code(shell.file) + RichText::escaped(QStringLiteral("):"))
                               : QString());
    m_pathLine->setText(shell.line);
    m_hint->setVisible(folder.has_value() && m_installer.state().kind != Kind::NotBundled);
}

void CLIInstallView::applyColours()
{
    const QColor secondary = Colors::secondaryLabel(this);
    Labels::setColour(m_description, secondary);
    Labels::setColour(m_hintText, secondary);
    m_hintIcon->setColour(secondary);
    showState();
}

} // namespace tsn
