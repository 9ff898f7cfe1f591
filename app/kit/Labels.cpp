/*
 * Makes labels, tooltips and message boxes show foreign text literally, and keeps long messages
 * from stretching a label. Text for a message label passes through boundedMessage() or
 * breakable(), which may put invisible marks into it; makeMessage() prepares the label and
 * installs the clipboard handler that takes those marks out of copied text. Both sides share the
 * one mark character, so a different mark has to serve the insertion and the removal alike.
 */
#include "app/kit/Labels.h"

#include "core/support/Text.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMessageBox>
#include <QTextBoundaryFinder>
#include <QTextDocument>

namespace tsn {

namespace {

// A zero-width space: a place to break a line that shows nothing.
constexpr QChar breakMark(0x200B);
constexpr char stripsBreakMarks[] = "tsnStripsBreakMarks";

} // namespace

QLabel *Labels::plain(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QString Labels::plainToolTip(const QString &text)
{
    // The conversion yields markup even for an empty text, hence the separate case for it.
    return text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

QString Labels::boundedMessage(const QString &text)
{
    // Cut before and after: the break marks count as characters a label lays out.
    return cutText(breakable(cutText(text, maxMessageCharacters)), maxMessageCharacters);
}

// Walks the text from one possible line break to the next and rewrites only the runs that are too
// long. `copied` is the end of what `result` already holds, so the untouched text between two such
// runs is appended in one piece.
QString Labels::breakable(const QString &text)
{
    QString result;
    qsizetype copied = 0;
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = lines.toNextBoundary();
        if (end < 0)
            end = text.size();
        // A cheap first test in UTF-16 units; the exact one below counts whole characters. Forty
        // letters with a combining accent each are 80 units but 40 characters, so they pass here
        // and still stay unmarked.
        if (end - start > unbrokenCharacters) {
            // The characters of the run, each whole (a surrogate pair, a letter with its
            // accents, an emoji sequence).
            const QStringView run = QStringView(text).mid(start, end - start);
            QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, run.data(), int(run.size()));
            QList<qsizetype> ends;
            for (qsizetype to = characters.toNextBoundary(); to > 0; to = characters.toNextBoundary())
                ends.append(to);
            if (ends.size() > unbrokenCharacters) {
                result += QStringView(text).mid(copied, start - copied);
                qsizetype from = 0;
                for (const qsizetype to : std::as_const(ends)) {
                    result += run.mid(from, to - from);
                    // Marks go between characters only: a run of 61 gets 60, and none follows the
                    // last.
                    if (to < run.size())
                        result += breakMark;
                    from = to;
                }
                copied = end;
            }
        }
        start = end;
    }
    // A rewritten run ends past 0, so 0 means that nothing was rewritten and the text goes back as
    // it came.
    if (copied == 0)
        return text;
    result += QStringView(text).mid(copied);
    return result;
}

void Labels::makeMessage(QLabel *label)
{
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // What is copied from a label is its selection, break marks and all: they go before
    // the text reaches another program, where a token must arrive as it was sent.
    QClipboard *clipboard = QGuiApplication::clipboard();
    // The application has one clipboard for all labels; the property keeps a second message label
    // from connecting the handler again.
    if (clipboard->property(stripsBreakMarks).toBool())
        return;
    clipboard->setProperty(stripsBreakMarks, true);
    QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, [clipboard] {
        const auto *source = qobject_cast<const QLabel *>(QApplication::focusWidget());
        if (!source)
            return;
        QString selected = source->selectedText();
        QString copied = clipboard->text();
        // A selection separates lines with U+2029, the clipboard with a newline, so they are
        // compared after replacing it. Only text equal to the focused label's selection is
        // changed; marks copied from elsewhere stay.
        if (!copied.contains(breakMark) || selected.replace(QChar::ParagraphSeparator, u'\n') != copied)
            return;
        // Setting the text emits dataChanged() again; that call finds no mark and returns, which
        // ends the recursion.
        clipboard->setText(copied.remove(breakMark));
    });
}

QString Labels::plainActionText(const QString &text)
{
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
}

void Labels::setPlainTexts(QMessageBox &box, const QString &text, const QString &informative)
{
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setInformativeText(informative);
    // The label is looked up by Qt's internal object name, after setInformativeText(), which
    // creates it. With an empty informative text there is none to find.
    if (auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
}

void Labels::setColour(QLabel *label, const QColor &colour)
{
    if (!colour.isValid())
        return;
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

void Labels::setStyle(QLabel *label, const QFont &font, const QColor &colour)
{
    label->setFont(font);
    setColour(label, colour);
}

void Labels::useWindowRoles(QWidget *plainButton)
{
    plainButton->setBackgroundRole(QPalette::Window);
    plainButton->setForegroundRole(QPalette::WindowText);
}

} // namespace tsn
