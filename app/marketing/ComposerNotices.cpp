/*
 * Shows a tinted strip of message lines and makes them anew from the model whenever one of four
 * signals arrives. follow() collects the texts in a fixed order (missing frames, places changed
 * outside, then the model's own notices) and creates a label for each. The same pass decides
 * whether the close button and the strip itself are visible. The close button only tells the model
 * to dismiss its notices; the strip changes once the model signals.
 */
#include "app/marketing/ComposerNotices.h"

#include "app/kit/Colors.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/OutsideChange.h"
#include "app/kit/Symbols.h"
#include "app/kit/SymbolView.h"
#include "app/marketing/MarketingComposerModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace tsn {

namespace {

// A path that wraps as one word: a word joiner after every "/" (line breaking would
// otherwise break after any of them).
constexpr QMargins margin{16, 8, 16, 8};

// U+2060 has no width, so "a/b" looks the same but grows from three characters to four. The result
// is for display and no longer works as a path.
QString unbrokenPath(QString path)
{
    return path.replace(QLatin1Char('/'), QStringLiteral("/\u2060"));
}

// A command that wraps as one word: no-break spaces between its words.
QString unbrokenCommand(QString command)
{
    return command.replace(QLatin1Char(' '), QChar(QChar::Nbsp));
}

} // namespace

QString ComposerNotices::framesMissingMessage(const QStringList &devices)
{
    // The three values go into one arg() call, which fills the places in a single pass, so a
    // percent sign and digit inside a device name would not be taken for a placeholder.
    return QStringLiteral("Geräterahmen fehlen für %1: diese Bilder werden nicht erzeugt. Die Rahmen von einem Mac "
                          "nach %2 kopieren, oder wo fastlane läuft, einmal %3 ausführen.")
        .arg(devices.join(QStringLiteral(", ")), unbrokenPath(QStringLiteral("~/.fastlane/frameit/latest")),
             unbrokenCommand(QStringLiteral("`fastlane frameit download_frames`")));
}

ComposerNotices::ComposerNotices(MarketingComposerModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    auto *row = new QHBoxLayout(this);
    // The strip's margin to the sheet's edges, and its padding.
    row->setContentsMargins(margin.left() + 10, margin.top() + 8, margin.right() + 8, margin.bottom() + 8);
    row->setSpacing(8);
    const QFont caption = Fonts::style(TextStyle::Caption);
    row->addWidget(new SymbolView("exclamationmark.triangle.fill", Colors::orange(), Symbols::sizeFor(caption), this),
                   0, Qt::AlignTop);
    m_lines = new QVBoxLayout;
    m_lines->setContentsMargins(0, 0, 0, 0);
    m_lines->setSpacing(4);
    row->addLayout(m_lines, 1);
    m_close = new QToolButton(this);
    m_close->setAutoRaise(true);
    m_close->setIcon(Symbols::icon("xmark.circle.fill", Colors::secondaryLabel(this), 14));
    m_close->setToolTip(QStringLiteral("Hinweise ausblenden"));
    m_close->setAccessibleName(QStringLiteral("Hinweise ausblenden"));
    connect(m_close, &QToolButton::clicked, &m_model, &MarketingComposerModel::dismissNotices);
    row->addWidget(m_close, 0, Qt::AlignTop);

    using M = MarketingComposerModel;
    for (const auto changed : {&M::noticesChanged, &M::framesChanged, &M::deviceGroupsChanged,
                               &M::changedOutsideChanged})
        connect(&m_model, changed, this, &ComposerNotices::follow);
    // m_lines and m_close have no default value in the class, so follow() may run only after both
    // have been created.
    follow();
}

void ComposerNotices::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Colors::orange();
    fill.setAlphaF(0.10f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // The fill is inset by the same margin that the constructor adds to the row's padding: the
    // contents begin 16 + 10 = 26 pixels from the left, 10 inside the rounded box. A change to the
    // constant moves both.
    painter.drawRoundedRect(QRectF(rect().marginsRemoved(margin)), 8, 8);
}

// Reads the labels and not the model, so the result is the text after boundedMessage().
QStringList ComposerNotices::lines() const
{
    QStringList texts;
    for (const QLabel *label : m_labels)
        texts.append(label->text());
    return texts;
}

void ComposerNotices::follow()
{
    // Deleting a label also removes it from m_lines. The list has to be cleared with it, or
    // lines() would read dangling pointers.
    qDeleteAll(m_labels);
    m_labels.clear();
    QStringList texts;
    // While magickAvailable() is false the frames line is left out, whatever frames are missing.
    const QStringList devices = m_model.magickAvailable() ? m_model.missingFrames() : QStringList();
    if (!devices.isEmpty())
        texts.append(framesMissingMessage(devices));
    QStringList places;
    for (const ComposerPlace &place : m_model.changedOutside())
        places.append(place.label);
    if (!places.isEmpty())
        texts.append(OutsideChange::changedOutsideMark() + QStringLiteral(": ") + places.join(QStringLiteral(", ")));
    texts += m_model.notices();
    for (const QString &text : std::as_const(texts)) {
        QLabel *label = Labels::plain(Labels::boundedMessage(text), this);
        Labels::setStyle(label, Fonts::style(TextStyle::Caption), Colors::label(this));
        Labels::makeMessage(label);
        m_lines->addWidget(label);
        m_labels.append(label);
    }
    // Depends on notices() alone: when the strip holds only missing frames or outside changes,
    // there is nothing for the button to dismiss.
    m_close->setVisible(!m_model.notices().isEmpty());
    setVisible(!texts.isEmpty());
}

} // namespace tsn
