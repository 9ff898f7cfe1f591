/*
 * Turns a folder state and a path into one row: an icon, optional words and a path that is elided
 * when space runs out. setState() stores the state and derives the words, icon and tooltip from
 * it, then finishes in applyColours(). The constructor and a palette change go through
 * applyColours() too, so the colours always follow from m_state and the current palette.
 */
#include "app/media/MetadataFolderLine.h"

#include "app/kit/Colors.h"
#include "app/kit/ElidedLabel.h"
#include "app/kit/Fonts.h"
#include "app/kit/SymbolView.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>

namespace tsn {

namespace {

// Both the triangle in setState() and the orange in applyColours() are decided here, so they
// cannot disagree. NotOnDisk is no warning, since saving a text creates the folder.
bool isWarning(MetadataFolderLine::State state)
{
    return state == MetadataFolderLine::State::RemovedOutside || state == MetadataFolderLine::State::ProjectGone
        || state == MetadataFolderLine::State::FastlaneGone;
}

QString explanation(MetadataFolderLine::State state)
{
    switch (state) {
    case MetadataFolderLine::State::OnDisk:
        return QStringLiteral("Hier liegen die Texte dieser Sprache.");
    case MetadataFolderLine::State::NotOnDisk:
        return QStringLiteral("Für diese Sprache gibt es keinen Ordner. Er entsteht, sobald du hier einen Text "
                              "speicherst.");
    case MetadataFolderLine::State::RemovedOutside:
        return QStringLiteral("Die Sprache wurde außerhalb von Tessarin Studio entfernt (Tool, Agent, Editor oder "
                              "git), während du sie bearbeitet hast. Deine Texte stehen weiter hier. Beim Speichern "
                              "wählst du, ob sie mit allen Feldern wieder angelegt wird oder deine Änderungen "
                              "verworfen werden.");
    // Both states share the text after the switch. Without a default, a compiler that checks enum
    // switches can point out a State added later.
    case MetadataFolderLine::State::ProjectGone:
    case MetadataFolderLine::State::FastlaneGone:
        break;
    }
    return QStringLiteral("Die Texte hier sind der zuletzt gelesene Stand; nichts davon geht verloren. Speichern geht "
                          "erst wieder, wenn der Ordner zurück ist.");
}

} // namespace

MetadataFolderLine::MetadataFolderLine(QWidget *parent)
    : QWidget(parent),
      m_icon(new SymbolView("folder", QColor(), 12, this)),
      m_words(new QLabel(this)),
      m_path(new ElidedLabel(QString(), Qt::ElideMiddle, this))
{
    setObjectName(QStringLiteral("folderLine"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    const QFont font = Fonts::style(TextStyle::Caption);
    // The braced list needs one element type, hence the cast. Plain text keeps a path containing
    // markup characters from being rendered as rich text.
    for (QLabel *label : {m_words, static_cast<QLabel *>(m_path)}) {
        label->setFont(font);
        label->setTextFormat(Qt::PlainText);
    }
    // Replaces the font the loop has just set, so only the words are medium weight.
    m_words->setFont(Fonts::style(TextStyle::Caption, QFont::Medium));
    m_icon->setSymbolSize(QFontMetrics(font).height() - 2);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addWidget(m_words, 0, Qt::AlignVCenter);
    // The only stretch in the row: the path takes the width left over and is the part that
    // shortens.
    row->addWidget(m_path, 1, Qt::AlignVCenter);
    // Matches the initial OnDisk state, which has no words; a visible empty label would still cost
    // the row's spacing.
    m_words->hide();
    applyColours();
}

QString MetadataFolderLine::stateText(State state)
{
    switch (state) {
    case State::OnDisk:
        return QString();
    case State::NotOnDisk:
        return QStringLiteral("Nicht auf der Platte:");
    case State::RemovedOutside:
        return QStringLiteral("Nicht mehr auf der Platte – außerhalb entfernt:");
    case State::ProjectGone:
        return QStringLiteral("Projektordner nicht mehr da (umbenannt, gelöscht oder nicht eingehängt):");
    case State::FastlaneGone:
        break;
    }
    return QStringLiteral("Ordner „fastlane“ nicht mehr da (umbenannt, gelöscht oder nicht eingehängt):");
}

void MetadataFolderLine::setState(State state, const QString &path)
{
    m_state = state;
    const QString words = stateText(state);
    m_words->setText(words);
    m_words->setVisible(!words.isEmpty());
    m_path->setFullText(path);
    m_icon->setSymbol(isWarning(state) ? Symbol("exclamationmark.triangle.fill") : Symbol("folder"));
    setToolTip(explanation(state));
    // Has to follow the assignment to m_state, which decides between orange and the secondary
    // colour.
    applyColours();
}

QString MetadataFolderLine::text() const
{
    const QString words = stateText(m_state);
    // Uses the full path, not the elided text on screen.
    return words.isEmpty() ? m_path->fullText() : words + u' ' + m_path->fullText();
}

void MetadataFolderLine::changeEvent(QEvent *event)
{
    // applyColours() sets the palettes of the child labels, not of this widget, so it does not
    // bring the event back here.
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColours();
}

void MetadataFolderLine::applyColours()
{
    const QColor secondary = Colors::secondaryLabel(this);
    const QColor words = isWarning(m_state) ? Colors::orange() : secondary;
    m_icon->setColour(words);
    for (QLabel *label : {m_words, static_cast<QLabel *>(m_path)}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, label == m_words ? words : secondary);
        label->setPalette(palette);
    }
}

} // namespace tsn
