/*
 * Shows one field of a form: a header with label, outside mark and counter, then a single-line or
 * multi-line input with a painted outline, then the lines for problems. Typing and setText() both
 * end in the same refresh of direction, counter and outline, but only typing goes on to emit
 * edited(). Findings and text length together decide the outline, so setFindings() refreshes it as
 * well. Colours are worked out when something changes, not while painting, and a palette change
 * therefore runs the counter and outline updates again.
 */
#include "app/media/MetadataFieldRow.h"

#include "app/kit/Colors.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/OutsideChange.h"
#include "app/kit/SymbolLabel.h"
#include "core/support/Text.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextOption>
#include <QVBoxLayout>

namespace tsn {

// The rounded outline over an input. It lets every click through to the input below.
class FieldFrame : public QWidget {
public:
    FieldFrame(qreal radius, QWidget *parent) : QWidget(parent), m_radius(radius)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

    // An invalid colour or a width of 0 makes the outline disappear. Equal values return early, so
    // typing that changes nothing here causes no repaint.
    void set(const QColor &colour, int width)
    {
        if (colour == m_colour && width == m_width)
            return;
        m_colour = colour;
        m_width = width;
        update();
    }
    QColor colour() const { return m_colour; }
    // Hides QWidget::width(): on a FieldFrame pointer this is the thickness of the outline, not
    // the size of the widget.
    int width() const { return m_width; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_colour.isValid() || m_width <= 0)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_colour, m_width));
        painter.setBrush(Qt::NoBrush);
        // The pen is centred on the path, so the rectangle shrinks by half its width. A width of 2
        // gives an inset of 1, which keeps the whole stroke inside the widget instead of clipping
        // its outer half.
        const qreal inset = m_width / 2.0;
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), m_radius, m_radius);
    }

private:
    qreal m_radius;
    QColor m_colour;
    int m_width = 0;
};

namespace {

// Taller editors for the long texts, so that more than a few lines show without scrolling.
int editorHeight(const MetadataField &field)
{
    // A limit of 1000 or more gives 150 pixels. A limit of 999, or a field without a limit (0),
    // gives 90.
    return field.maxLength >= 1000 ? 150 : 90;
}

} // namespace

MetadataFieldRow::MetadataFieldRow(const MetadataField &field, QWidget *parent) : QWidget(parent), m_field(field)
{
    setObjectName(field.key);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *label = new QLabel(field.label);
    label->setFont(Fonts::style(TextStyle::Subheadline, QFont::Medium));
    header->addWidget(label);
    m_changedOutside = new SymbolLabel(Symbol("exclamationmark.circle"), OutsideChange::changedOutsideMark());
    m_changedOutside->setObjectName(QStringLiteral("changedOutside"));
    m_changedOutside->setTextFont(Fonts::style(TextStyle::Caption, QFont::Medium));
    m_changedOutside->setColour(Colors::orange());
    m_changedOutside->hide();
    header->addWidget(m_changedOutside);
    header->addStretch(1);
    m_counter = new QLabel;
    m_counter->setObjectName(QStringLiteral("counter"));
    m_counter->setFont(Fonts::style(TextStyle::Caption, QFont::Normal, FontDesign::Monospaced));
    m_counter->setVisible(field.maxLength > 0);
    header->addWidget(m_counter);
    column->addLayout(header);

    auto *stack = new QGridLayout;
    stack->setContentsMargins(0, 0, 0, 0);
    if (field.multiline) {
        auto *editor = new QPlainTextEdit;
        editor->setFont(Fonts::style(TextStyle::Body));
        editor->setFrameShape(QFrame::NoFrame);
        editor->document()->setDocumentMargin(6);
        // Tab moves on to the next input instead of putting a tab character into the text.
        editor->setTabChangesFocus(true);
        editor->setMinimumHeight(90);
        editor->setFixedHeight(editorHeight(field));
        editor->setStyleSheet(QStringLiteral("QPlainTextEdit { border: none; border-radius: 8px; }"));
        // This signal also fires when setText() fills the editor, which is why textEdited() has to
        // look at m_showing.
        connect(editor, &QPlainTextEdit::textChanged, this, &MetadataFieldRow::textEdited);
        m_input = editor;
        m_frame = new FieldFrame(8, this);
    } else {
        auto *line = new QLineEdit;
        line->setPlaceholderText(field.label);
        // Only the display is masked; text() and edited() still carry the real characters.
        if (field.key == QLatin1String("demo_password"))
            line->setEchoMode(QLineEdit::Password);
        // Unlike textChanged, QLineEdit::textEdited stays silent when the program sets the text.
        connect(line, &QLineEdit::textEdited, this, &MetadataFieldRow::textEdited);
        m_input = line;
        m_frame = new FieldFrame(6, this);
    }
    m_input->setAccessibleName(field.label);
    // Input and frame share one grid cell, so the outline follows the size of the input without
    // any resize code.
    stack->addWidget(m_input, 0, 0);
    stack->addWidget(m_frame, 0, 0);
    column->addLayout(stack);
    m_frame->raise(); // the input became the last child when the layout took it

    m_unreadable = new SymbolLabel(Symbol("exclamationmark.triangle.fill"), QString());
    m_unreadable->setObjectName(QStringLiteral("unreadable"));
    m_unreadable->setTextFont(Fonts::style(TextStyle::Caption));
    m_unreadable->setColour(Colors::orange());
    Labels::makeMessage(m_unreadable->textLabel());
    m_unreadable->textLabel()->setTextFormat(Qt::PlainText);
    column->addWidget(m_unreadable);
    m_unreadable->hide();

    // The finding lines get a container of their own, so that hiding it also removes the column's
    // spacing around an empty list.
    auto *lines = new QWidget;
    m_findingLines = new QVBoxLayout(lines);
    m_findingLines->setContentsMargins(0, 0, 0, 0);
    m_findingLines->setSpacing(4);
    column->addWidget(lines);
    lines->hide();

    // Called directly, not through updateDirection(), which skips the work when m_direction
    // already holds the same value; the input needs its alignment set at least once.
    applyDirection(Qt::LeftToRight);
    updateCounter();
    updateFrame();
}

QString MetadataFieldRow::text() const
{
    if (auto *editor = qobject_cast<QPlainTextEdit *>(m_input))
        return editor->toPlainText();
    // The constructor creates either a QPlainTextEdit or a QLineEdit, so whatever fails the first
    // cast is a line edit. A third kind of input would break this cast here and in the other
    // methods.
    return static_cast<QLineEdit *>(m_input)->text();
}

void MetadataFieldRow::setText(const QString &text)
{
    // Setting an equal text again would reset the cursor and the undo history, so the input is
    // left alone while the user may be typing in it.
    if (text != this->text()) {
        // Marks the change as the program's own, so that textEdited() does not report it as an
        // edit by the user.
        m_showing = true;
        if (auto *editor = qobject_cast<QPlainTextEdit *>(m_input))
            editor->setPlainText(text);
        else
            static_cast<QLineEdit *>(m_input)->setText(text);
        m_showing = false;
    }
    updateDirection();
    updateCounter();
    updateFrame();
}

void MetadataFieldRow::textEdited()
{
    if (m_showing)
        return;
    updateDirection();
    updateCounter();
    updateFrame();
    // Emitted last, when the row already matches the new text. A receiver that answers with
    // setText() of the same text does not disturb the input.
    Q_EMIT edited(text());
}

void MetadataFieldRow::setOutsideMark(OutsideMark mark)
{
    if (mark == OutsideMark::Removed) {
        m_changedOutside->setText(OutsideChange::removedOutsideMark());
        m_changedOutside->setToolTip(QStringLiteral("Der Ordner dieses Felds wurde außerhalb entfernt, während du es "
                                                    "bearbeitet hast. Beim Speichern wählst du, ob er mit allem, was "
                                                    "du hier siehst, wieder angelegt wird."));
    } else {
        m_changedOutside->setText(OutsideChange::changedOutsideMark());
        m_changedOutside->setToolTip(QStringLiteral("Die Datei dieses Felds wurde außerhalb geändert, während du es "
                                                    "bearbeitet hast. Beim Speichern wählst du, welche Fassung gilt."));
    }
    // For None the texts above are still set to the "changed" wording, but the mark stays hidden.
    m_changedOutside->setVisible(mark != OutsideMark::None);
}

void MetadataFieldRow::setFindings(const QList<PrecheckFinding> &findings)
{
    // An unchanged list keeps its widgets, so repeated checks do not rebuild the lines.
    if (findings == m_findings)
        return;
    m_findings = findings;
    // Deleting a layout item does not delete its widget, so both are deleted here. Pointers
    // obtained earlier from findingLines() are invalid after this loop.
    while (QLayoutItem *item = m_findingLines->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const PrecheckFinding &finding : findings) {
        const bool error = finding.severity == PrecheckSeverity::Error;
        auto *line = new SymbolLabel(error ? Symbol("xmark.octagon.fill") : Symbol("exclamationmark.triangle.fill"),
                                     finding.message);
        line->setTextFont(Fonts::style(TextStyle::Caption));
        line->setColour(error ? Colors::red() : Colors::orange());
        line->textLabel()->setWordWrap(true);
        m_findingLines->addWidget(line);
    }
    m_findingLines->parentWidget()->setVisible(!findings.isEmpty());
    updateFrame();
}

void MetadataFieldRow::setUnreadable(const std::optional<QString> &reason)
{
    // Without a reason the old text remains in the hidden label; the next reason overwrites it.
    if (reason) {
        m_unreadable->setText(Labels::boundedMessage(
            QStringLiteral("„%1.txt“ ist nicht lesbar (%2) und wird nicht angezeigt. Ein neuer "
                           "Text ersetzt die Datei nicht: Sie wird beim Speichern umbenannt.")
                .arg(m_field.key, *reason)));
    }
    m_unreadable->setVisible(reason.has_value());
}

QWidget *MetadataFieldRow::unreadableLine() const
{
    // isHidden() reports only an explicit hide, so the line is also found while the row or its
    // window is not on screen; isVisible() would be false then.
    return m_unreadable->isHidden() ? nullptr : m_unreadable;
}

QList<QWidget *> MetadataFieldRow::findingLines() const
{
    QList<QWidget *> lines;
    for (int i = 0; i < m_findingLines->count(); ++i)
        lines.append(m_findingLines->itemAt(i)->widget());
    return lines;
}

void MetadataFieldRow::updateCounter()
{
    // The count is kept up to date for fields without a limit too; only the label is skipped. With
    // a limit of 30 and 12 characters the label reads "12/30".
    m_count = userPerceivedLength(text());
    if (m_field.maxLength <= 0)
        return;
    m_counter->setText(QString::number(m_count) + QLatin1Char('/') + QString::number(m_field.maxLength));
    QPalette palette = m_counter->palette();
    palette.setColor(QPalette::WindowText, isOverLimit() ? Colors::red() : Colors::secondaryLabel(this));
    m_counter->setPalette(palette);
}

void MetadataFieldRow::updateFrame()
{
    const bool hasError = std::any_of(m_findings.cbegin(), m_findings.cend(), [](const PrecheckFinding &finding) {
        return finding.severity == PrecheckSeverity::Error;
    });
    const bool alarming = isOverLimit() || hasError;
    QColor colour;
    if (alarming)
        colour = Colors::red();
    else if (!m_findings.isEmpty())
        colour = Colors::orange();
    else
        colour = Colors::quaternaryLabel(this);
    // A multi-line field always has an outline: red and 2 wide over the limit, red and 1 wide for
    // an error alone, orange and 1 wide for milder findings, otherwise faint.
    if (m_field.multiline)
        m_frame->set(colour, isOverLimit() ? 2 : 1);
    else
        m_frame->set(alarming ? colour : QColor(), 2); // a single-line field shows only what is wrong
}

void MetadataFieldRow::updateDirection()
{
    // The whole field takes one direction: left to itself, a multi-line editor lays out
    // each paragraph by its own first letter, and an empty one by the application's.
    const Qt::LayoutDirection direction = text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    if (direction != m_direction)
        applyDirection(direction);
}

void MetadataFieldRow::applyDirection(Qt::LayoutDirection direction)
{
    m_direction = direction;
    if (auto *editor = qobject_cast<QPlainTextEdit *>(m_input)) {
        // Absolute: the plain-text layout does not mirror a leading alignment itself.
        QTextOption option = editor->document()->defaultTextOption();
        option.setTextDirection(direction);
        option.setAlignment((direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute);
        editor->document()->setDefaultTextOption(option);
    } else {
        auto *line = static_cast<QLineEdit *>(m_input);
        line->setAlignment((direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute
                           | Qt::AlignVCenter);
    }
}

QColor MetadataFieldRow::frameColour() const
{
    return m_frame->colour();
}

int MetadataFieldRow::frameWidth() const
{
    // A single-line field with nothing wrong stores width 2 with an invalid colour and draws
    // nothing, so 0 is reported.
    return m_frame->colour().isValid() ? m_frame->width() : 0;
}

void MetadataFieldRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The label colours are derived from this widget and would stay those of the old palette.
    // updateCounter() sets the palette of the child label only, so it does not trigger this event
    // again.
    if (event->type() == QEvent::PaletteChange) {
        updateCounter();
        updateFrame();
    }
}

} // namespace tsn
